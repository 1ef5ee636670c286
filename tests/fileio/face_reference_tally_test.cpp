// The tally that sets many faces' textures and materials hands on the same reference counts as
// the faces' own setters, however many records it meets and whenever it is applied.
#include <gtest/gtest.h>

#include "fileio/face_reference_tally.h"
#include "iwf_scene_fixture.h"
#include "scene/face.h"

namespace
{

using FaceReferenceTallyTest = IwfSceneTest;

TEST_F(FaceReferenceTallyTest, CountsEndAsTheFacesOwnSettersLeaveThem)
{
    // More records than the tally keeps before it hands its counts on.
    std::vector<CZNTexture *> pictures;
    std::vector<LONG> materials;
    for (int i = 0; i < 20; ++i) {
        pictures.push_back(AddTexture("p" + std::to_string(i) + ".bmp", i));
        materials.push_back(AddMaterial("R" + std::to_string(i), 0.01f * static_cast<float>(i)));
    }
    auto counts = [&] {
        std::vector<LONG> all;
        for (CZNTexture *t : pictures)
            all.push_back(t->GetRefCount());
        for (LONG m : materials)
            all.push_back(GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(m))->GetReferenceCount());
        return all;
    };
    const std::vector<LONG> before = counts();
    constexpr int kFaces = 90;

    // The faces' own setters, one reference at a time.
    std::vector<ZNFACE> own(kFaces);
    for (int f = 0; f < kFaces; ++f) {
        own[f].SetTexture(pictures[(f * 7) % 20]);
        own[f].SetMaterial(materials[(f * 3) % 20]);
        own[f].SetTexture(f % 4 ? pictures[f % 20] : nullptr);
    }
    const std::vector<LONG> byFaces = counts();

    // The tally, from the same start: faces that name no material, like a reader's.
    std::vector<ZNFACE> tallied;
    tallied.reserve(kFaces);
    for (int f = 0; f < kFaces; ++f)
        tallied.emplace_back(ZNFACE_NO_MATERIAL);
    {
        CZNFaceReferenceTally tally;
        for (int f = 0; f < kFaces; ++f) {
            tally.SetTexture(tallied[f], pictures[(f * 7) % 20]);
            tally.SetMaterial(tallied[f], materials[(f * 3) % 20]);
            tally.SetTexture(tallied[f], f % 4 ? pictures[f % 20] : nullptr);
            EXPECT_EQ(tallied[f].GetTexture(), own[f].GetTexture());
            EXPECT_EQ(tallied[f].GetMaterial(), own[f].GetMaterial());
        }
    } // handed on as it goes
    std::vector<LONG> twice = counts();
    for (size_t i = 0; i < twice.size(); ++i)
        EXPECT_EQ(twice[i] - byFaces[i], byFaces[i] - before[i]) << i;

    // Taken away again through a tally applied by hand: back to the faces' own counts.
    CZNFaceReferenceTally release;
    for (ZNFACE &face : tallied) {
        release.SetTexture(face, nullptr);
        release.SetMaterial(face, -1);
    }
    release.Apply();
    EXPECT_EQ(counts(), byFaces);
    own.clear();
    EXPECT_EQ(counts(), before);
}

} // namespace
