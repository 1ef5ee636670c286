#pragma once

// A generated scene for the file benchmarks: textures written as 16 x 16 pictures into a folder
// and added to the texture manager, records appended to the material list, and brushes of mixed
// shapes laid out in rows whose faces take the textures and records in turn; the first five of
// every fifty brushes form a group. The objects stay until Free.
#include <string>
#include <vector>

#include "app/editor_app.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/group.h"
#include "scene/material.h"
#include "scene/selection_entry.h"
#include "support/shapes.h"

struct ZnBenchScene {
    std::vector<ZNBRUSH *> brushes;
    std::vector<CZNGROUP *> groups;
    std::vector<ZNSELECTIONENTRY> entries;

    void Build(const std::string &folder, int textureCount, int materialCount, int brushCount, int perRow)
    {
        std::vector<CZNTexture *> textures;
        for (int i = 0; i < textureCount; ++i) {
            CZNImage image;
            image.AllocImageMem(16, 16, 24, false);
            for (DWORD p = 0; p < 256; ++p) {
                image.GetRedPlane()[p] = static_cast<BYTE>(i * 13 + p);
                image.GetGreenPlane()[p] = static_cast<BYTE>(i * 7);
                image.GetBluePlane()[p] = static_cast<BYTE>(p ^ i);
            }
            const std::string path = folder + "/texture" + std::to_string(i) + ".bmp";
            image.SaveBMP(path.c_str());
            auto *texture = new CZNTexture(path.c_str(), nullptr);
            GetEditorApp()->GetTextureManager()->AddTexture(texture);
            textures.push_back(texture);
        }
        CZN3D *wrapper = GetEditorApp()->Get3D();
        const DWORD firstMaterial = wrapper->GetMaterialList()->GetElementCount();
        for (int i = 0; i < materialCount; ++i) {
            CZNMATERIAL *m = wrapper->GetMaterialRecord(static_cast<DWORD>(wrapper->AddMaterial()));
            m->SetName(("Material " + std::to_string(i)).c_str());
            D3DMATERIAL9 value{};
            value.Diffuse = {static_cast<float>(i) / static_cast<float>(materialCount), 0.5f, 0.5f, 1.0f};
            value.Power = static_cast<float>(i);
            m->SetD3DMaterial(&value);
        }
        for (int i = 0; i < brushCount; ++i) {
            auto *b = new ZNBRUSH;
            const D3DXVECTOR3 lo(static_cast<float>(i % perRow) * 3, 0, static_cast<float>(i / perRow) * 3);
            ZnBuildMixedShape(*b, i, lo);
            for (DWORD f = 0; f < b->GetFaceCount(); ++f) {
                b->GetFace(f)->SetTexture(textures[(i + f) % textureCount]);
                b->GetFace(f)->SetMaterial(static_cast<LONG>(firstMaterial + (i + f) % materialCount));
            }
            if (i % 50 == 0)
                groups.push_back(new CZNGROUP);
            if (i % 50 < 5)
                groups.back()->AddChild(b);
            brushes.push_back(b);
            ZNSELECTIONENTRY e{};
            e.Type = ZNSELECT_BRUSH;
            e.Object = reinterpret_cast<uintptr_t>(b);
            entries.push_back(e);
        }
    }

    void Free()
    {
        for (CZNGROUP *g : groups)
            g->Clear();
        for (ZNBRUSH *b : brushes)
            delete b;
        for (CZNGROUP *g : groups)
            delete g;
        brushes.clear();
        groups.clear();
        entries.clear();
    }
};
