// Overlays that rebuild themselves follow every edit of the brushes under them inside that edit's
// undo level: after the edit their surfaces are those a fresh build gives, the edit is one level,
// and one Undo gives back the brushes and the overlays byte for byte and float for float. An edit
// looks only at the overlays over what it changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/undo_level.h"
#include "platform/os/clipboard.h"
#include "platform/os/memory_clipboard.h"
#include "scene/overlay.h"
#include "select_drag_fixture.h"
#include "support/overlay_bits.h"
#include "support/temp_dir.h"

namespace
{

// The positions of an overlay's surfaces, face by face.
using Surfaces = std::vector<std::vector<float>>;

Surfaces SurfacesOf(const CZNOverlay *overlay)
{
    Surfaces out;
    for (DWORD f = 0; f < overlay->GetFaceCount(); ++f) {
        std::vector<float> &face = out.emplace_back();
        const ZNFACE *source = overlay->GetFace(f);
        for (short k = 0; k < source->GetVertexCount(); ++k)
            face.insert(face.end(), {source->m_Vertices[k].x, source->m_Vertices[k].y, source->m_Vertices[k].z});
    }
    return out;
}

class OverlayFollowsEditTest;

struct EditCase {
    const char *name;
    // Before the overlays are built: a change of the scene the edit needs (may be empty).
    std::function<void(OverlayFollowsEditTest &)> prepare;
    std::function<void(OverlayFollowsEditTest &)> edit;
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

// Box a (0,0,0)-(64,64,64) with box b (16,32,16)-(48,96,48) standing in it, one self-building
// overlay around (32,64,32) over both, one around the origin over a's corner and one turned 30
// degrees about y over both; a prefab of a 32-unit crate on disk; a memory clipboard; grid snap on
// at 10; the Top view of the fixture (world x is pixel x - 200, world z is 200 - pixel y).
class OverlayFollowsEditTest : public SelectDragTest, public ::testing::WithParamInterface<EditCase>
{
protected:
    void SetUp() override
    {
        SelectDragTest::SetUp();
        SetClipboard(&clipboard);
        GetEditorApp()->Options().m_SnapToGrid = 1;
        GetEditorApp()->SetGridSize(10.0f);
        ZNBRUSH *crate = Box({0, 0, 0}, {32, 32, 32});
        crate->m_Name = new char[8];
        std::strcpy(crate->m_Name, "Crate01");
        ASSERT_TRUE(doc->OnSaveDocument(prefab.c_str()));
        doc->DeleteContents();
        a = Box({0, 0, 0}, {64, 64, 64});
        b = Box({16, 32, 16}, {48, 96, 48});
    }
    void TearDown() override
    {
        SetClipboard(nullptr);
        SelectDragTest::TearDown();
    }
    void BuildOverlays()
    {
        for (const D3DXVECTOR3 &at :
             {D3DXVECTOR3(32, 64, 32), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(29.3f, 33.7f, 35.1f)}) {
            CZNOverlay *overlay = doc->NewOverlay(at);
            ASSERT_NE(overlay, nullptr);
            // The third is turned: its box's frame is not the world's.
            if (overlays.size() == 2)
                overlay->Rotate(0, 30, 0, nullptr, 0);
            overlay->SetAutoRebuildFlag(1);
            overlays.push_back(overlay);
        }
    }

public:
    using IwfSceneTest::reporter;
    using SelectDragTest::Band;
    using SelectDragTest::FaceEntry;
    using SelectDragTest::Select;
    using UndoTest::doc;

    static CPoint Top(float x, float z) { return CPoint(200 + static_cast<int>(x), 200 - static_cast<int>(z)); }
    // The index of the face of brush whose every corner has coordinate axis at value.
    static DWORD FaceAt(ZNBRUSH *brush, int axis, float value)
    {
        for (DWORD f = 0; f < brush->GetFaceCount(); ++f) {
            const ZNFACE *face = brush->GetFace(f);
            bool on = true;
            for (short k = 0; k < face->GetVertexCount(); ++k)
                on = on && (&face->m_Vertices[k].x)[axis] == value;
            if (on)
                return f;
        }
        ADD_FAILURE() << "no face at " << value;
        return 0;
    }
    void SelectObjects(std::vector<ZNBRUSH *> brushes)
    {
        Band()->Clear(1, 0);
        for (ZNBRUSH *brush : brushes)
            Select(brush, 1);
    }
    // Face mode with one face of brush selected, the handles in the given mode.
    void SelectFace(ZNBRUSH *brush, DWORD face, DWORD handleMode)
    {
        Band()->Clear(1, 0);
        GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
        const ZNSELECTIONENTRY e = FaceEntry(brush, face);
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
        Band()->SetHandleMode(handleMode);
    }
    // A drag of the band in the Top view, from a point of its body that is not its marker.
    void DragBody(CPoint from, CPoint to)
    {
        ASSERT_TRUE(Band()->HitTestHandles2D(from.x, from.y, 0, view.get()));
        ASSERT_EQ(Band()->GetHandle(), static_cast<DWORD>(ZNHIT_BODY));
        Drag(from, to);
    }

