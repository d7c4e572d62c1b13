// The integrity trailer that mkinstall writes behind the terminating record: a CRC-32
// of the install header, of every file_record and of every file's installed content.
//
// It is the last thing in the installer file and ends in a fixed-size footer, so that
// it is found with one seek from the end; a reader that stops at the terminating
// record never sees it. Offsets inside it count from the payload's start (the install
// header's first byte), so it stays true when the program in front is changed.
// Layout, all little-endian, from the trailer's first byte:
//   head     magic "VEXO-CRC", version (16 bits), file count, payload length (the
//            bytes from the header's first to the terminating record's last), CRC-32
//            of the install header, CRC-32 of the terminating record (32 bits each);
//   entries  per file, in order: its record's offset, its record's CRC-32, its
//            content's CRC-32 (32 bits each);
//   check    CRC-32 of every trailer byte before it;
//   footer   the trailer's length, footer included (32 bits), magic "VEXO-CRC".
// The trailer is read piece by piece where it lies; nothing of it is held in memory
// beyond its head.
#ifndef VEXO_PAYLOAD_TRAILER_H
#define VEXO_PAYLOAD_TRAILER_H

#include <stdint.h>

namespace vexo {

enum {
    trailer_magic_size = 8,
    trailer_version = 1,
    // The head's fields by offset.
    trailer_head_version = 8,
    trailer_head_count = 10,
    trailer_head_payload_length = 14,
    trailer_head_header_crc = 18,
    trailer_head_end_crc = 22,
    trailer_head_size = 26,
    // An entry's fields by offset.
    trailer_entry_record_offset = 0,
    trailer_entry_record_crc = 4,
    trailer_entry_data_crc = 8,
    trailer_entry_size = 12,
    trailer_check_size = 4,
    // The footer: the length, then the magic.
    trailer_footer_size = 4 + trailer_magic_size,
    trailer_fixed_size = trailer_head_size + trailer_check_size + trailer_footer_size,
};

// "VEXO-CRC", at the start of the head and the end of the footer.
extern const uint8_t trailer_magic[trailer_magic_size];

// What find_trailer found.
enum trailer_status {
    trailer_absent,   // no footer: an installer without checksums (older, or another builder's)
    trailer_later,    // a sound trailer of a later version, which this reader cannot use
    trailer_sound,
    // From here on the footer is there but the trailer is damaged.
    trailer_bad_length,   // its length does not fit the file
    trailer_bad_check,    // its bytes do not match its own CRC-32
    trailer_bad_head,     // its head's magic, count or payload length do not fit
};

// A sound trailer's head, where it lies.
struct payload_trailer {
    int32_t payload_start;   // file offset of the install header
    int32_t start;           // file offset of the trailer: right after the terminating record
    uint32_t count;          // files
    uint32_t header_crc;     // of the 88-byte install header
    uint32_t end_crc;        // of the terminating record
};

// One file's entry.
struct trailer_entry {
    uint32_t record_offset;  // of its file_record, from the payload's start
    uint32_t record_crc;
    uint32_t data_crc;       // of its installed content
};

// Looks for the trailer of the payload that starts at `payload_start` and checks it
// against its own CRC-32. Fills *trailer when the result is trailer_sound. The file
// position is kept.
trailer_status find_trailer(int16_t handle, int32_t payload_start, payload_trailer *trailer);

// Reads entry `index` (0 for the first file); false when there is no such entry or
// it cannot be read. The file position is kept.
bool read_trailer_entry(int16_t handle, const payload_trailer *trailer, uint32_t index, trailer_entry *entry);

// How the header and records compare with the trailer.
enum records_status {
    records_sound,
    records_header_differs,  // the install header is not as built
    records_record_differs,  // a file's record is not as built (its index in *which)
    records_misplaced,       // a record is not where a payload can have it (index in *which)
    records_end_differs,     // the terminating record is not as built
    records_unreadable,      // a record or entry could not be read
};

// Checks the install header and every record, at the places the trailer gives,
// before any file's data is read; on a failure *which is the file's index where
// there is one. The file position is kept.
records_status check_records(int16_t handle, const payload_trailer *trailer, uint32_t *which);

// True when a trailer's head starts at the current position (behind the terminating
// record) but the file does not end in a footer: a trailer cut short. The file
// position is kept.
bool trailer_cut_short(int16_t handle);

}  // namespace vexo

#endif
