// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What reading the installer file and installing a file from it came to: one set of
// result codes for the decoder, the extraction, the reader and the copy loop (after
// zlib's return codes). The words a user reads are chosen where a failure is shown.
#ifndef VEXO_PAYLOAD_RESULT_H
#define VEXO_PAYLOAD_RESULT_H

namespace vexo {

enum payload_result {
    result_ok = 0,
    result_end = 1,  // next_file: the terminating record, where it belongs
    result_folder = 2,  // next_file: a folder's record (r->path the folder's path)

    // The machine, the installer file's medium or the output failed.
    result_no_memory = -1,      // no room for the decoder's string table
    result_read_failed = -2,    // the installer file could not be read
    result_create_failed = -3,  // an output file could not be created (a read-only one too)
    result_write_failed = -4,   // a write failed or fell short (a full disk)
    result_date_failed = -5,    // an output file's date and time could not be set
    result_close_failed = -6,   // an output file could not be closed
    result_interrupted = -7,    // Ctrl-C or Ctrl-Break between two pieces: the installation
                                // stops as Esc stops it (the file being written is removed)

    // From here down the installer file is damaged.
    result_bad_name = -8,       // a record's name could leave the directory or open a device;
                                // the record is read and its data can still be passed over
                                // (found by check_payload too, from the trailer)
    result_device = -9,         // the name turned out to be a driver's device
    result_bad_size = -10,      // a record's size is negative (found by check_payload too)
    result_data_short = -11,    // the file ends inside a file's stored data
    result_bad_code = -12,      // LZW: a code that is not yet defined; deflate: a code
                                // its tables leave undefined
    result_overrun = -13,       // a string runs past the bytes the block (LZW) or the
                                // file (deflate) decodes to
    result_truncated = -14,     // the stream ends inside a block (LZW), or before the file
                                // is whole (deflate)
    result_bad_crc = -15,       // a file's content does not match its recorded CRC-32
    result_out_of_reach = -16,  // data runs past what a signed 32-bit file position reaches
    result_payload_short = -17,   // the file ends before the terminating record
    result_file_misplaced = -18,  // a record is not where the trailer puts it
    result_end_misplaced = -19,   // the terminating record is not where the trailer puts it
    result_trailer_cut = -20,     // a trailer's head behind the terminating record, no footer
    // Found by check_payload, before any file's data is read.
    result_trailer_length = -21,  // the trailer's length does not fit the file
    result_trailer_check = -22,   // the trailer does not match its own CRC-32
    result_trailer_head = -23,    // its head does not fit the payload in front of it
    result_header_differs = -24,  // the install header is not as built
    result_record_differs = -25,  // a record is not as built (its copy or CRC-32 in the trailer)
    result_record_out_of_place = -26,  // a record's place is not one a payload can have
    result_end_differs = -27,     // the terminating record is not as built (or not where the
                                  // last file's data lets it be)
    result_record_unreadable = -28,  // a record the trailer points to cannot be read
    // Found through the locator, before the trailer is looked for.
    result_installer_cut = -29,    // the file is shorter than its locator says
    result_program_differs = -30,  // the program in front of the payload is not as built
    result_trailer_missing = -31,  // no trailer where the locator puts it, or one that
                                   // cannot belong to the payload in front of it
    // Found by check_payload too.
    result_name_twice = -32,       // two files (or folders) of one name in one folder, as DOS
                                   // compares names
    result_folders_unchecked = -33,  // an installer of the extended format (folders, deflate)
                                     // whose trailer cannot be used
    result_bad_folder = -34,       // a folder's record whose depth does not follow the one
                                   // before, or whose path is longer than 63 characters
    // Deflate data.
    result_bad_block = -35,        // a block of an unknown type
    result_stored_length = -36,    // a stored block whose length and its complement disagree
    result_bad_lengths = -37,      // a dynamic block's code lengths that make no code
    result_far_distance = -38,     // a distance before the file's start
    // A disk set's next volume.
    result_volume_missing = -39,   // a set's next volume file is not beside the installer
    result_volume_foreign = -40,   // the volume file there is another set's
    result_volume_other = -41,     // the volume file there is another disk's of this set
    result_volume_damaged = -42,   // the volume file there fails its checks (header, length)
    result_lowest = result_volume_damaged,  // every result lies from here to result_folder
};

// True for the results that mean the installer file is damaged.
// A set's volume that is missing or another's is not damage.
inline bool result_damaged(payload_result r) {
    return r <= result_bad_name && r != result_volume_missing && r != result_volume_foreign && r != result_volume_other;
}

}  // namespace vexo

#endif
