/*
 * Sets glibc's mmap and trim thresholds once; the static's initialiser runs only on the first
 * call.
 */
#include "platform/os/keep_freed_memory.h"

#include <malloc.h>

void ZnKeepFreedMemory()
{
    static const bool set = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)set;
}
