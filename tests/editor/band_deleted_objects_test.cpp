// Objects deleted while selected leave the selection band, whatever deletes them: the grouped
// brushes a scene intersection brought into the band and then found nothing of, the pieces of a
// carve, and any brush, overlay or entity the document deletes in a band mode that names it. The
// rest of the selection stays, and the next drag works on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "band_drag_fixture.h"
#include "scene/entity.h"
#include "scene/group.h"
#include "scene/overlay.h"
#include "support/band_liveness.h"

namespace
{

class BandDeletedObjectsTest : public BandDragTest
{
protected:
    static void Select(const std::vector<ZNSELECTIONENTRY> &entries)
    {
        Band()->Clear(1, 0);
        for (const ZNSELECTIONENTRY &e : entries)
            ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    }
    // Intersection with the tool alone selected: the question is answered Yes.
    void IntersectWithScene(ZNBRUSH *tool)
    {
        ASSERT_NO_FATAL_FAILURE(Select({EntryOf(tool)}));
        reporter.QueueAnswer(IDYES);
        ASSERT_EQ(Band()->UnionOrIntersect(0), 1);
    }
    // A rotate drag of the selection about the view's axis, as one undo level of its own.
    void RotateDrag()
    {
        const size_t levels = LevelCount();
        Press(3, ZNHANDLE_ROTATE, {100, 40});
        RotateStep(130, 60);
        RotateStep(160, 100);
        Release();
        EXPECT_EQ(LevelCount(), levels + 1);
        EXPECT_STREQ(doc->GetUndoList()->Description, "Rotate Objects");
    }
    std::vector<ZNBRUSH *> InBand() const
    {
        std::vector<ZNBRUSH *> out;
        for (const ZNSELECTIONENTRY &e : Band()->Entries())
            out.push_back(reinterpret_cast<ZNBRUSH *>(e.Object));
        return out;
    }
};

// Boxes A and B in one group, apart along x; the tool reaches into A and touches B: B is cut down
// to nothing and goes, A keeps what lies inside the tool. Selecting the cut A brings in its
// group, B with it, before B goes. The group is made by hand or is the pieces of a carve.
struct GroupCase {
    const char *name;
    bool carved; // A and B are the pieces a post carved out of one slab, with splitting on
};

class IntersectGroupTest : public BandDeletedObjectsTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(IntersectGroupTest, TheBrushesItDeletesLeaveTheBandAndTheNextDragWorks)
{
    ZNBRUSH *a = nullptr, *b = nullptr;
    if (GetParam().carved) {
        Box({0, 0, 0}, {100, 40, 40});
        ZNBRUSH *post = Box({40, -10, -10}, {60, 50, 50});
        ASSERT_NO_FATAL_FAILURE(Select({EntryOf(post)}));
        ASSERT_EQ(Band()->CarveSplit(nullptr), 1);
        // The post goes while selected: it leaves the band, which is then empty.
        ASSERT_EQ(doc->DeleteBrush(post), 1);
        EXPECT_EQ(Band()->GetEntryCount(), 0u);
        EXPECT_EQ(Band()->GetBandMode(), static_cast<DWORD>(ZNBAND_EMPTY));
        const std::vector<ZNBRUSH *> pieces = Listed();
        ASSERT_EQ(pieces.size(), 2u);
        a = pieces[0]->GetBoundingBox(1).Min.x < 1 ? pieces[0] : pieces[1];
        b = a == pieces[0] ? pieces[1] : pieces[0];
        ExpectNear(a->GetBoundingBox(1).Max, {40, 40, 40});
        ExpectNear(b->GetBoundingBox(1).Min, {60, 0, 0});
        ASSERT_NE(a->GetParent(), nullptr);
        ASSERT_EQ(a->GetParent(), b->GetParent());
    } else {
        a = Box({0, 0, 0}, {40, 40, 40});
        b = Box({60, 0, 0}, {100, 40, 40});
        GroupOf({a, b}, "Pair");
    }
    const IwfBytes before = SceneImage();
    const size_t levels = LevelCount();
    ZNBRUSH *tool = Box({20, 0, 0}, {60, 40, 40});

    const IwfBytes withTool = SceneImage();
    ASSERT_NO_FATAL_FAILURE(IntersectWithScene(tool));
    EXPECT_EQ(Listed(), std::vector<ZNBRUSH *>{a});
    ExpectNear(a->GetBoundingBox(1).Min, {20, 0, 0});
    EXPECT_EQ(InBand(), std::vector<ZNBRUSH *>{a});
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
    EXPECT_TRUE(Band()->HasSelection());

    // The drag records and turns what is selected.
    const IwfBytes cut = SceneImage();
    ASSERT_NO_FATAL_FAILURE(RotateDrag());
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
    EXPECT_NE(SceneImage(), cut);

