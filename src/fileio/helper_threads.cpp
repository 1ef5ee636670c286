/*
 * A per-thread pool of up to kMaxHelpers threads, woken by a round counter. Run starts any missing
 * threads, publishes the task, the count and the running total under the lock, then bumps m_Round.
 * Each helper whose index is below m_Count runs the task once per round, and the last to finish
 * wakes Wait. Wait then clears the task and frees the pool for the next Acquire.
 */
#include "fileio/helper_threads.h"

#include "fileio/spin_wait.h"

#include <algorithm>
#include <memory>
#include <system_error>

CZNHelperThreads *CZNHelperThreads::Acquire()
{
    thread_local std::unique_ptr<CZNHelperThreads> helpers;
    if (!helpers)
        helpers = std::make_unique<CZNHelperThreads>();
    // m_InUse makes a second Acquire on the same thread return null until Wait gives the helpers
    // back.
    if (helpers->m_InUse)
        return nullptr;
    helpers->m_InUse = true;
    return helpers.get();
}

CZNHelperThreads::~CZNHelperThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = true;
    }
    m_Changed.notify_all();
    for (std::thread &thread : m_Threads)
        thread.join();
}

unsigned CZNHelperThreads::Run(unsigned count, std::function<void(unsigned)> task)
{
    count = std::min(count, kMaxHelpers);
    try {
        while (m_Threads.size() < count)
            m_Threads.emplace_back(&CZNHelperThreads::Serve, this, static_cast<unsigned>(m_Threads.size()), m_Round);
    } catch (const std::system_error &) {
        // As many helpers as could be made.
    }
    count = std::min(count, static_cast<unsigned>(m_Threads.size()));
    if (!count)
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Task = std::move(task);
        m_Count = count;
        m_Running = count;
        ++m_Round;
    }
    m_Changed.notify_all();
    return count;
}

void CZNHelperThreads::Wait()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    ZnWaitSpinning(lock, m_Changed, [&] { return m_Running == 0; });
    m_Task = nullptr;
    m_Count = 0;
    m_InUse = false;
}

void CZNHelperThreads::Serve(unsigned index, unsigned long seen)
{
    // seen is the round before the first this helper may take: only the owner changes m_Round.
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        ZnWaitSpinning(lock, m_Changed, [&] { return m_Stop || m_Round != seen; });
        if (m_Stop)
            return;
        seen = m_Round;
        // Helpers beyond this round's count note the round and go back to waiting.
        if (index >= m_Count)
            continue;
        // The task is used by reference after unlocking; it stays in place because Wait clears it
        // only once m_Running reaches zero.
        std::function<void(unsigned)> &task = m_Task;
        lock.unlock();
        try {
            task(index);
        } catch (...) {
            // A task reports its own failures; nothing may end the helper.
        }
        lock.lock();
        if (--m_Running == 0)
            m_Changed.notify_all();
    }
}
