// The CSG commands change only the brushes they cut, join or replace: in a scene whose brushes
// also hold faces without corners (as files may), the brushes a command does not change keep
// those faces, a brush made only of them stays, and every change is in the command's undo level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "undo_fixture.h"

namespace
{

// Each brush with the number of its faces.
using FaceCounts = std::vector<std::pair<ZNBRUSH *, DWORD>>;

class CsgBystandersTest : public UndoTest
{
protected:
    // A box with two faces without corners among its six.
    ZNBRUSH *BoxWithEmptyFaces(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
    {
        ZNBRUSH *b = Box(lo, hi);
        b->AddFaces(2, 0);
        return b;
    }
    FaceCounts Counts() const
    {
        FaceCounts out;
        for (ZNBRUSH *b : Listed())
            out.emplace_back(b, b->GetFaceCount());
        return out;
    }
    static void Select(const std::vector<ZNBRUSH *> &brushes)
    {
        Band()->Clear(1, 0);
        for (ZNBRUSH *b : brushes) {
            const ZNSELECTIONENTRY e = EntryOf(b);
            ASSERT_EQ(Band()->AddToSelection(&e, 1, 0), 1);
        }
    }
};

struct CommandCase {
    const char *name;
    int (*run)(CZNSelectionBand *band);
    bool twoSelected; // the carver and a second selected brush beside it
    bool answerYes;   // the question of an intersection with one brush
};

class CsgBystanderCommandTest : public CsgBystandersTest, public ::testing::WithParamInterface<CommandCase>
{
};

// A carver over the middle of a target; beside them, well away, boxes holding empty faces, and a
// brush of nothing but empty faces. The carver, the target and a second selected box hold empty
// faces too.
TEST_P(CsgBystanderCommandTest, BrushesTheCommandDoesNotChangeStayAsTheyWere)
{
    const CommandCase &c = GetParam();
    ZNBRUSH *target = BoxWithEmptyFaces({0, 0, 0}, {60, 40, 40});
    std::vector<ZNBRUSH *> bystanders = {BoxWithEmptyFaces({200, 0, 0}, {240, 40, 40}),
                                         BoxWithEmptyFaces({300, 0, 0}, {330, 20, 40})};
    ZNBRUSH *empty = doc->NewBrush();
    empty->AddFaces(3, 0);
    bystanders.push_back(empty);
    ZNBRUSH *carver = BoxWithEmptyFaces({20, -10, -10}, {40, 50, 50});
    ZNBRUSH *second = c.twoSelected ? BoxWithEmptyFaces({30, 0, 0}, {50, 30, 30}) : nullptr;
    doc->SetModifiedFlag(FALSE);
    const IwfBytes before = SceneImage();
    // Union and intersection of the selection leave the target alone too.
    if (c.twoSelected)
        bystanders.push_back(target);
    FaceCounts kept;
    for (ZNBRUSH *b : bystanders)
        kept.emplace_back(b, b->GetFaceCount());

    ASSERT_NO_FATAL_FAILURE(Select(second ? std::vector<ZNBRUSH *>{carver, second} : std::vector<ZNBRUSH *>{carver}));
    if (c.answerYes)
        reporter.QueueAnswer(IDYES);
    ASSERT_EQ(c.run(Band()), 1);
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_TRUE(doc->IsModified());
    const FaceCounts after = Counts();
    for (const auto &[brush, faces] : kept) {
        const bool listed = std::any_of(after.begin(), after.end(), [&](const auto &a) { return a.first == brush; });
        ASSERT_TRUE(listed) << "a brush the command did not touch is gone";
        EXPECT_EQ(brush->GetFaceCount(), faces);
    }

    // One Undo gives back the scene, byte for byte.
    Band()->Clear(1, 0);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    EXPECT_EQ(SceneImage(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CsgBystanderCommandTest,
    ::testing::Values(CommandCase{"CarveInPlace", [](CZNSelectionBand *b) { return b->CarveInPlace(nullptr); }, false, false},
                      CommandCase{"CarveSplit", [](CZNSelectionBand *b) { return b->CarveSplit(nullptr); }, false, false},
                      CommandCase{"IntersectWithScene", [](CZNSelectionBand *b) { return b->UnionOrIntersect(0); },
                                  false, true},
                      CommandCase{"Union", [](CZNSelectionBand *b) { return b->UnionOrIntersect(1); }, true, false},
                      CommandCase{"IntersectSelected", [](CZNSelectionBand *b) { return b->UnionOrIntersect(0); },
                                  true, false}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

// A carve that meets nothing changes nothing: no level, the modified flag as it was, every brush
// with its empty faces.
TEST_F(CsgBystandersTest, ACarveThatMeetsNothingLeavesTheSceneAlone)
{
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split" : "in place");
        doc->DeleteContents();
        BoxWithEmptyFaces({0, 0, 0}, {60, 40, 40});
        doc->NewBrush()->AddFaces(2, 0);
        ZNBRUSH *carver = BoxWithEmptyFaces({200, 0, 0}, {220, 40, 40});
        doc->SetModifiedFlag(FALSE);
        const IwfBytes before = SceneImage();
        const FaceCounts counts = Counts();
        ASSERT_NO_FATAL_FAILURE(Select({carver}));
        EXPECT_EQ(split ? Band()->CarveSplit(nullptr) : Band()->CarveInPlace(nullptr), 1);
        EXPECT_EQ(doc->GetUndoList(), nullptr);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(Counts(), counts);
        EXPECT_EQ(SceneImage(), before);
    }
}

// Validation of the whole scene records a brush that only loses its empty faces, so that Undo
// gives them back with the brushes it removed.
TEST_F(CsgBystandersTest, WholeSceneValidationKeepsWhatItDropsInTheLevel)
{
    ZNBRUSH *trimmed = BoxWithEmptyFaces({0, 0, 0}, {10, 10, 10});
    doc->NewBrush()->AddFaces(2, 0);
    Box({20, 0, 0}, {30, 10, 10});
    const IwfBytes before = SceneImage();
    doc->ValidateBrushes();
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(trimmed->GetFaceCount(), 6u);
    ASSERT_NE(doc->GetUndoList(), nullptr);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(doc->GetUndoList(), nullptr);
    EXPECT_EQ(SceneImage(), before);
}

} // namespace
