/*
 * Exercises the brush as a container of faces: construction and copying, adding, attaching,
 * detaching and deleting faces, vertex and full snapshots, and membership in nested groups. Each
 * test builds brushes on the stack, directly or through the shape helpers, calls the brush's
 * methods and checks face counts, face identity and vertex positions read through Positions.
 * Groups are created with new and never deleted by the tests; each test ends by calling
 * FreeFromParent on its brushes, which the assertions show removes every group left empty, up to
 * the root.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "scene/brush.h"
#include "scene/group.h"
#include "scene/object_type.h"
#include "support/shapes.h"

namespace
{

// Allocates strlen + 1 chars so the terminator fits, then copies text in, giving m_Name a heap
// string of its own; the test does not free it afterwards.
char *NewName(const char *text)
{
    char *name = new char[std::strlen(text) + 1];
    std::strcpy(name, text);
    return name;
}

// Builds an identity matrix to compare with the transform of a new brush.
D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Flattens every vertex of every face, face by face and vertex by vertex in index order, so two
// brushes compare equal only when face order and vertex order match as well as coordinates.
std::vector<D3DXVECTOR3> Positions(ZNBRUSH &brush)
{
    std::vector<D3DXVECTOR3> out;
    for (DWORD i = 0; i < brush.GetFaceCount(); ++i)
        for (short j = 0; j < brush.GetFace(i)->GetVertexCount(); ++j)
            out.push_back(brush.GetFace(i)->GetVector(j));
    return out;
}

} // namespace

// A default brush has no faces, links, name or flags and an identity transform, and GetFace on an
// empty brush returns null instead of indexing.
TEST(BrushModel, NewBrushIsEmpty)
{
    ZNBRUSH brush;
    EXPECT_EQ(GetObjectType(&brush), ZNOBJECT_BRUSH);
    EXPECT_EQ(brush.GetFaceCount(), 0u);
    EXPECT_EQ(brush.GetFaces(), nullptr);
    EXPECT_EQ(brush.GetFace(0), nullptr);
    EXPECT_EQ(brush.m_Next, nullptr);
    EXPECT_EQ(brush.GetParent(), nullptr);
    EXPECT_EQ(brush.m_Name, nullptr);
    EXPECT_EQ(brush.m_Flags, 0u);
    EXPECT_EQ(brush.IsBrushSelected(), 0);
    EXPECT_EQ(brush.IsCached(), 0);
    EXPECT_EQ(brush.m_Transform, Identity());
    EXPECT_EQ(brush.m_SharedFaceInfo.GetFaceIndexListCount(), 0u);

    // The stored box (argument 0) starts inverted at ±100000, while the box computed from the
    // faces (argument 1) comes back inverted at ±1000000 when there are no faces.
    ZNBBOX stored = brush.GetBoundingBox(0);
    EXPECT_EQ(stored.Min, D3DXVECTOR3(100000, 100000, 100000));
    EXPECT_EQ(stored.Max, D3DXVECTOR3(-100000, -100000, -100000));
    ZNBBOX computed = brush.GetBoundingBox(1);
    EXPECT_EQ(computed.Min, D3DXVECTOR3(1000000, 1000000, 1000000));
    EXPECT_EQ(computed.Max, D3DXVECTOR3(-1000000, -1000000, -1000000));
    // After GetBoundingBox(1), asking with 0 gives the ±1000000 values, so computing the box also
    // writes it into the stored box.
    EXPECT_EQ(brush.GetBoundingBox(0).Min, computed.Min);
}

// The copy constructor takes its source only when it is a brush: null, or an object whose type
// byte says otherwise, leaves an empty brush with its stored box still at the start values.
TEST(BrushModel, CopyConstructorTakesOnlyBrushes)
{
    ZNBRUSH fromNull(nullptr);
    EXPECT_EQ(fromNull.GetFaceCount(), 0u);

    // A group's first byte is 2: not a brush.
    CZNGROUP group;
    ZNBRUSH fromGroup(reinterpret_cast<ZNBRUSH *>(&group));
    EXPECT_EQ(fromGroup.GetFaceCount(), 0u);
    EXPECT_EQ(fromGroup.GetBoundingBox(0).Min, D3DXVECTOR3(100000, 100000, 100000));
}

// AddFaces(count, vertices) appends count faces of that many vertices and returns the index of the
// first new one, or -1 for a count of 0: 2 faces on an empty brush give 0, then 3 more give 2, for
// 5 in all.
TEST(BrushModel, AddFacesAppendsOrReportsMinusOne)
{
    ZNBRUSH brush;
    EXPECT_EQ(brush.AddFaces(0, 4), -1);
    EXPECT_EQ(brush.GetFaceCount(), 0u);
    EXPECT_EQ(brush.GetFaces(), nullptr);
    EXPECT_EQ(brush.AddFaces(2, 4), 0);
    EXPECT_EQ(brush.AddFaces(3, 0), 2);
    ASSERT_EQ(brush.GetFaceCount(), 5u);
    EXPECT_EQ(brush.GetFace(0)->GetVertexCount(), 4);
    // A face of zero vertices is accepted and counted like any other.
    EXPECT_EQ(brush.GetFace(4)->GetVertexCount(), 0);
    EXPECT_EQ(brush.GetFace(5), nullptr);

    // With a vertex count, AddFace appends one face and returns that face, which becomes index 5.
    ZNFACE *triangle = brush.AddFace(static_cast<short>(3));
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->GetVertexCount(), 3);
    EXPECT_EQ(brush.GetFace(5), triangle);
}

// AddFace(ZNFACE*) stores a new face copied from the argument, while AttachFace stores the pointer
// it is given and returns its index; the test never frees owned afterwards.
TEST(BrushModel, AddFaceCopiesAndAttachFaceTakesOwnership)
{
    ZNBRUSH brush;
    ZNFACE source(static_cast<short>(3));
    source.SetVertex(1, D3DXVECTOR3(1, 2, 3));
    source.m_UPos = 0.5f;
    ZNFACE *copy = brush.AddFace(&source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(copy->GetVector(1), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(copy->m_UPos, 0.5f);
    EXPECT_EQ(brush.AddFace(static_cast<ZNFACE *>(nullptr)), nullptr);
    EXPECT_EQ(brush.GetFaceCount(), 1u);

    // AttachFace refuses null, a pointer the brush already holds and a face whose type is
    // ZNOBJECT_OVERLAYFACE, returning -1 each time and leaving the count at 2.
    ZNFACE *owned = new ZNFACE(static_cast<short>(4));
    EXPECT_EQ(brush.AttachFace(owned), 1);
    EXPECT_EQ(brush.AttachFace(owned), -1); // a face is held once
    EXPECT_EQ(brush.AttachFace(nullptr), -1);
    ZNFACE overlayFace;
    overlayFace.m_ObjectType = ZNOBJECT_OVERLAYFACE;
    EXPECT_EQ(brush.AttachFace(&overlayFace), -1);
    EXPECT_EQ(brush.GetFaceCount(), 2u);

    // Many at once: all or none, with the same refusals.
    auto fresh = std::make_unique<ZNFACE>(static_cast<short>(3));
    ZNFACE *twice[2] = {fresh.get(), fresh.get()};
    // A batch naming one face twice, a face already held, a null or an overlay face is refused as
    // a whole; the count still reads 2 after all four attempts, so no good face of a refused batch
    // is kept.
    EXPECT_FALSE(brush.AttachFaces(twice, 2));
    ZNFACE *held[2] = {fresh.get(), owned};
    EXPECT_FALSE(brush.AttachFaces(held, 2));
    ZNFACE *withNull[2] = {fresh.get(), nullptr};
    EXPECT_FALSE(brush.AttachFaces(withNull, 2));
    ZNFACE *withOverlay[2] = {fresh.get(), &overlayFace};
    EXPECT_FALSE(brush.AttachFaces(withOverlay, 2));
    EXPECT_EQ(brush.GetFaceCount(), 2u);
    auto other = std::make_unique<ZNFACE>(static_cast<short>(5));
    ZNFACE *both[2] = {fresh.get(), other.get()};
    ASSERT_TRUE(brush.AttachFaces(both, 2));
    // The unique_ptrs let go only after AttachFaces succeeded, so a refused batch would still be
    // freed by them at scope end.
    fresh.release();
    other.release();
    ASSERT_EQ(brush.GetFaceCount(), 4u);
    EXPECT_EQ(brush.GetFace(2)->GetVertexCount(), 3);
    EXPECT_EQ(brush.GetFace(3)->GetVertexCount(), 5);
}

// DetachFace by index hands the face back and closes the gap, so later faces move down one; by
// pointer, DetachFace and DeleteFace return 1 when the face was found and 0 otherwise.
TEST(BrushModel, DetachAndDeleteKeepTheOrder)
{
    ZNBRUSH brush;
    ASSERT_EQ(brush.AddFaces(3, 3), 0);
    ZNFACE *a = brush.GetFace(0), *b = brush.GetFace(1), *c = brush.GetFace(2);

    // Index 3 is past the last of three faces: null, and the list is unchanged.
    EXPECT_EQ(brush.DetachFace(3u), nullptr);
    ZNFACE *detached = brush.DetachFace(1u);
    EXPECT_EQ(detached, b);
    ASSERT_EQ(brush.GetFaceCount(), 2u);
    EXPECT_EQ(brush.GetFace(0), a);
    EXPECT_EQ(brush.GetFace(1), c);
    EXPECT_EQ(brush.DetachFace(detached), 0); // no longer there
    // A detached face is the caller's, so the test deletes it.
    delete detached;

    ZNFACE stranger;
    EXPECT_EQ(brush.DeleteFace(&stranger), 0);
    EXPECT_EQ(brush.DeleteFace(a), 1);
    ASSERT_EQ(brush.GetFaceCount(), 1u);
    EXPECT_EQ(brush.GetFace(0), c);
    EXPECT_EQ(brush.DetachFace(c), 1);
    EXPECT_EQ(brush.GetFaceCount(), 0u);
    // Removing the last face drops the array too, back to the null of a new brush.
    EXPECT_EQ(brush.GetFaces(), nullptr);
    delete c;
}

TEST(BrushModel, CopyIsDeepAndKeepsItsOwnSnapshot)
{
    ZNBRUSH cube;
    ZnBuildBox(cube, {0, 0, 0}, {10, 10, 10});
    cube.m_Name = NewName("Cube01");
    cube.m_Flags = ZNBRUSH_DETAIL;
    cube.SelectBrush(1);
    cube.GetFace(2)->m_UPos = 3.0f;

    // The pointer constructor copies faces, name, flags, selection, transform, texture offsets and
    // the shared face info.
    ZNBRUSH copy(&cube);
    ASSERT_EQ(copy.GetFaceCount(), 6u);
    EXPECT_EQ(Positions(copy), Positions(cube));
    ASSERT_NE(copy.m_Name, nullptr);
    EXPECT_NE(copy.m_Name, cube.m_Name);
    EXPECT_STREQ(copy.m_Name, "Cube01");
    EXPECT_EQ(copy.m_Flags, ZNBRUSH_DETAIL);
    EXPECT_EQ(copy.IsBrushSelected(), 1);
    EXPECT_EQ(copy.m_Transform, cube.m_Transform);
    EXPECT_EQ(copy.GetBoundingBox(0).Max, D3DXVECTOR3(10, 10, 10));
    EXPECT_EQ(copy.GetFace(2)->m_UPos, 3.0f);
    EXPECT_EQ(copy.m_SharedFaceInfo.GetFaceIndexListCount(), cube.m_SharedFaceInfo.GetFaceIndexListCount());
    // No face pointer is shared with the source, so each face is a new allocation.
    for (DWORD i = 0; i < 6; ++i)
        EXPECT_NE(copy.GetFace(i), cube.GetFace(i));

    // Changing the copy leaves the source alone.
    D3DXVECTOR3 up(0, 5, 0);
    // Moving the copy by (0, 5, 0) leaves the source's first vertex at y = 0, so the vertex data
    // is not shared either.
    copy.MoveBrush(&up, 0);
    EXPECT_EQ(cube.GetFace(0)->GetVector(0).y, 0.0f);

    // Copying over a brush with another face count; the destination's snapshot stays its own.
    ZNBRUSH other;
    ZnBuildWedge(other, {0, 0, 0}, {4, 4, 4});
    other.Cache(ZNCACHE_FULL);
    // CopyBrush replaces the wedge's five faces with the cube's six while IsCached still reports
    // the wedge's own snapshot.
    other.CopyBrush(&cube);
    EXPECT_EQ(other.GetFaceCount(), 6u);
    EXPECT_EQ(other.IsCached(), 1);
    EXPECT_EQ(Positions(other), Positions(cube));

    ZNBRUSH assigned;
    // Assignment gives the same positions and its own copy of the name.
    assigned = cube;
    EXPECT_EQ(Positions(assigned), Positions(cube));
    EXPECT_STREQ(assigned.m_Name, "Cube01");
}

// A ZNCACHE_MOVE snapshot holds vertex positions: after every vertex is scaled by 3 and shifted by
// (1, 2, 3), restoring puts each one back to where it was.
TEST(BrushModel, VertexSnapshotRestoresVerticesOnly)
{
    ZNBRUSH cube;
    ZnBuildBox(cube, {0, 0, 0}, {10, 10, 10});
    const std::vector<D3DXVECTOR3> start = Positions(cube);

    cube.Cache(ZNCACHE_MOVE);
    EXPECT_EQ(cube.IsCached(), 1);
    for (DWORD i = 0; i < cube.GetFaceCount(); ++i) {
        ZNFACE *face = cube.GetFace(i);
        for (short j = 0; j < face->GetVertexCount(); ++j)
            face->SetVertex(j, face->GetVector(j) * 3.0f + D3DXVECTOR3(1, 2, 3));
        face->m_UPos = 7.0f;
    }
    cube.RestoreFromCache(ZNCACHE_MOVE);
    EXPECT_EQ(Positions(cube), start);
    EXPECT_EQ(cube.GetFace(0)->m_UPos, 7.0f); // texture settings are not part of the snapshot
    EXPECT_EQ(cube.IsCached(), 1);            // the snapshot stays until cleared
    // Restoring left the snapshot in place; ClearCache is what drops it here.
    cube.ClearCache();
    EXPECT_EQ(cube.IsCached(), 0);
}

// A ZNCACHE_FULL snapshot brings back the face count and face settings, but m_Next and the parent
// group stay as they are at the time of the restore.
TEST(BrushModel, FullSnapshotRestoresEverythingButListAndGroup)
{
    ZNBRUSH cube, neighbour;
    ZnBuildBox(cube, {0, 0, 0}, {10, 10, 10});
    cube.GetFace(0)->m_UPos = 1.0f;
    cube.Cache(ZNCACHE_FULL);

    cube.GetFace(0)->m_UPos = 9.0f;
    cube.AddFaces(2, 3);
    // The group is made with new because FreeFromParent at the end removes it once the cube has
    // left it empty.
    CZNGROUP *group = new CZNGROUP;
    group->AddChild(&cube);
    cube.m_Next = &neighbour;

    cube.RestoreFromCache(ZNCACHE_FULL);
    EXPECT_EQ(cube.GetFaceCount(), 6u);
    EXPECT_EQ(cube.GetFace(0)->m_UPos, 1.0f);
    EXPECT_EQ(cube.m_Next, &neighbour);
    EXPECT_EQ(cube.GetParent(), group);

    cube.m_Next = nullptr;
    cube.FreeFromParent(); // deletes the group it leaves empty
    EXPECT_EQ(cube.GetParent(), nullptr);
}

// A move snapshot is applied only where it still fits the brush: not at all when the face count
// differs, and otherwise face by face, passing over any face whose vertex count changed.
TEST(BrushModel, VertexSnapshotIsNotForcedOntoChangedFaces)
{
    ZNBRUSH cube;
    ZnBuildBox(cube, {0, 0, 0}, {10, 10, 10});
    // A deep copy taken before any change, kept to check the restored positions against.
    ZNBRUSH start(&cube);
    cube.Cache(ZNCACHE_MOVE);

    // One face more: the snapshot no longer describes the brush and nothing is restored.
    D3DXVECTOR3 offset(0, 0, 4);
    // The move comes after the snapshot, so a restore that took effect would undo it.
    cube.MoveBrush(&offset, 0);
    const std::vector<D3DXVECTOR3> moved = Positions(cube);
    ZNFACE *extra = cube.AddFace(static_cast<short>(3));
    ASSERT_NE(extra, nullptr);
    cube.RestoreFromCache(ZNCACHE_MOVE);
    // The extra face goes before the comparison, which then shows the moved positions survived the
    // refused restore.
    cube.DeleteFace(extra);
    EXPECT_EQ(Positions(cube), moved);

    // One face with a vertex more: only that face keeps its vertices.
    ZNFACE *top = cube.GetFace(5);
    top->InsertVertex(1);
    top->SetVertex(1, D3DXVECTOR3(5, 0, 14));
    // Face 5 now has 5 vertices against 4 in the snapshot, so it keeps its new vertex while faces
    // 0 to 4 return to the positions of start.
    cube.RestoreFromCache(ZNCACHE_MOVE);
    EXPECT_EQ(top->GetVertexCount(), 5);
    EXPECT_EQ(top->GetVector(1), D3DXVECTOR3(5, 0, 14));
    for (DWORD i = 0; i < 5; ++i)
        for (short j = 0; j < 4; ++j)
            EXPECT_EQ(cube.GetFace(i)->GetVector(j), start.GetFace(i)->GetVector(j)) << i << " " << j;

    // A full snapshot brings back the face count.
    ZNBRUSH wedge;
    ZnBuildWedge(wedge, {0, 0, 0}, {8, 8, 8});
    // The wedge has 5 faces; with one more added, the full restore brings the count back to 5.
    wedge.Cache(ZNCACHE_FULL);
    wedge.AddFaces(1, 3);
    wedge.RestoreFromCache(ZNCACHE_FULL);
    EXPECT_EQ(wedge.GetFaceCount(), 5u);
}

TEST(BrushModel, OtherSnapshotKindsTakeNothing)
{
    ZNBRUSH cube;
    ZnBuildBox(cube, {0, 0, 0}, {1, 1, 1});
    // Cache with kind 0 or 5 leaves no snapshot at all, and it also discards the move snapshot
    // taken just before.
    for (DWORD kind : {0u, 5u}) {
        cube.Cache(ZNCACHE_MOVE);
        cube.Cache(kind);
        EXPECT_EQ(cube.IsCached(), 0) << kind;
    }
    cube.RestoreFromCache(ZNCACHE_MOVE); // without a snapshot: nothing
    EXPECT_EQ(cube.GetFaceCount(), 6u);
    // GenerateHollowBrush(2.0f) returns null for this cube and its six faces stay as they were.
    EXPECT_EQ(cube.GenerateHollowBrush(2.0f), nullptr);
    EXPECT_EQ(cube.GetFaceCount(), 6u);

    // A brush destroyed with a snapshot releases both.
    ZNBRUSH *held = new ZNBRUSH(&cube);
    held->Cache(ZNCACHE_FULL);
    delete held;
}

TEST(BrushModel, GroupsSeeTheirBrushes)
{
    CZNGROUP *root = new CZNGROUP;
    CZNGROUP *inner = new CZNGROUP;
    ZNBRUSH cube, wedge;
    ZnBuildBox(cube, {0, 0, 0}, {64, 64, 64});
    ZnBuildWedge(wedge, {100, 0, 0}, {110, 5, 5});
    // AddChild returns 1 and sets the child's parent, for a group as well as a brush.
    ASSERT_EQ(root->AddChild(inner), 1);
    ASSERT_EQ(inner->AddChild(&wedge), 1);
    ASSERT_EQ(root->AddChild(&cube), 1);
    EXPECT_EQ(cube.GetParent(), root);
    EXPECT_EQ(wedge.GetParent(), inner);

    EXPECT_EQ(root->IsSelected(), 0);
    // Selecting the wedge, two levels down, is enough for the root to report itself selected.
    wedge.SelectBrush(1);
    EXPECT_EQ(root->IsSelected(), 1);
    ZNBBOX box;
    // The root's box spans the cube's (0,0,0)-(64,64,64) and the wedge's (100,0,0)-(110,5,5),
    // giving (0,0,0)-(110,64,64).
    root->GetBoundingBox(&box, 0);
    EXPECT_EQ(box.Min, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(box.Max, D3DXVECTOR3(110, 64, 64));

    // Moving a brush into another group takes it out of the first.
    CZNGROUP other;
    // The cube leaves root when added to other, so root is left with one child, inner.
    ASSERT_EQ(other.AddChild(&cube), 1);
    EXPECT_EQ(cube.GetParent(), &other);
    EXPECT_EQ(root->GetChildCount(), 1u);
    other.RemoveChild(&cube);
    EXPECT_EQ(cube.GetParent(), nullptr);

    // The wedge leaves its group: the empty inner group goes, then the empty root.
    wedge.FreeFromParent();
    EXPECT_EQ(wedge.GetParent(), nullptr);
    cube.FreeFromParent(); // no group: nothing
}

// FreeFromParent removes only the groups it leaves empty: inner goes once a leaves it, root stays
// while b is still in it.
TEST(BrushModel, FreeFromParentKeepsGroupsThatStillHoldMembers)
{
    CZNGROUP *root = new CZNGROUP;
    CZNGROUP *inner = new CZNGROUP;
    ZNBRUSH a, b;
    root->AddChild(inner);
    inner->AddChild(&a);
    root->AddChild(&b);

    a.FreeFromParent();
    EXPECT_EQ(a.GetParent(), nullptr);
    ASSERT_EQ(root->GetChildCount(), 1u); // the empty inner group was removed
    EXPECT_EQ(root->GetChild(0), &b);
    b.FreeFromParent(); // the root is left empty and deleted
    EXPECT_EQ(b.GetParent(), nullptr);
}
