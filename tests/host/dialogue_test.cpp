// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The dialogue's screens and the paths through them, on installers built by mkinstall
// and run headless: every screen is read at the moment the dialogue waits for a key,
// and a key is given only then, as a person would.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "front_end/dialogue.h"
#include "front_end/installer.h"
#include "payload/reader.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/test_hooks.h"
#include "support/mz_stub.h"
#include "support/screens.h"
#include "support/test_support.h"

namespace h = vexo::host;
using vexo_test::TempDir;
using vexo_test::listing;

namespace {

// ---- Installers --------------------------------------------------------------------

const char *const product_files[] = {"README.TXT", "VEXO.EXE", "VEXO.DAT"};

// Writes a product of three files and packs it into dir/SETUP.EXE.
void build_installer(const TempDir &dir, const std::vector<std::string> &options,
                     bool with_files = true) {
    std::filesystem::create_directories(dir / "product");
    if (with_files) {
        vexo_test::write_file(dir / "product/README.TXT", "VEXO 1.0C\r\nRead me first.\r\n");
        vexo_test::write_file(dir / "product/VEXO.EXE", "MZ" + std::string(3000, 'v'));
        vexo_test::write_file(dir / "product/VEXO.DAT", std::string(500, '\x5A'));
    }
    vexo_test::write_file(dir / "stub.exe", vexo_test::mz_stub());
    std::vector<std::string> argv = {vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE",
                                     "--stub", dir / "stub.exe"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir / "product");
    auto r = vexo_test::run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
}

// ---- Running the dialogue ----------------------------------------------------------

// The dialogue window as seen at one moment: its 15 rows (trailing blanks cut) and
// the attribute of each of its cells.
struct view {
    std::vector<std::string> rows;  // [0] is window row 1
    int attribute[15][50];
};

view take_view() {
    view v;
    for (int y = 1; y <= 15; ++y) {
        v.rows.push_back(h::row_text(5 + y, 16, 65));
        for (int x = 1; x <= 50; ++x) v.attribute[y - 1][x - 1] = h::cell(15 + x, 5 + y) >> 8;
    }
    return v;
}

struct script {
    std::vector<uint16_t> answers;     // one key for each wait, in turn
    std::vector<uint16_t> copy_keys;   // typed at the copy loop's first look for a key
    std::vector<uint16_t> done_keys;   // typed while "Done." is shown
    std::vector<uint16_t> ahead;       // typed before the dialogue starts
    long long free_bytes = 1LL << 30;  // what the drive reports
};

struct dialogue_run {
    vexo::dialogue_outcome outcome;
    std::vector<view> waits;  // the window at each wait for a key
    bool done_shown = false;
    view done;                // the window while "Done." is shown
    std::string directory;    // the current drive and directory afterwards
    bool frame_intact = true; // every cell outside the window as the frame left it
};

// Paints a frame-like background, maps drive C to dir/c and runs the dialogue on
// dir/SETUP.EXE following the script.
dialogue_run run_script(const TempDir &dir, const script &s) {
    h::console_headless();
    h::clear_drives();
    std::filesystem::create_directories(dir / "c");
    std::string error;
    EXPECT_TRUE(h::map_drive('C', dir / "c", &error)) << error;
    h::set_current_drive(2);
    h::alias_file("SETUP.EXE", dir / "SETUP.EXE");
    h::force_free_bytes(s.free_bytes);
    vexo::_wscroll = 0;
    vexo::_setcursortype(0);
    vexo::textattr(0x7E);
    vexo::wipe_screen(177);

    dialogue_run r;
    size_t next = 0;
    bool copy_typed = false;
    h::set_key_hook([&](bool blocking) {
        if (!blocking) {
            if (!copy_typed) for (uint16_t k : s.copy_keys) h::push_keys({k});
            copy_typed = true;
            return;
        }
        r.waits.push_back(take_view());
        if (next < s.answers.size()) h::push_keys({s.answers[next++]});
    });
    h::set_delay_hook([&](unsigned ms) {
        if (ms != 250) return;
        r.done_shown = true;
        r.done = take_view();
        for (uint16_t k : s.done_keys) h::push_keys({k});
    });
    for (uint16_t k : s.ahead) h::push_keys({k});

    vexo::payload_reader reader;
    EXPECT_TRUE(vexo::open_payload("SETUP.EXE", &reader));
    r.outcome = vexo::run_dialogue(&reader);
    vexo::close_payload(&reader);
    EXPECT_FALSE(h::keys_exhausted()) << "the dialogue waited for a key the script did not give";
    EXPECT_EQ(next, s.answers.size()) << "answers left over";
    r.directory = h::current_dos_directory();
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if ((x < 16 || x > 65 || y < 6 || y > 20) && h::cell(x, y) != 0x7EB1) r.frame_intact = false;
    h::set_key_hook(nullptr);
    h::set_delay_hook(nullptr);
    h::force_free_bytes(-1);
    return r;
}

// ---- The screens as they must look -------------------------------------------------

typedef vexo_test::window_rows rows;

using vexo_test::confirm_screen;
using vexo_test::directory_screen;
using vexo_test::directory_warning_screen;
using vexo_test::final_screen;
using vexo_test::space_warning_screen;
using vexo_test::welcome_screen;

// The window's attributes: 0x1E everywhere but the edit field (row 8, columns 3 to
// 48, 0x0F) or the warning heading (row 3, columns 1 to 11, 0x1F).
enum screen_kind { plain, with_field, warning };

void expect_attributes(const view &v, screen_kind kind) {
    for (int y = 1; y <= 15; ++y)
        for (int x = 1; x <= 50; ++x) {
            int expected = 0x1E;
            if (kind == with_field && y == 8 && x >= 3 && x <= 48) expected = 0x0F;
            if (kind == warning && y == 3 && x <= 11) expected = 0x1F;
            ASSERT_EQ(v.attribute[y - 1][x - 1], expected) << "column " << x << ", row " << y;
        }
}

const uint16_t enter = 13, esc = 27;

// ---- Tests -------------------------------------------------------------------------

// One installation through every screen: welcome, a path the preparation refuses, its
// warning, the default shown again and accepted, the space warning, confirmation,
// copying and the final screen, each read while it waits.
TEST(Dialogue, EveryScreenInTurn) {
    TempDir dir;
    build_installer(dir, {"--space", "100"});
    script s;
    s.answers = {enter, ':', enter, enter, enter, enter, enter, enter};
    s.free_bytes = 60 * 1024 + 1023;  // 60K, the rest of a KB cut off
    dialogue_run r = run_script(dir, s);
    EXPECT_EQ(r.outcome, vexo::dialogue_run_config);
    ASSERT_EQ(r.waits.size(), 8u);

    EXPECT_EQ(r.waits[0].rows, welcome_screen());
    expect_attributes(r.waits[0], plain);
    EXPECT_EQ(r.waits[1].rows, directory_screen("C:\\VEXO"));
    expect_attributes(r.waits[1], with_field);
    EXPECT_EQ(r.waits[2].rows, directory_screen("C:\\VEXO:"));
    EXPECT_EQ(r.waits[3].rows, directory_warning_screen());
    expect_attributes(r.waits[3], warning);
    // Back on the directory screen, the default again, not the text that failed.
    EXPECT_EQ(r.waits[4].rows, directory_screen("C:\\VEXO"));
    expect_attributes(r.waits[4], with_field);
    EXPECT_EQ(r.waits[5].rows, space_warning_screen("100", "60"));
    expect_attributes(r.waits[5], warning);
    EXPECT_EQ(r.waits[6].rows, confirm_screen());
    expect_attributes(r.waits[6], plain);
    EXPECT_EQ(r.waits[7].rows, final_screen());
    expect_attributes(r.waits[7], plain);

    // The copying: the list below "Installing...", then "Done.".
    ASSERT_TRUE(r.done_shown);
    rows copying = {"", "", "  Installing...", "", "  README.TXT [ok]", "  VEXO.DAT [ok]",
                    "  VEXO.EXE [ok]", "", "  Done.", "", "", "", "", "", ""};
    EXPECT_EQ(r.done.rows, copying);
    expect_attributes(r.done, plain);

    EXPECT_TRUE(r.frame_intact);
    EXPECT_EQ(r.directory, "C:\\VEXO");
    for (const char *name : product_files)
        EXPECT_EQ(vexo_test::read_file(dir / ("c/VEXO/" + std::string(name))),
                  vexo_test::read_file(dir / ("product/" + std::string(name))))
            << name;
}

// Esc on each screen, and during the copying, ends the installation with no launch.
struct escape_case {
    const char *name;
    std::vector<uint16_t> answers;
    std::vector<uint16_t> copy_keys;
    long long free_bytes;
    std::set<std::string> on_drive;  // what drive C holds afterwards
};

const std::set<std::string> all_installed = {"VEXO", "VEXO/README.TXT", "VEXO/VEXO.DAT",
                                             "VEXO/VEXO.EXE"};

const escape_case escape_cases[] = {
    {"welcome: nothing is touched", {esc}, {}, 1 << 30, {}},
    {"directory screen", {enter, esc}, {}, 1 << 30, {}},
    {"Esc while editing keeps nothing of the edit", {enter, 'x', esc}, {}, 1 << 30, {}},
    {"directory warning", {enter, '\\', '\\', enter, esc}, {}, 1 << 30, {}},
    {"space warning: the destination exists, empty", {enter, enter, esc}, {}, 1024, {"VEXO"}},
    {"confirmation", {enter, enter, esc}, {}, 1 << 30, {"VEXO"}},
    {"during the copying: the first file is finished", {enter, enter, enter}, {esc}, 1 << 30,
     {"VEXO", "VEXO/README.TXT"}},
    {"final screen: everything installed", {enter, enter, enter, esc}, {}, 1 << 30,
     all_installed},
};

TEST(Dialogue, EscapeOnEachScreen) {
    for (const escape_case &c : escape_cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        build_installer(dir, {"--space", "100"});
        script s;
        s.answers = c.answers;
        s.copy_keys = c.copy_keys;
        s.free_bytes = c.free_bytes;
        dialogue_run r = run_script(dir, s);
        EXPECT_EQ(r.outcome, vexo::dialogue_finished);
        EXPECT_EQ(r.waits.size(), c.answers.size());  // no screen after the Esc
        EXPECT_EQ(listing(dir / "c"), c.on_drive);
        EXPECT_FALSE(r.done_shown && !c.copy_keys.empty());
    }
}

// Free space against the required space: only less than required warns, a figure of
// 2^31 bytes or more never does.
struct space_case {
    const char *name;
    const char *required;  // --space
    long long free_bytes;
    const char *shown_free;  // the warning's figure, or nullptr for no warning
};

const space_case space_cases[] = {
    {"exactly as much as required", "100", 100 * 1024, nullptr},
    {"a byte short of it", "100", 100 * 1024 - 1, "99"},
    {"nothing required, nothing free", "0", 0, nullptr},
    {"largest requirement on a 2^31-byte drive", "2147483647", 1LL << 31, nullptr},
    {"largest requirement on a 3 GB drive", "2147483647", 3LL << 30, nullptr},
    {"largest requirement on a 1 TB drive", "2147483647", 1LL << 40, nullptr},
    {"just below 2^31 bytes is measured", "2096129", (1LL << 31) - (1LL << 20), "2096128"},
    {"a ten-digit requirement fits its line", "2147483647", 1 << 20, "1024"},
};

TEST(Dialogue, FreeSpaceWarning) {
    for (const space_case &c : space_cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        build_installer(dir, {"--space", c.required});
        script s;
        s.answers = {enter, enter, esc};  // Esc on the warning or on the confirmation
        s.free_bytes = c.free_bytes;
        dialogue_run r = run_script(dir, s);
        ASSERT_EQ(r.waits.size(), 3u);
        if (c.shown_free) EXPECT_EQ(r.waits[2].rows, space_warning_screen(c.required, c.shown_free));
        else EXPECT_EQ(r.waits[2].rows, confirm_screen());
    }
}

// Enter on the space warning installs anyway.
TEST(Dialogue, SpaceWarningCanBeOverruled) {
    TempDir dir;
    build_installer(dir, {"--space", "5000"});
    script s;
    s.answers = {enter, enter, enter, enter, esc};
    s.free_bytes = 4096;
    dialogue_run r = run_script(dir, s);
    ASSERT_EQ(r.waits.size(), 5u);
    EXPECT_EQ(r.waits[2].rows, space_warning_screen("5000", "4"));
    EXPECT_EQ(r.waits[3].rows, confirm_screen());
    EXPECT_EQ(listing(dir / "c"), all_installed);
    EXPECT_EQ(r.outcome, vexo::dialogue_finished);
}

// Keys typed ahead answer the next screens; nothing empties the keyboard buffer. An
// Enter typed while "Done." is shown answers the final screen.
TEST(Dialogue, KeysTypedAheadAnswerTheNextScreens) {
    TempDir dir;
    build_installer(dir, {"--space", "1"});
    script s;
    s.ahead = {enter, 'G', 'A', 'M', 'E', 'S', enter, enter};
    s.done_keys = {enter};
    dialogue_run r = run_script(dir, s);
    EXPECT_TRUE(r.waits.empty());
    EXPECT_EQ(r.outcome, vexo::dialogue_run_config);
    EXPECT_EQ(r.directory, "C:\\VEXOGAMES");
    EXPECT_TRUE(vexo_test::file_exists(dir / "c/VEXOGAMES/VEXO.EXE"));
}

// Typed-ahead keys stop at the screen they answer: welcome takes Enter, the
// directory screen Esc, and nothing is created.
TEST(Dialogue, TypedAheadEscapeEndsOnTheScreenItReaches) {
    TempDir dir;
    build_installer(dir, {});
    script s;
    s.ahead = {enter, esc};
    dialogue_run r = run_script(dir, s);
    EXPECT_TRUE(r.waits.empty());
    EXPECT_EQ(r.outcome, vexo::dialogue_finished);
    EXPECT_TRUE(listing(dir / "c").empty());
}

// With no files, "Installing..." stands on row 3, "Done." on row 6, and the final
// screen follows.
TEST(Dialogue, EmptyPayload) {
    TempDir dir;
    build_installer(dir, {}, false);
    script s;
    s.answers = {enter, enter, enter, enter};
    s.free_bytes = 0;  // required space 0: no warning
    dialogue_run r = run_script(dir, s);
    ASSERT_TRUE(r.done_shown);
    rows copying = {"", "", "  Installing...", "", "", "  Done.", "", "", "", "", "", "", "", "", ""};
    EXPECT_EQ(r.done.rows, copying);
    ASSERT_EQ(r.waits.size(), 4u);
    EXPECT_EQ(r.waits[3].rows, final_screen());
    EXPECT_EQ(r.outcome, vexo::dialogue_run_config);
    EXPECT_EQ(listing(dir / "c"), std::set<std::string>{"VEXO"});
}

// A default directory longer than the field is shown cut to 46 characters and, when
// accepted unchanged, prepared in full.
TEST(Dialogue, LongDefaultDirectoryIsPreparedWhole) {
    TempDir dir;
    std::string deep = "C:\\PRODUCTS\\ENTERTAI\\SIMULATI\\VEXO\\RELEASE\\VERSION";  // 50 characters
    build_installer(dir, {"--default-dir", deep});
    script s;
    s.answers = {enter, enter, esc};
    dialogue_run r = run_script(dir, s);
    ASSERT_EQ(r.waits.size(), 3u);
    EXPECT_EQ(r.waits[1].rows, directory_screen(deep.substr(0, 46)));
    EXPECT_EQ(r.waits[2].rows, confirm_screen());
    EXPECT_EQ(r.directory, deep);
}

// A payload that breaks off part-way: the copy loop shows its own warning, and the
// dialogue ends as failed, without the final screen.
TEST(Dialogue, DamagedPayloadEndsAsFailed) {
    TempDir dir;
    build_installer(dir, {"--method", "store"});
    std::string whole = vexo_test::read_file(dir / "SETUP.EXE");
    vexo_test::write_file(dir / "SETUP.EXE", whole.substr(0, whole.size() - 1000));
    script s;
    s.answers = {enter, enter, enter, enter};
    dialogue_run r = run_script(dir, s);
    EXPECT_EQ(r.outcome, vexo::dialogue_failed);
    ASSERT_EQ(r.waits.size(), 4u);
    EXPECT_EQ(r.waits[3].rows[2], vexo_test::warning_heading);
    EXPECT_FALSE(r.done_shown);
}

// A hand-made header whose default directory holds a control code or names a device:
// DOS would not create it, and neither does the host: the directory warning.
TEST(Dialogue, DefaultDirectoryDosWouldNotCreate) {
    for (std::string bad : {std::string("C:\\A\x01" "B"), std::string("C:\\CON\\X")}) {
        SCOPED_TRACE(bad);
        TempDir dir;
        build_installer(dir, {});
        std::string whole = vexo_test::read_file(dir / "SETUP.EXE");
        // Another builder's installer: no checksums, which would refuse the header.
        whole.resize(whole.size() - vexo::get_u32((const uint8_t *)whole.data() + whole.size() - 12));
        size_t at = whole.find("C:\\VEXO");
        ASSERT_NE(at, std::string::npos);
        whole.replace(at, bad.size() + 1, bad + '\0');
        vexo_test::write_file(dir / "SETUP.EXE", whole);
        script s;
        s.answers = {enter, enter, esc};
        dialogue_run r = run_script(dir, s);
        ASSERT_EQ(r.waits.size(), 3u);
        EXPECT_EQ(r.waits[2].rows, directory_warning_screen());
        EXPECT_TRUE(listing(dir / "c").empty());
    }
}

}  // namespace
