// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Throughput of the payload path on corpora of real files from this machine (text,
// programs, the two mixed, already-compressed data) and on repetitive data made up
// (zeros, a two-byte pattern, a log of repeated lines), next to Debian's ncompress and
// gzip in the same run:
//   - coding: `mkinstall build --method lzw` with the look-ahead coder (default and
//     --best) against its --greedy coder and `compress -c`: payload size against
//     greedy's, and MB/s of input on the benchmark's one CPU (and the default's on
//     every CPU, since it codes blocks on several threads);
//   - decoding: the installer's own decoder (copy_compressed over an installer file,
//     output to /dev/null) against `compress -dc` (on Debian /usr/bin/uncompress is
//     gzip's) and `gzip -dc`, in MB/s of output;
//   - deflate (`--method deflate`, default and --best) against `gzip -9`: size, and
//     decoding against `gzip -dc`;
//   - a whole `mkinstall extract` (every file checked against its CRC-32) of two
//     products, many text files (800 by default)
//     and two large files (the text and program corpora), against `tar -x` of an
//     uncompressed tar of the same files and `compress -d` and `gzip -d` of each
//     file, in seconds, every contender writing into an empty folder.
// The contenders of one measurement run in turn, round after round, so that a change
// in the machine's load falls on all of them alike; each figure is the best round
// after one warm-up round.
#include <fcntl.h>
#include <sched.h>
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
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"

#include "payload/extract.h"
#include "payload/locator.h"
#include "payload/payload.h"
#include "platform/dos.h"
#include "platform/host/host.h"

namespace fs = std::filesystem;

extern char **environ;

