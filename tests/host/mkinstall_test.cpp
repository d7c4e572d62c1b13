// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// mkinstall as its users run it: a build, list, test and extract round trip, the
// layout behind an MZ stub with relocations, the coding methods, every refusal, and
// damaged installers found by test and extract.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <nlohmann/json.hpp>

#include "host/payload_fixture.h"
#include "inspect.h"
#include "payload/crc32.h"
#include "payload/extract.h"
#include "payload/payload.h"
#include "payload/reader.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "printable_path.h"
#include "support/mz_stub.h"
#include "support/test_support.h"
#include "support/tmux.h"

using namespace fixture;
using vexo_test::TempDir;
namespace fs = std::filesystem;

namespace {

uint16_t u16(const std::string &s, size_t at) { return vexo::get_u16((const uint8_t *)s.data() + at); }
uint32_t u32(const std::string &s, size_t at) { return vexo::get_u32((const uint8_t *)s.data() + at); }

// The installer as an older mkinstall or another builder writes it: without the
// integrity trailer behind the terminating record (the footer gives its length).
std::string without_trailer(const std::string &installer) {
    return installer.substr(0, installer.size() - u32(installer, installer.size() - 12));
}

// A local time as a file's modification time.
void set_mtime(const std::string &path, int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&t), 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Writes a file, making the folders it lies in.
void write_in_tree(const std::string &path, const std::string &data) {
    fs::create_directories(fs::path(path).parent_path());
    vexo_test::write_file(path, data);
}

time_t mtime_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

class Mkinstall : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(product);
        vexo_test::write_file(stub, vexo_test::mz_stub(0, 100));
    }

    vexo_test::Run mk(std::vector<std::string> args) {
        args.insert(args.begin(), vexo_test::mkinstall_path());
        return vexo_test::run(args, dir.path());
    }
    // mkinstall with environment settings ("TZ=UTC", ...) in front.
    vexo_test::Run mk_env(std::vector<std::string> env, const std::vector<std::string> &args) {
        env.insert(env.begin(), "/usr/bin/env");
        env.push_back(vexo_test::mkinstall_path());
        env.insert(env.end(), args.begin(), args.end());
        return vexo_test::run(env, dir.path());
    }
    void add(const std::string &name, const std::string &data) { vexo_test::write_file(product + "/" + name, data); }
    // Whether build's temporary output (SETUP.EXE.XXXXXX) appears in dir within 10 s.
    bool temporary_output_appears() {
        for (int i = 0; i < 2000; ++i) {
            for (auto &e : fs::directory_iterator(dir.path()))
                if (e.path().filename().string().rfind("SETUP.EXE.", 0) == 0) return true;
            usleep(5000);
        }
        return false;
    }
    std::vector<std::string> names_in(const std::string &folder) {
        std::vector<std::string> names;
        for (auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A damaged installer: test and extract both fail and say `message`; extract keeps
    // the files `kept`, or creates no DIR at all when `makes_dir` is false.
    void expect_damage_found(const std::string &bytes, const std::string &message,
                             const std::vector<std::string> &kept, bool makes_dir) {
        vexo_test::write_file(dir / "BAD.EXE", bytes);
        vexo_test::Run t = mk({"test", dir / "BAD.EXE"});
        EXPECT_NE(t.status, 0);
        EXPECT_NE(t.err.find(message), std::string::npos) << t.err;
        EXPECT_EQ(t.err.find("runtime error"), std::string::npos) << t.err;  // UBSan's, whose exit status is 1 too
        fs::remove_all(dir / "x");
        vexo_test::Run x = mk({"extract", dir / "BAD.EXE", dir / "x/out"});
        EXPECT_NE(x.status, 0);
        EXPECT_NE(x.err.find(message), std::string::npos) << x.err;
        EXPECT_EQ(x.err.find("runtime error"), std::string::npos) << x.err;
        if (!makes_dir) {
            EXPECT_FALSE(fs::exists(dir / "x"));
            return;
        }
        EXPECT_EQ(names_in(dir / "x/out"), kept);
        EXPECT_EQ(names_in(dir / "x"), std::vector<std::string>{"out"});  // nothing beside it
    }

    TempDir dir;
    std::string product = dir / "product", stub = dir / "stub.exe", out = dir / "SETUP.EXE";
};

// Build, list, test and extract agree, and the same inputs give the same bytes.
TEST_F(Mkinstall, RoundTrip) {
    struct {
        const char *host_name, *dos_name;
        std::string data;
        const char *method;
    } files[] = {
        {"readme.txt", "README.TXT", text_bytes(30000, 1), "LZW"},
        {"RANDOM.BIN", "RANDOM.BIN", random_bytes(20000, 2), "stored"},
        {"Zeros.Dat", "ZEROS.DAT", std::string(16384, '\0'), "LZW"},
        {"one", "ONE", "1", "stored"},
        {"TEXT2.TXT", "TEXT2.TXT", text_bytes(16385, 3), "LZW"},
    };
    size_t total = 0;
    for (const auto &f : files) {
        add(f.host_name, f.data);
        set_mtime(product + "/" + f.host_name, 2024, 2, 29, 13, 45, 59);
        total += f.data.size();
    }
    vexo_test::Run b = mk({"build", "-o", out, "--stub", stub, "--default-dir", "C:\\GAMES\\VEXO", product});
    ASSERT_EQ(b.status, 0) << b.err;

    vexo_test::Run l = mk({"list", out});
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.out.find("Default directory: C:\\GAMES\\VEXO\n"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("Required space:    " + std::to_string((total + 1023) / 1024) + " KB\n"), std::string::npos);
    for (const auto &f : files) {
        SCOPED_TRACE(f.dos_name);
        size_t at = l.out.find(std::string("\n") + f.dos_name + " ");
        ASSERT_NE(at, std::string::npos) << l.out;
        std::string line = l.out.substr(at + 1, l.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(" " + std::to_string(f.data.size()) + "  " + f.method), std::string::npos) << line;
        EXPECT_NE(line.find("2024-02-29 13:45:58"), std::string::npos) << line;  // two-second steps
    }
    EXPECT_EQ(mk({"test", out}).status, 0);

    vexo_test::Run x = mk({"extract", out, dir / "unpacked"});
    ASSERT_EQ(x.status, 0) << x.err;
    for (const auto &f : files) {
        SCOPED_TRACE(f.dos_name);
        EXPECT_TRUE(vexo_test::read_file(dir / "unpacked/" + f.dos_name) == f.data);
        EXPECT_EQ(mtime_of(dir / "unpacked/" + f.dos_name), mtime_of(product + "/" + f.host_name) - 1);
    }
    EXPECT_EQ(mk({"build", "-o", dir / "AGAIN.EXE", "--stub", stub, "--default-dir", "C:\\GAMES\\VEXO", product}).status, 0);
    EXPECT_TRUE(vexo_test::read_file(dir / "AGAIN.EXE") == vexo_test::read_file(out));
    // Rebuilt in place, the older installer in the product folder is left out.
    for (int build = 0; build < 2; ++build) {
        vexo_test::Run r = mk({"build", "-o", product + "/SETUP.EXE", "--stub", stub, "--default-dir", "C:\\GAMES\\VEXO", product});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("SETUP.EXE: is the output file; left out") != std::string::npos, build == 1) << r.err;
        EXPECT_TRUE(vexo_test::read_file(product + "/SETUP.EXE") == vexo_test::read_file(out));
    }
}

// Behind a stub with relocations: its image unchanged, the relocation table moved
// behind the image and pointed at, the payload right after the table.
TEST_F(Mkinstall, PayloadFollowsTheMovedRelocationTable) {
    add("A.TXT", "alpha");
    for (int relocations : {0, 3, 40}) {
        SCOPED_TRACE(relocations);
        std::string s = vexo_test::mz_stub(relocations, 100);
        std::string entries = vexo_test::mz_relocations(relocations);
        size_t image_end = s.size();
        vexo_test::write_file(stub, s + "data behind the image is not part of the program");
        ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
        std::string o = vexo_test::read_file(out);
        ASSERT_GT(o.size(), image_end + entries.size() + 88);
        std::string image = o.substr(0, image_end), expected = s;
        expected[24] = (char)(image_end & 0xFF);
        expected[25] = (char)(image_end >> 8);
        EXPECT_TRUE(image == expected);  // only the table's offset changed
        EXPECT_EQ(u16(o, 6), relocations);
        EXPECT_EQ(u16(o, 24), image_end);
        EXPECT_EQ(o.substr(image_end, entries.size()), entries);
        size_t payload = (size_t)u16(o, 6) * 4 + u16(o, 24);
        EXPECT_EQ(o.substr(payload, 4), "\x59\x19\x31\x64");
        EXPECT_EQ(o.substr(payload + 8, 8), std::string("C:\\VEXO\0", 8));  // the default directory
        // The image DOS loads (by the page counts) ends before the relocation table.
        EXPECT_EQ((size_t)u16(o, 4) * 512 - (u16(o, 2) ? 512 - u16(o, 2) : 0), image_end);
        EXPECT_EQ(mk({"test", out}).status, 0);
    }
}

TEST_F(Mkinstall, MethodsAndSpace) {
    std::string text = text_bytes(40000, 4), random = random_bytes(3000, 5);
    add("TEXT.TXT", text);
    add("RANDOM.BIN", random);
    const std::string own = dir / "own.exe";
    vexo_test::write_file(own, vexo_test::own_stub());
    struct {
        const char *method;
        bool own;
        const char *text_method, *random_method;
    } cases[] = {{"auto", false, "LZW", "stored"}, {"auto", true, "deflate", "stored"}, {"lzw", true, "LZW", "LZW"},
                 {"store", true, "stored", "stored"}, {"deflate", true, "deflate", "deflate"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.own ? " with our own program" : ""));
        ASSERT_EQ(mk({"build", "-o", out, "--stub", c.own ? own : stub, "--method", c.method, "--space", "5000",
                      product})
                      .status,
                  0);
        vexo_test::Run l = mk({"list", out});
        EXPECT_NE(l.out.find("Required space:    5000 KB"), std::string::npos);
        EXPECT_NE(l.out.find("TEXT.TXT          40000  " + std::string(c.text_method)), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("RANDOM.BIN         3000  " + std::string(c.random_method)), std::string::npos) << l.out;
        std::string x = dir / (std::string(c.method) + (c.own ? "-own" : ""));
        ASSERT_EQ(mk({"extract", out, x}).status, 0);
        EXPECT_TRUE(vexo_test::read_file(x + "/TEXT.TXT") == text);
        EXPECT_TRUE(vexo_test::read_file(x + "/RANDOM.BIN") == random);
    }
}

// Auto weighs LZW by greedy's size first where deflate is in play: a file that deflate
// codes smaller than greedy LZW but larger than the look-ahead still comes out LZW,
// as in an installer built with --method lzw, byte for byte.
TEST_F(Mkinstall, AutoWeighsTheLookAheadInACloseCall) {
    // 30,000 letters of seven, evenly drawn: greedy 59,729 bytes of installer, deflate
    // 59,712, the look-ahead 59,693.
    std::string letters(30000, 'a');
    uint64_t x = 1;
    for (char &c : letters) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        c = (char)('a' + (x >> 33) % 7);
    }
    add("LETTERS.TXT", letters);
    const std::string own = dir / "own.exe";
    vexo_test::write_file(own, vexo_test::own_stub());
    auto built = [&](std::vector<std::string> how) {
        std::vector<std::string> args = {"build", "-q", "-o", dir / "X.EXE", "--stub", own};
        args.insert(args.end(), how.begin(), how.end());
        args.push_back(product);
        EXPECT_EQ(mk(args).status, 0);
        return vexo_test::read_file(dir / "X.EXE");
    };
    std::string greedy = built({"--method", "lzw", "--greedy"}), lzw = built({"--method", "lzw"}),
                deflate = built({"--method", "deflate"});
    ASSERT_LT(lzw.size(), deflate.size());  // the close call this test is about
    ASSERT_LT(deflate.size(), greedy.size());
    EXPECT_TRUE(built({}) == lzw);
    EXPECT_TRUE(built({"--greedy"}) == deflate);  // greedy alone: deflate is the smaller
}

// Deflate only in front of our own program: asked for in front of another, refused
// by --method and by a manifest's line, before anything is written. An installer in
// which no file came out as deflate keeps the original format's payload, byte for
// byte as in front of another program; one with deflate data is of the extended
// format, and the same for any --jobs.
TEST_F(Mkinstall, DeflateOnlyForOurOwnProgram) {
    const std::string own = dir / "own.exe";
    vexo_test::write_file(own, vexo_test::own_stub());
    add("RANDOM.BIN", random_bytes(3000, 7));
    vexo_test::write_file(dir / "d.mft", "RANDOM.BIN product/RANDOM.BIN deflate\n");
    vexo_test::Run r = mk({"build", "-q", "-o", out, "--stub", stub, "--method", "deflate", product});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mkinstall: --method deflate: " + stub +
                         " is not this installer's own program, whose reader alone decodes deflate data; use auto, lzw "
                         "or store\n");
    r = mk({"build", "-q", "-o", out, "--stub", stub, "--manifest", dir / "d.mft"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("d.mft:1: " + product + "/RANDOM.BIN: method deflate: " + stub + " is not"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out));
    // Stored in the end: the payload as in front of another program.
    ASSERT_EQ(mk({"build", "-q", "-o", dir / "A.EXE", "--stub", own, product}).status, 0);
    ASSERT_EQ(mk({"build", "-q", "-o", dir / "B.EXE", "--stub", stub, product}).status, 0);
    std::string a = vexo_test::read_file(dir / "A.EXE"), b = vexo_test::read_file(dir / "B.EXE");
    size_t a_payload = (size_t)u16(a, 24) + 4 * u16(a, 6), b_payload = (size_t)u16(b, 24) + 4 * u16(b, 6);
    EXPECT_TRUE(a.substr(a_payload) == b.substr(b_payload));
    EXPECT_EQ(u16(a, a_payload + 2), 0x6431);
    // Deflate data: the extended format, the same bytes for one thread and for eight.
    add("TEXT.TXT", text_bytes(200000, 8));
    ASSERT_EQ(mk({"build", "-q", "-o", dir / "C.EXE", "--stub", own, "--jobs", "1", product}).status, 0);
    ASSERT_EQ(mk({"build", "-q", "-o", dir / "D.EXE", "--stub", own, "--jobs", "8", product}).status, 0);
    std::string c = vexo_test::read_file(dir / "C.EXE");
    EXPECT_EQ(u16(c, a_payload + 2), 0x6432);
    EXPECT_TRUE(c == vexo_test::read_file(dir / "D.EXE"));
    EXPECT_NE(mk({"list", dir / "C.EXE"}).out.find("TEXT.TXT         200000  deflate"), std::string::npos);
    // Coded in pieces of 64 KB, each with the 32 KB before it: one stream all the same.
    ASSERT_EQ(mk({"extract", dir / "C.EXE", dir / "x"}).status, 0);
    EXPECT_TRUE(vexo_test::read_file(dir / "x/TEXT.TXT") == text_bytes(200000, 8));
}

