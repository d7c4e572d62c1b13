// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Process services: exit and execl, which loads a program over ours. Both ways out
// take a pending break and put the break and critical-error handlers of before back.
//
// execl keeps our process (PSP, open handles, parent's return address) and replaces
// the program in it: the child gets a fresh environment block (our strings and its
// own full path), an empty command tail, and our whole memory block, into which the
// hand-over code of start.S loads it with INT 21h 4B03h before jumping to it. When it
// ends, DOS returns its exit status to whoever started the installer.
#include "platform/dos.h"
#include "platform/dos/internal.h"
#include "platform/dos/psp.h"
#include "platform/mz.h"

extern "C" char exec_code[], exec_code_end[];  // hand-over code, start.S

namespace vexo {

void exit(int16_t status) {
    take_pending_break();
    dos::restore_handlers();
    arch::regs r = {};
    r.ax = (uint16_t)(0x4C00 | (status & 0xFF));
    dos::call(&r);
    for (;;) {}
}

namespace {

enum {
    path_size = 128,
    exec_area_size = 0x200,  // parameter block, code and stack (start.S)
    exec_area_paragraphs = exec_area_size / 16,
    exec_code_offset = 0x90,
};

// Parameter block at the start of the hand-over area (layout in start.S).
struct exec_block {
    uint16_t load_segment, relocation, psp;
    uint16_t ss, sp, ip, cs;
    uint16_t unused;
    char path[path_size];
};
static_assert(sizeof(exec_block) == exec_code_offset, "hand-over code follows the block");

// What the child's MZ header asks for, in paragraphs.
struct child_image {
    uint16_t image;       // load image, rounded up
    uint16_t minimum;     // image plus the minimum extra memory
    uint16_t ss, sp, ip, cs;
};

uint16_t paragraphs(uint32_t bytes) { return (uint16_t)((bytes + 15) >> 4); }

// Reads the program's MZ header; false when it is missing or not an MZ program.
bool read_child(const char *path, child_image *child) {
    int16_t h = _open(path, access_read);
    if (h == -1) return false;
    uint8_t mz[mz_header_size];
    int16_t got = _read(h, mz, sizeof mz);
    _close(h);
    if (got != (int16_t)sizeof mz || !mz_signature_ok(mz)) return false;
    uint16_t pages = get_u16(mz + mz_pages);
    uint32_t file_bytes = (uint32_t)pages * mz_page_size;
    uint32_t header_bytes = (uint32_t)get_u16(mz + mz_header_paragraphs) * 16;
    if (pages == 0 || file_bytes <= header_bytes) return false;
    // DOS may load whole pages: the last page's byte count is not relied on.
    child->image = paragraphs(file_bytes - header_bytes);
    uint32_t minimum = (uint32_t)child->image + get_u16(mz + mz_min_extra);
    child->minimum = minimum > 0xFFFF ? 0xFFFF : (uint16_t)minimum;
    child->ss = get_u16(mz + mz_ss);
    child->sp = get_u16(mz + mz_sp);
    child->ip = get_u16(mz + mz_ip);
    child->cs = get_u16(mz + mz_cs);
    return true;
}

// The full path of `name` in the current directory: "D:\DIR\NAME". False if too long.
bool full_path(const char *name, char *out) {
    char dir[64];
    arch::regs r = {};
    r.ax = 0x4700;  // current directory of the current drive, without drive and "\"
    r.si = (uint16_t)(uintptr_t)dir;
    if (dos::call(&r) == -1) return false;
    int n = 0;
    out[n++] = (char)('A' + getdisk());
    out[n++] = ':';
    out[n++] = '\\';
    for (int i = 0; i < 64 && dir[i]; ++i) out[n++] = dir[i];
    if (n > 3) out[n++] = '\\';
    for (int i = 0; name[i]; ++i) {
        if (n >= path_size - 1) return false;
        out[n++] = name[i];
    }
    out[n] = 0;
    return true;
}

// Size of our PSP's memory block from its memory control block, in paragraphs.
uint16_t block_size() { return arch::far_read16((uint16_t)(dos::psp - 1), dos::mcb_size); }

// INT 21h 4Ah on our PSP's block.
bool resize_block(uint16_t size) {
    arch::regs r = {};
    r.ax = 0x4A00;
    r.bx = size;
    r.es = dos::psp;
    return dos::call(&r) != -1;
}

// A new environment block: our strings, the count word 1 and the child's path.
// Returns its segment; 0 (with nothing changed) when there is no room.
uint16_t make_environment(const char *path, uint16_t block) {
    uint16_t env = arch::far_read16(dos::psp, dos::psp_environment);
    uint16_t length = dos::environment_length(env);
    uint16_t path_length = 0;
    while (path[path_length]) ++path_length;
    uint16_t size = paragraphs((uint32_t)(length ? length : 2) + 2 + path_length + 1);
    // The top of our block is given up for it; its memory control block takes one more.
    if (!resize_block((uint16_t)(block - size - 1))) return 0;
    arch::regs r = {};
    r.ax = 0x4800;
    r.bx = size;
    if (dos::call(&r) == -1) {
        resize_block(block);
        return 0;
    }
    uint16_t fresh = r.ax, off = 0;
    for (; off < length; ++off) arch::far_write8(fresh, off, arch::far_read8(env, off));
    if (!length) {  // no environment: an empty one
        arch::far_write16(fresh, 0, 0);
        off = 2;
    }
    arch::far_write16(fresh, off, 1);
    arch::far_copy_out(fresh, (uint16_t)(off + 2), path, (uint16_t)(path_length + 1));
    return fresh;
}

// Empty command tail and blank FCBs, as DOS gives a program started without arguments.
void clear_arguments() {
    for (uint16_t off = dos::psp_fcb1; off < dos::psp_tail; ++off)
        arch::far_write8(dos::psp, off, 0);
    for (uint16_t i = 1; i <= 11; ++i) {
        arch::far_write8(dos::psp, (uint16_t)(dos::psp_fcb1 + i), ' ');
        arch::far_write8(dos::psp, (uint16_t)(dos::psp_fcb2 + i), ' ');
    }
    arch::far_write8(dos::psp, dos::psp_tail, 0);
    arch::far_write8(dos::psp, dos::psp_tail + 1, '\r');
}


// Whether the child fits: the hand-over area must lie above both our data segment
// (still in use while the area is written) and the child's image, and the child must
// find its minimum memory in what is left of our block once the environment is out.
bool fits(const child_image &child, uint16_t block) {
    uint16_t length = dos::environment_length(arch::far_read16(dos::psp, dos::psp_environment));
    uint32_t env_reserve = paragraphs((uint32_t)(length ? length : 2) + 2 + path_size) + 1;
    uint32_t left = block > env_reserve ? block - env_reserve : 0;
    uint32_t area = (uint32_t)dos::psp + left - exec_area_paragraphs;
    return area >= (uint32_t)arch::data_segment() + 0x1000 &&
           area >= (uint32_t)dos::psp + dos::psp_paragraphs + child.image &&
           (uint32_t)dos::psp_paragraphs + child.minimum <= left;
}

// The process becomes the child's: its environment, the top of its memory, an empty
// command line. The old environment block is given back.
void take_over_process(uint16_t env) {
    uint16_t old_env = arch::far_read16(dos::psp, dos::psp_environment);
    arch::far_write16(dos::psp, dos::psp_environment, env);
    if (old_env) {
        arch::regs r = {};
        r.ax = 0x4900;
        r.es = old_env;
        dos::call(&r);
    }
    arch::far_write16(dos::psp, dos::psp_memory_top, (uint16_t)(dos::psp + block_size()));
    clear_arguments();
}

// Writes the hand-over block (filled here, its path already in it) and code to the top
// of our memory block and jumps there.
[[noreturn]] void hand_over_to(const child_image &child, exec_block *hand_over) {
    uint16_t load = (uint16_t)(dos::psp + dos::psp_paragraphs);
    uint16_t area = (uint16_t)(dos::psp + block_size() - exec_area_paragraphs);
    hand_over->load_segment = hand_over->relocation = load;
    hand_over->psp = dos::psp;
    hand_over->ss = (uint16_t)(load + child.ss);
    hand_over->sp = child.sp;
    hand_over->ip = child.ip;
    hand_over->cs = (uint16_t)(load + child.cs);
    arch::far_copy_out(area, 0, hand_over, sizeof *hand_over);
    arch::far_copy_code(area, exec_code_offset, (uint16_t)(uintptr_t)exec_code,
                        (uint16_t)(exec_code_end - exec_code));
    arch::far_jump(area, exec_code_offset);
}

}  // namespace

int16_t execl(const char *path, const char *, ...) {
    child_image child;
    // On the stack, which is at its shallowest here: the data segment is full.
    exec_block hand_over;
    if (!read_child(path, &child) || !full_path(path, hand_over.path)) return -1;
    uint16_t block = block_size();
    if (!fits(child, block)) return -1;
    uint16_t env = make_environment(hand_over.path, block);
    if (!env) return -1;
    // From here on the installer is being replaced: nothing can be undone.
    take_pending_break();
    dos::restore_handlers();
    take_over_process(env);
    hand_over_to(child, &hand_over);
}

}  // namespace vexo
