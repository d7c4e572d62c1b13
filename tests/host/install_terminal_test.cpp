// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Whole installations of the sample product through vexo-setup on a real terminal
// (tmux, 80 x 25): typed into as a person would, read back from the pane, and the
// installed files and the exit status checked afterwards.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <set>
#include <string>

#include "support/disk_sets.h"
#include "support/mz_stub.h"
#include "support/screens.h"
#include "support/test_support.h"
#include "support/tmux.h"
#include "support/tree_products.h"

using vexo_test::TempDir;
using vexo_test::listing;
using vexo_test::Tmux;
using vexo_test::window_row_of;

namespace {

const char *const sample_files[] = {"CONFIG.EXE", "README.TXT", "VEXO.DAT", "VEXO.EXE"};

const auto quote = vexo_test::shell_quote;

// The screens, and a line of each that tells it is up.
const vexo_test::window_rows welcome = vexo_test::welcome_screen();
const vexo_test::window_rows directory = vexo_test::directory_screen("C:\\VEXO");
const vexo_test::window_rows confirm = vexo_test::confirm_screen();
const vexo_test::window_rows final_screen = vexo_test::final_screen();
const std::string welcome_shown = window_row_of(welcome, 3);
const std::string directory_shown = window_row_of(directory, 3);
const std::string confirm_shown = window_row_of(confirm, 4);
const std::string final_shown = window_row_of(final_screen, 3);

// Presses `key` and waits for the pane to show `shows`; a failure shows the pane.
bool press(const Tmux &t, const std::string &key, const std::string &shows) {
    t.keys({key});
    if (t.wait_for(shows)) return true;
    ADD_FAILURE() << "after " << key << ", no \"" << shows << "\" in:\n" << t.text();
    return false;
}

// From the directory screen's Enter on: the confirmation, the copying, Esc on the
// final screen. Returns the exit status (-1 when a screen did not come).
int install_and_skip_config(const Tmux &t) {
    if (!t.wait_for(confirm_shown)) {
        ADD_FAILURE() << "no confirmation screen:\n" << t.text();
        return -1;
    }
    if (!press(t, "Enter", final_shown)) return -1;
    t.keys({"Escape"});
    return t.wait_exit();
}

// dir/SETUP.EXE from samples/product, or from `product` (with a bare MZ header that
// carries our own program's mark as the program part: the host runs the installer's
// own code, and auto may take deflate), and an empty dir/c for drive C.
void build_sample(const TempDir &dir, const std::vector<std::string> &options = {},
                  const std::string &product = vexo_test::source_path("samples/product")) {
    vexo_test::write_file(dir / "stub.exe", vexo_test::own_stub());
    std::vector<std::string> argv = {vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE",
                                     "--stub", dir / "stub.exe"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(product);
    auto r = vexo_test::run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::create_directories(dir / "c");
}

// The shell command that runs the installer with drive C on dir/c.
std::string setup_command(const TempDir &dir) {
    return "cd " + quote(dir.path()) + " && " + quote(vexo_test::vexo_setup_path()) + " --drive " +
           quote("C=" + (dir / "c")) + " SETUP.EXE";
}

// The sample's files, found in dir/c/<folder> with their contents.
void expect_installed(const TempDir &dir, const std::string &folder) {
    for (const char *name : sample_files)
        EXPECT_EQ(vexo_test::read_file(dir / ("c/" + folder + "/" + name)),
                  vexo_test::read_file(vexo_test::source_path("samples/product/") + name))
            << name;
}


// The default destination: Enter on every screen up to the final one, Esc there.
TEST(InstallTerminal, DefaultDirectory) {
    TempDir dir;
    build_sample(dir);
    Tmux t(setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    EXPECT_EQ(window_row(t, 3), window_row_of(welcome, 3));
    EXPECT_EQ(window_row(t, 12), window_row_of(welcome, 12));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("  C:\\VEXO")) << t.text();  // the field, drawn after the texts
    EXPECT_EQ(window_row(t, 8), window_row_of(directory, 8));
    EXPECT_EQ(window_row(t, 3), window_row_of(directory, 3));
    t.keys({"Enter"});
    EXPECT_EQ(install_and_skip_config(t), 0);
    EXPECT_EQ(t.text().find("VEXO"), std::string::npos) << "the screen is wiped";
    expect_installed(dir, "VEXO");
    EXPECT_EQ(listing(dir / "c").size(), 5u);  // the folder and its four files
}

// An edited destination, with the welcome screen answered by an Enter typed while the
// shaded background was still being painted; the files coded LZW.
TEST(InstallTerminal, EditedDirectory) {
    TempDir dir;
    build_sample(dir, {"--method", "lzw"});
    Tmux t(setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for("\u2592")) << t.text();  // the wipe has begun: about a second to go
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    t.keys({"BSpace", "BSpace", "BSpace", "BSpace"});
    t.type("games\\vexo");
    ASSERT_TRUE(t.wait_for("C:\\GAMES\\VEXO")) << t.text();
    t.keys({"Enter"});
    EXPECT_EQ(install_and_skip_config(t), 0);
    expect_installed(dir, "GAMES/VEXO");
}

// The product of three levels and 100 files whose deepest folder takes the current
// directory to exactly 63 characters beneath the default destination: every file
// installed byte for byte in its folder, the empty folders made. With the destination
// typed one character longer first, the depth warning comes; Enter there edits the
// destination again from the default, which then installs.
TEST(InstallTerminal, TreeWithItsDeepestFolderAt63Characters) {
    for (bool too_long : {false, true}) {
        SCOPED_TRACE(too_long ? "one character too long first" : "the default");
        TempDir dir;
        vexo_test::write_tree_product(dir / "product");
        const std::string destination = std::string("C:\\") + vexo_test::tree_destination;
        build_sample(dir, {"--default-dir", destination, "--method", "auto"}, dir / "product");
        Tmux t(setup_command(dir), 80, 25);
        ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
        ASSERT_TRUE(press(t, "Enter", directory_shown));
        ASSERT_TRUE(t.wait_for("  " + destination)) << t.text();
        if (too_long) {
            t.type("s");
            ASSERT_TRUE(t.wait_for(destination + "S")) << t.text();
            const vexo_test::window_rows warning = vexo_test::depth_warning_screen();
            ASSERT_TRUE(press(t, "Enter", window_row_of(warning, 5)));
            for (int row = 1; row <= 15; ++row) EXPECT_EQ(window_row(t, row), window_row_of(warning, row)) << row;
            ASSERT_TRUE(press(t, "Enter", directory_shown));
            ASSERT_TRUE(t.wait_for("  " + destination + " ")) << t.text();
            EXPECT_EQ(window_row(t, 8), window_row_of(vexo_test::directory_screen(destination), 8));
        }
        t.keys({"Enter"});
        EXPECT_EQ(install_and_skip_config(t), 0);
        vexo_test::expect_same_tree(dir / "product", dir / "c/GAMES/ARCADE/VEXO/FOLDER");
        // The longer destination was refused before any of it was made.
        EXPECT_FALSE(std::filesystem::exists(dir / "c/GAMES/ARCADE/VEXO/FOLDERS"));
    }
}

// A path the preparation refuses: the warning, then the default again; Esc there
// leaves drive C untouched.
TEST(InstallTerminal, FailedPreparation) {
    TempDir dir;
    build_sample(dir);
    Tmux t(setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    t.type("\\\\X");
    ASSERT_TRUE(t.wait_for("C:\\VEXO\\\\X")) << t.text();
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for(window_row_of(vexo_test::directory_warning_screen(), 5))) << t.text();
    EXPECT_EQ(window_row(t, 3), vexo_test::warning_heading);
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    ASSERT_TRUE(t.wait_for("  C:\\VEXO ")) << t.text();
    EXPECT_EQ(window_row(t, 8), window_row_of(directory, 8));
    t.keys({"Escape"});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(listing(dir / "c").empty());
}

// The command that runs the installer with drive C on a tmpfs of `size` in a private
// mount namespace and then lists C:\VEXO (or the folder `listed` of drive C) into
// dir/listing; "" where no such namespace can be had here.
std::string on_small_drive(const TempDir &dir, const std::string &size, const std::string &listed = "VEXO") {
    std::string mount = "mount -t tmpfs -o size=" + size + " vexo " + quote(dir / "c");
    if (vexo_test::run({"/bin/sh", "-c", "unshare -rm sh -c " + quote(mount)}).status != 0) return "";
    std::string inner = mount + " && " + setup_command(dir) + "; s=$?; ls " + quote(dir / ("c/" + listed)) +
                        " > " + quote(dir / "listing") + "; exit $s";
    return "unshare -rm sh -c " + quote(inner);
}

// Drive C on a 4 MB tmpfs of a private mount namespace, for a product said to need
// 10,000 KB: the warning, then Enter installs anyway.
TEST(InstallTerminal, SpaceWarning) {
    TempDir dir;
    build_sample(dir, {"--space", "10000"});
    std::string command = on_small_drive(dir, "4m");
    if (command.empty()) GTEST_SKIP() << "no private mount namespace here for a small drive";
    Tmux t(command, 80, 25);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    t.keys({"Enter"});
    const vexo_test::window_rows warning = vexo_test::space_warning_screen("10000", "4096");
    ASSERT_TRUE(t.wait_for(window_row_of(warning, 5))) << t.text();
    EXPECT_EQ(window_row(t, 6), window_row_of(warning, 6));
    t.keys({"Enter"});
    EXPECT_EQ(install_and_skip_config(t), 0);
    EXPECT_EQ(vexo_test::read_file(dir / "listing"), "CONFIG.EXE\nREADME.TXT\nVEXO.DAT\nVEXO.EXE\n");
}

// Drive C on a 16 KB tmpfs: a file of 23 KB does not fit, VEXO.DAT of the sample or
// DATA\B.DAT in the middle of a subfolder. The warning names it, the status is 3, and
// the part of it that was written is removed; the files before it stay.
TEST(InstallTerminal, FullDiskLeavesNoHalfWrittenFile) {
    const struct {
        const char *name;
        bool subfolder;      // the product README.TXT, DATA\A.TXT, DATA\B.DAT, DATA\C.TXT
        const char *listed;  // the folder listed afterwards
        const char *warning, *left;
    } cases[] = {
        {"the sample", false, "VEXO", "  The file VEXO.DAT could not be written", "CONFIG.EXE\nREADME.TXT\n"},
        {"in a subfolder", true, "VEXO/DATA", "  The file DATA\\B.DAT could not be written", "A.TXT\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.subfolder) {
            std::string noise(23 * 1024, '\0');
            std::mt19937 random(3);
            for (char &b : noise) b = (char)(random() & 0xFF);
            std::filesystem::create_directories(dir / "product/DATA");
            vexo_test::write_file(dir / "product/README.TXT", "the product");
            vexo_test::write_file(dir / "product/DATA/A.TXT", "alpha");
            vexo_test::write_file(dir / "product/DATA/B.DAT", noise);
            vexo_test::write_file(dir / "product/DATA/C.TXT", "charlie");
            build_sample(dir, {}, dir / "product");
        } else {
            build_sample(dir);
        }
        std::string command = on_small_drive(dir, "16k", c.listed);
        if (command.empty()) GTEST_SKIP() << "no private mount namespace here for a small drive";
        Tmux t(command, 80, 25);
        ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
        ASSERT_TRUE(press(t, "Enter", directory_shown));
        t.keys({"Enter"});  // the space warning (over 16 KB needed), then Enter goes on
        ASSERT_TRUE(t.wait_for("WARNING !")) << t.text();
        ASSERT_TRUE(press(t, "Enter", confirm_shown));
        ASSERT_TRUE(press(t, "Enter", "could not be written")) << t.text();
        EXPECT_EQ(window_row(t, 5), c.warning);
        t.keys({"Enter"});
        EXPECT_EQ(t.wait_exit(), 3);
        EXPECT_EQ(vexo_test::read_file(dir / "listing"), c.left);
    }
}

// Enter on the final screen: CONFIG.EXE runs in the destination with no arguments,
// after the wipe, and its exit status is the installation's.
TEST(InstallTerminal, EnterOnTheFinalScreenRunsConfig) {
    TempDir dir;
    build_sample(dir);
    Tmux t("VEXO_CONFIG_STATUS=5; export VEXO_CONFIG_STATUS; " + setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    ASSERT_TRUE(press(t, "Enter", confirm_shown));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for(window_row_of(final_screen, 7))) << t.text();
    t.keys({"Enter"});
    std::string destination = std::filesystem::canonical(dir / "c/VEXO").string();
    ASSERT_TRUE(t.wait_for("Started in: " + destination)) << t.text();
    EXPECT_TRUE(t.wait_for("Arguments: 0")) << t.text();
    EXPECT_EQ(t.wait_exit(), 5);
    EXPECT_EQ(t.text().find("Welcome"), std::string::npos);
    expect_installed(dir, "VEXO");
}

// A DOS program without a payload: the installer's frame, then its quiet end with
// status 0; below the restored screen vexo-setup says that nothing was there.
TEST(InstallTerminal, DosProgramWithoutPayload) {
    TempDir dir;
    build_sample(dir);
    vexo_test::write_file(dir / "SETUP.EXE", vexo_test::read_file(dir / "stub.exe"));
    Tmux t(setup_command(dir) + " 2>&1; echo ended with $?", 80, 25);
    ASSERT_TRUE(t.wait_for("ended with 0")) << t.text();
    EXPECT_NE(t.text().find("vexo-setup: SETUP.EXE holds no installation"), std::string::npos) << t.text();
    EXPECT_TRUE(listing(dir / "c").empty());
}

// A product file named like the installer, installed into the folder that holds the
// installer (C:\VEXO, the default): that file "could not be created", status 3, and
// the installer file stays byte for byte; the file before it is installed, none after.
TEST(InstallTerminal, ProductFileNamedLikeTheInstallerInItsOwnFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "product");
    std::filesystem::create_directories(dir / "c/VEXO");
    vexo_test::write_file(dir / "product/A.TXT", "alpha");
    vexo_test::write_file(dir / "product/SETUP.EXE", "the product's own setup");
    vexo_test::write_file(dir / "product/Z.TXT", "zulu");
    vexo_test::write_file(dir / "stub.exe", vexo_test::mz_stub());
    const std::string installer = dir / "c/VEXO/SETUP.EXE";
    auto r = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", installer, "--stub", dir / "stub.exe",
                             dir / "product"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string before = vexo_test::read_file(installer);
    Tmux t("cd " + quote(dir / "c/VEXO") + " && " + quote(vexo_test::vexo_setup_path()) + " --drive " +
               quote("C=" + (dir / "c")) + " SETUP.EXE",
           80, 25);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    ASSERT_TRUE(press(t, "Enter", confirm_shown));
    ASSERT_TRUE(press(t, "Enter", "could not be created")) << t.text();
    EXPECT_EQ(window_row(t, 5), "  The file SETUP.EXE could not be created.");
    EXPECT_EQ(window_row(t, 6), "  The installation has been stopped.");
    t.keys({"Enter"});
    EXPECT_EQ(t.wait_exit(), 3);
    EXPECT_TRUE(vexo_test::read_file(installer) == before) << "the installer file changed";
    EXPECT_EQ(listing(dir / "c"), (std::set<std::string>{"VEXO", "VEXO/A.TXT", "VEXO/SETUP.EXE"}));
}

// A file where the product's folder DATA goes: "The folder DATA could not be
// created.", status 3; that file keeps its bytes, the file in front of the folder is
// installed and nothing behind it.
TEST(InstallTerminal, FileWhereAFolderGoesStopsTheInstallation) {
    TempDir dir;
    vexo_test::write_small_tree(dir / "product");
    build_sample(dir, {}, dir / "product");
    std::filesystem::create_directories(dir / "c/VEXO");
    vexo_test::write_file(dir / "c/VEXO/DATA", "not a folder");
    Tmux t(setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    ASSERT_TRUE(press(t, "Enter", directory_shown));
    ASSERT_TRUE(press(t, "Enter", confirm_shown));
    ASSERT_TRUE(press(t, "Enter", "could not be created")) << t.text();
    EXPECT_EQ(window_row(t, 3), vexo_test::warning_heading);
    EXPECT_EQ(window_row(t, 5), "  The folder DATA could not be created.");
    EXPECT_EQ(window_row(t, 6), "  The installation has been stopped.");
    t.keys({"Enter"});
    EXPECT_EQ(t.wait_exit(), 3);
    EXPECT_EQ(vexo_test::read_file(dir / "c/VEXO/DATA"), "not a folder");
    EXPECT_EQ(listing(dir / "c"), (std::set<std::string>{"VEXO", "VEXO/DATA", "VEXO/README.TXT"}));
    EXPECT_EQ(vexo_test::read_file(dir / "c/VEXO/README.TXT"), "the product\r\n");
}

// True once process `pid` has ended (gone, or a zombie that nobody reaps here).
bool ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t paren = line.rfind(')');
    return paren != std::string::npos && line.compare(paren + 2, 1, "Z") == 0;
}

// The terminal goes away while the installer waits for a key, with no SIGHUP to tell
// it (it runs in a session of its own): it ends within a second instead of spinning.
TEST(InstallTerminal, LostTerminalEndsTheInstaller) {
    TempDir dir;
    build_sample(dir);
    std::string run = "echo $$ > " + quote(dir / "pid") + "; exec " + quote(vexo_test::vexo_setup_path()) +
                      " --drive " + quote("C=" + (dir / "c")) + " SETUP.EXE";
    Tmux t("cd " + quote(dir.path()) + " && setsid sh -c " + quote(run), 80, 25);
    ASSERT_TRUE(t.wait_for("Welcome to VEXO")) << t.text();
    int pid = 0;
    std::ifstream(dir / "pid") >> pid;
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(ended(pid));
    t.kill_server();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(pid));
    if (!ended(pid)) kill(pid, SIGKILL);
    EXPECT_TRUE(listing(dir / "c").empty());
}

