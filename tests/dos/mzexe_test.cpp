// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// mzexe: the MZ header it writes (what DOS, mkinstall and the payload reader rely on)
// and its refusal of a program whose data segment overflows. The linked programs are
// small ELF files written here.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using vexo_test::read_file;
using vexo_test::TempDir;

struct Section {
    std::string name;
    uint32_t type;    // SHT_PROGBITS or SHT_NOBITS
    uint32_t address;
    std::string bytes;  // contents; for SHT_NOBITS only its size counts
};

// An ELF32 x86 file with these sections (all allocated) and the entry point.
std::string elf(const std::vector<Section> &sections, uint32_t entry) {
    std::string names(1, '\0'), body;
    std::vector<Elf32_Shdr> headers(1);  // the null section
    for (const Section &s : sections) {
        Elf32_Shdr h = {};
        h.sh_name = (uint32_t)names.size();
        names += s.name + '\0';
        h.sh_type = s.type;
        h.sh_flags = SHF_ALLOC | (s.name == ".text" ? SHF_EXECINSTR : SHF_WRITE);
        h.sh_addr = s.address;
        h.sh_offset = (uint32_t)(sizeof(Elf32_Ehdr) + body.size());
        h.sh_size = (uint32_t)s.bytes.size();
        if (s.type != SHT_NOBITS) body += s.bytes;
        headers.push_back(h);
    }
    Elf32_Shdr strtab = {};
    strtab.sh_name = (uint32_t)names.size();
    names += std::string(".shstrtab") + '\0';
    strtab.sh_type = SHT_STRTAB;
    strtab.sh_offset = (uint32_t)(sizeof(Elf32_Ehdr) + body.size());
    strtab.sh_size = (uint32_t)names.size();
    body += names;
    headers.push_back(strtab);

    Elf32_Ehdr eh = {};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS32;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_386;
    eh.e_version = EV_CURRENT;
    eh.e_entry = entry;
    eh.e_shoff = (uint32_t)(sizeof eh + body.size());
    eh.e_ehsize = sizeof eh;
    eh.e_shentsize = sizeof(Elf32_Shdr);
    eh.e_shnum = (uint16_t)headers.size();
    eh.e_shstrndx = (uint16_t)(headers.size() - 1);
    std::string file(reinterpret_cast<const char *>(&eh), sizeof eh);
    file += body;
    file.append(reinterpret_cast<const char *>(headers.data()), headers.size() * sizeof(Elf32_Shdr));
    return file;
}

uint16_t word(const std::string &s, size_t at) {
    return (uint16_t)((uint8_t)s[at] | ((uint8_t)s[at + 1] << 8));
}

const std::string code(0x30, '\x90');
const std::string data = "initialised data 20b";
// The largest .bss that leaves the heap its 25,092 bytes and the stack its 4,096
// below the initial stack pointer FFFCh.
const uint32_t largest_bss = 0xFFFC - 25092 - 4096 - 20;

struct Case {
    const char *name;
    std::vector<Section> sections;
    int status;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class MzexeLayout : public testing::TestWithParam<Case> {};

TEST_P(MzexeLayout, WritesOrRefuses) {
    TempDir tmp;
    vexo_test::write_file(tmp / "in.elf", elf(GetParam().sections, 0x10));
    vexo_test::Run r = vexo_test::run({VEXO_MZEXE, "--stack", "4096", "--heap", "25092",
                                       tmp / "in.elf", tmp / "OUT.EXE"});
    ASSERT_EQ(r.status, GetParam().status) << r.out << r.err;
    if (r.status != 0) {
        EXPECT_FALSE(vexo_test::file_exists(tmp / "OUT.EXE"));
        return;
    }
    EXPECT_NE(r.out.find("code 48 bytes"), std::string::npos) << r.out;
    std::string exe = read_file(tmp / "OUT.EXE");
    // Header, code padded to 3 paragraphs, data: 132 bytes in one page.
    ASSERT_EQ(exe.size(), 64u + 48 + 20);
    EXPECT_EQ(exe.substr(0, 2), "MZ");
    EXPECT_EQ(word(exe, 2), 132);
    EXPECT_EQ(word(exe, 4), 1);
    // No relocations; the empty table at 28 is followed by header padding, not a payload,
    // which keeps the locator's place free, and then the program's mark.
    EXPECT_EQ(word(exe, 6), 0);
    EXPECT_EQ(word(exe, 24), 28);
    EXPECT_EQ(exe.substr(28, 28), std::string(28, '\0'));
    EXPECT_EQ(exe.substr(56, 8), "VEXO-INF");
    EXPECT_EQ(word(exe, 8), 4);
    // The data segment follows the code; DOS gives it its whole 64 KB, and all memory.
    EXPECT_EQ(word(exe, 14), 3);       // SS
    EXPECT_EQ(word(exe, 16), 0xFFFC);  // SP
    EXPECT_EQ(word(exe, 20), 0x10);    // IP
    EXPECT_EQ(word(exe, 22), 0);       // CS
    uint32_t image_paragraphs = (48 + 20 + 15) / 16;
    EXPECT_GE((image_paragraphs + word(exe, 10)) * 16u, 48u + 0x10000);
    EXPECT_EQ(word(exe, 12), 0xFFFF);
    EXPECT_EQ(exe.substr(64, 48), code);
    EXPECT_EQ(exe.substr(112), data);
}

INSTANTIATE_TEST_SUITE_P(
    Mzexe, MzexeLayout,
    testing::Values(
        Case{"fits_exactly",
             {{".text", SHT_PROGBITS, 0, code}, {".data", SHT_PROGBITS, 0, data},
              {".bss", SHT_NOBITS, 20, std::string(largest_bss, '\0')}},
             0},
        Case{"one_byte_too_many",
             {{".text", SHT_PROGBITS, 0, code}, {".data", SHT_PROGBITS, 0, data},
              {".bss", SHT_NOBITS, 20, std::string(largest_bss + 1, '\0')}},
             1},
        Case{"code_over_64_kb",
             {{".text", SHT_PROGBITS, 0, std::string(0x10001, '\x90')}, {".data", SHT_PROGBITS, 0, data}},
             1},
        Case{"static_constructors",
             {{".text", SHT_PROGBITS, 0, code}, {".init_array", SHT_PROGBITS, 0x20, std::string(4, 'x')}},
             1}),
    [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

}  // namespace
