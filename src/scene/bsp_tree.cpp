/*
 * Builds a solid BSP tree from a brush's faces and uses it to clip polygons and to split the
 * brush. BuildFromBrush turns the usable faces into a working list. BuildNode then picks splitters
 * and fills the realloc'd plane, node and leaf arrays, and the tree keeps one polygon per face in
 * m_Polygons, linked through m_Next in array order. ClipTree sorts another tree's polygons down
 * this tree, appends split pieces to that tree's array and flags removed polygons deleted;
 * MergeSplitFragments later rejoins pieces that both survived. ClipPolygonsToTree collects
 * surviving polygons in m_WorkingList, which ClipBrush uses to cap the two halves it leaves in
 * m_FrontResult and m_BackResult, while PolygonInside and AnyPolygonInside test polygons against
 * the solid.
 */
#include "scene/bsp_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "scene/brush.h"
#include "scene/debug_log.h"
#include "scene/geometry.h"
#include "scene/malloc_blocks.h"

namespace
{

// Distance within which a vertex counts as lying in a plane, as a float for the comparisons in
// Classify.
constexpr float kOnPlane = static_cast<float>(kZnOnPlane);

// Grows a realloc'd array of records by one; false (array untouched) when memory runs out.
template <typename T> bool GrowByOne(T *&array, DWORD count)
{
    // The count is widened to size_t before adding one, so the byte size is not computed in DWORD
    // arithmetic. Callers bump their count only after this succeeds.
    void *grown = std::realloc(array, sizeof(T) * (static_cast<size_t>(count) + 1));
    if (!grown)
        return false;
    array = static_cast<T *>(grown);
    return true;
}

// A list with a tail pointer, so that polygons keep their order.
struct PolygonList {
    CZNBSPPOLYGON *head = nullptr;
    CZNBSPPOLYGON *tail = nullptr;
    void Append(CZNBSPPOLYGON *p)
    {
        // The polygon may still link to the rest of the list it came from; clearing m_Next keeps
        // that chain out of this list.
        p->m_Next = nullptr;
        if (tail)
            tail->m_Next = p;
        else
            head = p;
        tail = p;
    }
};

// True for an empty list as well.
bool AllUsedAsSplitters(const CZNBSPPOLYGON *list)
{
    for (const CZNBSPPOLYGON *p = list; p; p = p->m_Next)
        if (!p->m_UsedAsSplitter)
            return false;
    return true;
}

// Sorts the polygons of a list (linked through m_Next; the list is consumed) to the front and
// the back of a plane. A polygon lying in the plane goes to the side onPlane(polygon, facing the
// plane's way) names, ZNPLANE_FRONT or ZNPLANE_BACK; one that spans the plane is handed to
// spanning(polygon), which puts it or its pieces where the caller's rules say.
template <typename OnPlane, typename Spanning>
void Partition(CZNBSPPOLYGON *list, const ZNBSPPLANE &plane, PolygonList &front, PolygonList &back, OnPlane onPlane,
               Spanning spanning)
{
    for (CZNBSPPOLYGON *p = list, *next = nullptr; p; p = next) {
        // Read before Append rewrites m_Next.
        next = p->m_Next;
        int side = plane.Classify(p->m_Vertices, p->m_VertexCount);
        // Only a polygon with every vertex within kOnPlane of the plane is ON; the callback turns
        // it into FRONT or BACK, and any other value it returns sends the polygon to spanning.
        if (side == ZNPLANE_ON)
            side = onPlane(p, plane.FacesSameWay(p->m_Normal));
        if (side == ZNPLANE_FRONT)
            front.Append(p);
        else if (side == ZNPLANE_BACK)
            back.Append(p);
        else
            spanning(p);
    }
}

// Splits a polygon by a plane into two new records; false (none made) when memory runs out.
bool SplitIntoNew(CZNBSPTREE &tree, const CZNBSPPOLYGON *polygon, const ZNBSPPLANE &plane, CZNBSPPOLYGON **front,
                  CZNBSPPOLYGON **back)
{
    *front = new (std::nothrow) CZNBSPPOLYGON;
    *back = new (std::nothrow) CZNBSPPOLYGON;
    // Either record may be null; deleting null does nothing, so one path undoes any partial
    // allocation, including the case where SplitPolygon fails after both were made.
    if (!*front || !*back || !tree.SplitPolygon(polygon, &plane, *front, *back)) {
        delete *front;
        delete *back;
        *front = *back = nullptr;
        return false;
    }
    return true;
}

// Splits a polygon that spans a plane into two new ones appended to front and back, and frees it.
// When memory runs out the polygon cannot be split: with keepWhole it goes whole to the front
// (building, which must not lose a face), otherwise it is freed (clipping drops it); false then.
bool SplitToLists(CZNBSPTREE &tree, CZNBSPPOLYGON *polygon, const ZNBSPPLANE &plane, PolygonList &front,
                  PolygonList &back, bool keepWhole)
{
    CZNBSPPOLYGON *f = nullptr, *b = nullptr;
    if (!SplitIntoNew(tree, polygon, plane, &f, &b)) {
        if (keepWhole)
            front.Append(polygon);
        else
            delete polygon;
        return false;
    }
    // The source is freed only once both pieces exist.
    delete polygon;
    front.Append(f);
    back.Append(b);
    return true;
}

} // namespace

// A root of -1 marks a tree with nothing built; every pointer starts null and every count zero,
// the state Release also leaves behind.
CZNBSPTREE::CZNBSPTREE()
    : m_Polygons(nullptr), m_SourceBrush(nullptr), m_PolygonCount(0), m_RootNode(-1), m_WorkingList(nullptr),
      m_Planes(nullptr), m_Nodes(nullptr), m_Leaves(nullptr), m_NodeCount(0), m_PlaneCount(0), m_LeafCount(0),
      m_BuiltPolygonCount(0), m_FrontResult(nullptr), m_BackResult(nullptr)
{
}

CZNBSPTREE::~CZNBSPTREE()
{
    Release();
}

// Deletes every polygon along an m_Next chain, reading m_Next before each delete; a null list does
// nothing.
void CZNBSPTREE::FreePolygonList(CZNBSPPOLYGON *list)
{
    while (list) {
        CZNBSPPOLYGON *next = list->m_Next;
        delete list;
        list = next;
    }
}

