/*
 * Splits one piece of work into numbered parts that run on the calling thread and on worker
 * threads started at first need. RunAndWait queues a Job that lives on the caller's stack. The
 * workers in Serve and the caller both take indices from that Job under m_Lock. RunPart drops the
 * lock while a part runs. The caller waits on m_Ended until every part has ended, so no worker
 * still refers to the Job once it returns.
 */
#include "platform/os/task_pool.h"

#include <algorithm>
#include <system_error>

CZNTaskPool::CZNTaskPool(unsigned threads) : m_Size(threads) {}

CZNTaskPool::~CZNTaskPool()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = true;
    }
    m_Work.notify_all();
    for (std::thread &thread : m_Threads)
        thread.join();
}

void CZNTaskPool::StartThreads()
{
    // Set before any thread is made, so a failed thread creation is never retried. Threads made
    // before the failure stay and serve.
    m_Started = true;
    try {
        m_Threads.reserve(m_Size);
        for (unsigned i = 0; i < m_Size; ++i)
            m_Threads.emplace_back([this] { Serve(); });
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
}

void CZNTaskPool::RunAndWait(unsigned count, const std::function<void(unsigned)> &task)
{
    if (count == 0)
        return;
    // A single part, or a pool with no threads, runs entirely on the caller and never takes the
    // lock.
    if (count == 1 || m_Size == 0) {
        for (unsigned i = 0; i < count; ++i)
            task(i);
        return;
    }
    Job job{&task, count, 0, 0, nullptr};
    std::unique_lock<std::mutex> lock(m_Lock);
    if (!m_Started)
        StartThreads();
    if (m_Threads.empty()) {
        lock.unlock();
        for (unsigned i = 0; i < count; ++i)
            task(i);
        return;
    }
    m_Queue.push_back(&job);
    ++m_SharedJobs;
    // Wakes only as many workers as there are parts beyond the caller's own. For example, 5 parts
    // with 8 threads wake 4, and 5 parts with 2 threads wake 2.
    const unsigned others = std::min<unsigned>(count - 1, static_cast<unsigned>(m_Threads.size()));
    lock.unlock();
    for (unsigned i = 0; i < others; ++i)
        m_Work.notify_one();
    lock.lock();
    // The caller runs its own job's parts while any are left, then sleeps until the last ends.
    while (job.Next < job.Count) {
        const unsigned index = job.Next++;
        // A job leaves the queue as soon as its last index is handed out, so m_Queue only ever
        // holds jobs that still have parts to give. The job need not be at the front, hence the
        // search.
        if (job.Next == job.Count)
            m_Queue.erase(std::find(m_Queue.begin(), m_Queue.end(), &job));
        RunPart(job, index, lock);
    }
    m_Ended.wait(lock, [&] { return job.Ended == job.Count; });
    if (job.Failure)
        std::rethrow_exception(job.Failure);
}

void CZNTaskPool::RunPart(Job &job, unsigned index, std::unique_lock<std::mutex> &lock)
{
    // After one part has failed, the remaining parts still count as ended so that the caller
    // wakes, but their task is never called.
    const bool skip = job.Failure != nullptr;
    lock.unlock();
    std::exception_ptr failure;
    if (!skip) {
        try {
            (*job.Task)(index);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    lock.lock();
    if (failure && !job.Failure)
        job.Failure = failure;
    if (++job.Ended == job.Count)
        m_Ended.notify_all();
}

void CZNTaskPool::Serve()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        m_Work.wait(lock, [&] { return m_Stop || !m_Queue.empty(); });
        // Stop is checked before the queue, so a thread ends even if parts are still queued.
        if (m_Stop)
            return;
        Job &job = *m_Queue.front();
        const unsigned index = job.Next++;
        if (job.Next == job.Count)
            m_Queue.pop_front();
        RunPart(job, index, lock);
    }
}
