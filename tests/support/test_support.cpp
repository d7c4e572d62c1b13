// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Temporary folders, file helpers and program runs for the host tests.
#include "support/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vexo_test {

TempDir::TempDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/vexo-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // Read-only files and folders made by tests must not stop the clean-up.
    std::error_code ec;
    for (auto &entry : std::filesystem::recursive_directory_iterator(path_, ec))
        chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::set<std::string> listing(const std::string &root) {
    std::set<std::string> names;
    for (auto &entry : std::filesystem::recursive_directory_iterator(root))
        names.insert(std::filesystem::relative(entry.path(), root).string());
    return names;
}

// Reads everything from fd until end of file.
static std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
    return text;
}

Run run(const std::vector<std::string> &argv, const std::string &cwd) {
    TempDir capture;
    std::string out_path = capture / "out", err_path = capture / "err";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Run result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int fd = open(out_path.c_str(), O_RDONLY);
    result.out = drain(fd);
    close(fd);
    fd = open(err_path.c_str(), O_RDONLY);
    result.err = drain(fd);
    close(fd);
    return result;
}

std::string shell_quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string vexo_setup_path() { return VEXO_BUILD_DIR "/vexo-setup"; }
std::string mkinstall_path() { return VEXO_BUILD_DIR "/mkinstall"; }
std::string source_path(const std::string &relative) { return VEXO_SOURCE_DIR "/" + relative; }

bool strace_works() { return run({"/bin/sh", "-c", "strace -o /dev/null true"}).status == 0; }

Run mkinstall(const std::vector<std::string> &args, const std::vector<std::string> &env) {
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(mkinstall_path());
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

Run mtool(const std::string &tool, const std::string &image, const std::string &what) {
    return run({"/usr/bin/env", "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null", tool, "-i", image, what});
}

bool have_mtools() {
    static const bool found = [] {
        for (const char *tool : {"mformat", "mcopy", "mdir", "mtype"})
            if (run({"/usr/bin/env", tool, "-V"}).status != 0) return false;
        return true;
    }();
    return found;
}

}  // namespace vexo_test