// The coding efforts make installers that test and extract alike, no larger than
// the greedy coder's; the look-ahead one smaller on text.
TEST_F(Mkinstall, CodingEfforts) {
    std::string text = text_bytes(50000, 6) + vexo_test::read_file(VEXO_SOURCE_DIR "/tools/mkinstall/build.cpp");
    add("TEXT.TXT", text);
    std::map<std::string, size_t> sizes;
    for (const char *effort : {"--greedy", "--best", ""}) {
        SCOPED_TRACE(effort);
        std::vector<std::string> args = {"build", "-o", out, "--stub", stub, product};
        if (*effort) args.push_back(effort);
        ASSERT_EQ(mk(args).status, 0);
        EXPECT_EQ(mk({"test", out}).status, 0);
        ASSERT_EQ(mk({"extract", out, dir / ("x" + std::string(effort))}).status, 0);
        EXPECT_TRUE(vexo_test::read_file(dir / ("x" + std::string(effort)) + "/TEXT.TXT") == text);
        sizes[effort] = vexo_test::read_file(out).size();
    }
    EXPECT_LT(sizes[""], sizes["--greedy"]);
    EXPECT_LE(sizes["--best"], sizes[""]);
    vexo_test::Run both = mk({"build", "-o", out, "--stub", stub, "--best", "--greedy", product});
    EXPECT_NE(both.status, 0);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

// Each refusal names what it refuses, exits non-zero and leaves nothing behind (an
// older output stays as it was).
TEST_F(Mkinstall, Refusals) {
    struct {
        const char *name;
        std::function<void(const std::string &)> make;  // fills the product folder
        std::vector<std::string> options;
        const char *message;
        std::string output = "";  // "": out
    } cases[] = {
        {"a folder with no 8.3 name", [](const std::string &p) { write_in_tree(p + "/SUB/Long Folder/B.TXT", "x"); }, {}, "SUB/Long Folder: not a DOS 8.3 name (its name before the extension must have 1 to 8 characters); try LONGFOLD, or name its files in a manifest"},
        {"a manifest's folder with no 8.3 name", [](const std::string &p) { vexo_test::write_file(p + "/M.MFT", "Data\\Levels.Many\\A.TXT  A.TXT\n"); }, {"--manifest", "product/M.MFT"}, "M.MFT:1: \"Data\\Levels.Many\": not a DOS 8.3 name (its extension must have 1 to 3 characters); try Data\\LEVELS.MAN\n"},
        {"a manifest's path with an empty name", [](const std::string &p) { vexo_test::write_file(p + "/M.MFT", "\\DATA\\A.TXT  A.TXT\n"); }, {"--manifest", "product/M.MFT"}, "M.MFT:1: \"\\DATA\\A.TXT\": has an empty name"},
        {"a manifest's path with ..", [](const std::string &p) { vexo_test::write_file(p + "/M.MFT", "DATA\\..\\A.TXT  A.TXT\n"); }, {"--manifest", "product/M.MFT"}, "M.MFT:1: \"DATA\\..\": not a DOS 8.3 name (it names the current or the parent directory)\n"},
        {"a manifest's path with a drive", [](const std::string &p) { vexo_test::write_file(p + "/M.MFT", "C:\\A.TXT  A.TXT\n"); }, {"--manifest", "product/M.MFT"}, "M.MFT:1: \"C:\\A.TXT\": names a drive; a manifest names paths beneath the destination"},
        {"a manifest's path with a slash", [](const std::string &p) { vexo_test::write_file(p + "/M.MFT", "DATA/A.TXT  A.TXT\n"); }, {"--manifest", "product/M.MFT"}, "M.MFT:1: \"DATA/A.TXT\": holds a slash; DOS paths use backslashes"},
        // As DOS compares names: the folder data.txt and the file A.TXT's neighbour DATA.TXT.
        {"a file and a folder of one name", [](const std::string &p) { vexo_test::write_file(p + "/DATA.TXT", "x"); write_in_tree(p + "/data.txt/B.TXT", "x"); }, {}, "/DATA.TXT: a folder and a file both become DATA.TXT; try DATA~1.TXT, or name it in a manifest"},
        {"a manifest's file and a tree's folder", [](const std::string &p) { vexo_test::write_file(p + "/M.MFT", "SUB\\B.TXT  A.TXT\n"); write_in_tree(p + "/sub/b.txt/C.TXT", "x"); }, {"--manifest", "product/M.MFT"}, "/sub/b.txt and product/M.MFT:1: \"SUB\\B.TXT\": a folder and a file both become SUB\\B.TXT; try SUB\\B~1.TXT\n"},
        {"a link in a subfolder", [](const std::string &p) { write_in_tree(p + "/SUB/B.TXT", "x"); ASSERT_EQ(symlink("B.TXT", (p + "/SUB/LINK.TXT").c_str()), 0); }, {}, "/SUB/LINK.TXT: is a symbolic link; build follows no links (put the file or folder it names in its place)"},
        {"a link to a folder", [](const std::string &p) { ASSERT_EQ(symlink("/tmp", (p + "/TMP").c_str()), 0); }, {}, "/TMP: is a symbolic link; build follows no links"},
        {"a link given as a SOURCE", [](const std::string &p) { ASSERT_EQ(symlink("A.TXT", (p + "/L.TXT").c_str()), 0); }, {"product/L.TXT"}, "mkinstall: product/L.TXT: is a symbolic link; build follows no links"},
        {"a folder path of 64 characters", [](const std::string &p) { write_in_tree(p + "/FOLDER01/FOLDER02/FOLDER03/FOLDER04/FOLDER05/FOLDER06/FOLDER07/X/B.TXT", "x"); }, {"--default-dir", "C:\\"}, "/FOLDER07/X: its path beneath the destination, FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\FOLDER05\\FOLDER06\\FOLDER07\\X, has 64 characters, more than the 63 DOS keeps of a current directory\n"},
        {"a long name", [](const std::string &p) { vexo_test::write_file(p + "/LONGFILENAME.TXT", "x"); }, {}, "LONGFILENAME.TXT: not a DOS 8.3 name (its name before the extension must have 1 to 8 characters); try LONGFILE.TXT, or name it in a manifest"},
        {"a long extension", [](const std::string &p) { vexo_test::write_file(p + "/A.TEXT", "x"); }, {}, "A.TEXT: not a DOS 8.3 name (its extension must have 1 to 3 characters); try A.TEX,"},
        {"two dots", [](const std::string &p) { vexo_test::write_file(p + "/A.B.C", "x"); }, {}, "A.B.C: not a DOS 8.3 name (its name holds a character that DOS file names cannot have); try AB.C,"},
        {"a plus sign", [](const std::string &p) { vexo_test::write_file(p + "/A+B.TXT", "x"); }, {}, "A+B.TXT: not a DOS 8.3 name (its name holds a character that DOS file names cannot have); try AB.TXT,"},
        {"a blank", [](const std::string &p) { vexo_test::write_file(p + "/A B", "x"); }, {}, "A B: not a DOS 8.3 name (its name holds a character that DOS file names cannot have); try AB,"},
        {"a device", [](const std::string &p) { vexo_test::write_file(p + "/con.txt", "x"); }, {}, "con.txt: not a DOS 8.3 name (its name is that of a DOS device); try CON_.TXT,"},
        {"another device", [](const std::string &p) { vexo_test::write_file(p + "/COM1", "x"); }, {}, "COM1: not a DOS 8.3 name (its name is that of a DOS device); try COM1_,"},
        {"no letter left to make a name of", [](const std::string &p) { vexo_test::write_file(p + "/+++", "x"); }, {}, "+++: not a DOS 8.3 name (its name holds a character that DOS file names cannot have); name it in a manifest"},
        {"a link to nothing", [](const std::string &p) { ASSERT_EQ(symlink("/nonexistent", (p + "/GONE.TXT").c_str()), 0); }, {}, "GONE.TXT: is a symbolic link; build follows no links"},
        {"an empty file", [](const std::string &p) { vexo_test::write_file(p + "/EMPTY.TXT", ""); }, {}, "EMPTY.TXT: is empty"},
        {"a file of 2 GiB", [](const std::string &p) { vexo_test::write_file(p + "/HUGE.DAT", ""); ASSERT_EQ(truncate((p + "/HUGE.DAT").c_str(), 1LL << 31), 0); }, {}, "HUGE.DAT: is 2 GiB or larger"},
        {"a refused character in the directory", nullptr, {"--default-dir", "C:\\A*B"}, "mkinstall: --default-dir: 'C:\\A*B': it holds the character *\n"},
        {"two backslashes", nullptr, {"--default-dir", "C:\\A\\\\B"}, "two backslashes in a row"},
        {"a second colon", nullptr, {"--default-dir", "C:\\A:B"}, "a colon may only follow the drive letter"},
        {"80 characters", nullptr, {"--default-dir", "C:\\" + std::string(77, 'D')}, "longer than 79 characters"},
        {"a component of 66 characters", nullptr, {"--default-dir", "C:\\" + std::string(66, 'D')}, "longer than 65 characters"},
        {"64 characters of directories", nullptr, {"--default-dir", "C:\\" + std::string(30, 'D') + "\\" + std::string(33, 'E')}, "its directories take more than the 63 characters DOS keeps of a current directory"},
        {"a stub that is no MZ program", [](const std::string &) {}, {"--stub", "product/A.TXT"}, "A.TXT: is not a DOS MZ program"},
        {"a stub that is not a regular file", nullptr, {"--stub", "/dev/null"}, "/dev/null: is not a regular file"},
        {"the output as a source", nullptr, {out}, "SETUP.EXE: is the output file"},
        {"a missing stub", nullptr, {"--stub", "nostub.exe"}, "nostub.exe: cannot be read: No such file or directory"},
        {"a missing output folder", nullptr, {}, "nodir/SETUP.EXE: cannot be written: No such file or directory", dir / "nodir/SETUP.EXE"},
        // Sparse files: refused before anything is read.
        {"an installer of 2 GiB", [](const std::string &p) { for (const char *n : {"/B.DAT", "/C.DAT"}) { vexo_test::write_file(p + n, ""); ASSERT_EQ(truncate((p + n).c_str(), 1LL << 30), 0); } }, {"--method", "store"}, "the installer would have at least 214748"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(product);
        fs::create_directory(product);
        add("A.TXT", "alpha");
        if (c.make) c.make(product);
        vexo_test::write_file(out, "older output");
        std::vector<std::string> args = {"build", "-o", c.output.empty() ? out : c.output};
        bool own_stub = false;
        for (const std::string &o : c.options) own_stub = own_stub || o == "--stub";
        if (!own_stub) args.insert(args.end(), {"--stub", stub});
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(product);
        vexo_test::Run r = mk(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(vexo_test::read_file(out), "older output");
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"SETUP.EXE", "product", "stub.exe"}));
    }
    // Two sources that become the same DOS name.
    fs::create_directory(dir / "other");
    vexo_test::write_file(dir / "other/a.txt", "another alpha");
    fs::remove_all(product);
    fs::create_directory(product);
    add("A.TXT", "alpha");
    vexo_test::Run r = mk({"build", "-o", dir / "NEW.EXE", "--stub", stub, product, dir / "other"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("/A.TXT and " + (dir / "other/a.txt") + ": both become A.TXT; try A~1.TXT, or name it in a manifest"), std::string::npos) << r.err;
    EXPECT_FALSE(vexo_test::file_exists(dir / "NEW.EXE"));
}

// Without --stub the build uses the installer built into mkinstall, or, when it has
// none, says to give one with --stub.
TEST_F(Mkinstall, DefaultStub) {
    add("A.TXT", "alpha");
    bool built_in = mk({"stub", "-o", dir / "BARE.EXE"}).status == 0;
    vexo_test::Run r = mk({"build", "-o", out, product});
    if (built_in) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(mk({"test", out}).status, 0);
    } else {
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("--stub"), std::string::npos) << r.err;
        EXPECT_FALSE(vexo_test::file_exists(out));
    }
}

// Dates outside the DOS range are kept within it, with a note.
TEST_F(Mkinstall, DatesOutsideTheDosRange) {
    add("OLD.TXT", "old");
    set_mtime(product + "/OLD.TXT", 1975, 6, 1, 10, 0, 0);
    vexo_test::Run b = mk({"build", "-o", out, "--stub", stub, product});
    ASSERT_EQ(b.status, 0);
    EXPECT_NE(b.err.find("OLD.TXT: its date lies outside 1980-2107"), std::string::npos) << b.err;
    EXPECT_NE(mk({"list", out}).out.find("1980-01-01 00:00:00"), std::string::npos);
}

// Up to its terminating record a new installer is what older builders wrote, byte for
// byte; the trailer is all that follows. A reader that stops at the terminating record
// (the installer's own) reads it as before, and without its trailer it is an
// installer that carries no checksums.
TEST_F(Mkinstall, PayloadUpToTheTerminatingRecordIsAsBefore) {
    std::string random = random_bytes(1000, 8);
    add("A.TXT", "alpha");
    add("B.BIN", random);
    for (const char *name : {"A.TXT", "B.BIN"}) set_mtime(product + "/" + name, 2024, 2, 29, 13, 45, 58);
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--method", "store", product}).status, 0);
    std::string o = vexo_test::read_file(out);
    uint16_t time = 13 << 11 | 45 << 5 | 29, date = 44 << 9 | 2 << 5 | 29;
    std::string expected;
    put_u16(&expected, 0x1959);
    put_u16(&expected, 0x6431);
    put_u32(&expected, 1);  // KB, the files' total rounded up
    expected += std::string("C:\\VEXO").append(80 - 7, '\0');
    expected += record(5, "A.TXT", 0, time, date) + "alpha" + record(1000, "B.BIN", 0, time, date) + random;
    expected += end_record();
    size_t payload = u16(o, 24), trailer = payload + expected.size();
    EXPECT_TRUE(o.substr(payload, expected.size()) == expected);
    EXPECT_EQ(o.substr(trailer, 8), "VEXO-CRC");
    EXPECT_EQ(o.size() - trailer, 42u + 2 * vexo::trailer_v2_entry_size);
    EXPECT_EQ(u32(o, o.size() - 12), o.size() - trailer);
    EXPECT_EQ(o.substr(o.size() - 8), "VEXO-CRC");

    // The installer's reader, record after record up to the terminating one.
    vexo::host::alias_file("NEW.EXE", out);
    vexo::payload_reader reader;
    ASSERT_TRUE(vexo::open_payload("NEW.EXE", &reader));
    int null_fd = ::open("/dev/null", O_WRONLY);
    std::vector<uint32_t> crcs;
    while (vexo::next_file(&reader) == vexo::result_ok) {
        uint32_t crc;
        EXPECT_EQ(vexo::copy_stored(&reader.in, (int16_t)null_fd, reader.record.size, &crc), vexo::result_ok);
        crcs.push_back(crc);
    }
    EXPECT_EQ(vexo::input_position(&reader.in), (int32_t)trailer);
    EXPECT_EQ(crcs, (std::vector<uint32_t>{vexo::crc32_add(0, (const uint8_t *)"alpha", 5),
                                           vexo::crc32_add(0, (const uint8_t *)random.data(), 1000)}));
    ::close(null_fd);
    vexo::close_payload(&reader);

    vexo_test::write_file(dir / "OLD.EXE", without_trailer(o));
    vexo_test::Run l = mk({"list", dir / "OLD.EXE"}), t = mk({"test", dir / "OLD.EXE"});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_NE(l.out.find("Checksums:         none checked: it carries no checksums"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("A.TXT                 5  stored           5  -         2024-02-29 13:45:58"), std::string::npos) << l.out;
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("2 files ok; it carries no checksums, so only its structure was checked"), std::string::npos);
    l = mk({"list", out});
    char line[100];
    snprintf(line, sizeof line, "B.BIN              1000  stored        1000  %08X  2024-02-29 13:45:58", crcs[1]);
    EXPECT_NE(l.out.find(line), std::string::npos) << l.out;
    EXPECT_NE(mk({"test", out}).out.find("2 files ok, each checked against its CRC-32"), std::string::npos);
}

