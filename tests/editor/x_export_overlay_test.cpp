// .X export of a box with an overlay on its corner: the overlay's generated faces go into the mesh
// with their material and texture on each path that writes .X (the whole scene, the selection,
// and batch conversion of a saved level), and a selection of only an overlay exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "editor/editor_doc.h"
#include "fileio/batch_host.h"
#include "fileio/batch_job.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_export_options.h"
#include "fileio/x_scene.h"
#include "platform/os/recording_reporter.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/brush.h"
#include "scene/face.h"
#include "scene/material.h"
#include "scene/overlay.h"
#include "scene/selection_entry.h"
#include "support/shapes.h"
#include "support/temp_dir.h"

namespace
{
namespace fs = std::filesystem;

class LogHost : public IZNBatchHost
{
public:
    void Log(const std::string &text) override { log += text; }
    void ShowCount(int, int) override {}
    void SetProgressRange(int) override {}
    void SetProgress(int) override {}
    void EnableClose(BOOL) override {}
    bool IsAbortRequested() const override { return false; }
    std::string log;
};

enum class XPath { WholeScene, Selection, Batch };

struct XPathCase {
    const char *name;
    XPath path;
};

class XExportOverlayTest : public ::testing::Test
{
protected:
    // Sets the recording reporter before anything else, so any report raised while building the
    // scene or exporting is kept and the tests' empty-report checks see it.
    void SetUp() override
    {
        GetEditorApp()->SetReporter(&reporter);
        CZNImage image;
        image.AllocImageMem(8, 8, 24, false);
        // Fills the red plane of the 8×8 picture with 0, 3, 6, … 189 across its 64 pixels before
        // the bitmap is saved and loaded back as the decal texture.
        for (DWORD i = 0; i < 64; ++i)
            image.GetRedPlane()[i] = static_cast<BYTE>(i * 3);
        const std::string path = dir.File("decal.bmp");
        ASSERT_TRUE(image.SaveBMP(path.c_str()));
        decal = new CZNTexture(path.c_str(), nullptr);
        ASSERT_TRUE(decal->IsLoaded());
        // The decal goes into the editor's texture manager, and ExpectMesh later expects the
        // reloaded faces to point at this same texture object.
        GetEditorApp()->GetTextureManager()->AddTexture(decal);

        CZN3D *d3d = GetEditorApp()->Get3D();
        // ExpectMesh compares the diffuse red and the power set here with the material record that
        // the reloaded overlay faces name.
        material = d3d->AddMaterial();
        D3DMATERIAL9 value{};
        value.Diffuse = {0.875f, 0.25f, 0.125f, 1.0f};
        value.Power = 4.0f;
        d3d->GetMaterialRecord(static_cast<DWORD>(material))->SetD3DMaterial(&value);

        box = doc.NewBrush();
        ZnBuildBox(*box, {0, 0, 0}, {64, 64, 64});
        // Over the box's top edge at +x: the overlay lies on two of its faces.
        overlay = doc.NewOverlay({64, 64, 32});
        ASSERT_NE(overlay, nullptr);
        overlay->Rebuild();
        overlay->SetTexture(decal, 1);
        overlay->SetMaterial(material);
        ASSERT_GT(overlay->GetFaceCount(), 0u);
        // A face of n vertices counts as n − 2 triangles (a quad counts as 2), which is how many
        // triangles the .X mesh is expected to hold for the overlay.
        for (DWORD f = 0; f < overlay->GetFaceCount(); ++f)
            overlayTriangles += overlay->GetFace(f)->GetVertexCount() - 2;
    }
    void TearDown() override
    {
        // The document's contents are deleted before the decal is detached and deleted, since the
        // overlay was given the decal.
        doc.DeleteContents();
        GetEditorApp()->GetTextureManager()->DetachTexture(decal);
        delete decal;
        GetEditorApp()->SetReporter(nullptr);
    }

    // The overlay is always in the selection, and the box goes before it only when withBox is set;
    // each object pointer travels as a uintptr_t.
    std::vector<ZNSELECTIONENTRY> Entries(bool withBox) const
    {
        std::vector<ZNSELECTIONENTRY> entries;
        if (withBox)
            entries.push_back({ZNSELECT_BRUSH, reinterpret_cast<uintptr_t>(box), 0, 0});
        entries.push_back({ZNSELECT_OVERLAY, reinterpret_cast<uintptr_t>(overlay), 0, 0});
        return entries;
    }

