#pragma once

// ZnWaitSpinning: waits as changed.wait(lock, ready) does, but on a machine with processors to
// spare first looks at the condition again and again for a short while, the lock released in
// between. The threads of a load or save, and the steps of a batch conversion, hand work to each
// other in bursts well under a millisecond apart; a thread that goes to sleep costs the one that
// wakes it a system call and tens of microseconds (far more on a virtual machine), and itself as
// much again before it runs. A thread that is still looking is not asleep, so handing it work
// costs nothing.
#include <chrono>
#include <condition_variable>
#include <mutex>

// Whether waiting threads may spin: more than two processors for this process.
bool ZnMaySpin();

inline void ZnCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <class Ready>
void ZnWaitSpinning(std::unique_lock<std::mutex> &lock, std::condition_variable &changed, Ready ready)
{
    if (ready())
        return;
    if (ZnMaySpin()) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(1000);
        do {
            lock.unlock();
            for (int i = 0; i < 64; ++i)
                ZnCpuRelax();
            lock.lock();
            if (ready())
                return;
        } while (Clock::now() < until);
    }
    changed.wait(lock, ready);
}