    ZNBRUSH *a = nullptr;
    ZNBRUSH *b = nullptr;
    std::vector<CZNOverlay *> overlays;
    CZNMemoryClipboard clipboard;
    ZnTempDir dir;
    const std::string prefab = dir.File("crate.iwf");
};

size_t Levels(const CZNEDITORDoc &doc)
{
    size_t n = 0;
    for (const ZNUNDORECORD *r = doc.GetUndoList(); r; r = r->Next)
        n += r->Continuation == 0;
    return n;
}

TEST_P(OverlayFollowsEditTest, TheEditsLevelRebuildsTheOverlaysAndOneUndoGivesThemBack)
{
    const EditCase &c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    ASSERT_NO_FATAL_FAILURE(BuildOverlays());
    std::vector<Surfaces> built;
    for (const CZNOverlay *overlay : overlays)
        built.push_back(SurfacesOf(overlay));
    const IwfBytes before = SceneImage();
    const std::vector<uint32_t> bits = ZnOverlayBits(*doc);
    const size_t levels = Levels(*doc);

    c.edit(*this);
    ASSERT_EQ(Levels(*doc), levels + 1) << "one level for the edit";
    bool changed = false;
    for (size_t k = 0; k < overlays.size(); ++k)
        changed = changed || SurfacesOf(overlays[k]) != built[k];
    EXPECT_TRUE(changed) << "the edit changed the brushes under an overlay";
    // The overlays hold what a fresh build gives.
    const IwfBytes after = SceneImage();
    for (CZNOverlay *overlay : overlays)
        overlay->Rebuild();
    const IwfBytes fresh = SceneImage();
    EXPECT_TRUE(after == fresh) << "first difference " << IwfDifference(after, fresh);

    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(Levels(*doc), levels);
    const IwfBytes undone = SceneImage();
    EXPECT_TRUE(undone == before) << "first difference " << IwfDifference(undone, before);
    EXPECT_TRUE(ZnOverlayBits(*doc) == bits) << "every float of the overlays as before";
}

using Test = OverlayFollowsEditTest;

INSTANTIATE_TEST_SUITE_P(
    Edits, OverlayFollowsEditTest,
    ::testing::Values(
        EditCase{"Delete", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     t.reporter.QueueAnswer(IDYES);
                     ASSERT_EQ(t.doc->OnEditDelete(), 1);
                 }},
        EditCase{"Cut", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     ASSERT_EQ(t.doc->OnEditCut(), 1);
                 }},
        // Without an active view the copy lands centred on the origin, in the second overlay.
        EditCase{"Paste", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     ASSERT_EQ(t.doc->OnEditCopy(), 1);
                     ASSERT_EQ(t.doc->OnEditPaste(), 1);
                 }},
        EditCase{"CarveSplit", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     ASSERT_EQ(Test::Band()->CarveSplit(nullptr), 1);
                 }},
        EditCase{"CarveInPlace", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     ASSERT_EQ(Test::Band()->CarveInPlace(nullptr), 1);
                 }},
        EditCase{"Union", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.a, t.b});
                     ASSERT_EQ(Test::Band()->UnionOrIntersect(1), 1);
                 }},
        EditCase{"Intersection", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.a, t.b});
                     ASSERT_EQ(Test::Band()->UnionOrIntersect(0), 1);
                 }},
        EditCase{"SceneIntersection", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     ASSERT_EQ(Test::Band()->IntersectWithScene(), 1);
                 }},
        EditCase{"PrefabPlacement", nullptr,
                 [](Test &t) { ASSERT_EQ(t.doc->PlacePrefab(t.prefab.c_str(), D3DXVECTOR3(32, 64, 32)), 1); }},
        // One corner of a's first face a little off the others': the weld puts it back.
        EditCase{"Sanitize",
                 [](Test &t) {
                     ZNFACE *face = t.a->GetFace(0);
                     for (short k = 0; k < face->GetVertexCount(); ++k)
                         if (face->m_Vertices[k].x == 0 && face->m_Vertices[k].y == 0 && face->m_Vertices[k].z == 0)
                             face->m_Vertices[k].x = 0.005f;
                 },
                 [](Test &t) {
                     t.SelectObjects({t.a});
                     t.doc->OnSanitizeSelectedBrushes();
                 }},
        EditCase{"MoveBrush", nullptr,
                 [](Test &t) {
                     t.SelectObjects({t.b});
                     t.DragBody(Test::Top(24, 40), Test::Top(34, 40));
                 }},
        EditCase{"MoveFace", nullptr,
                 [](Test &t) {
                     t.SelectFace(t.b, Test::FaceAt(t.b, 0, 16), ZNHANDLE_SCALE);
                     t.DragBody(Test::Top(16, 24), Test::Top(6, 24));
                 }},
        EditCase{"ExtrudeFace", nullptr,
                 [](Test &t) {
                     t.SelectFace(t.a, Test::FaceAt(t.a, 0, 0), ZNHANDLE_EXTRUDE);
                     t.DragBody(Test::Top(0, 16), Test::Top(-10, 16));
                 }},
        // The four corners of a's -x side, in every face that holds them.
        EditCase{"MoveVertices", nullptr,
                 [](Test &t) {
                     Test::Band()->Clear(1, 0);
                     GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
                     for (DWORD f = 0; f < t.a->GetFaceCount(); ++f)
                         for (short k = 0; k < t.a->GetFace(f)->GetVertexCount(); ++k)
                             if (t.a->GetFace(f)->m_Vertices[k].x == 0) {
                                 ZNSELECTIONENTRY e = Test::FaceEntry(t.a, f);
                                 e.Type = ZNSELECT_VERTEX;
                                 e.Vertex = static_cast<uintptr_t>(k);
                                 ASSERT_EQ(Test::Band()->AddToSelection(&e, 1, 0), 1);
                             }
                     t.DragBody(Test::Top(0, 16), Test::Top(-10, 16));
                 }}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// A floor with a crate on it under one self-building overlay, and a far box under another; both
