// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Writes behind the caller: the files _creat makes while this is on (mkinstall's
// extraction) are written, dated and closed by a second thread, in the order the
// caller asked, from batches that the caller fills meanwhile. The system's time for a
// file, most of an extraction's on a fast disk, then overlaps the decoding of the
// next. The installer's own programs never start the thread.
//
// A failure behind the caller is told at the file's next write when the caller is
// still writing it (the caller then removes the file, as without this); once the
// caller has closed it, the writer removes the file and files_failed_behind tells it.
// Each file stays noted as being written (signals.cpp) until the writer has closed
// it, so that a signal that ends the program removes every file not yet done.
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/internal_files.h"
#include "platform/host/internal_signals.h"
#include "platform/host/internal_write_behind.h"

namespace vexo {
namespace host {

namespace {

enum : size_t {
    batch_bytes = 256 * 1024,  // the bytes a batch holds before it goes to the writer
    batch_files = 15,          // the files a batch closes before it goes
    batch_count = 4,           // one filled by the caller while the others are written
    handles_most = 0x8000,     // a DOS handle is below it
};
// Every file taken, and the one being written, stays noted.
static_assert(batch_files * batch_count + 2 <= files_noted_most, "too many files behind for their notes");

enum op_kind : uint8_t { op_write, op_date, op_close };

// One thing to do with a file, in turn.
struct op {
    op_kind kind;
    int fd;
    size_t at, count;  // op_write: its bytes in the batch's
    time_t when;       // op_date: the modification time
    std::string path;  // op_close: the DOS path, to tell a failure by
};

struct batch {
    std::unique_ptr<uint8_t[]> bytes;  // batch_bytes, touched only as they are filled
    size_t used = 0;
    std::vector<op> ops;
    size_t files = 0;  // the closes among ops
};

// A file failed behind; `remove`: the caller removes it (its close failed, and its
// note with it).
struct failure {
    file_failed_behind file;
    bool remove;
};

// The batches go round: the caller fills batches[filling], the writer empties the
// ones from batches[writing] on; `queued` of them wait for the writer.
struct writer_state {
    std::mutex lock;
    std::condition_variable work, room;
    batch batches[batch_count];
    size_t filling = 0, writing = 0, queued = 0;
    bool busy = false;                // the writer is doing a batch it took
    // By fd (as large as the handles go, so that the writer reads them unlocked while
    // the caller looks): the error of a failed write or date, until the file's close,
    // and whether it was told at a write or settle. The writer alone sets an error.
    int *failed_errno = nullptr;  // handles_most each, zero pages until a file fails
    char *told = nullptr;
    std::vector<failure> failures;    // for files_failed_behind
    std::atomic<bool> any_failed{false};
    bool on = false, started = false;
    bool writing_thread = false;  // the writer runs (from the first batch that fills)
    bool no_thread = false;       // it could not be started: the caller does each batch
    // The caller's side: the DOS path of each file written behind, by fd ("": none).
    std::vector<std::string> paths;
};

// Never destroyed: the writer may still wait on it while the process exits.
writer_state &state = *new writer_state;

// Writes all of a piece; the error when it fails (a full disk: ENOSPC), else 0.
int write_all(int fd, const uint8_t *bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += (size_t)n;
    }
    return 0;
}

// The file's close: a file that failed, and was not told so, is removed by its note;
// a close that fails is told for the caller to remove.
void close_file(const op &o) {
    int error, told;
    {
        std::lock_guard<std::mutex> g(state.lock);
        error = state.failed_errno[(size_t)o.fd];
        told = state.told[(size_t)o.fd];
        state.failed_errno[(size_t)o.fd] = 0;  // before the close frees the fd for a new file
        state.told[(size_t)o.fd] = 0;
    }
    if (error && !told) remove_file_written(o.fd);
    else file_written(o.fd);
    int close_error = ::close(o.fd) == 0 ? 0 : errno;
    if ((!error && !close_error) || told) return;  // told: the caller removes the file itself
    std::lock_guard<std::mutex> g(state.lock);
    state.failures.push_back({{o.path, error ? error : close_error}, !error});
    state.any_failed = true;
}

// Does a batch's ops in turn; after a file's failure, only its close.
void run_batch(batch &b) {
    for (const op &o : b.ops) {
        if (o.kind == op_close) {
            close_file(o);
            continue;
        }
        if (state.failed_errno[(size_t)o.fd]) continue;
        int error = 0;
        if (o.kind == op_write) {
            error = write_all(o.fd, b.bytes.get() + o.at, o.count);
        } else if (set_modification_time(o.fd, o.when) != 0) {
            error = errno;
        }
        if (!error) continue;
        std::lock_guard<std::mutex> g(state.lock);
        state.failed_errno[(size_t)o.fd] = error;
    }
}

// Empties a batch that was done.
void reset_batch(batch &b) {
    b.used = 0;
    b.ops.clear();
    b.files = 0;
}

// The writer thread: takes each queued batch in turn, for ever.
void writer() {
    std::unique_lock<std::mutex> g(state.lock);
    for (;;) {
        state.work.wait(g, [] { return state.queued > 0; });
        batch &b = state.batches[state.writing];
        state.busy = true;
        g.unlock();
        run_batch(b);
        reset_batch(b);
        g.lock();
        state.busy = false;
        state.writing = (state.writing + 1) % batch_count;
        --state.queued;
        state.room.notify_all();
    }
}

// Starts the writer thread, with every signal blocked: the ending signals are the
// main thread's, whose holds and notes they must respect. False when it cannot be had.
bool start_thread() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool made = true;
    try {
        std::thread(writer).detach();  // it waits for work until the process ends
    } catch (const std::system_error &) {
        made = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return made;
}

// Hands the batch being filled to the writer and waits for the next one to be free.
// The first batch that fills starts the writer; one that never does (a few small
// files) is done by the caller when it drains, and no thread is made: a small
// extraction pays for none. `full`: the batch is full, not drained.
void queue_filling(std::unique_lock<std::mutex> &g, bool full = true) {
    batch &b = state.batches[state.filling];
    if (b.ops.empty()) return;
    if (!state.writing_thread && full && !state.no_thread) {
        state.writing_thread = start_thread();
        state.no_thread = !state.writing_thread;
    }
    if (!state.writing_thread) {  // done here, in turn: nothing is queued before it
        g.unlock();
        run_batch(b);
        reset_batch(b);
        g.lock();
        return;
    }
    ++state.queued;
    state.work.notify_one();
    state.filling = (state.filling + 1) % batch_count;
    state.room.wait(g, [] { return state.queued < batch_count; });
}

// Waits until the writer has done every batch handed to it and the one being filled.
void drain(std::unique_lock<std::mutex> &g) {
    queue_filling(g, false);
    state.room.wait(g, [] { return state.queued == 0 && !state.busy; });
}

// At the program's end every file taken is written and closed.
void drain_at_exit() {
    std::unique_lock<std::mutex> g(state.lock);
    drain(g);
}

// The CPUs the process may run on (many when that cannot be known).
int usable_cpus() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 64;
}

// The batches, made when the first file is taken (the writer thread when the first
// one fills); false where the memory cannot be had (the files are then written at
// once).
bool start_writer() {
    if (state.started) return true;
    // On one CPU a second thread only adds its hand-overs and switches to the work:
    // the caller does each batch itself, a big file's pieces in writes of a batch's
    // size (a write of 16 KB costs the system a third more a byte than one of 256 KB).
    if (usable_cpus() < 2) state.no_thread = true;
    try {
        for (batch &b : state.batches) b.bytes.reset(new uint8_t[batch_bytes]);
    } catch (const std::bad_alloc &) {
        return state.on = false;
    }
    state.failed_errno = static_cast<int *>(calloc(handles_most, sizeof(int)));
    state.told = static_cast<char *>(calloc(handles_most, 1));
    if (!state.failed_errno || !state.told) return state.on = false;
    atexit(drain_at_exit);
    state.started = true;
    return true;
}

// Whether `fd` is a file written behind.
bool is_behind(int fd) { return fd >= 0 && (size_t)fd < state.paths.size() && !state.paths[(size_t)fd].empty(); }

// Adds an op to the batch being filled, which goes to the writer once it closes
// batch_files files (a write never hands it over: its bytes are counted after).
void take(std::unique_lock<std::mutex> &g, op &&o) {
    batch &b = state.batches[state.filling];
    b.ops.push_back(std::move(o));
    if (b.ops.back().kind == op_close && ++b.files == batch_files) queue_filling(g);
}

// Whether a write or date behind on `fd` failed; if so errno is its error, and the
// caller has been told. Under the lock.
bool tell_failure(int fd) {
    int error = state.failed_errno[(size_t)fd];
    if (!error) return false;
    state.told[(size_t)fd] = 1;
    errno = error;
    return true;
}

}  // namespace

