// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Costs that should grow with the work alone, each against a peer measured in the same
// run (the contenders of a measurement take turns, round after round; each figure is
// the median of the rounds):
//   - many files: an installer of 10,000 files of 64 to 2,047 bytes installed by
//     vexo-setup in a tmux terminal, through the whole dialogue, against
//     `mkinstall extract` of the same installer. The time of each is the copying
//     itself: from the first file's creation to the last file's last change (its
//     date), read from the files' own stamps, so that neither the dialogue's screens
//     nor the terminal's polling count;
//   - build memory: the largest resident size of `mkinstall build` for one file of
//     16 MiB, 256 MiB and 1 GiB, against `compress -c` and `gzip -c` of that file.
// The inputs are cut from this machine's text and program files.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

#include "support/mz_stub.h"
#include "support/screens.h"
#include "support/test_support.h"
#include "support/tmux.h"

namespace fs = std::filesystem;

extern char **environ;

namespace {

const char mkinstall[] = VEXO_BUILD_DIR "/mkinstall";
const char vexo_setup[] = VEXO_BUILD_DIR "/vexo-setup";

using vexo_bench::now;
using vexo_bench::run;

// The largest resident size of argv run to its end, in MB. GNU time measures it: a
// child of this process would count this process's own pages from before its exec.
double resident_mb(std::vector<std::string> argv, const std::string &work) {
    std::string report = work + "/resident";
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", report});
    run(argv);
    long kb = 0;
    std::ifstream(report) >> kb;
    return kb / 1024.0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// This machine's text and program files in turn, in path order, up to `budget` bytes.
std::string machine_bytes(size_t budget) {
    std::vector<std::vector<std::string>> kinds(2);
    const char *roots[2] = {"/usr/include", "/usr/bin"};
    for (int k = 0; k < 2; ++k) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(roots[k], fs::directory_options::skip_permission_denied, ec), end;
             it != end; it.increment(ec))
            if (!ec && it->is_regular_file(ec) && !it->is_symlink(ec)) kinds[k].push_back(it->path().string());
        std::sort(kinds[k].begin(), kinds[k].end());
    }
    std::string data;
    for (size_t i = 0; data.size() < budget && i < std::max(kinds[0].size(), kinds[1].size()); ++i)
        for (int k = 0; k < 2; ++k)
            if (i < kinds[k].size()) data += vexo_test::read_file(kinds[k][i]);
    if (data.empty()) data = "nothing found to read\n";
    data.resize(std::min(data.size(), budget));
    return data;
}

// A file of `size` bytes: `sample` over and over.
void write_sized(const std::string &path, const std::string &sample, uint64_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint64_t at = 0; at < size; at += sample.size())
        out.write(sample.data(), (std::streamsize)std::min<uint64_t>(sample.size(), size - at));
}