void CZNBSPTREE::Release()
{
    // Each leaf's index array is freed before ZnFreeBlocks releases the leaf records that point to
    // them.
    for (DWORD i = 0; i < m_LeafCount; ++i)
        std::free(m_Leaves[i].PolygonIndices);
    ZnFreeBlocks(m_Leaves, m_Planes, m_Nodes);
    m_LeafCount = m_PlaneCount = m_NodeCount = 0;
    m_RootNode = -1;
    // Cleared with the planes it parallels: one source face per plane index.
    m_PlaneFaces.clear();

    // Every record in the array is owned by the tree, including split pieces appended by ClipTree
    // and polygons flagged deleted.
    for (DWORD i = 0; i < m_PolygonCount; ++i)
        delete m_Polygons[i];
    std::free(m_Polygons);
    m_Polygons = nullptr;
    m_PolygonCount = 0;
    m_BuiltPolygonCount = 0;

    // Lists left over from ClipPolygonsToTree or ClipBrush are owned here too.
    FreePolygonList(m_WorkingList);
    FreePolygonList(m_FrontResult);
    FreePolygonList(m_BackResult);
    m_WorkingList = m_FrontResult = m_BackResult = nullptr;
    m_SourceBrush = nullptr;
}

LONG CZNBSPTREE::AllocatePolygons(LONG n)
{
    // Rejects an n below one and any total that would pass 0x7FFFFFFF, so the first index and the
    // new count both fit a LONG. Example: with 5 polygons and an n of 2 the call returns 5 and the
    // count becomes 7.
    if (n < 1 || static_cast<DWORD>(n) > 0x7FFFFFFFu - m_PolygonCount)
        return -1;
    const DWORD first = m_PolygonCount;
    void *grown = std::realloc(m_Polygons, sizeof(CZNBSPPOLYGON *) * (static_cast<size_t>(first) + n));
    if (!grown)
        return -1;
    m_Polygons = static_cast<CZNBSPPOLYGON **>(grown);
    for (LONG i = 0; i < n; ++i) {
        CZNBSPPOLYGON *p = new (std::nothrow) CZNBSPPOLYGON;
        // On a failed allocation the records made so far are deleted and m_PolygonCount stays as
        // it was; the array keeps its larger size, but the extra slots lie beyond the count.
        if (!p) {
            for (LONG k = 0; k < i; ++k)
                delete m_Polygons[first + k];
            return -1;
        }
        m_Polygons[first + i] = p;
    }
    m_PolygonCount = first + n;
    return static_cast<LONG>(first);
}

LONG CZNBSPTREE::AllocateNode()
{
    // Returns the new node's index, or -1 when the array cannot grow. Callers hold indices, not
    // pointers, because each call may move m_Nodes.
    if (!GrowByOne(m_Nodes, m_NodeCount))
        return -1;
    m_Nodes[m_NodeCount] = {0, -1, -1, -1};
    return static_cast<LONG>(m_NodeCount++);
}

LONG CZNBSPTREE::AllocatePlane(const ZNBSPPLANE &plane)
{
    if (!GrowByOne(m_Planes, m_PlaneCount))
        return -1;
    // Planes are stored by value; a node refers to one by its index.
    m_Planes[m_PlaneCount] = plane;
    return static_cast<LONG>(m_PlaneCount++);
}

LONG CZNBSPTREE::AllocateLeaf(CZNBSPPOLYGON *list)
{
    // The leaf records the source face of each polygon in the list, in list order; the list is
    // only read and the caller still owns it.
    LONG count = 0;
    for (CZNBSPPOLYGON *p = list; p; p = p->m_Next)
        ++count;
    LONG *indices = nullptr;
    // An empty list makes a leaf with a count of zero and no index array.
    if (count > 0) {
        indices = static_cast<LONG *>(std::malloc(sizeof(LONG) * count));
        if (!indices)
            return -1;
        LONG i = 0;
        for (CZNBSPPOLYGON *p = list; p; p = p->m_Next)
            indices[i++] = p->m_SourceFace;
    }
    // The index array is freed when the leaf record cannot be added.
    if (!GrowByOne(m_Leaves, m_LeafCount)) {
        std::free(indices);
        return -1;
    }
    m_Leaves[m_LeafCount] = {count, indices};
    return static_cast<LONG>(m_LeafCount++);
}

// Sorts a vertex ring against the plane. d is the dot of (Point - vertex) with Normal, so it is
// positive behind the plane: with Normal (0,1,0) and Point at the origin, a vertex at (0,2,0)
// gives d = -2 and counts only toward the front.
int ZNBSPPLANE::Classify(const ZNVERTEX *vertices, int count) const
{
    // No vertices count as lying in the plane.
    if (count <= 0 || !vertices)
        return ZNPLANE_ON;
    int behindOrOn = 0, frontOrOn = 0, on = 0;
    for (int i = 0; i < count; ++i) {
        const D3DXVECTOR3 offset = Point - Position(vertices[i]);
        const float d = D3DXVec3Dot(&offset, &Normal);
        if (d >= -kOnPlane)
            ++behindOrOn;
        if (d <= kOnPlane)
            ++frontOrOn;
        if (std::fabs(d) <= kOnPlane)
            ++on;
    }
    // ON is tested first, because a vertex within kOnPlane adds to all three counts. A ring whose
    // vertices all lie on one side or in the plane is FRONT or BACK, and only one with vertices
    // beyond the tolerance on both sides spans.
    if (on == count)
        return ZNPLANE_ON;
    if (behindOrOn == count)
        return ZNPLANE_BACK;
    if (frontOrOn == count)
        return ZNPLANE_FRONT;
    return ZNPLANE_SPANNING;
}

// A null plane or polygon yields ON, which ChooseSplitter counts on neither side.
int CZNBSPTREE::ClassifyPolygon(const ZNBSPPLANE *plane, const CZNBSPPOLYGON *polygon) const
{
    if (!plane || !polygon)
        return ZNPLANE_ON;
    return plane->Classify(polygon->m_Vertices, polygon->m_VertexCount);
}

