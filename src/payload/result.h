// What reading the installer file and installing a file from it came to: one set of
// result codes for the decoder, the extraction, the reader and the copy loop (after
// zlib's return codes). The words a user reads are chosen where a failure is shown.
#ifndef VEXO_PAYLOAD_RESULT_H
#define VEXO_PAYLOAD_RESULT_H

namespace vexo {

enum payload_result {
    result_ok = 0,
    result_end = 1,  // next_file: the terminating record, where it belongs

    // The machine, the installer file's medium or the output failed.
    result_no_memory = -1,      // no room for the decoder's string table
    result_read_failed = -2,    // the installer file could not be read
    result_create_failed = -3,  // an output file could not be created (a read-only one too)
    result_write_failed = -4,   // a write failed or fell short (a full disk)
    result_date_failed = -5,    // an output file's date and time could not be set
    result_close_failed = -6,   // an output file could not be closed

    // From here down the installer file is damaged.
    result_bad_name = -7,       // a record's name could leave the directory or open a device;
                                // the record is read and its data can still be passed over
    result_device = -8,         // the name turned out to be a driver's device
    result_bad_size = -9,       // a record's size is negative
    result_data_short = -10,    // the file ends inside a file's stored data
    result_bad_code = -11,      // LZW: a code that is not yet defined
    result_overrun = -12,       // LZW: a string runs past the bytes the block decodes to
    result_truncated = -13,     // LZW: the stream ends inside a block
    result_bad_crc = -14,       // a file's content does not match its recorded CRC-32
    result_out_of_reach = -15,  // data runs past what a signed 32-bit file position reaches
    result_payload_short = -16,   // the file ends before the terminating record
    result_file_misplaced = -17,  // a record is not where the trailer puts it
    result_end_misplaced = -18,   // the terminating record is not where the trailer puts it
    result_trailer_cut = -19,     // a trailer's head behind the terminating record, no footer
    // Found by check_payload, before any file's data is read.
    result_trailer_length = -20,  // the trailer's length does not fit the file
    result_trailer_check = -21,   // the trailer does not match its own CRC-32
    result_trailer_head = -22,    // its head does not fit the payload in front of it
    result_header_differs = -23,  // the install header is not as built
    result_record_differs = -24,  // a record is not as built
    result_record_out_of_place = -25,  // a record's place is not one a payload can have
    result_end_differs = -26,     // the terminating record is not as built
    result_record_unreadable = -27,  // a record the trailer points to cannot be read
};

// True for the results that mean the installer file is damaged.
inline bool result_damaged(payload_result r) { return r <= result_bad_name; }

}  // namespace vexo

#endif
