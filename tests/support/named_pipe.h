#pragma once

// A named pipe for a test of code that must never wait on one. Should the code under test wait
// anyway, the test does not hang: after a few seconds a guard opens the pipe's write end (which
// lets a waiting open return) and closes it again (which ends a waiting read), for as long as the
// pipe lives, and Waited() then tells the test that someone had been waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class ZnNamedPipe
{
public:
    explicit ZnNamedPipe(const std::string &path) : m_Path(path)
    {
        m_Made = ::mkfifo(path.c_str(), 0600) == 0;
        m_Guard = std::thread([this] { Guard(); });
    }
    ~ZnNamedPipe()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Wake.notify_all();
        m_Guard.join();
    }
    bool IsMade() const { return m_Made; }
    bool Waited() const { return m_Waited.load(); }

private:
    void Guard()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_Done; }))
            return;
        while (!m_Done) {
            // Succeeds only while a reader has the pipe open.
            const int fd = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_Waited = true;
                ::close(fd);
            }
            m_Wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_Done; });
        }
    }

    std::string m_Path;
    bool m_Made = false;
    std::atomic<bool> m_Waited{false};
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Done = false;
    std::thread m_Guard;
};
