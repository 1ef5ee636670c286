// The five CSG commands (Union, Intersect Selected, Intersection with the scene, Carve In Place,
// Carve Split) on cases beyond ordinary carving: levels a random run of the commands saved, a
// closed bumpy sphere as target and as tool, an imported mesh, tools and cubes thinner than a
// hundredth, a one-face brush and a flat brush, and rows of the turned-box and round-hole sweeps;
// each at the origin, 10,000 and 100,000 units out. Per row: no command refuses, Undo gives the
// scene back, every brush made from closed brushes is closed by the editor's rule, every face a
// command writes has an area, a carve takes a brush away only where the tool covers it, and the
// volumes agree within what rounding the results' corners to float allows (VolumeSlack).
//
// A row with a known fault names it and is skipped. ZN_CSG_TABLE=all runs every row, prints each
// row's faults and, at the end of the process, a tally per family and command (refused, open,
// deleted but uncovered, Undo, other, and the volume faults by relation); then only rows without
// a known fault fail. For one tally, run the binary with --gtest_filter='Rows/CsgCaseTableTest.*'.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "csg_table_fixture.h"
#include "scene/solid_checks.h"

namespace
{

// What the target is: a solid, a brush of one face (open), or a solid pressed flat.
enum Input { kSolid, kOneFace, kFlat };

struct Row {
    std::string name;   // the test's name
    std::string family; // rows tallied together
    float shift = 0.0f; // along x
    Input input = kSolid;
    ZnCsgScene scene;
    // For the one-face brush: the area of its face outside the tool.
    double outsideArea = 0.0;
    std::string known; // the fault today's commands show on this row; empty when none
};

void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

bool WholeTable()
{
    const char *v = std::getenv("ZN_CSG_TABLE");
    return v && std::string(v) == "all";
}

// ---------------------------------------------------------------------------------------------
// The scenes

const std::string kLevels = std::string(ZN_TEST_DATA_DIR) + "/csg/";

void Shift(ZNBRUSH &b, float shift)
{
    if (shift == 0.0f)
        return;
    D3DXVECTOR3 by(shift, 0, 0);
    b.MoveBrush(&by, 0);
    ZnFinishBrush(b);
}

// A level of two brushes, read in place of the scene: the target first, the tool second.
ZnCsgScene Level(const std::string &file, float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        CZNEDITORDoc *doc = ZnCsgDocument();
        if (doc->ImportScene((kLevels + file).c_str(), nullptr, FALSE) != 1 || !doc->GetBrushList() ||
            !doc->GetBrushList()->m_Next)
            return;
        target = doc->GetBrushList();
        tool = target->m_Next;
        Shift(*target, shift);
        Shift(*tool, shift);
    };
}

// The sphere (radius 50) cut by a box over its +x half, or a box with the sphere (radius 30)
// reaching into its +x face.
ZnCsgScene BumpySphere(float bump, bool asTool, float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        CZNEDITORDoc *doc = ZnCsgDocument();
        if (asTool) {
            target = ZnCsgBox(D3DXVECTOR3(shift - 40, -40, -40), D3DXVECTOR3(shift + 40, 40, 40));
            tool = doc->NewBrush();
            ZnBuildBumpySphere(*tool, D3DXVECTOR3(shift + 45, 3, 2), 30, bump);
        } else {
            target = doc->NewBrush();
            ZnBuildBumpySphere(*target, D3DXVECTOR3(shift, 0, 0), 50, bump);
            tool = ZnCsgBox(D3DXVECTOR3(shift + 10, -70, -60), D3DXVECTOR3(shift + 80, 70, 20));
        }
    };
}

// The .X cube of the model tests, read in place of the scene with Detail off, and a box over its
// +x half. The file's frame mirrors the cube, so its faces wind inwards: it is carved as an open
// mesh, and only Undo and what the tool does not cover are checked.
ZnCsgScene ImportedMesh(float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        CZNEDITORDoc *doc = ZnCsgDocument();
        const std::string path = std::string(ZN_TEST_DATA_DIR) + "/models/x/test_cube_binary.x";
        if (doc->ImportScene(path.c_str(), nullptr, FALSE) != 1 || !doc->GetBrushList())
            return;
        target = doc->GetBrushList();
        target->m_Flags &= ~DWORD(ZNBRUSH_DETAIL);
        Shift(*target, shift);
        const ZNBBOX box = target->GetBoundingBox(1);
        const D3DXVECTOR3 size = box.Max - box.Min;
        tool =
            ZnCsgBox(D3DXVECTOR3((box.Min.x + box.Max.x) * 0.5f, box.Min.y - size.y * 0.25f, box.Min.z + size.z * 0.3f),
                     box.Max + size * 0.25f);
    };
}

