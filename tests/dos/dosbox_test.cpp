// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Whole installations in DOSBox: the real DOS SETUP.EXE around the sample product (or
// a product with folders), keys typed by KEYFEED.COM only when the installer asks for
// one, the text screen saved at each of those waits and once more after the installer
// ended, the exit status caught by an "if errorlevel" chain, the installed files read
// on the folder that DOSBox mounts as drive C (or from a floppy image, by mtools);
// CRITERR.COM makes a drive fail with DOS's critical errors. (DOSBox 0.74 does not keep file dates: the host tests check those.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/payload_fixture.h"
#include "payload/input.h"
#include "payload/lzw_decode.h"
#include "payload/trailer.h"
#include "platform/dos.h"
#include "platform/little_endian.h"
#include "support/damaged_installers.h"
#include "support/deflate_streams.h"
#include "support/disk_sets.h"
#include "support/screens.h"
#include "support/test_support.h"
#include "support/tree_products.h"

namespace {

using vexo_test::file_exists;
using vexo_test::read_file;
using vexo_test::TempDir;
using vexo_test::warning_heading;
using vexo_test::window_row_of;
using vexo_test::write_file;

const std::string dos_dir = VEXO_DOS_DIR;

// A key of KEYFEED's script: the BIOS key word, and after how many key-status calls
// it is typed ahead (0xFFFF: typed when the installer waits for a key).
struct Key {
    uint16_t word;
    uint16_t ahead = 0xFFFF;
};
const Key enter{0x1C0D}, esc{0x011B}, home{0x4700}, del{0x5300};
Key typed(char c) { return Key{(uint16_t)(uint8_t)c}; }
Key typed_ahead(Key k, uint16_t polls) { return Key{k.word, polls}; }

// One saved text screen (KEYFEED's 4096-byte record).
struct Screen {
    std::string raw;

    uint8_t ch(int x, int y) const { return (uint8_t)raw[((y - 1) * 80 + (x - 1)) * 2]; }
    uint8_t attr(int x, int y) const { return (uint8_t)raw[((y - 1) * 80 + (x - 1)) * 2 + 1]; }
    uint16_t word(int at) const { return (uint16_t)((uint8_t)raw[at] | ((uint8_t)raw[at + 1] << 8)); }
    // Characters x to x + n - 1 of row y, trailing blanks dropped.
    std::string text(int x, int y, int n) const {
        std::string s;
        for (int i = 0; i < n; ++i) s += (char)ch(x + i, y);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string row(int y) const { return text(1, y, 80); }
    // A row of the dialogue's window (screen columns 16 to 65, rows 6 to 20).
    std::string window_row(int r) const { return text(16, 5 + r, 50); }
    int cursor_x() const { return (uint8_t)raw[4000] + 1; }
    int cursor_y() const { return (uint8_t)raw[4001] + 1; }
    bool cursor_visible() const { return !(word(4002) & 0x2000); }
    int video_mode() const { return (uint8_t)raw[4016]; }
    int video_columns() const { return (uint8_t)raw[4017]; }
    uint32_t ticks() const { return word(4012) | (uint32_t)word(4014) << 16; }
    // DOS's break flag (a break DOS has yet to report), the keys left in the BIOS buffer.
    bool break_flag() const { return raw[4018] != 0; }
    int keys_waiting() const { return word(4020); }
    // Blank light grey on black everywhere: the installer's final wipe.
    bool wiped() const {
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x)
                if (ch(x, y) != ' ' || attr(x, y) != 0x07) return false;
        return true;
    }
};

// What a run left: the exit status, the screens at the installer's key waits, the
// screens just before it started and after it ended, and MEMSNAP's records of DOS's
// memory chain and the interrupt vectors, before and after.
struct Outcome {
    int status = -1;
    std::vector<Screen> waits;
    Screen start, end;
    std::vector<std::string> memory;
};

// The rows of a dialogue screen: text by window row; every other row is blank, and
// "*" stands for a row whose text is not checked.
struct Line {
    int row;
    std::string text;
};
using Page = std::vector<Line>;

void expect_page(const Screen &s, const Page &page, const std::string &name, int window_attribute = 0x1E) {
    for (int r = 1; r <= 15; ++r) {
        std::string expected;
        for (const Line &l : page)
            if (l.row == r) expected = l.text;
        if (expected == "*") continue;
        EXPECT_EQ(s.window_row(r), expected) << name << ", window row " << r;
    }
    EXPECT_EQ(s.attr(16, 6), window_attribute) << name;
}

// A whole screen of the shared table as a page; the rows in `unchecked` are "*".
Page page_of(const vexo_test::window_rows &rows, std::initializer_list<int> unchecked = {}) {
    Page page;
    for (int r = 1; r <= (int)rows.size(); ++r) page.push_back({r, window_row_of(rows, r)});
    for (int r : unchecked) page[r - 1].text = "*";
    return page;
}

const Page welcome_page = page_of(vexo_test::welcome_screen());
const Page directory_page = page_of(vexo_test::directory_screen("C:\\VEXO"));
const Page directory_warning_page = page_of(vexo_test::directory_warning_screen());
const Page confirm_page = page_of(vexo_test::confirm_screen());
const Page final_page = page_of(vexo_test::final_screen());
const Page depth_warning_page = page_of(vexo_test::depth_warning_screen());

// The batch that writes the exit status of the program before it to C:\STATUS.TXT.
std::string status_batch() {
    std::string b = "@echo off\r\n";
    for (int n = 255; n >= 1; --n) b += "if errorlevel " + std::to_string(n) + " goto s" + std::to_string(n) + "\r\n";
    b += "echo status 0 > C:\\STATUS.TXT\r\ngoto end\r\n";
    for (int n = 255; n >= 1; --n)
        b += ":s" + std::to_string(n) + "\r\necho status " + std::to_string(n) + " > C:\\STATUS.TXT\r\ngoto end\r\n";
    return b + ":end\r\n";
}

// One test's DOS machine in DOSBox: drive C is a fresh folder. When the tests run as
// root, DOSBox runs as nobody, so that a read-only file stays read-only for DOS too.
class Dos {
public:
    TempDir tmp;
    std::string c = tmp / "c";
    std::string c_options;                 // options of drive C's mount, e.g. " -freesize 1"
    std::vector<std::string> before_start;  // autoexec lines ahead of the run, e.g. imgmount
    std::string machine = "svga_s3";       // DOSBox's machine: its video adapter
    std::string keyfeed_options;           // " B": DOS's BREAK=ON
    std::vector<std::string> after_run;    // autoexec lines once the status is noted
    // Called on the host for each screen saved at a wait, while DOSBox runs, with its
    // index: what a person does at that screen before the key (a key with ahead
    // FFFDh waits for C:\GO.TXT, which `go` puts there).
    std::function<void(const Screen &, size_t)> at_wait;

    Dos() {
        std::filesystem::create_directory(c);
        ::chmod(tmp.path().c_str(), 0777);
        ::chmod(c.c_str(), 0777);
        std::filesystem::copy_file(dos_dir + "/KEYFEED.COM", c + "/KEYFEED.COM");
        std::filesystem::copy_file(dos_dir + "/CRITERR.COM", c + "/CRITERR.COM");
        std::filesystem::copy_file(dos_dir + "/VMODE.COM", c + "/VMODE.COM");
        std::filesystem::copy_file(dos_dir + "/NOWAIT.COM", c + "/NOWAIT.COM");
        std::filesystem::copy_file(dos_dir + "/MEMSNAP.COM", c + "/MEMSNAP.COM");
        std::filesystem::copy_file(dos_dir + "/MEMLEFT.COM", c + "/MEMLEFT.COM");
        write_file(c + "/STATUS.BAT", status_batch());
    }

