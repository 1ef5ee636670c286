#pragma once

// Blocks of malloc held as plain pointers by records whose layout plug-ins rely on, so no
// container class can stand in for them.
#include <cstdlib>

// Frees each block and leaves its pointer null.
template <typename... T> void ZnFreeBlocks(T *&...blocks)
{
    ((std::free(blocks), blocks = nullptr), ...);
}
