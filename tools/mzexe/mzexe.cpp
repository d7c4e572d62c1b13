// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// mzexe: turns a DOS program linked with src/platform/dos/dos.ld into an MZ executable,
// prints its memory figures and refuses it when the data segment cannot hold the
// data, .bss, the heap the program needs and the stack.
//
// The program has no relocations: the start-up code finds its data segment through
// SS, which DOS sets from the header. So the relocation table is empty and lies at
// offset 28, where the header's padding (zeros) follows it: a payload placed behind
// the program by the installer builder is found through the two header fields alone,
// and the bare program has none there. The header is 64 bytes: its padding keeps the
// place of the locator (payload/locator.h) that the builder writes there, and the
// program's mark behind it.
#include <elf.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "payload/locator.h"
#include "platform/mz.h"

namespace {

using namespace vexo;  // the MZ header's fields

constexpr uint32_t segment_bytes = 0x10000;
constexpr uint32_t stack_top = 0xFFFC;  // initial SP; the top word stays unused
constexpr uint32_t header_bytes = 64;   // the fixed fields and the locator's place, 4 paragraphs

struct section {
    std::vector<uint8_t> bytes;
    uint32_t address = 0;  // offset in its segment
    uint32_t size = 0;
    bool found = false;
};

struct program {
    section text, data, bss;
    uint32_t entry = 0;
};

// Reads the three sections of the linked program; an error text when that fails.
std::string read_elf(const std::string &path, program *out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < sizeof(Elf32_Ehdr)) return "cannot read " + path;
    Elf32_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32 ||
        eh.e_machine != EM_386)
        return path + " is not a 32-bit x86 ELF file";
    if (eh.e_shoff + (uint64_t)eh.e_shnum * sizeof(Elf32_Shdr) > file.size() ||
        eh.e_shstrndx >= eh.e_shnum)
        return path + ": bad section table";
    std::vector<Elf32_Shdr> sh(eh.e_shnum);
    std::memcpy(sh.data(), file.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf32_Shdr));
    const Elf32_Shdr &names = sh[eh.e_shstrndx];
    out->entry = eh.e_entry;
    for (const Elf32_Shdr &s : sh) {
        if (!(s.sh_flags & SHF_ALLOC) || s.sh_size == 0) continue;
        std::string name = reinterpret_cast<const char *>(file.data() + names.sh_offset + s.sh_name);
        section *target = name == ".text" ? &out->text
                          : name == ".data" ? &out->data
                          : name == ".bss" ? &out->bss : nullptr;
        if (!target) return path + ": unexpected section " + name;
        if (s.sh_addr != 0 && target != &out->bss)
            return path + ": section " + name + " does not start its segment";
        target->found = true;
        target->address = s.sh_addr;
        target->size = s.sh_size;
        if (s.sh_type != SHT_NOBITS) {
            if (s.sh_offset + (uint64_t)s.sh_size > file.size()) return path + ": truncated";
            target->bytes.assign(file.begin() + s.sh_offset, file.begin() + s.sh_offset + s.sh_size);
        }
    }
    if (!out->text.found) return path + ": no code";
    return "";
}

// The MZ file: header, code padded to a paragraph, initialised data.
std::vector<uint8_t> make_exe(const program &p) {
    uint32_t code_paragraphs = (p.text.size + 15) / 16;
    uint32_t image = code_paragraphs * 16 + p.data.size;
    uint32_t file_size = header_bytes + image;
    uint32_t image_paragraphs = (image + 15) / 16;
    std::vector<uint8_t> exe(file_size, 0);
    uint8_t *h = exe.data();
    h[mz_signature] = 'M';
    h[mz_signature + 1] = 'Z';
    put_u16(h + mz_last_page_bytes, (uint16_t)(file_size % mz_page_size));
    put_u16(h + mz_pages, (uint16_t)((file_size + mz_page_size - 1) / mz_page_size));
    put_u16(h + mz_relocation_count, 0);
    put_u16(h + mz_header_paragraphs, header_bytes / 16);
    // The whole data segment, and all memory (for execl).
    put_u16(h + mz_min_extra, (uint16_t)(code_paragraphs + 0x1000 - image_paragraphs));
    put_u16(h + mz_max_extra, 0xFFFF);
    put_u16(h + mz_ss, (uint16_t)code_paragraphs);  // the data segment
    put_u16(h + mz_sp, stack_top);
    put_u16(h + mz_ip, (uint16_t)p.entry);
    put_u16(h + mz_cs, 0);
    put_u16(h + mz_relocation_table, mz_header_size);  // an empty table, in the padding
    std::copy(program_mark, program_mark + program_mark_size, h + program_mark_at);
    std::copy(p.text.bytes.begin(), p.text.bytes.end(), exe.begin() + header_bytes);
    std::copy(p.data.bytes.begin(), p.data.bytes.end(),
              exe.begin() + header_bytes + code_paragraphs * 16);
    return exe;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"Writes a DOS MZ program from a program linked with dos.ld"};
    std::string input, output;
    uint32_t stack = 4096, heap = 0;
    app.add_option("input", input, "linked program (ELF)")->required();
    app.add_option("output", output, "MZ program to write")->required();
    app.add_option("--stack", stack, "bytes kept for the stack");
    app.add_option("--heap", heap, "bytes the heap must offer, its stack margin included");
    CLI11_PARSE(app, argc, argv);

    program p;
    std::string error = read_elf(input, &p);
    if (!error.empty()) {
        std::fprintf(stderr, "mzexe: %s\n", error.c_str());
        return 1;
    }
    // .bss follows .data in the data segment, the heap follows .bss.
    uint32_t data_end = p.bss.found ? p.bss.address + p.bss.size : p.data.size;
    if (p.bss.found && p.bss.address < p.data.size) {
        std::fprintf(stderr, "mzexe: %s: .bss overlaps .data\n", input.c_str());
        return 1;
    }
    uint32_t heap_room = stack_top > data_end + stack ? stack_top - data_end - stack : 0;
    std::string name = output.substr(output.find_last_of('/') + 1);
    std::printf("%s: code %u bytes (segment %u); data segment: data %u + bss %u + heap %u "
                "(needs %u) + stack %u = %u of %u bytes\n",
                name.c_str(), p.text.size, segment_bytes, data_end - p.bss.size, p.bss.size,
                heap_room, heap, stack, data_end + heap_room + stack, stack_top);
    if (p.text.size > segment_bytes) {
        std::fprintf(stderr, "mzexe: %s: code does not fit its 64 KB segment\n", name.c_str());
        return 1;
    }
    if (data_end + heap + stack > stack_top) {
        std::fprintf(stderr, "mzexe: %s: data, bss, heap and stack need %u bytes: %u too many "
                     "for the 64 KB data segment\n", name.c_str(), data_end + heap + stack,
                     data_end + heap + stack - stack_top);
        return 1;
    }
    std::vector<uint8_t> exe = make_exe(p);
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char *>(exe.data()), (std::streamsize)exe.size());
    if (!out) {
        std::fprintf(stderr, "mzexe: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