    // Runs `command` at the C:\ prompt with `keys` to type.
    Outcome run(const std::string &command, const std::vector<Key> &keys) {
        std::string script;
        for (const Key &k : keys)
            for (uint16_t w : {k.word, k.ahead}) script += {(char)(w & 0xFF), (char)(w >> 8)};
        write_file(c + "/KEYS.BIN", script);
        std::filesystem::remove(c + "/SCREENS.BIN");
        std::filesystem::remove(c + "/STATUS.TXT");
        std::filesystem::remove(c + "/SNAPS.BIN");
        std::string autoexec = "@echo off\nmount c " + c + c_options + "\n";
        for (const std::string &line : before_start) autoexec += line + "\n";
        // Absolute paths after the run: the installer leaves its destination current.
        autoexec += "c:\nKEYFEED" + keyfeed_options + "\nMEMSNAP\nKEYFEED D\n" + command +
                    "\ncall C:\\STATUS.BAT\n";
        for (const std::string &line : after_run) autoexec += line + "\n";
        autoexec += "C:\\MEMSNAP\nC:\\KEYFEED D\nexit\n";
        write_file(tmp / "dosbox.conf",
                   "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\nmachine=" + machine + "\n[cpu]\ncore=normal\ncycles=max\n"
                   "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\n" + autoexec);
        std::vector<std::string> argv = {"/usr/bin/env", "HOME=" + tmp.path(), "SDL_VIDEODRIVER=dummy",
                                         "SDL_AUDIODRIVER=dummy", "timeout", "-k", "5", "90"};
        if (geteuid() == 0)
            argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        argv.insert(argv.end(), {"dosbox", "-conf", tmp / "dosbox.conf"});
        std::atomic<bool> ended{false};
        std::thread watcher([&] {
            for (size_t seen = 0; at_wait && !ended;) {
                std::string screens = read_file(c + "/SCREENS.BIN");
                for (; (seen + 1) * 4096 <= screens.size(); ++seen) {
                    Screen shown{screens.substr(seen * 4096, 4096)};
                    if (shown.word(4006) != 0xFFFE) at_wait(shown, seen);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        vexo_test::Run r = vexo_test::run(argv);
        ended = true;
        watcher.join();
        EXPECT_EQ(r.status, 0) << "DOSBox did not end by itself (status " << r.status << ")\n" << r.err;

        Outcome out;
        std::string status = read_file(c + "/STATUS.TXT");
        if (status.rfind("status ", 0) == 0) out.status = std::stoi(status.substr(7));
        std::string screens = read_file(c + "/SCREENS.BIN");
        for (size_t at = 0; at + 4096 <= screens.size(); at += 4096) {
            Screen s{screens.substr(at, 4096)};
            if (s.word(4006) != 0xFFFE) out.waits.push_back(s);
            else if (out.start.raw.empty()) out.start = s;
            else out.end = s;
        }
        EXPECT_EQ(out.end.raw.size(), 4096u) << "no screen saved after the run";
        if (out.start.raw.size() != 4096) out.start.raw.assign(4096, 0);
        if (out.end.raw.size() != 4096) out.end.raw.assign(4096, 0);
        std::string snaps = read_file(c + "/SNAPS.BIN");
        for (size_t at = 0; at + 2048 <= snaps.size(); at += 2048) out.memory.push_back(snaps.substr(at, 2048));
        return out;
    }

    // Lets KEYFEED type the key it holds back (ahead FFFDh).
    void go() {
        write_file(c + "/GO.TXT", "go\r\n");
        ::chmod((c + "/GO.TXT").c_str(), 0666);
    }
};

// The sample product as the DOS installer carries it: samples/product with the DOS
// CONFIG.EXE in place of the host's stand-in ("none": without it; "text": a text file).
std::string make_product(const TempDir &tmp, const std::string &config = "dos") {
    std::string dir = tmp / "product";
    std::filesystem::create_directory(dir);
    for (const auto &entry : std::filesystem::directory_iterator(vexo_test::source_path("samples/product")))
        if (entry.path().filename() != "CONFIG.EXE")
            std::filesystem::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
    if (config == "dos") std::filesystem::copy_file(dos_dir + "/CONFIG.EXE", dir + "/CONFIG.EXE");
    if (config == "text") write_file(dir + "/CONFIG.EXE", "not a program\r\n");
    return dir;
}

// Builds C:\SETUP.EXE with mkinstall (its built-in stub) around `product`.
void build_installer(Dos &dos, const std::string &product, std::vector<std::string> options = {}) {
    std::vector<std::string> argv = {vexo_test::mkinstall_path(), "build", "-o", dos.c + "/SETUP.EXE"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(product);
    vexo_test::Run r = vexo_test::run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
}

// The names of the files in `dir`, sorted.
std::vector<std::string> product_names(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void expect_installed(const std::string &product, const std::string &dest,
                      const std::vector<std::string> &names) {
    for (const std::string &name : names)
        EXPECT_EQ(read_file(dest + "/" + name), read_file(product + "/" + name)) << name;
}

// DOS's memory chain and the interrupt vectors as they were before the run: every
// block given back, every vector put back. (A mode set may move the BIOS's font
// pointers, INT 1Fh and 43h.)
void expect_memory_as_before(const Outcome &out) {
    ASSERT_EQ(out.memory.size(), 2u) << "MEMSNAP did not run before and after";
    const std::string &before = out.memory[0], &after = out.memory[1];
    for (int v = 0; v < 256; ++v) {
        if (v == 0x1F || v == 0x43) continue;
        EXPECT_EQ(after.substr(v * 4, 4), before.substr(v * 4, 4)) << "vector " << std::hex << v;
    }
    EXPECT_EQ(after.substr(1024), before.substr(1024)) << "the memory chain";
}

void expect_shut_down(const Outcome &out) {
    EXPECT_TRUE(out.end.wiped());
    EXPECT_EQ(out.end.cursor_x(), 1);
    EXPECT_EQ(out.end.cursor_y(), 1);
    EXPECT_TRUE(out.end.cursor_visible());
    expect_memory_as_before(out);
}

TEST(DosInstaller, InstallsTheSampleProduct) {
    Dos dos;
    std::string product = make_product(dos.tmp);
    build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), 4u);

    const Screen &welcome = out.waits[0];
    expect_page(welcome, welcome_page, "welcome");
    EXPECT_EQ(welcome.text(21, 1, 17), "VEXO Installation");
    EXPECT_EQ(welcome.attr(21, 1), 0x1F);
    EXPECT_EQ(welcome.row(25), " Enter - Continue  ESC - Exit");
    EXPECT_EQ(welcome.attr(80, 25), 0x17);
    EXPECT_EQ(welcome.ch(1, 2), 177);
    EXPECT_EQ(welcome.attr(1, 2), 0x7E);
    EXPECT_EQ(welcome.ch(80, 24), 177);
    EXPECT_FALSE(welcome.cursor_visible());

    const Screen &directory = out.waits[1];
    expect_page(directory, directory_page, "directory");
    EXPECT_EQ(directory.attr(18, 13), 0x0F);  // the field, window columns 3 to 48
    EXPECT_EQ(directory.attr(63, 13), 0x0F);
    EXPECT_EQ(directory.attr(64, 13), 0x1E);
    EXPECT_TRUE(directory.cursor_visible());
    EXPECT_EQ(directory.cursor_x(), 25);  // after "C:\VEXO"
    EXPECT_EQ(directory.cursor_y(), 13);

    expect_page(out.waits[2], confirm_page, "confirmation");
    expect_page(out.waits[3], final_page, "final");
    EXPECT_FALSE(out.waits[3].cursor_visible());

    expect_installed(product, dos.c + "/VEXO", product_names(product));
    EXPECT_EQ(product_names(dos.c + "/VEXO"), product_names(product));
    expect_shut_down(out);
}

// A product of text, programs and incompressible data, coded by auto: each file by
// the method that makes it smallest, deflate among them, installed byte for byte.
TEST(DosInstaller, InstallsEveryMethodByteForByte) {
    Dos dos;
    std::string product = dos.tmp / "mixed";
    std::filesystem::create_directory(product);
    write_file(product + "/README.TXT", read_file(vexo_test::source_path("README.md")));
    write_file(product + "/WORDS.TXT", fixture::text_bytes(150000, 71));
    std::filesystem::copy_file(dos_dir + "/SETUP.EXE", product + "/PROGRAM.EXE");
    std::filesystem::copy_file(dos_dir + "/CONFIG.EXE", product + "/CONFIG.EXE");
    write_file(product + "/NOISE.BIN", fixture::random_bytes(40000, 72));
    write_file(product + "/TINY.TXT", "ok\r\n");
    build_installer(dos, product, {"--default-dir", "C:\\MIXED"});
    vexo_test::Run list = vexo_test::run({vexo_test::mkinstall_path(), "list", dos.c + "/SETUP.EXE"});
    for (const char *shown : {"README.TXT", "WORDS.TXT", "PROGRAM.EXE"})
        EXPECT_NE(list.out.find(std::string(shown) + std::string(16 - strlen(shown), ' ')), std::string::npos);
    EXPECT_NE(list.out.find("  deflate "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("NOISE.BIN         40000  stored"), std::string::npos) << list.out;
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(product_names(dos.c + "/MIXED"), product_names(product));
    expect_installed(product, dos.c + "/MIXED", product_names(product));
    expect_shut_down(out);
}

// The folder `image` holds beneath `folder` (mtools), copied out to `to`.
void copy_out_of_image(const std::string &image, const std::string &folder, const std::string &to) {
    std::filesystem::create_directories(to);
    vexo_test::Run r = vexo_test::run({"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-s", "-n", "-i", image,
                                       "::" + folder, to});
    EXPECT_EQ(r.status, 0) << r.err;
}

// The product of three levels and 100 files whose deepest folder takes the current
// directory to exactly 63 characters beneath the default destination, installed on
// drive C (a host folder) and on a 1.44 MB floppy image: every file byte for byte in
// its folder, the empty folders made. With the destination typed one character
// longer first, the depth warning comes; Enter there edits the destination again
// from the default, which then installs.
TEST(DosInstaller, InstallsATreeWithItsDeepestFolderAt63Characters) {
    const struct {
        const char *name;
        char drive;
        bool too_long;
    } cases[] = {{"onto C:", 'C', false}, {"onto a floppy", 'D', false}, {"one character too long first", 'C', true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dos dos;
        std::string product = dos.tmp / "product", image = dos.tmp / "disk.img";
        vexo_test::write_tree_product(product);
        const std::string destination = std::string(1, c.drive) + ":\\" + vexo_test::tree_destination;
        build_installer(dos, product, {"--default-dir", destination, "--method", "auto"});
        if (c.drive == 'D') {
            ASSERT_EQ(vexo_test::run({"/usr/sbin/mkfs.fat", "-C", image, "1440"}).status, 0);
            ::chmod(image.c_str(), 0666);
            dos.before_start = {"imgmount d " + image + " -t floppy"};
        }
        std::vector<Key> keys = {enter, enter, enter, esc};
        if (c.too_long) keys = {enter, typed('s'), enter, enter, enter, enter, esc};
        Outcome out = dos.run("SETUP.EXE", keys);
        EXPECT_EQ(out.status, 0);
        ASSERT_EQ(out.waits.size(), keys.size());
        if (c.too_long) {
            EXPECT_EQ(out.waits[2].window_row(8), "  " + destination + "S");
            expect_page(out.waits[3], depth_warning_page, "depth warning");
            expect_page(out.waits[4], page_of(vexo_test::directory_screen(destination)), "directory again");
            // The longer destination was refused before any of it was made.
            EXPECT_FALSE(std::filesystem::exists(dos.c + "/GAMES/ARCADE/VEXO/FOLDERS"));
        }
        expect_page(out.waits.back(), final_page, "final");
        if (c.drive == 'D') {
            copy_out_of_image(image, "GAMES", dos.tmp / "copied");
            vexo_test::expect_same_tree(product, dos.tmp / "copied/GAMES/ARCADE/VEXO/FOLDER");
        } else {
            vexo_test::expect_same_tree(product, dos.c + "/GAMES/ARCADE/VEXO/FOLDER");
        }
        expect_shut_down(out);
    }
}

// Esc on each screen ends the installation at once with status 0.
struct EscCase {
    const char *screen;
    std::vector<Key> keys;
    Line shown;  // a line of the screen that gets the Esc
    bool directory_made;
    const char *required_kb = "25";  // the sample product's size
    const char *c_options = "";
};

void PrintTo(const EscCase &c, std::ostream *os) { *os << c.screen; }

class EscOnEachScreen : public testing::TestWithParam<EscCase> {};

TEST_P(EscOnEachScreen, EndsTheInstallation) {
    const EscCase &t = GetParam();
    Dos dos;
    dos.c_options = t.c_options;
    build_installer(dos, make_product(dos.tmp), {"--default-dir", "C:\\VEXO", "--space", t.required_kb});
    Outcome out = dos.run("SETUP.EXE", t.keys);
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), t.keys.size());
    EXPECT_EQ(out.waits.back().window_row(t.shown.row), t.shown.text);
    EXPECT_EQ(std::filesystem::is_directory(dos.c + "/VEXO"), t.directory_made);
    if (t.directory_made) {
        EXPECT_TRUE(std::filesystem::is_empty(dos.c + "/VEXO"));
    }
    expect_shut_down(out);
}

INSTANTIATE_TEST_SUITE_P(
    DosInstaller, EscOnEachScreen,
    testing::Values(
        EscCase{"welcome", {esc}, welcome_page[2], false},
        EscCase{"directory", {enter, esc}, directory_page[2], false},
        // "Q:\VEXO": no drive Q
        EscCase{"directory_warning", {enter, home, del, typed('q'), enter, esc}, directory_warning_page[4],
                false},
        EscCase{"space_warning", {enter, enter, esc}, page_of(vexo_test::space_warning_screen("5000", ""))[4],
                true, "5000", " -freesize 1"},
        EscCase{"confirmation", {enter, enter, esc}, confirm_page[2], true}),
    [](const testing::TestParamInfo<EscCase> &i) { return std::string(i.param.screen); });

// The copy loop asks after each file whether a key waits: the Esc is there at the
// second question, after the sample's second file, or after the small tree's second
// file, the first inside DATA (the folder's record asks nothing).
TEST(DosInstaller, EscTypedDuringTheCopyingStopsAfterThatFile) {
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "inside a subfolder" : "the sample");
        Dos dos;
        std::string product = dos.tmp / "product";
        if (tree) vexo_test::write_small_tree(product);
        else product = make_product(dos.tmp);
        build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
        Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, typed_ahead(esc, 1)});
        EXPECT_EQ(out.status, 0);
        const std::set<std::string> kept = tree ? std::set<std::string>{"DATA", "DATA/LEVEL1.DAT", "README.TXT"}
                                                : std::set<std::string>{"CONFIG.EXE", "README.TXT"};
        EXPECT_EQ(vexo_test::listing(dos.c + "/VEXO"), kept);
        for (const std::string &path : kept)
            if (path != "DATA") {
                EXPECT_EQ(read_file(dos.c + "/VEXO/" + path), read_file(product + "/" + path)) << path;
            }
        expect_shut_down(out);
    }
}

TEST(DosInstaller, RedirectedInputDoesNotStopTheCopying) {
    Dos dos;
    std::string product = make_product(dos.tmp);
    build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
    // With standard input a file, DOS would report its bytes as waiting keys while the
    // keys come from the keyboard: the copy loop must go on to the final screen.
    write_file(dos.c + "/IN.TXT", "not keys\r\n");
    Outcome out = dos.run("SETUP.EXE < IN.TXT", {enter, enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.waits.size(), 4u);
    expect_installed(product, dos.c + "/VEXO", product_names(product));
}

// Ctrl-C and Ctrl-Break, delivered as the BIOS and DOS deliver them (KEYFEED), with
// BREAK=OFF (DOS looks for a break at its console calls only) or BREAK=ON (at nearly
// every call): the installation stops as Esc stops it, at once, on any screen or
// between two blocks of a file, whose part written is removed; the status is Esc's
// there, the screen is wiped with the cursor back and none of DOS's "^C" echo on it,
// and the break is gone: nothing of it reaches the next program.
struct BreakCase {
    const char *name;
    const char *keyfeed_options;
    std::vector<Key> keys;
    bool big_file;                     // the product has BIG.DAT (716,800 bytes, stored) first
    std::vector<std::string> installed;  // what C:\VEXO then holds; "-": no C:\VEXO at all
    int status = 0;
    std::vector<std::string> build_options = {};  // besides the destination C:\VEXO
    const char *c_options = "";                   // of drive C's mount
    bool device_record = false;  // the product has EMMXXXX0, which the copying fails on
    const char *big_folder = "";  // BIG.DAT lies in this folder, behind the sample's files
};

void PrintTo(const BreakCase &c, std::ostream *os) { *os << c.name; }

class BreakPressed : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakPressed, StopsAsEscDoes) {
    const BreakCase &t = GetParam();
    Dos dos;
    dos.keyfeed_options = t.keyfeed_options;
    dos.c_options = t.c_options;
    std::string product = make_product(dos.tmp);
    std::vector<std::string> options = {"--default-dir", "C:\\VEXO"};
    options.insert(options.end(), t.build_options.begin(), t.build_options.end());
    if (t.big_file) {
        std::string big;
        for (uint32_t i = 0, x = 1; i < 716800; ++i) big += (char)((x = x * 1103515245u + 12345u) >> 24);
        std::filesystem::create_directories(product + "/" + t.big_folder);
        write_file(product + "/" + t.big_folder + "/BIG.DAT", big);
        options.insert(options.end(), {"--method", "store"});
    }
    if (t.device_record) write_file(product + "/EMMXXXX0", "not for the device\r\n");
    build_installer(dos, product, options);
    Outcome out = dos.run("SETUP.EXE", t.keys);
    EXPECT_EQ(out.status, t.status);
    EXPECT_EQ(out.waits.size(), t.keys.size() - (t.big_file || t.keys.back().ahead != 0xFFFF ? 1 : 0));
    if (t.installed == std::vector<std::string>{"-"}) {
        EXPECT_FALSE(std::filesystem::exists(dos.c + "/VEXO"));
    } else {
        std::vector<std::string> names = product_names(dos.c + "/VEXO");
        if (*t.big_folder) {  // made, and left without the file removed from it
            EXPECT_TRUE(std::filesystem::is_empty(dos.c + "/VEXO/" + t.big_folder));
            names.erase(std::remove(names.begin(), names.end(), t.big_folder), names.end());
        }
        EXPECT_EQ(names, t.installed);
        expect_installed(product, dos.c + "/VEXO", t.installed);
    }
    EXPECT_EQ(out.end.row(1), "") << "DOS's echo of the break on the wiped screen";
    expect_shut_down(out);
    EXPECT_FALSE(out.end.break_flag()) << "a break left for the next program";
    EXPECT_EQ(out.end.keys_waiting(), 0);
}

const Key ctrl_c{0x2E03}, ctrl_break{0x0000}, dos_break_flag{0xFFFF};
// A key typed just before the installer's 21st write: 20 pieces of 16,384 bytes of
// BIG.DAT (327,680 of its 716,800 bytes) are written.
Key at_write_21(Key k) { return Key{k.word, 0x8000 | 20}; }
const std::vector<std::string> all_files = {"CONFIG.EXE", "README.TXT", "VEXO.DAT", "VEXO.EXE"};

INSTANTIATE_TEST_SUITE_P(
    DosInstaller, BreakPressed,
    testing::Values(
        BreakCase{"ctrl_break_on_the_welcome", "", {ctrl_break}, false, {"-"}},
        BreakCase{"ctrl_c_on_the_welcome", "", {ctrl_c}, false, {"-"}},
        BreakCase{"ctrl_break_on_the_directory", "", {enter, ctrl_break}, false, {"-"}},
        // "Q:\VEXO": no drive Q
        BreakCase{"ctrl_break_on_the_directory_warning", "", {enter, home, del, typed('q'), enter, ctrl_break},
                  false, {"-"}},
        BreakCase{"ctrl_break_on_the_space_warning", "", {enter, enter, ctrl_break}, false, {}, 0,
                  {"--space", "5000"}, " -freesize 1"},
        BreakCase{"ctrl_break_on_the_confirmation", "", {enter, enter, ctrl_break}, false, {}},
        // Esc on the final screen: CONFIG.EXE is not started (it would end with 42).
        BreakCase{"ctrl_break_on_the_final_screen", "", {enter, enter, enter, ctrl_break}, false, all_files},
        // The copying stopped on EMMXXXX0, after CONFIG.EXE: Esc there ends with status 3.
        BreakCase{"ctrl_break_on_the_failure_message", "", {enter, enter, enter, ctrl_break}, false,
                  {"CONFIG.EXE"}, 3, {}, "", true},
        // DOS finds the Ctrl-C at the copy loop's second look for a key, after two files.
        BreakCase{"ctrl_c_between_files", "", {enter, enter, enter, typed_ahead(ctrl_c, 1)}, false,
                  {"CONFIG.EXE", "README.TXT"}},
        // Inside BIG.DAT: the installer finds the key itself (BREAK=OFF) or DOS reports
        // it at the write (BREAK=ON); the flag alone only DOS can report.
        BreakCase{"ctrl_c_inside_a_file", "", {enter, enter, enter, at_write_21(ctrl_c)}, true, {}},
        BreakCase{"ctrl_break_inside_a_file", "", {enter, enter, enter, at_write_21(ctrl_break)}, true, {}},
        BreakCase{"ctrl_c_inside_a_file_break_on", " B", {enter, enter, enter, at_write_21(ctrl_c)}, true, {}},
        BreakCase{"ctrl_break_inside_a_file_break_on", " B", {enter, enter, enter, at_write_21(ctrl_break)}, true,
                  {}},
        BreakCase{"dos_break_flag_inside_a_file_break_on", " B", {enter, enter, enter, at_write_21(dos_break_flag)},
                  true, {}},
        // DATA\BIG.DAT, behind the sample's files (their few writes among the 21).
        BreakCase{"ctrl_c_inside_a_file_in_a_subfolder", "", {enter, enter, enter, at_write_21(ctrl_c)}, true,
                  all_files, 0, {}, "", false, "DATA"},
        BreakCase{"ctrl_break_inside_a_file_in_a_subfolder_break_on", " B",
                  {enter, enter, enter, at_write_21(ctrl_break)}, true, all_files, 0, {}, "", false, "DATA"}),
    [](const testing::TestParamInfo<BreakCase> &i) { return std::string(i.param.name); });

// The wipes' pauses (104 of 10 ms: a second each) with the BIOS's wait call working,
// missing, or coming back at once (NOWAIT): the timer chip times them instead of the
// 55 ms ticks they used to round up to (5.7 s a wipe).
class PausesOnAnyBios : public testing::TestWithParam<const char *> {};

TEST_P(PausesOnAnyBios, WipeTakesASecond) {
    Dos dos;
    build_installer(dos, make_product(dos.tmp), {"--default-dir", "C:\\VEXO"});
    if (*GetParam()) dos.before_start = {std::string("C:\\") + GetParam()};
    Outcome out = dos.run("SETUP.EXE", {esc});
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), 1u);
    uint32_t painting = out.waits[0].ticks() - out.start.ticks(), wiping = out.end.ticks() - out.waits[0].ticks();
    EXPECT_GE(painting, 18u);  // 18.9 ticks in all
    EXPECT_LE(painting, 25u);
    EXPECT_GE(wiping, 18u);
    EXPECT_LE(wiping, 25u);
    expect_shut_down(out);
}

