// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The copy loop: makes each folder and installs each file the payload reader hands
// out beneath the current directory (install_file creates, unpacks, dates and closes
// a file), and keeps the progress list in window rows 5 to 11.
//
// A file that cannot be installed in full, or a damaged payload, stops the
// installation: the file's line gets a failure mark instead of " [ok]" and a warning
// says what went wrong. Files installed before stay as they are.
#include "front_end/copy_files.h"

#include "front_end/dialogue.h"
#include "front_end/screen_layout.h"
#include "payload/extract.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keys.h"

namespace vexo {

namespace {

enum {
    list_cursor_row = list_last_row + 1,  // the row below the list's last line
    failure_pause_ms = 500,  // the failure mark stays in sight before the warning
};

// Reads the waiting keys one code at a time, dropping them, up to an Esc; true when
// there was one (an extended key whose second code is 27 counts as Esc too).
bool escape_waiting() {
    while (kbhit())
        if (getch() == key_escape) return true;
    return false;
}

// Reads and drops every waiting key.
void drop_keys() {
    while (kbhit()) getch();
}

const char installation_stopped[] = "  The installation has been stopped.\r\n";

// Characters a line of the window holds after its two blanks of margin.
enum { line_room = dialogue_right - dialogue_left + 1 - 2 };

int text_length(const char *s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// `path` as it fits `room` characters: whole, or its end behind "...".
const char *fitted(const char *path, int room, char *out) {
    int length = text_length(path);
    if (length <= room) return path;
    out[0] = out[1] = out[2] = '.';
    for (int i = 0; i <= room - 3; ++i) out[3 + i] = path[length - (room - 3) + i];
    return out;
}

// "  The file NAME could not be created." on one line where it fits, else the name
// on a line of its own.
void say_named(const char *before, const char *name, const char *after) {
    char shown[line_room + 1];
    if (text_length(before) + 1 + text_length(name) + 1 + text_length(after) <= line_room) {
        cprintf("\n  %s %s %s\r\n", before, name, after);
        return;
    }
    cprintf("\n  %s\r\n  %s\r\n  %s\r\n", before, fitted(name, line_room, shown), after);
}

// Shows the warning for `failure` in the dialogue's style, with the line saying what
// became of the installation, and waits for Enter or Esc.
void show_failure(payload_result failure, const char *name, const char *consequence, bool folder = false) {
    warning_heading();
    switch (failure) {
    case result_create_failed: say_named(folder ? "The folder" : "The file", name, "could not be created."); break;
    case result_write_failed:
        cprintf("\n  The file %s could not be written\r\n  in full: the disk may be full or not ready.\r\n", name);
        break;
    case result_date_failed: cprintf("\n  The date of the file %s could not\r\n  be set.\r\n", name); break;
    case result_close_failed: cprintf("\n  The file %s could not be closed.\r\n", name); break;
    case result_no_memory:
        cprintf("\n  There is not enough memory to unpack\r\n  the file %s.\r\n", name);
        break;
    case result_read_failed: cputs("\n  The installation file could not be read.\r\n"); break;
    default: cputs("\n  The installation file is damaged.\r\n"); break;  // every kind of damage
    }
    cputs(consequence);
    cputs("\n  Press Enter or ESC to end installation.\r\n");
    wait_enter_or_esc();
}

// Keeps the list within rows 5 to 11: once the cursor reaches row 12, the window's
// rows below row 4 move up by one and the cursor with them.
void scroll_list() {
    if (wherey() != list_cursor_row) return;
    int list_top = dialogue_top + list_first_row - 1;  // the list's first row on the screen
    movetext(dialogue_left, list_top + 1, dialogue_right, dialogue_bottom, dialogue_left, list_top);
    gotoxy(wherex(), wherey() - 1);
}

// Ends the installation on `failure`: keys typed so far must not answer the warning.
copy_outcome fail(payload_result failure, const char *name, bool folder = false) {
    drop_keys();
    show_failure(failure, name, installation_stopped, folder);
    return copy_failed;
}

// Room in a list line for a path: its margin and " [failed]" take the rest.
enum { list_path_room = line_room - 9 };

}  // namespace

bool check_installer_file(payload_reader *reader) {
    // Without a trailer (or with one of a later version) the files install unchecked.
    payload_result found = check_payload(reader, transfer_buffer, transfer_buffer_size);
    if (found == result_ok) return true;
    drop_keys();
    show_failure(found, "", "  Nothing has been installed.\r\n");
    return false;
}

copy_outcome copy_files(payload_reader *reader) {
    for (;;) {
        payload_result next = next_file(reader);
        if (next == result_end) return copy_finished;
        // A folder is made before the first file in it; it is not listed.
        if (next == result_folder) {
            payload_result made = install_folder(reader);
            if (made != result_ok) return fail(made, reader->path, true);
            continue;
        }
        // Nothing is listed for a record that is damaged or could not be read.
        if (next != result_ok) return fail(next, "");
        const char *name = reader->path;
        char shown[list_path_room + 1];
        cprintf("  %s", fitted(name, list_path_room, shown));
        payload_result installed = install_file(reader, name);
        if (installed == result_interrupted) return copy_aborted;  // the file is removed
        if (installed != result_ok) {
            cputs(" [failed]\r\n");
            delay(failure_pause_ms);
            return fail(installed, name);
        }
        cputs(" [ok]\r\n");
        if (escape_waiting()) return copy_aborted;
        scroll_list();
    }
}

}  // namespace vexo
