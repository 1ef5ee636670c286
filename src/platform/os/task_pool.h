#pragma once

// CZNTaskPool: a few threads that run the parts of one piece of work side by side. A caller
// hands over a task and a count with RunAndWait, runs parts itself and returns when every part
// has returned; the threads take parts from a queue and sleep on a condition variable when it is
// empty. Callers may be any threads, several at once, and a part may itself call RunAndWait.
//
// The application owns one pool, sized once from the processors the process may use, and hands
// it to the loads and saves that want one; a pool of no threads runs every part on the caller.
// The threads start at the first RunAndWait that has parts for them, so a process that never
// needs them never makes them; threads that cannot be made leave the parts to those that were.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/export.h"

class ZN_API CZNTaskPool
{
public:
    // A pool of the given number of threads besides the callers.
    explicit CZNTaskPool(unsigned threads);
    // Ends the threads; no RunAndWait may be running.
    ~CZNTaskPool();
    CZNTaskPool(const CZNTaskPool &) = delete;
    CZNTaskPool &operator=(const CZNTaskPool &) = delete;

    // The threads besides the callers.
    unsigned GetThreadCount() const { return m_Size; }
    // The RunAndWait calls so far whose parts were offered to the pool's threads (not those run
    // on the caller alone: a single part, no threads).
    unsigned long GetSharedJobCount() const { return m_SharedJobs.load(); }

    // Runs task(i) once for every i in [0, count), on the calling thread and the pool's, and
    // returns when all have returned. The first exception a part throws is thrown here once
    // every part has ended; the parts not yet started are then not run.
    void RunAndWait(unsigned count, const std::function<void(unsigned)> &task);

private:
    struct Job {
        const std::function<void(unsigned)> *Task;
        unsigned Count;
        unsigned Next = 0;  // the next part to hand out
        unsigned Ended = 0; // parts that have returned
        std::exception_ptr Failure;
    };

    void Serve();
    // Runs part index of job and notes its end; the lock is held before and after.
    void RunPart(Job &job, unsigned index, std::unique_lock<std::mutex> &lock);
    void StartThreads();

    const unsigned m_Size;
    std::mutex m_Lock;
    std::condition_variable m_Work;  // parts were queued, or the pool ends
    std::condition_variable m_Ended; // a job's last part returned
    std::deque<Job *> m_Queue;       // jobs with parts not yet handed out
    std::vector<std::thread> m_Threads;
    bool m_Started = false;
    bool m_Stop = false;
    std::atomic<unsigned long> m_SharedJobs{0};
};