INSTANTIATE_TEST_SUITE_P(DosInstaller, PausesOnAnyBios, testing::Values("", "NOWAIT", "NOWAIT 0"),
                         [](const testing::TestParamInfo<const char *> &i) {
                             std::string n = i.param;
                             return n.empty() ? std::string("bios_wait") : n == "NOWAIT" ? "missing" : "at_once";
                         });

TEST(DosInstaller, LaunchesConfigFromTheDestination) {
    Dos dos;
    build_installer(dos, make_product(dos.tmp), {"--default-dir", "C:\\VEXO"});
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, enter});
    // CONFIG.EXE ends with 42 when started without parameters, and its status is the
    // installer's. It ran from the destination with its own path as program name, on
    // the wiped screen.
    EXPECT_EQ(out.status, 42);
    EXPECT_EQ(out.waits.size(), 4u);
    EXPECT_EQ(out.end.row(1), "VEXO hardware configuration, started as C:\\VEXO\\CONFIG.EXE");
    for (int y = 2; y <= 25; ++y) EXPECT_EQ(out.end.row(y), "") << "row " << y;
}

// SETUP.EXE in a small machine: MEMLEFT leaves only so much memory free (its
// environment block is taken from that too). With 128 KB it installs a product of
// every method and starts CONFIG.EXE.
TEST(DosInstaller, InstallsAndStartsConfigIn128KB) {
    Dos dos;
    std::string product = make_product(dos.tmp);
    write_file(product + "/MANUAL.TXT", std::string(60000, 'm') + "the manual");  // deflate or LZW
    build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
    Outcome out = dos.run("C:\\MEMLEFT 128\nSETUP.EXE", {enter, enter, enter, enter});
    EXPECT_EQ(out.status, 42);
    ASSERT_EQ(out.waits.size(), 4u);
    EXPECT_EQ(out.end.row(1), "VEXO hardware configuration, started as C:\\VEXO\\CONFIG.EXE");
    expect_installed(product, dos.c + "/VEXO", product_names(product));
}

// A CONFIG.EXE that cannot be launched: execl fails and the installer ends with 0.
class ConfigThatCannotRun : public testing::TestWithParam<const char *> {};

TEST_P(ConfigThatCannotRun, EndsWithStatusZero) {
    Dos dos;
    build_installer(dos, make_product(dos.tmp, GetParam()), {"--default-dir", "C:\\VEXO"});
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, enter});
    EXPECT_EQ(out.status, 0);
    expect_shut_down(out);
}

INSTANTIATE_TEST_SUITE_P(DosInstaller, ConfigThatCannotRun, testing::Values("none", "text"),
                         [](const testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

TEST(DosInstaller, RefusesParameters) {
    Dos dos;
    build_installer(dos, make_product(dos.tmp));
    Outcome out = dos.run("SETUP.EXE X", {});
    EXPECT_EQ(out.status, 1);
    EXPECT_TRUE(out.waits.empty());
    // The message stands at the cursor as DOS left it, in its attribute; no frame.
    int y = 1;
    while (y < 25 && out.end.row(y) != "This install program does not need any parameters.c") ++y;
    ASSERT_LT(y, 25) << "message not on the screen";
    EXPECT_EQ(out.end.attr(1, y), 0x07);
    EXPECT_NE(out.end.text(21, 1, 17), "VEXO Installation");
    EXPECT_FALSE(std::filesystem::exists(dos.c + "/VEXO"));
}

TEST(DosInstaller, BareInstallerEndsAtOnce) {
    Dos dos;
    // mkinstall's built-in stub is the bare SETUP.EXE of this build, byte for byte.
    vexo_test::Run r = vexo_test::run({vexo_test::mkinstall_path(), "stub", "-o", dos.c + "/SETUP.EXE"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dos.c + "/SETUP.EXE"), read_file(dos_dir + "/SETUP.EXE"));
    Outcome out = dos.run("SETUP.EXE", {});
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.waits.empty());
    expect_shut_down(out);
}

TEST(DosInstaller, MissingDriveShowsTheDirectoryWarning) {
    Dos dos;
    std::string product = make_product(dos.tmp);
    build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
    // "Q:\VEXO": DOSBox has no drive Q; then Enter on the warning edits the default again.
    Outcome out = dos.run("SETUP.EXE", {enter, home, del, typed('q'), enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), 7u);
    EXPECT_EQ(out.waits[4].window_row(8), "  Q:\\VEXO");
    expect_page(out.waits[5], directory_warning_page, "directory warning");
    EXPECT_EQ(out.waits[5].attr(18, 8), 0x1F);  // the heading
    expect_page(out.waits[6], directory_page, "directory again");
    EXPECT_FALSE(std::filesystem::exists(dos.c + "/VEXO"));
}

TEST(DosInstaller, WarnsWhenTheDriveIsShortOfSpace) {
    Dos dos;
    dos.c_options = " -freesize 1";  // DOSBox reports about 1 MB free
    std::string product = make_product(dos.tmp);
    build_installer(dos, product, {"--default-dir", "C:\\VEXO", "--space", "5000"});
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), 5u);
    const Screen &warning = out.waits[2];
    // Row 6, with the free space DOSBox reports, is read below.
    expect_page(warning, page_of(vexo_test::space_warning_screen("5000", ""), {6}), "space warning");
    std::string free_line = warning.window_row(6);
    const std::string free_pattern = window_row_of(vexo_test::space_warning_screen("5000", "#"), 6);
    const std::string before = free_pattern.substr(0, free_pattern.find('#'));
    const std::string after = free_pattern.substr(free_pattern.find('#') + 1);
    ASSERT_EQ(free_line.rfind(before, 0), 0u) << free_line;
    ASSERT_GT(free_line.size(), before.size() + after.size());
    ASSERT_EQ(free_line.substr(free_line.size() - after.size()), after);
    int free_kb = std::stoi(free_line.substr(before.size()));
    EXPECT_GT(free_kb, 900);
    EXPECT_LE(free_kb, 1024);
    // Enter goes on anyway.
    expect_page(out.waits[3], confirm_page, "confirmation");
    expect_installed(product, dos.c + "/VEXO", product_names(product));
}

