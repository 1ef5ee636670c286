// 3DS import of hostile files: each ends in a thrown code or a clean import, never a crash, a
// read outside its chunk or a leak (the tests run under ASan and LSan).
#include <cmath>
#include <functional>

#include "3ds_import_fixture.h"
#include "scene/face_index_list.h"
#include "scene/face_list_container.h"

using namespace zn3ds;

namespace
{

// The thrown codes the cases expect; Import returns the caught code, and 0 means nothing was
// thrown.
constexpr LONG kShortRead = static_cast<LONG>(0x896703E8);
constexpr LONG kInvalid = static_cast<LONG>(0x89671F40);

} // namespace

TEST_F(Import3dsTest, EveryTruncationOfTheSamplesFails)
{
    // Each sample must first import whole, so that a failure of a cut comes from the cut and not
    // from the file.
    for (const char *name : {"test1.3ds", "cube_with_diffuse_texture.3DS"}) {
        const Bytes file = ReadData(name);
        ASSERT_EQ(Import(file, true), 0) << name;
        // Every strict prefix is tried, from the empty file up to one byte short of the whole.
        for (size_t size = 0; size < file.size(); ++size) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            // Every 101st cut also interactively, with its questions and reports.
            const bool silent = size % 101 != 0;
            const LONG code = Import(cut, silent);
            ASSERT_NE(code, 0) << name << " cut to " << size;
            // The importer's objects are freed before the material list is reset, as in TearDown,
            // because its faces hold references on materials; this also keeps materials from
            // piling up across cuts.
            importer.reset();
            editor.ResetMaterials();
        }
    }
}

// The cases name the maker of their file: a file is built when its test runs, not at every start
// of the test program.
struct HostileCase {
    const char *name;
    Bytes (*file)();
    LONG code; // 0: a clean import
};

// A case prints as its name, so that the listed test names stay the same from run to run.
void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

class Import3dsHostileTest : public Import3dsTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(Import3dsHostileTest, EndsInItsCode)
{
    EXPECT_EQ(Import(GetParam().file(), GetParam().name[0] == 'I'), GetParam().code);
}

Bytes DeepChain(int depth)
{
    Bytes nodes;
    for (int i = 0; i < depth; ++i) {
        // Node i names node i − 1 as its parent, and node 0 gets 0xFFFF, so the nodes form one
        // chain depth levels deep; only N0 has a mesh object.
        const Bytes node = Node("N" + std::to_string(i), static_cast<WORD>(i), i ? static_cast<WORD>(i - 1) : 0xFFFF);
        nodes.insert(nodes.end(), node.begin(), node.end());
    }
    return File(Triangle("N0"), nodes);
}

