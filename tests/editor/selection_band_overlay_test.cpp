// Overlays and overlay faces in the selection band: whole overlays in objects and face bands,
// their groups, generated faces in overlay-face bands, bounds and removal.
#include <gtest/gtest.h>

#include "editor/undo_level.h"
#include "scene/object_type.h"
#include "scene/overlay.h"
#include "undo_fixture.h"

namespace
{

// Each test starts from a 64-unit cube and one overlay over its top edge at +x, rebuilt so that it
// already holds generated faces.
class BandOverlayTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        box = Box({0, 0, 0}, {64, 64, 64});
        // Over the cube's top edge at +x: it picks up pieces of two faces.
        overlay = doc->NewOverlay({64, 64, 32});
        // Rebuild generates the overlay's faces from the brushes under it. The tests below pick
        // faces 0 and 1, so the assertion needs at least two.
        overlay->Rebuild();
        ASSERT_GT(overlay->GetFaceCount(), 1u);
    }
    // Object carries the pointer as an integer. Face only matters for face and overlay-face
    // entries and defaults to 0.
    static ZNSELECTIONENTRY Entry(BYTE type, const void *object, DWORD face = 0)
    {
        ZNSELECTIONENTRY e;
        e.Type = type;
        e.Object = reinterpret_cast<uintptr_t>(object);
        e.Face = face;
        return e;
    }
    ZNBRUSH *box = nullptr;
    CZNOverlay *overlay = nullptr;
};

} // namespace

TEST_F(BandOverlayTest, GroupedOverlayBringsItsGroupAndLeavesWithIt)
{
    GroupOf({box, overlay}, "Decor");
    const ZNSELECTIONENTRY e = Entry(ZNSELECT_OVERLAY, overlay);
    // Adding the one overlay entry reports 1 accepted, yet the group pulls in the box as a second
    // entry.
    ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
    EXPECT_EQ(Band()->GetBandMode(), ZNBAND_OBJECTS);
    EXPECT_EQ(Band()->GetEntryCount(), 2u);
    EXPECT_TRUE(overlay->IsSelected());
    // The centre is the middle of the joined bounds. On x and y they run 0 to 94, giving 47. On z
    // the overlay's 2 to 62 lies inside the cube's 0 to 64, giving 32.
    EXPECT_TRUE(box->IsBrushSelected());
    // The box spans the cube (0..64) and the overlay's box (+-30 about (64, 64, 32)).
    EXPECT_EQ(Band()->GetCentre(), D3DXVECTOR3(47, 47, 32));

    std::vector<ZNSELECTIONENTRY> list;
    Band()->GetEntries(list);
    // Collapsing puts the topmost group in place of its members, so the overlay and the box become
    // one group entry.
    CZNSelectionBand::CollapseToTopGroups(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Type, ZNSELECT_GROUP);

    // Removing one member of a selected group takes the whole group out, box included.
    Band()->RemoveObject(overlay, ZNOBJECT_OVERLAY);
    EXPECT_EQ(Band()->GetEntryCount(), 0u);
    EXPECT_FALSE(overlay->IsSelected());
    EXPECT_FALSE(box->IsBrushSelected());
}

TEST_F(BandOverlayTest, FaceBandTakesTheOverlayWholeAndTouchesIt)
{
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    const ZNSELECTIONENTRY face = Entry(ZNSELECT_FACE, box, 2), whole = Entry(ZNSELECT_OVERLAY, overlay);
    ASSERT_EQ(Band()->AddToSelection(&face, 1, 0), 1);
    ASSERT_EQ(Band()->AddToSelection(&whole, 1, 0), 1);
    // TouchedList keeps the owners in the order their entries were added.
    EXPECT_EQ(Band()->TouchedList(), (std::vector<void *>{box, overlay}));
    EXPECT_TRUE(overlay->IsSelected());
    Band()->RemoveObject(overlay, ZNOBJECT_OVERLAY);
    EXPECT_FALSE(overlay->IsSelected());
    EXPECT_EQ(Band()->TouchedList(), (std::vector<void *>{box}));
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
}

