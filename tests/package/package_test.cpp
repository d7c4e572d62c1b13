// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// The Debian package that cpack makes (built once by the vexo_deb fixture): what it
// holds and declares, and its programs and man pages used from a scratch root it was
// unpacked into with dpkg -x, where nothing of the build tree is at hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/test_support.h"

using vexo_test::TempDir;
namespace fs = std::filesystem;

namespace {

// A program found on PATH (dpkg, dpkg-deb, gzip), run with its arguments.
vexo_test::Run tool(std::vector<std::string> argv) {
    argv.insert(argv.begin(), "/usr/bin/env");
    return vexo_test::run(argv);
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The one .deb the fixture made ("" when there is none, or more than one).
std::string deb_path() {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto &entry : fs::directory_iterator(VEXO_DEB_DIR, ec))
        if (entry.path().extension() == ".deb") found.push_back(entry.path().string());
    return found.size() == 1 ? found[0] : "";
}

// A field of the package's control file.
std::string control_field(const std::string &name) { return trimmed(tool({"dpkg-deb", "-f", deb_path(), name}).out); }

// The package's version (upstream version, "-", Debian revision).
std::string package_version() { return control_field("Version"); }

// The upstream part of the package's version, as its programs must print it.
std::string upstream_version() {
    std::string version = package_version();
    return version.substr(0, version.rfind('-'));
}

// Text of a man page's roff source as a reader sees it: font changes and the
// zero-width escapes dropped, \- and \e as the characters they stand for.
std::string unroff(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == '-') out += '-';
        else if (c == 'e' || c == '\\') out += '\\';
        else if (c == 'f' && i + 1 < s.size()) {
            ++i;
            if (s[i] == '(') i += 2;
            else if (s[i] == '[') i = s.find(']', i);
        }
    }
    return out;
}

