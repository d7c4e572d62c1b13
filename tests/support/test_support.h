// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Helpers shared by the host tests: a fresh temporary folder per test, files in it,
// and running the built programs.
#ifndef VEXO_TESTS_SUPPORT_H
#define VEXO_TESTS_SUPPORT_H

#include <set>
#include <string>
#include <vector>

namespace vexo_test {

// A new empty folder under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
// Every folder and file below `root`, as paths relative to it.
std::set<std::string> listing(const std::string &root);

// Result of a finished program: exit status (or 128 + signal) and what it printed.
struct Run {
    int status;
    std::string out;
    std::string err;
};
// Runs argv[0] with the arguments, standard input from /dev/null, in `cwd` if not empty.
Run run(const std::vector<std::string> &argv, const std::string &cwd = "");

// True when strace can trace here (a container may bar ptrace): the tests that slow
// writes or inject read errors need it.
bool strace_works();

// `s` in single quotes, safe as one word for the shell.
std::string shell_quote(const std::string &s);

// mkinstall with `args`, `env` (NAME=value words) in its environment.
Run mkinstall(const std::vector<std::string> &args, const std::vector<std::string> &env = {});

// An mtools program on `image` (with the user's configuration and its checks off).
Run mtool(const std::string &tool, const std::string &image, const std::string &what);

// Whether mtools is installed: the tests that make or read images are skipped without
// it, saying why (no_mtools).
bool have_mtools();
inline const char no_mtools[] = "mtools is not installed (Debian package mtools; ./setup.sh installs it)";

// Paths of the built programs.
std::string vexo_setup_path();
std::string mkinstall_path();
std::string source_path(const std::string &relative);

}  // namespace vexo_test

#endif