// A name in the destination that the installer may not take stops the installation
// there with its warning, status 3: a read-only file of a product's name (DOS does not
// replace it), and a file where the product's folder DATA goes. The name in the way
// keeps its bytes; the files in front of it are installed, nothing behind it.
TEST(DosInstaller, ANameInTheWayStopsTheInstallation) {
    struct {
        const char *name;
        bool tree;             // the small tree with folders, else the sample product
        const char *in_way;    // the file in the destination
        mode_t mode;
        const char *warning;
        std::set<std::string> left;  // the destination's names afterwards
    } cases[] = {
        {"a read-only file", false, "README.TXT", 0444, "  The file README.TXT could not be created.",
         {"CONFIG.EXE", "README.TXT"}},
        {"a file where a folder goes", true, "DATA", 0666, "  The folder DATA could not be created.",
         {"DATA", "README.TXT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dos dos;
        std::string product = dos.tmp / "product";
        if (c.tree) vexo_test::write_small_tree(product);
        else product = make_product(dos.tmp);
        build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
        std::string dest = dos.c + "/VEXO";
        std::filesystem::create_directory(dest);
        ::chmod(dest.c_str(), 0777);
        write_file(dest + "/" + c.in_way, "kept\r\n");
        ::chmod((dest + "/" + c.in_way).c_str(), c.mode);
        Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, enter});
        EXPECT_EQ(out.status, 3);
        ASSERT_EQ(out.waits.size(), 4u);
        expect_page(out.waits[3], {{3, warning_heading},
                                   {5, c.warning},
                                   {6, "  The installation has been stopped."},
                                   {8, "  Press Enter or ESC to end installation."}},
                    "failure");
        EXPECT_EQ(read_file(dest + "/" + c.in_way), "kept\r\n");
        EXPECT_EQ(vexo_test::listing(dest), c.left);
        for (const std::string &name : c.left) {
            if (name == c.in_way) continue;
            EXPECT_EQ(read_file(dest + "/" + name), read_file(product + "/" + name)) << name;
        }
        expect_shut_down(out);
    }
}

// A product file named like the installer, installed into the installer's own folder
// (started as VEXO\SETUP.EXE from C:\): that file "could not be created", status 3,
// and the installer file stays byte for byte.
TEST(DosInstaller, ProductFileNamedLikeTheInstallerInItsOwnFolder) {
    Dos dos;
    std::string product = dos.tmp / "product";
    std::filesystem::create_directory(product);
    write_file(product + "/A.TXT", "alpha\r\n");
    write_file(product + "/SETUP.EXE", "the product's own setup\r\n");
    write_file(product + "/Z.TXT", "zulu\r\n");
    std::string dest = dos.c + "/VEXO";
    std::filesystem::create_directory(dest);
    ::chmod(dest.c_str(), 0777);
    vexo_test::Run r = vexo_test::run(
        {vexo_test::mkinstall_path(), "build", "-o", dest + "/SETUP.EXE", "--default-dir", "C:\\VEXO", product});
    ASSERT_EQ(r.status, 0) << r.err;
    ::chmod((dest + "/SETUP.EXE").c_str(), 0666);  // writable for DOS (DOSBox runs as nobody under root)
    const std::string before = read_file(dest + "/SETUP.EXE");
    Outcome out = dos.run("VEXO\\SETUP.EXE", {enter, enter, enter, enter});
    EXPECT_EQ(out.status, 3);
    ASSERT_EQ(out.waits.size(), 4u);
    expect_page(out.waits[3], {{3, warning_heading},
                               {5, "  The file SETUP.EXE could not be created."},
                               {6, "  The installation has been stopped."},
                               {8, "  Press Enter or ESC to end installation."}},
                "failure");
    EXPECT_TRUE(read_file(dest + "/SETUP.EXE") == before) << "the installer file changed";
    EXPECT_EQ(product_names(dest), (std::vector<std::string>{"A.TXT", "SETUP.EXE"}));
    expect_installed(product, dest, {"A.TXT"});
    expect_shut_down(out);
}

TEST(DosInstaller, RecordNamedAfterADriversDeviceIsDamage) {
    Dos dos;
    std::string product = make_product(dos.tmp);
    // The memory manager's device (DOSBox has EMS on): no file by that name can be made.
    write_file(product + "/EMMXXXX0", "not for the device\r\n");
    build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, enter});
    EXPECT_EQ(out.status, 3);
    ASSERT_EQ(out.waits.size(), 4u);
    expect_page(out.waits[3], {{3, "  WARNING !"},
                               {5, "  The installation file is damaged."},
                               {6, "  The installation has been stopped."},
                               {8, "  Press Enter or ESC to end installation."}},
                "failure");
    EXPECT_EQ(product_names(dos.c + "/VEXO"), std::vector<std::string>{"CONFIG.EXE"});
    expect_installed(product, dos.c + "/VEXO", {"CONFIG.EXE"});
    expect_shut_down(out);
}

// A 360 KB floppy image (353 KB free) filled up to 5 KB: a file of 23 KB does not
// fit, the sample's VEXO.DAT or DATA\B.DAT in the middle of a subfolder. The warning
// names it, the part of it written is removed, the files before it stay.
TEST(DosInstaller, FullDiskStopsTheInstallation) {
    const struct {
        const char *name;
        bool subfolder;  // the product README.TXT, DATA\A.TXT, DATA\B.DAT, DATA\C.TXT
        const char *failed, *before;  // the file that does not fit, one in front of it
        const char *shown;            // the failed file as the warning names it
    } cases[] = {{"the sample", false, "VEXO.DAT", "README.TXT", "VEXO.DAT"},
                 {"in a subfolder", true, "DATA/B.DAT", "DATA/A.TXT", "DATA\\B.DAT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dos dos;
        std::string product = dos.tmp / "product";
        if (c.subfolder) {
            std::filesystem::create_directories(product + "/DATA");
            std::string noise;
            for (uint32_t i = 0, x = 5; i < 23 * 1024; ++i) noise += (char)((x = x * 1103515245u + 12345u) >> 24);
            write_file(product + "/README.TXT", "the product\r\n");
            write_file(product + "/DATA/A.TXT", "alpha\r\n");
            write_file(product + "/DATA/B.DAT", noise);
            write_file(product + "/DATA/C.TXT", "charlie\r\n");
        } else {
            product = make_product(dos.tmp);
        }
        build_installer(dos, product, {"--default-dir", "D:\\"});
        std::string image = dos.tmp / "disk.img";
        // mkfs.fat lives in /usr/sbin, which an ordinary user's PATH lacks.
        ASSERT_EQ(vexo_test::run({"/usr/sbin/mkfs.fat", "-C", image, "360"}).status, 0);
        write_file(dos.tmp / "FILLER.BIN", std::string(348 * 1024, 'x'));
        ASSERT_EQ(vexo_test::run({"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-i", image,
                                  dos.tmp / "FILLER.BIN", "::FILLER.BIN"}).status, 0);
        ::chmod(image.c_str(), 0666);
        dos.before_start = {"imgmount d " + image + " -t floppy"};
        // Welcome, directory, the space warning (Enter: go on), confirmation, failure.
        Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, enter, enter});
        EXPECT_EQ(out.status, 3);
        ASSERT_EQ(out.waits.size(), 5u);
        EXPECT_EQ(out.waits[2].window_row(3), warning_heading);
        expect_page(out.waits[4], {{3, warning_heading},
                                   {5, std::string("  The file ") + c.shown + " could not be written"},
                                   {6, "  in full: the disk may be full or not ready."},
                                   {7, "  The installation has been stopped."},
                                   {9, "  Press Enter or ESC to end installation."}},
                    "failure");
        auto on_image = [&](const std::string &path) {
            return vexo_test::run({"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "mtype", "-i", image, "::" + path});
        };
        EXPECT_EQ(on_image(c.before).out, read_file(product + "/" + c.before));
        // The half-written file was removed.
        EXPECT_NE(on_image(c.failed).status, 0);
        if (c.subfolder) {
            EXPECT_NE(on_image("DATA/C.TXT").status, 0);
        }
        expect_shut_down(out);
    }
}


// Every file installed carries the archive attribute, as DOS gives a file just
// written: read back with INT 21h 4300h (ATTRIBS) on a FAT disk in drive D, since
// DOSBox reports every file of a host folder as archive, whatever it was made with.
TEST(DosInstaller, InstalledFilesCarryTheArchiveAttribute) {
    Dos dos;
    std::string product = make_product(dos.tmp);
    build_installer(dos, product, {"--default-dir", "D:\\VEXO"});
    std::filesystem::copy_file(dos_dir + "/ATTRIBS.EXE", dos.c + "/ATTRIBS.EXE");
    std::string image = dos.tmp / "disk.img";
    ASSERT_EQ(vexo_test::run({"/usr/sbin/mkfs.fat", "-C", image, "1440"}).status, 0);
    ::chmod(image.c_str(), 0666);
    dos.before_start = {"imgmount d " + image + " -t floppy"};
    std::string names, expected;
    for (const std::string &name : product_names(product)) {
        names += " D:\\VEXO\\" + name;
        expected += "D:\\VEXO\\" + name + " 32\r\n";
    }
    dos.after_run = {"C:\\ATTRIBS" + names + " > C:\\ATTRIBS.TXT"};
    Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(read_file(dos.c + "/ATTRIBS.TXT"), expected);
}

// The installer on a floppy image of its own (mkinstall image) in drive A: installed
// onto C:, and onto that floppy itself, which fills up during the copying (a 360 KB
// disk with a filler file on it and 7 KB left): there VEXO.DAT cannot be written in
// full and is removed. (DOSBox 0.74 mixes two floppy images up once both are mounted:
// writes on the second follow the first one's FAT, so the filling disk is the first.)
TEST(DosInstaller, InstallsFromAFloppyImage) {
    const struct {
        const char *name, *destination, *size;
        std::vector<Key> keys;
        int status;
    } cases[] = {
        {"onto C:", "C:\\VEXO", "1440", {enter, enter, enter, esc}, 0},
        // Welcome, directory, the space warning (Enter: go on), confirmation, failure.
        {"onto the filling floppy", "A:\\VEXO", "360", {enter, enter, enter, enter, enter}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dos dos;
        std::string product = make_product(dos.tmp);
        std::string installer = dos.tmp / "SETUP.EXE", floppy = dos.tmp / "a.img";
        ASSERT_EQ(vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", installer, "--default-dir",
                                  c.destination, product}).status, 0);
        std::vector<std::string> image = {vexo_test::mkinstall_path(), "image", "-o", floppy, "--size", c.size,
                                          installer};
        if (c.status != 0) {
            size_t clusters = (read_file(installer).size() + 1023) / 1024;
            write_file(dos.tmp / "FILLER.BIN", std::string(362496 - (clusters + 7) * 1024, 'x'));
            image.push_back(dos.tmp / "FILLER.BIN");
        }
        vexo_test::Run made = vexo_test::run(image);
        ASSERT_EQ(made.status, 0) << made.err;
        ::chmod(floppy.c_str(), 0666);
        dos.before_start = {"imgmount a " + floppy + " -t floppy"};
        Outcome out = dos.run("A:\\SETUP.EXE", c.keys);
        EXPECT_EQ(out.status, c.status);
        ASSERT_EQ(out.waits.size(), c.keys.size());
        auto on_floppy = [&](const char *name) {
            return vexo_test::run({"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "mtype", "-i", floppy, std::string("::") + name});
        };
        if (c.status == 0) {
            expect_installed(product, dos.c + "/VEXO", product_names(product));
        } else {
            expect_page(out.waits.back(), {{3, warning_heading},
                                           {5, "  The file VEXO.DAT could not be written"},
                                           {6, "  in full: the disk may be full or not ready."},
                                           {7, "  The installation has been stopped."},
                                           {9, "  Press Enter or ESC to end installation."}},
                        "failure");
            EXPECT_EQ(on_floppy("VEXO/README.TXT").out, read_file(product + "/README.TXT"));
            EXPECT_NE(on_floppy("VEXO/VEXO.DAT").status, 0);
            EXPECT_TRUE(on_floppy("SETUP.EXE").out == read_file(installer));
        }
        expect_shut_down(out);
    }
}

// Every cell outside the dialogue's window as on `frame`: nothing written over the frame.
void expect_clean_frame(const Screen &s, const Screen &frame, const std::string &name) {
    int differing = 0;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if ((x < 16 || x > 65 || y < 6 || y > 20) && s.word(((y - 1) * 80 + (x - 1)) * 2) !=
                                                             frame.word(((y - 1) * 80 + (x - 1)) * 2))
                ++differing;
    EXPECT_EQ(differing, 0) << name << ": cells of the frame overwritten";
}

// ---- Disk sets ----------------------------------------------------------------------

// A key typed once the host has done what a person does at that screen (at_wait).
Key after_host(Key k) { return Key{k.word, 0xFFFD}; }

// The disk a screen asks for (0: none).
int disk_asked(const Screen &s) {
    for (int r = 1; r <= 15; ++r)
        if (s.window_row(r).rfind("  Please insert disk ", 0) == 0) return std::stoi(s.window_row(r).substr(21));
    return 0;
}

// The 3 MB product and its set of 1.44 MB disks, with another product's set (the
// same files and one more) for a foreign disk.
struct DosSet {
    vexo_test::TempDir dir;
    std::string product = dir / "product", set = dir / "set", other = dir / "other";
    int disks = 0;
    DosSet() {
        vexo_test::write_set_product(product);
        std::filesystem::create_directories(dir / "build");
        EXPECT_EQ(vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "build/SETUP.EXE",
                                  "--default-dir", "C:\\VEXO", product}).status, 0);
        disks = vexo_test::split_set(dir / "build/SETUP.EXE", 1440, set);
        std::filesystem::copy(product, dir / "other-product");
        write_file(dir / "other-product/OTHER.TXT", "another product\r\n");
        std::filesystem::create_directories(dir / "other-build");
        EXPECT_EQ(vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "other-build/SETUP.EXE",
                                  dir / "other-product"}).status, 0);
        vexo_test::split_set(dir / "other-build/SETUP.EXE", 1440, other);
    }
};