int CZNBSPTREE::SplitPolygon(const CZNBSPPOLYGON *polygon, const ZNBSPPLANE *plane, CZNBSPPOLYGON *front,
                             CZNBSPPOLYGON *back)
{
    // A piece may not be the source polygon, because both pieces are overwritten from it.
    if (!polygon || !plane || !front || !back || front == polygon || back == polygon)
        return 0;
    const int count = polygon->m_VertexCount;
    const ZNVERTEX *v = polygon->m_Vertices;
    // Each vertex gets its own side from ClassifyPointPlane; the counts decide whether a real cut
    // is needed.
    std::vector<int> side(count > 0 ? count : 0);
    int inFront = 0, behind = 0;
    for (int i = 0; i < count; ++i) {
        side[i] = ClassifyPointPlane(Position(v[i]), plane->Normal, plane->Point);
        if (side[i] == ZNPLANE_FRONT)
            ++inFront;
        else if (side[i] == ZNPLANE_BACK)
            ++behind;
    }

    std::vector<ZNVERTEX> frontRing, backRing;
    if (count > 0 && v) {
        // With no vertex in front, the whole ring goes to the back piece and the front ring stays
        // empty; the next case is the same the other way round.
        if (inFront == 0) {
            backRing.assign(v, v + count);
        } else if (behind == 0) {
            frontRing.assign(v, v + count);
        } else {
            // Walks every edge from i to j, wrapping at the end. A vertex in the plane joins both
            // rings; any other vertex joins only its own side.
            for (int i = 0; i < count; ++i) {
                const int j = (i + 1) % count;
                if (side[i] == ZNPLANE_ON) {
                    frontRing.push_back(v[i]);
                    backRing.push_back(v[i]);
                } else if (side[i] == ZNPLANE_FRONT) {
                    frontRing.push_back(v[i]);
                } else {
                    backRing.push_back(v[i]);
                }
                // A crossing is added only on an edge whose two ends lie on opposite sides; an end
                // in the plane is already shared by both rings.
                if (side[j] == ZNPLANE_ON || side[j] == side[i] || side[i] == ZNPLANE_ON)
                    continue;
                D3DXVECTOR3 crossing;
                float t = 0.0f;
                // If the segment test finds no crossing, the edge adds no vertex.
                if (!IntersectSegmentPlane(Position(v[i]), Position(v[j]), plane->Point, plane->Normal, &crossing, &t))
                    continue;
                // The crossing starts as a copy of v[i], and ZnPlaceOnEdge sets it from the
                // crossing point, both ends and t. The same vertex goes into both rings, so the
                // pieces meet along the cut.
                ZNVERTEX c = v[i];
                ZnPlaceOnEdge(c, crossing, v[i], v[j], t);
                frontRing.push_back(c);
                backRing.push_back(c);
            }
        }
    }

    // Both pieces take the source's properties but none of its tree links: no splitter node, no
    // fragments, not deleted.
    for (CZNBSPPOLYGON *piece : {front, back}) {
        piece->CopyProperties(*polygon);
        piece->m_SplitterNode = -1;
        piece->m_FrontFragment = -1;
        piece->m_BackFragment = -1;
        piece->m_Deleted = 0;
    }
    // If either ring cannot be stored, both pieces lose their vertices and 0 is returned; the
    // records themselves still belong to the caller.
    if (!front->SetVertices(frontRing.data(), static_cast<int>(frontRing.size())) ||
        !back->SetVertices(backRing.data(), static_cast<int>(backRing.size()))) {
        front->FreeVertices();
        back->FreeVertices();
        return 0;
    }
    return 1;
}