// Alt+X (Esc, then X, from the terminal) is an extended key, as under DOS: no screen
// takes it for Esc and the editor ignores it; Ctrl-J is no Enter and the editor
// refuses it. Each screen's next key shows that nothing happened.
TEST(InstallTerminal, AltKeysAndCtrlJ) {
    TempDir dir;
    build_sample(dir);
    Tmux t("VEXO_CONFIG_STATUS=5; export VEXO_CONFIG_STATUS; " + setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for("Welcome to VEXO")) << t.text();
    t.keys({"M-x"});
    ASSERT_TRUE(press(t, "Enter", "Please edit the directory"));
    ASSERT_TRUE(t.wait_for("  C:\\VEXO")) << t.text();
    t.keys({"M-x", "C-j", "M-1"});
    t.type("q");
    ASSERT_TRUE(t.wait_for("C:\\VEXOQ")) << t.text();
    EXPECT_EQ(window_row(t, 8), window_row_of(vexo_test::directory_screen("C:\\VEXOQ"), 8));
    t.keys({"BSpace"});
    t.type("\\\\X");
    ASSERT_TRUE(press(t, "Enter", "Configuration program is not able to locate"));
    t.keys({"M-x"});
    ASSERT_TRUE(press(t, "Enter", "Please edit the directory"));
    ASSERT_TRUE(press(t, "Enter", "copying files to the specified directory."));
    t.keys({"M-x"});
    ASSERT_TRUE(press(t, "Enter", "hardware configuration utility."));
    t.keys({"M-x", "Escape"});
    EXPECT_EQ(t.wait_exit(), 0);  // CONFIG.EXE, which ends with 5, did not run
    expect_installed(dir, "VEXO");
}