const DosSet &dos_set() {
    static DosSet *s = new DosSet;
    return *s;
}

// What the person does when disk `wanted` is asked for the `times`th time, drive A
// being the folder `a`.
using DiskHand = std::function<void(int wanted, int times, const std::string &a)>;

void right_disk(int wanted, int, const std::string &a) { vexo_test::put_disk(dos_set().set, wanted, a); }

struct SetCase {
    const char *name;
    DiskHand hand;
    std::vector<Key> keys;        // every one typed after the host's turn
    int status;
    std::vector<int> asked;       // the disks asked for, in turn
    std::vector<Page> warnings;   // the wrong-disk warnings, in turn
    bool whole;                   // every file installed
    std::string criterr;          // CRITERR's parameters, if any
    int memory_kb = 0;            // the memory MEMLEFT leaves free (0: all there is)
};

void PrintTo(const SetCase &c, std::ostream *os) { *os << c.name; }

class SetFromFloppies : public testing::TestWithParam<SetCase> {};

// Drive A is a host folder mounted as a floppy; at each request the test puts the
// disk's files there, as a user changes disks, and then lets the key be typed.
TEST_P(SetFromFloppies, InstallsOrStopsAsItShould) {
    const SetCase &t = GetParam();
    const DosSet &set = dos_set();
    ASSERT_EQ(set.disks, 3);
    Dos dos;
    std::string a = dos.tmp / "a";
    vexo_test::put_disk(set.set, 1, a);
    ::chmod(a.c_str(), 0777);
    dos.before_start = {"mount a " + a + " -t floppy"};
    if (!t.criterr.empty()) dos.before_start.push_back("C:\\CRITERR " + t.criterr);
    std::vector<int> asked;
    std::map<int, int> times;
    std::vector<Screen> requests;
    dos.at_wait = [&](const Screen &s, size_t) {
        if (int disk = disk_asked(s)) {
            asked.push_back(disk);
            requests.push_back(s);
            t.hand(disk, ++times[disk], a);
        }
        dos.go();
    };
    std::vector<Key> keys;
    for (const Key &k : t.keys) keys.push_back(after_host(k));
    std::string memory = t.memory_kb ? "C:\\MEMLEFT " + std::to_string(t.memory_kb) + "\n" : "";
    Outcome out = dos.run(memory + "A:\\SETUP.EXE", keys);
    EXPECT_EQ(out.status, t.status);
    EXPECT_EQ(asked, t.asked);
    ASSERT_EQ(out.waits.size(), t.keys.size()) << (out.waits.empty() ? "" : out.waits.back().window_row(5));
    // The request is made deep inside the decoder: the stack keeps its margin.
    for (const Screen &r : requests) EXPECT_GE(r.word(4010), 65532 - 3584 + 512) << "stack pointer at a request";
    size_t warned = 0;
    for (const Screen &r : requests)
        if (r.window_row(3) == warning_heading && warned < t.warnings.size()) expect_page(r, t.warnings[warned++], t.name);
    EXPECT_EQ(warned, t.warnings.size());
    if (!requests.empty() && t.warnings.empty())
        expect_page(requests[0], page_of(vexo_test::disk_screen("2 of 3", "A:")), "request");
    if (!requests.empty()) expect_clean_frame(requests[0], out.waits[0], t.name);
    if (t.whole) {
        vexo_test::expect_same_tree(set.product, dos.c + "/VEXO");
    } else if (std::filesystem::exists(dos.c + "/VEXO")) {
        // What is there is whole; the file the installation stopped in is not.
        for (const auto &entry : std::filesystem::directory_iterator(dos.c + "/VEXO"))
            EXPECT_EQ(read_file(entry.path()), read_file(set.product + "/" + entry.path().filename().string()))
                << entry.path();
    }
    if (t.memory_kb) return;  // MEMLEFT stays resident: the memory is not as before
    expect_shut_down(out);
}

Page wrong_disk_page(const std::vector<std::string> &why) {
    return page_of(vexo_test::wrong_disk_screen(why, "2 of 3", "A:"));
}

INSTANTIATE_TEST_SUITE_P(
    DosInstaller, SetFromFloppies,
    testing::Values(
        SetCase{"every_disk_in_turn", right_disk, {enter, enter, enter, enter, enter, esc}, 0, {2, 3}, {}, true, ""},
        SetCase{"wrong_disks_first",
                [](int wanted, int times, const std::string &a) {
                    if (wanted == 2 && times == 1) vexo_test::put_disk(dos_set().set, 3, a);
                    else if (wanted == 2 && times == 2) vexo_test::put_disk(dos_set().other, 2, a);
                    else right_disk(wanted, times, a);
                },
                {enter, enter, enter, enter, enter, enter, enter, esc}, 0, {2, 2, 2, 3},
                {wrong_disk_page({"  Disk 2 of 3 is not in drive A:."}),
                 wrong_disk_page({"  The disk in drive A: is not one of", "  this product's disks."})},
                true, ""},
        SetCase{"a_damaged_volume_header_first",
                [](int wanted, int times, const std::string &a) {
                    right_disk(wanted, times, a);
                    if (wanted != 2 || times != 1) return;
                    std::string v = read_file(a + "/SETUP.002");
                    v[20] ^= 1;
                    write_file(a + "/SETUP.002", v);
                },
                {enter, enter, enter, enter, enter, enter, esc}, 0, {2, 2, 3},
                {wrong_disk_page({"  Disk 2 of 3 in drive A: is damaged."})}, true, ""},
        // The first bytes of disk 2 are NOISE.BIG's, begun on disk 1: its CRC-32 fails
        // and the installation stops, the file removed.
        SetCase{"damaged_data_on_disk_2",
                [](int wanted, int times, const std::string &a) {
                    right_disk(wanted, times, a);
                    std::string v = read_file(a + "/SETUP.002");
                    v[40] ^= 1;
                    write_file(a + "/SETUP.002", v);
                },
                {enter, enter, enter, enter, enter}, 3, {2}, {}, false, ""},
        SetCase{"esc_at_the_request_for_disk_3", right_disk, {enter, enter, enter, enter, esc}, 0, {2, 3}, {}, false,
                ""},
        // Drive A not ready when disk 2 is looked for (its two closes and the open
        // fail through the critical-error handler): the request, then Enter reads it.
        SetCase{"drive_not_ready_at_the_change", right_disk, {enter, enter, enter, enter, enter, esc}, 0, {2, 3}, {},
                true, "A N 3E 03"},
        // With the least memory it installs in, the entries kept for the later disks
        // take the place of the CRC-32's tables.
        SetCase{"in_111_kb", right_disk, {enter, enter, enter, enter, enter, esc}, 0, {2, 3}, {}, true, "", 111}),
    [](const testing::TestParamInfo<SetCase> &i) { return std::string(i.param.name); });

// `mkinstall image --set`'s images: each disk's files copied out of its image (mtools)
// into drive A's folder when it is asked for, installed byte for byte; and the images
// checked by mkinstall test.
TEST(DosInstaller, InstallsASetOfImagesFromTheirFiles) {
    const DosSet &set = dos_set();
    Dos dos;
    std::string images = dos.tmp / "VEXO.IMG", a = dos.tmp / "a";
    vexo_test::Run made = vexo_test::run({vexo_test::mkinstall_path(), "image", "--set", "--size", "1440", "-o",
                                          images, set.dir / "build/SETUP.EXE"});
    ASSERT_EQ(made.status, 0) << made.err;
    auto image = [&](int n) { return dos.tmp / ("VEXO" + std::to_string(n) + ".IMG"); };
    auto from_image = [&](int n) {
        std::filesystem::remove_all(a);
        std::filesystem::create_directories(a);
        ::chmod(a.c_str(), 0777);
        vexo_test::Run r = vexo_test::run({"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null", "mcopy", "-n",
                                           "-i", image(n), "::*", a});
        EXPECT_EQ(r.status, 0) << r.err;
    };
    from_image(1);
    dos.before_start = {"mount a " + a + " -t floppy"};
    std::vector<int> asked;
    dos.at_wait = [&](const Screen &s, size_t) {
        if (int disk = disk_asked(s)) {
            asked.push_back(disk);
            from_image(disk);
        }
        dos.go();
    };
    std::vector<Key> keys;
    for (const Key &k : {enter, enter, enter, enter, enter, esc}) keys.push_back(after_host(k));
    Outcome out = dos.run("A:\\SETUP.EXE", keys);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));
    vexo_test::expect_same_tree(set.product, dos.c + "/VEXO");
    vexo_test::Run test = vexo_test::run({vexo_test::mkinstall_path(), "test", image(1), image(2), image(3)});
    EXPECT_EQ(test.status, 0) << test.err;
    expect_shut_down(out);
}

