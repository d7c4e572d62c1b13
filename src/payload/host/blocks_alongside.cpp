// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A big file's blocks decoded side by side on the host. Where a block ends is found
// only by following its codes, so this thread takes each block from the input with
// the length-only pass (lzw_scan.h), which also copies its coded bytes out, and hands
// them to a worker; the workers decode the blocks held in memory and take their
// CRC-32, and this thread joins the CRCs (zlib's crc32_combine) and writes the
// blocks, in order; where it would wait for a job, it decodes one that no worker has
// taken yet (on two CPUs it has one worker, and shares the decoding with it). The
// input is read by this thread alone, and at most job_count jobs are in flight.
// Where the jobs or the workers cannot be had, the blocks are decoded one after the
// other as before.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string.h>

#include <zlib.h>

#include "payload/blocks_alongside.h"
#include "payload/crc32.h"
#include "payload/host/alongside.h"
#include "payload/host/lzw_scan.h"
#include "payload/lzw_decode.h"
#include "payload/lzw_table.h"
#include "platform/dos.h"

namespace vexo {

namespace {

enum : uint32_t {
    job_blocks = 8,      // blocks a worker takes at a time, so that handing over costs little
    job_count = 6,       // jobs in flight at most: 1.9 MB
    worker_count = 4,
    alongside_from = 2 * job_blocks * lzw_block_max,  // smaller files go one block after the other
};

// Up to job_blocks blocks, one after the other in the file.
struct job {
    uint8_t coded[job_blocks][lzw_scan_room];
    uint8_t out[job_blocks][lzw_block_max];
    uint16_t length[job_blocks];  // coded bytes of each block
    uint16_t count[job_blocks];   // bytes each block decodes to
    uint32_t blocks;              // blocks in the job
    uint32_t sound;               // blocks decoded in full, before any damage
    int32_t damage;               // the damage of the block after them, or 0
    uint32_t crc;                 // CRC-32 of the sound blocks' bytes
    uint32_t bytes;               // and their number
    bool done;
};

// A worker's own: the string table, and the output that each block is decoded into
// and then copied to its job. Decoded straight into the job, whose lines another
// processor touched last (the calling thread read them for the write), the decoder
// waited on each line it began and took half as long again.
struct workspace {
    alignas(64) uint8_t out[lzw_block_max];
    alignas(64) lzw_table_entry table[lzw_table_entries];
};

// The jobs go round: the ones from `written` up to `handed` are in flight, those
// from `taken` on wait for a worker.
struct pool {
    std::mutex lock;
    std::condition_variable work, finished;
    std::unique_ptr<job[]> jobs;
    std::unique_ptr<workspace[]> spaces;  // the workers' own
    uint64_t handed = 0, taken = 0, written = 0;
    bool on = false, tried = false;
    uint32_t workers = 0;  // started
};

// Never destroyed: the workers wait on it while the process exits.
pool &state = *new pool;

// Decodes a job's blocks, each as lzw_decode_block would, and their CRC.
void decode_job(job *j, workspace *w) {
    j->sound = 0;
    j->damage = 0;
    j->bytes = 0;
    for (uint32_t b = 0; b < j->blocks; ++b) {
        uint16_t length = j->length[b];
        int32_t result = lzw_decode_held(j->coded[b], &length, w->out, j->count[b], w->table);
        // The pass found the block sound and where it ends: the decoding agrees.
        if (result >= 0 && (result != j->count[b] || length != j->length[b])) result = result_bad_code;
        if (result < 0) {
            j->damage = result;
            break;
        }
        memcpy(j->out[b], w->out, j->count[b]);
        j->crc = crc32_add(b == 0 ? 0 : j->crc, w->out, j->count[b]);
        j->bytes += j->count[b];
        ++j->sound;
    }
}

// A worker: decodes each job it takes with its own table, for ever.
void *worker(void *space) {
    std::unique_lock<std::mutex> g(state.lock);
    for (;;) {
        state.work.wait(g, [] { return state.taken < state.handed; });
        uint64_t mine = state.taken++;
        job &j = state.jobs[mine % job_count];
        g.unlock();
        decode_job(&j, static_cast<workspace *>(space));
        g.lock();
        j.done = true;
        // The calling thread waits for the oldest job alone: a wake for any other only
        // costs it a switch to no purpose.
        if (mine == state.written) state.finished.notify_one();
    }
    return nullptr;
}

// Workers for the CPUs this process may run on besides this thread's, worker_count at
// most: more only take turns with the others.
uint32_t workers_wanted() {
    cpu_set_t set;
    uint32_t cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? (uint32_t)CPU_COUNT(&set) : worker_count + 1;
    return cpus > worker_count ? worker_count : cpus > 1 ? cpus - 1 : 1;
}

// The jobs and the workers, made when the first big file needs them; false when
// there are none.
bool start_workers() {
    if (state.tried) return state.workers != 0;
    state.tried = true;
    state.jobs.reset(new (std::nothrow) job[job_count]());
    state.spaces.reset(new (std::nothrow) workspace[worker_count + 1]);  // the last is this thread's
    if (!state.jobs || !state.spaces) return false;
    // The workers run with every signal blocked: they are this thread's to take.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (uint32_t i = 0; i < workers_wanted(); ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, worker, &state.spaces[i]) != 0) break;
        pthread_detach(thread);  // it waits for work until the process ends
        ++state.workers;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return state.workers != 0;
}

// Waits for the oldest job in flight and, when `write` is true, adds its blocks to
// *crc and writes them; returns the damage of a block or a failed write.
payload_result retire(int16_t output, uint32_t *crc, bool write) {
    job &j = state.jobs[state.written % job_count];
    {
        std::unique_lock<std::mutex> g(state.lock);
        while (!j.done) {
            // Rather than wait, this thread decodes a job that no worker has taken yet.
            if (state.taken < state.handed) {
                job &own = state.jobs[state.taken++ % job_count];
                g.unlock();
                decode_job(&own, &state.spaces[worker_count]);
                g.lock();
                own.done = true;
                continue;
            }
            state.finished.wait(g);
        }
        ++state.written;
    }
    if (!write) return result_ok;
    if (crc && j.sound != 0) *crc = (uint32_t)crc32_combine(*crc, j.crc, (z_off_t)j.bytes);
    for (uint32_t b = 0; b < j.sound; ++b)
        if (_write(output, j.out[b], j.count[b]) != (int16_t)j.count[b]) return result_write_failed;
    return (payload_result)j.damage;
}

// Hands a job with blocks in it to the workers.
void hand_job(job *j) {
    j->done = false;
    std::lock_guard<std::mutex> g(state.lock);
    ++state.handed;
    state.work.notify_one();
}

}  // namespace

void set_blocks_alongside(bool on) { state.on = on; }

// Each block is taken from the input into the job being filled, the job handed over
// when full; a job's room is made by retiring the oldest. The result is the first
// trouble in the order one block after the other would meet it: a block in flight is
// written, or found damaged, before the block after it is read.
bool copy_compressed_alongside(payload_input *in, int16_t output, int32_t size, uint32_t *crc,
                               payload_result *result) {
    if (!state.on || size < (int32_t)alongside_from || !start_workers()) return false;
    payload_result failed = result_ok, stopped = result_ok;
    job *filling = nullptr;
    for (int32_t remaining = size; remaining > 0;) {
        if (break_pressed()) {
            stopped = result_interrupted;
            break;
        }
        if (!filling) {
            if (state.handed - state.written == job_count && (failed = retire(output, crc, true)) != result_ok) break;
            filling = &state.jobs[state.handed % job_count];
            filling->blocks = 0;
        }
        uint16_t piece = remaining > lzw_block_max ? (uint16_t)lzw_block_max : (uint16_t)remaining;
        int32_t length = lzw_scan_block(in, piece, filling->coded[filling->blocks]);
        if (length < 0) {
            stopped = (payload_result)length;
            break;
        }
        filling->length[filling->blocks] = (uint16_t)length;
        filling->count[filling->blocks] = piece;
        if (++filling->blocks == job_blocks) {
            hand_job(filling);
            filling = nullptr;
        }
        remaining -= piece;
    }
    if (filling && filling->blocks != 0) hand_job(filling);
    // Every job is waited for, so that no worker holds one when the next file starts.
    while (state.written < state.handed) {
        payload_result r = retire(output, crc, failed == result_ok);
        if (failed == result_ok) failed = r;
    }
    *result = failed != result_ok ? failed : stopped;
    return true;
}

}  // namespace vexo