// A product with folders: a tree of three levels with an empty folder, mixed with a
// manifest's paths, is one installer of the second magic whose records come in the
// tree's pre-order (each folder's record, its files, then its folders), folders of one
// name from both merged, each folder's record its depth and date with no data behind
// it, and the trailer holding a copy of every record. Read from the bytes themselves.
TEST_F(Mkinstall, ProductWithFolders) {
    add("A.TXT", "alpha");
    write_in_tree(product + "/data/B.DAT", "bravo");
    write_in_tree(product + "/data/Levels/C.LVL", "charlie");
    fs::create_directory(product + "/EMPTY");
    write_in_tree(dir / "extra/d.lvl", "delta");
    write_in_tree(dir / "extra/s.wav", "sierra");
    write_in_tree(dir / "extra/readme", "readme");
    // The manifest's lines come first, in their order; its DATA\LEVELS is the tree's.
    vexo_test::write_file(dir / "files.mft", "README.TXT  extra/readme\n"
                                             "data\\LEVELS\\D.LVL  extra/d.lvl\n"
                                             "SOUND\\S.WAV  extra/s.wav\n");
    for (const char *f : {"product/A.TXT", "product/data/B.DAT", "product/data/Levels/C.LVL", "extra/d.lvl", "extra/s.wav", "extra/readme"})
        set_mtime(dir / f, 2024, 2, 29, 13, 45, 58);
    set_mtime(product + "/data", 2001, 2, 3, 4, 5, 6);
    set_mtime(product + "/data/Levels", 2002, 3, 4, 5, 6, 8);
    set_mtime(product + "/EMPTY", 2003, 4, 5, 6, 7, 10);
    set_mtime(dir / "files.mft", 1999, 12, 31, 23, 59, 58);  // the date of the folder it alone implies
    vexo_test::Run b = mk({"build", "-v", "-o", out, "--stub", stub, "--method", "store", "--manifest", dir / "files.mft", product});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(b.out.find("DATA\\LEVELS\\C.LVL\n"), std::string::npos) << b.out;  // -v names each file by its path

    auto stamp = [](int y, int mo, int d, int h, int mi, int s) {
        return std::make_pair((uint16_t)(h << 11 | mi << 5 | s / 2), (uint16_t)((y - 1980) << 9 | mo << 5 | d));
    };
    auto file = stamp(2024, 2, 29, 13, 45, 58);
    struct expected_record {
        std::string name;
        int32_t size;  // a folder's: its depth
        bool folder;
        std::pair<uint16_t, uint16_t> stamp;
        std::string data;
    } records[] = {
        {"README.TXT", 6, false, file, "readme"},
        {"A.TXT", 5, false, file, "alpha"},
        {"DATA", 1, true, stamp(2001, 2, 3, 4, 5, 6), ""},
        {"B.DAT", 5, false, file, "bravo"},
        {"LEVELS", 2, true, stamp(2002, 3, 4, 5, 6, 8), ""},
        {"D.LVL", 5, false, file, "delta"},
        {"C.LVL", 7, false, file, "charlie"},
        {"SOUND", 1, true, stamp(1999, 12, 31, 23, 59, 58), ""},
        {"S.WAV", 6, false, file, "sierra"},
        {"EMPTY", 1, true, stamp(2003, 4, 5, 6, 7, 10), ""},
    };
    std::string o = vexo_test::read_file(out), expected;
    put_u16(&expected, 0x1959);
    put_u16(&expected, 0x6432);
    put_u32(&expected, 1 + 4 * 4);  // KB: the files' total rounded up, and a cluster a folder
    expected += std::string("C:\\VEXO").append(80 - 7, '\0');
    std::vector<size_t> at;
    for (const expected_record &r : records) {
        at.push_back(expected.size());
        expected += record(r.size, r.name, r.folder ? 0x80 : 0, r.stamp.first, r.stamp.second) + r.data;
    }
    expected += end_record();
    size_t payload = u16(o, 24), trailer = payload + expected.size();
    EXPECT_TRUE(o.substr(payload, expected.size()) == expected);
    // The trailer: an entry for every record, folders' with CRC-32 0, each a copy of
    // the record where its offset says.
    ASSERT_EQ(o.substr(trailer, 8), "VEXO-CRC");
    EXPECT_EQ(u16(o, trailer + 8), 2);
    ASSERT_EQ(u32(o, trailer + 10), std::size(records));
    EXPECT_EQ(u32(o, trailer + 14), expected.size());
    for (size_t i = 0; i < std::size(records); ++i) {
        SCOPED_TRACE(records[i].name);
        size_t entry = trailer + 26 + i * vexo::trailer_v2_entry_size;
        EXPECT_EQ(u32(o, entry), at[i]);
        const std::string &data = records[i].data;
        EXPECT_EQ(u32(o, entry + 4), vexo::crc32_add(0, (const uint8_t *)data.data(), (uint32_t)data.size()));
        EXPECT_TRUE(o.substr(entry + 8, 22) == expected.substr(at[i], 22));
    }
    EXPECT_EQ(o.size(), trailer + 42 + std::size(records) * vexo::trailer_v2_entry_size);

    // Coded on threads, the records keep their order, each where its entry says.
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--method", "lzw", "--jobs", "3", "--manifest", dir / "files.mft", product}).status, 0);
    o = vexo_test::read_file(out);
    size_t end = o.size() - u32(o, o.size() - 12);
    ASSERT_EQ(u32(o, end + 10), std::size(records));
    for (size_t i = 0; i < std::size(records); ++i) {
        SCOPED_TRACE(records[i].name);
        size_t entry = end + 26 + i * vexo::trailer_v2_entry_size, record_at = payload + u32(o, entry);
        EXPECT_TRUE(o.substr(record_at, 22) == o.substr(entry + 8, 22));
        EXPECT_EQ(o.substr(record_at + 4, records[i].name.size() + 1), records[i].name + std::string(1, '\0'));
        EXPECT_EQ((uint8_t)o[record_at + 17], records[i].folder ? 0x80 : 1);
        if (records[i].folder && i + 1 < std::size(records)) {  // nothing behind a folder's record
            EXPECT_EQ(u32(o, entry + vexo::trailer_v2_entry_size), u32(o, entry) + 22);
        }
    }

    // --date dates the folders too; SOURCE_DATE_EPOCH clamps theirs as it does files'.
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--date", "1994-06-01 10:00:00", "--manifest", dir / "files.mft", product}).status, 0);
    o = vexo_test::read_file(out);
    auto ten = stamp(1994, 6, 1, 10, 0, 0);
    EXPECT_EQ(u16(o, payload + 88 + 22 + 6 + 22 + 5 + vexo::file_record_time), ten.first);  // DATA
    EXPECT_EQ(u16(o, payload + 88 + 22 + 6 + 22 + 5 + vexo::file_record_date), ten.second);
    ASSERT_EQ(mk_env({"TZ=UTC", "SOURCE_DATE_EPOCH=946684800"}, {"build", "-o", out, "--stub", stub, "--method", "store", product}).status, 0);
    o = vexo_test::read_file(out);
    size_t empty_record = payload + 88 + 22 + 5;  // behind A.TXT: host names in byte order, EMPTY before data
    EXPECT_EQ(o.substr(empty_record + 4, 6), "EMPTY" + std::string(1, '\0'));
    EXPECT_EQ(u16(o, empty_record + vexo::file_record_time), stamp(2000, 1, 1, 0, 0, 0).first) << "clamped to 2000-01-01";
    EXPECT_EQ(u16(o, empty_record + vexo::file_record_date), stamp(2000, 1, 1, 0, 0, 0).second);
}

