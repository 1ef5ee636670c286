#pragma once

// The frame of the CSG tables: a document that is the application's for the test, scenes of a
// target brush and a tool brush built in it, the five commands run on them, and the area of a
// brush's faces.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "platform/os/recording_reporter.h"
#include "support/shapes.h"
#include "undo_fixture.h"

enum ZnCsgCommand { kCarveInPlace, kCarveSplit, kSceneIntersection, kIntersectSelected, kUnion, kCommands };
inline const char *const kCommandNames[kCommands] = {"carve in place", "carve split", "scene intersection",
                                                     "intersect selected", "union"};

// Selects the tool (the carves and the intersection with the scene, which the reporter is told to
// confirm) or both brushes, and runs the command; its result.
inline int ZnCsgRun(ZnCsgCommand command, ZNBRUSH *target, ZNBRUSH *tool, CZNRecordingReporter &reporter)
{
    CZNSelectionBand *band = GetEditorApp()->GetSelectionBand();
    band->Clear(1, 0);
    std::vector<ZNBRUSH *> selected = {tool};
    if (command == kIntersectSelected || command == kUnion)
        selected = {target, tool};
    for (ZNBRUSH *b : selected) {
        ZNSELECTIONENTRY e;
        e.Type = ZNSELECT_BRUSH;
        e.Object = reinterpret_cast<uintptr_t>(b);
        band->AddToSelection(&e, 1, 0);
    }
    switch (command) {
    case kCarveInPlace:
        return band->CarveInPlace(nullptr);
    case kCarveSplit:
        return band->CarveSplit(nullptr);
    case kSceneIntersection:
        reporter.QueueAnswer(IDYES);
        return band->UnionOrIntersect(0);
    default:
        return band->UnionOrIntersect(command == kUnion ? 1 : 0);
    }
}

// Builds a scene in the application's document: the target first, the tool second.
using ZnCsgScene = std::function<void(ZNBRUSH *&target, ZNBRUSH *&tool)>;

inline CZNEDITORDoc *ZnCsgDocument()
{
    return GetEditorApp()->GetDocument();
}

inline ZNBRUSH *ZnCsgBox(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
{
    ZNBRUSH *b = ZnCsgDocument()->NewBrush();
    ZnBuildBox(*b, lo, hi);
    return b;
}

// Turns the brush by degrees about an axis (0 x, 1 y, 2 z) through pivot.
inline void ZnCsgTurn(ZNBRUSH &b, int axis, float degrees, D3DXVECTOR3 pivot)
{
    b.Rotate(axis == 0 ? degrees : 0, axis == 1 ? degrees : 0, axis == 2 ? degrees : 0, &pivot, 0);
    ZnFinishBrush(b);
}

// Box A (120,0,-40)-(200,40,20) and box B reaching depth into A's +x face, turned by degrees
// about an axis (0 x, 1 y, 2 z) around (250,20,20); everything moved by shift along x.
inline ZnCsgScene ZnCsgTurnedBoxes(float depth, int axis, float degrees, float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        target = ZnCsgBox(D3DXVECTOR3(120 + shift, 0, -40), D3DXVECTOR3(200 + shift, 40, 20));
        tool = ZnCsgBox(D3DXVECTOR3(200 - depth + shift, 0, -10), D3DXVECTOR3(300 + shift, 40, 50));
        ZnCsgTurn(*tool, axis, degrees, D3DXVECTOR3(250 + shift, 20, 20));
    };
}

// A wall (a box, or a wedge thick at -x and thin at +x) of some thickness in y, turned about
// x and z, with an upright cylinder of sides sides and radius 8 through it; moved by shift.
inline ZnCsgScene ZnCsgHoleThroughWall(bool wedge, float thickness, int sides, float degrees, float shift)
{
    return [=](ZNBRUSH *&target, ZNBRUSH *&tool) {
        target = ZnCsgDocument()->NewBrush();
        const D3DXVECTOR3 lo(-30 + shift, 10, -30), hi(30 + shift, 10 + thickness, 30);
        if (wedge)
            ZnBuildWedge(*target, lo, hi);
        else
            ZnBuildBox(*target, lo, hi);
        ZnCsgTurn(*target, 0, degrees, D3DXVECTOR3(shift, 10, 0));
        ZnCsgTurn(*target, 2, degrees * 0.7f, D3DXVECTOR3(shift, 10, 0));
        tool = ZnCsgDocument()->NewBrush();
        ZnBuildCylinder(*tool, D3DXVECTOR3(shift - (wedge ? 10.0f : 0.0f), 0, 3), 8, 25 + thickness, sides);
    };
}

// The area of a brush's faces.
inline double ZnCsgArea(const ZNBRUSH &b)
{
    double total = 0.0;
    for (DWORD f = 0; f < b.GetFaceCount(); ++f) {
        const ZNFACE *face = b.GetFace(f);
        double sum[3] = {0, 0, 0};
        for (short v = 0; v + 2 < face->GetVertexCount(); ++v) {
            const D3DXVECTOR3 o = Position(face->m_Vertices[0]);
            const D3DXVECTOR3 e1 = Position(face->m_Vertices[v + 1]) - o, e2 = Position(face->m_Vertices[v + 2]) - o;
            sum[0] += double(e1.y) * e2.z - double(e1.z) * e2.y;
            sum[1] += double(e1.z) * e2.x - double(e1.x) * e2.z;
            sum[2] += double(e1.x) * e2.y - double(e1.y) * e2.x;
        }
        total += 0.5 * std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    }
    return total;
}

// With ZN_CSG_TABLE_REPORT=path, the tables write one line per case and command to path (a tab
// between columns, emptied when the process first writes): refused or not, and what the command
// made or left (the brushes a table measures) in brushes, faces, volume and closed or not, and
// the command's time in ms, on the clock and in the process's CPU time (which a busy machine
// changes less). Two builds' lines compared side by side show what a change took away.
inline void ZnCsgReport(const std::string &table, const std::string &name, ZnCsgCommand command, bool refused,
                        int brushes, int faces, double volume, bool closed, double ms, double cpuMs)
{
    static std::ofstream out = [] {
        std::ofstream file;
        const char *path = std::getenv("ZN_CSG_TABLE_REPORT");
        if (path && *path) {
            file.open(path, std::ios::trunc);
            file << "table\tcase\tcommand\trefused\tbrushes\tfaces\tvolume\tclosed\tms\tcpu_ms\n";
        }
        return file;
    }();
    if (!out.is_open())
        return;
    out.precision(12);
    out << table << '\t' << name << '\t' << kCommandNames[command] << '\t' << refused << '\t' << brushes << '\t'
        << faces << '\t' << volume << '\t' << closed << '\t' << ms << '\t' << cpuMs << std::endl;
}

// The undo fixture's document made the application's for the test.
class CsgDocumentTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        GetEditorApp()->SetDocument(doc.get());
    }
    void TearDown() override
    {
        Band()->Clear(1, 0);
        GetEditorApp()->SetDocument(nullptr);
        UndoTest::TearDown();
    }
};
