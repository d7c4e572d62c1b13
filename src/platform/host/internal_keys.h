// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The key queue's seams (keys.cpp): its reset, and terminal keys as BIOS key words.
#ifndef VEXO_PLATFORM_HOST_INTERNAL_KEYS_H
#define VEXO_PLATFORM_HOST_INTERNAL_KEYS_H

#include <stdint.h>

namespace vexo {
namespace host {

// Empties the key script and forgets the key hook.
void reset_keys();
// A terminal key to the BIOS key word, 0 when it has none.
uint16_t key_word_for_terminal(int key, bool is_function_key);
// Alt with a letter or digit (the terminal sends Esc, then the key) as the BIOS word
// of its extended key, 0 for any other key.
uint16_t alt_key_word(int key);

}  // namespace host
}  // namespace vexo

#endif
