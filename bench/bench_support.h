// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// What the benchmarks share: a monotonic clock and running a program to its end.
#ifndef VEXO_BENCH_SUPPORT_H
#define VEXO_BENCH_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vexo_bench {

// Seconds on the monotonic clock.
inline double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Runs argv (found on PATH) with standard output to `out`; exits the benchmark, with
// the program's status, when it fails.
inline void run(const std::vector<std::string> &argv, const std::string &out = "/dev/null") {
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
        fprintf(stderr, "bench: %s %s failed (status %d)\n", argv[0].c_str(), argv.size() > 1 ? argv[1].c_str() : "",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        exit(1);
    }
}

}  // namespace vexo_bench

#endif
