// The main window's commands on the selected objects: Delete with its question and undo level,
// Carve by the carve mode, Hollow, and the update rules of Delete, CSG and grouping.
#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "editor/selection_band.h"
#include "editor/undo_record.h"
#include "fileio/iwf_document_image.h"
#include "platform/os/command_ids.h"
#include "render/camera.h"
#include "render/direct3d.h"
#include "scene/brush.h"
#include "scene/group.h"
#include "scene/solid_checks.h"
#include "support/shapes.h"
#include "ui/main_frame.h"
#include "ui/main_frame_fixture.h"

namespace
{

constexpr const char *kDeleteQuestion =
    " This will permenantly REMOVE the selected brushes from the scene.\n Are you sure you wish to continue";

class SelectionCommandTest : public ZnMainFrameTest
{
protected:
    void SetOptions() override { GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH); }
    void TearDown() override
    {
        Band()->Clear(1, 0);
        Camera()->Select(0);
        GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
        ZnMainFrameTest::TearDown();
    }
    static CZNCAMERA *Camera() { return GetEditorApp()->Get3D()->GetCamera(); }
    std::vector<ZNBRUSH *> Listed() const
    {
        std::vector<ZNBRUSH *> out;
        for (ZNBRUSH *b = doc->GetBrushList(); b; b = b->m_Next)
            out.push_back(b);
        return out;
    }
};

struct RuleCase {
    const char *name;
    const char *selection; // b brush, c camera, f face (in face mode)
    bool deletes;          // Delete: a brush, entity or overlay to remove
    bool csg;
    bool grouping;
};

class SelectionRuleTest : public SelectionCommandTest, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(SelectionRuleTest, EnabledByBandModeAndCamera)
{
    const RuleCase &c = GetParam();
    ZNBRUSH *b[2] = {Box({0, 0, 0}, {1, 1, 1}), Box({3, 0, 0}, {4, 1, 1})};
    int brush = 0;
    for (const char *p = c.selection; *p; ++p) {
        if (*p == 'b')
            Add(ZNSELECT_BRUSH, b[brush++]);
        else if (*p == 'c')
            Add(ZNSELECT_CAMERA, Camera());
        else {
            GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
            Add(ZNSELECT_FACE, b[0], 2);
        }
    }
    frame->UpdateCommandUI();
    EXPECT_EQ(Enabled(32784), c.deletes);
    for (UINT id : {32788u, 32789u, 32790u, 32793u})
        EXPECT_EQ(Enabled(id), c.csg) << id;
    for (UINT id : {32795u, 32796u})
        EXPECT_EQ(Enabled(id), c.grouping) << id;
}

INSTANTIATE_TEST_SUITE_P(Selections, SelectionRuleTest,
                         ::testing::Values(RuleCase{"Empty", "", false, false, false},
                                           RuleCase{"Brushes", "bb", true, true, true},
                                           RuleCase{"BrushesAndCamera", "bbc", true, true, false},
                                           RuleCase{"CameraAlone", "c", false, true, false},
                                           RuleCase{"Faces", "f", false, false, false}),
                         [](const ::testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.name); });

TEST_F(SelectionCommandTest, DeleteAnsweredNoChangesNothing)
{
    ZNBRUSH *a = Box({0, 0, 0}, {1, 1, 1});
    Add(ZNSELECT_BRUSH, a);
    doc->SetModifiedFlag(FALSE);
    reporter.QueueAnswer(IDNO);
    frame->RunCommand(32784);
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, kDeleteQuestion);
    EXPECT_EQ(reporter.Entries()[0].type, MB_YESNO);
    EXPECT_EQ(Listed(), std::vector<ZNBRUSH *>{a});
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(SelectionCommandTest, DeleteRecordsOneLevelThatBringsTheGroupBack)
{
    ZNBRUSH *keep = Box({-5, 0, 0}, {-4, 1, 1});
    ZNBRUSH *a = Box({0, 0, 0}, {1, 1, 1});
    ZNBRUSH *b = Box({3, 0, 0}, {4, 1, 1});
    auto *group = new CZNGROUP;
    group->AddChild(a);
    group->AddChild(b);
    Add(ZNSELECT_BRUSH, a);
    Add(ZNSELECT_CAMERA, Camera());
    reporter.QueueAnswer(IDYES);
    frame->RunCommand(32784);
    EXPECT_EQ(Listed(), std::vector<ZNBRUSH *>{keep});
    EXPECT_FALSE(Camera()->IsSelected());
    EXPECT_FALSE(Enabled(32784));
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_EQ(doc->GetUndoList()->Type, ZNUNDO_REMOVE);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Delete Objects");

    ASSERT_EQ(doc->OnEditUndo(), 1);
    const std::vector<ZNBRUSH *> back = Listed();
    ASSERT_EQ(back.size(), 3u);
    ASSERT_NE(back[1]->GetParent(), nullptr);
    EXPECT_EQ(back[1]->GetParent(), back[2]->GetParent());
}

TEST_F(SelectionCommandTest, CarveFollowsTheCarveMode)
{
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode ? "splitting" : "in place");
        GetEditorApp()->Options().m_CarveMode = mode;
        ZNBRUSH *a = Box({0, 0, 0}, {64, 64, 64});
        ZNBRUSH *k = Box({32, 0, 0}, {96, 64, 64});
        Add(ZNSELECT_BRUSH, k);
        frame->RunCommand(32788);
        EXPECT_TRUE(reporter.Entries().empty());
        const std::vector<ZNBRUSH *> after = Listed();
        if (mode) {
            EXPECT_EQ(after[0], k);
            ASSERT_GE(after.size(), 2u);
            EXPECT_NE(after[1]->GetParent(), nullptr);
        } else {
            EXPECT_EQ(after, (std::vector<ZNBRUSH *>{a, k}));
            EXPECT_EQ(a->GetParent(), nullptr);
        }
        ASSERT_NE(doc->GetUndoList(), nullptr);
        Band()->Clear(1, 0);
        doc->DeleteContents();
    }
}

