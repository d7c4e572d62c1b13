// Throughput of the payload path on corpora of real files from this machine (text,
// programs, the two mixed, already-compressed data), next to Debian's ncompress and
// gzip in the same run:
//   - coding: `mkinstall build --method lzw` with the look-ahead coder (default and
//     --best) against its --greedy coder and `compress -c`: payload size against
//     greedy's, and MB/s of input on the benchmark's one CPU (and the default's on
//     every CPU, since it codes blocks on several threads);
//   - decoding: the installer's own decoder (copy_compressed over an installer file,
//     output to /dev/null) against `compress -dc` (on Debian /usr/bin/uncompress is
//     gzip's) and `gzip -dc`, in MB/s of output;
//   - a whole `mkinstall extract` of a product of about 50 MB, every file checked
//     against its CRC-32, against `gzip -d` and ncompress's `compress -d` of the same
//     files (it must stay at least twice as fast as the latter).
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

#include "payload/extract.h"
#include "payload/payload.h"
#include "platform/dos.h"
#include "platform/host/host.h"

namespace fs = std::filesystem;

extern char **environ;

namespace {

const char mkinstall[] = VEXO_BUILD_DIR "/mkinstall";

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Runs argv with standard output to `out` ("/dev/null" by default); exits on failure.
void run(const std::vector<std::string> &argv, const std::string &out = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "vexo_bench: %s %s failed (status %d)\n", argv[0].c_str(), argv.size() > 1 ? argv[1].c_str() : "", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        exit(1);
    }
}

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

// Files of `wanted` kind under the roots, in path order, until `budget` bytes.
std::vector<std::string> pick(const std::vector<std::string> &roots, kind wanted, uint64_t budget) {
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
        if (total >= budget) break;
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
    std::string mz(64, '\0');
    mz[0] = 'M', mz[1] = 'Z', mz[2] = 64, mz[4] = 1, mz[8] = 2, mz[24] = 28;
    std::ofstream(path, std::ios::binary) << mz;
    return path;
}

// Decodes every file of an installer with the installer's own routines into /dev/null.
void decode_installer(const std::string &path) {
    vexo::host::alias_file("BENCH.EXE", path);
    int16_t handle;
    vexo::install_header header;
    int null_fd = open("/dev/null", O_WRONLY);
    if (!vexo::open_payload("BENCH.EXE", &handle, &header)) exit(1);
    vexo::file_record r;
    while (vexo::read_file_record(handle, &r) && r.size > 0) {
        vexo::extract_result e = r.compressed ? vexo::copy_compressed(handle, (int16_t)null_fd, r.size)
                                              : vexo::copy_stored(handle, (int16_t)null_fd, r.size);
        if (e != vexo::extract_done) exit(1);
    }
    vexo::_close(handle);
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

// The product: the corpora's files, each under an 8.3 name, up to `budget` bytes.
uint64_t make_product(const std::vector<std::vector<std::string>> &sets, const std::string &dir, uint64_t budget) {
    fs::create_directories(dir);
    uint64_t total = 0;
    int n = 0;
    for (size_t i = 0; total < budget; ++i) {
        bool any = false;
        for (const auto &set : sets) {
            if (i >= set.size() || total >= budget) continue;
            any = true;
            char name[16];
            snprintf(name, sizeof name, "F%05d.DAT", ++n);
            fs::copy_file(set[i], dir + "/" + name, fs::copy_options::overwrite_existing);
            // Plain data files: a set-user-ID program copied from /usr/bin would make
            // gzip refuse it.
            fs::permissions(dir + "/" + name, fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
            total += size_of(set[i]);
        }
        if (!any) break;
    }
    return total;
}

// mkinstall extract of the whole product against gzip -d of the same files.
void bench_extract(const std::vector<std::vector<std::string>> &sets, const std::string &work,
                   const std::string &stub, uint64_t budget, int runs) {
    std::string product = work + "/product", gzdir = work + "/gz", out = work + "/extracted";
    std::string exe = work + "/PRODUCT.EXE";
    uint64_t total = make_product(sets, product, budget);
    run({mkinstall, "build", "-o", exe, "--stub", stub, product});
    fs::remove_all(gzdir);
    fs::copy(product, gzdir);
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(gzdir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> zip = {"gzip", "-6", "-q"}, unzip = {"gzip", "-d", "-k", "-f", "-q"};
    zip.insert(zip.end(), names.begin(), names.end());
    run(zip);
    uint64_t gz_size = 0;
    for (std::string &n : names) gz_size += size_of(n += ".gz");
    unzip.insert(unzip.end(), names.begin(), names.end());
    // ncompress's decoder on the same files, each as name.Z, decoded by `compress -d -c`.
    std::vector<std::string> z_names;
    for (const std::string &n : names) {
        std::string plain = n.substr(0, n.size() - 3);  // gzip has replaced it: coded from the product
        run({"compress", "-c", product + "/" + fs::path(plain).filename().string()}, z_names.emplace_back(plain + ".Z"));
    }
    std::vector<double> times = best_of(
        runs, {{[&] { run({mkinstall, "extract", exe, out}); }, [&] { fs::remove_all(out); }},
               {[&] { run(unzip); }, [&] {
                    for (const std::string &n : names) fs::remove(n.substr(0, n.size() - 3));
                }},
               {[&] { for (const std::string &z : z_names) run({"compress", "-d", "-c", z}, z.substr(0, z.size() - 2)); }}});
    double ours = times[0], gzip = times[1], compress = times[2];
    // The trailer behind the terminating record: 42 bytes and 12 a file.
    uint64_t prefix = size_of(stub) + 88 + 22 * (names.size() + 1) + 42 + 12 * names.size();
    printf("extract     %6.1f MB, %zu files | mkinstall extract (CRC-32 checked) %.3f s (%.1f MB/s)  gzip -d %.3f s"
           " (%.1f MB/s)  compress -d %.3f s (%.1f MB/s)  => x%.2f, x%.2f | size: ours %.3f  gzip %.3f\n",
           (double)total / 1e6, names.size(), ours, mbps(total, ours), gzip, mbps(total, gzip), compress,
           mbps(total, compress), gzip / ours, compress / ours, (double)(size_of(exe) - prefix) / (double)total,
           (double)gz_size / (double)total);
}

}  // namespace

int main(int argc, char **argv) {
    CLI::App app{"Throughput of the installer's decoder and mkinstall against ncompress and gzip"};
    std::string work = fs::temp_directory_path().string() + "/vexo-bench";
    int corpus_mb = 24, product_mb = 50, runs = 5;
    app.add_option("--work", work, "Folder for the corpus and the outputs (emptied first)")->capture_default_str();
    app.add_option("--corpus-mb", corpus_mb, "Megabytes of each corpus")->capture_default_str();
    app.add_option("--product-mb", product_mb, "Megabytes of the extracted product")->capture_default_str();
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
        if (name == "mixed") truncate(data.c_str(), (off_t)budget);
        bench_corpus(name, data, work, stub, runs, cpu);
    }
    bench_extract(sets, work, stub, (uint64_t)product_mb << 20, std::max(1, runs / 2));
    fs::remove_all(work);
    return 0;
}
