/*
 * Decides once per process, from its CPU affinity mask, whether waits may spin.
 */
#include "fileio/spin_wait.h"

#include <sched.h>

bool ZnMaySpin()
{
    static const bool spare = [] {
        cpu_set_t allowed;
        return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 2;
    }();
    return spare;
}