struct CrowdedCarveCase {
    const char *name;
    short corners; // of the cut brush's bottom face
    float scale;   // of the prism and the carver
};

void PrintTo(const CrowdedCarveCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrowdedCarveTest : public SelectionCommandTest, public ::testing::WithParamInterface<CrowdedCarveCase>
{
};

// Carve with splitting on: the carver takes the prism's corner beyond z = 110, and the bottom face
// is cut at z = 110 into the piece below. However many and however close its corners on the edge
// from E to D, the piece needs no face of more corners than a face holds: the cut succeeds.
TEST_P(CrowdedCarveTest, ACrowdedFaceIsCutBelowTheCarver)
{
    GetEditorApp()->Options().m_CarveMode = 1;
    const float scale = GetParam().scale;
    ZNBRUSH *prism = doc->NewBrush();
    ZnBuildCrowdedPrism(*prism, GetParam().corners, scale);
    ZNBRUSH *carver = Box(D3DXVECTOR3(40, -10, 110) * scale, D3DXVECTOR3(200, 100, 200) * scale);
    Add(ZNSELECT_BRUSH, carver);

    frame->RunCommand(ZNCMD_CSG_CARVE);

    // The prism is replaced by its piece below z = 110, in a new group.
    EXPECT_TRUE(reporter.Entries().empty());
    const std::vector<ZNBRUSH *> after = Listed();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], carver);
    EXPECT_NE(after[1]->GetParent(), nullptr);
    EXPECT_NEAR(after[1]->GetBoundingBox(1).Max.z, 110.0f * scale, 1e-3);
    // Closed, holding the prism less the triangle C, (119, 110), (92, 110): corners spaced along
    // an edge a float step off it still make a solid, so the carver's face caps the cut.
    EXPECT_EQ(OpenFaces(*after[1]), "");
    const double expected = (0.5 * 64 * 64 * 3 * 64 - 0.5 * 27 * 18 * 64) * double(scale) * scale * scale;
    EXPECT_NEAR(SurfaceVolume(SurfaceOf(*after[1])), expected, 1e-4 * expected);
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Carve Objects");
}

INSTANTIATE_TEST_SUITE_P(Faces, CrowdedCarveTest,
                         ::testing::Values(CrowdedCarveCase{"FiveCorners", 5, 1.0f},
                                           CrowdedCarveCase{"ThousandCorners", 1000, 1.0f},
                                           CrowdedCarveCase{"MostCornersAFaceHoldsClose", 0x7FFF, 1.0f},
                                           CrowdedCarveCase{"MostCornersAFaceHoldsApart", 0x7FFF, 10.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

class UnsplittableCarveTest : public SelectionCommandTest, public ::testing::WithParamInterface<int>
{
};

// A carver over the corner of a face of the most vertices a face holds, in either carve mode: the
// piece left of the half circle would need one vertex more than a face can hold. The command
// shows its error once and leaves the scene as it was, with no undo level.
TEST_P(UnsplittableCarveTest, AFaceThatCannotBeMadeEndsTheCarveWithTheSceneUnchanged)
{
    GetEditorApp()->Options().m_CarveMode = GetParam();
    ZNBRUSH *fan = doc->NewBrush();
    ZnBuildUnsplittableFan(*fan);
    ZNBRUSH *carver = Box({64, 0, 0}, {128, 64, 64});
    Add(ZNSELECT_BRUSH, carver);
    const IwfBytes before = IwfDocumentImage(*doc);

    frame->RunCommand(ZNCMD_CSG_CARVE);

    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text.rfind(" CSG ERROR:\n An Error occurred during the Carve Operation", 0), 0u)
        << reporter.Entries()[0].text;
    EXPECT_EQ(reporter.Entries()[0].type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(IwfDocumentImage(*doc) == before);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    EXPECT_EQ(Listed(), (std::vector<ZNBRUSH *>{fan, carver}));
    EXPECT_EQ(fan->GetFace(0)->GetVertexCount(), 0x7FFF);
}

INSTANTIATE_TEST_SUITE_P(CarveModes, UnsplittableCarveTest, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "Split" : "InPlace"; });

TEST_F(SelectionCommandTest, HollowDoesNothingAndShowsNoMessage)
{
    ZNBRUSH *a = Box({0, 0, 0}, {1, 1, 1});
    Add(ZNSELECT_BRUSH, a);
    frame->RunCommand(32793);
    EXPECT_TRUE(reporter.Entries().empty());
    EXPECT_EQ(Listed(), std::vector<ZNBRUSH *>{a});
    EXPECT_EQ(doc->GetUndoList(), nullptr);
}

TEST_F(SelectionCommandTest, GroupAndUngroupRunFromTheirCommands)
{
    ZNBRUSH *a = Box({0, 0, 0}, {1, 1, 1});
    ZNBRUSH *b = Box({3, 0, 0}, {4, 1, 1});
    Add(ZNSELECT_BRUSH, a);
    Add(ZNSELECT_BRUSH, b);
    frame->RunCommand(32795);
    ASSERT_NE(a->GetParent(), nullptr);
    EXPECT_STREQ(a->GetParent()->GetName(), "Group01");
    frame->RunCommand(32796);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
}

} // namespace
