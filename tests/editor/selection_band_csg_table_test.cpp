// The five CSG commands on a table of ordinary shapes a designer carves: a box and a second box
// turned a little about x, y or z, from touching to deep inside; round holes through thin turned
// walls and wedges; the same far from the origin. Every command succeeds, the volumes agree (what
// the intersection keeps and the carve leaves make the box), every brush left is closed, and Undo
// gives back the scene byte for byte.
//
// ZN_CSG_SWEEP=1 runs the long sweep (-5 to 5 degrees in steps of 0.05) and prints its tally.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "csg_table_fixture.h"
#include "scene/solid_checks.h"

namespace
{


// What the table found, by command.
struct Tally {
    int runs[kCommands] = {};
    int refused[kCommands] = {};
    int open[kCommands] = {};
    int undo[kCommands] = {};
    int volume = 0;      // cases whose carves and intersections disagree in volume
    int unionVolume = 0; // cases whose union is not both less the common part
    int cases = 0;
    std::vector<std::string> first; // the first few faults, described
    bool Clean() const
    {
        int faults = volume + unionVolume;
        for (int c = 0; c < kCommands; ++c)
            faults += refused[c] + open[c] + undo[c];
        return faults == 0;
    }
    void Note(const std::string &what)
    {
        if (first.size() < 12)
            first.push_back(what);
    }
    std::string Report() const
    {
        std::ostringstream s;
        s << cases << " cases, volume faults " << volume << ", union volume faults " << unionVolume << "\n";
        for (int c = 0; c < kCommands; ++c)
            s << "  " << kCommandNames[c] << ": " << runs[c] << " runs, " << refused[c] << " refused, " << open[c]
              << " open, " << undo[c] << " not undone\n";
        for (const std::string &f : first)
            s << "  " << f << "\n";
        return s.str();
    }
};

bool Sweep()
{
    const char *v = std::getenv("ZN_CSG_SWEEP");
    return v && *v && *v != '0';
}

class CsgTableTest : public CsgDocumentTest
{
protected:
    // Builds the scene: the target first, the tool second.
    using Build = ZnCsgScene;

    // Runs one command on a fresh scene; the volume of what it leaves: for the carves every brush
    // but the tool, for the intersections and the union the brush they make. -1 when it failed.
    double Run(ZnCsgCommand command, const Build &build, const std::string &name, Tally &tally)
    {
        Band()->Clear(1, 0);
        doc->DeleteContents();
        ZNBRUSH *target = nullptr, *tool = nullptr;
        build(target, tool);
        const IwfBytes before = SceneImage();
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const int result = ZnCsgRun(command, target, tool, reporter);
        const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++tally.runs[command];
        const std::string what = name + ", " + kCommandNames[command];
        double volume = 0.0;
        bool open = false, madeOpen = false;
        int brushes = 0, faces = 0;
        const bool carve = command == kCarveInPlace || command == kCarveSplit;
        for (ZNBRUSH *b : Listed()) {
            const std::string edges = OpenFaces(*b);
            if (!edges.empty()) {
                if (!open)
                    tally.Note(what + ": open brush " + edges.substr(0, 100));
                open = true;
            }
            if (carve ? b != tool : (command == kSceneIntersection || (b != tool && b != target))) {
                volume += SurfaceVolume(SurfaceOf(*b));
                ++brushes;
                faces += int(b->GetFaceCount());
                madeOpen = madeOpen || !edges.empty();
            }
        }
        ZnCsgReport(::testing::UnitTest::GetInstance()->current_test_info()->name(), name, command, result != 1,
                    brushes, faces, volume, !madeOpen, ms, cpuMs);
        if (result != 1) {
            ++tally.refused[command];
            tally.Note(what + ": refused");
        }
        tally.open[command] += open ? 1 : 0;
        Band()->Clear(1, 0);
        while (doc->GetUndoList())
            if (doc->OnEditUndo() != 1)
                break;
        if (!(SceneImage() == before)) {
            ++tally.undo[command];
            tally.Note(what + ": undo differs");
        }
        return result == 1 ? volume : -1.0;
    }