// The whole set copied into one folder on C: nothing is asked.
TEST(DosInstaller, InstallsASetCopiedIntoOneFolderWithoutAsking) {
    const DosSet &set = dos_set();
    Dos dos;
    vexo_test::put_all_disks(set.set, set.disks, dos.c + "/SET");
    Outcome out = dos.run("C:\\SET\\SETUP.EXE", {enter, enter, enter, esc});
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), 4u);
    for (const Screen &s : out.waits) EXPECT_EQ(disk_asked(s), 0);
    vexo_test::expect_same_tree(set.product, dos.c + "/VEXO");
    expect_shut_down(out);
}

// The same damaged installers as the host's copy-loop test, with the same answers: a
// damaged record is refused when the copying reaches it, before its file is created;
// LZW or deflate data that decodes to the wrong bytes fails its CRC-32, and deflate
// data of a block type that does not exist is damage: the file is removed.
TEST(DosInstaller, ChecksumsFindDamage) {
    struct {
        const char *name;
        const char *method;
        int file;         // the sample's file damaged: 1 README.TXT, 2 VEXO.DAT
        size_t at;        // from its record's first byte
        uint8_t bits;
        std::vector<Key> keys;
        std::string consequence;
        std::vector<std::string> installed;
    } cases[] = {
        {"a name", "auto", 1, 4 + 2, 0x01, {enter, enter, enter, enter}, "  The installation has been stopped.",
         {"CONFIG.EXE"}},
        {"LZW data that still decodes", "lzw", 2, 22, 0x01, {enter, enter, enter, enter},
         "  The installation has been stopped.", {"CONFIG.EXE", "README.TXT"}},
        // A bit of a code 400 bytes in: wrong bytes, or a code that breaks the stream.
        {"deflate data changed inside", "deflate", 2, 22 + 400, 0x10, {enter, enter, enter, enter},
         "  The installation has been stopped.", {"CONFIG.EXE", "README.TXT"}},
        // The first block's type, 2 (dynamic), made 3.
        {"a deflate block of an unknown type", "deflate", 2, 22, 0x02, {enter, enter, enter, enter},
         "  The installation has been stopped.", {"CONFIG.EXE", "README.TXT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Dos dos;
        std::string product = make_product(dos.tmp);
        build_installer(dos, product, {"--default-dir", "C:\\VEXO", "--method", c.method});
        std::string bytes = read_file(dos.c + "/SETUP.EXE");
        auto u32 = [&](size_t at) { return vexo::get_u32((const uint8_t *)bytes.data() + at); };
        size_t payload = (size_t)vexo::get_u16((const uint8_t *)bytes.data() + 6) * 4 +
                         vexo::get_u16((const uint8_t *)bytes.data() + 24);
        size_t trailer = bytes.size() - u32(bytes.size() - 12);
        size_t record = payload + u32(trailer + vexo::trailer_head_size + vexo::trailer_v2_entry_size * c.file);
        bytes[record + c.at] = (char)(bytes[record + c.at] ^ c.bits);
        write_file(dos.c + "/SETUP.EXE", bytes);
        Outcome out = dos.run("SETUP.EXE", c.keys);
        EXPECT_EQ(out.status, 3);
        ASSERT_EQ(out.waits.size(), c.keys.size());
        expect_page(out.waits.back(), {{3, warning_heading},
                                       {5, "  The installation file is damaged."},
                                       {6, c.consequence},
                                       {8, "  Press Enter or ESC to end installation."}},
                    "damage");
        if (c.installed.empty()) {
            EXPECT_FALSE(std::filesystem::exists(dos.c + "/VEXO"));
        } else {
            EXPECT_EQ(product_names(dos.c + "/VEXO"), c.installed);
            expect_installed(product, dos.c + "/VEXO", c.installed);
        }
        expect_shut_down(out);
    }
}


// The rows of the table of damaged installers (support/damaged_installers.h) that
// SETUP.EXE is tried with: the same screens and status as under vexo-setup, the
// damage shown before the welcome screen and nothing installed.
std::vector<vexo_test::damage_case> dos_damage_cases() {
    std::vector<vexo_test::damage_case> rows;
    for (const vexo_test::damage_case &c : vexo_test::damage_cases())
        if (c.on_dos) rows.push_back(c);
    return rows;
}

class DamagedInstallerOnDos : public testing::TestWithParam<vexo_test::damage_case> {};

TEST_P(DamagedInstallerOnDos, ShowsWhatBecameOfIt) {
    const vexo_test::damage_case &c = GetParam();
    ASSERT_TRUE(c.outcome == vexo_test::seen::damaged || c.outcome == vexo_test::seen::installs);
    Dos dos;
    std::string product = dos.tmp / "product";
    if (c.folders) vexo_test::write_small_tree(product);
    else product = make_product(dos.tmp);
    build_installer(dos, product, {"--default-dir", "C:\\VEXO"});
    std::string bytes = read_file(dos.c + "/SETUP.EXE");
    if (c.damage) c.damage(&bytes);
    write_file(dos.c + "/SETUP.EXE", bytes);
    if (c.outcome == vexo_test::seen::installs) {
        Outcome out = dos.run("SETUP.EXE", {enter, enter, enter, esc});
        EXPECT_EQ(out.status, 0);
        ASSERT_EQ(out.waits.size(), 4u);
        expect_page(out.waits[0], welcome_page, "welcome");
        expect_page(out.waits[3], final_page, "final");
        vexo_test::expect_same_tree(product, dos.c + "/VEXO");
        expect_shut_down(out);
        return;
    }
    Outcome out = dos.run("SETUP.EXE", {enter});
    EXPECT_EQ(out.status, 3);
    ASSERT_EQ(out.waits.size(), 1u);
    expect_page(out.waits[0], {{3, warning_heading},
                               {5, "  The installation file is damaged."},
                               {6, "  Nothing has been installed."},
                               {8, "  Press Enter or ESC to end installation."}},
                "damage");
    EXPECT_FALSE(std::filesystem::exists(dos.c + "/VEXO"));
    expect_shut_down(out);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedInstallerOnDos, testing::ValuesIn(dos_damage_cases()),
                         [](const testing::TestParamInfo<vexo_test::damage_case> &info) { return info.param.name; });

// The screen the installer finds at start: a monochrome adapter (text at B000h, its
// own attributes), or a mode that is not 80 x 25 text, which it sets to mode 3. The
// welcome and directory screens must be readable in either, and the screen is left in
// 80 x 25 text.
struct ScreenCase {
    const char *name;
    const char *machine;
    const char *start_mode;  // VMODE's parameter, "" to keep DOSBox's mode
    int mode;                // the mode the installer draws in and leaves
    // Attributes of the window, the shaded background, the title bar, the key bar, the
    // entry field and a warning's heading.
    int window, shade, title, key_bar, field, heading;
};

void PrintTo(const ScreenCase &c, std::ostream *os) { *os << c.name; }

class StartingScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(StartingScreen, ShowsTheFrameReadably) {
    const ScreenCase &t = GetParam();
    Dos dos;
    dos.machine = t.machine;
    build_installer(dos, make_product(dos.tmp), {"--default-dir", "C:\\VEXO"});
    std::string command = "SETUP.EXE";
    if (*t.start_mode) command = std::string("VMODE ") + t.start_mode + "\n" + command;
    // "Q:\VEXO" (no drive Q) for the directory warning.
    Outcome out = dos.run(command, {enter, home, del, typed('q'), enter, esc});
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.waits.size(), 6u);
    const Screen &welcome = out.waits[0], &directory = out.waits[1], &warning = out.waits[5];
    for (const Screen *s : std::vector<const Screen *>{&welcome, &directory, &out.end}) {
        EXPECT_EQ(s->video_mode(), t.mode);
        EXPECT_EQ(s->video_columns(), 80);
    }
    expect_page(welcome, welcome_page, "welcome", t.window);
    EXPECT_EQ(welcome.text(21, 1, 17), "VEXO Installation");
    EXPECT_EQ(welcome.attr(21, 1), t.title);
    EXPECT_EQ(welcome.row(25), " Enter - Continue  ESC - Exit");
    EXPECT_EQ(welcome.attr(80, 25), t.key_bar);
    EXPECT_EQ(welcome.ch(1, 2), 177);
    EXPECT_EQ(welcome.attr(1, 2), t.shade);
    EXPECT_EQ(welcome.attr(65, 20), t.window);
    expect_page(directory, directory_page, "directory", t.window);
    EXPECT_EQ(directory.attr(18, 13), t.field);
    EXPECT_EQ(directory.attr(63, 13), t.field);
    EXPECT_TRUE(directory.cursor_visible());
    expect_page(warning, directory_warning_page, "directory warning", t.window);
    EXPECT_EQ(warning.attr(18, 8), t.heading);  // "WARNING !"
    EXPECT_EQ(warning.attr(18, 10), t.window);  // the text below it
    expect_shut_down(out);
}

INSTANTIATE_TEST_SUITE_P(
    DosInstaller, StartingScreen,
    testing::Values(
        // Monochrome: the panels' text normal, their white title and headings bright, the
        // shade reverse, the field underlined.
        ScreenCase{"hercules", "hercules", "", 7, 0x07, 0x70, 0x0F, 0x07, 0x09, 0x0F},
        ScreenCase{"forty_columns", "svga_s3", "1", 3, 0x1E, 0x7E, 0x1F, 0x17, 0x0F, 0x1F},
        ScreenCase{"cga_graphics", "cga", "4", 3, 0x1E, 0x7E, 0x1F, 0x17, 0x0F, 0x1F}),
    [](const testing::TestParamInfo<ScreenCase> &i) { return std::string(i.param.name); });


// A destination drive that fails as DOS reports it (CRITERR raises the critical
// errors): not ready, or a write-protected disk, found at the directory screen or once
// the copying has begun. The installer answers Fail: its own warning on an intact
// frame, where DOS's handler would have put "Abort, Retry, Fail?" over it.
struct CriticalCase {
    const char *name;
    const char *criterr;    // CRITERR's parameters
    bool directory_exists;  // D:\VEXO is there before the run
    std::vector<Key> keys;
    int status;
    size_t warning_wait;    // the wait that shows the warning
    Page warning;
    std::vector<std::string> files;  // what D:\VEXO holds afterwards
};

void PrintTo(const CriticalCase &c, std::ostream *os) { *os << c.name; }

class CriticalErrorOnTheDestination : public testing::TestWithParam<CriticalCase> {};

TEST_P(CriticalErrorOnTheDestination, AnswersWithOurWarning) {
    const CriticalCase &t = GetParam();
    Dos dos;
    std::string d = dos.tmp / "d";
    std::filesystem::create_directory(d);
    ::chmod(d.c_str(), 0777);
    if (t.directory_exists) {
        std::filesystem::create_directory(d + "/VEXO");
        ::chmod((d + "/VEXO").c_str(), 0777);
    }
    build_installer(dos, make_product(dos.tmp), {"--default-dir", "D:\\VEXO"});
    dos.before_start = {"mount d " + d, std::string("C:\\CRITERR ") + t.criterr};
    Outcome out = dos.run("SETUP.EXE", t.keys);
    EXPECT_EQ(out.status, t.status);
    ASSERT_EQ(out.waits.size(), t.keys.size());
    const Screen &warning = out.waits[t.warning_wait];
    expect_page(warning, t.warning, t.name);
    expect_clean_frame(warning, out.waits[0], t.name);
    expect_clean_frame(out.waits.back(), out.waits[0], t.name);
    std::vector<std::string> files;
    if (std::filesystem::exists(d + "/VEXO")) files = product_names(d + "/VEXO");
    EXPECT_EQ(files, t.files);
    expect_shut_down(out);
}

const Page file_written_warning = {{3, "  WARNING !"},
                                   {5, "  The file CONFIG.EXE could not be written"},
                                   {6, "  in full: the disk may be full or not ready."},
                                   {7, "  The installation has been stopped."},
                                   {9, "  Press Enter or ESC to end installation."}};
const Page file_created_warning = {{3, "  WARNING !"},
                                   {5, "  The file CONFIG.EXE could not be created."},
                                   {6, "  The installation has been stopped."},
                                   {8, "  Press Enter or ESC to end installation."}};

INSTANTIATE_TEST_SUITE_P(
    DosInstaller, CriticalErrorOnTheDestination,
    testing::Values(
        // Enter on the directory warning edits the destination again; Esc ends.
        CriticalCase{"not_ready_at_the_directory", "D N", false, {enter, enter, enter, esc}, 0, 2,
                     directory_warning_page, {}},
        CriticalCase{"write_protected_at_the_directory", "D W", false, {enter, enter, enter, esc}, 0, 2,
                     directory_warning_page, {}},
        // The drive stops being ready at the first write of the first file.
        CriticalCase{"not_ready_during_the_copying", "D N 40", false, {enter, enter, enter, enter}, 3, 3,
                     file_written_warning, {"CONFIG.EXE"}},
        CriticalCase{"write_protected_during_the_copying", "D W", true, {enter, enter, enter, enter}, 3, 3,
                     file_created_warning, {}}),
    [](const testing::TestParamInfo<CriticalCase> &i) { return std::string(i.param.name); });

TEST(DosBackEnd, ServicesCheckedFromInsideDos) {
    Dos dos;
    std::filesystem::copy_file(dos_dir + "/SERVICES.EXE", dos.c + "/SERVICES.EXE");
    ::chmod((dos.c + "/SERVICES.EXE").c_str(), 0666);  // its own file is refused, not merely read-only
    write_file(dos.c + "/RO.TXT", "kept");
    ::chmod((dos.c + "/RO.TXT").c_str(), 0444);
    write_file(dos.c + "/TEXT.EXE", "not a program\r\n");
    Outcome out = dos.run("SERVICES A  B > C:\\OUT.TXT",
                          {home, Key{0x47E0}, Key{0x1E61}, Key{0x00E0}, typed_ahead(typed('x'), 0)});
    EXPECT_EQ(read_file(dos.c + "/OUT.TXT"),
              "ok arguments\r\nok heap\r\nok files\r\nok drives\r\nok keys\r\nok execl\r\n"
              "ok handlers\r\nok crc32\r\n");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(read_file(dos.c + "/RO.TXT"), "kept");
}

// A block for LZWCHECK: what it is, its stream, and the count to decode it to.
struct LzwBlock {
    std::string name, stream;
    uint16_t count;
};

// Blocks that take every path of the decoder's run kernel: codes of every width and
// segment, strings copied from just behind themselves, the refill, blocks cut at every
// byte near the end of a long string; and damage within runs: an undefined code, and
// the all-ones one, at each width on eight codes in a row (every bit of a byte),
// strings past the count, streams that end early.
std::vector<LzwBlock> decoder_blocks() {
    using namespace fixture;
    std::vector<uint16_t> codes = random_codes(9000, 16384, 61);
    uint16_t whole = (uint16_t)meaning(codes).size();
    std::string text = text_bytes(16384, 62), random = lzw(random_bytes(16384, 63));
    std::string program = read_file(dos_dir + "/SETUP.EXE").substr(0, 16384);
    std::vector<LzwBlock> blocks = {
        {"codes of every width and segment", pack(codes) + "\xFF\xFF", whole},
        {"text", lzw(text), 16384},
        {"random bytes, with the refill", random, 16384},
        {"a program", lzw(program), 16384},
        {"a code above the next free code", pack({65, 258}), 2},
        {"a first code of 256", pack({256}), 1},
        {"a string past the count at the end", lzw(text), 16384 - 3},
        {"a stream that ends early", random.substr(0, 5000), 16384},
        {"a stream that ends in the read-ahead's last bytes", random.substr(0, 16385), 16384},
        {"a stream that ends after the refill", random.substr(0, 16400), 16384},
        {"a stream that ends one byte early", random.substr(0, random.size() - 1), 16384},
    };
    for (uint16_t count = 8000; count < 8008; ++count)  // some end a string there, some do not
        blocks.push_back({"text to " + std::to_string(count) + " bytes", lzw(text), count});
    for (size_t period : {1, 7, 33}) {
        std::string pattern, data;
        for (size_t i = 0; i < period; ++i) pattern += (char)('A' + i * 5 % 26);
        while (data.size() < 16384) data += pattern;
        for (size_t n = 16384 - 12; n <= 16384; ++n)
            blocks.push_back({"period " + std::to_string(period) + ", " + std::to_string(n) + " bytes",
                              lzw(data.substr(0, n)), (uint16_t)n});
    }
    for (size_t from : {100, 500, 1200, 3000, 3940}) {
        for (size_t place = from; place < from + 8; ++place) {
            for (bool all_ones : {false, true}) {
                blocks.push_back({(all_ones ? "the all-ones code at code " : "an undefined code at code ") +
                                      std::to_string(place),
                                  pack(with_undefined_code(codes, place, all_ones)) + "\xFF\xFF", whole});
            }
        }
    }
    return blocks;
}

// What the host's decoder makes of block n as LZWCHECK reads it, in LZWCHECK's words.
std::string host_decodes(const std::string &path, size_t n, std::string *bytes) {
    int16_t in = fixture::open_handle(path);
    uint8_t head[2];
    EXPECT_EQ(::read(in, head, 2), 2);
    uint16_t count = vexo::get_u16(head);
    std::vector<uint8_t> out(vexo::lzw_block_max + 64, 0xA5);
    vexo::payload_input input;
    vexo::input_start(&input, in, 2);
    int32_t result = vexo::lzw_decode_block(&input, out.data(), count);
    int32_t position = vexo::input_position(&input);
    vexo::_close(in);
    bool intact = std::all_of(out.begin() + count, out.end(), [](uint8_t b) { return b == 0xA5; });
    bytes->assign(out.begin(), out.begin() + std::max<int32_t>(result, 0));
    return std::to_string(n) + " " + std::to_string(result) + " " + std::to_string(position) +
           (intact ? " 1" : " 0");
}

// The decoder on DOS, whose runs of codes are the back end's own assembly, gives the
// same result, position and bytes as the host's portable loop, for sound and damaged
// blocks alike, and writes nothing behind the count.
TEST(DosDecoder, DecodesAndRefusesBlocksAsTheHostDoes) {
    Dos dos;
    std::filesystem::copy_file(dos_dir + "/LZWCHECK.EXE", dos.c + "/LZWCHECK.EXE");
    std::vector<LzwBlock> blocks = decoder_blocks();
    std::vector<std::string> expected, bytes(blocks.size());
    for (size_t n = 0; n < blocks.size(); ++n) {
        std::string file;
        fixture::put_u16(&file, blocks[n].count);
        write_file(dos.c + "/C" + std::to_string(n) + ".LZW", file + blocks[n].stream);
        expected.push_back(host_decodes(dos.c + "/C" + std::to_string(n) + ".LZW", n, &bytes[n]));
    }
    dos.run("LZWCHECK > C:\\OUT.TXT", {});
    std::string lines = read_file(dos.c + "/OUT.TXT");
    size_t at = 0;
    for (size_t n = 0; n < blocks.size(); ++n) {
        SCOPED_TRACE(blocks[n].name);
        size_t end = lines.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "LZWCHECK stopped early";
        EXPECT_EQ(lines.substr(at, end - at), expected[n]);
        at = end + 2;
        std::string decoded = dos.c + "/O" + std::to_string(n) + ".BIN";
        if (!bytes[n].empty()) {
            EXPECT_TRUE(file_exists(decoded) && read_file(decoded) == bytes[n]);
        }
    }
    EXPECT_EQ(at, lines.size());
}

// A match of a hand-packed stream: where its bytes go in the file, and what it copies.
struct MatchAt {
    size_t at;
    unsigned length, distance;
};

// A stream for INFCHECK: what it is, the stream, the file's size it decodes to, and
// the result expected (result_ok: zlib's bytes, and its end of the stream).
struct DeflateCase {
    std::string name, stream;
    int32_t size;
    vexo::payload_result expected = vexo::result_ok;
    std::vector<MatchAt> matches = {};  // a hand-packed stream's, to name a wrong one
};

// A Huffman code given by its lengths, with its canonical codes (a code of length
// 0: no such symbol).
struct HuffmanCode {
    std::vector<unsigned> lengths;
    std::vector<uint32_t> codes;
    explicit HuffmanCode(std::vector<unsigned> l) : lengths(std::move(l)), codes(lengths.size()) {
        unsigned count[16] = {}, next[16] = {};
        for (unsigned b : lengths) ++count[b];
        count[0] = 0;
        for (unsigned b = 1, code = 0; b < 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s]) codes[s] = next[lengths[s]]++;
    }
};