// Box (0,0,0)-(100,40,100) and a carver (50,-10,-10)-(50 + thickness,50,110) through it.
ZnCsgScene ThinTool(float thickness, float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        target = ZnCsgBox(D3DXVECTOR3(shift, 0, 0), D3DXVECTOR3(shift + 100, 40, 100));
        tool = ZnCsgBox(D3DXVECTOR3(shift + 50, -10, -10), D3DXVECTOR3(shift + 50 + thickness, 50, 110));
    };
}

// A cube of side size inside box (0,0,0)-(100,40,100).
ZnCsgScene CubeInside(float size, float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        target = ZnCsgBox(D3DXVECTOR3(shift, 0, 0), D3DXVECTOR3(shift + 100, 40, 100));
        tool = ZnCsgBox(D3DXVECTOR3(shift + 30, 10, 30), D3DXVECTOR3(shift + 30 + size, 10 + size, 30 + size));
    };
}

// One square face 100 across at y = 20, and a box across its middle fifth: 8,000 of it outside.
ZnCsgScene OneFace(float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        target = ZnCsgDocument()->NewBrush();
        ZnAddPolygon(*target,
                     {D3DXVECTOR3(shift, 20, 0), D3DXVECTOR3(shift + 100, 20, 0), D3DXVECTOR3(shift + 100, 20, 100),
                      D3DXVECTOR3(shift, 20, 100)},
                     D3DXVECTOR3(shift + 50, 0, 50));
        ZnFinishBrush(*target);
        tool = ZnCsgBox(D3DXVECTOR3(shift + 40, -10, -10), D3DXVECTOR3(shift + 60, 50, 110));
    };
}

// A box whose top face was dragged onto its bottom one, and a box across it.
ZnCsgScene FlatBox(float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        target = ZnCsgBox(D3DXVECTOR3(shift, 0, 0), D3DXVECTOR3(shift + 100, 40, 100));
        for (DWORD f = 0; f < target->GetFaceCount(); ++f)
            for (short i = 0; i < target->GetFace(f)->GetVertexCount(); ++i)
                target->GetFace(f)->m_Vertices[i].y = 20.0f;
        ZnFinishBrush(*target);
        tool = ZnCsgBox(D3DXVECTOR3(shift + 40, -10, -10), D3DXVECTOR3(shift + 60, 50, 110));
    };
}

// ---------------------------------------------------------------------------------------------
// The rows

