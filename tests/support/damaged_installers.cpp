// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The damaged installers, each made from a sound one by what a download, a disk or a
// tool does to a file: cut it, add to it, flip a bit, or fail a read.
#include "support/damaged_installers.h"

#include <stdint.h>

#include "payload/crc32.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "payload/trailer.h"
#include "platform/mz.h"

namespace vexo_test {

namespace {

uint32_t u32(const std::string &b, size_t at) { return vexo::get_u32((const uint8_t *)b.data() + at); }
void set_u32(std::string *b, size_t at, uint32_t v) { vexo::put_u32((uint8_t *)b->data() + at, v); }
void set_u16(std::string *b, size_t at, uint16_t v) { vexo::put_u16((uint8_t *)b->data() + at, v); }
uint32_t crc(const std::string &b, size_t at, size_t n) { return vexo::crc32_add(0, (const uint8_t *)b.data() + at, (uint32_t)n); }

// The trailer's own CRC-32 made true again after a change inside it: the damage is
// then one that no check of the trailer against itself can see.
void reseal(std::string *b) {
    installer_layout l = layout_of(*b);
    set_u32(b, l.check, crc(*b, l.trailer, l.check - l.trailer));
}

using edit = std::function<void(std::string *)>;

// Cut to the length `where` gives from the sound layout and length.
edit cut(std::function<size_t(const installer_layout &, size_t)> where) {
    return [where](std::string *b) { b->resize(where(layout_of(*b), b->size())); };
}
edit cut_at_percent(int percent) {
    return cut([percent](const installer_layout &, size_t size) { return size * percent / 100; });
}
// One bit flipped at the offset `where` gives.
edit flip(std::function<size_t(const installer_layout &)> where) {
    return [where](std::string *b) { (*b)[where(layout_of(*b))] ^= 0x10; };
}
edit append(size_t n) {
    return [n](std::string *b) { b->append(n, '\x5A'); };
}
// A change inside the trailer, resealed.
edit in_trailer(std::function<void(std::string *, const installer_layout &)> change) {
    return [change](std::string *b) {
        change(b, layout_of(*b));
        reseal(b);
    };
}

// A record's name field set to `name` (13 bytes: the rest zero, or all of it given).
void set_name(std::string *b, size_t record, const std::string &name) {
    std::string field = name.substr(0, vexo::record_name_size);
    field.resize(vexo::record_name_size, '\0');
    b->replace(record + vexo::file_record_name, vexo::record_name_size, field);
}

// File `index`'s record in the trailer's copy, resealed: the record where it lies is
// changed the same way unless `copy_only`, so that every CRC-32 matches again and
// only the checks of what a record holds can find the forgery.
edit forge(size_t index, std::function<void(std::string *, size_t)> change, bool copy_only = false) {
    return [=](std::string *b) {
        installer_layout l = layout_of(*b);
        size_t copy = l.trailer + vexo::trailer_head_size + index * vexo::trailer_v2_entry_size + vexo::trailer_v2_record;
        change(b, copy);
        if (!copy_only) change(b, l.records[index]);
        reseal(b);
    };
}
edit forged_name(size_t index, const std::string &name) {
    return forge(index, [name](std::string *b, size_t record) { set_name(b, record, name); });
}
edit forged_depth(size_t index, uint32_t depth) {
    return forge(index, [depth](std::string *b, size_t record) { set_u32(b, record + vexo::file_record_data_size, depth); });
}

// The records, each with its data, in the order `order` gives (by index, every one
// once), and the trailer's entries with them, each offset made true again: every
// CRC-32 matches, and only the order of the records is forged.
edit reordered(std::vector<size_t> order) {
    return [order](std::string *b) {
        const size_t entry = vexo::trailer_v2_entry_size;
        installer_layout l = layout_of(*b);
        size_t end = l.trailer - vexo::file_record_size;  // the terminating record
        std::vector<std::string> spans, entries;
        for (size_t i = 0; i < l.records.size(); ++i) {
            size_t next = i + 1 < l.records.size() ? l.records[i + 1] : end;
            spans.push_back(b->substr(l.records[i], next - l.records[i]));
            entries.push_back(b->substr(l.trailer + vexo::trailer_head_size + i * entry, entry));
        }
        std::string payload, table;
        for (size_t i : order) {
            set_u32(&entries[i], vexo::trailer_v2_record_offset, (uint32_t)(l.records[0] + payload.size() - l.payload));
            table += entries[i];
            payload += spans[i];
        }
        b->replace(l.records[0], payload.size(), payload);
        b->replace(l.trailer + vexo::trailer_head_size, table.size(), table);
        reseal(b);
    };
}

// Every edit of `edits`, in turn.
edit all_of(std::vector<edit> edits) {
    return [edits](std::string *b) {
        for (const edit &e : edits) e(b);
    };
}

// The rows of the small tree's installer (its records: 0 README.TXT, 1 DATA, 2
// LEVEL1.DAT, 3 DATA\README.TXT, 4 SUB, 5 X.TXT, 6 L3, 7 L4, 8 L5, 9 DEEP.TXT, 10
// EMPTY): sound, and with folder records forged, every CRC-32 made to match, which
// the check before the welcome screen refuses from the trailer's copies alone.
void add_folder_cases(std::vector<damage_case> *c) {
    auto row = [c](std::string name, edit e, seen outcome) {
        c->push_back({std::move(name), std::move(e), outcome, true});
        c->back().folders = true;
    };
    row("folders_nothing_wrong", nullptr, seen::installs);
    // Names that lead out of the destination, or to a device.
    const std::pair<const char *, std::string> names[] = {
        {"dot_dot", ".."}, {"dot", "."}, {"con", "CON"}, {"backslash", "\\"}, {"a_drive", "C:"},
        {"a_path", "A\\B"}, {"the_name_of_a_file_beside_it", "README.TXT"},
    };
    for (const auto &n : names) row(std::string("a_forged_folder_name_") + n.first, forged_name(1, n.second), seen::damaged);
    row("a_folder_whose_depth_jumps", forged_depth(4, 3), seen::damaged);  // SUB at 3, inside DATA at 1
    row("a_folder_of_depth_0", forged_depth(10, 0), seen::damaged);
    // DATA's record behind its files: they would lie in the destination, where a
    // README.TXT is already.
    row("a_folder_after_its_files", reordered({0, 2, 3, 1, 4, 5, 6, 7, 8, 9, 10}), seen::damaged);
    row("a_subfolder_before_its_folder", reordered({0, 4, 1, 2, 3, 5, 6, 7, 8, 9, 10}), seen::damaged);
    // DATA\SUB\L3\L4\L5 with names of 12 characters: 64 characters.
    std::vector<edit> long_names;
    for (size_t folder : {1, 4, 6, 7, 8}) long_names.push_back(forged_name(folder, "FOLDER0" + std::to_string(folder) + ".DIR"));
    row("a_folder_path_over_63_characters", all_of(long_names), seen::damaged);
    row("a_file_forged_into_a_folder", forge(2, [](std::string *b, size_t record) {
            (*b)[record + vexo::file_record_compressed] = (char)vexo::record_folder;
        }),
        seen::damaged);
}

std::vector<damage_case> make_cases() {
    const size_t version = vexo::trailer_head_version, count = vexo::trailer_head_count;
    const size_t entries = vexo::trailer_head_size, entry = vexo::trailer_v2_entry_size;
    std::vector<damage_case> c = {
        {"nothing_wrong", nullptr, seen::installs, true},
        // Cut short, as by an interrupted download.
        {"cut_inside_the_program", cut([](const installer_layout &, size_t) { return 1000; }), seen::damaged},
        {"cut_inside_the_locator", cut([](const installer_layout &, size_t) { return vexo::locator_at + 10; }),
         seen::damaged},
        {"cut_at_30_percent", cut_at_percent(30), seen::damaged},
        {"cut_at_60_percent", cut_at_percent(60), seen::damaged},
        {"cut_at_95_percent", cut_at_percent(95), seen::damaged, true},
        {"cut_behind_the_terminating_record", cut([](const installer_layout &l, size_t) { return l.trailer; }),
         seen::damaged, true},
        {"cut_inside_the_trailers_first_8_bytes",
         cut([](const installer_layout &l, size_t) { return l.trailer + 5; }), seen::damaged},
        {"cut_by_its_last_byte", cut([](const installer_layout &, size_t size) { return size - 1; }), seen::damaged, true},
        // Bytes behind the installer's end are not its own.
        {"16_bytes_appended", append(16), seen::installs},
        {"4_kb_appended", append(4096), seen::installs, true},
        // One bit flipped.
        {"a_flipped_byte_in_the_program", flip([](const installer_layout &) { return 1000; }), seen::damaged},
        {"a_flipped_byte_in_the_mz_header", flip([](const installer_layout &) { return vexo::mz_checksum; }),
         seen::damaged, true},
        {"a_flipped_byte_in_the_locator",
         flip([](const installer_layout &) { return vexo::locator_at + vexo::locator_length + 1; }), seen::damaged},
        {"a_flipped_byte_in_the_install_header",
         flip([](const installer_layout &l) { return l.payload + vexo::install_header_default_dir + 3; }),
         seen::damaged},
        {"a_flipped_byte_in_a_record",
         flip([](const installer_layout &l) { return l.records[1] + vexo::file_record_name + 1; }), seen::stopped,
         false, "", 1},
        {"a_flipped_byte_in_the_data",
         flip([](const installer_layout &l) { return l.records[2] + vexo::file_record_size + 100; }), seen::stopped},
        {"a_flipped_byte_in_the_trailer", flip([](const installer_layout &l) { return l.trailer + entries + 9; }),
         seen::damaged},
        {"a_flipped_byte_in_the_footer", [](std::string *b) { (*b)[b->size() - 3] ^= 0x10; }, seen::damaged},
    };
    // Trailers that hold together but do not fit the payload.
    c.push_back({"a_count_one_short",
                 in_trailer([=](std::string *b, const installer_layout &l) { set_u32(b, l.trailer + count, (uint32_t)l.records.size() - 1); }),
                 seen::damaged, true});
    c.push_back({"the_last_entry_left_out", [=](std::string *b) {
                     installer_layout l = layout_of(*b);
                     b->erase(l.check - entry, entry);
                     set_u32(b, l.trailer + count, u32(*b, l.trailer + count) - 1);
                     set_u32(b, b->size() - vexo::trailer_footer_size, u32(*b, b->size() - vexo::trailer_footer_size) - entry);
                     reseal(b);
                 },
                 seen::damaged});
    c.push_back({"version_0", in_trailer([=](std::string *b, const installer_layout &l) { set_u16(b, l.trailer + version, 0); }),
                 seen::damaged, true});
    c.push_back({"a_later_version_is_not_ours_to_check",
                 in_trailer([=](std::string *b, const installer_layout &l) { set_u16(b, l.trailer + version, vexo::trailer_version_known + 1); }),
                 seen::installs});
    c.push_back({"entries_out_of_order", in_trailer([=](std::string *b, const installer_layout &l) {
                     std::string first = b->substr(l.trailer + entries + entry, entry);
                     b->replace(l.trailer + entries + entry, entry, b->substr(l.trailer + entries + 2 * entry, entry));
                     b->replace(l.trailer + entries + 2 * entry, entry, first);
                 }),
                 seen::damaged});
    c.push_back({"the_trailer_of_another_payload", in_trailer([=](std::string *b, const installer_layout &l) {
                     std::string other = b->substr(l.payload, vexo::install_header_size);
                     other[vexo::install_header_default_dir + 3] = 'X';  // built for another directory
                     set_u32(b, l.trailer + vexo::trailer_head_header_crc, crc(other, 0, other.size()));
                 }),
                 seen::damaged});
    // Forged records, every CRC-32 made to match: the check before the welcome screen
    // finds them from the trailer's copies alone.
    const std::pair<const char *, std::string> forged_names[] = {
        {"con", "CON"}, {"nul_txt", "NUL.TXT"}, {"com1_x", "COM1.X"}, {"clock", "CLOCK$"}, {"dot_dot", ".."},
        {"lower_case", "readme.txt"}, {"trailing_dot", "EVIL."}, {"two_dots", "A.B.C"}, {"backslash", "A\\B.TXT"},
        {"empty", ""}, {"a_byte_above_127", "R\xC9" "ADME.TXT"}, {"13_bytes_without_a_nul", "ABCDEFGH.TXTX"},
        {"the_name_of_an_earlier_file", "README.TXT"},
    };
    for (const auto &n : forged_names)
        c.push_back({std::string("a_forged_name_") + n.first, forged_name(2, n.second), seen::damaged, true});
    c.push_back({"a_forged_stored_length", forge(1, [](std::string *b, size_t record) {
                     (*b)[record + vexo::file_record_compressed] = 0;  // its LZW data taken as stored
                 }),
                 seen::damaged, true});
    c.push_back({"a_forged_negative_size", forge(1, [](std::string *b, size_t record) {
                     set_u32(b, record + vexo::file_record_data_size, 0x80000000u);
                 }),
                 seen::damaged, true});
    // A copy that differs from its record: found when the walk reaches the record,
    // before its file is created.
    c.push_back({"a_copy_that_differs_from_its_record",
                 forge(1, [](std::string *b, size_t record) { set_name(b, record, "OTHER.TXT"); }, true), seen::stopped,
                 false, "", 1});
    add_folder_cases(&c);
    // Without the locator (its magic gone, as in an installer from an older builder)
    // the trailer still checks the payload.
    c.push_back({"no_locator", [](std::string *b) { (*b)[vexo::locator_at] = 0; }, seen::installs});
    // A read or a seek of the installer file fails (the first read is vexo-setup's own
    // look at the "MZ"; the installer's are the header's, then the pieces).
    for (int n = 2; n <= 5; ++n)
        c.push_back({"a_read_error_at_read_" + std::to_string(n), nullptr, seen::unreadable, false,
                     "read:error=EIO:when=" + std::to_string(n)});
    for (int n = 1; n <= 2; ++n)
        c.push_back({"a_seek_error_at_seek_" + std::to_string(n), nullptr, seen::unreadable, false,
                     "lseek:error=EIO:when=" + std::to_string(n)});
    return c;
}

}  // namespace

installer_layout layout_of(const std::string &b) {
    installer_layout l;
    l.payload = vexo::mz_relocations_end((const uint8_t *)b.data());
    size_t footer = b.size() - vexo::trailer_footer_size;
    l.trailer = b.size() - u32(b, footer);
    l.check = footer - vexo::trailer_check_size;
    uint32_t files = u32(b, l.trailer + vexo::trailer_head_count);
    for (uint32_t i = 0; i < files; ++i)
        l.records.push_back(l.payload + u32(b, l.trailer + vexo::trailer_head_size + i * vexo::trailer_v2_entry_size));
    return l;
}

const std::vector<damage_case> &damage_cases() {
    static const std::vector<damage_case> cases = make_cases();
    return cases;
}

}  // namespace vexo_test