// Gives the first of `spare` symbols the lengths that fill the room the others leave,
// so that the code is complete.
void complete_code(std::vector<unsigned> *lengths, const std::vector<unsigned> &spare) {
    uint32_t room = 1u << 15;
    for (unsigned b : *lengths)
        if (b) room -= 1u << (15 - b);
    size_t next = 0;
    for (unsigned b = 1; b <= 15; ++b)
        if (room & (1u << (15 - b))) (*lengths)[spare.at(next++)] = b;
}

// A dynamic block by hand: 286 literal/length codes and 30 distance codes, whose
// lengths go out through a code of 16 codes of 4 bits (a length's code is the length).
struct DynamicBlock {
    HuffmanCode literals, distances;
    void head(vexo_test::bit_writer &w, bool final) const {
        w.put(final, 1).put(2, 2).put(286 - 257, 5).put(30 - 1, 5).put(19 - 4, 4);
        for (int i = 0; i < 19; ++i) w.put(i < 3 ? 0 : 4, 3);  // 16, 17 and 18 first: none
        for (unsigned b : literals.lengths) w.code(b, 4);
        for (unsigned b : distances.lengths) w.code(b, 4);
    }
    void symbol(vexo_test::bit_writer &w, unsigned s) const {
        EXPECT_NE(literals.lengths.at(s), 0u);
        w.code(literals.codes[s], literals.lengths[s]);
    }
    void match(vexo_test::bit_writer &w, unsigned length, unsigned distance) const {
        vexo_test::deflate_symbol l = vexo_test::length_symbol(length), d = vexo_test::distance_symbol(distance);
        symbol(w, l.symbol);
        w.put(l.extra_value, l.extra_bits);
        EXPECT_NE(distances.lengths.at(d.symbol), 0u);
        w.code(distances.codes[d.symbol], distances.lengths[d.symbol]).put(d.extra_value, d.extra_bits);
    }
};

// Literal/length codes of every kind the fast loop meets: literals of 9 bits and of
// 15 (in a subtable), lengths whose extra bits fit the 10-bit root behind their code
// and lengths whose bits do not, lengths of 15 bits with extra bits; 240 to 255 fill
// the code up.
std::vector<unsigned> long_literal_lengths() {
    std::vector<unsigned> l(286, 0);
    for (unsigned s = 0; s < 200; ++s) l[s] = 9;
    for (unsigned s = 200; s < 240; ++s) l[s] = 15;
    l[256] = 10;
    unsigned by_extra[] = {7, 8, 9, 6, 15, 5};  // 257-264 no extra bits, 265-268 one, ...
    for (unsigned s = 257; s < 285; ++s) l[s] = by_extra[s < 265 ? 0 : (s - 261) / 4];
    l[285] = 14;
    std::vector<unsigned> spare;
    for (unsigned s = 240; s < 256; ++s) spare.push_back(s);
    complete_code(&l, spare);
    return l;
}