// Faults today's commands show, by row name; a row leaves this list once it passes.
const std::map<std::string, std::string> &KnownFaults()
{
    static const std::map<std::string, std::string> faults = {
    };
    return faults;
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (float shift : {0.0f, 10000.0f, 100000.0f}) {
        const std::string at = "_At" + std::to_string(int(shift));
        const auto add = [&](const std::string &name, const std::string &family, Input input, ZnCsgScene scene,
                             double outside = 0.0) {
            Row row{name + at, family, shift, input, std::move(scene), outside, {}};
            const auto known = KnownFaults().find(row.name);
            if (known != KnownFaults().end())
                row.known = known->second;
            rows.push_back(std::move(row));
        };
        add("TurnedWedgeLevel", "levels", kSolid, Level("turned-wedge-carve-in-place.iwf", shift));
        add("ThinWedgesLevel", "levels", kSolid, Level("thin-wedges-carve-split.iwf", shift));
        add("WedgeSceneLevel", "levels", kSolid, Level("wedge-scene-intersection.iwf", shift));
        for (int bump : {0, 5, 15}) {
            add("BumpySphere" + std::to_string(bump) + "AsTarget", "bumpy sphere", kSolid,
                BumpySphere(bump / 100.0f, false, shift));
            add("BumpySphere" + std::to_string(bump) + "AsTool", "bumpy sphere", kSolid,
                BumpySphere(bump / 100.0f, true, shift));
        }
        add("ImportedMeshWithDetailOff", "imported mesh", kSolid, ImportedMesh(shift));
        for (int thousandths : {1, 5, 9}) {
            add("ToolThousandths" + std::to_string(thousandths), "thin tools", kSolid,
                ThinTool(thousandths / 1000.0f, shift));
            add("CubeThousandths" + std::to_string(thousandths), "small cubes", kSolid,
                CubeInside(thousandths / 1000.0f, shift));
        }
        add("OneFaceBrush", "open and flat", kOneFace, OneFace(shift), 8000.0);
        add("FlatBrush", "open and flat", kFlat, FlatBox(shift));
        for (int axis = 0; axis < 3; ++axis)
            add(std::string("BoxTurnedAbout") + "XYZ"[axis], "turned boxes", kSolid,
                ZnCsgTurnedBoxes(1.0f, axis, 0.5f, shift));
        add("HoleThroughWall", "round holes", kSolid, ZnCsgHoleThroughWall(false, 2.3f, 15, 7.5f, shift));
        add("HoleThroughWedge", "round holes", kSolid, ZnCsgHoleThroughWall(true, 2.3f, 23, 7.5f, shift));
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Measures

// The volume a brush's faces enclose, each face a fan of triangles about its first corner and
// every triangle measured from about (a point near the brush keeps the products small, so that
// double rounding stays far below the float steps of the corners).
double Volume(const ZNBRUSH &b, const D3DXVECTOR3 &about)
{
    double total = 0.0;
    for (DWORD f = 0; f < b.GetFaceCount(); ++f) {
        const ZNFACE *face = b.GetFace(f);
        const auto rel = [&](short i) {
            const ZNVERTEX &v = face->m_Vertices[i];
            return std::vector<double>{double(v.x) - about.x, double(v.y) - about.y, double(v.z) - about.z};
        };
        for (short i = 1; i + 1 < face->GetVertexCount(); ++i) {
            const auto p = rel(0), q = rel(i), r = rel(short(i + 1));
            total += p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                     p[2] * (q[0] * r[1] - q[1] * r[0]);
        }
    }
    return total / 6.0;
}

// How many times the faces of b wind about p: near 1 inside, 0 outside, a fraction on the
// surface (each triangle's solid angle, by the formula of Van Oosterom and Strackee).
double Winding(const ZNBRUSH &b, const D3DXVECTOR3 &p)
{
    double total = 0.0;
    for (DWORD f = 0; f < b.GetFaceCount(); ++f) {
        const ZNFACE *face = b.GetFace(f);
        for (short i = 1; i + 1 < face->GetVertexCount(); ++i) {
            double v[3][3];
            const short at[3] = {0, i, short(i + 1)};
            for (int k = 0; k < 3; ++k) {
                const ZNVERTEX &c = face->m_Vertices[at[k]];
                v[k][0] = double(c.x) - p.x;
                v[k][1] = double(c.y) - p.y;
                v[k][2] = double(c.z) - p.z;
            }
            const auto dot = [](const double *a, const double *c) { return a[0] * c[0] + a[1] * c[1] + a[2] * c[2]; };
            const double la = std::sqrt(dot(v[0], v[0])), lb = std::sqrt(dot(v[1], v[1])),
                         lc = std::sqrt(dot(v[2], v[2]));
            const double triple = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                                  v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                                  v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
            const double below = la * lb * lc + dot(v[0], v[1]) * lc + dot(v[0], v[2]) * lb + dot(v[1], v[2]) * la;
            total += 2.0 * std::atan2(triple, below);
        }
    }
    return std::fabs(total) / (4.0 * 3.14159265358979323846);
}

// True when no corner of target lies outside tool: then taking the target away may be right.
bool Covers(const ZNBRUSH &tool, const ZNBRUSH &target)
{
    for (DWORD f = 0; f < target.GetFaceCount(); ++f)
        for (short i = 0; i < target.GetFace(f)->GetVertexCount(); ++i)
            if (Winding(tool, Position(target.GetFace(f)->m_Vertices[i])) < 0.05)
                return false;
    return true;
}

std::vector<D3DXVECTOR3> Corners(const ZNBRUSH &b)
{
    std::vector<D3DXVECTOR3> out;
    for (DWORD f = 0; f < b.GetFaceCount(); ++f)
        for (short i = 0; i < b.GetFace(f)->GetVertexCount(); ++i)
            out.push_back(Position(b.GetFace(f)->m_Vertices[i]));
    return out;
}

// The first face of a brush whose corners all lie on one line, described; empty when every face
// has three corners off one line, so an area. Each product of the corners' differences is compared
// together with its rounding error: exact wherever the differences are (a face's coordinates
// within 2^29 of one another in size, as in these scenes).
std::string FaceOnALine(const ZNBRUSH &b)
{
    // True when the products a * d and b * c are equal exactly.
    const auto sameProduct = [](double a, double d, double b, double c) {
        const double p = a * d, q = b * c;
        return p == q && std::fma(a, d, -p) == std::fma(b, c, -q);
    };
    for (DWORD f = 0; f < b.GetFaceCount(); ++f) {
        const ZNFACE *face = b.GetFace(f);
        const short n = face->GetVertexCount();
        if (n < 1)
            continue;
        const ZNVERTEX &o = face->m_Vertices[0];
        bool line = true;
        for (short i = 1; i < n && line; ++i)
            for (short j = i + 1; j < n && line; ++j) {
                const ZNVERTEX &p = face->m_Vertices[i], &q = face->m_Vertices[j];
                const double u[3] = {double(p.x) - o.x, double(p.y) - o.y, double(p.z) - o.z};
                const double v[3] = {double(q.x) - o.x, double(q.y) - o.y, double(q.z) - o.z};
                line = sameProduct(u[1], v[2], u[2], v[1]) && sameProduct(u[2], v[0], u[0], v[2]) &&
                       sameProduct(u[0], v[1], u[1], v[0]);
            }
        if (!line)
            continue;
        std::ostringstream s;
        s.precision(9);
        s << "face " << f << " of " << n << " corners on one line:";
        for (short i = 0; i < n; ++i)
            s << " (" << face->m_Vertices[i].x << ", " << face->m_Vertices[i].y << ", " << face->m_Vertices[i].z << ")";
        return s.str();
    }
    return std::string();
}

// What one command left.
struct Outcome {
    bool refused = false;
    bool open = false;      // a brush made from closed brushes is open
    bool uncovered = false; // a carve took the target away where the tool does not cover it
    bool undo = false;      // Undo gave another scene back
    bool changed = false;   // a carve or the intersection with the scene changed a flat target
    bool line = false;      // a brush the command wrote has a face without area
    double volume = 0.0;    // of what the command made or left: the carves every brush but the tool
    double area = 0.0;      // of the same brushes
    std::string first;      // the first fault, described
};

// Tallies of the whole table, by family and command.
struct Tally {
    struct Counts {
        int runs = 0, refused = 0, open = 0, uncovered = 0, undo = 0, other = 0;
    };
    std::map<std::string, std::map<int, Counts>> byFamily;
    std::map<std::string, std::map<std::string, int>> volume; // by family and relation
    void Print() const
    {
        std::ostringstream s;
        s << "CSG case table, by family and command: runs, refused, open, deleted but uncovered, undo, other\n";
        for (const auto &[family, commands] : byFamily) {
            s << "  " << family << "\n";
            for (const auto &[c, n] : commands)
                s << "    " << kCommandNames[c] << ": " << n.runs << " runs, " << n.refused << " refused, " << n.open
                  << " open, " << n.uncovered << " deleted but uncovered, " << n.undo << " undo, " << n.other
                  << " other\n";
            const auto v = volume.find(family);
            if (v != volume.end())
                for (const auto &[relation, n] : v->second)
                    s << "    volume fault, " << relation << ": " << n << "\n";
        }
        std::cout << s.str();
    }
};

Tally &TableTally()
{
    static Tally tally;
    return tally;
}

class CsgCaseTableTest : public CsgDocumentTest, public ::testing::WithParamInterface<Row>
{
protected:
    static void TearDownTestSuite()
    {
        if (WholeTable())
            TableTally().Print();
    }

    // A fresh scene of the row; false when it could not be built.
    bool Build(ZNBRUSH *&target, ZNBRUSH *&tool)
    {
        Band()->Clear(1, 0);
        doc->DeleteContents();
        target = tool = nullptr;
        GetParam().scene(target, tool);
        return target && tool && !doc->GetUndoList();
    }

    Outcome Run(ZnCsgCommand command, const D3DXVECTOR3 &about)
    {
        Outcome out;
        ZNBRUSH *target = nullptr, *tool = nullptr;
        if (!Build(target, tool)) {
            out.refused = true;
            out.first = "the scene could not be built";
            ZnCsgReport("cases", GetParam().name, command, true, 0, 0, 0.0, false, 0.0, 0.0);
            return out;
        }
        const IwfBytes before = SceneImage();
        // Solids: closed, and wound outwards (faces wound inwards bound no solid to cut).
        const bool closedInputs = target->IsClosed() && tool->IsClosed() && Volume(*target, about) > 0 &&
                                  Volume(*tool, about) > 0;
        const bool covered = Covers(*tool, *target);
        const std::vector<D3DXVECTOR3> targetCorners = Corners(*target);
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const int result = ZnCsgRun(command, target, tool, reporter);
        const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const std::string what = std::string(kCommandNames[command]) + ": ";
        const auto note = [&out, &what](const std::string &fault) {
            if (out.first.empty())
                out.first = what + fault;
        };
        out.refused = result != 1;
        if (out.refused)
            note("refused");
        const bool carve = command == kCarveInPlace || command == kCarveSplit;
        bool targetLeft = false;
        int brushes = 0, faces = 0;
        bool allClosed = true;
        for (ZNBRUSH *b : Listed()) {
            // The carves leave the tool; the intersection with the scene deletes it; the others
            // delete both inputs.
            if (carve ? b == tool : (command != kSceneIntersection && (b == tool || b == target)))
                continue;
            targetLeft = targetLeft || b == target;
            out.volume += Volume(*b, about);
            out.area += ZnCsgArea(*b);
            ++brushes;
            faces += int(b->GetFaceCount());
            // Every face the command wrote bounds an area: what rounding put on one line goes.
            const std::string onLine = GetParam().input == kFlat && b == target ? std::string() : FaceOnALine(*b);
            if (!onLine.empty() && !out.line) {
                out.line = true;
                note("a face without area, " + onLine);
            }
            const std::string edges = OpenFaces(*b);
            allClosed = allClosed && edges.empty();
            const std::string open = closedInputs ? edges : std::string();
            if (!open.empty() && !out.open) {
                out.open = true;
                note("open brush, " + open);
            }
            // A flat target holds nothing to carve or to intersect: it is left as it is.
            const bool leavesFlat = carve || command == kSceneIntersection;
            if (leavesFlat && GetParam().input == kFlat && b == target && Corners(*b) != targetCorners) {
                out.changed = true;
                note("changed a flat brush");
            }
        }
        ZnCsgReport("cases", GetParam().name, command, out.refused, brushes, faces, out.volume, allClosed, ms, cpuMs);
        if (carve && !out.refused && !covered && (command == kCarveInPlace ? !targetLeft : out.area == 0.0)) {
            out.uncovered = true;
            note("took away a brush the tool does not cover");
        }
        if ((carve || command == kSceneIntersection) && GetParam().input == kFlat && !out.refused && !targetLeft) {
            out.changed = true;
            note("deleted a flat brush");
        }
        Band()->Clear(1, 0);
        while (doc->GetUndoList())
            if (doc->OnEditUndo() != 1)
                break;
        if (!(SceneImage() == before)) {
            out.undo = true;
            note("Undo gave another scene back");
        }
        return out;
    }
};

TEST_P(CsgCaseTableTest, CommandsKeepWhatTheToolDoesNotCoverAndAgreeInVolume)
{
    const Row &row = GetParam();
    const bool whole = WholeTable();
    if (!row.known.empty() && !whole)
        GTEST_SKIP() << "known fault: " << row.known << " (ZN_CSG_TABLE=all runs it)";

    ZNBRUSH *target = nullptr, *tool = nullptr;
    ASSERT_TRUE(Build(target, tool)) << "the scene could not be built";
    const ZNBBOX a = target->GetBoundingBox(1), b = tool->GetBoundingBox(1);
    const D3DXVECTOR3 about = (a.Min + a.Max) * 0.5f;
    const double targetVolume = Volume(*target, about), toolVolume = Volume(*tool, about);
    // The float step at the scene's coordinates: a float of magnitude m lies within m * 2^-23 of
    // its neighbours.
    float far = 1.0f;
    for (const D3DXVECTOR3 &p : {a.Min, a.Max, b.Min, b.Max})
        far = std::max({far, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    const double step = std::ldexp(double(far), -23);

    Outcome out[kCommands];
    for (int c = 0; c < kCommands; ++c)
        out[c] = Run(static_cast<ZnCsgCommand>(c), about);

    // Faults of this row, counted into the tally and described.
    std::vector<std::string> faults;
    Tally &tally = TableTally();
    for (int c = 0; c < kCommands; ++c) {
        Tally::Counts &n = tally.byFamily[row.family][c];
        ++n.runs;
        n.refused += out[c].refused;
        n.open += out[c].open;
        n.uncovered += out[c].uncovered;
        n.undo += out[c].undo;
        n.other += out[c].changed || out[c].line;
        if (!out[c].first.empty())
            faults.push_back(out[c].first);
    }
    // Each result is a surface whose corners were rounded to float once: a corner moves by at most
    // half a step on each axis, under a step in all, and moving the corners of a face of area A by
    // at most d changes the volume it bounds by at most A * d. So a result's volume lies within
    // its area times the step of the exact one, and two results' volumes agree within the sum.
    // The inputs are stored floats, exact as they are; double rounding adds a trace.
    const auto slack = [&](std::initializer_list<int> commands) {
        double area = 0.0;
        for (int c : commands)
            area += out[c].area;
        return area * step + 1e-9 * (std::fabs(targetVolume) + std::fabs(toolVolume));
    };
    const auto check = [&](double got, double want, double within, const std::string &relation) {
        if (std::fabs(got - want) <= within)
            return;
        ++tally.volume[row.family][relation];
        std::ostringstream s;
        s.precision(10);
        s << relation << ": " << got << " against " << want << " (within " << within << ")";
        faults.push_back(s.str());
    };
    bool refused = false;
    for (const Outcome &o : out)
        refused = refused || o.refused;
    if (!refused && row.input == kSolid) {
        check(out[kIntersectSelected].volume + out[kCarveInPlace].volume, targetVolume,
              slack({kIntersectSelected, kCarveInPlace}), "intersection + carve in place = target");
        check(out[kCarveSplit].volume, out[kCarveInPlace].volume, slack({kCarveSplit, kCarveInPlace}),
              "split pieces = carve in place");
        check(out[kSceneIntersection].volume, out[kIntersectSelected].volume,
              slack({kSceneIntersection, kIntersectSelected}), "scene intersection = intersect selected");
        check(out[kUnion].volume, targetVolume + toolVolume - out[kIntersectSelected].volume,
              slack({kUnion, kIntersectSelected}), "union = target + tool - intersection");
    }
    if (!refused && row.input == kOneFace) {
        // What a carve keeps of one face is the face less the tool; its corners' rounding moves
        // its edges by under a step each.
        for (int c : {kCarveInPlace, kCarveSplit})
            check(out[c].area, row.outsideArea, 1000.0 * step + 1e-9,
                  std::string(kCommandNames[c]) + " keeps the face outside");
    }

    if (!refused && row.input == kFlat) {
        // A flat target has no volume in common with the tool.
        for (int c : {kSceneIntersection, kIntersectSelected})
            check(out[c].volume, 0.0, slack({c}), std::string(kCommandNames[c]) + " holds no volume");
    }

    if (whole && !faults.empty()) {
        std::ostringstream s;
        s << row.name << (row.known.empty() ? "" : " (known)") << ": " << faults.size() << " faults (target "
          << targetVolume << ", tool " << toolVolume << ")\n";
        for (const std::string &fault : faults)
            s << "    " << fault << "\n";
        std::cout << s.str();
    }
    if (whole && !row.known.empty())
        return; // a known fault: tallied, not failed
    for (const std::string &fault : faults)
        ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Rows, CsgCaseTableTest, ::testing::ValuesIn(Rows()),
                         [](const auto &info) { return info.param.name; });

} // namespace
