// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// lzw_take_run on DOS: the run's codes taken by lzw_run.S, which decodes as the host's
// portable loop (payload/host/lzw_run_inline.h) does, in 7 or 8 instructions
// for a single byte and 16 or 17 and one a byte for a string, and 3 more for each
// eight codes (the C++ took 19, and 36 and one a byte): instructions are what DOSBox
// and a slow machine pay for.
//
// Two things spare most of the checks. The code after the run is made all ones before
// it and put back after it: an all-ones code is above any next free code of the run,
// so the check that finds a code undefined also ends the run, and no code needs a
// count of its own. And a run's single bytes are not checked against the block's end
// at all: a string must end a byte before the end for each code of the run (its
// `codes`), which leaves room for any single bytes that follow it.
#ifndef VEXO_PAYLOAD_DOS_LZW_RUN_INLINE_H
#define VEXO_PAYLOAD_DOS_LZW_RUN_INLINE_H

#include <stddef.h>

#include "payload/result.h"

extern "C" {
// The assembly (lzw_run.S): takes the codes of *run from its `position` on, the code
// after them made all ones; moves `to` past them and returns their number, or
// result_bad_code. `position` and `slot` are left for the caller to move.
int32_t vexo_lzw_run(vexo::lzw_run *run);
}

namespace vexo {

// The offsets that lzw_run.S reads, and the result it returns for damage.
static_assert(offsetof(lzw_run, input) == 0 && offsetof(lzw_run, position) == 4 &&
                  offsetof(lzw_run, width) == 8 && offsetof(lzw_run, codes) == 12 &&
                  offsetof(lzw_run, to) == 20 && offsetof(lzw_run, end) == 24 &&
                  offsetof(lzw_run, table) == 28 && offsetof(lzw_run, slot) == 32,
              "lzw_run.S reads these offsets");
static_assert(result_bad_code == -12 && sizeof(lzw_table_entry) == 2, "lzw_run.S returns -12 and steps 2 bytes an entry");

inline int32_t lzw_take_run(lzw_run *run) {
    uint32_t after = run->position + run->codes * run->width;
    uint8_t *at = run->input + (after >> 3);
    uint32_t kept, ones;
    __builtin_memcpy(&kept, at, 4);
    ones = kept | (((1u << run->width) - 1u) << (after & 7));
    __builtin_memcpy(at, &ones, 4);
    int32_t taken = vexo_lzw_run(run);
    __builtin_memcpy(at, &kept, 4);
    if (taken > 0) {
        run->position += (uint32_t)taken * run->width;
        run->slot += taken;
    }
    return taken;
}

}  // namespace vexo

#endif