namespace {

const char mkinstall[] = VEXO_BUILD_DIR "/mkinstall";

using vexo_bench::now;
using vexo_bench::run;

// One contender of a measurement: the job timed, and what runs untimed before it.
struct contender {
    std::function<void()> job, prepare = nullptr;
};

// Best times of the contenders over `runs` rounds after one warm-up round; in each
// round every contender runs once, in turn.
std::vector<double> best_of(int runs, const std::vector<contender> &contenders) {
    std::vector<double> best(contenders.size(), 1e30);
    for (int i = 0; i <= runs; ++i) {
        for (size_t c = 0; c < contenders.size(); ++c) {
            if (contenders[c].prepare) contenders[c].prepare();
            double start = now();
            contenders[c].job();
            double t = now() - start;
            if (i > 0) best[c] = std::min(best[c], t);
        }
    }
    return best;
}

// Runs `job` with the whole machine's CPUs allowed, then back on `cpu` alone.
void on_every_cpu(int cpu, const std::function<void()> &job) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
    job();
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

uint64_t size_of(const std::string &path) { return fs::file_size(path); }

// What kind of data a file holds, from its first bytes.
enum class kind { text, program, compressed, other };

kind kind_of(const std::string &path) {
    char head[4096];
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    size_t n = (size_t)in.gcount();
    if (n >= 4 && memcmp(head, "\x7F" "ELF", 4) == 0) return kind::program;
    if (n >= 2 && (uint8_t)head[0] == 0x1F && (uint8_t)head[1] == 0x8B) return kind::compressed;
    if (n > 0 && std::find(head, head + n, '\0') == head + n) return kind::text;
    return kind::other;
}

// Files of `wanted` kind under the roots, in path order, until `budget` bytes or
// `max_files` files.
std::vector<std::string> pick(const std::vector<std::string> &roots, kind wanted, uint64_t budget,
                              size_t max_files = SIZE_MAX) {
    std::vector<std::string> all;
    for (const std::string &root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             it != end; it.increment(ec)) {
            if (ec || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
            uint64_t size = it->file_size(ec);
            if (!ec && size >= 4096 && size < 16u << 20) all.push_back(it->path().string());
        }
    }
    std::sort(all.begin(), all.end());
    std::vector<std::string> chosen;
    uint64_t total = 0;
    for (const std::string &p : all) {
        if (total >= budget || chosen.size() >= max_files) break;
        if (kind_of(p) != wanted) continue;
        chosen.push_back(p);
        total += size_of(p);
    }
    return chosen;
}

void concatenate(const std::vector<std::string> &files, const std::string &out) {
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    for (const std::string &f : files) o << std::ifstream(f, std::ios::binary).rdbuf();
}

// A minimal MZ program to carry the payload when mkinstall has no installer built in.
std::string stub_file(const std::string &work) {
    std::string path = work + "/stub.exe";
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_addopen(&a, 2, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {mkinstall, "stub", "-o", path.c_str(), nullptr};
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, mkinstall, &a, nullptr, const_cast<char **>(argv), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&a);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return path;
    // A 64-byte header with our own program's mark, so that the host's decoder of
    // deflate data is measured too.
    std::string mz(64, '\0');
    mz[0] = 'M', mz[1] = 'Z', mz[2] = 64, mz[4] = 1, mz[8] = 4, mz[24] = 28;
    mz.replace(vexo::program_mark_at, vexo::program_mark_size, (const char *)vexo::program_mark,
               vexo::program_mark_size);
    std::ofstream(path, std::ios::binary) << mz;
    return path;
}

// Decodes every file of an installer with the installer's own routines into /dev/null.
void decode_installer(const std::string &path) {
    vexo::host::alias_file("BENCH.EXE", path);
    vexo::payload_reader reader;
    int null_fd = open("/dev/null", O_WRONLY);
    if (!vexo::open_payload("BENCH.EXE", &reader)) exit(1);
    vexo::payload_result next;
    while ((next = vexo::next_file(&reader)) == vexo::result_ok)
        if (vexo::unpack_file(&reader, (int16_t)null_fd) != vexo::result_ok) exit(1);
    if (next != vexo::result_end) exit(1);
    vexo::close_payload(&reader);
    close(null_fd);
}

double mbps(uint64_t bytes, double seconds) { return (double)bytes / 1e6 / seconds; }

double percent_smaller(uint64_t size, uint64_t greedy) { return 100.0 * (1.0 - (double)size / (double)greedy); }

// One corpus: coding, then decoding figures and ratios.
void bench_corpus(const std::string &name, const std::string &data, const std::string &work,
                  const std::string &stub, int runs, int cpu) {
    uint64_t size = size_of(data);
    std::string base = work + "/" + name, z = base + ".Z", gz = base + ".gz";
    std::string exe = base + ".exe", greedy_exe = base + "-greedy.exe", best_exe = base + "-best.exe";
    auto build = [&](const std::string &out, const char *effort) {
        std::vector<std::string> argv = {mkinstall, "build", "-o", out, "--stub", stub, "--method", "lzw", data};
        if (*effort) argv.push_back(effort);
        return [argv] { run(argv); };
    };
    std::vector<double> code = best_of(runs, {{build(greedy_exe, "--greedy")}, {build(exe, "")},
                                              {build(best_exe, "--best")}, {[&] { run({"compress", "-c", data}, z); }}});
    double code_all_cpus = 0;
    on_every_cpu(cpu, [&] { code_all_cpus = best_of(runs, {{build(exe, "")}})[0]; });
    run({"gzip", "-6", "-c", data}, gz);
    uint64_t prefix = size_of(stub) + 88 + 2 * 22;  // the stub (no relocations), header, records
    uint64_t greedy = size_of(greedy_exe) - prefix, ours = size_of(exe) - prefix, best = size_of(best_exe) - prefix;
    printf("%-11s %6.1f MB | size vs greedy: %.2f%% smaller, --best %.2f%% | code MB/s on 1 CPU: greedy %6.1f"
           "  ours %5.1f  --best %5.1f  compress %6.1f  => x%.2f of greedy's time, x%.2f of compress's"
           " | ours on every CPU %6.1f\n",
           name.c_str(), (double)size / 1e6, percent_smaller(ours, greedy), percent_smaller(best, greedy),
           mbps(size, code[0]), mbps(size, code[1]), mbps(size, code[2]), mbps(size, code[3]), code[1] / code[0],
           code[1] / code[3], mbps(size, code_all_cpus));
    std::vector<double> decode = best_of(runs, {{[&] { decode_installer(exe); }},
                                                {[&] { run({"compress", "-dc", z}); }},
                                                {[&] { run({"gzip", "-dc", gz}); }}});
    printf("%-11s %6.1f MB | decode MB/s: ours %6.1f  compress -d %6.1f  gzip -d %6.1f  => x%.2f, x%.2f"
           " | size: ours %.3f  greedy %.3f  compress %.3f  gzip %.3f\n",
           "", (double)size / 1e6, mbps(size, decode[0]), mbps(size, decode[1]), mbps(size, decode[2]),
           decode[1] / decode[0], decode[2] / decode[0], (double)ours / (double)size, (double)greedy / (double)size,
           (double)size_of(z) / (double)size, (double)size_of(gz) / (double)size);
}

// Deflate on one corpus: the payload's size by default and with --best against LZW's
// (the default's installer of bench_corpus) and gzip -9's, and decoding against gzip -d.
void bench_deflate(const std::string &name, const std::string &data, const std::string &work,
                   const std::string &stub, int runs) {
    uint64_t size = size_of(data);
    std::string base = work + "/" + name, gz = base + ".gz9", exe = base + "-deflate.exe";
    std::string best_exe = base + "-deflate-best.exe";
    run({mkinstall, "build", "-o", exe, "--stub", stub, "--method", "deflate", data});
    run({mkinstall, "build", "-o", best_exe, "--stub", stub, "--method", "deflate", "--best", data});
    run({"gzip", "-9", "-c", data}, gz);
    uint64_t prefix = size_of(stub) + 88 + 2 * 22;
    uint64_t ours = size_of(exe) - prefix, best = size_of(best_exe) - prefix, lzw = size_of(base + ".exe") - prefix;
    std::vector<double> decode = best_of(runs, {{[&] { decode_installer(exe); }}, {[&] { run({"gzip", "-dc", gz}); }}});
    printf("%-11s %6.1f MB | deflate size: ours %.3f  --best %.3f  lzw %.3f  gzip -9 %.3f  => x%.3f, --best x%.3f"
           " of gzip -9's | decode MB/s: ours %6.1f  gzip -d %6.1f  => x%.2f\n",
           "", (double)size / 1e6, (double)ours / (double)size, (double)best / (double)size,
           (double)lzw / (double)size, (double)size_of(gz) / (double)size, (double)ours / (double)size_of(gz),
           (double)best / (double)size_of(gz), mbps(size, decode[0]), mbps(size, decode[1]), decode[1] / decode[0]);
}

// A repetitive corpus of `size` bytes, where the look-ahead coder once took the cube of
// the match length: "zeros", "pattern" (two bytes over and over) or "log" (a few lines,
// each repeated a varying number of times, as a busy log file has them).
void write_repetitive(const std::string &name, const std::string &path, uint64_t size) {
    std::string data;
    data.reserve(size + 4096);
    if (name == "zeros") data.assign(size, '\0');
    for (uint32_t i = 0; name == "pattern" && data.size() < size; ++i) data += "\x55\xAA";
    for (uint32_t i = 1; name == "log" && data.size() < size; ++i) {
        char line[96];
        snprintf(line, sizeof line, "2024-05-01 12:%02u:%02u INFO worker %u: job done in %u ms\n", i / 60 % 60,
                 i % 60, i % 7, i * 13 % 97);
        for (uint32_t k = i * 7919 % 40 + 1; k > 0; --k) data += line;
    }
    data.resize(size);
    std::ofstream(path, std::ios::binary) << data;
}

// A product: `files` copied into `dir` under the 8.3 names `names`, as plain data
// files (a set-user-ID program copied from /usr/bin would make gzip refuse it).
// Returns their total size.
uint64_t make_product(const std::vector<std::string> &files, const std::vector<std::string> &names,
                      const std::string &dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    uint64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        fs::copy_file(files[i], dir + "/" + names[i]);
        fs::permissions(dir + "/" + names[i], fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
        total += size_of(files[i]);
    }
    return total;
}

// The files of `dir` by full path, in name order.
std::vector<std::string> files_in(const std::string &dir) {
    std::vector<std::string> paths;
    for (auto &e : fs::directory_iterator(dir)) paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// `program` (compress or gzip) with `options` and then every file of the list.
std::vector<std::string> command_over(std::vector<std::string> command, const std::vector<std::string> &files) {
    command.insert(command.end(), files.begin(), files.end());
    return command;
}

// A copy of `dir` compressed file by file with `program`: the folder and its files.
std::vector<std::string> packed_copy(const std::string &product, const std::string &dir,
                                     const std::vector<std::string> &program) {
    fs::remove_all(dir);
    fs::copy(product, dir);
    run(command_over(program, files_in(dir)));
    return files_in(dir);
}

// Before a timed run: an empty `out`, and hard links in it to the packed `files`
// when a decoder is to unpack them there (it removes them, so they are made again
// each time, without a byte written); then everything on disk, so that no write-back
// of earlier work falls into the run.
void fresh_output(const std::string &out, const std::vector<std::string> &files = {}) {
    fs::remove_all(out);
    fs::create_directories(out);
    for (const std::string &f : files) fs::create_hard_link(f, out + "/" + fs::path(f).filename().string());
    sync();
}

// True when every file of `product` is in `out` with the same bytes.
bool same_files(const std::string &product, const std::string &out) {
    for (const std::string &f : files_in(product)) {
        std::string copy = out + "/" + fs::path(f).filename().string();
        std::ifstream a(f, std::ios::binary), b(copy, std::ios::binary);
        std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
        if (!b || x != y) return false;
    }
    return true;
}

// mkinstall extract of a product's installer against tar -x of an uncompressed tar of
// the same files, and against compress -d and gzip -d of each file, every contender
// writing the files into an empty folder.
void bench_extract(const std::string &name, const std::vector<std::string> &files,
                   const std::vector<std::string> &names, const std::string &work, const std::string &stub,
                   int runs) {
    std::string base = work + "/" + name, product = base + "/product", out = base + "/out";
    std::string exe = base + "/PRODUCT.EXE", tarball = base + "/product.tar";
    uint64_t total = make_product(files, names, product);
    run({mkinstall, "build", "-o", exe, "--stub", stub, product});
    run({"tar", "-cf", tarball, "-C", product, "."});
    std::vector<std::string> z = packed_copy(product, base + "/z", {"compress", "-f"});
    std::vector<std::string> gz = packed_copy(product, base + "/gz", {"gzip", "-6", "-q"});
    auto in_out = [&](const std::vector<std::string> &packed) {
        std::vector<std::string> linked;
        for (const std::string &f : packed) linked.push_back(out + "/" + fs::path(f).filename().string());
        return linked;
    };
    std::vector<std::string> z_out = in_out(z), gz_out = in_out(gz);
    std::vector<double> t = best_of(
        runs, {{[&] { run({mkinstall, "extract", exe, out}); }, [&] { fresh_output(out); }},
               {[&] { run({"tar", "-xf", tarball, "-C", out}); }, [&] { fresh_output(out); }},
               {[&] { run(command_over({"compress", "-d", "-f"}, z_out)); }, [&] { fresh_output(out, z); }},
               {[&] { run(command_over({"gzip", "-d", "-f", "-q"}, gz_out)); }, [&] { fresh_output(out, gz); }}});
    fresh_output(out);
    run({mkinstall, "extract", exe, out});
    bool same = same_files(product, out);
    printf("extract %-12s %6.1f MB, %3zu files | s: ours %.3f  tar -x %.3f  compress -d %.3f  gzip -d %.3f"
           "  => x%.2f of tar -x's time; x%.2f as fast as compress -d, x%.2f as fast as gzip -d%s\n",
           name.c_str(), (double)total / 1e6, files.size(), t[0], t[1], t[2], t[3], t[0] / t[1], t[2] / t[0],
           t[3] / t[0], same ? "" : "  (EXTRACTED FILES DIFFER)");
    fs::remove_all(base);
}

// Names F00001.TXT, F00002.TXT, ... for n files.
std::vector<std::string> numbered_names(size_t n) {
    std::vector<std::string> names;
    char name[16];
    for (size_t i = 1; i <= n; ++i) {
        snprintf(name, sizeof name, "F%05zu.TXT", i);
        names.push_back(name);
    }
    return names;
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"Throughput of the installer's decoder and mkinstall against ncompress and gzip"};
    // Per process, so that two runs at once do not empty each other's folder.
    std::string work = fs::temp_directory_path().string() + "/vexo-bench-" + std::to_string(getpid());
    int corpus_mb = 24, many_files = 800, runs = 5;
    bool extract_only = false;
    app.add_option("--work", work, "Folder for the corpus and the outputs (emptied first)")->capture_default_str();
    app.add_option("--corpus-mb", corpus_mb, "Megabytes of each corpus")->capture_default_str();
    app.add_option("--files", many_files, "Text files of the product of many files")->capture_default_str();
    app.add_flag("--extract-only", extract_only, "Measure only the extraction of the two products");
    app.add_option("--runs", runs, "Timed runs of each measurement (the best counts)")->capture_default_str();
    int cpu = sched_getcpu();
    app.add_option("--cpu", cpu, "CPU that the benchmark and every program it runs are kept on")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    // One CPU for everything measured: no program gets a second core, and the
    // figures move less with the machine's other work.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);

    fs::remove_all(work);
    fs::create_directories(work);
    std::string stub = stub_file(work);
    uint64_t budget = (uint64_t)corpus_mb << 20;
    struct corpus {
        const char *name;  // also its file's name, so 8.3
        kind what;
        std::vector<std::string> roots;
    } corpora[] = {
        {"text", kind::text, {"/usr/include", "/usr/share/doc", "/usr/share/common-licenses"}},
        {"programs", kind::program, {"/usr/bin", "/usr/sbin", "/usr/lib"}},
        {"gzipped", kind::compressed, {"/usr/share"}},
    };
    std::vector<std::vector<std::string>> sets;
    for (const corpus &c : corpora) sets.push_back(pick(c.roots, c.what, budget));
    // Mixed: text and program files in turn, as a product holds them.
    std::vector<std::string> mixed;
    for (size_t i = 0; i < std::max(sets[0].size(), sets[1].size()); ++i)
        for (int s = 0; s < 2; ++s)
            if (i < sets[s].size()) mixed.push_back(sets[s][i]);
    std::vector<std::pair<std::string, std::vector<std::string>>> benched = {
        {"text", sets[0]}, {"programs", sets[1]}, {"mixed", mixed}, {"gzipped", sets[2]}};
    for (const auto &[name, files] : benched) {
        std::string data = work + "/" + name + ".bin";
        concatenate(files, data);
        if (name == "mixed" && truncate(data.c_str(), (off_t)budget) != 0) perror(data.c_str());
        if (!extract_only) bench_corpus(name, data, work, stub, runs, cpu);
        if (!extract_only) bench_deflate(name, data, work, stub, runs);
    }
    for (const char *name : {"zeros", "pattern", "log"}) {
        if (extract_only) break;
        std::string data = work + "/" + name + ".bin";
        write_repetitive(name, data, budget);
        bench_corpus(name, data, work, stub, runs, cpu);
        fs::remove(data);
    }
    std::vector<std::string> many = pick(corpora[0].roots, kind::text, UINT64_MAX, (size_t)many_files);
    bench_extract("text files", many, numbered_names(many.size()), work, stub, runs);
    bench_extract("two files", {work + "/text.bin", work + "/programs.bin"}, {"TEXT.BIN", "PROGRAMS.BIN"}, work,
                  stub, runs);
    fs::remove_all(work);
    return 0;
}