TEST_F(BandOverlayTest, OverlayFaceBandSelectsGeneratedFaces)
{
    const ZNSELECTIONENTRY first = Entry(ZNSELECT_OVERLAYFACE, overlay, 0);
    // The band starts in objects mode, where an overlay-face entry is refused with 0.
    ASSERT_EQ(Band()->AddToSelection(&first, 1, 0), 0) << "objects mode takes no overlay face";
    GetEditorApp()->SetEditMode(ZNEDITMODE_OVERLAY);
    const ZNSELECTIONENTRY second = Entry(ZNSELECT_OVERLAYFACE, overlay, 1);
    // An index equal to the face count is one past the last face.
    const ZNSELECTIONENTRY past = Entry(ZNSELECT_OVERLAYFACE, overlay, overlay->GetFaceCount());
    const ZNSELECTIONENTRY brushFace = Entry(ZNSELECT_FACE, box, 1);
    ASSERT_EQ(Band()->AddToSelection(&first, 1, 0), 1);
    ASSERT_EQ(Band()->AddToSelection(&second, 1, 0), 1);
    EXPECT_EQ(Band()->AddToSelection(&past, 1, 0), 0);
    // Once the band holds overlay faces, a brush face is refused.
    EXPECT_EQ(Band()->AddToSelection(&brushFace, 1, 0), 0);
    EXPECT_EQ(Band()->GetBandMode(), ZNBAND_OVERLAYFACES);
    EXPECT_TRUE(overlay->GetFace(0)->IsFaceSelected());
    EXPECT_FALSE(overlay->IsSelected()) << "only the faces are selected";
    EXPECT_EQ(Band()->TouchedList(), (std::vector<void *>{overlay}));

    // The box spans both faces' extents.
    ZNBBOX a = overlay->GetFaceExtents(0), b = overlay->GetFaceExtents(1);
    // The per-axis minimum and maximum of the two extents give the joined box whose middle must be
    // the centre.
    const D3DXVECTOR3 lo(std::min(a.Min.x, b.Min.x), std::min(a.Min.y, b.Min.y), std::min(a.Min.z, b.Min.z));
    const D3DXVECTOR3 hi(std::max(a.Max.x, b.Max.x), std::max(a.Max.y, b.Max.y), std::max(a.Max.z, b.Max.z));
    EXPECT_EQ(Band()->GetCentre(), (lo + hi) * 0.5f);

    // An overlay face is removed by its face pointer and the overlay-face object type.
    Band()->RemoveObject(overlay->GetFace(1), ZNOBJECT_OVERLAYFACE);
    EXPECT_FALSE(overlay->GetFace(1)->IsFaceSelected());
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    Band()->Clear(1, 0);
    EXPECT_FALSE(overlay->GetFace(0)->IsFaceSelected());
}

TEST_F(BandOverlayTest, RemovingWithTheDeleteFlagDeletesTheOverlay)
{
    const ZNSELECTIONENTRY brush = Entry(ZNSELECT_BRUSH, box), whole = Entry(ZNSELECT_OVERLAY, overlay);
    ASSERT_EQ(Band()->AddToSelection(&brush, 1, 0), 1);
    ASSERT_EQ(Band()->AddToSelection(&whole, 1, 0), 1);
    // Entry 1 is the overlay, the second one added. The second argument deletes it as well, and as
    // the document's only overlay that empties the list.
    Band()->RemoveEntry(1, 1);
    EXPECT_EQ(doc->GetOverlayList(), nullptr);
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
}

// The texture coordinates of a whole overlay or of one of its faces are kept by a coordinates
// record (the Textures page writes one before a new texture computes them again), and one Undo
// gives them back.
TEST_F(BandOverlayTest, ACoordinatesRecordGivesBackAnOverlaysTextureCoordinates)
{
    // The same record-and-undo pass runs once for a whole overlay and once for its face 1.
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole overlay" : "one overlay face");
        GetEditorApp()->SetEditMode(whole ? ZNEDITMODE_BRUSH : ZNEDITMODE_OVERLAY);
        const ZNSELECTIONENTRY e = whole ? Entry(ZNSELECT_OVERLAY, overlay) : Entry(ZNSELECT_OVERLAYFACE, overlay, 1);
        ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
        // The image taken before the edit is what one Undo must give back byte for byte.
        const IwfBytes before = SceneImage();
        {
            CZNUndoLevel level(doc.get(), "Set Texture");
            std::vector<ZNSELECTIONENTRY> entries;
            Band()->GetEntries(entries);
            // The record is written before the coordinates change, so it holds their old values.
            ASSERT_TRUE(level.Record(ZNUNDO_TEXTURECOORDS, entries, 0));
            // A whole overlay changes every face. The face case changes only face 1.
            for (DWORD f = whole ? 0 : 1; f < (whole ? overlay->GetFaceCount() : 2); ++f)
                for (short k = 0; k < overlay->GetFace(f)->GetVertexCount(); ++k) {
                    // Each vertex moves by a different amount, so a record that mixed up vertices
                    // would fail. For example, vertex 0 gains 0.25 and vertex 2 gains 0.75.
                    overlay->GetFace(f)->m_Vertices[k].tu += 0.25f * static_cast<float>(k + 1);
                    overlay->GetFace(f)->m_Vertices[k].tv -= 0.5f;
                }
            level.Commit();
        }
        // Without a real change the comparison after Undo would prove nothing.
        ASSERT_FALSE(SceneImage() == before);
        ASSERT_EQ(doc->OnEditUndo(), 1);
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        const IwfBytes undone = SceneImage();
        EXPECT_TRUE(undone == before) << "first difference " << IwfDifference(undone, before);
        // The band is emptied so that the second pass does not mix its overlay-face entry with the
        // first pass's overlay entry.
        Band()->Clear(1, 0);
    }
}