// From the first file's creation to the last file's last change, over the files of `dir`.
double copy_span(const std::string &dir) {
    double first = 1e30, last = 0;
    for (auto &e : fs::directory_iterator(dir)) {
        struct statx st;
        if (statx(AT_FDCWD, e.path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &st) != 0) continue;
        auto seconds = [](const struct statx_timestamp &t) { return (double)t.tv_sec + (double)t.tv_nsec / 1e9; };
        first = std::min(first, seconds((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime));
        last = std::max(last, seconds(st.stx_ctime));
    }
    return last - first;
}

// Installs `installer` into drive/VEXO with vexo-setup in tmux, Enter on every screen
// and Esc on the final one; false when a screen did not come.
bool install_in_tmux(const std::string &installer, const std::string &drive) {
    std::string command = vexo_test::shell_quote(vexo_setup) + " --drive " + vexo_test::shell_quote("C=" + drive) +
                          " " + vexo_test::shell_quote(installer);
    vexo_test::Tmux t(command, 80, 25);
    const std::string shown[] = {vexo_test::window_row_of(vexo_test::welcome_screen(), 3),
                                 vexo_test::window_row_of(vexo_test::directory_screen("C:\\VEXO"), 3),
                                 vexo_test::window_row_of(vexo_test::confirm_screen(), 4)};
    for (const std::string &screen : shown) {
        if (!t.wait_for(screen, 30)) return false;
        t.keys({"Enter"});
    }
    if (!t.wait_for(vexo_test::window_row_of(vexo_test::final_screen(), 3), 300)) return false;
    t.keys({"Escape"});
    return t.wait_exit(30) == 0;
}

// 10,000 small files: vexo-setup against mkinstall extract.
void bench_many_files(const std::string &work, const std::string &sample, int files, int runs) {
    std::string product = work + "/many", installer = work + "/MANY.EXE", drive = work + "/c", out = work + "/x";
    fs::create_directories(product);
    std::mt19937 rng(21);
    for (int i = 1; i <= files; ++i) {
        size_t size = 64 + rng() % (2047 - 64 + 1), at = rng() % (sample.size() - size);
        char name[16];
        snprintf(name, sizeof name, "F%05d.TXT", i);
        vexo_test::write_file(product + "/" + name, sample.substr(at, size));
    }
    vexo_test::write_file(work + "/stub.exe", vexo_test::mz_stub());
    run({mkinstall, "build", "-o", installer, "--stub", work + "/stub.exe", product});
    // extract also on one processor (taskset), where its writer thread cannot overlap
    // the decoding: vexo-setup does all on one thread.
    std::vector<double> setup, extract, extract_wall, extract_one;
    for (int round = 0; round <= runs; ++round) {  // round 0 warms up
        fs::remove_all(drive);
        fs::create_directories(drive);
        sync();
        if (!install_in_tmux(installer, drive)) {
            fprintf(stderr, "vexo_scale_bench: vexo-setup did not get through the dialogue\n");
            exit(1);
        }
        double span = copy_span(drive + "/VEXO");
        fs::remove_all(out);
        sync();
        double start = now();
        run({mkinstall, "extract", installer, out});
        double wall = now() - start;
        double span_extract = copy_span(out);
        fs::remove_all(out);
        sync();
        run({"/usr/bin/taskset", "-c", "0", mkinstall, "extract", installer, out});
        if (round == 0) continue;
        setup.push_back(span);
        extract.push_back(span_extract);
        extract_wall.push_back(wall);
        extract_one.push_back(copy_span(out));
    }
    double s = median(setup), x = median(extract), x1 = median(extract_one);
    printf("%d files of 64-2,047 bytes on %s | copying, s: vexo-setup in tmux %.3f  mkinstall extract %.3f"
           " (%.3f with its start and end; %.3f on one processor) | us a file: %.1f  %.1f  %.1f"
           "  => vexo-setup x%.2f of extract, x%.2f of extract on one processor\n",
           files, work.c_str(), s, x, median(extract_wall), x1, s / files * 1e6, x / files * 1e6, x1 / files * 1e6,
           s / x, s / x1);
    fs::remove_all(product);
    fs::remove_all(drive);
    fs::remove_all(out);
}

// Build memory for one file of each size, against compress and gzip.
void bench_build_memory(const std::string &work, const std::string &sample, const std::vector<int> &sizes_mib) {
    vexo_test::write_file(work + "/stub.exe", vexo_test::mz_stub());
    for (int mib : sizes_mib) {
        std::string input = work + "/INPUT.BIN";
        write_sized(input, sample, (uint64_t)mib << 20);
        double build = resident_mb({mkinstall, "build", "-o", work + "/BIG.EXE", "--stub", work + "/stub.exe", input}, work);
        double compress = resident_mb({"compress", "-c", input}, work);
        double gzip = resident_mb({"gzip", "-6", "-c", input}, work);
        printf("build of %5d MiB | largest resident size, MB: mkinstall build %.1f  compress %.1f  gzip %.1f"
               "  => x%.3f of the input, x%.1f of gzip's\n",
               mib, build, compress, gzip, build / mib, build / gzip);
        fs::remove(input);
        fs::remove(work + "/BIG.EXE");
    }
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"vexo-setup against mkinstall extract over many files, and mkinstall build's memory"};
    std::string place = fs::temp_directory_path().string();
    int files = 10000, runs = 5;
    std::vector<int> sizes = {16, 256, 1024};
    bool files_only = false, memory_only = false;
    app.add_option("--work", place, "Folder on the file system to measure; the work is done in a new folder in it")
        ->capture_default_str();
    app.add_option("--files", files, "Files of the many-files installer")->capture_default_str();
    app.add_option("--runs", runs, "Rounds of the many-files measurement (the median counts)")->capture_default_str();
    app.add_option("--sizes", sizes, "MiB of each build measured for memory")->capture_default_str();
    app.add_flag("--files-only", files_only, "Measure only the many files");
    app.add_flag("--memory-only", memory_only, "Measure only the build's memory");
    CLI11_PARSE(app, argc, argv);
    // A folder of its own, so that nothing of what DIR holds is touched.
    std::string pattern = place + "/vexo-scale-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        fprintf(stderr, "scale_bench: %s: %s\n", place.c_str(), strerror(errno));
        return 1;
    }
    std::string work = pattern;
    std::string sample = machine_bytes(32u << 20);
    if (!memory_only) bench_many_files(work, sample, files, runs);
    if (!files_only) bench_build_memory(work, sample, sizes);
    fs::remove_all(work);
    return 0;
}
