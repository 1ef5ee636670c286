#pragma once

// Rings of corners as the CSG rebuilds leave them.
#include <algorithm>
#include <cstddef>
#include <vector>

// The corners of a ring of n to keep, in order, once repeats in a row and the corners where the
// ring turns straight back (the corners before and after are the same, same(i, j)) are dropped:
// welding and mending T-junctions leave such a spike where a sliver narrower than the tolerance
// ends at a corner, and the sliver bounds nothing. Empty when fewer than three would be left.
template <class Same> std::vector<int> ZnSpikeFree(int n, Same same)
{
    std::vector<int> kept;
    kept.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        while (kept.size() >= 2 && same(kept[kept.size() - 2], i))
            kept.pop_back();
        if (!kept.empty() && same(kept.back(), i))
            continue;
        kept.push_back(i);
    }
    // Where the ring closes.
    while (kept.size() >= 2) {
        const size_t m = kept.size();
        if (same(kept.front(), kept.back()) || (m >= 3 && same(kept[m - 2], kept.front())))
            kept.pop_back();
        else if (m >= 3 && same(kept.back(), kept[1]))
            kept.erase(kept.begin());
        else
            break;
    }
    if (kept.size() < 3)
        kept.clear();
    return kept;
}
