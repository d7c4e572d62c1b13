// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// `mkinstall image`: FAT12 floppy images of every DOS size holding the installer and
// the other files named, read back with mtools' own mdir and mtype; the same bytes
// for the same inputs and SOURCE_DATE_EPOCH; and what is refused, with nothing
// written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "support/mz_stub.h"
#include "support/test_support.h"

namespace {

using vexo_test::read_file;
using vexo_test::TempDir;
using vexo_test::write_file;

using vexo_test::have_mtools;
using vexo_test::mkinstall;
using vexo_test::mtool;
using vexo_test::no_mtools;

// A small installer (the stub's MZ header is all a disk needs) and a README.
struct Inputs {
    TempDir tmp;
    std::string installer = tmp / "SETUP.EXE", readme = tmp / "README.TXT", licence = tmp / "licence.txt";
    explicit Inputs(size_t installer_size = 30000) {
        std::string bytes = "MZ";
        for (size_t i = 2; i < installer_size; ++i) bytes += (char)(i * 7);
        write_file(installer, bytes);
        write_file(readme, "Read me first.\r\n");
        write_file(licence, "Free to copy.\r\n");
    }
};

TEST(MkinstallImage, HoldsTheFilesOnEveryFloppySize) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    const struct {
        const char *size;
        size_t bytes;
        // mdir's figure with the three files on the disk: DOS's free space of the empty
        // disk (362,496, 730,112, 1,213,952, 1,457,664, 2,931,712 bytes) less 32 clusters
        // of 1 KB, or 61 of 512 bytes on the 1.2 and 1.44 MB disks.
        const char *free;
    } sizes[] = {{"360", 368640, "329 728"},
                 {"720", 737280, "697 344"},
                 {"1200", 1228800, "1 182 720"},
                 {"1440", 1474560, "1 426 432"},
                 {"2880", 2949120, "2 898 944"}};
    Inputs in;
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.size);
        std::string image = in.tmp / (std::string("disk") + s.size + ".img");
        vexo_test::Run r =
            mkinstall({"image", "-o", image, "--size", s.size, "--label", "vexo 1_0c", in.installer, in.readme, in.licence});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(image).size(), s.bytes);
        vexo_test::Run dir = mtool("mdir", image, "::");
        ASSERT_EQ(dir.status, 0) << dir.err;
        EXPECT_NE(dir.out.find("Volume in drive : is VEXO 1_0C"), std::string::npos) << dir.out;
        for (const char *name : {"SETUP    EXE     30000", "README   TXT        16", "LICENCE  TXT        15"})
            EXPECT_NE(dir.out.find(name), std::string::npos) << name << "\n" << dir.out;
        EXPECT_NE(dir.out.find(std::string(s.free) + " bytes free"), std::string::npos) << dir.out;
        EXPECT_TRUE(mtool("mtype", image, "::SETUP.EXE").out == read_file(in.installer));
        EXPECT_EQ(mtool("mtype", image, "::LICENCE.TXT").out, read_file(in.licence));
    }
}

TEST(MkinstallImage, SameBytesForTheSameInputs) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    // Two checkouts of the same files at different times, built in different time zones;
    // the READMEs are older than SOURCE_DATE_EPOCH, the installers newer.
    Inputs a, b;
    struct utimbuf old = {1000000000, 1000000000}, newer = {1200000000, 1200000000};
    ::utime(a.readme.c_str(), &old);
    ::utime(b.readme.c_str(), &old);
    ::utime(b.installer.c_str(), &newer);
    const std::string epoch = "SOURCE_DATE_EPOCH=1100000000";
    ASSERT_EQ(mkinstall({"image", "-o", a.tmp / "a.img", a.installer, a.readme}, {epoch, "TZ=Asia/Tokyo"}).status, 0);
    ASSERT_EQ(mkinstall({"image", "-o", b.tmp / "b.img", b.installer, b.readme}, {epoch, "TZ=America/New_York"}).status,
              0);
    EXPECT_TRUE(read_file(a.tmp / "a.img") == read_file(b.tmp / "b.img"));
    // The README keeps its own date, in UTC; the installer, newer, gets SOURCE_DATE_EPOCH.
    vexo_test::Run dir = mtool("mdir", b.tmp / "b.img", "::");
    EXPECT_NE(dir.out.find("README   TXT        16 2001-09-09   1:46"), std::string::npos) << dir.out;
    EXPECT_NE(dir.out.find("SETUP    EXE     30000 2004-11-09  11:33"), std::string::npos) << dir.out;
}

