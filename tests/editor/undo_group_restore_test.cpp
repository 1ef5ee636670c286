// Commands that remove grouped objects, undone: the objects go back into the groups that still
// stand, and a group the command emptied comes back, so that the IWF image of the scene (group
// records included) is the one before the command.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/undo_level.h"
#include "platform/os/clipboard.h"
#include "platform/os/memory_clipboard.h"
#include "scene/group.h"
#include "scene/overlay.h"
#include "undo_fixture.h"

namespace
{

class UndoGroupRestoreTest : public UndoTest
{
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        SetClipboard(&clipboard);
    }
    void TearDown() override
    {
        SetClipboard(nullptr);
        UndoTest::TearDown();
    }

    // "Solo": one 64-unit cube at the origin, its only member. "Mixed": two overlapping cubes
    // off to +x and an overlay. "Outer": a cube and the nested group "Inner", whose only member
    // is a cube. One loose cube beside them all.
    void Build()
    {
        solo = Box({0, 0, 0}, {64, 64, 64});
        mixedA = Box({200, 0, 0}, {264, 64, 64});
        mixedB = Box({232, 0, 0}, {296, 64, 64});
        outerBrush = Box({0, 0, 200}, {64, 64, 264});
        innerBrush = Box({0, 0, 300}, {64, 64, 364});
        loose = Box({-200, 0, 0}, {-136, 64, 64});
        overlay = doc->NewOverlay({240, 64, 32});
        ASSERT_NE(overlay, nullptr);
        GroupOf({solo}, "Solo");
        GroupOf({mixedA, overlay, mixedB}, "Mixed");
        CZNGROUP *inner = GroupOf({innerBrush}, "Inner");
        GroupOf({outerBrush, inner}, "Outer");
    }
    ZNBRUSH *Carver(const D3DXVECTOR3 &lo, const D3DXVECTOR3 &hi)
    {
        ZNBRUSH *c = Box(lo, hi);
        Select(c);
        return c;
    }
    static void Select(ZNBRUSH *b)
    {
        Band()->Clear(1, 0);
        const ZNSELECTIONENTRY e = EntryOf(b);
        ASSERT_EQ(Band()->AddToSelection(&e, 0, 0), 1);
    }
    // Delete as the main frame runs it.
    void Delete()
    {
        CZNUndoLevel level(doc.get(), "Delete Objects");
        ASSERT_TRUE(level.RecordSelection(ZNUNDO_REMOVE, 1));
        Band()->DeleteSelected();
        level.Commit();
    }

    size_t LevelCount() const
    {
        size_t n = 0;
        for (ZNUNDORECORD *r = doc->GetUndoList(); r; r = r->Next)
            n += r->Continuation == 0;
        return n;
    }

public:
    ZNBRUSH *solo = nullptr, *mixedA = nullptr, *mixedB = nullptr, *outerBrush = nullptr, *innerBrush = nullptr,
            *loose = nullptr;
    CZNOverlay *overlay = nullptr;
    CZNMemoryClipboard clipboard;
};

enum class Command { CarveInPlace, CarveSplit, Union, Intersect, Delete, Cut };

struct GroupCase {
    const char *name;
    // What is selected: a brush whose group comes with it, or a new carver cube lo..hi.
    ZNBRUSH *UndoGroupRestoreTest::*member;
    D3DXVECTOR3 lo, hi;
    Command command;
};

void PrintTo(const GroupCase &c, std::ostream *os)
{
    *os << c.name;
}

class GroupRestoreTest : public UndoGroupRestoreTest, public ::testing::WithParamInterface<GroupCase>
{
protected:
    void Run(Command command)
    {
        switch (command) {
        case Command::CarveInPlace:
            EXPECT_EQ(Band()->CarveInPlace(nullptr), 1);
            break;
        case Command::CarveSplit:
            EXPECT_EQ(Band()->CarveSplit(nullptr), 1);
            break;
        case Command::Union:
        case Command::Intersect:
            EXPECT_EQ(Band()->UnionOrIntersect(command == Command::Union ? 1 : 0), 1);
            break;
        case Command::Delete:
            Delete();
            break;
        case Command::Cut:
            EXPECT_EQ(doc->OnEditCut(), 1);
            break;
        }
    }
};

TEST_P(GroupRestoreTest, OneUndoGivesBackTheSceneWithItsGroups)
{
    const GroupCase &c = GetParam();
    Build();
    if (c.member)
        Select(this->*c.member);
    else
        Carver(c.lo, c.hi);
    const IwfBytes before = SceneImage();
    const size_t levels = LevelCount();
    Run(c.command);
    ASSERT_NE(SceneImage(), before) << "the command changed nothing";
    ASSERT_EQ(LevelCount(), levels + 1);
    ASSERT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(SceneImage(), before);
    // The restored objects share the groups of the scene: one "Mixed" holds both its cubes and
    // the overlay.
    const std::vector<ZNBRUSH *> brushes = Listed();
    ASSERT_GE(brushes.size(), 3u);
    const CZNGROUP *mixed = brushes[1]->GetParent();
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(brushes[2]->GetParent(), mixed);
    EXPECT_EQ(doc->GetOverlayList()->GetGroup(), mixed);
    EXPECT_EQ(mixed->GetChildCount(), 3u);
}

constexpr D3DXVECTOR3 kNone(0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Commands, GroupRestoreTest,
    ::testing::Values(
        // The carver holds the whole of Solo's only member: carving in place removes it.
        GroupCase{"CarveInPlaceRemovesAGroupsOnlyMember", nullptr, {-10, -10, -10}, {74, 74, 74},
                  Command::CarveInPlace},
        GroupCase{"CarveSplitCutsAGroupsOnlyMember", nullptr, {32, -10, -10}, {96, 74, 74}, Command::CarveSplit},
        GroupCase{"CarveSplitCutsTheOnlyMemberOfANestedGroup", nullptr, {32, -10, 290}, {96, 74, 374},
                  Command::CarveSplit},
        GroupCase{"CarveSplitCutsAMemberOfAGroupHoldingAnOverlay", nullptr, {180, -10, -10}, {220, 74, 74},
                  Command::CarveSplit},
        GroupCase{"UnionOfAGroupHoldingAnOverlay", &UndoGroupRestoreTest::mixedA, kNone, kNone, Command::Union},
        GroupCase{"IntersectOfAGroupHoldingAnOverlay", &UndoGroupRestoreTest::mixedA, kNone, kNone,
                  Command::Intersect},
        GroupCase{"DeleteAGroupOfOneMember", &UndoGroupRestoreTest::solo, kNone, kNone, Command::Delete},
        GroupCase{"DeleteNestedGroups", &UndoGroupRestoreTest::innerBrush, kNone, kNone, Command::Delete},
        GroupCase{"CutAGroupHoldingAnOverlay", &UndoGroupRestoreTest::mixedB, kNone, kNone, Command::Cut}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
