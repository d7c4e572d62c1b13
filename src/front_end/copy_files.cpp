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
#include "platform/dos_names.h"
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
        if (name[0]) cprintf("\n  There is not enough memory to unpack\r\n  the file %s.\r\n", name);
        else cputs("\n  There is not enough memory to install\r\n  this product.\r\n");  // a set's index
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

// The file whose line the list shows unfinished, for the screen to be drawn again
// after a disk was asked for; null between two files.
const char *file_on_line;

// "A:", the drive the installer was started from (the current one when its path
// names none).
void source_drive(const payload_reader *reader, char *drive) {
    const char *path = reader->installer;
    drive[0] = dos_path_has_drive(path) ? (char)toupper(path[0]) : dos_drive_letter(getdisk());
    drive[1] = ':';
    drive[2] = 0;
}

// What a look for the disk found in its place, in the dialogue's words.
void say_why_not(payload_result why, int32_t disk, int32_t disks, const char *drive) {
    switch (why) {
    case result_volume_missing: cprintf("\n  Disk %ld of %ld is not in drive %s.\r\n", disk, disks, drive); break;
    case result_volume_foreign:
        cprintf("\n  The disk in drive %s is not one of\r\n  this product's disks.\r\n", drive);
        break;
    case result_volume_other: cprintf("\n  The disk in drive %s is not disk %ld.\r\n", drive, disk); break;
    case result_read_failed: cprintf("\n  The disk in drive %s could not be read.\r\n", drive); break;
    default: cprintf("\n  Disk %ld of %ld in drive %s is damaged.\r\n", disk, disks, drive); break;
    }
}

// The reader's asker: a screen that asks for disk `disk` (after a warning that says
// what was found in its place, when a look failed), Enter when it is in, Esc to end the
// installation; the copying screen is drawn again after Enter.
payload_result ask_for_disk(void *owner, uint16_t disk, uint16_t disks, payload_result why) {
    char drive[3];
    source_drive((const payload_reader *)owner, drive);
    drop_keys();  // a key typed during the copying does not say that a disk is in
    if (why == result_ok) {
        clrscr();
        cputs("\n");
    } else {
        warning_heading();
        say_why_not(why, disk, disks, drive);
    }
    cprintf("\n  Please insert disk %ld of %ld\r\n", (int32_t)disk, (int32_t)disks);
    cprintf("  into drive %s and press Enter.\r\n", drive);
    cputs("\n  Press ESC to abort installation.\r\n");
    if (wait_enter_or_esc() != key_enter) return result_interrupted;
    copying_heading();
    char shown[list_path_room + 1];
    if (file_on_line) cprintf("  %s", fitted(file_on_line, list_path_room, shown));
    return result_ok;
}

}  // namespace

void copying_heading() {
    clrscr();
    cprintf("\n\n  Installing...\r\n\n");
}

bool on_source_drive(const payload_reader *reader, const char *destination) {
    if (reader->trailer.disks < 2 || volumes_at_hand(reader)) return false;
    char drive[3];
    source_drive(reader, drive);
    char target = dos_path_has_drive(destination) ? (char)toupper(destination[0]) : dos_drive_letter(getdisk());
    return target == drive[0];
}

void say_source_drive(const payload_reader *reader) {
    char drive[3];
    source_drive(reader, drive);
    warning_heading();
    cprintf("\n  The product's disks are read from drive %s.\r\n", drive);
    cputs("  Please choose a directory on another drive.\r\n");
}

bool check_installer_file(payload_reader *reader) {
    // Without a trailer (or with one of a later version) the files install unchecked.
    payload_result found = check_payload(reader, transfer_buffer, transfer_buffer_size);
    if (found == result_ok) return true;
    drop_keys();
    show_failure(found, "", "  Nothing has been installed.\r\n");
    return false;
}

copy_outcome copy_files(payload_reader *reader) {
    reader_ask_disks(reader, ask_for_disk, reader);
    for (;;) {
        file_on_line = 0;
        payload_result next = next_file(reader);
        if (next == result_end) return copy_finished;
        if (next == result_interrupted) return copy_aborted;  // Esc when a disk was asked for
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
        file_on_line = name;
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