void set_write_behind(bool on) {
    if (!on && state.started) {
        std::unique_lock<std::mutex> g(state.lock);
        drain(g);
    }
    state.on = on;
}

void begin_behind(int fd, const char *path) {
    if (!state.on || fd < 0 || fd >= (int)handles_most || !*path || !start_writer()) return;
    if ((size_t)fd >= state.paths.size()) state.paths.resize((size_t)fd + 1);
    state.paths[(size_t)fd] = path;
}

int write_behind(int fd, const void *buffer, size_t count) {
    if (!is_behind(fd)) return -2;
    std::unique_lock<std::mutex> g(state.lock);
    if (tell_failure(fd)) return 0;  // told as a write that fell short
    batch *b = &state.batches[state.filling];
    if (b->used + count > batch_bytes) {
        queue_filling(g);
        b = &state.batches[state.filling];
    }
    memcpy(b->bytes.get() + b->used, buffer, count);
    // A write that goes on from the file's last one in the batch joins it: a big file
    // goes out in writes of the batch's size, not of the caller's pieces.
    op *last = b->ops.empty() ? nullptr : &b->ops.back();
    if (last && last->kind == op_write && last->fd == fd && last->at + last->count == b->used) last->count += count;
    else take(g, {op_write, fd, b->used, count, 0, std::string()});
    b->used += count;
    return (int)count;
}

