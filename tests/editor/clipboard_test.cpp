// Cut, Copy, Paste, Delete and Select All of the document, their enable rules, and clipboard
// data that does not hold what it promises. The clipboard is a memory clipboard, except for one round trip
// through the real one on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/doc_shell.h"
#include "editor/editor_doc.h"
#include "platform/os/byte_order.h"
#include "platform/os/clipboard.h"
#include "platform/os/memory_clipboard.h"
#include "render/view/2d_view.h"
#include "scene/overlay.h"
#include "support/gui_app.h"
#include "undo_fixture.h"

namespace
{

// The window around the document: only the active view matters here.
class ActiveViewShell : public IZNDocShell
{
public:
    // Always declines the file dialog, so any path that asks the shell for a file path gets false
    // and no path.
    bool AskFilePath(ZNFILEDIALOG, std::string *) override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void UpdateStatusBar() override {}
    // Counts scene tree rebuilds; the paste and delete tests check that one paste or one delete
    // asks for exactly one rebuild, and a refused delete for none.
    void RebuildSceneTree() override { ++treeRebuilds; }
    // Counts material list refreshes; a single paste is expected to raise this to exactly one.
    void RefreshMaterialList() override { ++materialRefreshes; }
    void RefreshActivePage() override {}
    void RefreshPrefabs() override {}
    void CheckRenderModeButton(UINT) override {}
    void DocumentChanged() override {}
    void AddRecentFile(const std::string &) override {}
    // Returns whatever the test put in active; left null it stands for no active view, which makes
    // a paste centre on the origin.
    CZNView *GetActiveView() override { return active; }

    // Not owned: tests point this at a view on their own stack, which outlives each paste made in
    // that test.
    CZNView *active = nullptr;
    int treeRebuilds = 0;
    int materialRefreshes = 0;
};

// The 3D view as the document sees it.
class PerspectiveView : public CZNView
{
public:
    // Only the view type matters: a paste with a 3D view active is expected to centre on the
    // origin, as if no view were active.
    PerspectiveView() : CZNView(ZNVIEWTYPE_3D) {}
    void RedrawForDocument(int) override {}
    void RefreshForDocument() override {}
};

class ClipboardTest : public UndoTest
{
protected:
    // The base setup runs first so the document exists; then the memory clipboard is installed,
    // the shell attached and the document's format registered, so format matches the id the
    // document uses.
    void SetUp() override
    {
        UndoTest::SetUp();
        SetClipboard(&clipboard);
        doc->SetShell(&shell);
        format = clipboard.RegisterFormat(CZNEDITORDoc::kClipboardFormat);
    }
    // The memory clipboard is detached before the base teardown, so no later code reaches the
    // clipboard member after this fixture has gone.
    void TearDown() override
    {
        SetClipboard(nullptr);
        UndoTest::TearDown();
    }

    // Clears the band first, so the selection holds only the given brushes, added in the given
    // order; selecting one member of a group brings the group's other members in too.
    void Select(const std::vector<ZNBRUSH *> &brushes)
    {
        Band()->Clear(1, 0);
        for (ZNBRUSH *b : brushes) {
            const ZNSELECTIONENTRY e = EntryOf(b);
            Band()->AddToSelection(&e, 1, 0);
        }
    }
    // An empty vector means the clipboard holds nothing in the document's format.
    std::vector<BYTE> Block() const { return clipboard.Get(format); }
    // Builds a block as Copy writes it: a 4-byte little-endian length word, then the image; an
    // image of 100 bytes gives a 104-byte block whose first word reads 100.
    static std::vector<BYTE> BlockOf(const IwfBytes &image)
    {
        std::vector<BYTE> block(4 + image.size());
        ZnPutU32LE(block.data(), static_cast<DWORD>(image.size()));
        std::copy(image.begin(), image.end(), block.begin() + 4);
        return block;
    }
    // Centre of the box returned by GetBoundingBox(1); a box from (5,15,25) to (15,25,35) gives
    // (10,20,30).
    static D3DXVECTOR3 Centre(ZNBRUSH *b)
    {
        const ZNBBOX box = b->GetBoundingBox(1);
        return (box.Min + box.Max) * 0.5f;
    }
    // After a removal from Boxes(3) whose first two are a group: Undo brings both back at their
    // centres, grouped again.
    void ExpectUndoBringsBackThePair(const D3DXVECTOR3 &first, const D3DXVECTOR3 &second)
    {
        // A single Undo must bring back both removed members, not just the one that was selected.
        ASSERT_EQ(doc->OnEditUndo(), 1);
        const std::vector<ZNBRUSH *> listed = Listed();
        // Boxes(3) gave three brushes; after the removal only the third was left, so three here
        // means the pair came back.
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(Centre(listed[0]), first);
        EXPECT_EQ(Centre(listed[1]), second);
        ASSERT_NE(listed[0]->GetParent(), nullptr);
        // Both brushes share one non-null parent, so the group was rebuilt around them rather than
        // just the brushes restored.
        EXPECT_EQ(listed[0]->GetParent(), listed[1]->GetParent());
    }
    // Texts of every message the reporter logged, in order, so tests can compare the whole list
    // against one expected message or none.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto &e : reporter.Entries())
            out.push_back(e.text);
        return out;
    }

