// A level opened from its file with a decal that builds itself over the brushes: each edit under
// the decal, then Undo, through the started editor's window and its Textures page, gives back the
// decal's every float and the level's saved bytes, a hundred times over.
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fileio/iwf_document_image.h"
#include "support/overlay_bits.h"
#include "ui/material_pages_fixture.h"
#include "ui/options/textures_page.h"

namespace
{

// A floor with two crates on it, overlapping, each textured brick; a decal turned 30 degrees about
// y over the floor and both crates near the origin, textured and set to build itself; saved and
// opened again through the window, so that the decal is as its file gives it. The views are
// centred on the origin, where a paste lands.
class OverlayUndoExactTest : public ZnMaterialPagesTest
{
protected:
    void SetUp() override
    {
        ZnMaterialPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ShowActive());
        for (int index = 0; index < 3; ++index) {
            frame->Get2DView(index)->SetZoom(1);
            frame->Get2DView(index)->SetCentre(0, 0);
        }
        GetEditorApp()->Options().m_CarveMode = 0;
        CZNTexture *brick = FindTexture("brick");
        ASSERT_NE(brick, nullptr);
        ZnBuildBox(*doc->NewBrush(), {-96, -16, -96}, {96, 0, 96});
        ZnBuildBox(*doc->NewBrush(), {-40, 0, -24}, {8, 40, 24});
        ZnBuildBox(*doc->NewBrush(), {-8, 0, -16}, {40, 24, 16});
        for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next) {
            for (DWORD f = 0; f < b->GetFaceCount(); ++f)
                b->GetFace(f)->SetTexture(brick);
            b->CalculateWorldTextureCoords();
        }
        CZNOverlay *decal = doc->NewOverlay({3.3f, 7.1f, -2.7f});
        ASSERT_NE(decal, nullptr);
        decal->Rotate(0, 30, 0, nullptr, 0);
        decal->SetTexture(FindTexture("Stone"), 1);
        decal->SetAutoRebuildFlag(1);
        decal->CalculateWorldTextureCoords();
        ASSERT_GT(decal->GetFaceCount(), 2u);
        ASSERT_NO_FATAL_FAILURE(SaveLevelAs(level));
        frame->RunCommand(ZNCMD_FILE_OPEN);
        QCoreApplication::processEvents();
        ASSERT_EQ(doc->GetPathName(), level);
        ASSERT_NE(doc->GetOverlayList(), nullptr);
        ASSERT_TRUE(doc->GetOverlayList()->GetAutoRebuildFlag());
        ASSERT_TRUE(UndoLevels().empty());
        Textures()->SetCurrentTexture(FindTexture("grass"));
        Activate(CZNOptionsSheet::PAGE_TEXTURES);
    }

public:
    void Run(UINT id)
    {
        frame->RunCommand(id);
        QCoreApplication::processEvents();
    }
    ZNBRUSH *Brush(DWORD index) const { return static_cast<ZNBRUSH *>(doc->GetObjectByIndex(ZNSELECT_BRUSH, index)); }
    // Objects mode with these brushes of the list selected.
    void SelectBrushes(std::vector<DWORD> indices)
    {
        GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
        Band()->Clear(1, 0);
        for (DWORD index : indices)
            Select(ZNSELECT_BRUSH, Brush(index));
        Sheet()->RefreshActivePage();
    }
    void Click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

protected:
    const std::string level = (dir.Path() / "decal.iwf").string();
};

struct Edit {
    const char *name;
    std::function<void(OverlayUndoExactTest &)> run;
};

TEST_F(OverlayUndoExactTest, AHundredEditsUnderTheDecalAndTheirUndosGiveBackItsFloatsAndTheSavedBytes)
{
    using T = OverlayUndoExactTest;
    CZNTexturesPage *page = Sheet()->GetTexturesPage();
    const std::vector<Edit> edits = {
        {"Set Texture",
         [page](T &t) {
             t.SelectBrushes({1});
             t.Click(page->GetApplyButton());
         }},
        {"Remove Texture",
         [page](T &t) {
             t.SelectBrushes({2});
             t.Click(page->GetRemoveButton());
         }},
        {"Cut",
         [](T &t) {
             t.SelectBrushes({2});
             t.Run(ZNCMD_EDIT_CUT);
         }},
        {"Paste",
         [](T &t) {
             t.SelectBrushes({1});
             t.Run(ZNCMD_EDIT_COPY);
             t.Run(ZNCMD_EDIT_PASTE);
         }},
        {"Carve In Place",
         [](T &t) {
             t.SelectBrushes({2});
             t.Run(ZNCMD_CSG_CARVE);
         }},
        {"Union",
         [](T &t) {
             t.SelectBrushes({1, 2});
             t.Run(ZNCMD_CSG_UNION);
         }},
        {"Intersection",
         [](T &t) {
             t.SelectBrushes({1, 2});
             t.Run(ZNCMD_CSG_INTERSECTION);
         }},
    };
    const IwfBytes opened = IwfDocumentImage(*doc);
    const std::vector<uint32_t> openedBits = ZnOverlayBits(*doc);
    bool decalChanged[7] = {};
    for (int cycle = 0; cycle < 100; ++cycle) {
        const Edit &edit = edits[static_cast<size_t>(cycle) % edits.size()];
        SCOPED_TRACE("cycle " + std::to_string(cycle) + ", " + edit.name);
        edit.run(*this);
        ASSERT_EQ(UndoLevels().size(), 1u) << "the edit is one level";
        decalChanged[static_cast<size_t>(cycle) % edits.size()] |= ZnOverlayBits(*doc) != openedBits;
        Run(ZNCMD_EDIT_UNDO);
        ASSERT_TRUE(UndoLevels().empty());
        ASSERT_TRUE(ZnOverlayBits(*doc) == openedBits) << "a float of the decal is not as opened";
        const IwfBytes undone = IwfDocumentImage(*doc);
        ASSERT_TRUE(undone == opened) << "first difference " << IwfDifference(undone, opened);
    }
    // The edits that change the brushes under the decal moved its surfaces.
    for (size_t k = 2; k < edits.size(); ++k)
        EXPECT_TRUE(decalChanged[k]) << edits[k].name;
    EXPECT_TRUE(reporter.Entries().empty());
}

} // namespace