TEST(MkinstallImage, RefusesWhatCannotGoOnTheDisk) {
    if (!have_mtools()) GTEST_SKIP() << no_mtools;
    const struct {
        const char *name;
        size_t installer_size;
        std::vector<std::string> options;
        std::vector<std::string> files;  // after the installer, in the inputs' folder
        int status;
        const char *message;
    } cases[] = {
        // 370,000 bytes take 362 clusters of 1 KB: 370,688 bytes, of 362,496 free.
        {"too big", 370000, {"--size", "360"}, {}, 1,
         "mkinstall: SETUP.EXE needs 370,688 bytes on the disk, but a 360 KB floppy holds 362,496: 8,192 bytes too "
         "many\n"},
        {"too big with the README", 362000, {"--size", "360"}, {"README.TXT"}, 1,
         "mkinstall: SETUP.EXE and the other files need 363,520 bytes on the disk, but a 360 KB floppy holds "
         "362,496: 1,024 bytes too many\n"},
        {"a label with a dot", 1000, {"--label", "vexo.1"}, {}, 2,
         "mkinstall: --label: 'VEXO.1' is not a volume label: it cannot hold '.'\nRun 'mkinstall image --help'"},
        {"a long label", 1000, {"--label", "THIS LABEL IS LONG"}, {}, 2,
         "mkinstall: --label: 'THIS LABEL IS LONG' has 18 characters; a volume label has 1 to 11\n"},
        {"an empty label", 1000, {"--label", ""}, {}, 2, "mkinstall: --label: a volume label has 1 to 11 characters\n"},
        {"a name twice", 1000, {}, {"README.TXT", "sub/readme.txt"}, 1, "README.TXT is on the disk already"},
        {"the installer's name twice", 1000, {"--name", "readme.txt"}, {"README.TXT"}, 1, "README.TXT is on the disk already"},
        {"a missing file", 1000, {}, {"NOTES.TXT"}, 1, "NOTES.TXT: no such file\n"},
        {"a folder", 1000, {}, {"sub"}, 2, "mkinstall: FILE: '"},
        {"not an 8.3 name", 1000, {}, {"licence.markdown"}, 1,
         "licence.markdown: not a DOS 8.3 name (its extension must have 1 to 3 characters); try a copy named LICENCE.MAR\n"},
        {"a --name that is no 8.3 name", 1000, {"--name", "setup.exec"}, {}, 2,
         "mkinstall: --name: 'setup.exec' is not a DOS 8.3 name (its extension must have 1 to 3 characters)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in(c.installer_size);
        ::mkdir((in.tmp / "sub").c_str(), 0755);
        write_file(in.tmp / "sub/readme.txt", "again\r\n");
        write_file(in.tmp / "licence.markdown", "text\r\n");
        std::string image = in.tmp / "disk.img";
        write_file(image, "kept");
        std::vector<std::string> args = {"image", "-o", image};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(in.installer);
        for (const std::string &f : c.files) args.push_back(in.tmp / f);
        vexo_test::Run r = mkinstall(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(image), "kept");
    }
    // A program that is not a DOS one, and a size DOS has no floppy of.
    Inputs in;
    EXPECT_EQ(mkinstall({"image", "-o", in.tmp / "x.img", in.readme}).status, 1);
    vexo_test::Run r = mkinstall({"image", "-o", in.tmp / "x.img", "--size", "1000", in.installer});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'1000' is not a floppy size"), std::string::npos) << r.err;
}

// An installer whose host name is no 8.3 name is refused with a name to give it, and
// goes on the disk under the name --name gives.
TEST(MkinstallImage, InstallerNamedOnTheDisk) {
    Inputs in;
    const std::string installer = in.tmp / "vexo-setup-1.0.exe", image = in.tmp / "disk.img";
    ASSERT_EQ(rename(in.installer.c_str(), installer.c_str()), 0);
    vexo_test::Run r = mkinstall({"image", "-o", image, installer});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vexo-setup-1.0.exe: not a DOS 8.3 name (its name before the extension must have 1 to 8 "
                         "characters); try --name VEXO-SET.EXE\n"),
              std::string::npos)
        << r.err;
    r = mkinstall({"image", "-o", image, "--name", "install.exe", installer, in.readme});
    ASSERT_EQ(r.status, 0) << r.err;
    vexo_test::Run dir = mtool("mdir", image, "::");
    EXPECT_NE(dir.out.find("INSTALL  EXE     30000"), std::string::npos) << dir.out;
    EXPECT_NE(dir.out.find("README   TXT"), std::string::npos) << dir.out;
}