    // Reads the .X file back and checks its triangles: the box's twelve (when given) and the
    // overlay's, which carry the decal's name and the overlay's material values.
    void ExpectMesh(const std::string &path, bool withBox)
    {
        ASSERT_TRUE(fs::exists(path)) << path;
        CZNFileStreamIO stream(path.c_str(), ZNSTREAM_READ);
        CZNXScene scene(CZNEDITORDoc::SceneContext(false));
        ASSERT_TRUE(scene.IsValidFile(stream));
        scene.Load(stream, true);
        // However many objects were exported, the file reads back as one brush holding every
        // triangle.
        ASSERT_EQ(scene.m_Brushes.size(), 1u);
        ZNBRUSH *mesh = scene.m_Brushes[0];
        // The box's six square faces make twelve triangles; the overlay's triangles come on top of
        // them.
        EXPECT_EQ(mesh->GetFaceCount(), (withBox ? 12u : 0u) + overlayTriangles);
        DWORD decalFaces = 0;
        // The expected values come from the stored material record, not from the literals set in
        // SetUp.
        const D3DMATERIAL9 want = GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(material))->GetD3DMaterial();
        for (DWORD f = 0; f < mesh->GetFaceCount(); ++f) {
            ZNFACE *face = mesh->GetFace(f);
            // Overlay triangles are found by texture pointer, so the reload has to resolve the
            // decal's name to the texture already in the manager.
            if (face->GetTexture() != decal)
                continue;
            ++decalFaces;
            CZNMATERIAL *record = GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(face->GetMaterial()));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->GetD3DMaterial().Diffuse.r, want.Diffuse.r);
            EXPECT_EQ(record->GetD3DMaterial().Power, want.Power);
        }
        // Every overlay triangle must carry the decal, and no box triangle may.
        EXPECT_EQ(decalFaces, overlayTriangles);
        bool named = false;
        for (const ZNTEXTUREREF &ref : scene.m_TextureRefs)
            named = named || std::string(ref.Name) == "decal.bmp";
        EXPECT_TRUE(named);
        scene.Clear(XSCENE_CLEAR_BRUSHES | XSCENE_CLEAR_TEXTURES);
    }

    CZNRecordingReporter reporter;
    ZnTempDir dir;
    CZNEDITORDoc doc;
    CZNTexture *decal = nullptr;
    int material = -1;
    ZNBRUSH *box = nullptr;
    CZNOverlay *overlay = nullptr;
    DWORD overlayTriangles = 0;
};

class XExportOverlayPathTest : public XExportOverlayTest, public ::testing::WithParamInterface<XPathCase>
{
};

// Each case writes scene.x through its own path, except Batch, which points path at the converted
// level.x before the shared checks.
TEST_P(XExportOverlayPathTest, TheOverlaysTrianglesGoWithTheBox)
{
    std::string path = dir.File("scene.x");
    switch (GetParam().path) {
    case XPath::WholeScene:
        ASSERT_EQ(doc.ExportScene(path.c_str(), nullptr, nullptr, 2), 1);
        break;
    case XPath::Selection: {
        const std::vector<ZNSELECTIONENTRY> entries = Entries(true);
        ASSERT_EQ(doc.ExportScene(path.c_str(), &entries, nullptr, 2), 1);
        break;
    }
    case XPath::Batch: {
        fs::create_directories(dir.Path() / "in");
        fs::create_directories(dir.Path() / "out");
        const std::string level = (dir.Path() / "in" / "level.iwf").string();
        // Saves the scene as level.iwf in the input folder, and that saved level is what the batch
        // job converts to .X.
        ASSERT_EQ(doc.ExportScene(level.c_str(), nullptr, nullptr, 1), 1);
        ZNBATCHSETTINGS settings;
        settings.Selection = {level};
        settings.InputFolder = (dir.Path() / "in").string() + "/";
        settings.OutputFolder = (dir.Path() / "out").string() + "/";
        ParseIWFExportOptions(IWF_EXPORT_OPTIONS_DEFAULT, &settings.Options);
        settings.OutputType = ZNBATCH_X;
        settings.Context = CZNEDITORDoc::SceneContext();
        LogHost host;
        CZNBatchJob job(settings, &host);
        job.Run();
        // The job's log must report one file converted out of one; on failure the whole log is
        // printed.
        ASSERT_NE(host.log.find("Converted 1 of 1"), std::string::npos) << host.log;
        path = (dir.Path() / "out" / "level.x").string();
        break;
    }
    }
    // No path may raise a report while the overlay is exported.
    EXPECT_TRUE(reporter.Entries().empty());
    ExpectMesh(path, true);
}

// The name lambda labels each instance with its case name, so the suite lists WholeScene,
// Selection and BatchConversion.
INSTANTIATE_TEST_SUITE_P(Paths, XExportOverlayPathTest,
                         ::testing::Values(XPathCase{"WholeScene", XPath::WholeScene},
                                           XPathCase{"Selection", XPath::Selection},
                                           XPathCase{"BatchConversion", XPath::Batch}),
                         [](const ::testing::TestParamInfo<XPathCase> &info) { return info.param.name; });

TEST_F(XExportOverlayTest, ASelectionOfOnlyAnOverlayExports)
{
    const std::string path = dir.File("decal.x");
    const std::vector<ZNSELECTIONENTRY> entries = Entries(false);
    // With the box left out, ExpectMesh looks for the overlay's triangles alone, so zero box
    // triangles.
    ASSERT_EQ(doc.ExportScene(path.c_str(), &entries, nullptr, 2), 1);
    EXPECT_TRUE(reporter.Entries().empty());
    ExpectMesh(path, false);
}

} // namespace
