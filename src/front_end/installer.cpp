// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Start-up, the screen frame and shut-down: refuses parameters, paints the shaded
// frame, looks for the payload, runs the dialogue, wipes the screen and, when the
// user asked for it, hands the process over to CONFIG.EXE.
#include "front_end/installer.h"

#include "front_end/dialogue.h"
#include "front_end/screen_layout.h"
#include "payload/reader.h"
#include "platform/console.h"
#include "platform/dos.h"

namespace vexo {

namespace {

// Title line: 20 blanks, the 40-character title, 20 blanks.
const char title_line[] =
    "                    "
    "VEXO Installation  -  DOS product setup "
    "                    ";
// Key bar: the two keys and 51 blanks, 80 characters.
const char key_line[] =
    " Enter - Continue  ESC - Exit"
    "                                                   ";

static_assert(sizeof title_line == 81, "the title line fills the row");
static_assert(sizeof key_line == 81, "the key bar fills the row");

// Paints the shaded background and the title and key bars.
void paint_frame() {
    textattr(frame_attribute);
    wipe_screen(shade_character);
    gotoxy(1, title_row);
    textattr(title_attribute);
    cputs(title_line);
    gotoxy(1, key_bar_row);
    textattr(key_bar_attribute);
    cputs(key_line);  // the 80th character wraps to column 1 of row 25: no scroll
}

// The installer file, read from start-up to shut-down.
payload_reader reader;

// Closes the installer file and wipes the screen to blank light grey on black. A
// break DOS has yet to report is taken first, with the cursor at the top left: DOS's
// "^C" for it lands where the wipe begins, not on the wiped screen.
void shut_down() {
    close_payload(&reader);
    window(1, 1, screen_columns, screen_rows);
    gotoxy(1, 1);
    take_pending_break();
    textattr(cleared_attribute);
    wipe_screen(' ');
    gotoxy(1, 1);
    _setcursortype(_NORMALCURSOR);
}

}  // namespace

void wipe_screen(int c) {
    for (int step = 1; step <= screen_columns + screen_rows - 1; ++step) {
        for (int row = 1; row <= screen_rows; ++row) {
            int column = step - row + 1;
            if (column < 1 || column > screen_columns) continue;
            gotoxy(column, row);
            putch(c);
        }
        delay(10);
    }
}

int main(int argc, char **argv) {
    if (argc > 1) {
        cprintf("This install program does not need any parameters.c\n");
        exit(1);
    }
    directvideo = 1;
    _wscroll = 0;  // passing the right edge stays on the row: the last cell never scrolls
    _setcursortype(_NOCURSOR);
    paint_frame();

    dialogue_outcome outcome = dialogue_finished;
    if (open_payload(argv[0], &reader)) outcome = run_dialogue(&reader);

    shut_down();
    if (outcome == dialogue_run_config) execl("CONFIG.EXE", "CONFIG.EXE", (const char *)0);
    // An installation that stopped on a failure must not look like a success.
    return outcome == dialogue_failed ? 3 : 0;
}

}  // namespace vexo
