// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The heap: the part of the data segment between .bss and the stack.
//
// Blocks follow one another from heap_start up to `heap_top`, each behind a 4-byte
// header. A request is served first fit from a free block, else by moving heap_top
// up, which is refused when the block would end within 512 bytes of the stack pointer.
// Freeing merges neighbouring free blocks and gives free blocks at the top back.
#include "platform/dos.h"
#include "platform/dos/arch.h"
#include "platform/dos/internal.h"
#include "platform/dos/psp.h"

extern "C" char __heap_start[];  // set by the linker script, after .bss

namespace vexo {

namespace {

struct block_header {
    uint16_t size;  // bytes of the block, header included; a multiple of 4
    uint16_t used;  // 1 while handed out
};
static_assert(sizeof(block_header) == dos::heap_block_header, "the header the heap figure counts");

char *heap_top;  // end of the last block; heap_start while there are none

block_header *first() { return (block_header *)__heap_start; }
block_header *next(block_header *b) { return (block_header *)((char *)b + b->size); }

// Merges every run of free blocks into one, and drops free blocks at the top.
void tidy() {
    block_header *last_used_end = first();
    for (block_header *b = first(); (char *)b < heap_top; b = next(b)) {
        while (!b->used && (char *)next(b) < heap_top && !next(b)->used)
            b->size = (uint16_t)(b->size + next(b)->size);
        if (b->used) last_used_end = next(b);
    }
    heap_top = (char *)last_used_end;
}

}  // namespace

void *malloc(size_t size) {
    if (!heap_top) heap_top = __heap_start;
    if (size == 0 || size > 0xFFF0) return 0;
    uint16_t need = (uint16_t)((size + sizeof(block_header) + 3) & ~(size_t)3);
    for (block_header *b = first(); (char *)b < heap_top; b = next(b)) {
        if (b->used || b->size < need) continue;
        if (b->size - need >= 8) {  // split: the rest stays free
            block_header *rest = (block_header *)((char *)b + need);
            rest->size = (uint16_t)(b->size - need);
            rest->used = 0;
            b->size = need;
        }
        b->used = 1;
        return b + 1;
    }
    // A new block at the top, kept clear of the stack.
    uint32_t end = (uint32_t)(uintptr_t)heap_top + need;
    if (end + dos::heap_stack_margin > arch::stack_pointer()) return 0;
    block_header *b = (block_header *)heap_top;
    b->size = need;
    b->used = 1;
    heap_top += need;
    return b + 1;
}

void free(void *block) {
    if (!block) return;
    ((block_header *)block - 1)->used = 0;
    tidy();
}

// ---- Memory above the data segment ----

namespace {

// The first paragraph not yet handed out above the data segment; 0 before the first
// allocation.
uint16_t far_top;

}  // namespace

uint16_t far_alloc(uint16_t bytes) {
    if (!far_top) far_top = (uint16_t)(arch::data_segment() + 0x1000);
    // The program's memory block, as its memory control block gives it.
    uint32_t block_end = (uint32_t)dos::psp + arch::far_read16((uint16_t)(dos::psp - 1), dos::mcb_size);
    uint32_t need = ((uint32_t)bytes + 15) / 16;
    if (!bytes || far_top + need > block_end) return 0;
    uint16_t block = far_top;
    far_top = (uint16_t)(far_top + need);
    return block;
}

void far_put(uint16_t block, uint16_t at, const void *from, uint16_t count) { arch::far_copy_out(block, at, from, count); }

void far_get(uint16_t block, uint16_t at, void *to, uint16_t count) { arch::far_copy_in(to, block, at, count); }

void far_free(uint16_t block) {
    if (block && block < far_top) far_top = block;
}

}  // namespace vexo
