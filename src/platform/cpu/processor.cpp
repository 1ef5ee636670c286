/*
 * Reports how many processors the process may use and which optional x86 instructions the
 * processor has. Each instruction check asks the processor once and keeps the answer in a
 * function-local static; on other architectures every check is false.
 */
#include "platform/cpu/processor.h"

#include <sched.h>

#include <algorithm>
#include <thread>

unsigned ZnProcessorCount()
{
    cpu_set_t allowed;
    // When the affinity query fails or reports no processor, the hardware thread count is used
    // instead, raised to 1 because it may be 0.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

#if defined(__x86_64__) || defined(__i386__)

bool ZnHasCarrylessMultiply()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

bool ZnHasWideCarrylessMultiply()
{
    static const bool has = [] {
        __builtin_cpu_init();
        // Builds on the narrow check, so a true answer here implies a true answer there.
        return ZnHasCarrylessMultiply() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    }();
    return has;
}

bool ZnHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    return has;
}

#else

bool ZnHasCarrylessMultiply()
{
    return false;
}

bool ZnHasWideCarrylessMultiply()
{
    return false;
}

bool ZnHasAvx2()
{
    return false;
}

#endif