// overlays hold stale surfaces (none, where a build gives some), as a level can bring them. An
// edit of the crate looks only at the overlay over it: that one is built in the edit's level and
// comes back stale with its Undo, the far one is left as it is.
class OverlayReachTest;

struct ReachCase {
    const char *name;
    std::function<void(OverlayReachTest &)> edit;
};

void PrintTo(const ReachCase &c, std::ostream *os)
{
    *os << c.name;
}

class OverlayReachTest : public SelectDragTest, public ::testing::WithParamInterface<ReachCase>
{
protected:
    void SetUp() override
    {
        SelectDragTest::SetUp();
        GetEditorApp()->Options().m_SnapToGrid = 0;
        Box({-100, -16, -100}, {100, 0, 100});
        crate = Box({0, 0, 0}, {32, 32, 32});
        Box({1000, 0, 1000}, {1064, 64, 1064});
        near = doc->NewOverlay({16, 0, 16});
        far = doc->NewOverlay({1032, 64, 1032});
        for (CZNOverlay *overlay : {near, far}) {
            overlay->SetAutoRebuildFlag(1);
            ASSERT_GT(overlay->GetFaceCount(), 0u);
            overlay->ClearFaces();
        }
    }

public:
    using IwfSceneTest::reporter;
    using SelectDragTest::Band;
    using SelectDragTest::Drag;
    using SelectDragTest::FaceEntry;
    using SelectDragTest::Select;
    using SelectDragTest::view;
    using UndoTest::doc;

    ZNBRUSH *crate = nullptr;
    CZNOverlay *near = nullptr;
    CZNOverlay *far = nullptr;
};

TEST_P(OverlayReachTest, OnlyTheOverlayOverTheEditedBrushIsBuilt)
{
    const size_t levels = Levels(*doc);
    GetParam().edit(*this);
    ASSERT_EQ(Levels(*doc), levels + 1);
    EXPECT_GT(near->GetFaceCount(), 0u) << "the overlay over the crate follows it";
    EXPECT_EQ(far->GetFaceCount(), 0u) << "the far overlay is not looked at";
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(near->GetFaceCount(), 0u);
    EXPECT_EQ(far->GetFaceCount(), 0u);
}

using Reach = OverlayReachTest;

INSTANTIATE_TEST_SUITE_P(Edits, OverlayReachTest,
                         ::testing::Values(
                             // One level of a face's U offset, as an options page writes it.
                             ReachCase{"TextureOffset",
                                       [](Reach &t) {
                                           GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
                                           const ZNSELECTIONENTRY e = Reach::FaceEntry(t.crate, 0);
                                           ASSERT_EQ(Reach::Band()->AddToSelection(&e, 1, 0), 1);
                                           CZNUndoLevel level(t.doc.get(), "Texture U Offset");
                                           level.RecordSelection(ZNUNDO_TEXTUREPOS, 0);
                                           ASSERT_TRUE(Reach::Band()->SetTextureUPos(0.5f));
                                           level.Commit();
                                       }},
                             // The move is recorded once the crate has left the overlay.
                             ReachCase{"MoveAway",
                                       [](Reach &t) {
                                           t.Select(t.crate);
                                           ASSERT_TRUE(Reach::Band()->HitTestHandles2D(208, 176, 0, t.view.get()));
                                           ASSERT_EQ(Reach::Band()->GetHandle(), static_cast<DWORD>(ZNHIT_BODY));
                                           t.Drag(CPoint(208, 176), CPoint(358, 176));
                                           ASSERT_GT(t.crate->GetBoundingBox(1).Min.x, 100.0f);
                                       }},
                             ReachCase{"Delete",
                                       [](Reach &t) {
                                           t.Select(t.crate);
                                           t.reporter.QueueAnswer(IDYES);
                                           ASSERT_EQ(t.doc->OnEditDelete(), 1);
                                       }}),
                         [](const ::testing::TestParamInfo<ReachCase> &info) { return std::string(info.param.name); });

} // namespace
