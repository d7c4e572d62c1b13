// The copy loop: creates each file of the payload in the current directory, unpacks
// its data, dates and closes it, and keeps the progress list in window rows 5 to 11.
//
// A file that cannot be installed in full, or a damaged payload, stops the
// installation: the file's line gets a failure mark instead of " [ok]" and a warning
// says what went wrong. Files installed before stay as they are.
#include "front_end/copy_files.h"

#include "front_end/dialogue.h"
#include "front_end/screen_layout.h"
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/record_name.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keys.h"

namespace vexo {

namespace {

// What stopped the installation.
enum copy_failure {
    failure_none = 0,
    failure_create,   // the output file could not be created (a read-only file too)
    failure_write,    // its data could not be written in full
    failure_date,     // its date and time could not be set
    failure_close,    // it could not be closed
    failure_memory,   // no room for the decoder's table
    failure_read,     // the installer file could not be read
    failure_damaged,  // the payload is damaged
    failure_break,    // Ctrl-C or Ctrl-Break: the installation ends as on Esc
};

enum {
    list_cursor_row = list_last_row + 1,  // the row below the list's last line
    failure_pause_ms = 500,  // the failure mark stays in sight before the warning
};

// The unpacking result as the failure it stands for.
copy_failure failure_of(extract_result r) {
    switch (r) {
    case extract_done: return failure_none;
    case extract_no_memory: return failure_memory;
    case extract_write_failed: return failure_write;
    case extract_read_failed: return failure_read;
    case extract_interrupted: return failure_break;
    case extract_bad_size:
    case extract_data_short:
    case extract_bad_code:
    case extract_overrun:
    case extract_truncated:
    case extract_bad_crc: return failure_damaged;
    }
    return failure_damaged;  // no other result exists
}

// Creates the file named by `record`, unpacks its data into it, checks its content
// against the trailer's `entry` when there is one, dates and closes it. A file that
// was created but not installed in full is removed again: nothing half-written stays.
copy_failure install_file(int16_t file, const file_record *record, const trailer_entry *entry) {
    int16_t output = _creat(record->name, attribute_archive);
    // A name that turned out to be a driver's device is damage, like a built-in one.
    if (output == creat_device) return failure_damaged;
    if (output == -1) return failure_create;
    uint32_t crc = 0;  // without checksums nothing is computed
    extract_result r = extract_file(file, output, record, entry ? &crc : 0, entry ? &entry->data_crc : 0);
    copy_failure failure = failure_of(r);
    // A file whose data did not arrive keeps no date: it is closed as it stands.
    struct ftime stamp = record->stamp;
    if (failure == failure_none && setftime(output, &stamp) != 0) failure = failure_date;
    if (_close(output) != 0 && failure == failure_none) failure = failure_close;
    if (failure != failure_none) unlink(record->name);
    return failure;
}

// Reads the trailer's entry for file `index`, whose record was just read; false when
// there is none or the record does not stand where the entry says.
bool entry_in_place(int16_t file, const payload_trailer *trailer, uint32_t index, trailer_entry *entry) {
    if (!read_trailer_entry(file, trailer, index, entry)) return false;
    return tell(file) - file_record_size == trailer->payload_start + (int32_t)entry->record_offset;
}

// Whether the terminating record, just read after `index` files, ends the payload as
// it should: where the trailer begins, after all its files; without a trailer in use,
// not in front of one whose footer was cut off.
bool sound_end(int16_t file, const payload_trailer *trailer, uint32_t index) {
    if (!trailer) return !trailer_cut_short(file);
    return index == trailer->count && tell(file) == trailer->start;
}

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

// Shows the warning for `failure` in the dialogue's style, with the line saying what
// became of the installation, and waits for Enter or Esc.
void show_failure(copy_failure failure, const char *name, const char *consequence) {
    warning_heading();
    switch (failure) {
    case failure_create: cprintf("\n  The file %s could not be created.\r\n", name); break;
    case failure_write:
        cprintf("\n  The file %s could not be written\r\n  in full: the disk may be full or not ready.\r\n", name);
        break;
    case failure_date: cprintf("\n  The date of the file %s could not\r\n  be set.\r\n", name); break;
    case failure_close: cprintf("\n  The file %s could not be closed.\r\n", name); break;
    case failure_memory:
        cprintf("\n  There is not enough memory to unpack\r\n  the file %s.\r\n", name);
        break;
    case failure_read: cputs("\n  The installation file could not be read.\r\n"); break;
    case failure_damaged: cputs("\n  The installation file is damaged.\r\n"); break;
    case failure_none:
    case failure_break: break;  // never shown: nothing failed, or the user stopped it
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
copy_outcome fail(copy_failure failure, const char *name) {
    drop_keys();
    show_failure(failure, name, installation_stopped);
    return copy_failed;
}

}  // namespace

bool check_installer_file(int16_t file, payload_trailer *trailer, bool *checked) {
    int32_t payload_start = tell(file) - install_header_size;
    trailer_status found = find_trailer(file, payload_start, trailer);
    *checked = found == trailer_sound;
    // Without a trailer (or with one of a later version) the file installs unchecked.
    if (found == trailer_absent || found == trailer_later) return true;
    uint32_t which;
    if (found == trailer_sound && check_records(file, trailer, &which) == records_sound) return true;
    drop_keys();
    show_failure(failure_damaged, "", "  Nothing has been installed.\r\n");
    return false;
}

copy_outcome copy_files(int16_t file, const payload_trailer *trailer) {
    file_record record;
    for (uint32_t index = 0;; ++index) {
        // A payload that ends before its terminating record is damaged.
        if (!read_file_record(file, &record)) return fail(failure_damaged, "");
        if (record.size == 0) return sound_end(file, trailer, index) ? copy_finished : fail(failure_damaged, "");
        // A name that could reach outside the destination or open a device, or a size
        // that no file has, is damage: nothing is created for it.
        if (record.size < 0 || !record_name_valid(record.name)) return fail(failure_damaged, "");
        trailer_entry entry;
        if (trailer && !entry_in_place(file, trailer, index, &entry)) return fail(failure_damaged, "");
        cprintf("  %s", record.name);
        copy_failure failure = install_file(file, &record, trailer ? &entry : 0);
        if (failure == failure_break) return copy_aborted;  // the file is removed
        if (failure != failure_none) {
            cputs(" [failed]\r\n");
            delay(failure_pause_ms);
            return fail(failure, record.name);
        }
        cputs(" [ok]\r\n");
        if (escape_waiting()) return copy_aborted;
        scroll_list();
    }
}

}  // namespace vexo
