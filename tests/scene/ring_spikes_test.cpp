#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scene/ring_spikes.h"

namespace
{

// A corner: its position (a letter) and which corner of the input it was, since corners at one
// position can carry different data and the same ones must stay.
struct Corner {
    char Pos;
    int Id;
};

bool SamePos(const Corner &a, const Corner &b)
{
    return a.Pos == b.Pos;
}

std::vector<Corner> Ring(const std::string &positions)
{
    std::vector<Corner> ring;
    for (size_t i = 0; i < positions.size(); ++i)
        ring.push_back({positions[i], static_cast<int>(i)});
    return ring;
}

// The first input corners that are left, as "position id" pairs.
std::string Shown(const std::vector<Corner> &ring)
{
    std::string s;
    for (const Corner &c : ring)
        s += c.Pos + std::to_string(c.Id) + " ";
    return s;
}

// The pass as it was first written: the first spike from the front goes and the scan starts over,
// which is quadratic; kept here as the measure of what the linear pass must give.
void RescanningDropSpikes(std::vector<Corner> &ring)
{
    bool changed = true;
    while (changed && ring.size() >= 3) {
        changed = false;
        for (size_t k = 0; k < ring.size() && ring.size() >= 3; ++k) {
            const size_t before = (k + ring.size() - 1) % ring.size(), after = (k + 1) % ring.size();
            if (SamePos(ring[before], ring[after])) {
                const size_t hi = std::max(k, after), lo = std::min(k, after);
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(hi));
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(lo));
                changed = true;
                break;
            }
        }
    }
}

struct SpikeCase {
    const char *Name;
    const char *Positions;
    const char *Left; // Shown() of the ring left
};

class DropSpikesTest : public ::testing::TestWithParam<SpikeCase>
{
};

TEST_P(DropSpikesTest, LeavesTheRingTheRescanningPassLeaves)
{
    std::vector<Corner> ring = Ring(GetParam().Positions), old = ring;
    ZnDropSpikes(ring, SamePos);
    RescanningDropSpikes(old);
    EXPECT_EQ(Shown(ring), GetParam().Left);
    EXPECT_EQ(Shown(ring), Shown(old));
}

const SpikeCase kSpikeCases[] = {
    {"NoSpike", "abcd", "a0 b1 c2 d3 "},
    {"NoSpikeWithRepeatsAcrossTheEnd", "bcdab", "b0 c1 d2 a3 b4 "},
    {"OneSpike", "abcbd", "a0 b1 d4 "},
    {"NestedSpikes", "abcdcbe", "a0 b1 e6 "},
    {"SpikesInARow", "abacadae", "a0 e7 "},
    {"AllSpikesCollapse", "abababab", "a6 b7 "},
    {"SpikeAtTheFront", "abcdb", "c2 d3 b4 "},
    {"SpikeAtTheLastCorner", "abcad", "b1 c2 a3 "},
    {"SpikeAtTheFrontCascades", "cbadeab", "d3 e4 a5 "},
    {"FrontAndBackFoldIn", "abcdedcb", "c2 b7 "},
    {"CollapsesUnderThree", "abcba", "a0 "},
    {"ThreeWithTwoAlike", "aab", "a1 "},
    {"TwoCornersStay", "ab", "a0 b1 "},
    {"AllOnePosition", "aaaaa", "a4 "},
};

INSTANTIATE_TEST_SUITE_P(Rings, DropSpikesTest, ::testing::ValuesIn(kSpikeCases),
                         [](const ::testing::TestParamInfo<SpikeCase> &info) { return std::string(info.param.Name); });

// Rings over few positions are full of spikes, nested and across the ring's ends.
TEST(DropSpikesRandomTest, LeavesTheRingTheRescanningPassLeavesOnRandomRings)
{
    std::mt19937 random(2024u);
    for (int round = 0; round < 20000; ++round) {
        const int length = static_cast<int>(random() % (round % 10 == 0 ? 60 : 14)),
                  letters = 2 + static_cast<int>(random() % 3);
        std::string positions;
        for (int i = 0; i < length; ++i)
            positions += static_cast<char>('a' + random() % static_cast<unsigned>(letters));
        std::vector<Corner> ring = Ring(positions), old = ring;
        ZnDropSpikes(ring, SamePos);
        RescanningDropSpikes(old);
        ASSERT_EQ(Shown(ring), Shown(old)) << positions;
    }
}

} // namespace