// Distance codes of 3, 5 and 9 bits and of 15 (in a subtable), 20 to 29 filling up.
std::vector<unsigned> long_distance_lengths() {
    std::vector<unsigned> l(30, 0);
    for (unsigned s = 0; s < 20; ++s) l[s] = s < 4 ? 3 : s < 8 ? 15 : s < 12 ? 9 : s < 16 ? 5 : 15;
    complete_code(&l, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
    return l;
}

// The smallest and largest distance of distance code c.
unsigned distance_base(unsigned c) { return c < 4 ? c + 1 : ((2 + (c & 1)) << ((c >> 1) - 1)) + 1; }
unsigned distance_top(unsigned c) { return c < 4 ? c + 1 : distance_base(c) + (1u << ((c >> 1) - 1)) - 1; }

// A dynamic block with codes up to 15 bits: random literals of every code to fill
// the window, then matches of every length code with random extra bits, at every
// distance code, between a few literals; several windows long.
std::string long_codes_stream() {
    DynamicBlock block{HuffmanCode(long_literal_lengths()), HuffmanCode(long_distance_lengths())};
    std::vector<unsigned> used;
    for (unsigned s = 0; s < 256; ++s)
        if (block.literals.lengths[s]) used.push_back(s);
    std::mt19937 random(71);
    vexo_test::bit_writer w;
    block.head(w, true);
    for (int i = 0; i < 33000; ++i) block.symbol(w, used[random() % used.size()]);
    for (int i = 0; i < 3000; ++i) {
        unsigned length = i % 29 == 28 ? 258 : 3 + (unsigned)random() % 255;
        unsigned c = (unsigned)i % 30;
        while (!block.distances.lengths[c]) c = (c + 1) % 30;
        block.match(w, length, distance_base(c) + (unsigned)random() % (distance_top(c) - distance_base(c) + 1));
        for (unsigned k = random() % 4; k > 0; --k) block.symbol(w, used[random() % used.size()]);
    }
    block.symbol(w, 256);
    return w.done();
}

// A fixed block of literals and matches, with the matches noted.
struct FixedBlock {
    vexo_test::bit_writer w;
    size_t made = 0;
    std::vector<MatchAt> matches;
    FixedBlock() { w.put(1, 1).put(1, 2); }
    void literal(unsigned byte) {
        w.fixed(byte);
        ++made;
    }
    void match(unsigned length, unsigned distance) {
        w.match(length, distance);
        matches.push_back({made, length, distance});
        made += length;
    }
    std::string done() { return w.fixed(256).done(); }
};

// Every match length from 3 to 258 at each distance, behind random literals that fill
// the window; a literal between the matches.
FixedBlock copy_sizes_stream() {
    std::mt19937 random(72);
    FixedBlock b;
    for (int i = 0; i < 33000; ++i) b.literal(random() % 256);
    for (unsigned distance : {1, 2, 3, 4, 5, 8, 16, 300, 4097, 32768}) {
        for (unsigned length = 3; length <= 258; ++length) {
            b.match(length, distance);
            b.literal(random() % 256);
        }
    }
    return b;
}

// Right after each wrap of the window (at `at` bytes into it): a match 3 bytes back,
// whose source lies at the window's end; matches of 3 to 20 bytes from 32,768 bytes
// back and up to 20 less, whose sources lie in the window's older history just ahead
// of their targets; and matches whose sources run across the window's end. Random
// literals fill each window up to the next wrap.
FixedBlock ring_stream() {
    std::mt19937 random(73);
    FixedBlock b;
    unsigned round = 0;
    for (unsigned at : {0, 1, 2, 3, 5, 7}) {
        for (size_t end = (b.made / 32768 + 1) * 32768 + at; b.made < end;) b.literal(random() % 256);
        b.match(5, 3);
        for (unsigned back = 0; back <= 20; ++back)
            for (unsigned i = 0; i < 18; ++i) b.match(3 + (i + back + round) % 18, 32768 - back);
        for (unsigned ahead : {1, 2, 3, 5, 8, 13})
            b.match(std::vector<unsigned>{4, 9, 17, 40, 258}[(ahead + round) % 5], (unsigned)(b.made % 32768) + ahead);
        ++round;
    }
    for (int i = 0; i < 300; ++i) b.literal(random() % 256);
    return b;
}

// Byte b the b-th Fibonacci number of times, shuffled: codes up to zlib's 15 bits.
std::string fibonacci_bytes() {
    std::string data;
    for (size_t b = 0, a = 1, c = 1; b < 23; ++b, c = a + c, a = c - a) data += std::string(a, (char)('A' + b));
    std::shuffle(data.begin(), data.end(), std::mt19937(74));
    return data;
}

// Streams made by zlib, at every level and strategy, and by hand where zlib cannot be
// steered, sound and damaged.
std::vector<DeflateCase> deflate_cases() {
    using vexo_test::bit_writer;
    std::string text = fixture::text_bytes(300000, 75), program;
    while (program.size() < 300000) program += read_file("/usr/bin/ls") + read_file(dos_dir + "/SETUP.EXE");
    program.resize(300000);
    std::vector<DeflateCase> cases;
    struct {
        const char *name;
        int strategy;
    } strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"RLE", Z_RLE}, {"fixed", Z_FIXED}, {"Huffman only", Z_HUFFMAN_ONLY}};
    for (const auto &[name, data] : {std::pair{"text", &text}, std::pair{"a program", &program}})
        for (int level : {1, 6, 9})
            for (const auto &s : strategies)
                cases.push_back({std::string(name) + ", level " + std::to_string(level) + ", " + s.name,
                                 vexo_test::zlib_deflate(*data, level, s.strategy), (int32_t)data->size()});
    std::string fibonacci = fibonacci_bytes();
    cases.push_back({"15-bit codes from skewed bytes", vexo_test::zlib_deflate(fibonacci, 9, Z_HUFFMAN_ONLY),
                     (int32_t)fibonacci.size()});
    cases.push_back({"15-bit literal, length and distance codes by hand", long_codes_stream(), 0});
    for (auto [name, block] : {std::pair{"every length at distances 1 to 32768", copy_sizes_stream()},
                               std::pair{"far matches after each wrap", ring_stream()}})
        cases.push_back({name, block.done(), (int32_t)block.made, vexo::result_ok, block.matches});
    // Damage, in the fast loop (a file long enough) and near the file's end.
    std::string level9 = vexo_test::zlib_deflate(text, 9);
    auto fixed_block = [] {
        bit_writer w;
        w.put(1, 1).put(1, 2);
        return w;
    };
    cases.push_back({"a distance before the start, in the fast loop",
                     fixed_block().fixed('a').fixed('b').match(10, 3).fixed(256).done(), 1000,
                     vexo::result_far_distance});
    cases.push_back({"a distance before the start, near the file's end",
                     fixed_block().fixed('a').match(3, 2).fixed(256).done(), 4, vexo::result_far_distance});
    {
        bit_writer w = fixed_block();
        for (int i = 0; i < 300; ++i) w.fixed('a' + i % 26);
        cases.push_back({"a distance one byte before the start after 300 bytes", w.match(20, 301).fixed(256).done(),
                         2000, vexo::result_far_distance});
    }
    cases.push_back({"distance code 30 in the fast loop",
                     fixed_block().fixed('a').fixed('b').fixed(257).code(30, 5).fixed(256).done(), 1000,
                     vexo::result_bad_code});
    cases.push_back({"length code 286 in the fast loop",
                     fixed_block().fixed('a').fixed('b').fixed(286).code(0, 5).fixed(256).done(), 1000,
                     vexo::result_bad_code});
    {
        // One distance code of 1 bit: the other 1-bit code is none.
        std::vector<unsigned> one(30, 0);
        one[0] = 1;
        DynamicBlock block{HuffmanCode(long_literal_lengths()), HuffmanCode(one)};
        bit_writer w;
        block.head(w, true);
        for (int i = 0; i < 40; ++i) block.symbol(w, (unsigned)i);
        block.match(w, 10, 1);
        block.symbol(w, 257);
        w.put(1, 1);
        block.symbol(w, 256);
        cases.push_back({"the missing code of a single distance code", w.done(), 1000, vexo::result_bad_code});
    }
    cases.push_back({"a stream cut in its first input piece", level9.substr(0, 9000), (int32_t)text.size(),
                     vexo::result_truncated});
    cases.push_back({"a stream cut in a later piece", level9.substr(0, level9.size() / 2), (int32_t)text.size(),
                     vexo::result_truncated});
    for (DeflateCase &c : cases)
        if (c.expected == vexo::result_ok && c.size == 0)
            c.size = (int32_t)vexo_test::zlib_inflate(c.stream, 1 << 22).out.size();
    return cases;
}

// Where `got` first differs from `want`: the byte's offset in the file and in the
// window, both bytes, and the match of `matches` that made it, if one did.
std::string first_difference(const std::string &got, const std::string &want, const std::vector<MatchAt> &matches) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    std::string at = "first difference at byte " + std::to_string(i) + " (window offset " +
                     std::to_string(i % 32768) + ")";
    for (const MatchAt &m : matches)
        if (m.at <= i && i < m.at + m.length)
            at += ", in the match of " + std::to_string(m.length) + " bytes from " + std::to_string(m.distance) +
                  " back at byte " + std::to_string(m.at);
    if (i < got.size() && i < want.size())
        return at + ": " + std::to_string((uint8_t)got[i]) + " for " + std::to_string((uint8_t)want[i]);
    return at + ": " + std::to_string(got.size()) + " bytes for " + std::to_string(want.size());
}

// The decoder on DOS, whose fast loop is the back end's assembly, decodes every
// stream as zlib does, through the window's wraps and the input's pieces, with the
// CRC-32 of what it wrote, and stops at damage with what it is.
TEST(DosInflate, DecodesStreamsAsZlibDoes) {
    Dos dos;
    std::filesystem::copy_file(dos_dir + "/INFCHECK.EXE", dos.c + "/INFCHECK.EXE");
    std::vector<DeflateCase> cases = deflate_cases();
    std::vector<vexo_test::reference> refs;
    for (size_t n = 0; n < cases.size(); ++n) {
        std::string file;
        fixture::put_u32(&file, (uint32_t)cases[n].size);
        write_file(dos.c + "/D" + std::to_string(n) + ".DEF", file + cases[n].stream);
        refs.push_back(vexo_test::zlib_inflate(cases[n].stream, (size_t)cases[n].size));
        EXPECT_EQ(refs[n].ok, cases[n].expected == vexo::result_ok) << cases[n].name << ": zlib disagrees";
    }
    dos.run("INFCHECK > C:\\OUT.TXT", {});
    std::string lines = read_file(dos.c + "/OUT.TXT");
    size_t at = 0;
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(cases[n].name);
        size_t end = lines.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "INFCHECK stopped early";
        std::string line = lines.substr(at, end - at), out = read_file(dos.c + "/O" + std::to_string(n) + ".BIN");
        at = end + 2;
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", (unsigned)crc32(0, (const Bytef *)out.data(), (uInt)out.size()));
        std::string head = std::to_string(n) + " " + std::to_string(cases[n].expected) + " ";
        if (cases[n].expected == vexo::result_ok) {
            EXPECT_EQ(line, head + std::to_string(4 + refs[n].taken) + " " + crc);
            EXPECT_TRUE(out == refs[n].out) << first_difference(out, refs[n].out, cases[n].matches);
        } else {
            EXPECT_EQ(line.substr(0, head.size()), head) << line;
            EXPECT_EQ(line.substr(line.size() - 8), crc);
            EXPECT_TRUE(out.size() <= refs[n].out.size() && refs[n].out.compare(0, out.size(), out) == 0)
                << first_difference(out, refs[n].out, cases[n].matches);
        }
    }
    EXPECT_EQ(at, lines.size());
}

}  // namespace