// The subcommands a CLI11 --help lists under "Subcommands:".
std::vector<std::string> subcommands(const std::string &help) {
    std::vector<std::string> names;
    bool listing = false;
    for (auto &line : lines(help)) {
        if (line == "Subcommands:") listing = true;
        else if (!line.empty() && line[0] != ' ') listing = false;
        else if (listing && line.size() > 2 && line[2] != ' ') names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

// The options of a CLI11 --help, as its entries spell them ("-o,--output", "--drive").
std::vector<std::string> options(const std::string &help) {
    std::vector<std::string> tags;
    for (auto &line : lines(help))
        if (line.rfind("  -", 0) == 0) tags.push_back(line.substr(2, line.find(' ', 2) - 2));
    return tags;
}

TEST(Package, HoldsTheProgramsTheirManPagesTheReadmeAndTheStub) {
    std::string deb = deb_path();
    ASSERT_FALSE(deb.empty()) << "no single .deb in " << VEXO_DEB_DIR;
    auto r = tool({"dpkg-deb", "-c", deb});
    ASSERT_EQ(r.status, 0) << r.err;
    // Regular files by path, with their modes; everything owned by root.
    std::map<std::string, std::string> files;
    for (auto &line : lines(r.out)) {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << line;
        if (mode[0] == '-') files[path] = mode;
    }
    std::map<std::string, std::string> expected = {
        {"./usr/bin/mkinstall", "-rwxr-xr-x"},
        {"./usr/bin/vexo-setup", "-rwxr-xr-x"},
        {"./usr/share/doc/vexo/README.md", "-rw-r--r--"},
        {"./usr/share/doc/vexo/changelog.Debian.gz", "-rw-r--r--"},
        {"./usr/share/doc/vexo/copyright", "-rw-r--r--"},
        {"./usr/share/lintian/overrides/vexo", "-rw-r--r--"},
        {"./usr/share/man/man1/mkinstall.1.gz", "-rw-r--r--"},
        {"./usr/share/man/man1/vexo-setup.1.gz", "-rw-r--r--"},
        {"./usr/share/vexo/SETUP.EXE", "-rw-r--r--"},
    };
    EXPECT_EQ(files, expected);
}

TEST(Package, DeclaresItselfAndTheLibrariesItsProgramsNeed) {
    ASSERT_FALSE(deb_path().empty());
    std::string architecture = trimmed(tool({"dpkg", "--print-architecture"}).out);
    EXPECT_EQ(control_field("Package"), "vexo");
    EXPECT_EQ(control_field("Architecture"), architecture);
    EXPECT_EQ(control_field("Section"), "utils");
    EXPECT_TRUE(std::regex_match(package_version(), std::regex("[0-9]+(\\.[0-9]+)+-[0-9]+"))) << package_version();
    EXPECT_TRUE(std::regex_match(control_field("Maintainer"), std::regex(".+ <[^ ]+@[^ ]+>")));
    auto description = lines(control_field("Description"));
    ASSERT_GE(description.size(), 2u) << "a summary and a long description";
    EXPECT_FALSE(description[0].empty());

    std::set<std::string> depends;
    std::istringstream list(control_field("Depends"));
    for (std::string item; std::getline(list, item, ',');) {
        std::istringstream words(item);
        std::string name;
        words >> name;
        depends.insert(name);
    }
    for (const char *library : {"libc6", "libgcc-s1", "libncursesw6", "libstdc++6", "libtinfo6", "zlib1g"})
        EXPECT_TRUE(depends.count(library)) << library << " missing from: " << control_field("Depends");
}

// lintian, at its most demanding (pedantic and informational tags too), finds nothing
// to say about the package: it is skipped where lintian is not installed.
TEST(Package, LintianFindsNothing) {
    ASSERT_FALSE(deb_path().empty());
    if (tool({"lintian", "--version"}).status == 127) GTEST_SKIP() << "lintian is not installed";
    auto r = tool({"lintian", "--info", "--pedantic", deb_path()});
    EXPECT_EQ(r.out, "");
    // Run as root, lintian says so on standard error; nothing else may be there.
    for (auto &line : lines(r.err)) EXPECT_EQ(line, "running with root privileges is not recommended!");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The package unpacked into a fresh scratch root; `work` for the programs' output.
class UnpackedPackage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string deb = deb_path();
        ASSERT_FALSE(deb.empty()) << "no single .deb in " << VEXO_DEB_DIR;
        auto r = tool({"dpkg", "-x", deb, root.path()});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // An installed program, run with its arguments.
    vexo_test::Run program(const std::string &name, std::vector<std::string> args) const {
        args.insert(args.begin(), root / ("usr/bin/" + name));
        return vexo_test::run(args, work.path());
    }

    std::string stub() const { return root / "usr/share/vexo/SETUP.EXE"; }

    // work/SETUP.EXE: the sample product, built by the installed mkinstall.
    void build_sample() const {
        auto r = program("mkinstall", {"build", "-o", work / "SETUP.EXE", vexo_test::source_path("samples/product")});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    TempDir root, work;
};

// mkinstall builds the sample with the installed stub, and that stub is the
// DOS installer it carries itself: same bytes either way; test passes the result.
TEST_F(UnpackedPackage, MkinstallBuildsTheSampleWithTheInstalledStub) {
    std::string product = vexo_test::source_path("samples/product");
    auto r = program("mkinstall", {"build", "-o", work / "STUBBED.EXE", "--stub", stub(), product});
    ASSERT_EQ(r.status, 0) << r.err;
    r = program("mkinstall", {"test", work / "STUBBED.EXE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4 files ok"), std::string::npos) << r.out;

    ASSERT_NO_FATAL_FAILURE(build_sample());
    EXPECT_EQ(vexo_test::read_file(work / "SETUP.EXE"), vexo_test::read_file(work / "STUBBED.EXE"));
    r = program("mkinstall", {"stub", "-o", work / "BARE.EXE"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bare = vexo_test::read_file(work / "BARE.EXE");
    EXPECT_EQ(bare.substr(0, 2), "MZ");
    EXPECT_EQ(bare, vexo_test::read_file(stub()));
}

// Both programs answer --help and --version (with the package's upstream version,
// the copyright and the licence); the installer built by the installed mkinstall
// refuses a parameter, with no terminal.
TEST_F(UnpackedPackage, ProgramsAnswerHelpVersionAndParameters) {
    ASSERT_NO_FATAL_FAILURE(build_sample());
    const std::string notice =
        "Copyright (C) 2026 The VEXO installer team\n"
        "License: MIT <https://opensource.org/licenses/MIT>\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    struct Case {
        const char *program;
        std::vector<std::string> args;
        int status;
        std::string out;
        bool whole;  // all of standard output, or only its start
    } cases[] = {
        {"mkinstall", {"--help"}, 0, "Builds VEXO installer files", false},
        {"mkinstall", {"--version"}, 0, "mkinstall (VEXO) " + upstream_version() + "\n" + notice, true},
        {"vexo-setup", {"--help"}, 0, "Usage: vexo-setup [--drive X=DIR]... SETUP.EXE", false},
        {"vexo-setup", {"--version"}, 0, "vexo-setup (VEXO) " + upstream_version() + "\n" + notice, true},
        {"vexo-setup", {"SETUP.EXE", "/S"}, 1, "This install program does not need any parameters.c\n", true},
    };
    for (auto &c : cases) {
        auto r = program(c.program, c.args);
        std::string shown = std::string(c.program) + " " + c.args[0];
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        EXPECT_EQ(c.whole ? r.out : r.out.substr(0, c.out.size()), c.out) << shown;
        EXPECT_EQ(r.err, "") << shown;
    }
}

// Each man page names every option of its program's --help and, for mkinstall, every
// subcommand with each of its options.
TEST_F(UnpackedPackage, ManPagesNameEveryOption) {
    struct Page {
        std::string name, title;
    } pages[] = {{"mkinstall", "MKINSTALL"}, {"vexo-setup", "VEXO-SETUP"}};
    for (auto &[name, title] : pages) {
        auto r = tool({"gzip", "-dc", root / ("usr/share/man/man1/" + name + ".1.gz")});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        std::string page = unroff(r.out);
        EXPECT_NE(page.find(".TH " + title + " \"1\""), std::string::npos) << name;
        std::string help = program(name, {"--help"}).out;
        std::vector<std::pair<std::string, std::string>> helps = {{name, help}};
        for (auto &sub : subcommands(help)) {
            EXPECT_NE(page.find(name + " " + sub), std::string::npos) << name << " " << sub;
            helps.push_back({name + " " + sub, program(name, {sub, "--help"}).out});
        }
        for (auto &[command, text] : helps) {
            auto tags = options(text);
            EXPECT_FALSE(tags.empty()) << command;
            for (auto &tag : tags) EXPECT_NE(page.find(tag), std::string::npos) << command << ": " << tag;
        }
    }
}

// Each man page has the sections a reader looks for, and they say what matters: the
// exit statuses, the environment each program reads, the manifest and the DOS names.
TEST_F(UnpackedPackage, ManPagesHaveTheSectionsReadersLookFor) {
    struct Page {
        std::string name;
        std::vector<std::string> holds;
    } pages[] = {
        {"mkinstall", {".SH \"EXIT STATUS\"", ".SH ENVIRONMENT", ".SH FILES", ".SH EXAMPLES", ".SH MANIFEST",
                       ".SH \"DOS NAMES\"", ".SH COPYRIGHT", ".B SOURCE_DATE_EPOCH", ".br\nLicense: MIT",
                       "1 to 8 characters", "mkinstall build -o SETUP.EXE -- -R.TXT"}},
        {"vexo-setup", {".SH \"EXIT STATUS\"", ".SH ENVIRONMENT", ".SH FILES", ".SH EXAMPLES", ".SH COPYRIGHT",
                        ".B TERM", ".BR LANG", ".br\nLicense: MIT", "vexo-setup -- -SETUP.EXE"}},
    };
    for (auto &[name, holds] : pages) {
        auto r = tool({"gzip", "-dc", root / ("usr/share/man/man1/" + name + ".1.gz")});
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        std::string page = unroff(r.out);
        for (auto &text : holds) EXPECT_NE(page.find(text), std::string::npos) << name << ": " << text;
    }
}

}  // namespace
