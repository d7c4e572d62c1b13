// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// Writes behind the caller: the pieces of a big file gathered into a few large slots
// that a second thread writes, so that the disk's time overlaps the decoding. Only
// mkinstall turns it on (set_write_behind); the installer's own programs never start
// the thread. A file's first pieces are written at once as before, so that small
// files cost no hand-over; a failed write behind is told at the handle's next write
// or when it is settled (setftime, a seek, a read, _close).
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/internal.h"

namespace vexo {
namespace host {

namespace {

enum : size_t {
    direct_bytes = 256 * 1024,  // written at once before a file's writes go behind
    slot_size = 256 * 1024,
    slot_count = 4,
};

struct slot {
    std::vector<uint8_t> bytes;
    size_t used = 0;
    int fd = -1;
};

// The slots go round: the caller fills slots[filling], the writer empties the ones
// from slots[writing] on; `queued` of them wait for the writer.
struct writer_state {
    std::mutex lock;
    std::condition_variable work, room;
    slot slots[slot_count];
    size_t filling = 0, writing = 0, queued = 0;
    bool busy = false;  // the writer is writing a slot it took
    int failed_fd = -1, failed_errno = 0;
    bool on = false, started = false;
    // The caller's side: the handle whose writes go behind, and its bytes so far.
    int fd = -1;
    size_t written = 0;
};

// Never destroyed: the writer may still wait on it while the process exits.
writer_state &state = *new writer_state;

// Writes a slot's bytes; a short write (a full disk) or an error is noted for its fd.
void write_slot(const slot &s) {
    size_t done = 0;
    while (done < s.used) {
        ssize_t n = ::write(s.fd, s.bytes.data() + done, s.used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::lock_guard<std::mutex> g(state.lock);
            if (state.failed_fd < 0) state.failed_fd = s.fd, state.failed_errno = n < 0 ? errno : ENOSPC;
            return;
        }
        done += (size_t)n;
    }
}

// The writer thread: takes each queued slot in turn, for ever.
void writer() {
    std::unique_lock<std::mutex> g(state.lock);
    for (;;) {
        state.work.wait(g, [] { return state.queued > 0; });
        slot &s = state.slots[state.writing];
        state.busy = true;
        g.unlock();
        write_slot(s);
        g.lock();
        s.used = 0;
        state.busy = false;
        state.writing = (state.writing + 1) % slot_count;
        --state.queued;
        state.room.notify_all();
    }
}

// Hands the slot being filled to the writer and waits for the next one to be free.
void queue_filling(std::unique_lock<std::mutex> &g) {
    if (state.slots[state.filling].used == 0) return;
    ++state.queued;
    state.work.notify_one();
    state.filling = (state.filling + 1) % slot_count;
    state.room.wait(g, [] { return state.queued < slot_count; });
}

// Waits until the writer has written every slot handed to it and the one being filled.
void drain(std::unique_lock<std::mutex> &g) {
    queue_filling(g);
    state.room.wait(g, [] { return state.queued == 0 && !state.busy; });
}

// The slots and the writer, made when the first big file needs them.
void start_writer() {
    if (state.started) return;
    for (slot &s : state.slots) s.bytes.resize(slot_size);
    // The writer runs with every signal blocked: the ending signals are the main
    // thread's, whose holds and notes they must respect.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread(writer).detach();  // it waits for work until the process ends
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    state.started = true;
}

}  // namespace

void set_write_behind(bool on) { state.on = on; }

int write_behind(int fd, const void *buffer, size_t count) {
    if (!state.on) return -2;
    if (fd != state.fd) {  // another file: the last one's pieces go first (a failure stays noted for it)
        std::unique_lock<std::mutex> g(state.lock);
        drain(g);
        state.fd = fd;
        state.written = 0;
    }
    if (state.written < direct_bytes) {
        state.written += count;
        return -2;
    }
    start_writer();
    std::unique_lock<std::mutex> g(state.lock);
    if (state.failed_fd == fd) {  // told as a write that fell short
        errno = state.failed_errno;
        return 0;
    }
    slot *s = &state.slots[state.filling];
    if (s->used + count > slot_size) {
        queue_filling(g);
        s = &state.slots[state.filling];
    }
    memcpy(s->bytes.data() + s->used, buffer, count);
    s->used += count;
    s->fd = fd;
    if (s->used == slot_size) queue_filling(g);
    return (int)count;
}

int settle_writes(int fd) {
    if (!state.on || fd < 0) return 0;
    std::unique_lock<std::mutex> g(state.lock);
    if (fd == state.fd) {
        drain(g);
        state.fd = -1;
    }
    if (state.failed_fd != fd) return 0;
    state.failed_fd = -1;
    errno = state.failed_errno;
    return -1;
}

}  // namespace host
}  // namespace vexo
