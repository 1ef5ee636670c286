#pragma once

// CZNHelperThreads: a few threads kept for the large loads and saves of the thread that asked
// for them, so that a load or save does not start and end threads of its own each time; a batch
// run loads and saves hundreds of files, and starting a thread costs about as much as finishing
// a few dozen brushes. The threads belong to that thread and end with it.
//
// One user at a time: a load or save takes the helpers with Acquire, hands out its tasks with
// Run and, before it returns, waits for them with Wait. A task must not wait on anything that
// only the helpers themselves would do.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/export.h"

class ZN_API CZNHelperThreads
{
public:
    // At most this many helpers per thread.
    static constexpr unsigned kMaxHelpers = 7;

    // The calling thread's helpers, or null while it already uses them.
    static CZNHelperThreads *Acquire();

    // Runs task(i) for i in [0, count) (count capped at kMaxHelpers), each on a helper of its
    // own; the number started, which is fewer when threads could not be made.
    unsigned Run(unsigned count, std::function<void(unsigned)> task);
    // Waits until every task started has returned, and gives the helpers back.
    void Wait();

    CZNHelperThreads() = default;
    // Ends the helpers (the owning thread is ending).
    ~CZNHelperThreads();
    CZNHelperThreads(const CZNHelperThreads &) = delete;
    CZNHelperThreads &operator=(const CZNHelperThreads &) = delete;

private:
    void Serve(unsigned index, unsigned long seen);

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::thread> m_Threads;
    std::function<void(unsigned)> m_Task;
    unsigned m_Count = 0;        // helpers given a task this round
    unsigned m_Running = 0;      // of those, still running it
    unsigned long m_Round = 0;   // counts the rounds handed out
    bool m_InUse = false;
    bool m_Stop = false;
};
