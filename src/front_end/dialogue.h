// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer's dialogue with the user, and the key wait its screens share.
#ifndef VEXO_FRONT_END_DIALOGUE_H
#define VEXO_FRONT_END_DIALOGUE_H

#include <stdint.h>

#include "payload/reader.h"

namespace vexo {

// How the dialogue ended, and so how the installer ends.
enum dialogue_outcome {
    dialogue_finished = 0,    // Esc somewhere, or Esc on the final screen: exit 0
    dialogue_run_config = 1,  // Enter on the final screen: launch CONFIG.EXE
    dialogue_failed = 2,      // the installation stopped on a failure: exit 3
};

// Runs the screens from the check of the installer file to the final screen, on the
// reader that open_payload started.
dialogue_outcome run_dialogue(payload_reader *reader);

// Reads key codes until one is Enter (13) or Esc (27) and returns it.
int wait_enter_or_esc(void);

// Clears the dialogue's window and writes a warning's bright heading on its third row,
// leaving the window's own colour for the text below.
void warning_heading(void);

}  // namespace vexo

#endif