    // All five commands on one case, and the volumes checked against each other: the common part
    // and what a carve leaves make the target; the union is both less the common part.
    void Case(const Build &build, const std::string &name, Tally &tally)
    {
        ++tally.cases;
        double target = 0.0, tool = 0.0, area = 0.0, far = 0.0;
        {
            Band()->Clear(1, 0);
            doc->DeleteContents();
            ZNBRUSH *a = nullptr, *b = nullptr;
            build(a, b);
            target = SurfaceVolume(SurfaceOf(*a));
            tool = SurfaceVolume(SurfaceOf(*b));
            area = ZnCsgArea(*a) + ZnCsgArea(*b);
            far = std::max(std::fabs(a->GetBoundingBox(1).Max.x), std::fabs(a->GetBoundingBox(1).Min.x));
        }
        double v[kCommands];
        for (int c = 0; c < kCommands; ++c)
            v[c] = Run(static_cast<ZnCsgCommand>(c), build, name, tally);
        // Corners are stored as floats: far out, each face may lie a float step off where it was
        // worked out, which is worth its area times that step.
        const double step = far * std::ldexp(1.0, -23);
        const double tolerance = 1e-4 * target + area * step;
        auto check = [&](bool ok, const char *what) {
            if (!ok) {
                ++(std::string(what) == "union" ? tally.unionVolume : tally.volume);
                std::ostringstream s;
                s << name << ": " << what << " (target " << target << ", tool " << tool << ", in place " << v[0]
                  << ", split " << v[1] << ", scene " << v[2] << ", common " << v[3] << ", union " << v[4] << ")";
                tally.Note(s.str());
            }
        };
        for (double x : v)
            if (x < 0.0)
                return; // a refusal is counted already
        check(std::fabs(v[kIntersectSelected] + v[kCarveInPlace] - target) <= tolerance, "common + left != target");
        check(std::fabs(v[kCarveSplit] - v[kCarveInPlace]) <= tolerance, "split != in place");
        check(std::fabs(v[kSceneIntersection] - v[kIntersectSelected]) <= tolerance, "scene != common");
        // Where faces of the two meet within the tolerance the union welds their corners, which
        // moves them by up to the tolerance: a little more is allowed there.
        check(std::fabs(v[kUnion] - (target + tool - v[kIntersectSelected])) <= 2e-4 * (target + tool) + area * step,
              "union");
    }

    // No command refuses, every brush left is closed, Undo gives back every scene, and the volumes
    // of the carves and the intersections agree.
    void Expect(const Tally &tally)
    {
        if (Sweep() || !tally.Clean())
            std::cout << tally.Report();
        for (int c = 0; c < kCommands; ++c) {
            EXPECT_EQ(tally.refused[c], 0) << kCommandNames[c];
            EXPECT_EQ(tally.undo[c], 0) << kCommandNames[c];
            EXPECT_EQ(tally.open[c], 0) << kCommandNames[c];
        }
        EXPECT_EQ(tally.volume, 0);
        EXPECT_EQ(tally.unionVolume, 0);
    }


    static std::vector<float> Angles()
    {
        if (Sweep()) {
            std::vector<float> all;
            for (int k = -100; k <= 100; ++k)
                all.push_back(0.05f * static_cast<float>(k));
            for (float small : {-0.03f, -0.02f, -0.01f, 0.01f, 0.02f, 0.03f, 40.5f})
                all.push_back(small);
            return all;
        }
        return {-5.0f, -1.7f, -1.3f, -0.25f, -0.05f, -0.01f, 0.0f, 0.01f, 0.1f, 0.15f, 0.5f, 2.0f, 3.1f, 5.0f, 40.5f};
    }
};

TEST_F(CsgTableTest, TurnedBoxesAreCarvedIntersectedAndJoinedClosed)
{
    for (float shift : {0.0f, 10000.0f}) {
        Tally tally;
        for (float depth : {0.0f, 0.005f, 1.0f, 10.0f, 79.0f})
            for (int axis = 0; axis < 3; ++axis)
                for (float degrees : Angles()) {
                    if (!Sweep() && shift > 0.0f && depth > 1.0f)
                        continue;
                    std::ostringstream name;
                    name << "box " << depth << " deep turned " << degrees << " about " << "xyz"[axis] << " at "
                         << shift;
                    Case(ZnCsgTurnedBoxes(depth, axis, degrees, shift), name.str(), tally);
                }
        SCOPED_TRACE(shift);
        Expect(tally);
    }
}

TEST_F(CsgTableTest, RoundHolesThroughThinTurnedWallsAndWedges)
{
    for (float shift : {0.0f, 10000.0f}) {
        Tally tally;
        for (bool wedge : {false, true})
            for (int sides : Sweep() ? std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}
                                     : std::vector<int>{12, 15, 19, 23, 24})
                for (float thickness : {1.1f, 2.3f, 2.7f})
                    for (float degrees : {3.0f, 7.5f, 21.0f}) {
                        if (!Sweep() && shift > 0.0f && degrees != 7.5f)
                            continue;
                        std::ostringstream name;
                        name << (wedge ? "wedge " : "wall ") << thickness << " thick turned " << degrees << ", "
                             << sides << " sides at " << shift;
                        Case(ZnCsgHoleThroughWall(wedge, thickness, sides, degrees, shift), name.str(), tally);
                    }
        SCOPED_TRACE(shift);
        Expect(tally);
    }
}

} // namespace
