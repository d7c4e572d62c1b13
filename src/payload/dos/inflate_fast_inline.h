// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// inflate_fast_run on DOS: the fast loop in 386 assembly (inflate_fast.S), which
// decodes as the host's loop (payload/host/inflate_fast_inline.h) does, in about 10
// instructions for a literal: instructions are what DOSBox and a slow machine pay for.
#ifndef VEXO_PAYLOAD_DOS_INFLATE_FAST_INLINE_H
#define VEXO_PAYLOAD_DOS_INFLATE_FAST_INLINE_H

#include <stddef.h>

#include "payload/result.h"

extern "C" {
// The assembly: inflate_fast_run's work on *f.
int32_t vexo_inflate_fast(vexo::inflate_fast *f);
}

namespace vexo {

// The offsets that inflate_fast.S reads, and the results it returns.
static_assert(offsetof(inflate_fast, next) == 0 && offsetof(inflate_fast, bit) == 4 &&
                  offsetof(inflate_fast, next_most) == 8 && offsetof(inflate_fast, at) == 12 &&
                  offsetof(inflate_fast, at_most) == 16 && offsetof(inflate_fast, literals) == 20 &&
                  offsetof(inflate_fast, window) == 28 && offsetof(inflate_fast, made_before) == 32 &&
                  offsetof(inflate_fast, at_end) == 36,
              "inflate_fast.S reads these offsets");
static_assert(sizeof(inflate_entry) == 4 && offsetof(inflate_entry, op) == 0 && offsetof(inflate_entry, bits) == 1 &&
                  offsetof(inflate_entry, value) == 2 && inflate_literal_root == 10 && inflate_distance_root == 8 &&
                  inflate_literal_entries == 1332 && deflate_window == 32768,
              "inflate_fast.S takes 4-byte entries, these roots, the distances' table at this place and this window");
static_assert(result_bad_code == -12 && result_far_distance == -38 && inflate_fast_done == 1,
              "inflate_fast.S returns these");
static_assert(inflate_op_base == 16 && inflate_op_end == 32 && inflate_op_link == 64, "inflate_fast.S tests these");

inline int32_t inflate_fast_run(inflate_fast *f) { return vexo_inflate_fast(f); }

}  // namespace vexo

#endif
