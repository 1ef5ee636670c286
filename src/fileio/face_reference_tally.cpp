/*
 * Batches reference count changes for face textures and materials. Each setter records +1 for the
 * new record and -1 for the old one in short per-type lists, merging changes to the same record.
 * Apply hands the net counts on, increases before decreases, and empties both lists; it also runs
 * when a list is full and on destruction.
 */
#include "fileio/face_reference_tally.h"

#include "app/editor_app.h"
#include "render/direct3d.h"
#include "render/texture.h"
#include "scene/face.h"
#include "scene/material.h"

namespace
{
// Records kept before the tally hands its counts on: a search among them stays short whatever
// the faces name.
constexpr size_t kMostRecords = 16;

CZNMATERIAL *MaterialRecord(LONG index)
{
    if (index < 0)
        return nullptr;
    // Material indices map to records through the editor's 3D object; a negative index has no
    // record and is not counted.
    return GetEditorApp()->Get3D()->GetMaterialRecord(static_cast<DWORD>(index));
}
} // namespace

CZNFaceReferenceTally::~CZNFaceReferenceTally()
{
    Apply();
}

template <class T> void CZNFaceReferenceTally::Tally(std::vector<Count<T>> &counts, T *record, LONG delta)
{
    if (!record)
        return;
    for (Count<T> &count : counts)
        if (count.Record == record) {
            count.Delta += delta;
            return;
        }
    // When a list is full, both lists are flushed before this record is added.
    if (counts.size() >= kMostRecords)
        Apply();
    counts.push_back({record, delta});
}

void CZNFaceReferenceTally::SetTexture(ZNFACE &face, CZNTexture *texture)
{
    // The new reference is tallied before the old one is dropped, so setting the same record nets
    // zero.
    Tally(m_Textures, texture, 1);
    Tally(m_Textures, face.m_Texture, -1);
    face.m_Texture = texture;
}

void CZNFaceReferenceTally::SetMaterial(ZNFACE &face, LONG material)
{
    Tally(m_Materials, MaterialRecord(material), 1);
    Tally(m_Materials, MaterialRecord(face.m_Material), -1);
    face.m_Material = material;
}

void CZNFaceReferenceTally::Apply() noexcept
{
    // Records whose delta is zero are skipped in every pass.
    for (const auto &count : m_Textures)
        if (count.Delta > 0)
            count.Record->IncreaseRefCount(count.Delta);
    for (const auto &count : m_Materials)
        if (count.Delta > 0)
            count.Record->AddReferences(count.Delta);
    for (const auto &count : m_Textures)
        if (count.Delta < 0)
            count.Record->DecreaseRefCount(-count.Delta);
    for (const auto &count : m_Materials)
        if (count.Delta < 0)
            count.Record->ReleaseReferences(-count.Delta);
    m_Textures.clear();
    m_Materials.clear();
}
