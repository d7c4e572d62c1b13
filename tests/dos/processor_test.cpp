// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The start-up code's processor check, on the host: the decision as a table of the
// FLAGS values each processor reads back, and the machine code that runs before the
// first 386 instruction (SETUP.EXE's start, disassembled) made of 8086 instructions
// only, on both of its ways out.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/dos/processor.h"
#include "support/test_support.h"

namespace {

TEST(ProcessorCheck, TellsThe386FromOlderProcessors) {
    // FLAGS as read back after writing it with bits 12-15 clear, then with 12-14 set
    // (bit 1 always reads 1).
    const struct {
        const char *processor;
        uint16_t cleared, set;
        bool is_386;
    } cases[] = {
        {"8086, 8088, 80186, V20: bits 12-15 stay set", 0xF002, 0xF002, false},
        {"80286 in real mode: bits 12-14 stay clear", 0x0002, 0x0002, false},
        {"80286 with bit 15 read as set", 0x8002, 0x8002, false},
        {"386 in real mode", 0x0002, 0x7002, true},
        {"386 in virtual-8086 mode, IOPL 3 kept", 0x3002, 0x7002, true},
        {"386 in virtual-8086 mode, IOPL 0 kept: NT still changes", 0x0002, 0x4002, true},
    };
    for (const auto &c : cases) EXPECT_EQ(vexo::dos::processor_is_386(c.cleared, c.set), c.is_386) << c.processor;
}

// The output of a shell command.
std::string output_of(const std::string &command) { return vexo_test::run({"/bin/sh", "-c", command}).out; }

// The address of `symbol` in the linked program, -1 if it has none.
long address_of(const std::string &elf, const std::string &symbol) {
    std::istringstream in(output_of("nm " + elf));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string address, kind, name;
        if (words >> address >> kind >> name && name == symbol) return std::stol(address, nullptr, 16);
    }
    return -1;
}

// The instructions from `from` up to `to`, as objdump decodes them for an 8086: each
// line's bytes and mnemonic.
struct instruction {
    std::string bytes, mnemonic;
};
std::vector<instruction> disassemble(const std::string &elf, long from, long to) {
    std::vector<instruction> code;
    std::istringstream in(output_of("objdump -d -M i8086 --start-address=" + std::to_string(from) +
                                    " --stop-address=" + std::to_string(to) + " " + elf));
    std::string line;
    while (std::getline(in, line)) {
        size_t tab1 = line.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || line.find(':') > tab1) continue;
        instruction i{line.substr(tab1 + 1, tab2 - tab1 - 1), ""};
        std::istringstream words(line.substr(tab2 + 1));
        words >> i.mnemonic;
        code.push_back(i);
    }
    return code;
}

TEST(ProcessorCheck, RunsOnlyAn8086sInstructions) {
    const std::string elf = VEXO_SETUP_ELF;
    long start = address_of(elf, "_start"), checked = address_of(elf, "processor_checked");
    long refused = address_of(elf, "processor_refused"), message = address_of(elf, "no_386");
    ASSERT_GE(start, 0);
    ASSERT_GT(checked, start);
    ASSERT_GT(message, refused);
    // What the check needs, all of it in the 8086's set (no PUSH of an immediate, no
    // 386 prefixes or two-byte opcodes).
    const std::set<std::string> allowed = {"pushf", "popf", "push", "pop", "mov", "and", "or", "test",
                                           "cmp", "je", "jne", "jmp", "int"};
    for (auto range : {std::make_pair(start, checked), std::make_pair(refused, message)}) {
        std::vector<instruction> code = disassemble(elf, range.first, range.second);
        ASSERT_FALSE(code.empty());
        for (const instruction &i : code) {
            EXPECT_TRUE(allowed.count(i.mnemonic)) << i.mnemonic << " (" << i.bytes << ")";
            EXPECT_NE(i.bytes.substr(0, 2), "66") << i.mnemonic;
            EXPECT_NE(i.bytes.substr(0, 2), "67") << i.mnemonic;
            EXPECT_NE(i.bytes.substr(0, 2), "0f") << i.mnemonic;
        }
    }
}

}  // namespace
