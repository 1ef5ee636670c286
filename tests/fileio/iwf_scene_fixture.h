#pragma once

// Shared set-up of the IWF scene tests: the editor around them (a recording reporter, the shared
// material list and the texture manager, left as they were found), scenes of real shapes,
// textures written as picture files into a test folder, and saves into memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fileio/iwf_scene.h"
#include "fileio/memory_stream_io.h"
#include "iwf_image.h"
#include "platform/os/recording_reporter.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/brush.h"
#include "scene/container.h"
#include "scene/face_index_list.h"
#include "scene/group.h"
#include "scene/material.h"
#include "scene/selection_entry.h"
#include "support/scene_file_editor.h"
#include "support/shapes.h"
#include "support/temp_dir.h"

// The shared-face lists of a read brush are those of the brush it should equal.
inline void ExpectSameSharedFaceLists(const ZNBRUSH *got, const ZNBRUSH *want, size_t brush)
{
    const ZNFACELISTCONTAINER &lists = got->m_SharedFaceInfo;
    ASSERT_EQ(lists.GetFaceIndexListCount(), want->m_SharedFaceInfo.GetFaceIndexListCount()) << brush;
    for (DWORD l = 0; l < lists.GetFaceIndexListCount(); ++l) {
        const ZNFACEINDEXLIST *a = lists.GetFaceIndexList(l);
        const ZNFACEINDEXLIST *b = want->m_SharedFaceInfo.GetFaceIndexList(l);
        ASSERT_EQ(a->GetIndexCount(), b->GetIndexCount()) << brush;
        for (DWORD k = 0; k < a->GetIndexCount(); ++k)
            EXPECT_EQ(a->GetIndex(k), b->GetIndex(k)) << brush;
    }
}

class IwfSceneTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Scene objects before the editor: their faces hold references on materials and textures.
        for (CZNGROUP *g : groups)
            g->Clear();
        for (ZNBRUSH *b : brushes)
            delete b;
        for (CZNGROUP *g : groups)
            delete g;
    }

    CZNCONTAINER *Materials() { return editor.Materials(); }
    const ZNSCENECONTEXT &Context() const { return editor.context; }

    // A material of the shared list; its index.
    LONG AddMaterial(const std::string &name, float red, float power = 1.0f)
    {
        const DWORD index = editor.AddMaterial(name);
        CZNMATERIAL *m = editor.Material(index);
        D3DMATERIAL9 value{};
        value.Diffuse = {red, 0.5f, 0.25f, 1.0f};
        value.Ambient = {0.1f, 0.2f, 0.3f, 0.4f};
        value.Specular = {0.5f, 0.6f, 0.7f, 0.8f};
        value.Emissive = {0.9f, 0.0f, 0.125f, 1.0f};
        value.Power = power;
        m->SetD3DMaterial(&value);
        return static_cast<LONG>(index);
    }

    // A texture loaded from a picture file written into the test folder and handed to the
    // texture manager; the picture's colours come from seed.
    CZNTexture *AddTexture(const std::string &file, int seed)
    {
        CZNImage image;
        image.AllocImageMem(8, 8, 24, false);
        for (DWORD i = 0; i < 64; ++i) {
            image.GetRedPlane()[i] = static_cast<BYTE>(seed * 37 + i);
            image.GetGreenPlane()[i] = static_cast<BYTE>(seed * 11 + 3 * i);
            image.GetBluePlane()[i] = static_cast<BYTE>(seed * 5 + 7 * i);
        }
        std::string path = dir.File(file);
        EXPECT_TRUE(image.SaveBMP(path.c_str()));
        auto *texture = new CZNTexture(path.c_str(), nullptr);
        EXPECT_TRUE(texture->IsLoaded());
        textures.push_back(editor.AddTexture(texture));
        return texture;
    }

    ZNBRUSH *Cube(const D3DXVECTOR3 &lo = {0, 0, 0}, const D3DXVECTOR3 &hi = {1, 1, 1})
    {
        auto *b = new ZNBRUSH;
        ZnBuildBox(*b, lo, hi);
        brushes.push_back(b);
        return b;
    }
    ZNBRUSH *Own(ZNBRUSH *b)
    {
        brushes.push_back(b);
        return b;
    }
    CZNGROUP *Group(const char *name = nullptr)
    {
        auto *g = new CZNGROUP;
        if (name) {
            char *copy = new char[strlen(name) + 1];
            std::strcpy(copy, name);
            g->SetName(copy);
        }
        groups.push_back(g);
        return g;
    }

    static std::vector<ZNSELECTIONENTRY> Entries(const std::vector<ZNBRUSH *> &list)
    {
        std::vector<ZNSELECTIONENTRY> entries;
        for (ZNBRUSH *b : list) {
            ZNSELECTIONENTRY e;
            e.Type = ZNSELECT_BRUSH;
            e.Object = reinterpret_cast<uintptr_t>(b);
            entries.push_back(e);
        }
        return entries;
    }

    IwfBytes SaveObjects(const std::vector<ZNBRUSH *> &list, DWORD flags, CZNImage *thumbnail = nullptr)
    {
        CZNMemoryStreamIO stream;
        stream.Open(nullptr, 0, ZNSTREAM_WRITE, false);
        CZNIWFScene scene(Context());
        scene.SaveObjects(stream, Entries(list), flags, thumbnail);
        return IwfStreamBytes(stream);
    }

    // Loads into scene; the code thrown, or 0.
    static LONG Load(CZNIWFScene &scene, const IwfBytes &bytes, bool silent)
    {
        CZNMemoryStreamIO stream;
        IwfOpenRead(stream, bytes);
        try {
            scene.Load(stream, silent);
        } catch (LONG code) {
            return code;
        }
        return 0;
    }

    ZnSceneFileEditor editor;
    CZNRecordingReporter &reporter = editor.reporter;
    ZnTempDir dir;
    std::vector<ZNBRUSH *> brushes;
    std::vector<CZNGROUP *> groups;
    std::vector<CZNTexture *> textures; // in the order added; the editor frees them
};