// The count field claims 0xFFFF records but the chunk holds one record of zeros; 12 bytes fits a
// point of three floats, and 8 fits a face of four WORDs or a pair of texture floats.
Bytes HugeCount(WORD id, size_t recordSize)
{
    Bytes body = Cat({U16(0xFFFF), Bytes(recordSize, 0)});
    return File(Object("H", Chunk(id, body)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Import3dsHostileTest,
    ::testing::Values(
        HostileCase{"HugePointCount", [] { return HugeCount(0x4110, 12); }, kShortRead},
        HostileCase{"HugeFaceCount", [] { return HugeCount(0x4120, 8); }, kShortRead},
        HostileCase{"HugeCoordinateCount", [] { return HugeCount(0x4140, 8); }, kShortRead},
        HostileCase{"HugeFaceGroupCount",
                    [] {
                        // The face group names material M and claims 0xFFFF face indices, but no
                        // index follows the count.
                        return File(
                            Cat({Material("M"),
                                 Object("H", Cat({Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                  Faces({{0, 1, 2}}, Chunk(0x4130, Cat({Str("M"), U16(0xFFFF)})))}))}));
                    },
                    kShortRead},
        HostileCase{"InteractiveHugeFaceGroupCount",
                    [] {
                        // This object has no points chunk, and its face group's count is not
                        // followed by indices.
                        return File(Cat({Material("M"),
                                         Object("H", Faces({{0, 1, 2}}, Chunk(0x4130, Cat({Str("M"), U16(900)}))))}));
                    },
                    kShortRead},
        HostileCase{"FaceGroupIndexBeyondFaces",
                    [] {
                        // The mesh has one face, yet its group lists indices 1 and 65535 as well
                        // as 0; the import is still expected to finish cleanly.
                        return File(Cat(
                            {Material("M"), Object("H", Cat({Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                             Faces({{0, 1, 2}}, FaceGroup("M", {0, 1, 65535}))}))}));
                    },
                    0},
        HostileCase{"PointIndexOutOfRange",
                    [] {
                        // With only one point, the face's indices 1 and 65535 name points that do
                        // not exist, and a clean import is expected.
                        return File(Object("P", Cat({Points({{0, 0, 0}}), Faces({{0, 1, 65535}})})));
                    },
                    0},
        HostileCase{"NameWithoutZero",
                    [] {
                        // Unlike Str, these object name bytes have no terminating zero before the
                        // chunk ends.
                        return File(Chunk(0x4000, Bytes{'a', 'b', 'c'}));
                    },
                    kShortRead},
        HostileCase{"ShortMeshMatrix",
                    [] {
                        return File(Triangle("T", Chunk(0x4160, F32({1, 2, 3}))));
                    },
                    kShortRead},
        HostileCase{"LengthBelowHeader",
                    [] {
                        // The header's length is below the six header bytes that Chunk counts in
                        // every length.
                        return File(Cat({Bytes{0x00, 0x40, 3, 0, 0, 0}}));
                    },
                    kInvalid},
        HostileCase{
            "ChildLongerThanParent",
            [] {
                // A bare child header follows the points chunk, with no body to back the length it
                // states.
                return File(Cat({Object("L", Cat({Points({{0, 0, 0}}), Bytes{0x20, 0x41, 0xFF, 0xFF, 0, 0}}))}));
            },
            kShortRead},
        HostileCase{"InteractiveDeepNodeChainRefused", [] { return DeepChain(10000); }, kInvalid},
        HostileCase{"ChainOf256Levels", [] { return DeepChain(256); }, 0},
        HostileCase{"NotA3dsFile", [] { return Chunk(0x4D4C, {}); }, kInvalid}),
    [](const auto &info) { return std::string(info.param.name); });

// A mesh of 60 × 60 squares, two triangles each (7200 faces), with its points through place.
Bytes GridMesh(const std::function<D3DXVECTOR3(int index, const D3DXVECTOR3 &p)> &place)
{
    // 61 × 61 points (3721) fit the WORD indices that Faces writes.
    constexpr int kSide = 60;
    std::vector<D3DXVECTOR3> points;
    for (int r = 0; r <= kSide; ++r)
        for (int c = 0; c <= kSide; ++c)
            points.push_back(place(static_cast<int>(points.size()), D3DXVECTOR3(float(c), float(r), 0)));
    std::vector<Face> faces;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            // a is the square's lower-left point and d the point one row above it; at r = 0, c = 0
            // the two triangles are (0, 1, 61) and (1, 62, 61).
            const WORD a = static_cast<WORD>(r * (kSide + 1) + c), d = static_cast<WORD>(a + kSide + 1);
            faces.push_back({a, static_cast<WORD>(a + 1), d});
            faces.push_back({static_cast<WORD>(a + 1), static_cast<WORD>(d + 1), d});
        }
    return File(Object("Grid", Cat({Points(points), Faces(faces)})));
}

// Meshes that once cost faces² in the shared-face pass: one NaN point, and every point on one
// spot. Both import in full; the NaN corner shares with no face, and the collapsed mesh's
// corners all name one list of every face.
struct DegenerateMeshCase {
    const char *name;
    Bytes (*file)();
    bool collapsed;
};

void PrintTo(const DegenerateMeshCase &c, std::ostream *os)
{
    *os << c.name;
}

class Import3dsDegenerateMeshTest : public Import3dsTest, public ::testing::WithParamInterface<DegenerateMeshCase>
{
};

TEST_P(Import3dsDegenerateMeshTest, ImportsWithBoundedSharedLists)
{
    ASSERT_EQ(Import(GetParam().file(), true), 0);
    ZNBRUSH *brush = Brush(0);
    ASSERT_EQ(brush->GetFaceCount(), 7200u);
    const ZNFACELISTCONTAINER &lists = brush->m_SharedFaceInfo;
    // With every point on one spot, all corners share one list that holds all 7200 faces.
    if (GetParam().collapsed) {
        ASSERT_EQ(lists.GetFaceIndexListCount(), 1u);
        EXPECT_EQ(lists.GetFaceIndexList(0)->GetIndexCount(), 7200u);
        return;
    }
    int nanCorners = 0;
    for (DWORD f = 0; f < brush->GetFaceCount(); ++f)
        for (short j = 0; j < 3; ++j) {
            const D3DXVECTOR3 p = brush->GetFace(f)->GetVector(j);
            if (!std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z))
                continue;
            ++nanCorners;
            // A NaN corner must still have a list, and that list holds only its own face.
            const LONG index = brush->GetFace(f)->m_VertexFaceListIndices[j];
            ASSERT_GE(index, 0);
            EXPECT_EQ(lists.GetFaceIndexList(static_cast<DWORD>(index))->GetIndexCount(), 1u);
        }
    // The point at row r, column c is a corner of one triangle in square (r, c), two in (r, c−1),
    // two in (r−1, c) and one in (r−1, c−1).
    EXPECT_EQ(nanCorners, 6); // an inner point of the grid is a corner of six triangles
}

INSTANTIATE_TEST_SUITE_P(Meshes, Import3dsDegenerateMeshTest,
                         ::testing::Values(DegenerateMeshCase{"OneNaNPoint",
                                                              [] {
                                                                  return GridMesh([](int index, const D3DXVECTOR3 &p) {
                                                                      // Index 30 × 61 + 30 is row 30, column 30, an inner
                                                                      // point of the grid, and only its x is made NaN.
                                                                      return index == 30 * 61 + 30
                                                                                 ? D3DXVECTOR3(std::nanf(""), p.y, p.z)
                                                                                 : p;
                                                                  });
                                                              },
                                                              false},
                                           DegenerateMeshCase{"CollapsedToAPoint",
                                                              [] {
                                                                  return GridMesh([](int, const D3DXVECTOR3 &) {
                                                                      return D3DXVECTOR3(1, 2, 3);
                                                                  });
                                                              },
                                                              true}),
                         [](const auto &info) { return std::string(info.param.name); });
