// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The key wait of the dialogue's screens.
#include "front_end/dialogue.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace vexo {

// Every other code is read and dropped, one per getch: the second code of an
// extended key counts like any other, so 0 then 28 (Enter's scan code) is no Enter.
int wait_enter_or_esc(void) {
    for (;;) {
        int key = getch();
        if (key == key_enter || key == key_escape) return key;
    }
}

}  // namespace vexo