// Makes a standalone copy outside m_Polygons that the caller owns; unlike a split piece it keeps
// the fragment indices. Returns null when the source is null or memory runs out.
CZNBSPPOLYGON *CZNBSPTREE::CopyPolygon(const CZNBSPPOLYGON *polygon)
{
    if (!polygon)
        return nullptr;
    CZNBSPPOLYGON *copy = new (std::nothrow) CZNBSPPOLYGON;
    if (!copy)
        return nullptr;
    copy->CopyProperties(*polygon);
    copy->m_FrontFragment = polygon->m_FrontFragment;
    copy->m_BackFragment = polygon->m_BackFragment;
    if (!copy->SetVertices(polygon->m_Vertices, polygon->m_VertexCount)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// The copy is a new record at the end of m_Polygons, so the tree owns it and Release frees it;
// when previous is given, its m_Next now points to the copy.
CZNBSPPOLYGON *CZNBSPTREE::AddPolygonCopy(CZNBSPPOLYGON *previous, const CZNBSPPOLYGON *polygon)
{
    if (!polygon)
        return nullptr;
    const LONG index = AllocatePolygons(1);
    if (index < 0)
        return nullptr;
    CZNBSPPOLYGON *copy = m_Polygons[index];
    copy->CopyProperties(*polygon);
    copy->SetVertices(polygon->m_Vertices, polygon->m_VertexCount);
    if (previous)
        previous->m_Next = copy;
    return copy;
}

// Makes an independent copy. The plane, node and leaf arrays are copied byte for byte, then every
// leaf's index array and every polygon is copied afresh. Any failure deletes the partial clone and
// returns null, and m_WorkingList and the ClipBrush results are not carried over.
CZNBSPTREE *CZNBSPTREE::Clone() const
{
    CZNBSPTREE *clone = new (std::nothrow) CZNBSPTREE;
    if (!clone)
        return nullptr;
    bool ok = true;
    // Copies count records into a new malloc block. Nothing to copy gives null without failing; a
    // failed malloc gives null and clears ok.
    auto copyBlock = [&ok](auto *source, DWORD count) {
        using T = std::remove_pointer_t<decltype(source)>;
        if (!count || !source)
            return static_cast<T *>(nullptr);
        T *block = static_cast<T *>(std::malloc(sizeof(T) * count));
        if (!block) {
            ok = false;
            return block;
        }
        std::memcpy(block, source, sizeof(T) * count);
        return block;
    };
    clone->m_Planes = copyBlock(m_Planes, m_PlaneCount);
    // A count is kept only together with its block, so Release on a partial clone never walks a
    // missing array.
    clone->m_PlaneCount = clone->m_Planes ? m_PlaneCount : 0;
    clone->m_Nodes = copyBlock(m_Nodes, m_NodeCount);
    clone->m_NodeCount = clone->m_Nodes ? m_NodeCount : 0;
    clone->m_Leaves = copyBlock(m_Leaves, m_LeafCount);
    clone->m_LeafCount = clone->m_Leaves ? m_LeafCount : 0;
    // The memcpy left each leaf pointing at the source tree's index arrays. Every one is replaced
    // here, by a copy or by null, so deleting the clone never frees the source's arrays.
    for (DWORD i = 0; i < clone->m_LeafCount; ++i) {
        const LONG n = m_Leaves[i].PolygonCount > 0 ? m_Leaves[i].PolygonCount : 0;
        clone->m_Leaves[i].PolygonIndices = copyBlock(m_Leaves[i].PolygonIndices, static_cast<DWORD>(n));
    }
    if (ok && m_PolygonCount > 0) {
        // Fresh records in the clone's own array, filled in the same positions, so fragment
        // indices still name the matching pieces.
        if (clone->AllocatePolygons(static_cast<LONG>(m_PolygonCount)) < 0) {
            ok = false;
        } else {
            // Stops at the first polygon whose vertices cannot be stored.
            for (DWORD i = 0; i < m_PolygonCount && ok; ++i) {
                CZNBSPPOLYGON *copy = clone->m_Polygons[i];
                copy->CopyProperties(*m_Polygons[i]);
                copy->m_FrontFragment = m_Polygons[i]->m_FrontFragment;
                copy->m_BackFragment = m_Polygons[i]->m_BackFragment;
                ok = copy->SetVertices(m_Polygons[i]->m_Vertices, m_Polygons[i]->m_VertexCount);
            }
            // The array order is the list order of a fresh clip.
            for (DWORD i = 0; i + 1 < clone->m_PolygonCount; ++i)
                clone->m_Polygons[i]->m_Next = clone->m_Polygons[i + 1];
        }
    }
    if (ok) {
        try {
            // Copying the vector may throw bad_alloc, which is caught and counted as a failure
            // like the others.
            clone->m_PlaneFaces = m_PlaneFaces;
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (!ok) {
        // The destructor's Release frees whatever the clone already holds.
        delete clone;
        return nullptr;
    }
    // Set only once the copy has succeeded; the source brush pointer is shared, not copied.
    clone->m_RootNode = m_RootNode;
    clone->m_SourceBrush = m_SourceBrush;
    clone->m_BuiltPolygonCount = m_BuiltPolygonCount;
    return clone;
}

// Turns every polygon, deleted ones too, to face the other way: the winding is reversed around the
// first vertex and the normal is negated. Example: vertices 0 1 2 3 become 0 3 2 1. The tree's
// planes are not changed.
void CZNBSPTREE::InvertPolygons()
{
    for (DWORD i = 0; i < m_PolygonCount; ++i) {
        CZNBSPPOLYGON *p = m_Polygons[i];
        // With two vertices or fewer there is no winding to reverse; only the normal flips.
        if (p->m_VertexCount > 2 && p->m_Vertices) {
            // First vertex stays; the others run backwards.
            ZNVERTEX *first = p->m_Vertices + 1;
            ZNVERTEX *last = p->m_Vertices + p->m_VertexCount - 1;
            while (first < last) {
                const ZNVERTEX t = *first;
                *first++ = *last;
                *last-- = t;
            }
        }
        p->m_Normal = -p->m_Normal;
    }
}

// Builds a standalone polygon, owned by the caller, from one face of the brush and records the
// brush and face index as its source; null when the face is missing or memory runs out.
CZNBSPPOLYGON *CZNBSPTREE::PolygonFromFace(ZNBRUSH *brush, DWORD faceIndex) const
{
    ZNFACE *face = brush->GetFace(faceIndex);
    if (!face)
        return nullptr;
    CZNBSPPOLYGON *p = new (std::nothrow) CZNBSPPOLYGON;
    if (!p)
        return nullptr;
    p->CopyFaceProperties(*face);
    p->m_SourceBrush = brush;
    p->m_SourceFace = static_cast<LONG>(faceIndex);
    if (!p->SetVertices(face->m_Vertices, face->m_Vertices ? face->GetVertexCount() : 0)) {
        delete p;
        return nullptr;
    }
    return p;
}

// Tries at most five candidates, the first five in list order that are not yet splitters and have
// three or more vertices. Each plane is scored by |front - back| + 3 * spanning over the whole
// list, and polygons in the plane count for neither side. The lowest score wins and a tie keeps
// the earlier candidate. Example: 4 in front, 2 behind and 1 spanning scores 2 + 3 = 5. Null when
// no candidate qualifies.
CZNBSPPOLYGON *CZNBSPTREE::ChooseSplitter(CZNBSPPOLYGON *list) const
{
    CZNBSPPOLYGON *best = nullptr;
    long bestScore = 1000000;
    int candidates = 0;
    for (CZNBSPPOLYGON *candidate = list; candidate && candidates < 5; candidate = candidate->m_Next) {
        if (candidate->m_UsedAsSplitter || candidate->m_VertexCount < 3 || !candidate->m_Vertices)
            continue;
        ++candidates;
        // The plane passes through the first vertex and uses the polygon's stored normal, as in
        // BuildNode.
        const ZNBSPPLANE plane = {Position(candidate->m_Vertices[0]), candidate->m_Normal};
        long front = 0, back = 0, spanning = 0;
        for (CZNBSPPOLYGON *p = list; p; p = p->m_Next) {
            switch (ClassifyPolygon(&plane, p)) {
            case ZNPLANE_FRONT:
                ++front;
                break;
            case ZNPLANE_BACK:
                ++back;
                break;
            case ZNPLANE_SPANNING:
                ++spanning;
                break;
            default:
                break;
            }
        }
        const long score = std::labs(front - back) + 3 * spanning;
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// Builds the node and, as a loop, the chain of its back children; front children recurse.
// Consumes the list.
bool CZNBSPTREE::BuildNode(LONG node, CZNBSPPOLYGON *list)
{
    // ok records failures that did not stop the build, such as a spanning polygon kept whole; the
    // tree is still finished, but the result is false.
    bool ok = true;
    while (list) {
        CZNBSPPOLYGON *splitter = ChooseSplitter(list);
        if (!splitter) {
            // Nothing left to split with: the region is solid.
            FreePolygonList(list);
            return ok;
        }
        // Flagged so that no later ChooseSplitter picks it again; m_SplitterNode records the node
        // it split.
        splitter->m_UsedAsSplitter = 1;
        splitter->m_SplitterNode = node;
        const ZNBSPPLANE plane = {Position(splitter->m_Vertices[0]), splitter->m_Normal};
        const LONG planeIndex = AllocatePlane(plane);
        if (planeIndex < 0) {
            FreePolygonList(list);
            return false;
        }
        try {
            // The vector is grown to the plane count after each new plane, with gaps filled by -1,
            // so m_PlaneFaces[i] is the source face of plane i.
            m_PlaneFaces.resize(m_PlaneCount, -1);
            m_PlaneFaces[static_cast<size_t>(planeIndex)] = splitter->m_SourceFace;
        } catch (const std::bad_alloc &) {
            FreePolygonList(list);
            return false;
        }
        // m_Nodes is indexed afresh on each use, since AllocateNode may move the array.
        m_Nodes[node].Plane = planeIndex;

        // A polygon lying in the plane and facing its way is used up with it.
        PolygonList front, back;
        Partition(
            list, plane, front, back,
            [](CZNBSPPOLYGON *p, bool sameWay) {
                if (!sameWay)
                    return ZNPLANE_BACK;
                p->m_UsedAsSplitter = 1;
                return ZNPLANE_FRONT;
            },
            [&](CZNBSPPOLYGON *p) {
                if (!SplitToLists(*this, p, plane, front, back, true))
                    ok = false;
            });

        // A front polygon not yet used as a splitter means the front still needs splitting and
        // gets a child node. Otherwise the front region becomes a leaf that holds the source faces
        // of the polygons there.
        if (!AllUsedAsSplitters(front.head)) {
            const LONG child = AllocateNode();
            if (child < 0) {
                FreePolygonList(front.head);
                FreePolygonList(back.head);
                return false;
            }
            m_Nodes[node].Front = child;
            // BuildNode runs before ok is tested. With the operands swapped, a false ok would skip
            // the call, and the front list, which only that call frees, would leak.
            ok = BuildNode(child, front.head) && ok;
        } else {
            const LONG leaf = AllocateLeaf(front.head);
            // The leaf has copied the face indices, so the front polygons are no longer needed.
            FreePolygonList(front.head);
            if (leaf < 0) {
                FreePolygonList(back.head);
                return false;
            }
            m_Nodes[node].Front = leaf;
            m_Nodes[node].FrontIsLeaf = 1;
        }

        // With nothing left behind, the node gets no back child; ClipTree and PolygonInside read a
        // Back of -1 as solid behind the plane.
        if (!back.head || AllUsedAsSplitters(back.head)) {
            FreePolygonList(back.head);
            return ok;
        }
        const LONG child = AllocateNode();
        if (child < 0) {
            FreePolygonList(back.head);
            return false;
        }
        m_Nodes[node].Back = child;
        // The back child is built by the next pass of the loop rather than by recursion, so a long
        // chain of back children does not deepen the stack.
        node = child;
        list = back.head;
    }
    return ok;
}

int CZNBSPTREE::BuildFromBrush(ZNBRUSH *brush)
{
    // Any earlier tree is released first. Returns 1 when built, or 0 for a missing or faceless
    // brush, no usable face or a lack of memory; the tree is released again on each failure.
    Release();
    if (!brush || brush->GetFaceCount() == 0)
        return 0;
    m_SourceBrush = brush;

    // The working copies of the faces; a face without a plane (fewer than three vertices or no
    // normal) cannot split anything and bounds nothing.
    PolygonList working;
    for (DWORD i = 0; i < brush->GetFaceCount(); ++i) {
        const ZNFACE *face = brush->GetFace(i);
        if (face->GetVertexCount() < 3 || !face->m_Vertices || face->m_Normal == D3DXVECTOR3(0, 0, 0))
            continue;
        CZNBSPPOLYGON *p = PolygonFromFace(brush, i);
        if (!p) {
            FreePolygonList(working.head);
            Release();
            return 0;
        }
        working.Append(p);
    }
    if (!working.head) {
        Release();
        return 0;
    }

    m_RootNode = AllocateNode();
    // BuildNode consumes the working list even when it fails, so the list is freed here only when
    // the root node could not be made.
    if (m_RootNode < 0 || !BuildNode(m_RootNode, working.head)) {
        if (m_RootNode < 0)
            FreePolygonList(working.head);
        Release();
        return 0;
    }

    // The polygon array: one polygon per face, in face order.
    const DWORD faces = brush->GetFaceCount();
    // This includes faces that were too degenerate to split with, so polygon i is always face i.
    if (AllocatePolygons(static_cast<LONG>(faces)) < 0) {
        Release();
        return 0;
    }
    for (DWORD i = 0; i < faces; ++i) {
        const ZNFACE *face = brush->GetFace(i);
        CZNBSPPOLYGON *p = m_Polygons[i];
        p->CopyFaceProperties(*face);
        p->m_SourceBrush = brush;
        p->m_SourceFace = static_cast<LONG>(i);
        if (!p->SetVertices(face->m_Vertices, face->m_Vertices ? face->GetVertexCount() : 0)) {
            // Release deletes every record in the array, the ones already filled as well.
            Release();
            return 0;
        }
        // Linked in array order, the order a fresh clip walks.
        p->m_Next = i + 1 < faces ? m_Polygons[i + 1] : nullptr;
    }
    // The polygon count as built, before any clip appends split pieces to the array.
    m_BuiltPolygonCount = m_PolygonCount;
    return 1;
}

// Writes the node, leaf and plane counts and every polygon's vertex positions to a log at path;
// deleted polygons are listed by index only. Does nothing if the log cannot be opened.
void CZNBSPTREE::WriteDebugReportTo(const char *path)
{
    CZNDebugLog log(path);
    if (!log.IsOpen())
        return;
    log.WriteLine("-----------------------------------\r\n");
    log.WriteLine("Dumping BSP Tree Polygon Debug Info\r\n");
    log.WriteLine("-----------------------------------\r\n");
    log.Printf(" Node Count %d Leaf Count %d Plane Count %d\n\n", static_cast<int>(m_NodeCount),
               static_cast<int>(m_LeafCount), static_cast<int>(m_PlaneCount));
    for (DWORD i = 0; i < m_PolygonCount; ++i) {
        const CZNBSPPOLYGON *p = m_Polygons[i];
        log.Printf("Polygon %i....\r\n", static_cast<int>(i));
        if (p->m_Deleted) {
            log.WriteLine("  Deleted.\r\n");
            continue;
        }
        log.Printf("  Polygon has %i vertices....\r\n", static_cast<int>(p->m_VertexCount));
        for (int k = 0; k < p->m_VertexCount && p->m_Vertices; ++k)
            log.Printf("    X: %f, Y: %f, Z: %f\r\n", static_cast<double>(p->m_Vertices[k].x),
                       static_cast<double>(p->m_Vertices[k].y), static_cast<double>(p->m_Vertices[k].z));
    }
    log.WriteLine("-------------------------------\r\n");
    log.WriteLine("End Of BSP Polygon Debug Report\r\n");
    log.WriteLine("-------------------------------\r\n\r\n");
    log.Close();
}

// ---------------------------------------------------------------------------------------------
// Clipping

namespace
{

// Links list after the last polygon of head's chain, walking the whole chain on each call; a null
// list changes nothing and a null head simply becomes list.
void AppendList(CZNBSPPOLYGON *&head, CZNBSPPOLYGON *list)
{
    if (!list)
        return;
    CZNBSPPOLYGON **link = &head;
    while (*link)
        link = &(*link)->m_Next;
    *link = list;
}

} // namespace

// Sends another tree's polygons down this tree and flags deleted those that fall where the removal
// rule says. With removeInside, those behind a node with no back child (inside this solid) go;
// without it, those in a front leaf (outside) go. Returns 0 when there is nothing to clip, 1 when
// done and -1 when some polygon could not be split; polygons are flagged, never freed.
int CZNBSPTREE::ClipTree(LONG node, CZNBSPPOLYGON *list, CZNBSPTREE *other, int removeInside, int coplanarToBack)
{
    if (!other || m_PolygonCount == 0 || other->m_PolygonCount == 0 || !other->m_Polygons)
        return 0;
    if (!list) {
        // A fresh clip: every polygon of the other tree, in array order.
        for (DWORD i = 0; i < other->m_PolygonCount; ++i) {
            CZNBSPPOLYGON *p = other->m_Polygons[i];
            // Fragment links are reset, so MergeSplitFragments sees only the splits of this clip.
            p->m_FrontFragment = p->m_BackFragment = -1;
            p->m_Next = i + 1 < other->m_PolygonCount ? other->m_Polygons[i + 1] : nullptr;
        }
        list = other->m_Polygons[0];
    }
    // A node without a valid plane ends the walk with success and leaves the list as it is.
    if (!ValidNode(node) || m_Nodes[node].Plane < 0 || static_cast<DWORD>(m_Nodes[node].Plane) >= m_PlaneCount)
        return 1;

    const ZNBSPPLANE plane = m_Planes[m_Nodes[node].Plane];
    PolygonList live, front, back;
    bool failed = false;
    // Deleted polygons, such as ones already split or removed, are left out; Append rewrites
    // m_Next, so next is read first.
    for (CZNBSPPOLYGON *p = list, *next = nullptr; p; p = next) {
        next = p->m_Next;
        if (!p->m_Deleted)
            live.Append(p);
    }
    Partition(
        live.head, plane, front, back,
        // Facing the same way, the flag picks the side. Facing the other way, the polygon lies
        // where the two solids touch with no volume in common: it goes where it is removed, so a
        // union drops the shared wall and an intersection keeps no sheet.
        [&](CZNBSPPOLYGON *, bool sameWay) {
            return (sameWay ? !coplanarToBack : !removeInside) ? ZNPLANE_FRONT : ZNPLANE_BACK;
        },
        // The pieces join the other tree's array; the split polygon stays there, flagged deleted
        // and linked to them.
        [&](CZNBSPPOLYGON *p) {
            // AllocatePolygons may move the other tree's array, but each record is allocated on
            // its own, so p and the piece pointers taken below stay valid.
            const LONG first = other->AllocatePolygons(2);
            if (first < 0) {
                // Out of memory: the polygon stays whole, and the clip has failed.
                failed = true;
                front.Append(p);
                return;
            }
            CZNBSPPOLYGON *f = other->m_Polygons[first];
            CZNBSPPOLYGON *b = other->m_Polygons[first + 1];
            if (!SplitPolygon(p, &plane, f, b)) {
                // The pieces could not be made: they make no face, and the polygon stays whole.
                f->m_Deleted = b->m_Deleted = 1;
                failed = true;
                front.Append(p);
                return;
            }
            // The fragment indices let MergeSplitFragments restore p if both pieces survive.
            p->m_FrontFragment = first;
            p->m_BackFragment = first + 1;
            p->m_Deleted = 1;
            front.Append(f);
            back.Append(b);
        });

    // A reference is fine here: during this call only the other tree's polygon array grows, never
    // this tree's nodes.
    const ZNBSPNODE &n = m_Nodes[node];
    // Behind a node with no back child is solid, so with removeInside the back polygons are
    // deleted and not passed on.
    if (removeInside && n.Back == -1) {
        for (CZNBSPPOLYGON *p = back.head; p; p = p->m_Next)
            p->m_Deleted = 1;
        back.head = nullptr;
    } else if (!removeInside && n.FrontIsLeaf) {
        for (CZNBSPPOLYGON *p = front.head; p; p = p->m_Next)
            p->m_Deleted = 1;
    }
    // A front leaf index is not a node and is never passed as one.
    const LONG frontChild = n.FrontIsLeaf ? -1 : n.Front;
    const LONG backChild = n.Back;
    // An empty list is not passed on: a null list would start a fresh clip.
    if (front.head && frontChild >= 0 && ClipTree(frontChild, front.head, other, removeInside, coplanarToBack) < 0)
        failed = true;
    if (back.head && backChild >= 0 && ClipTree(backChild, back.head, other, removeInside, coplanarToBack) < 0)
        failed = true;
    // A failure anywhere below makes the whole clip -1, though every polygon has still been
    // sorted.
    return failed ? -1 : 1;
}

// Filters a list the caller hands over and consumes all of it: what survives is appended to
// m_WorkingList, and the rest is freed. With keepOutside, parts reaching front leaves survive and
// those in the solid behind a node with no back child are dropped; without it, the reverse.
void CZNBSPTREE::ClipPolygonsToTree(LONG node, CZNBSPPOLYGON *list, int keepOutside)
{
    if (!list)
        return;
    if (!ValidNode(node) || m_Nodes[node].Plane < 0 || static_cast<DWORD>(m_Nodes[node].Plane) >= m_PlaneCount) {
        // No tree below: nothing is solid.
        if (keepOutside)
            AppendList(m_WorkingList, list);
        else
            FreePolygonList(list);
        return;
    }
    const ZNBSPPLANE plane = m_Planes[m_Nodes[node].Plane];
    PolygonList front, back;
    // A polygon in the plane goes with the side it faces; a spanning one is split.
    Partition(
        list, plane, front, back, [](CZNBSPPOLYGON *, bool sameWay) { return sameWay ? ZNPLANE_FRONT : ZNPLANE_BACK; },
        [&](CZNBSPPOLYGON *p) { SplitToLists(*this, p, plane, front, back, false); });

    const ZNBSPNODE n = m_Nodes[node];
    if (n.FrontIsLeaf) {
        if (keepOutside)
            AppendList(m_WorkingList, front.head);
        else
            FreePolygonList(front.head);
    } else {
        // An empty front list returns at once in the recursive call.
        ClipPolygonsToTree(n.Front, front.head, keepOutside);
    }
    if (n.Back == -1) {
        if (keepOutside)
            FreePolygonList(back.head);
        else
            AppendList(m_WorkingList, back.head);
    } else {
        ClipPolygonsToTree(n.Back, back.head, keepOutside);
    }
}

// Makes a square in the plane through point with the given normal, large enough to cover the box.
// It is centred on the box centre projected onto the plane, with a half-side equal to the length
// of the box's half-diagonal. Example: a box from (0,0,0) to (2,2,2), normal (0,0,1) and point
// (5,5,1.5) give centre (1,1,1.5) and a half-side of about 1.73. The polygon is standalone and has
// no source set.
CZNBSPPOLYGON *CZNBSPTREE::CreatePolygonOnPlane(const D3DXVECTOR3 *normal, const D3DXVECTOR3 *point, const ZNBBOX *box)
{
    if (!normal || !point || !box)
        return nullptr;
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, normal);
    // A zero normal gives no polygon.
    if (n == D3DXVECTOR3(0, 0, 0))
        return nullptr;
    const D3DXVECTOR3 c = (box->Min + box->Max) * 0.5f;
    const D3DXVECTOR3 toPoint = *point - c;
    const D3DXVECTOR3 centre = c + n * D3DXVec3Dot(&toPoint, &n);

    // The world axis along which the normal is shortest is surely not parallel to it.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    D3DXVECTOR3 axis(0, 0, 1);
    if (ax <= ay && ax <= az)
        axis = D3DXVECTOR3(1, 0, 0);
    else if (ay < az)
        axis = D3DXVECTOR3(0, 1, 0);
    D3DXVECTOR3 r, u;
    // r and u are unit vectors in the plane, at right angles to each other and to n. For n =
    // (0,0,1) the axis is x, r comes out as (0,-1,0) and u as (1,0,0), and r x u equals n, which
    // gives the winding below.
    D3DXVec3Cross(&r, &axis, &n);
    D3DXVec3Normalize(&r, &r);
    D3DXVec3Cross(&u, &n, &r);
    D3DXVec3Normalize(&u, &u);
    const D3DXVECTOR3 halfDiagonal = box->Max - c;
    const float size = D3DXVec3Length(&halfDiagonal);
    r *= size;
    u *= size;

    // Wound so that (v1 - v0) x (v2 - v0) points along the normal, as the faces of a brush.
    const D3DXVECTOR3 corners[4] = {centre - r - u, centre + r - u, centre + r + u, centre - r + u};
    ZNVERTEX vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = MakeVertex(corners[i], n.x, n.y, n.z);
    CZNBSPPOLYGON *p = new (std::nothrow) CZNBSPPOLYGON;
    if (!p)
        return nullptr;
    if (!p->SetVertices(vertices, 4)) {
        delete p;
        return nullptr;
    }
    p->m_Normal = n;
    return p;
}

// Cuts the tree's solid by a plane into two closed pieces, left in m_FrontResult and m_BackResult.
// Returns 0 on null input or an empty tree, -1 when a copy, split or cap failed (both results then
// null) and 1 otherwise. The tree's own polygons are only copied, never changed.
int CZNBSPTREE::ClipBrush(const D3DXVECTOR3 *point, const D3DXVECTOR3 *normal)
{
    // Results of a previous call are freed first, so they are null on every early return.
    FreePolygonList(m_FrontResult);
    FreePolygonList(m_BackResult);
    m_FrontResult = m_BackResult = nullptr;
    if (!point || !normal || m_PolygonCount == 0)
        return 0;

    ZNBBOX box;
    // The cap size comes from this box; without a source brush, the box is grown from every
    // polygon vertex, starting from an inverted box.
    if (m_SourceBrush) {
        box = m_SourceBrush->GetBoundingBox(1);
    } else {
        box = {D3DXVECTOR3(1e30f, 1e30f, 1e30f), D3DXVECTOR3(-1e30f, -1e30f, -1e30f)};
        for (DWORD i = 0; i < m_PolygonCount; ++i)
            for (int k = 0; k < m_Polygons[i]->m_VertexCount && m_Polygons[i]->m_Vertices; ++k)
                box = MergeBoundsPoint(Position(m_Polygons[i]->m_Vertices[k]), box);
    }

    // Copies of the polygons are sorted; a polygon lying in the plane goes with the solid behind
    // it: to the back when it faces the plane's way. A polygon that cannot be copied or split
    // fails the whole split: the pieces would miss its face.
    const ZNBSPPLANE plane = {*point, *normal};
    PolygonList copies, front, back;
    bool failed = false;
    for (DWORD i = 0; i < m_PolygonCount; ++i) {
        if (m_Polygons[i]->m_Deleted)
            continue;
        if (CZNBSPPOLYGON *copy = CopyPolygon(m_Polygons[i]))
            copies.Append(copy);
        else
            failed = true;
    }
    Partition(
        copies.head, plane, front, back,
        [](CZNBSPPOLYGON *, bool sameWay) { return sameWay ? ZNPLANE_BACK : ZNPLANE_FRONT; },
        [&](CZNBSPPOLYGON *p) {
            if (!SplitToLists(*this, p, plane, front, back, false))
                failed = true;
        });

    // Each piece is closed by a cap on the plane, trimmed to the solid.
    const CZNBSPPOLYGON *first = m_Polygons[0];
    // An empty piece gets no cap, and no cap is made once anything has failed.
    auto close = [&](PolygonList &piece, const D3DXVECTOR3 &capNormal) {
        if (!piece.head || failed)
            return;
        CZNBSPPOLYGON *cap = CreatePolygonOnPlane(&capNormal, point, &box);
        if (!cap) {
            failed = true;
            return;
        }
        cap->m_SourceBrush = first->m_SourceBrush;
        cap->m_SourceFace = first->m_SourceFace;
        // ClipPolygonsToTree appends to m_WorkingList, so the list is emptied first; clipping with
        // keepOutside 0 keeps only the part of the cap inside the solid. Without a valid root node
        // the whole cap is freed.
        FreePolygonList(m_WorkingList);
        m_WorkingList = nullptr;
        ClipPolygonsToTree(m_RootNode, cap, 0);
        for (CZNBSPPOLYGON *p = m_WorkingList, *next = nullptr; p; p = next) {
            next = p->m_Next;
            piece.Append(p);
        }
        // Those polygons now belong to the piece, so the working list must not keep them.
        m_WorkingList = nullptr;
    };
    // Each piece is capped facing away from itself: the front piece by a polygon facing against
    // the plane normal, the back piece by one facing along it.
    close(front, -*normal);
    close(back, *normal);
    // On failure both pieces are freed, so no half-made result is kept.
    if (failed) {
        FreePolygonList(front.head);
        FreePolygonList(back.head);
        return -1;
    }
    m_FrontResult = front.head;
    m_BackResult = back.head;
    return 1;
}

// Undoes each split whose two pieces both survived a clip: the polygon is made live again and its
// pieces are deleted. A split with either piece deleted stays split.
void CZNBSPTREE::MergeSplitFragments()
{
    // Walks from the last record down. Pieces made by ClipTree sit after the polygon they came
    // from, so a piece that was split again is restored first. Example: polygon 3 was split into 7
    // and 8, and 8 into 9 and 10; 8 is restored from 9 and 10, then 3 from 7 and 8.
    for (DWORD i = m_PolygonCount; i-- > 0;) {
        CZNBSPPOLYGON *p = m_Polygons[i];
        const LONG f = p->m_FrontFragment, b = p->m_BackFragment;
        // A negative index, or one outside the array, means the polygon has no split to undo.
        if (f < 0 || b < 0 || static_cast<DWORD>(f) >= m_PolygonCount || static_cast<DWORD>(b) >= m_PolygonCount)
            continue;
        if (m_Polygons[f]->m_Deleted || m_Polygons[b]->m_Deleted)
            continue;
        p->m_Deleted = 0;
        m_Polygons[f]->m_Deleted = 1;
        m_Polygons[b]->m_Deleted = 1;
    }
}

// True when some part of the polygon lies in this tree's solid, tested from node down. With
// deleteWhenDone the polygon is freed before returning, which is how the split pieces made here
// are released.
bool CZNBSPTREE::PolygonInside(CZNBSPPOLYGON *polygon, LONG node, int deleteWhenDone)
{
    if (!polygon)
        return false;
    bool inside = false;
    // A missing node or plane, or a polygon without vertices, counts as outside.
    if (ValidNode(node) && m_Nodes[node].Plane >= 0 && static_cast<DWORD>(m_Nodes[node].Plane) < m_PlaneCount &&
        polygon->m_VertexCount > 0 && polygon->m_Vertices) {
        const ZNBSPNODE n = m_Nodes[node];
        const ZNBSPPLANE plane = m_Planes[n.Plane];
        switch (ClassifyPolygon(&plane, polygon)) {
        case ZNPLANE_FRONT:
            // In front, only a front child can hold solid; a front leaf is outside.
            inside = !n.FrontIsLeaf && PolygonInside(polygon, n.Front, 0);
            break;
        case ZNPLANE_BACK:
            // Behind a node with no back child is solid.
            inside = n.Back == -1 || PolygonInside(polygon, n.Back, 0);
            break;
        case ZNPLANE_ON:
            // A polygon on the boundary counts as inside when either side holds solid there.
            inside = n.Back == -1 || (!n.FrontIsLeaf && PolygonInside(polygon, n.Front, 0)) ||
                     PolygonInside(polygon, n.Back, 0);
            break;
        default: {
            // A spanning polygon has a part behind the plane, so with no back child it is inside
            // at once.
            if (n.Back == -1) {
                inside = true;
                break;
            }
            CZNBSPPOLYGON *f = nullptr, *b = nullptr;
            if (!SplitIntoNew(*this, polygon, plane, &f, &b)) {
                // Out of memory: test the whole polygon on both sides.
                inside = (!n.FrontIsLeaf && PolygonInside(polygon, n.Front, 0)) || PolygonInside(polygon, n.Back, 0);
                break;
            }
            // Each piece is passed with deleteWhenDone, so the call that tests it frees it; a
            // piece that is not tested is deleted here. The back piece is tested only when the
            // front piece was not inside.
            if (n.FrontIsLeaf) {
                delete f;
            } else if (PolygonInside(f, n.Front, 1)) {
                delete b;
                inside = true;
                break;
            }
            inside = PolygonInside(b, n.Back, 1);
            break;
        }
        }
    }
    if (deleteWhenDone)
        delete polygon;
    return inside;
}

// True when any live polygon of the other tree lies at least partly in this tree's solid; stops at
// the first such polygon. False with no other tree or no valid root.
bool CZNBSPTREE::AnyPolygonInside(CZNBSPTREE *other)
{
    if (!other || !ValidNode(m_RootNode))
        return false;
    for (DWORD i = 0; i < other->m_PolygonCount; ++i) {
        CZNBSPPOLYGON *p = other->m_Polygons[i];
        if (!p->m_Deleted && PolygonInside(p, m_RootNode, 0))
            return true;
    }
    return false;
}