int date_behind(int fd, time_t when) {
    if (!is_behind(fd)) return -2;
    std::unique_lock<std::mutex> g(state.lock);
    take(g, {op_date, fd, 0, 0, when, std::string()});
    return 0;
}

int close_behind(int fd) {
    if (!is_behind(fd)) return -2;
    std::string path;
    path.swap(state.paths[(size_t)fd]);
    std::unique_lock<std::mutex> g(state.lock);
    take(g, {op_close, fd, 0, 0, 0, std::move(path)});
    return 0;
}

int settle_writes(int fd) {
    if (!is_behind(fd)) return 0;
    std::unique_lock<std::mutex> g(state.lock);
    drain(g);
    return tell_failure(fd) ? -1 : 0;
}

std::vector<file_failed_behind> files_failed_behind(bool wait) {
    std::vector<file_failed_behind> told;
    if (!state.started || (!wait && !state.any_failed)) return told;
    std::vector<failure> failed;
    {
        std::unique_lock<std::mutex> g(state.lock);
        if (wait) drain(g);
        failed.swap(state.failures);
        state.any_failed = false;
    }
    for (failure &f : failed) {
        if (f.remove) unlink(f.file.path.c_str());
        told.push_back(std::move(f.file));
    }
    return told;
}

}  // namespace host
}  // namespace vexo