// The deepest folder's path beneath the destination may take DOS's 63 characters of a
// current directory, and together with the default directory's (after the drive and
// first backslash, and a backslash between) no more: else the build is refused, a
// usage error that names both.
TEST_F(Mkinstall, DeepestFolderAndTheDefaultDirectory) {
    const std::string deep53 = "FOLDER01/FOLDER02/FOLDER03/FOLDER04/FOLDER05/FOLDER06";  // 53 characters
    struct {
        const char *name;
        std::string path;  // of the deepest folder, with slashes
        const char *default_dir;
        int status;
        std::string said;
    } cases[] = {
        {"63 characters beneath the root", deep53 + "/FOLDER7/X", "C:\\", 0, ""},
        {"64 characters beneath the root", deep53 + "/FOLDER7/XY", "C:\\", 1, "/FOLDER7/XY: its path beneath the destination, FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\FOLDER05\\FOLDER06\\FOLDER7\\XY, has 64 characters, more than the 63 DOS keeps of a current directory\n"},
        {"58 and C:\\VEXO: 63", deep53 + "/FOLD", "C:\\VEXO", 0, ""},
        {"59 and C:\\VEXO: 64", deep53 + "/FOLDE", "C:\\VEXO\\", 2,
         "mkinstall: --default-dir: 'C:\\VEXO\\': leaves no room for the product's deepest folder FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\FOLDER05\\FOLDER06\\FOLDE: together they take 64 characters, more than the 63 DOS keeps of a current directory (drive and first backslash not counted)\n"},
        {"a relative default directory", deep53 + "/FOLDER7", "AB", 2, "'AB': leaves no room for the product's deepest folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(product);
        fs::remove(out);
        fs::create_directories(product + "/" + c.path);
        add("CONFIG.EXE", "MZ");
        vexo_test::Run r = mk({"build", "-o", out, "--stub", stub, "--default-dir", c.default_dir, product});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// Damage that only the integrity trailer shows: test names the file and how; extract
// creates nothing when the header or a record is damaged (as the installer does),
// and removes a file whose content fails its CRC-32 while keeping the others.
// A folder's record damaged in the payload (its copy sound): extract passes it over and
// goes on by the trailer, each file behind it made in its own folder or not at all,
// never in the folder in front of it.
TEST_F(Mkinstall, FilesBehindADamagedFolderRecordStayOutOfOtherFolders) {
    fs::create_directories(product + "/DATA");
    add("A.TXT", "alpha");
    add("DATA/B.TXT", "beta");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    std::string bytes = vexo_test::read_file(out);
    size_t payload = u16(bytes, 24), folder = bytes.find(std::string("DATA\0", 5), payload);
    ASSERT_NE(folder, std::string::npos);
    bytes[folder + 1] ^= 0x01;  // "D@TA"
    vexo_test::write_file(dir / "BAD.EXE", bytes);
    vexo_test::Run x = mk({"extract", dir / "BAD.EXE", dir / "x"});
    EXPECT_EQ(x.status, 1);
    EXPECT_NE(x.err.find("is not its copy in the integrity trailer"), std::string::npos) << x.err;
    EXPECT_EQ(vexo_test::read_file(dir / "x/A.TXT"), "alpha");
    EXPECT_FALSE(fs::exists(dir / "x/B.TXT"));
}

TEST_F(Mkinstall, ChecksumsFindDamage) {
    add("FIRST.TXT", "first");
    add("SECOND.TXT", text_bytes(50000, 6));
    add("THIRD.BIN", random_bytes(3000, 7));
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    std::string good = vexo_test::read_file(out);
    size_t payload = u16(good, 24), first = payload + 88, second = first + 22 + 5;
    size_t trailer = good.size() - u32(good, good.size() - 12);
    ASSERT_EQ(good.substr(second + 4, 10), "SECOND.TXT");
    ASSERT_EQ(good[second + 17], 1);  // LZW
    auto flipped = [&](size_t at, uint8_t bits) {
        std::string b = good;
        b[at] = (char)(b[at] ^ bits);
        return b;
    };
    const std::vector<std::string> all = {"FIRST.TXT", "SECOND.TXT", "THIRD.BIN"};
    struct {
        const char *name;
        std::string bytes;
        const char *message;
        std::vector<std::string> kept;  // by extract; none and no DIR when it refuses at once
    } cases[] = {
        {"a byte of a stored file", flipped(first + 22 + 2, 0x20), "file FIRST.TXT is damaged: its content does not match its CRC-32", {"SECOND.TXT", "THIRD.BIN"}},
        // The stream's first code is a literal: another byte, decoded as well as before.
        {"LZW data that still decodes", flipped(second + 22, 0x01), "file SECOND.TXT is damaged: its content does not match its CRC-32", {"FIRST.TXT", "THIRD.BIN"}},
        // A damaged record or header: the trailer still gives every other file's place
        // and checksum, and those files are written.
        {"a name", flipped(second + 4 + 5, 'D' ^ 'X'), "file \"SECONX.TXT\" is damaged: its record (name, size, method, date and time) is not its copy in the integrity trailer", {"FIRST.TXT", "THIRD.BIN"}},
        {"a date", flipped(first + 20, 0x01), "file \"FIRST.TXT\" is damaged: its record", {"SECOND.TXT", "THIRD.BIN"}},
        {"the header", flipped(payload + 8 + 3, 0x01), "damaged: its install header does not match its CRC-32", all},
        {"the trailer", flipped(trailer + 26 + 8, 0x80), "damaged: its integrity trailer does not match its own CRC-32", {}},
        {"the trailer's length", flipped(good.size() - 12, 12), "damaged: its integrity trailer", {}},
        {"a trailer cut short", good.substr(0, good.size() - 5), "damaged: its integrity trailer is cut short", all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_damage_found(c.bytes, c.message, c.kept, !c.kept.empty());
    }
    // test ends with the count of each: two files damaged, one whole.
    std::string two = flipped(first + 22 + 2, 0x20);
    size_t third = payload + u32(good, trailer + vexo::trailer_head_size + 2 * vexo::trailer_v2_entry_size);
    two[third + 22 + 100] ^= 0x01;
    vexo_test::write_file(dir / "TWO.EXE", two);
    vexo_test::Run t = mk({"test", dir / "TWO.EXE"});
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.out, dir / "TWO.EXE" + ": 1 file ok, 2 damaged\n") << t.err;
}

// Trailers that lie with values near the limits of 32-bit offsets and lengths, their
// CRC-32s made anew so that only the checks behind them can tell: list, test and
// extract each name the damage, extract writes nothing when it is found before the
// data, and no sum of an offset and a position overflows (the sanitizer build aborts).
TEST_F(Mkinstall, TrailersLyingNearTheLimits) {
    add("A.TXT", "alpha");
    add("B.TXT", text_bytes(40000, 4));
    add("C.TXT", "gamma");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--method", "lzw", product}).status, 0);
    std::string good = vexo_test::read_file(out);
    size_t payload = u16(good, 24);
    trailer_place t = trailer_of(good);
    auto entry = [&](int index) { return t.start + vexo::trailer_head_size + index * vexo::trailer_v2_entry_size; };
    const char *out_of_place = "damaged: the record of file ";
    struct {
        const char *name;
        size_t at;
        uint32_t value;
        int resealed;  // -2: not at all (the footer is not under the CRC), -1: the trailer, else that record too
        const char *message;
        std::vector<std::string> kept;
    } cases[] = {
        {"the first record's offset near 2^31", entry(0), 0x7FFFFFF0, -1, out_of_place, {}},
        {"a record's offset 2^31", entry(1), 0x80000000, -1, out_of_place, {}},
        {"a record's offset 2^32 - 1", entry(2), 0xFFFFFFFF, -1, out_of_place, {}},
        {"a count of 2^32 - 1", t.start + vexo::trailer_head_count, 0xFFFFFFFF, -1, "does not fit the payload in front of it", {}},
        {"a payload length of 2^31 - 1", t.start + vexo::trailer_head_payload_length, 0x7FFFFFFF, -1, "does not fit the payload in front of it", {}},
        {"a trailer length of 2^31", good.size() - vexo::trailer_footer_size, 0x80000000, -2, "has a length that does not fit the file", {}},
        {"a trailer length of 2^32 - 1", good.size() - vexo::trailer_footer_size, 0xFFFFFFFF, -2, "has a length that does not fit the file", {}},
        {"a file's size 2^31 - 1", payload + u32(good, entry(1)), 0x7FFFFFFF, 1, "file B.TXT is damaged", {"A.TXT", "C.TXT"}},
        {"a file's size -2^31", payload + u32(good, entry(0)), 0x80000000, 0, "file A.TXT is damaged: its size is negative", {"B.TXT", "C.TXT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        set_u32(&bytes, c.at, c.value);
        if (c.resealed >= -1) reseal_trailer(&bytes, payload, c.resealed);
        expect_damage_found(bytes, c.message, c.kept, !c.kept.empty());
        // list walks on past the damage to its totals.
        vexo_test::Run l = mk({"list", dir / "BAD.EXE"}), j = mk({"list", "--json", dir / "BAD.EXE"});
        for (const vexo_test::Run *r : {&l, &j}) {
            EXPECT_EQ(r->status, 1) << r->err;
            EXPECT_NE(r->err.find(c.message), std::string::npos) << r->err;
            EXPECT_EQ(r->err.find("runtime error"), std::string::npos) << r->err;
        }
        EXPECT_NE(l.out.find(" packed\n"), std::string::npos) << l.out;
        EXPECT_TRUE(nlohmann::json::accept(j.out)) << j.out;
    }
}

// test and extract find damage and say which file; extract removes a damaged file and
// refuses a record the installer would get wrong: a name that is not a DOS 8.3 name,
// not in upper case or that of an earlier file in any case, or a date or
// time out of range.
TEST_F(Mkinstall, DamagedInstallers) {
    std::string text = text_bytes(50000, 6);
    add("FIRST.TXT", "first");
    add("SECOND.TXT", text);
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    // Without checksums: the structure's own checks find the damage.
    std::string good = without_trailer(vexo_test::read_file(out));
    size_t payload = u16(good, 24) + 88, second = payload + 22 + 5;  // FIRST.TXT's record and data
    ASSERT_EQ(good.substr(second + 4, 10), "SECOND.TXT");
    std::string bad_code = good;
    bad_code[second + 22] = '\xFF';
    bad_code[second + 23] = '\x01';
    // `good` with `field` put at `at`.
    auto with = [&](size_t at, const std::string &field) { return std::string(good).replace(at, field.size(), field); };
    auto stamp = [](uint16_t time, uint16_t date) {
        std::string s;
        put_u16(&s, time);
        put_u16(&s, date);
        return s;
    };
    size_t first_stamp = payload + 18;
    uint16_t day = 44 << 9 | 3 << 5 | 1, noon = 12 << 11;  // 2024-03-01 12:00:00
    struct {
        const char *name;
        std::string bytes;
        const char *message;
        std::vector<std::string> kept;  // files extract leaves in place
        bool makes_dir = true;          // extract finds a payload and creates its DIR
    } cases[] = {
        {"LZW data cut short", good.substr(0, second + 22 + 1000), "file SECOND.TXT is damaged: its compressed data ends early", {"FIRST.TXT"}},
        {"a code that cannot occur", bad_code, "file SECOND.TXT is damaged: its compressed data holds a code that cannot occur", {"FIRST.TXT"}},
        {"no terminating record", good.substr(0, good.size() - 22), "the payload ends before its terminating record", {"FIRST.TXT", "SECOND.TXT"}},
        {"an unsafe name", with(payload + 4, std::string("..\\EVIL\0", 8)), "file \"..\\EVIL\": its name is not a DOS 8.3 name", {"SECOND.TXT"}},
        {"wildcards", with(payload + 4, std::string("*.*\0", 4)), "file \"*.*\": its name is not a DOS 8.3 name", {"SECOND.TXT"}},
        {"no 8.3 name", with(payload + 4, std::string("...\0", 4)), "file \"...\": its name is not a DOS 8.3 name", {"SECOND.TXT"}},
        {"a lower-case name", with(payload + 4, "first.txt"), "file \"first.txt\": its name is not in upper case", {"SECOND.TXT"}},
        {"a name met before in another case", with(second + 4, std::string("first.txt\0", 10)), "file \"first.txt\": its name is that of an earlier file", {"FIRST.TXT"}},
        {"month 13", with(first_stamp, stamp(noon, 44 << 9 | 13 << 5 | 1)), "file \"FIRST.TXT\": its date has month 13", {"SECOND.TXT"}},
        {"day 0", with(first_stamp, stamp(noon, 44 << 9 | 3 << 5)), "file \"FIRST.TXT\": its date has day 0", {"SECOND.TXT"}},
        {"hour 24", with(first_stamp, stamp(24 << 11, day)), "file \"FIRST.TXT\": its time has hour 24", {"SECOND.TXT"}},
        {"second 60", with(first_stamp, stamp(12 << 11 | 30, day)), "file \"FIRST.TXT\": its time has second 60", {"SECOND.TXT"}},
        {"no payload", good.substr(0, u16(good, 24)), "holds no installer payload", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_damage_found(c.bytes, c.message, c.kept, c.makes_dir);
    }
    // Data that runs past 2 GiB lies beyond the installer's signed 32-bit file
    // positions: a stored file of 0x7FFFFFF0 bytes, sparse, then the terminating record.
    std::string huge = good.substr(0, payload);
    put_u32(&huge, 0x7FFFFFF0);
    huge += good.substr(payload + 4, 18);
    huge[payload + 17] = 0;  // stored
    vexo_test::write_file(dir / "HUGE.EXE", huge);
    ASSERT_EQ(truncate((dir / "HUGE.EXE").c_str(), (off_t)huge.size() + 0x7FFFFFF0 + 22), 0);
    vexo_test::Run t = mk({"test", dir / "HUGE.EXE"});
    EXPECT_NE(t.status, 0);
    EXPECT_NE(t.err.find("file FIRST.TXT is damaged: its data runs past the 2 GiB"), std::string::npos) << t.err;
    // Deflate data, in front of our own program: a block of type 3 (its first byte's
    // bits 1 and 2), and the same installer without its trailer, which the extended
    // format needs.
    vexo_test::write_file(stub, vexo_test::own_stub());
    ASSERT_EQ(mk({"build", "-q", "-o", out, "--stub", stub, "--method", "deflate", product}).status, 0);
    std::string deflated = vexo_test::read_file(out);
    size_t data = u16(deflated, 24) + 88 + 22 + 7 + 22;  // FIRST.TXT's record and 7 bytes of deflate data
    ASSERT_EQ(deflated.substr(data - 18, 10), "SECOND.TXT");
    deflated[data] = (char)(deflated[data] | 0x06);
    expect_damage_found(deflated, "file SECOND.TXT is damaged: its deflate data holds a block of an unknown type",
                        {"FIRST.TXT"}, true);
    std::string bare = without_trailer(vexo_test::read_file(out)).replace(32, 24, std::string(24, '\0'));  // no locator
    expect_damage_found(bare, "it may hold folders or deflate data but has no integrity trailer", {}, false);
}

// extract --overwrite replaces only writable regular files of DIR; anything else in the way of
// a file (a link, even to a file outside, a read-only file, which root could write,
// a directory, a FIFO) is refused by name and left as it was, and the other files
// are still extracted.
TEST_F(Mkinstall, ExtractOverwritesOnlyWritableFiles) {
    add("A.TXT", "alpha");
    add("B.TXT", "beta");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    std::string victim = dir / "victim", target = dir / "x/A.TXT";
    struct {
        const char *name;
        std::function<void()> make;  // puts something at x/A.TXT
        const char *message;         // "": A.TXT is replaced
    } cases[] = {
        {"an older file", [&] { vexo_test::write_file(target, "older"); }, ""},
        {"a link to a file outside", [&] { ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0); }, "x/A.TXT: is a symbolic link; not extracted"},
        {"a dangling link", [&] { ASSERT_EQ(symlink((dir / "nothing").c_str(), target.c_str()), 0); }, "x/A.TXT: is a symbolic link; not extracted"},
        {"a hard link to a file outside", [&] { ASSERT_EQ(link(victim.c_str(), target.c_str()), 0); }, "x/A.TXT: has other hard links"},
        {"a read-only file", [&] { vexo_test::write_file(target, "older"); chmod(target.c_str(), 0444); }, "x/A.TXT: is read-only; not extracted"},
        {"a directory", [&] { fs::create_directory(target); }, "x/A.TXT: exists and is not a regular file; not extracted"},
        {"a FIFO", [&] { mkfifo(target.c_str(), 0644); }, "x/A.TXT: exists and is not a regular file; not extracted"},
        {"a hard link to the installer", [&] { ASSERT_EQ(link(out.c_str(), target.c_str()), 0); }, "x/A.TXT: is the installer being read; not extracted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "x");
        fs::create_directory(dir / "x");
        vexo_test::write_file(victim, "victim");
        c.make();
        std::string before = fs::is_regular_file(target) ? vexo_test::read_file(target) : "";
        vexo_test::Run x = mk({"extract", "--overwrite", out, dir / "x"});
        EXPECT_EQ(vexo_test::read_file(victim), "victim");
        EXPECT_FALSE(fs::exists(dir / "nothing"));
        EXPECT_EQ(vexo_test::read_file(dir / "x/B.TXT"), "beta");
        if (*c.message) {
            EXPECT_NE(x.status, 0);
            EXPECT_NE(x.err.find(c.message), std::string::npos) << x.err;
            if (!before.empty()) {
                EXPECT_EQ(vexo_test::read_file(target), before);
            }
        } else {
            EXPECT_EQ(x.status, 0) << x.err;
            EXPECT_EQ(vexo_test::read_file(target), "alpha");
        }
    }
    // The installer itself in DIR, under a product file's name: read by that name or
    // through a link from elsewhere, it stays whole, and the other files are written.
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "by its name");
        fs::remove_all(dir / "x");
        fs::create_directory(dir / "x");
        fs::copy_file(out, target);
        fs::remove(dir / "INST.EXE");
        if (through_link) fs::create_symlink(target, dir / "INST.EXE");
        vexo_test::Run x = mk({"extract", "--overwrite", through_link ? dir / "INST.EXE" : target, dir / "x"});
        EXPECT_EQ(x.status, 1);
        EXPECT_NE(x.err.find("x/A.TXT: is the installer being read; not extracted"), std::string::npos) << x.err;
        EXPECT_TRUE(vexo_test::read_file(target) == vexo_test::read_file(out));
        EXPECT_EQ(vexo_test::read_file(dir / "x/B.TXT"), "beta");
    }
}

// A source put in another's place between the look at the sources and the read: a
// FIFO without a writer, a link to an endless device or a file of another size is
// refused by name at once (no wait, no endless read), and nothing is left behind.
// strace holds the read's open of the source back until the swap is done.
TEST_F(Mkinstall, SourceSwappedAfterTheLook) {
    if (vexo_test::run({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
    std::string source = product + "/A.BIN";
    struct {
        const char *name;
        std::function<void()> swap;
        const char *message;
    } cases[] = {
        {"a FIFO", [&] { mkfifo(source.c_str(), 0644); }, "A.BIN: is not a regular file"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", source); }, "A.BIN: is not a regular file"},
        {"a longer file", [&] { vexo_test::write_file(source, random_bytes(40001, 9)); }, "A.BIN: changed while it was read"},
        {"a shorter file", [&] { vexo_test::write_file(source, "short"); }, "A.BIN: changed while it was read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(product);
        fs::create_directory(product);
        add("A.BIN", random_bytes(40000, 9));
        vexo_test::Run r;
        std::thread build([&] {
            // The source's first open is the look; the second, held back a second, the read.
            r = vexo_test::run({"/usr/bin/timeout", "60", "/usr/bin/strace", "-o", "/dev/null", "-P", source, "-e", "trace=openat",
                                "-e", "inject=openat:delay_enter=1000000:when=2", vexo_test::mkinstall_path(),
                                "build", "-o", out, "--stub", stub, source});
        });
        // The temporary output appears once every source has been looked at.
        EXPECT_TRUE(temporary_output_appears());
        fs::remove(source);
        c.swap();
        build.join();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"product", "stub.exe"}));
    }
}

// A source that grows while it is read (appended to, as a log is) is refused by name,
// not packed cut short, and nothing is left behind. strace holds each read of the
// source back, so that the bytes are appended between its first read and its last.
TEST_F(Mkinstall, SourceGrowingWhileItIsRead) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    std::string source = product + "/A.BIN";
    add("A.BIN", random_bytes(40000, 9));  // three blocks: three reads
    vexo_test::Run r;
    std::thread build([&] {
        r = vexo_test::run({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/timeout", "60", "/usr/bin/strace",
                            "-o", "/dev/null", "-P", source, "-e", "trace=pread64", "-e",
                            "inject=pread64:delay_exit=300000", vexo_test::mkinstall_path(), "build", "-o", out,
                            "--stub", stub, source});
    });
    // The temporary output appears once every source has been looked at; the first
    // read follows at once.
    EXPECT_TRUE(temporary_output_appears());
    usleep(100000);
    {
        std::ofstream grow(source, std::ios::binary | std::ios::app);
        grow << std::string(5000, 'g');
    }
    build.join();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("A.BIN: changed while it was read"), std::string::npos) << r.err;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"product", "stub.exe"}));
}

// The builder writes the same bytes as it did when it held every file and the whole
// installer in memory (sizes and CRC-32s of those outputs), on one thread or many:
// the sample product, and a product of many small files, a file LZW does not shrink
// and files of many blocks, under each method and effort. A deliberate change of the
// coder or of the trailer changes these figures (the trailer's copies of the records
// made each 18 bytes a file more).
TEST_F(Mkinstall, SameBytesAsTheBuilderThatHeldEverything) {
    for (int i = 0; i < 150; ++i) add("S" + std::to_string(i) + ".TXT", text_bytes(64 + 13 * (size_t)i, (uint32_t)i));
    std::string log;
    for (int i = 0; log.size() < 100000; ++i) log += "12:00:" + std::to_string(i % 60) + " job " + std::to_string(i * 7 % 13) + " done\n";
    add("TEXT.TXT", text_bytes(200000, 300) + log);
    add("RANDOM.BIN", random_bytes(70000, 301));
    add("ZEROS.DAT", std::string(40000, '\0'));
    struct {
        std::vector<std::string> options;
        size_t size;
        uint32_t crc;
    } cases[] = {
        {{"--stub", stub, vexo_test::source_path("samples/product")}, 7982, 0xEE0C63FE},
        {{"--stub", stub, product}, 169600, 0xF53DBDFB},
        {{"--stub", stub, "--method", "lzw", product}, 194847, 0xE9E16159},
        {{"--stub", stub, "--method", "store", product}, 573129, 0x46AB7300},
        {{"--stub", stub, "--greedy", product}, 175816, 0x40185E20},
        {{"--stub", stub, "--best", product}, 167405, 0x9209A7EF},
    };
    for (const auto &c : cases) {
        for (bool one_cpu : {false, true}) {
            SCOPED_TRACE(c.options.back() + " " + c.options[c.options.size() - 2] + (one_cpu ? ", one CPU" : ""));
            std::vector<std::string> args = {vexo_test::mkinstall_path(), "build", "-o", out, "--date", "2001-02-03 04:05:06"};
            if (one_cpu) args.insert(args.begin(), {"/usr/bin/taskset", "-c", "0"});
            args.insert(args.end(), c.options.begin(), c.options.end());
            vexo_test::Run r = vexo_test::run(args, dir.path());
            ASSERT_EQ(r.status, 0) << r.err;
            std::string o = vexo_test::read_file(out);
            EXPECT_EQ(o.size(), c.size);
            EXPECT_EQ(vexo::crc32_add(0, (const uint8_t *)o.data(), (uint32_t)o.size()), c.crc);
        }
    }
}

// A default directory is stored in capitals, as DOS keeps it; one with a directory
// name DOS does not take as it is written (no 8.3 name, a device's, a blank, "."),
// which the installer's editor would refuse too, is a usage error.
TEST_F(Mkinstall, DefaultDirectories) {
    add("A.TXT", "alpha");
    add("CONFIG.EXE", "MZ");
    struct {
        const char *dir;
        const char *stored;   // as `list` shows it; nullptr: refused
        const char *refusal;  // a part of what is said then
    } cases[] = {
        {"C:\\GAMES\\VEXO\\", "C:\\GAMES\\VEXO\\", ""},
        {"VEXO", "VEXO", ""},
        {"C:\\", "C:\\", ""},
        {"c:\\games\\vexo", "C:\\GAMES\\VEXO", ""},
        {"C:\\CON", nullptr, "'C:\\CON': \"CON\" is no directory name DOS takes (its name is that of a DOS device)"},
        {"C:\\GAMES\\ VEXO", nullptr, "'C:\\GAMES\\ VEXO': \" VEXO\" is no directory name DOS takes (its name holds a character"},
        {"C:\\MY GAMES", nullptr, "\"MY GAMES\" is no directory name DOS takes"},
        {"C:\\GAMES\\..\\VEXO", nullptr, "\"..\" is no directory name DOS takes (it names the current or the parent directory)"},
        {"C:\\.", nullptr, "\".\" is no directory name DOS takes"},
        {"c:\\longname1", nullptr, "'C:\\LONGNAME1': \"LONGNAME1\" is no directory name DOS takes (its name before the extension must have 1 to 8 characters)"},
        {"C:\\VEXO.DATA", nullptr, "\"VEXO.DATA\" is no directory name DOS takes (its extension must have 1 to 3 characters)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir);
        vexo_test::Run b = mk({"build", "-o", out, "--stub", stub, "--default-dir", c.dir, product});
        if (!c.stored) {
            EXPECT_EQ(b.status, 2);
            EXPECT_EQ(b.err.rfind("mkinstall: --default-dir: '", 0), 0u) << b.err;
            EXPECT_NE(b.err.find(c.refusal), std::string::npos) << b.err;
            continue;
        }
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(b.err, "");
        EXPECT_NE(mk({"list", out}).out.find(std::string("Default directory: ") + c.stored + "\n"), std::string::npos);
    }
}

// A product file with the name the installer is written under, as DOS compares names
// (a host file's name or a manifest's, in either case): the build warns and succeeds.
TEST_F(Mkinstall, ProductFileNamedLikeTheInstaller) {
    add("A.TXT", "alpha");
    add("CONFIG.EXE", "MZ");
    add("setup.exe", "the product's own setup");
    vexo_test::write_file(dir / "files.mft", "INSTALL.EXE  product/A.TXT\nCONFIG.EXE  product/CONFIG.EXE\n");
    const std::string warned = "mkinstall: warning: " + product + "/setup.exe: has the installer's own name SETUP.EXE";
    struct {
        std::vector<std::string> args;
        std::string warning;  // "": none
    } cases[] = {
        {{"-o", dir / "SETUP.EXE", product}, warned},
        {{"-o", dir / "out/Setup.Exe", product}, warned},
        {{"-o", dir / "INSTALL.EXE", product}, ""},
        {{"-o", dir / "install.exe", "--manifest", dir / "files.mft"}, "files.mft:1: \"INSTALL.EXE\": has the installer's own name INSTALL.EXE"},
        {{"-o", dir / "SETUP.BIN", product}, ""},
    };
    fs::create_directory(dir / "out");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = {"build", "--stub", stub};
        args.insert(args.end(), c.args.begin(), c.args.end());
        vexo_test::Run b = mk(args);
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_TRUE(fs::exists(c.args[1]));
        EXPECT_EQ(b.err.find("warning") != std::string::npos, !c.warning.empty()) << b.err;
        EXPECT_NE(b.err.find(c.warning), std::string::npos) << b.err;
    }
}

// The installer's last screen offers to start the product's CONFIG.EXE: a product
// without one is warned of, and still built.
TEST_F(Mkinstall, ProductWithoutConfig) {
    add("A.TXT", "alpha");
    const std::string warning = "mkinstall: warning: the product has no CONFIG.EXE; the installer's last screen "
                                "offers to start it, and Enter there will do nothing\n";
    vexo_test::Run b = mk({"build", "-o", out, "--stub", stub, product});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.err, warning);
    add("config.exe", "MZ");
    b = mk({"build", "-o", out, "--stub", stub, product});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.err, "");
}

