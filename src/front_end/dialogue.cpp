// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The installer's dialogue: welcome, destination directory, the two warnings, the
// confirmation, the copying and the final screen, in a window in the middle of the
// frame. Esc on any screen ends the installation at once. Nothing empties the
// keyboard buffer before a wait: keys typed ahead answer the next screen.
#include "front_end/dialogue.h"

#include "front_end/copy_files.h"
#include "front_end/edit_line.h"
#include "front_end/prepare_directory.h"
#include "front_end/screen_layout.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/keys.h"

namespace vexo {

namespace {

// Where the dialogue goes after a screen.
enum step { step_installer_check, step_welcome, step_directory, step_directory_warning, step_depth_check,
            step_depth_warning, step_drive_warning, step_space_check, step_confirm, step_copy, step_final, step_end, step_run_config,
            step_failed };

const char continue_or_abort[] =
    "\n  Press Enter to continue installation or press\r\n";
const char abort_line[] = "  ESC to abort installation.\r\n";
const char edit_or_abort[] = "\n  Press Enter to edit directory or ESC to abort\r\n  installation.\r\n";

// Who made this installer; one line of at most 48 characters, blanks included.
const char author_notice[] = "Re-created in C++ by the VEXO installer team.";
static_assert(sizeof author_notice - 1 + 2 <= 50, "the notice stays inside the window");

// The destination as the user accepted it, NUL-terminated.
char destination[80];

// Before the welcome: an installer file that its own checks find damaged is refused
// at once, before anything is asked or created.
step installer_check(payload_reader *reader) {
    window(dialogue_left, dialogue_top, dialogue_right, dialogue_bottom);
    textattr(window_attribute);
    return check_installer_file(reader) ? step_welcome : step_failed;
}

// The welcome screen.
step welcome() {
    window(dialogue_left, dialogue_top, dialogue_right, dialogue_bottom);
    textattr(window_attribute);
    clrscr();
    cprintf("\n\n  Welcome to VEXO 1.0C installation program.\r\n");
    cprintf("  Please follow installation steps to install\r\n  the software properly.\r\n");
    cprintf("\n  %s\r\n", author_notice);
    // Three lines left blank, rows 8 to 10, so that the keys stand on rows 12 and 13.
    cprintf("  \r\n");
    cprintf("  \r\n");
    cprintf("  \r\n");
    cprintf(continue_or_abort);
    cprintf(abort_line);
    return wait_enter_or_esc() == key_enter ? step_directory : step_end;
}

// Whether the product's deepest folder fits beneath a destination whose directories
// take `length` characters; a product without folders always fits.
bool folders_fit(const payload_reader *reader, int length) {
    uint8_t deepest = reader->trailer.deepest;
    if (!reader->folders || deepest == 0) return true;
    return length + (length ? 1 : 0) + deepest <= folder_path_max;
}

// The directory screen: the destination, edited from the default on every showing,
// then made the current drive and directory.
step directory(const payload_reader *reader) {
    const install_header *header = &reader->header;
    clrscr();
    cprintf("\n\n  Please edit the directory, where you wish to\r\n");
    cprintf("  install VEXO. If the directory doesn't exist,\r\n");
    cprintf("  it will be created by the installation program.\r\n");
    cprintf("\n\n\n\n\n  Press Enter to continue installation or press\r\n");
    cprintf(abort_line);
    textattr(field_attribute);
    // The header's field holds its NUL at 79 at the latest; the copy stops there too.
    int i = 0;
    for (; i < (int)sizeof destination - 1 && header->default_dir[i]; ++i)
        destination[i] = header->default_dir[i];
    destination[i] = 0;
    if (edit_line(field_column, field_row, destination, field_length) != key_enter) return step_end;
    textattr(window_attribute);
    // A destination too deep for the product's folders as it is written is refused
    // before any of it is made.
    if (!folders_fit(reader, dos_path_directories_length(destination))) return step_depth_warning;
    if (on_source_drive(reader, destination)) return step_drive_warning;
    return prepare_directory(destination) < 0 ? step_directory_warning : step_depth_check;
}

// Whether the product's deepest folder fits beneath the destination made current (a
// relative one is longer than it is written): DOS keeps a current directory of at
// most 63 characters after the root. No screen of its own.
step depth_check(const payload_reader *reader) {
    char current[64];
    if (getcurdir(0, current) != 0) return step_depth_warning;
    return folders_fit(reader, dos_path_directories_length(current)) ? step_space_check : step_depth_warning;
}

// The warning that the destination leaves no room for the product's folders; Enter
// edits it again, as after the directory warning.
step depth_warning() {
    warning_heading();
    cprintf("\n  The directory name is too long for the\r\n");
    cprintf("  product's folders.\r\n");
    cputs(edit_or_abort);
    return wait_enter_or_esc() == key_enter ? step_directory : step_end;
}

// The warning that the destination lies on the drive a disk set is read from, with
// disks still to come there; Enter edits it again.
step drive_warning(const payload_reader *reader) {
    say_source_drive(reader);
    cputs(edit_or_abort);
    return wait_enter_or_esc() == key_enter ? step_directory : step_end;
}

// The directory warning: the destination could not be prepared; Enter edits it again.
step directory_warning() {
    warning_heading();
    cprintf("\n  Configuration program is not able to locate\r\n");
    cprintf("  or create the specified directory.\r\n");
    cputs(edit_or_abort);
    return wait_enter_or_esc() == key_enter ? step_directory : step_end;
}

// Free KB of the current drive. Clusters x sectors x bytes can pass 2^31 on a big
// disk: such a drive counts as the largest figure, which no requirement exceeds.
// The product is shifted, not divided: the DOS build has no 64-bit division.
int32_t free_kilobytes() {
    struct dfree df = {0, 0, 0, 0};  // an unreadable drive then reports 0 bytes
    getdfree((uint8_t)(getdisk() + 1), &df);
    uint64_t bytes = (uint64_t)((uint32_t)df.df_avail * df.df_sclus) * df.df_bsec;
    if (bytes >= ((uint64_t)1 << 31)) return INT32_MAX;
    return (int32_t)(bytes >> 10);
}

// The space warning: the drive has less free space than the product needs; Enter goes on.
step space_warning(int32_t required, int32_t available) {
    warning_heading();
    cprintf("\n  The program requires around %ldK of free\r\n", required);
    cprintf("  space, but there is only %ldK free.\r\n", available);
    cprintf("\n  Press ESC to abort installation or Enter to\r\n");
    cprintf("  continue anyway.\r\n");
    return wait_enter_or_esc() == key_enter ? step_confirm : step_end;
}

// The free-space test, no screen of its own: warns only when the drive is short of
// space.
step space_check(const install_header *header) {
    int32_t available = free_kilobytes();
    if (available < header->required_space) return space_warning(header->required_space, available);
    return step_confirm;
}

// The confirmation: the last chance to stop before files are written.
step confirm() {
    clrscr();
    cprintf("\n\n  The installation program will now start\r\n");
    cprintf("  copying files to the specified directory.\r\n");
    cprintf(continue_or_abort);
    cprintf(abort_line);
    return wait_enter_or_esc() == key_enter ? step_copy : step_end;
}

// The copying screen: the files are unpacked under "Installing...", the list starting
// on row 5 (list_first_row).
step copy(payload_reader *reader) {
    copying_heading();
    switch (copy_files(reader)) {
    case copy_aborted: return step_end;
    case copy_failed: return step_failed;  // its warning has been shown and answered
    case copy_finished: break;
    }
    cprintf("\n  Done.");
    delay(250);
    return step_final;
}

// The final screen: Enter asks for the hardware configuration utility, Esc skips it.
step final_screen() {
    clrscr();
    cprintf("\n\n  VEXO is now installed in the specified\r\n");
    cprintf("  destination directory.\r\n");
    cprintf("\n  The installation program will now start VEXO\r\n");
    cprintf("  hardware configuration utility.\r\n");
    cprintf("\n  Press Enter to continue or ESC to skip\r\n");
    cprintf("  hardware configuration and finish installation.\r\n");
    return wait_enter_or_esc() == key_enter ? step_run_config : step_end;
}

}  // namespace

void warning_heading(void) {
    clrscr();
    textattr(heading_attribute);
    cputs("\n\n  WARNING !\r\n");
    textattr(window_attribute);
}

dialogue_outcome run_dialogue(payload_reader *reader) {
    const install_header *header = &reader->header;
    step s = step_installer_check;
    for (;;) {
        switch (s) {
        case step_installer_check: s = installer_check(reader); break;
        case step_welcome: s = welcome(); break;
        case step_directory: s = directory(reader); break;
        case step_directory_warning: s = directory_warning(); break;
        case step_depth_check: s = depth_check(reader); break;
        case step_depth_warning: s = depth_warning(); break;
        case step_drive_warning: s = drive_warning(reader); break;
        case step_space_check: s = space_check(header); break;
        case step_confirm: s = confirm(); break;
        case step_copy: s = copy(reader); break;
        case step_final: s = final_screen(); break;
        case step_run_config: return dialogue_run_config;
        case step_failed: return dialogue_failed;
        case step_end: return dialogue_finished;
        }
    }
}

}  // namespace vexo
