#pragma once

// Rings of corners as the CSG rebuilds leave them.
#include <algorithm>
#include <cstddef>
#include <utility>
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

// Takes the spikes out of a ring in place: a corner whose two neighbours are one position
// (same(a, b) on two corners) goes with the neighbour after it, again and again, always at the
// first such corner from the front of the ring, until there is none or fewer than three corners
// are left. Corners only go, so the rest keep their order. A removal changes the neighbours of
// the corner before it and of the front, so the walk goes back one corner after each: linear in
// the ring's size, whatever it holds.
template <class T, class Same> void ZnDropSpikes(std::vector<T> &ring, Same same)
{
    const size_t n = ring.size();
    if (n < 3)
        return;
    // The ring as a linked list over its first positions; head is the first corner left.
    std::vector<size_t> prev(n), next(n);
    std::vector<bool> kept(n, true);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    size_t head = 0, size = n;
    const auto spike = [&](size_t x) { return same(ring[prev[x]], ring[next[x]]); };
    // Takes out x and the corner after it; the front moves on when either was it.
    const auto drop = [&](size_t x) {
        const size_t y = next[x], before = prev[x], after = next[y];
        if (x == head)
            head = after;
        else if (y == head)
            head = next[head];
        next[before] = after;
        prev[after] = before;
        kept[x] = kept[y] = false;
        size -= 2;
    };
    // Every corner from the one after head to the one before at is no spike.
    size_t at = next[head];
    while (size >= 3) {
        if (spike(head)) {
            const size_t gone = next[head];
            drop(head);
            if (at == gone || at == head || !kept[at])
                at = next[head];
            continue;
        }
        if (at == head)
            break;
        if (!spike(at)) {
            at = next[at];
            continue;
        }
        const size_t before = prev[at];
        drop(at);
        at = before == head ? next[head] : before;
    }
    size_t w = 0;
    for (size_t i = 0; i < n; ++i)
        if (kept[i]) {
            if (w != i)
                ring[w] = std::move(ring[i]);
            ++w;
        }
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(w), ring.end());
}