    CZNMemoryClipboard clipboard;
    ActiveViewShell shell;
    UINT format = 0;
};

} // namespace

TEST_F(ClipboardTest, CopyPutsLengthWordAndImageOfTheSelection)
{
    std::vector<ZNBRUSH *> boxes = Boxes(3);
    // The group joins the first and third boxes, so selecting the first also selects the third.
    GroupOf({boxes[0], boxes[2]}, "Pair");
    // Selecting box 1 and box 0 gives three entries, since box 0's group brings box 2 along.
    Select({boxes[1], boxes[0]});
    doc->SetModifiedFlag(FALSE);

    ASSERT_EQ(doc->OnEditCopy(), 1);
    const std::vector<BYTE> block = Block();
    ASSERT_GE(block.size(), 4u);
    // The length word must equal the bytes that follow it: a 204-byte block must start with 200.
    EXPECT_EQ(ZnGetU32LE(block.data()), block.size() - 4);

    // The image is the scene writer's of the band's entries (the group brings its members).
    std::vector<ZNSELECTIONENTRY> entries;
    Band()->GetEntries(entries);
    EXPECT_EQ(entries.size(), 3u);
    CZNMemoryStreamIO stream;
    stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
    CZNIWFScene scene(CZNEDITORDoc::SceneContext(false));
    // The same entries written by a fresh scene writer must give exactly the bytes after the
    // length word.
    scene.SaveObjects(stream, entries, IWFSAVE_ALL, nullptr);
    EXPECT_EQ(IwfBytes(block.begin() + 4, block.end()), IwfStreamBytes(stream));

    // Copy opens the clipboard once and closes it once, leaving it closed.
    EXPECT_EQ(clipboard.m_Opens, 1);
    EXPECT_EQ(clipboard.m_Closes, 1);
    EXPECT_EQ(Listed(), boxes);
    EXPECT_EQ(Band()->GetEntryCount(), 3u);
    // Copy writes no undo record, leaves the scene and selection as they were and does not mark
    // the document modified.
    EXPECT_EQ(RecordCount(), 0u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ClipboardTest, CopyWithNothingOrOnlyTheCameraOrFacesDoesNothing)
{
    ZNBRUSH *box = Box({0, 0, 0}, {1, 1, 1});
    // With an empty band Copy returns 0.
    EXPECT_EQ(doc->OnEditCopy(), 0);
    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    ZNSELECTIONENTRY face;
    face.Type = ZNSELECT_FACE;
    face.Object = reinterpret_cast<uintptr_t>(box);
    ASSERT_EQ(Band()->AddToSelection(&face, 1, 0), 1);
    // A face band holds no objects, so Copy again returns 0 and never opens the clipboard.
    EXPECT_EQ(doc->OnEditCopy(), 0);
    EXPECT_FALSE(clipboard.Holds(format));
    EXPECT_EQ(clipboard.m_Opens, 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ClipboardTest, RoundTripThroughTheSystemClipboard)
{
    // Sets up the GUI application before the real clipboard is used.
    ZnGuiApp();
    // Removing the memory clipboard makes Copy and Paste go through the system clipboard.
    SetClipboard(nullptr);
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    Select(boxes);
    ASSERT_EQ(doc->OnEditCopy(), 1);
    // After a successful Copy, id 57637 is enabled because the clipboard now holds the document's
    // format.
    EXPECT_TRUE(doc->IsClipboardCommandEnabled(57637));
    const IwfBytes before = SceneImage();

    ASSERT_EQ(doc->OnEditPaste(), 1);
    const std::vector<ZNBRUSH *> listed = Listed();
    ASSERT_EQ(listed.size(), 4u);
    // No active view: the pasted pair is centred on the origin, the two keeping their distance.
    const ZNBBOX a = listed[2]->GetBoundingBox(1), b = listed[3]->GetBoundingBox(1);
    EXPECT_NEAR((std::min(a.Min.x, b.Min.x) + std::max(a.Max.x, b.Max.x)) * 0.5f, 0.0f, 1e-4);
    EXPECT_NEAR((std::min(a.Min.y, b.Min.y) + std::max(a.Max.y, b.Max.y)) * 0.5f, 0.0f, 1e-4);
    // Paste moves the pair as a whole: the offset between the two pasted centres equals the offset
    // between the originals.
    const D3DXVECTOR3 apart = Centre(listed[3]) - Centre(listed[2]), was = Centre(listed[1]) - Centre(listed[0]);
    EXPECT_NEAR(apart.x, was.x, 1e-4);
    EXPECT_NEAR(apart.y, was.y, 1e-4);
    // One Undo removes both pasted brushes and gives back the scene byte for byte.
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(SceneImage(), before);
}

namespace
{
struct TargetCase {
    const char *name;
    // Values 0, 1 and 2 are passed as the 2D view type to SetViewType.
    int view; // 0..2 a 2D view of that type, 3 the 3D view, -1 none
    D3DXVECTOR3 expected;
};
} // namespace

class PasteTargetTest : public ClipboardTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(PasteTargetTest, PastedCentreLandsOnTheActive2DView)
{
    // A box whose centre is (10, 20, 30).
    ZNBRUSH *box = Box({5, 15, 25}, {15, 25, 35});
    Select({box});
    ASSERT_EQ(doc->OnEditCopy(), 1);

    // Each 2D view shows world (100, 300, 200) in its middle on its two axes.
    CZN2DView flat;
    PerspectiveView perspective;
    const TargetCase &c = GetParam();
    // Each 2D view gets the same size and zoom, and is centred so world (100, 300, 200) sits in
    // its middle.
    if (c.view >= 0 && c.view < 3) {
        flat.SetViewType(static_cast<WORD>(c.view));
        flat.SetClientSize(301, 200);
        flat.SetZoom(2.0f);
        const D3DXVECTOR3 world(100, 300, 200);
        // The centre is given in view coordinates, so the world point is first mapped through
        // WorldToView.
        flat.SetCentre(flat.WorldToView(world).x, flat.WorldToView(world).y);
        // Cases 3 and -1 leave the flat view unused; case -1 also leaves the active view null.
        shell.active = &flat;
    } else if (c.view == 3) {
        shell.active = &perspective;
    }
    ASSERT_EQ(doc->OnEditPaste(), 1);
    ZNBRUSH *pasted = doc->GetLastBrush();
    ASSERT_NE(pasted, box);
    const D3DXVECTOR3 centre = Centre(pasted);
    // Only the two axes the view shows move to the view centre; the third keeps the box's own
    // value. Top gives (100, 20, 200) with y kept at 20, Right (10, 300, 200) with x kept at 10,
    // Front (100, 300, 30) with z kept at 30.
    EXPECT_NEAR(centre.x, c.expected.x, 1e-3);
    EXPECT_NEAR(centre.y, c.expected.y, 1e-3);
    EXPECT_NEAR(centre.z, c.expected.z, 1e-3);
    // The stored bounds must move with the brush, not keep the copied position.
    EXPECT_EQ(pasted->m_Bounds.Min, pasted->GetBoundingBox(1).Min) << "the stored box follows the move";
    // The band pivot lands on the pasted centre, checked here on x.
    EXPECT_NEAR(Band()->GetPivot().x, c.expected.x, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Views, PasteTargetTest,
                         ::testing::Values(TargetCase{"Top", 0, {100, 20, 200}}, TargetCase{"Right", 1, {10, 300, 200}},
                                           TargetCase{"Front", 2, {100, 300, 30}}, TargetCase{"Perspective", 3, {0, 0, 0}},
                                           TargetCase{"None", -1, {0, 0, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, PasteSelectsExactlyThePastedObjectsAndOneUndoRemovesThem)
{
    std::vector<ZNBRUSH *> boxes = Boxes(3);
    // An overlay is copied along with two of the three boxes, so the paste must bring a new
    // overlay too.
    CZNOverlay *overlay = doc->NewOverlay({0, 0, 0});
    ZNSELECTIONENTRY o;
    o.Type = ZNSELECT_OVERLAY;
    o.Object = reinterpret_cast<uintptr_t>(overlay);
    Select({boxes[0], boxes[2]});
    ASSERT_EQ(Band()->AddToSelection(&o, 1, 0), 1);
    ASSERT_EQ(doc->OnEditCopy(), 1);
    doc->SetModifiedFlag(FALSE);
    const IwfBytes before = SceneImage();

    ASSERT_EQ(doc->OnEditPaste(), 1);
    const std::vector<ZNBRUSH *> listed = Listed();
    ASSERT_EQ(listed.size(), 5u);
    ASSERT_NE(doc->GetLastOverlay(), overlay);
    // Expected order of the band after Paste: the two pasted brushes as the fourth and fifth
    // listed, then the new overlay.
    std::vector<uintptr_t> selected, expected = {reinterpret_cast<uintptr_t>(listed[3]),
                                                 reinterpret_cast<uintptr_t>(listed[4]),
                                                 reinterpret_cast<uintptr_t>(doc->GetLastOverlay())};
    for (const ZNSELECTIONENTRY &e : Band()->Entries())
        selected.push_back(e.Object);
    EXPECT_EQ(selected, expected);
    // Paste leaves the band in objects mode, and none of the originals stays selected.
    EXPECT_EQ(Band()->GetBandMode(), ZNBAND_OBJECTS);
    for (ZNBRUSH *b : boxes)
        EXPECT_FALSE(b->IsBrushSelected());
    EXPECT_FALSE(overlay->IsSelected());
    EXPECT_TRUE(doc->GetLastOverlay()->IsSelected());
    EXPECT_TRUE(doc->IsModified());
    // The whole paste is one undo record named "Paste Objects".
    ASSERT_EQ(RecordCount(), 1u);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Paste Objects");
    EXPECT_EQ(shell.treeRebuilds, 1);
    EXPECT_EQ(shell.materialRefreshes, 1);

    // Twice gives two sets.
    ASSERT_EQ(doc->OnEditPaste(), 1);
    EXPECT_EQ(Listed().size(), 7u);
    EXPECT_EQ(Band()->GetEntryCount(), 3u);
    EXPECT_EQ(RecordCount(), 2u);

    // One Undo per paste; after both, the scene, the brush list and the last overlay are as they
    // were before the first paste.
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(SceneImage(), before);
    EXPECT_EQ(Listed(), boxes);
    EXPECT_EQ(doc->GetLastOverlay(), overlay);
}

TEST_F(ClipboardTest, PastedGroupIsSelectedWhole)
{
    // Copying a single member of a two-brush group copies the whole group.
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    GroupOf({boxes[0], boxes[1]}, "Pair");
    Select({boxes[0]});
    ASSERT_EQ(doc->OnEditCopy(), 1);
    ASSERT_EQ(doc->OnEditPaste(), 1);
    const std::vector<ZNBRUSH *> listed = Listed();
    ASSERT_EQ(listed.size(), 4u);
    ASSERT_NE(listed[2]->GetParent(), nullptr);
    EXPECT_EQ(listed[2]->GetParent(), listed[3]->GetParent());
    // The pasted pair gets its own new group, not the original's, and both pasted brushes are
    // selected.
    EXPECT_NE(listed[2]->GetParent(), boxes[0]->GetParent());
    EXPECT_EQ(Band()->GetEntryCount(), 2u);
}

TEST_F(ClipboardTest, AGroupWithoutObjectsIsLeftOutOfThePasteAndUndoLeavesNothing)
{
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    GroupOf({boxes[0]}, "One");
    Select({boxes[0]});
    ASSERT_EQ(doc->OnEditCopy(), 1);
    // Kept so the copied block can be parsed, changed and put back as damaged-but-readable data.
    const std::vector<BYTE> good = Block();
    // The copied group gains a nested branch of empty groups, and a group of an empty group
    // (not reached through any pasted object) follows it.
    std::vector<IwfNode> top = IwfParse(IwfBytes(good.begin() + 4, good.end()));
    // The first top-level chunk with id 0x10 is taken as the copied group whose tree is extended.
    const auto group = std::find_if(top.begin(), top.end(), [](const IwfNode &n) { return n.id == 0x10; });
    ASSERT_NE(group, top.end());
    const IwfNode empty = IwfChunk(0x10, IwfBody().U8(5).Str("Empty").bytes);
    group->children.push_back(IwfChunk(0x10, IwfBody().U8(6).Str("Branch").bytes, {empty}));
    // Another chunk is appended at top level holding only an empty child, so no pasted object
    // leads to it.
    top.push_back(IwfChunk(0x10, IwfBody().U8(4).Str("Lost").bytes, {empty}));
    // The changed image is put back with a new length word, so the block is well formed.
    clipboard.Put(format, BlockOf(IwfBuild(top)));
    const IwfBytes before = SceneImage();

    ASSERT_EQ(doc->OnEditPaste(), 1);
    const std::vector<ZNBRUSH *> listed = Listed();
    // Only one brush was pasted, so the list grows from two to three.
    ASSERT_EQ(listed.size(), 3u);
    const CZNGROUP *pasted = listed[2]->GetParent();
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, boxes[0]->GetParent());
    EXPECT_STREQ(pasted->GetName(), "One");
    // Two children: the pasted brush and the empty branch, which stays inside the tree it was
    // copied in.
    EXPECT_EQ(pasted->GetChildCount(), 2u) << "the empty branch goes with its tree";
    // The pasted group has no parent, so the unreached top-level chunk was not attached above it.
    EXPECT_EQ(pasted->GetParent(), nullptr);
    // Undo deletes the pasted brush and its group with it (LeakSanitizer checks no group stays).
    EXPECT_EQ(doc->OnEditUndo(), 1);
    EXPECT_EQ(SceneImage(), before);
    EXPECT_EQ(Listed(), boxes);
}

namespace
{
struct MaterialCase {
    const char *name;
    int materials;
    const char *text;
};
} // namespace

class PasteMaterialTest : public ClipboardTest, public ::testing::WithParamInterface<MaterialCase>
{
};

TEST_P(PasteMaterialTest, MissingMaterialsAreAddedAndReported)
{
    const MaterialCase &c = GetParam();
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    // The first material is shared by both boxes in case One; in case Two the second box gets its
    // own.
    const LONG first = AddMaterial("Stone0", 0.5f);
    boxes[0]->SetMaterial(first);
    boxes[1]->SetMaterial(c.materials == 2 ? AddMaterial("Stone1", 0.75f) : first);
    Select(boxes);
    ASSERT_EQ(doc->OnEditCopy(), 1);
    Band()->Clear(1, 0);
    // Deleting both boxes and trimming the list drops the materials; TrimMaterialList returns the
    // count left, taken as the built-in count.
    for (ZNBRUSH *b : boxes)
        doc->DeleteBrush(b);
    const DWORD builtIn = GetEditorApp()->Get3D()->TrimMaterialList();

    ASSERT_EQ(doc->OnEditPaste(), 1);
    // Paste adds back each missing material once: one for case One, two for case Two, even though
    // both boxes used one in case One.
    EXPECT_EQ(Materials()->GetElementCount(), builtIn + c.materials);
    ASSERT_EQ(reporter.Entries().size(), 1u);
    EXPECT_EQ(reporter.Entries()[0].text, c.text);
    // One information message, worded for singular or plural by the count.
    EXPECT_EQ(reporter.Entries()[0].type, unsigned(MB_ICONINFORMATION));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PasteMaterialTest,
    ::testing::Values(MaterialCase{"One", 1,
                                   "Info : 1 non-existant material utilised by the data stored within the clipboard\r\n"
                                   "has been automatically added to the scene."},
                      MaterialCase{"Two", 2,
                                   "Info : 2 non-existant materials utilised by the data stored within the clipboard\r\n"
                                   "have been automatically added to the scene."}),
    [](const auto &info) { return std::string(info.param.name); });

namespace
{
enum FailStep { kOpen, kEmpty, kSet, kGet };
struct FailureCase {
    const char *name;
    bool paste;
    FailStep step;
    const char *text;
};
} // namespace

class ClipboardFailureTest : public ClipboardTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ClipboardFailureTest, EachFailureHasItsTextAndClosesTheClipboard)
{
    const FailureCase &c = GetParam();
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    Select({boxes[1]});
    ASSERT_EQ(doc->OnEditCopy(), 1);
    const std::vector<BYTE> good = Block();
    doc->SetModifiedFlag(FALSE);

    // Only the step named by the case fails; the other steps of the memory clipboard work.
    clipboard.m_FailOpen = c.step == kOpen;
    clipboard.m_FailEmpty = c.step == kEmpty;
    clipboard.m_FailSet = c.step == kSet;
    clipboard.m_FailGet = c.step == kGet;
    // Copy runs again over the same selection, or Paste reads the good block; either way the
    // failure makes it return 0.
    EXPECT_EQ(c.paste ? doc->OnEditPaste() : doc->OnEditCopy(), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.text});
    // Whatever step fails, the clipboard ends closed with as many closes as opens.
    EXPECT_FALSE(clipboard.IsOpen());
    EXPECT_EQ(clipboard.m_Opens, clipboard.m_Closes);
    // Only a clipboard that was emptied loses what it held.
    EXPECT_EQ(Block(), c.step == kSet ? std::vector<BYTE>() : good);
    EXPECT_EQ(Listed(), boxes);
    // A failed paste adds no brushes, no record and no modified flag, and the single selected
    // entry remains.
    EXPECT_EQ(RecordCount(), 0u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ClipboardFailureTest,
    ::testing::Values(FailureCase{"CopyOpen", false, kOpen, "Cannot open the Clipboard"},
                      FailureCase{"CopyEmpty", false, kEmpty, "Cannot empty the Clipboard"},
                      FailureCase{"CopySet", false, kSet, "Unable to set Clipboard data"},
                      FailureCase{"PasteOpen", true, kOpen, "Cannot open the Clipboard"},
                      FailureCase{"PasteGet", true, kGet, "Unable to get Clipboard data"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, PasteWithoutTheFormatDoesNothingSilently)
{
    Boxes(1);
    // Data in another format alone makes Paste return 0 without opening the clipboard or showing
    // any message.
    clipboard.Put(clipboard.RegisterFormat("Some Other Format"), {1, 2, 3, 4});
    EXPECT_EQ(doc->OnEditPaste(), 0);
    EXPECT_EQ(clipboard.m_Opens, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Listed().size(), 1u);
}

namespace
{
// A damaged block made from a good one.
struct DamageCase {
    const char *name;
    std::vector<BYTE> (*damage)(const std::vector<BYTE> &good);
};

std::vector<BYTE> ShortBlock(const std::vector<BYTE> &good)
{
    // Three bytes, too few to hold the 4-byte length word.
    return std::vector<BYTE>(good.begin(), good.begin() + 3);
}
std::vector<BYTE> LengthBeyondBlock(const std::vector<BYTE> &good)
{
    std::vector<BYTE> block = good;
    // The word claims one byte more than the image has: a 104-byte block carries 100 image bytes
    // but says 101.
    ZnPutU32LE(block.data(), static_cast<DWORD>(good.size() - 3));
    return block;
}
std::vector<BYTE> HugeLength(const std::vector<BYTE> &good)
{
    std::vector<BYTE> block = good;
    // A length far beyond any block size.
    ZnPutU32LE(block.data(), 0xFFFFFFFFu);
    return block;
}
// The image cut off before its end, with a length word that says so.
std::vector<BYTE> TruncatedImage(const std::vector<BYTE> &good)
{
    // Two thirds of the block with a matching word: a 104-byte block becomes 69 bytes whose word
    // says 65.
    std::vector<BYTE> block(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 2 / 3));
    ZnPutU32LE(block.data(), static_cast<DWORD>(block.size() - 4));
    return block;
}
// Two meshes whose vertex blocks claim vertices under a mask naming no field.
std::vector<BYTE> VerticesWithoutFields(const std::vector<BYTE> &)
{
    // A well-formed image whose only content is the two meshes, so the damage lies in their vertex
    // data, not the framing.
    const IwfBytes image = IwfBuild({IwfSignature(), IwfMeshOfFieldlessVertices(100), IwfMeshOfFieldlessVertices(100)});
    std::vector<BYTE> block(4);
    ZnPutU32LE(block.data(), static_cast<DWORD>(image.size()));
    block.insert(block.end(), image.begin(), image.end());
    return block;
}
std::vector<BYTE> EmptyImage(const std::vector<BYTE> &)
{
    // A length word of zero with no image after it.
    return {0, 0, 0, 0};
}
} // namespace

class DamagedPasteTest : public ClipboardTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedPasteTest, ChangesNothing)
{
    // Two boxes with materials the scene no longer has, so a partial read would add some.
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    boxes[0]->SetMaterial(AddMaterial("Brick", 0.25f));
    boxes[1]->SetMaterial(AddMaterial("Slate", 0.75f));
    Select(boxes);
    ASSERT_EQ(doc->OnEditCopy(), 1);
    const std::vector<BYTE> good = Block();
    // Materials are cleared from the boxes and the list trimmed, so the copied materials are
    // missing and a partial read would add them.
    for (ZNBRUSH *b : boxes)
        b->SetMaterial(0);
    GetEditorApp()->Get3D()->TrimMaterialList();
    const DWORD materials = Materials()->GetElementCount();
    doc->SetModifiedFlag(FALSE);
    const IwfBytes before = SceneImage();

    // Each damaged block goes in under the document's own format, so Paste reads it rather than
    // skipping it silently.
    clipboard.Put(format, GetParam().damage(good));
    EXPECT_EQ(doc->OnEditPaste(), 0);
    // Every kind of damage gets the same text as a failed read.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to get Clipboard data"});
    EXPECT_EQ(Listed(), boxes);
    EXPECT_EQ(SceneImage(), before);
    EXPECT_EQ(Band()->GetEntryCount(), 2u) << "the selection stays";
    EXPECT_EQ(RecordCount(), 0u);
    EXPECT_FALSE(doc->IsModified());
    // The material count proves no part of the damaged image was applied.
    EXPECT_EQ(Materials()->GetElementCount(), materials);
    EXPECT_FALSE(clipboard.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Blocks, DamagedPasteTest,
                         ::testing::Values(DamageCase{"ShortBlock", ShortBlock},
                                           DamageCase{"LengthBeyondBlock", LengthBeyondBlock},
                                           DamageCase{"HugeLength", HugeLength},
                                           DamageCase{"TruncatedImage", TruncatedImage},
                                           DamageCase{"EmptyImage", EmptyImage},
                                           DamageCase{"VerticesWithoutFields", VerticesWithoutFields}),
                         [](const auto &info) { return std::string(info.param.name); });

// Select All and the enable rules.

namespace
{
struct SelectAllCase {
    const char *name;
    ZNEDITMODE mode;
    bool withObjects;
    DWORD bandMode;
    DWORD entries;
};
} // namespace

class SelectAllTest : public ClipboardTest, public ::testing::WithParamInterface<SelectAllCase>
{
};

TEST_P(SelectAllTest, SelectsWhatTheEditModeCanSelect)
{
    const SelectAllCase &c = GetParam();
    CZNOverlay *overlay = nullptr;
    if (c.withObjects) {
        Boxes(2);
        // An overlay over the first box picks up the faces inside it.
        overlay = doc->NewOverlay({0.5f, 0.5f, 0.5f});
        overlay->Rebuild();
        ASSERT_GT(overlay->GetFaceCount(), 0u);
    }
    GetEditorApp()->SetEditMode(c.mode);
    // Set before Select All so the test can see that Select All clears it.
    Band()->SetPlacementFlag(1);
    // Id 57642 is enabled only when the mode has something to select.
    EXPECT_EQ(doc->IsClipboardCommandEnabled(57642), c.withObjects);

    EXPECT_EQ(doc->OnEditSelectAll(), 1);
    // In overlay mode the entry count is the overlay's face count; otherwise the case's count: 3
    // is two boxes and the overlay, 12 is six faces per box over two boxes, 48 is four vertices
    // per face over those 12 faces.
    const DWORD expected = c.mode == ZNEDITMODE_OVERLAY && overlay ? overlay->GetFaceCount() : c.entries;
    EXPECT_EQ(Band()->GetEntryCount(), expected);
    EXPECT_EQ(Band()->GetBandMode(), c.withObjects ? c.bandMode : DWORD(ZNBAND_EMPTY));
    // Select All writes no undo record.
    EXPECT_EQ(Band()->GetPlacementFlag(), 0);
    EXPECT_EQ(RecordCount(), 0u);
    if (c.withObjects && c.mode == ZNEDITMODE_BRUSH) {
        EXPECT_TRUE(overlay->IsSelected());
    }
    if (c.withObjects && c.mode == ZNEDITMODE_VERTEX) {
        EXPECT_TRUE(doc->GetBrushList()->GetFace(5)->IsVertexSelected(3));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SelectAllTest,
    ::testing::Values(SelectAllCase{"Objects", ZNEDITMODE_BRUSH, true, ZNBAND_OBJECTS, 3},
                      SelectAllCase{"Faces", ZNEDITMODE_FACE, true, ZNBAND_FACES, 12},
                      SelectAllCase{"Vertices", ZNEDITMODE_VERTEX, true, ZNBAND_VERTICES, 48},
                      SelectAllCase{"OverlayFaces", ZNEDITMODE_OVERLAY, true, ZNBAND_OVERLAYFACES, 0},
                      SelectAllCase{"ObjectsEmpty", ZNEDITMODE_BRUSH, false, ZNBAND_EMPTY, 0},
                      SelectAllCase{"VerticesEmpty", ZNEDITMODE_VERTEX, false, ZNBAND_EMPTY, 0},
                      SelectAllCase{"OverlayFacesEmpty", ZNEDITMODE_OVERLAY, false, ZNBAND_EMPTY, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, SelectAllEnableRuleFollowsTheListsOfTheMode)
{
    // Face modes need a brush; overlay mode an overlay; objects mode either.
    doc->NewOverlay({0, 0, 0});
    const std::pair<ZNEDITMODE, bool> withOverlayOnly[] = {
        {ZNEDITMODE_BRUSH, true}, {ZNEDITMODE_FACE, false}, {ZNEDITMODE_VERTEX, false}, {ZNEDITMODE_OVERLAY, true}};
    // Only the overlay exists: objects and overlay modes enable 57642, face and vertex modes do
    // not.
    for (auto [mode, enabled] : withOverlayOnly) {
        GetEditorApp()->SetEditMode(mode);
        EXPECT_EQ(doc->IsClipboardCommandEnabled(57642), enabled) << mode;
    }
}

TEST_F(ClipboardTest, CutAndCopyNeedAnObjectsBandPasteTheFormat)
{
    ZNBRUSH *box = Box({0, 0, 0}, {1, 1, 1});
    // With no selection both 57635 and 57634 are disabled, and 57637 too, since the clipboard is
    // empty.
    for (UINT id : {57635u, 57634u})
        EXPECT_FALSE(doc->IsClipboardCommandEnabled(id));
    EXPECT_FALSE(doc->IsClipboardCommandEnabled(57637));

    GetEditorApp()->SetEditMode(ZNEDITMODE_FACE);
    ZNSELECTIONENTRY face;
    face.Type = ZNSELECT_FACE;
    face.Object = reinterpret_cast<uintptr_t>(box);
    // A face band still leaves both disabled: only an objects band enables them.
    ASSERT_EQ(Band()->AddToSelection(&face, 1, 0), 1);
    for (UINT id : {57635u, 57634u})
        EXPECT_FALSE(doc->IsClipboardCommandEnabled(id));

    GetEditorApp()->SetEditMode(ZNEDITMODE_BRUSH);
    Select({box});
    for (UINT id : {57635u, 57634u})
        EXPECT_TRUE(doc->IsClipboardCommandEnabled(id));

    // Data in another format does not enable 57637; only the document's format does.
    clipboard.Put(clipboard.RegisterFormat("Some Other Format"), {1});
    EXPECT_FALSE(doc->IsClipboardCommandEnabled(57637));
    ASSERT_EQ(doc->OnEditCopy(), 1);
    EXPECT_TRUE(doc->IsClipboardCommandEnabled(57637));
    // An id outside this set of commands reports disabled.
    EXPECT_FALSE(doc->IsClipboardCommandEnabled(57643)) << "not a clipboard command";
}

// Cut copies, then removes the selection as one level; Undo brings positions and group back.
TEST_F(ClipboardTest, CutThenUndoBringsPositionsAndGroupBack)
{
    std::vector<ZNBRUSH *> boxes = Boxes(3);
    GroupOf({boxes[0], boxes[1]}, "Pair");
    const D3DXVECTOR3 first = Centre(boxes[0]), second = Centre(boxes[1]);
    Select({boxes[0]});
    // The selected box's group comes too, so Cut removes both members and leaves one brush, as one
    // "Cut Selected" level.
    ASSERT_EQ(doc->OnEditCut(), 1);
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Band()->GetEntryCount(), 0u);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_NE(doc->GetUndoList(), nullptr);
    EXPECT_STREQ(doc->GetUndoList()->Description, "Cut Selected");
    // More than the length word was written, so Cut copied before it removed.
    EXPECT_GT(Block().size(), 4u);

    ExpectUndoBringsBackThePair(first, second);
}

TEST_F(ClipboardTest, CutWhoseCopyFailsRemovesNothing)
{
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    Select({boxes[0]});
    // The copy step fails, so Cut returns 0 and leaves the brushes, the selection and the records
    // untouched.
    clipboard.m_FailSet = true;
    EXPECT_EQ(doc->OnEditCut(), 0);
    EXPECT_EQ(Listed(), boxes);
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(RecordCount(), 0u);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to set Clipboard data"});
}

TEST_F(ClipboardTest, DeleteAnsweredNoChangesNothing)
{
    std::vector<ZNBRUSH *> boxes = Boxes(2);
    Select({boxes[0]});
    doc->SetModifiedFlag(FALSE);
    // The queued answer replies to the confirmation Delete asks before it removes anything.
    reporter.QueueAnswer(IDNO);
    EXPECT_EQ(doc->OnEditDelete(), 0);
    ASSERT_EQ(reporter.Entries().size(), 1u);
    // The question text is compared exactly, so any change to its wording breaks this test.
    EXPECT_EQ(reporter.Entries()[0].text,
              " This will permenantly REMOVE the selected brushes from the scene.\n Are you sure you wish to continue");
    EXPECT_EQ(reporter.Entries()[0].type, unsigned(MB_YESNO));
    EXPECT_EQ(Listed(), boxes);
    EXPECT_EQ(Band()->GetEntryCount(), 1u);
    EXPECT_EQ(RecordCount(), 0u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(shell.treeRebuilds, 0);
}

// Delete leaves the clipboard alone, removes the selection as one "Delete Objects" level and
// tells the window to rebuild its scene tree; Undo brings positions and group back.
TEST_F(ClipboardTest, DeleteRemovesTheSelectionAsOneLevelThatUndoBringsBack)
{
    std::vector<ZNBRUSH *> boxes = Boxes(3);
    GroupOf({boxes[0], boxes[1]}, "Pair");
    const D3DXVECTOR3 first = Centre(boxes[0]), second = Centre(boxes[1]);
    Select({boxes[0]});
    doc->SetModifiedFlag(FALSE);
    reporter.QueueAnswer(IDYES);
    // With Yes both members of the selected group go, leaving only the third box.
    ASSERT_EQ(doc->OnEditDelete(), 1);
    EXPECT_EQ(Listed(), std::vector<ZNBRUSH *>{boxes[2]});
    EXPECT_EQ(Band()->GetEntryCount(), 0u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(RecordCount(), 1u);
    ASSERT_NE(doc->GetUndoList(), nullptr);
    // The single level is of type ZNUNDO_REMOVE, named "Delete Objects".
    EXPECT_EQ(doc->GetUndoList()->Type, DWORD(ZNUNDO_REMOVE));
    EXPECT_STREQ(doc->GetUndoList()->Description, "Delete Objects");
    EXPECT_EQ(shell.treeRebuilds, 1);
    // Only the confirmation question is logged; no message comes from writing the level.
    EXPECT_EQ(Messages().size(), 1u) << "only the question: the level was written";
    EXPECT_TRUE(Block().empty()) << "the clipboard is not touched";

    ExpectUndoBringsBackThePair(first, second);
}