// -o takes the output checks of build -o: only a regular file or a new name, and
// never one of the inputs under any name; what was there is left as it was.
TEST(MkinstallImage, RefusesTheOutputsBuildRefuses) {
    Inputs in;
    const std::string installer = read_file(in.installer);
    const struct {
        const char *name;
        const char *output;  // in the inputs' folder
        std::function<void(const std::string &)> make;  // puts something at the output
        const char *message;
    } cases[] = {
        {"a FIFO", "fifo", [](const std::string &at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
         "fifo: is a FIFO; the output must be a regular file or a new name\n"},
        {"a symbolic link to the README", "link", [&](const std::string &at) { ASSERT_EQ(symlink(in.readme.c_str(), at.c_str()), 0); },
         "link: is a symbolic link; the output must be a regular file or a new name\n"},
        {"a folder", "folder", [](const std::string &at) { ASSERT_EQ(mkdir(at.c_str(), 0755), 0); },
         "folder: is a folder; the output must be a regular file or a new name\n"},
        {"the installer", "SETUP.EXE", nullptr, "SETUP.EXE: is the output file "},
        {"a hard link to the licence", "hard", [&](const std::string &at) { ASSERT_EQ(link(in.licence.c_str(), at.c_str()), 0); },
         "licence.txt: is the output file "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = in.tmp / c.output;
        if (c.make) c.make(output);
        vexo_test::Run r = mkinstall({"image", "-o", output, in.installer, in.readme, in.licence});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(in.installer), installer);
        EXPECT_EQ(read_file(in.readme), "Read me first.\r\n");
        EXPECT_EQ(read_file(in.licence), "Free to copy.\r\n");
    }
}

// True while the process `pid` runs (a zombie has ended).
bool running(pid_t pid) {
    std::string stat = vexo_test::file_exists("/proc/" + std::to_string(pid) + "/stat")
                           ? read_file("/proc/" + std::to_string(pid) + "/stat")
                           : "";
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' && stat[end + 2] != 'X';
}

// Runs `command` (its output under the inputs' folder) on a real installer until the
// mformat found first on PATH, which notes its process and waits, is started; then
// ends mkinstall with `sig`.
void end_while_mtools_works(int sig, const std::vector<std::string> &command) {
    Inputs in;
    for (const char *folder : {"bin", "tmp", "out", "product"}) ::mkdir((in.tmp / folder).c_str(), 0755);
    write_file(in.tmp / "product/A.TXT", "a file\r\n");
    write_file(in.tmp / "stub.exe", vexo_test::mz_stub(0, 100, 64));
    ASSERT_EQ(mkinstall({"build", "-q", "-o", in.installer, "--stub", in.tmp / "stub.exe", in.tmp / "product"}).status, 0);
    write_file(in.tmp / "bin/mformat", "#!/bin/sh\necho $$ > " + vexo_test::shell_quote(in.tmp / "mformat.pid") +
                                           "\nexec sleep 60\n");
    ::chmod((in.tmp / "bin/mformat").c_str(), 0755);
    std::vector<std::string> words = {"env", "PATH=" + (in.tmp / "bin") + ":" + getenv("PATH"), "TMPDIR=" + (in.tmp / "tmp"),
                                      vexo_test::mkinstall_path()};
    for (const std::string &word : command) words.push_back(word.rfind("out/", 0) == 0 ? in.tmp / word : word);
    words.push_back(in.installer);
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(sig, SIG_DFL);  // as a user's shell starts it, whatever this test inherited
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        execv("/usr/bin/env", argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read_file(in.tmp / "mformat.pid").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string noted = read_file(in.tmp / "mformat.pid");
    ASSERT_FALSE(noted.empty());
    pid_t mformat = std::stoi(noted);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    while (running(mformat) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(running(mformat));
    if (running(mformat)) kill(mformat, SIGKILL);
    EXPECT_TRUE(vexo_test::listing(in.tmp / "tmp").empty());
    EXPECT_TRUE(vexo_test::listing(in.tmp / "out").empty());
}

// A signal that ends mkinstall while mtools works: the mtools program ends with it,
// and neither the image being written nor the scratch file in the temporary folder
// is left; nor, for a disk set, the floppy formatted to measure it.
TEST(MkinstallImage, SignalEndsMtoolsAndLeavesNothing) {
    const std::vector<std::string> commands[] = {
        {"image", "-o", "out/disk.img"}, {"image", "--set", "-o", "out/disk.img"}, {"split", "-o", "out/set"}};
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        for (const std::vector<std::string> &command : commands) {
            SCOPED_TRACE(strsignal(sig) + (" " + command[0] + " " + command[1]));
            end_while_mtools_works(sig, command);
        }
}

}  // namespace
