// SPDX-FileCopyrightText: 2026 The VEXO installer team
// SPDX-License-Identifier: MIT
// A fixed ring of jobs, filled and emptied in order by one caller and coded in
// between on worker threads; jobs come back in the order they were submitted, so
// what comes out does not depend on the number of threads. Each thread that codes
// has a Coder of its own, made from the ring's arguments on that thread; `coder(&job)`
// codes one job. Only the counters are shared under the lock: a job's own bytes are
// the caller's while it fills or reads it, and one worker's while it is coded.
#ifndef MKINSTALL_ORDERED_RING_H
#define MKINSTALL_ORDERED_RING_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mkinstall {

template <class Job, class Coder>
class ordered_ring {
public:
    // `places` jobs in the ring, coded on `workers` threads, each with a Coder(args...);
    // with no workers, each job is coded as it is submitted, on the caller's thread.
    template <class... Args>
    ordered_ring(size_t places, unsigned workers, const Args &...args) : finished_(places, 0) {
        for (size_t i = 0; i < places; ++i) ring_.emplace_back(new Job());
        if (workers == 0) own_coder_.reset(new Coder(args...));
        for (unsigned t = 0; t < workers; ++t)
            workers_.emplace_back([this, args...] {
                Coder coder(args...);
                work(coder);
            });
    }

    ~ordered_ring() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread &t : workers_) t.join();
    }

    ordered_ring(const ordered_ring &) = delete;
    ordered_ring &operator=(const ordered_ring &) = delete;

    // A job to fill and submit, or null while every job is in flight (take one first).
    // It may be the job take() returned last: that one is done with.
    Job *free_job() { return submitted_ - taken_ < ring_.size() ? ring_[submitted_ % ring_.size()].get() : nullptr; }

    // Hands the job from free_job() over for coding.
    void submit() {
        if (own_coder_) {
            (*own_coder_)(ring_[submitted_ % ring_.size()].get());
            finished_[submitted_ % ring_.size()] = submitted_ + 1;
            ++submitted_;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++submitted_;
        }
        work_ready_.notify_one();
    }

    // The oldest job in flight, once coded (waiting for it); null when none is. It
    // stays the caller's until the next free_job() or take().
    Job *take() {
        if (taken_ == submitted_) return nullptr;
        size_t place = taken_ % ring_.size();
        if (!own_coder_) {
            std::unique_lock<std::mutex> lock(mutex_);
            job_done_.wait(lock, [&] { return finished_[place] == taken_ + 1; });
        }
        ++taken_;
        return ring_[place].get();
    }

private:
    // A worker: takes the next job submitted, codes it, says so; until the ring ends.
    void work(Coder &coder) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_ready_.wait(lock, [&] { return stopping_ || started_ < submitted_; });
            if (stopping_) return;
            uint64_t number = started_++;
            Job *job = ring_[number % ring_.size()].get();
            lock.unlock();
            coder(job);
            lock.lock();
            finished_[number % ring_.size()] = number + 1;
            job_done_.notify_one();  // only the caller waits for jobs
        }
    }

    std::vector<std::unique_ptr<Job>> ring_;
    std::vector<uint64_t> finished_;  // for each place of the ring: 1 + the number of the job last coded there
    uint64_t submitted_ = 0, started_ = 0, taken_ = 0;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable work_ready_, job_done_;
    std::unique_ptr<Coder> own_coder_;  // without workers
    std::vector<std::thread> workers_;
};

}  // namespace mkinstall

#endif
