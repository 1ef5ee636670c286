#pragma once

// CZNFaceReferenceTally: sets the texture and material of many faces and hands the reference
// counts on once per texture or material record instead of once per face. Readers that make
// faces on several threads at once would otherwise all wait on the same few counters. Every
// count ends as the faces' own SetTexture and SetMaterial would leave it: references taken are
// handed on before those dropped, and the tally hands everything on when it is applied, when it
// holds many records, and when it goes.
#include <vector>

#include "platform/export.h"
#include "platform/os/win_types.h"

class CZNMATERIAL;
class CZNTexture;
class ZNFACE;

class ZN_API CZNFaceReferenceTally
{
public:
    CZNFaceReferenceTally() = default;
    ~CZNFaceReferenceTally();
    CZNFaceReferenceTally(const CZNFaceReferenceTally &) = delete;
    CZNFaceReferenceTally &operator=(const CZNFaceReferenceTally &) = delete;

    void SetTexture(ZNFACE &face, CZNTexture *texture);
    void SetMaterial(ZNFACE &face, LONG material);
    // Hands the counted references on; never throws.
    void Apply() noexcept;

private:
    template <class T> struct Count {
        T *Record;
        LONG Delta;
    };
    template <class T> void Tally(std::vector<Count<T>> &counts, T *record, LONG delta);

    std::vector<Count<CZNTexture>> m_Textures;
    std::vector<Count<CZNMATERIAL>> m_Materials;
};