    Band()->Clear(1, 0);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(SceneImage(), cut);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(SceneImage(), withTool);
    ASSERT_EQ(doc->DeleteBrush(Listed().back()), 1); // the tool, added without a level
    EXPECT_EQ(SceneImage(), before);
    EXPECT_EQ(LevelCount(), levels);
}

INSTANTIATE_TEST_SUITE_P(Groups, IntersectGroupTest,
                         ::testing::Values(GroupCase{"GroupedByHand", false}, GroupCase{"PiecesOfACarve", true}),
                         [](const ::testing::TestParamInfo<GroupCase> &info) { return std::string(info.param.name); });

// Whatever the band names of an object the document deletes goes with it: the object, its faces
// or its vertices, and its place in the touched list. What the band names of other objects
// stays, a group mate included; a band left with nothing is cleared.
TEST_F(BandDeletedObjectsTest, TheDocumentTakesWhatItDeletesOutOfTheBand)
{
    struct Case {
        const char *name;
        ZNEDITMODE mode;
        // What is selected of the doomed brush and of the one that stays.
        std::vector<ZNSELECTIONENTRY> (*entries)(ZNBRUSH *doomed, ZNBRUSH *stays);
    };
    const Case cases[] = {
        {"objects", ZNEDITMODE_BRUSH, [](ZNBRUSH *d, ZNBRUSH *s) { return std::vector{EntryOf(d), EntryOf(s)}; }},
        {"faces", ZNEDITMODE_FACE,
         [](ZNBRUSH *d, ZNBRUSH *s) { return std::vector{FaceEntry(d, 0), FaceEntry(s, 1), FaceEntry(d, 2)}; }},
        {"vertices", ZNEDITMODE_VERTEX,
         [](ZNBRUSH *d, ZNBRUSH *s) { return std::vector{VertexEntry(d, 0, 1), VertexEntry(d, 3, 0), VertexEntry(s, 1, 2)}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Band()->Clear(1, 0);
        GetEditorApp()->SetEditMode(c.mode);
        ZNBRUSH *doomed = Box({0, 0, 0}, {10, 10, 10});
        ZNBRUSH *stays = Box({20, 0, 0}, {30, 10, 10});
        ASSERT_NO_FATAL_FAILURE(Select(c.entries(doomed, stays)));
        ASSERT_EQ(doc->DeleteBrush(doomed), 1);
        EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
        EXPECT_EQ(InBand(), std::vector<ZNBRUSH *>{stays});
        if (c.mode != ZNEDITMODE_BRUSH) {
            EXPECT_EQ(Band()->TouchedList(), std::vector<void *>{stays});
        }
        ASSERT_EQ(doc->DeleteBrush(stays), 1);
        EXPECT_EQ(Band()->GetEntryCount(), 0u);
        EXPECT_EQ(Band()->GetBandMode(), static_cast<DWORD>(ZNBAND_EMPTY));
        EXPECT_FALSE(Band()->IsActive());
        EXPECT_TRUE(Band()->TouchedList().empty());
    }
    GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);

    // A grouped brush, an overlay and an entity in one objects band.
    ZNBRUSH *mate = Box({0, 0, 0}, {10, 10, 10});
    ZNBRUSH *doomed = Box({20, 0, 0}, {30, 10, 10});
    GroupOf({mate, doomed}, "Pair");
    CZNOverlay *overlay = doc->NewOverlay({50, 0, 0});
    auto *entity = new CZNEntity;
    ASSERT_NE(entity->AllocData(64), nullptr);
    doc->AppendEntity(entity);
    ZNSELECTIONENTRY o, e;
    o.Type = ZNSELECT_OVERLAY;
    o.Object = reinterpret_cast<uintptr_t>(overlay);
    e.Type = ZNSELECT_ENTITY;
    e.Object = reinterpret_cast<uintptr_t>(entity);
    ASSERT_NO_FATAL_FAILURE(Select({EntryOf(doomed), o, e}));
    ASSERT_EQ(Band()->GetEntryCount(), 4u); // the group brings the mate
    ASSERT_EQ(doc->DeleteBrush(doomed), 1);
    ASSERT_EQ(doc->DeleteOverlay(overlay), 1);
    ASSERT_EQ(doc->DeleteEntity(entity), 1);
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
    EXPECT_EQ(InBand(), std::vector<ZNBRUSH *>{mate});
    EXPECT_TRUE(mate->IsBrushSelected());
    EXPECT_TRUE(Band()->HasSelection());
}

// An Undo that gives a brush back its faces from before a carve in place gives it other faces:
// with every vertex selected, the entries naming a face or vertex the brush no longer has leave
// the band, and the vertices that stay are flagged selected on the faces given back.
TEST_F(BandDeletedObjectsTest, AnUndoThatGivesBackOtherFacesKeepsOnlyTheVerticesThere)
{
    ZNBRUSH *tool = Box({0, 0, 0}, {10, 10, 10});
    ZNBRUSH *target = Box({5, 5, 5}, {20, 20, 20});
    ASSERT_NO_FATAL_FAILURE(Select({EntryOf(tool)}));
    ASSERT_EQ(Band()->CarveInPlace(nullptr), 1);
    ASSERT_GT(target->GetFaceCount(), 6u) << "the carve gives the target the tool's faces";
    Band()->Clear(1, 0);
    GetEditorApp()->SetEditMode(ZNEDITMODE_VERTEX);
    ASSERT_EQ(doc->OnEditSelectAll(), 1);
    ASSERT_GT(Band()->GetEntryCount(), 48u);

    ASSERT_EQ(doc->OnEditUndo(), 1);
    ASSERT_EQ(target->GetFaceCount(), 6u);
    EXPECT_EQ(DeadBandEntry(*doc, *Band()), "");
    EXPECT_EQ(Band()->GetEntryCount(), 48u) << "both boxes' corners, face by face";
    for (const ZNSELECTIONENTRY &e : Band()->Entries()) {
        ZNFACE *face = reinterpret_cast<ZNBRUSH *>(e.Object)->GetFace(static_cast<DWORD>(e.Face));
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->IsVertexSelected(static_cast<short>(e.Vertex & 0xFFFF)));
    }
    EXPECT_EQ(Band()->TouchedList(), (std::vector<void *>{tool, target}));
}

} // namespace