// -v lists each file as it is done, one a line on standard output (on stderr when
// the files' bytes go there), only the files asked for; -q says nothing but problems,
// not even test's verdict or a warning.
TEST_F(Mkinstall, ListingAndQuiet) {
    add("A.TXT", "alpha");
    add("B.TXT", text_bytes(100000, 3));
    add("CONFIG.EXE", "MZ");
    const std::string x = dir / "x";
    struct {
        std::vector<std::string> args;
        std::string out, err;  // what standard output starts with, and all of stderr
        bool whole;            // standard output is `out` and no more
    } cases[] = {
        {{"build", "-v", "-o", out, "--stub", stub, product}, "A.TXT\nB.TXT\nCONFIG.EXE\n", "", true},
        {{"test", "--verbose", out}, "A.TXT\nB.TXT\nCONFIG.EXE\n" + out + ": 3 files ok", "", false},
        {{"extract", "-v", out, x}, "A.TXT\nB.TXT\nCONFIG.EXE\n", "", true},
        {{"extract", "-v", "--overwrite", out, x, "b.txt"}, "B.TXT\n", "", true},
        {{"extract", "-v", "-O", out, "A.TXT"}, "alpha", "A.TXT\n", true},
        {{"build", "-q", "-o", out, "--stub", stub, product}, "", "", true},
        {{"test", "-q", out}, "", "", true},
        {{"extract", "--quiet", "--overwrite", out, x}, "", "", true},
        {{"test", "-q", "-v", out}, "", "mkinstall: --verbose excludes --quiet\nRun 'mkinstall test --help' for usage.\n", true},
        // A warning is no error: -q keeps it back too (a product without CONFIG.EXE).
        {{"build", "-q", "-o", dir / "Q.EXE", "--stub", stub, product + "/A.TXT"}, "", "", true},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const auto &a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        vexo_test::Run r = mk(c.args);
        EXPECT_EQ(r.status, c.err.empty() || c.err.find("Run '") == std::string::npos ? 0 : 2);
        EXPECT_EQ(c.whole ? r.out : r.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(vexo_test::read_file(x + "/B.TXT"), text_bytes(100000, 3));
    // A damaged file is said as it always is, and -q keeps it.
    std::string bytes = vexo_test::read_file(out);
    bytes[bytes.size() / 2] ^= 0x55;
    vexo_test::write_file(dir / "BAD.EXE", bytes);
    vexo_test::Run r = mk({"test", "-q", dir / "BAD.EXE"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("mkinstall: "), std::string::npos);
}

// Where standard error is a terminal, a build long enough shows its progress line,
// redrawn in place and gone at the end; where it is not, nothing of it is written.
TEST_F(Mkinstall, ProgressLineOnATerminalOnly) {
    add("BIG.DAT", text_bytes(16 << 20, 9));  // about a second on one thread
    add("CONFIG.EXE", "MZ");
    const std::string build = vexo_test::shell_quote(vexo_test::mkinstall_path()) + " build -o " +
                              vexo_test::shell_quote(out) + " --stub " + vexo_test::shell_quote(stub) + " --jobs 1 " +
                              vexo_test::shell_quote(product);
    vexo_test::Tmux t(build + "; echo done", 80, 10);
    ASSERT_TRUE(t.wait_for(" of 2 files, ", 30)) << t.text();
    std::string line = t.screen()[0];
    EXPECT_NE(line.find(" MB of 16.0 MB, "), std::string::npos) << line;
    EXPECT_NE(line.find(" MB/s, "), std::string::npos) << line;
    EXPECT_NE(line.find(" left"), std::string::npos) << line;
    EXPECT_EQ(t.wait_exit(60), 0);
    EXPECT_EQ(t.screen()[0], "done");  // the line was cleared, and the next written over it
    vexo_test::Run r = vexo_test::run({"/bin/sh", "-c", build});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(Mkinstall, HelpAndVersion) {
    vexo_test::Run h = mk({"--help"});
    EXPECT_EQ(h.status, 0);
    for (const char *word : {"build", "list", "test", "extract"}) EXPECT_NE(h.out.find(word), std::string::npos);
    vexo_test::Run v = mk({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.out.find("mkinstall"), std::string::npos);
}

// The conventions of tar and the GNU tools, each a command line with its status and
// what it prints (on standard output for status 0, else on standard error): "--" ends
// the options of every command, so that names starting with "-" can follow it;
// --version names the version, the copyright and the licence; --jobs takes 1 to 256;
// --help speaks plain words. The cases run in order (the list reads the build).
TEST_F(Mkinstall, CommandLineConventions) {
    vexo_test::write_file(dir / "-R.TXT", "read me");
    // stub works where mkinstall carries the DOS installer, and fails (status 1, not a
    // usage error) where it was built without.
    const bool carries_stub = mk({"stub", "-o", dir / "probe.exe"}).status == 0;
    const std::string version = "mkinstall (VEXO) " VEXO_VERSION "\n"
                                "Copyright (C) 2026 The VEXO installer team\n"
                                "License: MIT <https://opensource.org/licenses/MIT>\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
    struct {
        std::vector<std::string> args;
        int status;
        std::string said;  // a part of what it prints, or all of it when `whole`
        bool whole = false;
    } cases[] = {
        {{"build", "-o", "-X.EXE", "--stub", stub, "--", "-R.TXT"}, 0, ""},
        {{"build", "-o", "-X.EXE", "--stub", stub, "-R.TXT"}, 2, "mkinstall: unknown option '-R.TXT'"},
        {{"list", "--", "-X.EXE"}, 0, "-R.TXT                7  stored"},
        {{"list", "--json", "--", "-X.EXE"}, 0, "\"name\": \"-R.TXT\""},
        {{"test", "--", "-X.EXE"}, 0, "-X.EXE: 1 file ok"},
        {{"extract", "--", "-X.EXE", "-out"}, 0, ""},
        {{"stub", "-o", "S.EXE", "--"}, carries_stub ? 0 : 1, ""},
        {{"list", "--", "-X.EXE", "-Y.EXE"}, 2, "mkinstall: unexpected argument '-Y.EXE'"},
        {{"build", "-o", "Y.EXE", "--", "-R.TXT", "--"}, 1, "mkinstall: --: cannot be read"},  // a second -- is a name
        {{"--version"}, 0, version, true},
        {{"build", "--jobs", "0", "-o", "Y.EXE", "--", "-R.TXT"}, 2, "mkinstall: --jobs: '0' is not a number of threads from 1 to 256\n"},
        {{"build", "--jobs", "257", "-o", "Y.EXE", "--", "-R.TXT"}, 2, "mkinstall: --jobs: '257' is not a number"},
        {{"build", "--jobs", "2x", "-o", "Y.EXE", "--", "-R.TXT"}, 2, "mkinstall: --jobs: '2x' is not a number"},
        {{"build", "--jobs", "-o", "Y.EXE", "--", "-R.TXT"}, 2, "mkinstall: --jobs: '-o' is not a number"},
        {{"build", "--help"}, 0, "  -o,--output FILE            Installer file to write (required)\n"},
        {{"build", "--help"}, 0, "  --space KB                  "},
        {{"build", "--help"}, 0, "  --jobs N                    "},
        {{"build", "--help"}, 0,
         "  --method auto|lzw|store|deflate\n                              auto: the smallest of stored, LZW and deflate;\n"
         "                              lzw; store;\n"
         "                              deflate: only in front of this installer's own program (default: auto)\n"},
        {{"build", "--help"}, 0, "cannot be used with --greedy\n"},
        {{"extract", "--help"}, 0, "Usage: " + vexo_test::mkinstall_path() + " extract [OPTIONS] FILE DIR [NAME...]\n"},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const auto &a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        vexo_test::Run r = mk(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string &shown = c.status == 0 ? r.out : r.err;
        if (c.whole) {
            EXPECT_EQ(shown, c.said);
        } else {
            EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        }
    }
    EXPECT_EQ(vexo_test::read_file(dir / "-out/-R.TXT"), "read me");
    if (carries_stub) {
        EXPECT_EQ(vexo_test::read_file(dir / "S.EXE").substr(0, 2), "MZ");
    }
    EXPECT_FALSE(vexo_test::file_exists(dir / "Y.EXE"));
    // No parser jargon in any command's help.
    for (const char *command : {"build", "list", "test", "extract", "stub"}) {
        std::string help = mk({command, "--help"}).out;
        for (const char *jargon : {"TEXT", "INT", "REQUIRED", "Excludes", "[0 -", "......"})
            EXPECT_EQ(help.find(jargon), std::string::npos) << command << ": " << jargon << " in\n" << help;
    }
}

// The installer's bytes do not depend on the number of threads that code it.
TEST_F(Mkinstall, SameBytesForAnyNumberOfJobs) {
    add("TEXT.TXT", text_bytes(200000, 11));  // 13 blocks
    add("RANDOM.BIN", random_bytes(40000, 12));
    std::string first;
    for (const char *jobs : {"1", "2", "5", "256", ""}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {"build", "-o", out, "--stub", stub, product};
        if (*jobs) args.insert(args.begin() + 1, {"--jobs", jobs});
        ASSERT_EQ(mk(args).status, 0);
        std::string bytes = vexo_test::read_file(out);
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first);
    }
}

// The same sources give the same bytes in any time zone and from copies checked out
// at different times: with SOURCE_DATE_EPOCH each date is the file's modification
// time clamped to it, in UTC; with --date every file has that date.
TEST_F(Mkinstall, ReproducibleAcrossTimeZonesAndCheckouts) {
    const time_t epoch = 1700000000;  // 2023-11-14 22:13:20 UTC
    struct timespec older[2] = {{0, UTIME_OMIT}, {epoch - 86400, 0}};  // 2023-11-13 22:13:20 UTC
    for (const char *copy : {"one", "two"}) {
        fs::create_directory(dir / copy);
        vexo_test::write_file(dir / copy + "/NEW.TXT", text_bytes(5000, 7));
        vexo_test::write_file(dir / copy + "/OLD.TXT", "older than the release");
        utimensat(AT_FDCWD, (dir / copy + "/OLD.TXT").c_str(), older, 0);
    }
    set_mtime(dir / "one/NEW.TXT", 2024, 5, 1, 8, 0, 0);  // both later than the epoch
    set_mtime(dir / "two/NEW.TXT", 2025, 1, 2, 3, 4, 6);
    struct {
        const char *name;
        std::vector<std::string> env_one, env_two, options;
        const char *new_date, *old_date;
    } cases[] = {
        {"SOURCE_DATE_EPOCH", {"TZ=UTC", "SOURCE_DATE_EPOCH=1700000000"}, {"TZ=Asia/Tokyo", "SOURCE_DATE_EPOCH=1700000000"}, {}, "2023-11-14 22:13:20", "2023-11-13 22:13:20"},
        {"--date", {"TZ=UTC"}, {"TZ=Asia/Tokyo"}, {"--date", "1994-06-01 10:00:00"}, "1994-06-01 10:00:00", "1994-06-01 10:00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> one = {"build", "-o", dir / "ONE.EXE", "--stub", stub}, two = one;
        two[2] = dir / "TWO.EXE";
        one.insert(one.end(), c.options.begin(), c.options.end());
        two.insert(two.end(), c.options.begin(), c.options.end());
        one.push_back(dir / "one");
        two.push_back(dir / "two");
        ASSERT_EQ(mk_env(c.env_one, one).status, 0);
        ASSERT_EQ(mk_env(c.env_two, two).status, 0);
        EXPECT_TRUE(vexo_test::read_file(dir / "ONE.EXE") == vexo_test::read_file(dir / "TWO.EXE"));
        std::string l = mk({"list", dir / "TWO.EXE"}).out;
        auto line_of = [&](const std::string &name) { return l.substr(l.find("\n" + name), l.find('\n', l.find("\n" + name) + 1) - l.find("\n" + name)); };
        EXPECT_NE(line_of("NEW.TXT").find(c.new_date), std::string::npos) << l;
        EXPECT_NE(line_of("OLD.TXT").find(c.old_date), std::string::npos) << l;
    }
    // Without either, the dates are local: the time zone shows.
    ASSERT_EQ(mk_env({"TZ=UTC"}, {"build", "-o", dir / "ONE.EXE", "--stub", stub, dir / "one"}).status, 0);
    ASSERT_EQ(mk_env({"TZ=Asia/Tokyo"}, {"build", "-o", dir / "TWO.EXE", "--stub", stub, dir / "one"}).status, 0);
    EXPECT_FALSE(vexo_test::read_file(dir / "ONE.EXE") == vexo_test::read_file(dir / "TWO.EXE"));
}

// A manifest renames files, sets methods and dates and takes host paths relative to
// its own folder, quoted ones with blanks; list --json shows what it asked for.
TEST_F(Mkinstall, ManifestRoundTripsThroughJson) {
    fs::create_directories(dir / "src/docs");
    vexo_test::write_file(dir / "src/ReadMe.md", text_bytes(3000, 8));
    vexo_test::write_file(dir / "src/docs/User Manual.txt", text_bytes(9000, 9));
    vexo_test::write_file(dir / "src/vexo.bin", random_bytes(2000, 10));
    vexo_test::write_file(dir / "src/quote\"d", "q");
    set_mtime(dir / "src/vexo.bin", 2024, 2, 29, 13, 45, 59);
    vexo_test::write_file(dir / "src/vexo.mft",
                          "# VEXO 1.0C\n"
                          "\n"
                          "README.TXT    ReadMe.md                store   1994-06-01 10:00:00\n"
                          "manual.txt    \"docs/User Manual.txt\"  lzw\n"
                          "   VEXO.EXE   vexo.bin                # the program\n"
                          "Q.TXT         \"quote\\\"d\"            1995-12-31\n");
    vexo_test::Run b = mk({"build", "-o", out, "--stub", stub, "--manifest", dir / "src/vexo.mft"});
    ASSERT_EQ(b.status, 0) << b.err;
    vexo_test::Run l = mk({"list", "--json", out});
    ASSERT_EQ(l.status, 0) << l.err;
    nlohmann::json j = nlohmann::json::parse(l.out);
    EXPECT_EQ(j["default_directory"], "C:\\VEXO");
    EXPECT_EQ(j["required_space_kb"], (3000 + 9000 + 2000 + 1 + 1023) / 1024);
    EXPECT_EQ(j["file_count"], 4);
    EXPECT_EQ(j["total_size"], 14001);
    struct {
        const char *name, *method, *date;
        int size;
    } expected[] = {
        {"README.TXT", "store", "1994-06-01T10:00:00", 3000},
        {"MANUAL.TXT", "lzw", nullptr, 9000},
        {"VEXO.EXE", "store", "2024-02-29T13:45:58", 2000},  // auto: random data is stored
        {"Q.TXT", "store", "1995-12-31T00:00:00", 1},
    };
    ASSERT_EQ(j["files"].size(), 4u) << l.out;
    int64_t packed = 0;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        const nlohmann::json &f = j["files"][i];
        EXPECT_EQ(f["name"], expected[i].name);
        EXPECT_EQ(f["size"], expected[i].size);
        EXPECT_EQ(f["method"], expected[i].method);
        if (expected[i].date) {
            EXPECT_EQ(f["date"], expected[i].date);
        }
        if (f["method"] == "store") {
            EXPECT_EQ(f["packed_size"], expected[i].size);
        } else {
            EXPECT_LT(f["packed_size"].get<int>(), expected[i].size);
        }
        packed += f["packed_size"].get<int64_t>();
        std::string crc = f["crc32"];  // 8 hex digits, as list shows them
        EXPECT_EQ(crc.size(), 8u);
        EXPECT_EQ(crc.find_first_not_of("0123456789ABCDEF"), std::string::npos) << crc;
    }
    EXPECT_EQ(j["total_packed_size"], packed);
    ASSERT_EQ(mk({"extract", out, dir / "x"}).status, 0);
    EXPECT_TRUE(vexo_test::read_file(dir / "x/MANUAL.TXT") == vexo_test::read_file(dir / "src/docs/User Manual.txt"));
    // An installer's host name that is no UTF-8 is still listed, JSON's way: a byte
    // of no valid sequence as U+FFFD.
    fs::copy_file(out, dir / "A\xFF.EXE");
    l = mk({"list", "--json", dir / "A\xFF.EXE"});
    ASSERT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(nlohmann::json::parse(l.out)["installer"], dir / "A\xEF\xBF\xBD.EXE");
}

// Every problem of the inputs in one run, a line each, with a name to try where one
// can be made (free of the other files' names), and nothing written.
TEST_F(Mkinstall, EveryProblemInOneRun) {
    add("ReadMe.markdown", "r");
    add("README.MAR", "taken");
    add("aux.txt", "a");
    add("EMPTY.TXT", "");
    add("Notes.TXT", "n");
    add("NOTES.txt", "n");
    fs::create_directory(product + "/SUB");
    fs::create_directory(product + "/Sub Folder");
    ASSERT_EQ(symlink("/nonexistent", (product + "/GONE.TXT").c_str()), 0);
    vexo_test::write_file(dir / "bad.mft",
                          "readme.markdown  product/README.MAR\n"
                          "OK.TXT  product/README.MAR  fast\n"
                          "LONE.TXT\n"
                          "X.TXT  \"open quote\n"
                          "DIR.TXT  product/SUB\n"
                          "Y.TXT  product/README.MAR  1994-02-30\n"
                          "Z.TXT  product/README.MAR  store  2108-01-01 00:00:00\n"
                          "NONE.TXT  product/NONE.TXT  1994-06-01T10:00:00\n"
                          "TIME.TXT  product/README.MAR  1994-06-01 10:00\n");
    vexo_test::Run r = mk({"build", "-o", out, "--stub", stub, "--manifest", dir / "bad.mft", product});
    EXPECT_EQ(r.status, 1);
    const std::string m = dir / "bad.mft";
    for (const std::string &line : std::vector<std::string>{
             "mkinstall: " + m + ":1: \"readme.markdown\": not a DOS 8.3 name (its extension must have 1 to 3 characters); try README~1.MAR\n",
             "mkinstall: " + m + ":2: 'fast' is neither a method (auto, lzw, store, deflate) nor a date (YYYY-MM-DD, optionally followed by HH:MM:SS)\n",
             "mkinstall: " + m + ":3: a line needs a DOS name and a host file\n",
             "mkinstall: " + m + ":4: a quoted field has no closing quote\n",
             "mkinstall: " + m + ":5: " + dir.path() + "/product/SUB: is a folder; a manifest line names one file\n",
             // A date in its form gets --date's words for what is wrong with it.
             "mkinstall: " + m + ":6: '1994-02-30' is no real date and time\n",
             "mkinstall: " + m + ":7: '2108-01-01 00:00:00' is outside the DOS years 1980 to 2107\n",
             "mkinstall: " + m + ":8: " + product + "/NONE.TXT: cannot be read: No such file or directory\n",
             "mkinstall: " + m + ":9: '1994-06-01 10:00' is neither a method",
             "mkinstall: " + product + "/ReadMe.markdown: not a DOS 8.3 name (its extension must have 1 to 3 characters); try README~2.MAR, or name it in a manifest\n",
             "mkinstall: " + product + "/aux.txt: not a DOS 8.3 name (its name is that of a DOS device); try AUX_.TXT, or name it in a manifest\n",
             "mkinstall: " + product + "/EMPTY.TXT: is empty; an installer cannot hold an empty file\n",
             "mkinstall: " + product + "/NOTES.txt and " + product + "/Notes.TXT: both become NOTES.TXT; try NOTES~1.TXT, or name it in a manifest\n",
             "mkinstall: " + product + "/Sub Folder: not a DOS 8.3 name (its name before the extension must have 1 to 8 characters); try SUBFOLDE, or name its files in a manifest\n",
             "mkinstall: " + product + "/GONE.TXT: is a symbolic link; build follows no links (put the file or folder it names in its place)\n",
             std::string("mkinstall: 15 problems; no installer was written\n"),
         }) {
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\nnot in:\n" << r.err;
    }
    // The manifest's problems in the order of its lines, whether a line's fields, its
    // file or its name was wrong (each is found at another time).
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
        if (r.err.compare(at, 11 + m.size() + 1, "mkinstall: " + m + ":") == 0) lines.push_back(r.err.substr(at, end - at));
    std::vector<std::string> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string &a, const std::string &b) {
        return atoi(a.c_str() + 11 + m.size() + 1) < atoi(b.c_str() + 11 + m.size() + 1);
    });
    EXPECT_EQ(lines.size(), 9u) << r.err;
    EXPECT_EQ(lines, sorted) << r.err;
    EXPECT_FALSE(vexo_test::file_exists(out));
}

// Usage errors end with status 2, say "mkinstall:" and the word that was wrong, and
// point at --help; nothing is built.
TEST_F(Mkinstall, UsageErrors) {
    add("A.TXT", "alpha");
    struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{}, "mkinstall: no command given (build, list, test, extract, stub, image, split)\nRun 'mkinstall --help' for usage.\n"},
        {{"buld", "-o", "X.EXE", "product"}, "mkinstall: unknown command 'buld' (build, list, test, extract, stub, image, split)\nRun 'mkinstall --help' for usage.\n"},
        {{"build", "-o", "X.EXE", "--fast", "product"}, "mkinstall: unknown option '--fast'\nRun 'mkinstall build --help' for usage.\n"},
        {{"build", "-o", "X.EXE", "--method", "0", "product"}, "mkinstall: --method: '0' is not a method; use auto, lzw, store or deflate\n"},
        {{"build", "-o", "X.EXE", "--method", "LZW", "product"}, "mkinstall: --method: 'LZW' is not a method; use auto, lzw, store or deflate\n"},
        {{"build", "-o", "X.EXE", "--date", "1994-06-01 25:00:00", "product"}, "mkinstall: --date: '1994-06-01 25:00:00' is no real date and time\n"},
        {{"build", "-o", "X.EXE", "--date", "1979-12-31 23:59:58", "product"}, "mkinstall: --date: '1979-12-31 23:59:58' is outside the DOS years 1980 to 2107\n"},
        {{"build", "-o", "X.EXE", "--date", "1 June 1994", "product"}, "mkinstall: --date: '1 June 1994' is not a date and time written YYYY-MM-DD HH:MM:SS\n"},
        {{"build", "-o", "X.EXE", "--space", "-1", "product"}, "mkinstall: --space"},
        {{"build", "-o", "X.EXE"}, "mkinstall: nothing to install: give SOURCE files or folders, or --manifest FILE\n"},
        {{"build", "product"}, "mkinstall: --output is required\n"},
        {{"list"}, "mkinstall: FILE is required\nRun 'mkinstall list --help' for usage.\n"},
        {{"list", "A.EXE", "B.EXE"}, "mkinstall: unexpected argument 'B.EXE'\nRun 'mkinstall list --help' for usage.\n"},
        {{"test", "--json", "A.EXE"}, "mkinstall: unknown option '--json'\n"},
        // An unknown option anywhere, before the command too, and whatever else is missing.
        {{"--bogus"}, "mkinstall: unknown option '--bogus'\nRun 'mkinstall --help' for usage.\n"},
        {{"-V"}, "mkinstall: unknown option '-V'\nRun 'mkinstall --help' for usage.\n"},
        {{"--bogus", "list", "X"}, "mkinstall: unknown option '--bogus'\nRun 'mkinstall --help' for usage.\n"},
        {{"build", "--version"}, "mkinstall: unknown option '--version'\nRun 'mkinstall build --help' for usage.\n"},
        {{"build", "-o", "X.EXE", "product", "--bogus"}, "mkinstall: unknown option '--bogus'\nRun 'mkinstall build --help' for usage.\n"},
        {{"image", "-V"}, "mkinstall: unknown option '-V'\nRun 'mkinstall image --help' for usage.\n"},
        // A folder where a file is read, named by its option.
        {{"build", "-o", "X.EXE", "--manifest", "product"}, "mkinstall: --manifest: 'product' is a folder, not a file\n"},
        {{"build", "-o", "X.EXE", "--stub", "product", "product"}, "mkinstall: --stub: 'product' is a folder, not a file\n"},
        {{"list", "product"}, "mkinstall: FILE: 'product' is a folder, not a file\nRun 'mkinstall list --help' for usage.\n"},
        {{"test", "product"}, "mkinstall: FILE: 'product' is a folder, not a file\n"},
        {{"extract", "product", "out"}, "mkinstall: FILE: 'product' is a folder, not a file\n"},
        {{"image", "-o", "X.IMG", "product"}, "mkinstall: INSTALLER: 'product' is a folder, not a file\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        vexo_test::Run r = mk(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(vexo_test::file_exists(dir / "X.EXE"));
    }
    vexo_test::Run r = mk_env({"SOURCE_DATE_EPOCH=yesterday"}, {"build", "-o", "X.EXE", "product"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("mkinstall: SOURCE_DATE_EPOCH 'yesterday' is not a whole number of seconds since 1970"), std::string::npos) << r.err;
}

// extract with names writes only those files (names in any case); a name the
// installer does not hold is reported and fails the run, the others still written.
TEST_F(Mkinstall, ExtractNamedFiles) {
    add("A.TXT", "alpha");
    add("B.TXT", "beta");
    add("C.TXT", "gamma");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    vexo_test::Run x = mk({"extract", out, dir / "x", "c.txt", "A.TXT"});
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(names_in(dir / "x"), (std::vector<std::string>{"A.TXT", "C.TXT"}));
    x = mk({"extract", out, dir / "y", "b.txt", "NONE.TXT"});
    EXPECT_EQ(x.status, 1);
    EXPECT_NE(x.err.find("mkinstall: " + out + ": holds no file NONE.TXT\n"), std::string::npos) << x.err;
    EXPECT_EQ(names_in(dir / "y"), (std::vector<std::string>{"B.TXT"}));
}

// One undecodable LZW file among five, damaged in place and nothing else changed:
// with the trailer list shows all five entries, test names that one file and why,
// and extract writes the other four (and to standard output only sound bytes), each
// ending with status 1; without the trailer the walk stops at the damage. An
// extraction that wrote nothing leaves none of the folders it made.
TEST_F(Mkinstall, ReadsPastADamagedFile) {
    const std::vector<std::string> names = {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"};
    for (size_t i = 0; i < names.size(); ++i) add(names[i], text_bytes(30000, 20 + (uint32_t)i));
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--method", "lzw", product}).status, 0);
    std::string bad = vexo_test::read_file(out);
    size_t data = bad.find("C.TXT") - 4 + 22;
    ASSERT_EQ(bad[data - 22 + 17], 1);  // LZW
    bad.replace(data, 2, "\xFF\x01");  // a first code that is not yet defined
    vexo_test::write_file(dir / "BAD.EXE", bad);
    const std::string damage = "mkinstall: " + (dir / "BAD.EXE") + ": file C.TXT is damaged: its compressed data holds a code that cannot occur\n";

    vexo_test::Run l = mk({"list", dir / "BAD.EXE"});
    EXPECT_EQ(l.status, 1);
    EXPECT_EQ(l.err, damage);
    for (const std::string &name : names) EXPECT_NE(l.out.find("\n" + name + " "), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("  damaged  "), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("5 files, 150000 bytes"), std::string::npos) << l.out;
    nlohmann::json j = nlohmann::json::parse(mk({"list", "--json", dir / "BAD.EXE"}).out);
    ASSERT_EQ(j["files"].size(), 5u);
    EXPECT_EQ(j["files"][2]["damaged"], "its compressed data holds a code that cannot occur");
    EXPECT_FALSE(j["files"][2].contains("crc32"));
    EXPECT_TRUE(j["files"][3].contains("crc32"));

    vexo_test::Run t = mk({"test", dir / "BAD.EXE"});
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.err, damage);
    vexo_test::Run x = mk({"extract", dir / "BAD.EXE", dir / "x"});
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(x.err, damage);
    EXPECT_EQ(names_in(dir / "x"), (std::vector<std::string>{"A.TXT", "B.TXT", "D.TXT", "E.TXT"}));
    EXPECT_TRUE(vexo_test::read_file(dir / "x/E.TXT") == vexo_test::read_file(product + "/E.TXT"));
    vexo_test::Run o = mk({"extract", "-O", dir / "BAD.EXE", "E.TXT", "C.TXT", "B.TXT"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out == vexo_test::read_file(product + "/B.TXT") + vexo_test::read_file(product + "/E.TXT"));
    vexo_test::Run none = mk({"extract", dir / "BAD.EXE", dir / "y/z", "C.TXT"});
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(fs::exists(dir / "y"));

    // Without the trailer the next record's place is not known: the walk ends there.
    vexo_test::write_file(dir / "OLD.EXE", without_trailer(bad));
    l = mk({"list", dir / "OLD.EXE"});
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.out.find("2 files"), std::string::npos) << l.out;
    x = mk({"extract", dir / "OLD.EXE", dir / "old"});
    EXPECT_EQ(x.status, 1);
    EXPECT_EQ(names_in(dir / "old"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// extract's conventions, after tar and unzip, each a command line with its status and
// what it prints (standard output for status 0, else standard error) or leaves: -O
// writes the named files' bytes to standard output in the installer's order; an
// existing file is left alone, named, unless --overwrite is given; .EXE, .COM and
// .BAT files come out executable. The cases run in order.
TEST_F(Mkinstall, ExtractConventions) {
    add("A.TXT", "alpha");
    add("B.TXT", "beta");
    add("RUN.EXE", "MZ run");
    add("GO.BAT", "@echo go");
    add("TOOL.COM", "tool");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    struct {
        std::vector<std::string> args;
        int status;
        std::string said;  // all of standard output for status 0, else a part of standard error
        std::function<void()> before = nullptr;  // run first, when given
        std::function<void()> check = nullptr;   // what it must have left, when given
    } cases[] = {
        {{"extract", "-O", "SETUP.EXE", "b.txt", "A.TXT"}, 0, "alphabeta"},
        {{"extract", "--to-stdout", "SETUP.EXE", "B.TXT"}, 0, "beta"},
        {{"extract", "-O", "SETUP.EXE", "A.TXT", "NONE.TXT"}, 1, "mkinstall: SETUP.EXE: holds no file NONE.TXT\n"},
        {{"extract", "-O", "SETUP.EXE"}, 2, "mkinstall: --to-stdout needs the NAME of a file to write\n"},
        {{"extract", "-O", "--overwrite", "SETUP.EXE", "A.TXT"}, 2, "mkinstall: --overwrite excludes --to-stdout\n"},
        {{"extract", "SETUP.EXE", "x"}, 0, "", nullptr,
         [&] {
             for (const char *name : {"RUN.EXE", "GO.BAT", "TOOL.COM", "A.TXT"}) {
                 struct stat st;
                 ASSERT_EQ(stat((dir / "x/" + name).c_str(), &st), 0) << name;
                 EXPECT_EQ((st.st_mode & 0100) != 0, name[0] != 'A') << name;
             }
         }},
        {{"extract", "SETUP.EXE", "x"}, 1, "mkinstall: x/A.TXT: exists; left as it is (--overwrite replaces it)\n",
         [&] { vexo_test::write_file(dir / "x/A.TXT", "mine"); },
         [&] { EXPECT_EQ(vexo_test::read_file(dir / "x/A.TXT"), "mine"); }},
        {{"extract", "SETUP.EXE", "x", "b.txt"}, 1, "mkinstall: x/B.TXT: exists;"},
        {{"extract", "--overwrite", "SETUP.EXE", "x"}, 0, "", nullptr,
         [&] { EXPECT_EQ(vexo_test::read_file(dir / "x/A.TXT"), "alpha"); }},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const auto &a : c.args) line += " " + a;
        SCOPED_TRACE(line);
        if (c.before) c.before();
        vexo_test::Run r = mk(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.said);
        } else {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        if (c.check) c.check();
    }
}

// Every payload result has mkinstall's words: each value from result_ok down to the
// lowest, as the enum's own header gives them, so that a result added there without
// words fails here.
TEST(PayloadResults, EachHasMkinstallsWords) {
    std::string header = vexo_test::read_file(VEXO_SOURCE_DIR "/src/payload/result.h");
    int lowest = 0;
    // Each "result_NAME = VALUE".
    for (size_t at = 0; (at = header.find("result_", at)) != std::string::npos;) {
        at = header.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789", at);
        size_t value = header.find_first_not_of(' ', at);
        if (value == std::string::npos || header[value] != '=') continue;
        lowest = std::min(lowest, atoi(header.c_str() + value + 1));
    }
    EXPECT_LE(lowest, (int)vexo::result_trailer_missing);  // the header was read
    for (int r = vexo::result_folder; r >= lowest; --r) {
        const char *words = mkinstall::payload_result_words((vexo::payload_result)r);
        EXPECT_TRUE(words && *words) << "result " << r << " has no words in tools/mkinstall/inspect.cpp";
    }
}

// Host names in messages: UTF-8 as it is; control bytes, bytes of no valid UTF-8
// sequence and characters that reorder the text on screen as \xNN, as DOS names are.
TEST(PrintablePath, KeepsUtf8AndEscapesTheRest) {
    struct {
        std::string path, shown;
    } cases[] = {
        {"product/README.TXT", "product/README.TXT"},
        {"Produkt/Br\xC3\xBC" "cke/\xE6\x96\x87\xE6\x9B\xB8 \xF0\x9F\x93\x81.txt", "Produkt/Br\xC3\xBC" "cke/\xE6\x96\x87\xE6\x9B\xB8 \xF0\x9F\x93\x81.txt"},
        {"a\x1B[2Jb\x07\t\n\x7F", "a\\x1B[2Jb\\x07\\x09\\x0A\\x7F"},
        {"c1\xC2\x9B" "2J", "c1\\xC2\\x9B2J"},                       // U+009B, the one-byte CSI
        {"bidi\xE2\x80\xAEtxt.exe", "bidi\\xE2\\x80\\xAEtxt.exe"},  // U+202E, right-to-left override
        {"latin1 \xFC.txt", "latin1 \\xFC.txt"},
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"cut \xE6\x96", "cut \\xE6\\x96"},
        {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(mkinstall::printable_path(c.path), c.shown);
    }
}

// True when `path` is a node of `type` (S_IFIFO, S_IFLNK...), looked at without
// following a link.
bool is_node(const std::string &path, mode_t type) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

// Outputs that are no regular file, outputs that are inputs, a full disk, a manifest
// that is no file or lists none, standard output that cannot be written, and the small
// refusals: each case is one command run by the shell in the fixture's folder, with
// its status, a line of what it says, and what it must have left as it was. Nothing
// is built by any of them.
TEST_F(Mkinstall, OutputsAndInputsThatAreRefused) {
    add("A.TXT", "alpha");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    vexo_test::write_file(dir / "files.mft", "A.TXT  product/A.TXT\n");
    TempDir elsewhere;  // what the run on a small disk saw there
    const auto quote = vexo_test::shell_quote;
    const std::string mkinstall = quote(vexo_test::mkinstall_path());
    auto build_into = [&](const std::string &output) { return mkinstall + " build -o " + output + " --stub stub.exe product"; };
    auto manifest_build = [&](const std::string &manifest) { return mkinstall + " build -o NEW.EXE --stub stub.exe --manifest " + manifest; };
    auto manifest = [&](const std::string &name, const std::string &text) {
        return [=] { vexo_test::write_file(dir / name, text); return true; };
    };
    struct {
        const char *name;
        std::function<bool()> make;  // false: the case cannot be made here
        std::string command;
        int status;
        std::string said;
        std::function<void(const vexo_test::Run &)> check;
    } cases[] = {
        {"-o a character device",
         [&] { return geteuid() == 0 && mknod((dir / "dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         build_into("dev"), 1, "mkinstall: dev: is a character device; the output must be a regular file or a new name\n",
         [&](const vexo_test::Run &) { EXPECT_TRUE(is_node(dir / "dev", S_IFCHR)); }},
        {"-o a FIFO", [&] { return mkfifo((dir / "fifo").c_str(), 0644) == 0; }, build_into("fifo"), 1,
         "mkinstall: fifo: is a FIFO; the output must be a regular file or a new name\n",
         [&](const vexo_test::Run &) { EXPECT_TRUE(is_node(dir / "fifo", S_IFIFO)); }},
        {"-o a symbolic link to a file",
         [&] { vexo_test::write_file(dir / "target", "target"); return symlink("target", (dir / "link").c_str()) == 0; },
         build_into("link"), 1, "mkinstall: link: is a symbolic link; the output must be a regular file or a new name\n",
         [&](const vexo_test::Run &) {
             EXPECT_TRUE(is_node(dir / "link", S_IFLNK));
             EXPECT_EQ(vexo_test::read_file(dir / "target"), "target");
         }},
        {"-o the manifest", nullptr, mkinstall + " build -o files.mft --stub stub.exe --manifest files.mft", 1,
         "mkinstall: files.mft: is the output file files.mft\n",
         [&](const vexo_test::Run &) { EXPECT_EQ(vexo_test::read_file(dir / "files.mft"), "A.TXT  product/A.TXT\n"); }},
        {"-o the stub", nullptr, build_into("stub.exe"), 1, "mkinstall: stub.exe: is the output file stub.exe\n",
         [&](const vexo_test::Run &) { EXPECT_EQ(vexo_test::read_file(stub), vexo_test::mz_stub(0, 100)); }},
        // Only an installer in a source folder is the older output of a rebuild in place:
        // a product file there, by its name, a hard link or a bind mount, is refused.
        {"-o a product file in the source folder", nullptr, build_into("product/A.TXT"), 1,
         "mkinstall: product/A.TXT: is the output file product/A.TXT, and no installer: only an older installer in a "
         "source folder is rebuilt in place\n",
         [&](const vexo_test::Run &) { EXPECT_EQ(vexo_test::read_file(product + "/A.TXT"), "alpha"); }},
        {"-o a hard link to a product file", [&] { return link((product + "/A.TXT").c_str(), (dir / "LINK.EXE").c_str()) == 0; },
         build_into("LINK.EXE"), 1, "mkinstall: product/A.TXT: is the output file LINK.EXE, and no installer",
         [&](const vexo_test::Run &) { EXPECT_EQ(vexo_test::read_file(product + "/A.TXT"), "alpha"); }},
        {"-o a product file through a bind mount",
         [&] { return fs::create_directory(dir / "bound") && vexo_test::run({"/bin/sh", "-c", "unshare -rm true"}).status == 0; },
         "unshare -rm sh -c " + quote("mount --bind product bound && " + build_into("bound/A.TXT")), 1,
         "mkinstall: product/A.TXT: is the output file bound/A.TXT, and no installer",
         [&](const vexo_test::Run &) { EXPECT_EQ(vexo_test::read_file(product + "/A.TXT"), "alpha"); }},
        {"stub -o on a full disk",
         [&] {
             fs::create_directory(dir / "small");
             return mk({"stub", "-o", dir / "probe.exe"}).status == 0 && fs::remove(dir / "probe.exe") &&
                    vexo_test::run({"/bin/sh", "-c", "unshare -rm true"}).status == 0;
         },
         "unshare -rm sh -c " +
             quote("mount -t tmpfs -o size=8k vexo small && " + mkinstall + " stub -o small/STUB.EXE; s=$?; ls -A small > " +
                   quote(elsewhere / "listing") + "; exit $s"),
         1, "mkinstall: small/STUB.EXE: cannot be written: No space left on device\n",
         [&](const vexo_test::Run &) { EXPECT_EQ(vexo_test::read_file(elsewhere / "listing"), ""); }},
        {"--manifest a FIFO with no writer", [&] { return mkfifo((dir / "pipe.mft").c_str(), 0644) == 0; },
         "timeout 20 " + manifest_build("pipe.mft"), 1, "mkinstall: pipe.mft: is not a regular file\n", nullptr},
        {"list on a full disk", nullptr, mkinstall + " list SETUP.EXE > /dev/full", 1,
         "mkinstall: cannot write the output: No space left on device\n", nullptr},
        {"list --json on a full disk", nullptr, mkinstall + " list --json SETUP.EXE > /dev/full", 1,
         "mkinstall: cannot write the output: No space left on device\n", nullptr},
        {"test on a full disk", nullptr, mkinstall + " test SETUP.EXE > /dev/full", 1,
         "mkinstall: cannot write the output: No space left on device\n", nullptr},
        {"--version on a full disk", nullptr, mkinstall + " --version > /dev/full", 1,
         "mkinstall: cannot write the output: No space left on device\n", nullptr},
        {"--help on a full disk", nullptr, mkinstall + " build --help > /dev/full", 1,
         "mkinstall: cannot write the output: No space left on device\n", nullptr},
        {"a DOS name holding an escape sequence", manifest("esc.mft", "\x1b]0;owned\x07.TXT  product/A.TXT\n"),
         manifest_build("esc.mft"), 1, "mkinstall: esc.mft:1: \"\\x1B]0;owned\\x07.TXT\": not a DOS 8.3 name",
         [](const vexo_test::Run &r) { EXPECT_EQ(r.err.find('\x1b'), std::string::npos); }},
        {"a host file holding an escape sequence", manifest("host.mft", "A.TXT  \"product/\x1b[2J\xc3\xa9t\xc3\xa9\"\n"),
         manifest_build("host.mft"), 1, "mkinstall: host.mft:1: product/\\x1B[2J\xc3\xa9t\xc3\xa9: cannot be read",
         [](const vexo_test::Run &r) { EXPECT_EQ(r.err.find('\x1b'), std::string::npos); }},
        {"an installer named with an escape sequence", nullptr, mkinstall + " test $(printf 'SETUP\\033[2J.EXE')", 1,
         "mkinstall: SETUP\\x1B[2J.EXE: cannot be opened: No such file or directory\n",
         [](const vexo_test::Run &r) { EXPECT_EQ(r.err.find('\x1b'), std::string::npos); }},
        {"an empty manifest", manifest("empty.mft", "# nothing yet\n\n"), manifest_build("empty.mft"), 1,
         "mkinstall: empty.mft: lists no files", nullptr},
        {"a NUL inside a manifest's host file", manifest("nul.mft", std::string("A.TXT  product/A.TXT\0.old\n", 26)),
         manifest_build("nul.mft"), 1, "mkinstall: nul.mft:1: a field holds a NUL byte", nullptr},
        {"-o ''", nullptr, build_into("''"), 2, "mkinstall: --output: the file name is empty\n", nullptr},
        {"stub -o ''", nullptr, mkinstall + " stub -o ''", 2, "mkinstall: --output: the file name is empty\n", nullptr},
        {"--space in hexadecimal", nullptr, mkinstall + " build -o NEW.EXE --stub stub.exe --space 0x10 product", 2,
         "mkinstall: --space: '0x10' is not a number of KB in decimal digits\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.make && !c.make()) {
            std::printf("skipped: %s (cannot be made here)\n", c.name);
            continue;
        }
        std::vector<std::string> before = names_in(dir.path());
        vexo_test::Run r = vexo_test::run({"/bin/sh", "-c", c.command}, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(names_in(dir.path()), before);
        if (c.check) c.check(r);
    }
}


// Starts argv (found on PATH) in `cwd` with standard input and output on /dev/null;
// its process id.
pid_t start(const std::vector<std::string> &argv, const std::string &cwd) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// True once the file at `path` has some of its content.
bool begun(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A file of many blocks, which extract and test decode side by side: the same bytes
// out, and damage in its middle, with blocks in flight before and after it, found as
// in any other file: the file removed, the files around it extracted.
TEST_F(Mkinstall, FileOfManyBlocks) {
    std::string big = text_bytes(3 << 20, 61);  // 192 blocks: the blocks in flight go round
    add("A.TXT", "alpha");
    add("BIG.TXT", big);
    add("Z.TXT", "zulu");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--method", "lzw", product}).status, 0);
    EXPECT_EQ(mk({"test", out}).status, 0);
    ASSERT_EQ(mk({"extract", out, dir / "x"}).status, 0);
    EXPECT_TRUE(vexo_test::read_file(dir / "x/BIG.TXT") == big);
    fs::remove_all(dir / "x");

    std::string good = vexo_test::read_file(out);
    size_t data = good.find("BIG.TXT") - 4 + 22, middle = data + (good.find("Z.TXT") - 4 - data) / 2;
    std::string undefined = good, still_decodes = good;
    undefined.replace(middle, 4, "\xFF\xFF\xFF\xFF");  // holds an all-ones code, never defined
    still_decodes[middle] ^= 0x01;
    struct {
        const char *name;
        std::string bytes;
        const char *message;
        std::vector<std::string> kept;
    } cases[] = {
        {"an undefined code", undefined, "file BIG.TXT is damaged: its compressed data holds a code that cannot occur", {"A.TXT", "Z.TXT"}},
        {"a changed code", still_decodes, "file BIG.TXT is damaged: ", {"A.TXT", "Z.TXT"}},
        {"the data cut short", good.substr(0, middle), "file BIG.TXT is damaged: its compressed data ends early", {"A.TXT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expect_damage_found(c.bytes, c.message, c.kept, true);
    }
}

// SIGTERM while extract writes a file, its writes to it slowed by strace: that file is
// removed, the one before it stays, none after it is begun, and mkinstall ends by the
// signal.
TEST_F(Mkinstall, SignalDuringExtractRemovesTheFileBeingWritten) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    add("A.TXT", "alpha");
    add("BIG.DAT", random_bytes(2 << 20, 4));  // 128 writes of 16 KB, 20 ms each
    add("Z.TXT", "zulu");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, "--method", "store", product}).status, 0);
    std::string run = "echo $$ > pid; exec " + vexo_test::shell_quote(vexo_test::mkinstall_path()) + " extract SETUP.EXE x";
    std::string big = fs::weakly_canonical(dir.path()).string() + "/x/BIG.DAT";
    pid_t tracer = start({"strace", "-f", "-qq", "-o", "/dev/null", "-P", big, "-e", "trace=write", "-e",
                          "inject=write:delay_exit=20000", "/bin/sh", "-c", run},
                         dir.path());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!begun(dir / "x/BIG.DAT") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(begun(dir / "x/BIG.DAT"));
    pid_t pid = std::stoi(vexo_test::read_file(dir / "pid"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(tracer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(names_in(dir / "x"), std::vector<std::string>{"A.TXT"});
}

// SIGTERM while extract writes many small files behind its decoding, every write
// slowed by strace: the files not yet written in full and dated, as many as are in
// flight, are all removed, and each file that stays is whole and dated.
TEST_F(Mkinstall, SignalDuringExtractLeavesOnlyWholeFiles) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    std::vector<std::string> bytes;
    for (int i = 0; i < 200; ++i) {
        char name[16];
        snprintf(name, sizeof name, "F%03d.TXT", i);
        bytes.push_back(random_bytes(100 + (size_t)i * 10, (unsigned)i));
        add(name, bytes.back());
    }
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    std::string run = "echo $$ > pid; exec " + vexo_test::shell_quote(vexo_test::mkinstall_path()) + " extract SETUP.EXE x";
    pid_t tracer = start({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                          "inject=write:delay_exit=5000", "/bin/sh", "-c", run},
                         dir.path());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The signal once 20 files are written in full, with more in flight behind them.
    auto whole = [&] {
        int n = 0;
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir / "x", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            n += it->file_size(ec) == bytes[(size_t)std::stoi(it->path().filename().string().substr(1, 3))].size();
        return n;
    };
    while (whole() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pid_t pid = std::stoi(vexo_test::read_file(dir / "pid"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(tracer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    std::vector<std::string> left = names_in(dir / "x");
    EXPECT_GE(left.size(), 10u);
    EXPECT_LT(left.size(), 200u);
    for (const std::string &name : left) {
        EXPECT_EQ(vexo_test::read_file(dir / ("x/" + name)), bytes[(size_t)std::stoi(name.substr(1, 3))]) << name;
        EXPECT_LE(std::abs(mtime_of(dir / ("x/" + name)) - mtime_of(product + "/" + name)), 2) << name;  // dated
    }
}

// The first `count` CPUs this process may run on, as taskset takes them ("0,1"), or
// "" when it has fewer.
std::string first_cpus(int count) {
    cpu_set_t set;
    std::string list;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return list;
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        list += (list.empty() ? "" : ",") + std::to_string(cpu);
        --count;
    }
    return count == 0 ? list : "";
}

// A disk that fills up under one file (strace fails its writes with ENOSPC): extract
// names that file, removes it, installs the others and ends with status 1, wherever
// the file stands. Its writes go behind the decoding, so the failure may be found
// after the walk has gone past the file; the words are the same either way, on one
// CPU (no writer thread), on two (a big file decoded by one worker and the caller) and
// on all of them.
TEST_F(Mkinstall, ExtractTellsAndRemovesAFileThatCannotBeWritten) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    add("A.TXT", "alpha");
    add("B.DAT", random_bytes(1536 * 1024, 4));
    add("M.TXT", random_bytes(5000, 3));
    add("Z.TXT", "zulu");
    ASSERT_EQ(mk({"build", "-o", out, "--stub", stub, product}).status, 0);
    for (int cpus : {0, 1, 2}) {
        std::string list = first_cpus(cpus);
        if (cpus && list.empty()) continue;
        for (const char *failing : {"A.TXT", "B.DAT", "M.TXT", "Z.TXT"}) {
            SCOPED_TRACE(std::string(failing) + " on CPUs " + (cpus ? list : "all"));
            fs::remove_all(dir / "x");
            std::string path = fs::weakly_canonical(dir.path()).string() + "/x/" + failing;
            // LeakSanitizer cannot work under strace.
            const char *asan = getenv("ASAN_OPTIONS");
            std::string no_leaks = "ASAN_OPTIONS=" + std::string(asan ? asan + std::string(":") : "") + "detect_leaks=0";
            std::vector<std::string> command = {"/usr/bin/env", no_leaks};
            if (cpus) command.insert(command.end(), {"taskset", "-c", list});
            command.insert(command.end(), {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", path, "-e",
                                           "trace=write", "-e", "inject=write:error=ENOSPC",
                                           vexo_test::mkinstall_path(), "extract", "SETUP.EXE", "x"});
            auto r = vexo_test::run(command, dir.path());
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "mkinstall: SETUP.EXE: file " + std::string(failing) +
                                 ": it could not be written: No space left on device\n");
            std::vector<std::string> kept = {"A.TXT", "B.DAT", "M.TXT", "Z.TXT"};
            kept.erase(std::find(kept.begin(), kept.end(), failing));
            EXPECT_EQ(names_in(dir / "x"), kept);
        }
    }
}

// SIGTERM while build writes its temporary file, its writes slowed by strace: the
// temporary file is removed, the installer that was there stays as it was, and
// mkinstall ends by the signal.
TEST_F(Mkinstall, SignalDuringBuildRemovesTheTemporaryFile) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    add("BIG.DAT", random_bytes(4 << 20, 5));  // four writes of 1 MiB, 300 ms each
    vexo_test::write_file(out, "the installer before");
    std::string run = "echo $$ > pid; exec " + vexo_test::shell_quote(vexo_test::mkinstall_path()) +
                      " build -o SETUP.EXE --stub stub.exe --method store product";
    pid_t tracer = start({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                          "inject=pwrite64:delay_exit=300000", "/bin/sh", "-c", run},
                         dir.path());
    auto temp_begun = [&] {
        for (auto &e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("SETUP.EXE.", 0) == 0 && begun(e.path())) return true;
        return false;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!temp_begun() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(temp_begun());
    pid_t pid = std::stoi(vexo_test::read_file(dir / "pid"));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(tracer, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"SETUP.EXE", "pid", "product", "stub.exe"}));
    EXPECT_EQ(vexo_test::read_file(out), "the installer before");
}

}  // namespace