// A file that takes a while to unpack (256 MB, LZW-coded zeros) has its name on the
// screen while it is unpacked, not only once it is done.
TEST(InstallTerminal, NameOfABigFileShowsWhileItIsUnpacked) {
    TempDir dir;
    std::filesystem::create_directories(dir / "product");
    vexo_test::write_file(dir / "product/BIG.DAT", "");
    std::filesystem::resize_file(dir / "product/BIG.DAT", 256 << 20);  // sparse: quick to read
    vexo_test::write_file(dir / "stub.exe", vexo_test::mz_stub());
    // Greedy coding: this is about the screen, not the coder, and greedy is the quickest.
    auto r = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE", "--stub",
                             dir / "stub.exe", "--method", "lzw", "--greedy", dir / "product/BIG.DAT"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::remove(dir / "product/BIG.DAT");
    std::filesystem::create_directories(dir / "c");
    Tmux t(setup_command(dir), 80, 25);
    ASSERT_TRUE(t.wait_for("Welcome to VEXO")) << t.text();
    ASSERT_TRUE(press(t, "Enter", "Please edit the directory"));
    ASSERT_TRUE(press(t, "Enter", "copying files to the specified directory."));
    t.keys({"Enter"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string pane;
    while (std::chrono::steady_clock::now() < deadline) {
        pane = t.text();
        if (pane.find("BIG.DAT") != std::string::npos) break;
    }
    EXPECT_NE(pane.find("BIG.DAT"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("BIG.DAT [ok]"), std::string::npos) << "shown only once unpacked:\n" << pane;
    ASSERT_TRUE(t.wait_for("VEXO is now installed in the specified", 60)) << t.text();
    t.keys({"Escape"});
    EXPECT_EQ(t.wait_exit(), 0);
}


// A product of A.TXT, BIG.DAT (2 MB of stored noise: 128 writes) and Z.TXT, in the
// folder `folder` of the product where one is given, as dir/SETUP.EXE, and an empty
// dir/c for drive C.
void build_slow_product(const TempDir &dir, const std::string &folder = "") {
    const std::string product = folder.empty() ? dir / "product" : dir / ("product/" + folder);
    std::filesystem::create_directories(product);
    std::mt19937 noise(7);
    std::string big(2 << 20, '\0');
    for (char &c : big) c = (char)(noise() & 0xFF);
    vexo_test::write_file(product + "/A.TXT", "alpha");
    vexo_test::write_file(product + "/BIG.DAT", big);
    vexo_test::write_file(product + "/Z.TXT", "zulu");
    vexo_test::write_file(dir / "stub.exe", vexo_test::mz_stub());
    auto r = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE", "--stub", dir / "stub.exe",
                             "--method", "store", dir / "product"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::filesystem::create_directories(dir / "c");
}

// The installer with drive C on dir/c, each of its writes to C:\VEXO\BIG.DAT (in
// the folder `folder` of C:\VEXO where one is given) slowed by 20 ms (strace), its
// process id (kept across the exec) in dir/pid. The leak check of a sanitizer build
// cannot run under ptrace: it is left out there.
std::string slowed_setup_command(const TempDir &dir, const std::string &folder = "") {
    std::string run = "echo $$ > pid; ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 exec " +
                      quote(vexo_test::vexo_setup_path()) + " --drive " +
                      quote("C=" + (dir / "c")) + " SETUP.EXE";
    std::string big = std::filesystem::weakly_canonical(dir / "c").string() + "/VEXO/" +
                      (folder.empty() ? "" : folder + "/") + "BIG.DAT";
    return "cd " + quote(dir.path()) + " && strace -f -qq -o /dev/null -P " + quote(big) +
           " -e trace=write -e inject=write:delay_exit=20000 sh -c " + quote(run);
}

// True once the file at `path` has some of its content.
bool begun(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Enter on each screen up to the copy, then waits until BIG.DAT (in C:\VEXO's folder
// `folder` where one is given) is being written; the installer's process id, or 0
// (with a failure) when that did not come.
int install_until_big_file(const Tmux &t, const TempDir &dir, const std::string &folder = "") {
    const std::string big = dir / ("c/VEXO/" + (folder.empty() ? "" : folder + "/") + "BIG.DAT");
    if (!t.wait_for(welcome_shown, 20) || !press(t, "Enter", directory_shown)) return 0;
    t.keys({"Enter"});
    if (!t.wait_for(confirm_shown, 20)) return 0;
    t.keys({"Enter"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!begun(big) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int pid = 0;
    std::ifstream(dir / "pid") >> pid;
    if (begun(big) && pid > 0) return pid;
    ADD_FAILURE() << "BIG.DAT was not begun:\n" << t.text();
    return 0;
}

// Names in the destination that are hard links to files outside the drive, one
// planted before the installation and one swapped in while it copies the file in
// front: each name gets a new file, the files outside keep their content.
TEST(InstallTerminal, HardLinksInTheDestinationAreReplacedNotWrittenThrough) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    TempDir dir;
    build_slow_product(dir);
    std::filesystem::create_directories(dir / "c/VEXO");
    vexo_test::write_file(dir / "backup-a", "backup of A");
    vexo_test::write_file(dir / "backup-z", "backup of Z");
    ASSERT_EQ(link((dir / "backup-a").c_str(), (dir / "c/VEXO/A.TXT").c_str()), 0);
    vexo_test::write_file(dir / "c/VEXO/Z.TXT", "an older Z");
    Tmux t(slowed_setup_command(dir), 80, 25);
    ASSERT_GT(install_until_big_file(t, dir), 0);
    ASSERT_EQ(link((dir / "backup-z").c_str(), (dir / "c/VEXO/Z.NEW").c_str()), 0);
    ASSERT_EQ(rename((dir / "c/VEXO/Z.NEW").c_str(), (dir / "c/VEXO/Z.TXT").c_str()), 0);
    ASSERT_TRUE(t.wait_for(final_shown, 30)) << t.text();
    t.keys({"Escape"});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(vexo_test::read_file(dir / "backup-a"), "backup of A");
    EXPECT_EQ(vexo_test::read_file(dir / "backup-z"), "backup of Z");
    for (const char *name : {"A.TXT", "BIG.DAT", "Z.TXT"}) {
        EXPECT_TRUE(vexo_test::read_file(dir / ("c/VEXO/" + std::string(name))) ==
                    vexo_test::read_file(dir / ("product/" + std::string(name))))
            << name;
    }
}

// A signal while BIG.DAT is written, the terminal gone (the tmux server killed), or
// Ctrl-C typed (SIGINT from the terminal) while DATA\BIG.DAT is written: BIG.DAT is
// removed, A.TXT before it stays, Z.TXT is never begun, and the installer ends by the
// signal. Esc typed there instead stops the installation once BIG.DAT is done, with
// status 0, as Esc between two files does anywhere.
TEST(InstallTerminal, SignalWhileAFileIsWrittenRemovesIt) {
    if (!vexo_test::strace_works()) GTEST_SKIP() << "strace cannot trace here";
    struct {
        const char *name;
        int sig;                // the signal it ends by; 0: the terminal goes away, or Esc
        const char *key = "";   // typed instead of a signal sent
        const char *folder = "";  // of A.TXT, BIG.DAT and Z.TXT
    } cases[] = {{"SIGTERM", SIGTERM},
                 {"SIGINT", SIGINT},
                 {"SIGHUP", SIGHUP},
                 {"a lost terminal", 0},
                 {"Ctrl-C typed, inside a subfolder", SIGINT, "C-c", "DATA"},
                 {"Esc typed, inside a subfolder", 0, "Escape", "DATA"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        build_slow_product(dir, c.folder);
        // The pane's shell outlives a Ctrl-C typed to its process group, to note the status.
        Tmux t("trap true INT; " + slowed_setup_command(dir, c.folder), 80, 25);
        int pid = install_until_big_file(t, dir, c.folder);
        if (pid == 0) continue;
        if (*c.key) t.keys({c.key});
        else if (c.sig) kill(pid, c.sig);
        else t.kill_server();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(ended(pid));
        if (!ended(pid)) kill(pid, SIGKILL);
        if (c.sig) {
            EXPECT_EQ(t.wait_exit(), 128 + c.sig);
        }
        const std::string folder = *c.folder ? std::string("VEXO/") + c.folder : "VEXO";
        std::set<std::string> left = {"VEXO", folder, folder + "/A.TXT"};
        if (*c.key && !c.sig) {
            EXPECT_EQ(t.wait_exit(), 0);
            left.insert(folder + "/BIG.DAT");
            EXPECT_TRUE(vexo_test::read_file(dir / ("c/" + folder + "/BIG.DAT")) ==
                        vexo_test::read_file(dir / ("product/" + std::string(c.folder) + "/BIG.DAT")));
        }
        EXPECT_EQ(listing(dir / "c"), left);
    }
}

// `row` without the sequences that set the terminal's default colours (39, 49) or
// reset all (0, or none given).
std::string without_default_colours(std::string row) {
    for (const char *sequence : {"\x1b[39m", "\x1b[49m", "\x1b[0m", "\x1b[m"})
        for (size_t at; (at = row.find(sequence)) != std::string::npos;) row.erase(at, strlen(sequence));
    return row;
}

// In a terminal larger than 80 x 25 the screen is centred, and the margin around it
// keeps the terminal's own colours (no colour is set there).
TEST(InstallTerminal, ScreenIsCentredInALargerTerminal) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(build_sample(dir));
    Tmux t(setup_command(dir), 101, 31);
    ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
    // (101 - 80) / 2 = 10 columns and (31 - 25) / 2 = 3 rows before the screen.
    std::vector<std::string> rows = t.screen();
    ASSERT_GE(rows.size(), 28u);
    for (int y : {0, 1, 2}) EXPECT_EQ(rows[y], "") << y;
    EXPECT_EQ(rows[3].find("VEXO Installation"), 10u + 20u) << rows[3];
    EXPECT_EQ(rows[27], std::string(10, ' ') + " Enter - Continue  ESC - Exit") << rows[27];
    EXPECT_EQ(rows[4].rfind(std::string(10, ' ') + "\u2592", 0), 0u) << rows[4];
    // The styled rows: what sets the terminal's default colours (39, 49) or resets
    // all (0) taken out, each framed row starts with the ten blanks of the margin and
    // only then a colour of the screen's own.
    std::vector<std::string> styled = t.styled_screen();
    ASSERT_GE(styled.size(), 28u);
    for (int y = 3; y <= 27; ++y) {
        std::string row = without_default_colours(styled[y]);
        EXPECT_EQ(row.substr(0, 11), std::string(10, ' ') + "\x1b") << y << ": " << styled[y];
    }
    // The dialogue's window moved with it.
    EXPECT_NE(rows[5 + 3 - 1 + 3].find(welcome_shown), std::string::npos) << rows[10];
    t.keys({"Escape"});
    EXPECT_NE(t.wait_exit(10), -1);
}

}  // namespace

// A disk set through vexo-setup, drive A a folder: at each request the next disk's
// files are put there, as a user changes floppies; then the same set with every
// volume in one folder, where nothing is asked.
TEST(InstallTerminal, DiskSetFromDriveA) {
    TempDir dir;
    vexo_test::write_set_product(dir / "product");
    vexo_test::write_file(dir / "stub.exe", vexo_test::mz_stub(0, 30000, 64));  // with the locator's room
    auto built = vexo_test::run({vexo_test::mkinstall_path(), "build", "-o", dir / "SETUP.EXE", "--stub",
                                 dir / "stub.exe", dir / "product"});
    ASSERT_EQ(built.status, 0) << built.err;
    ASSERT_EQ(vexo_test::split_set(dir / "SETUP.EXE", 1440, dir / "set"), 3);
    for (bool all_at_hand : {false, true}) {
        SCOPED_TRACE(all_at_hand ? "every volume in drive A's folder" : "a disk at a time");
        std::filesystem::remove_all(dir / "a");
        std::filesystem::remove_all(dir / "c");
        std::filesystem::create_directories(dir / "c");
        if (all_at_hand) vexo_test::put_all_disks(dir / "set", 3, dir / "a");
        else vexo_test::put_disk(dir / "set", 1, dir / "a");
        Tmux t("cd " + quote(dir.path()) + " && " + quote(vexo_test::vexo_setup_path()) + " --drive " +
                   quote("A=" + (dir / "a")) + " --drive " + quote("C=" + (dir / "c")) + " " + quote(dir / "a/SETUP.EXE"),
               80, 25);
        ASSERT_TRUE(t.wait_for(welcome_shown)) << t.text();
        ASSERT_TRUE(press(t, "Enter", directory_shown));
        ASSERT_TRUE(press(t, "Enter", confirm_shown));
        t.keys({"Enter"});
        for (int disk = 2; !all_at_hand && disk <= 3; ++disk) {
            const vexo_test::window_rows asked = vexo_test::disk_screen(std::to_string(disk) + " of 3", "A:");
            ASSERT_TRUE(t.wait_for(window_row_of(asked, 3))) << t.text();
            for (int row = 1; row <= 15; ++row) EXPECT_EQ(window_row(t, row), window_row_of(asked, row)) << row;
            vexo_test::put_disk(dir / "set", disk, dir / "a");
            t.keys({"Enter"});
        }
        ASSERT_TRUE(t.wait_for(final_shown, 30)) << t.text();
        EXPECT_EQ(t.text().find("Please insert"), std::string::npos);
        t.keys({"Escape"});
        EXPECT_EQ(t.wait_exit(), 0);
        vexo_test::expect_same_tree(dir / "product", dir / "c/VEXO");
    }
}
