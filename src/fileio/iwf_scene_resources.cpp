// The resource chunks of the IWF scene: thumbnail, signature, editor options, the texture table
// with its CRCs and the material table with its lights, ids and textures; and the matching of
// read textures and materials against those the editor has loaded.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>

#include "fileio/iwf_body_reader.h"
#include "fileio/iwf_scene.h"
#include "fileio/material_names.h"
#include "fileio/memory_stream_io.h"
#include "platform/os/reporter.h"
#include "render/direct3d.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "scene/container.h"
#include "scene/material.h"
#include "scene/path_utils.h"

namespace
{

// Reads and writes the resource chunks of an IWF scene: thumbnail, signature, editor options, and
// the texture and material tables. Each writer fills m_Out and calls FlushBody, while each reader
// takes its body through ReadBody and reads fields in the same order the writer emits them. The
// texture and material readers append to m_TextureRefs and m_MaterialRefs and then read their
// child chunks with an IWFPARENTCONTEXT that holds the first appended index and the count. The
// extra-info children use that context to reach the records just read, and matching against the
// editor's textures runs only after the children are read, so the CRCs are in place.
constexpr char kSignature[8] = {'-', 'Z', 'N', '_', 'S', 'I', 'G', '-'};
// 69 is 1 length byte, plus four colours of four floats (64 bytes), plus the 4-byte power.
constexpr DWORD kMaterialRecordMin = 69; // name length byte, four colours, power
// 1 + 2 + 1 + 4 = 8 bytes when the name and embedded data are empty.
constexpr DWORD kTextureRecordMin = 8;   // kind, name length, reserved byte, embedded length
// 26 light words, the id and the texture index, at 4 bytes each: 104 + 4 + 4 = 112.
constexpr DWORD kExtraMaterialRecord = 112;
constexpr DWORD kLightWords = 26;
// The written fields take 56 bytes (two words, nine floats, three words), and 20 reserved bytes
// bring the block to 76.
constexpr DWORD kEditorOptionsSize = 76;
constexpr const char *kCaption = "TOVRA";

static_assert(sizeof(D3DLIGHT9) == kLightWords * 4, "a light is 26 32-bit words");
static_assert(sizeof(D3DMATERIAL9) == 17 * 4, "a material value is 17 floats");

// Formats into a std::string by measuring first and then printing into a buffer of exactly that
// length.
std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call consumes its va_list, so it gets a copy and the original stays usable for
    // the second call.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative result, which signals a formatting error, gives an empty string.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// Returns only the file name of the texture's path, or an empty string when there is no path or no
// name; both buffers are released with std::free.
std::string TextureFileName(const CZNTexture *texture)
{
    char *path = texture->GetPathAndFileName();
    char *name = path ? GetFileNameFromPath(path) : nullptr;
    std::string result = name ? name : "";
    std::free(name);
    std::free(path);
    return result;
}

void PutColour(CZNIWFBodyWriter &out, const D3DCOLORVALUE &c)
{
    out.F32(c.r);
    out.F32(c.g);
    out.F32(c.b);
    out.F32(c.a);
}

D3DCOLORVALUE GetColour(CZNIWFBodyReader &in)
{
    D3DCOLORVALUE c;
    c.r = in.F32();
    c.g = in.F32();
    c.b = in.F32();
    c.a = in.F32();
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writers

void CZNIWFScene::WriteThumbnail()
{
    CZNImage *image = m_Thumbnail;
    if (!image)
        Throw(ZNERR_INVALID_ARGS);
    // The stored depth follows the image: palette images as 8 bits, images with alpha as 32
    // bits (the fourth byte stays 0), the rest as 24 bits.
    const BYTE bits = image->GetBitsPerPixel() == 8 ? 8 : image->HasAlpha() ? 32 : 24;
    // Width and height are stored as 16-bit values, so larger images are refused rather than
    // truncated.
    if (image->GetWidth() > 0xFFFF || image->GetHeight() > 0xFFFF)
        Throw(ZNERR_INVALID_ARGS);
    _RAWOPTIONS options{};
    options.Width = image->GetWidth();
    options.Height = image->GetHeight();
    options.BitsPerPixel = bits;
    options.Alpha = false;
    options.Planes = 1;
    options.AlphaIndex = 0;
    // With 32 bits, byte 0 is the unused fourth byte and red, green and blue sit in bytes 1 to 3;
    // with 24 bits they sit in bytes 0 to 2; with 8 bits every index is 0.
    options.RedIndex = bits == 32 ? 1 : 0;
    options.GreenIndex = bits == 32 ? 2 : bits == 24 ? 1 : 0;
    options.BlueIndex = bits == 32 ? 3 : bits == 24 ? 2 : 0;

    DWORD size = 0;
    RGBQUAD *rawPalette = nullptr;
    std::unique_ptr<BYTE[]> pixels(image->CompileRawData(options, size, bits == 8 ? &rawPalette : nullptr));
    // Both buffers are owned from here on, so each later Throw releases them.
    std::unique_ptr<RGBQUAD[]> palette(rawPalette);
    if (!pixels || (bits == 8 && !palette))
        Throw(ZNERR_OUT_OF_MEMORY);

    m_Out.U16(static_cast<WORD>(options.Width));
    m_Out.U16(static_cast<WORD>(options.Height));
    m_Out.U16(bits);
    // A palette image stores 256 RGB triplets, 768 bytes, between the header and the pixels.
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            m_Out.U8(palette[i].rgbRed);
            m_Out.U8(palette[i].rgbGreen);
            m_Out.U8(palette[i].rgbBlue);
        }
    }
    // The header must be flushed before the raw pixels are written, or the pixels would land ahead
    // of it.
    FlushBody();
    WriteBytes(pixels.get(), size);
}

void CZNIWFScene::WriteTextures()
{
    // Each record is kind 1, a 16-bit name length, the name without its terminator, a reserved 0
    // byte and an embedded-data length of 0.
    m_Out.U32(static_cast<DWORD>(m_TextureRefs.size()));
    for (const ZNTEXTUREREF &ref : m_TextureRefs) {
        // The length is bounded by the field size, so an unterminated name never runs past the
        // record.
        const WORD length = static_cast<WORD>(strnlen(ref.Name, sizeof ref.Name - 1));
        m_Out.U8(1);
        m_Out.U16(length);
        m_Out.Bytes(ref.Name, length);
        m_Out.U8(0);
        m_Out.U32(0);
    }
    FlushBody();
    // The CRCs go in a child chunk, one word per record in table order, so the reader can pair
    // them by index.
    if (m_SaveFlags & IWFSAVE_EXTRA_TEXTURE_INFO) {
        BeginChunk(CHUNK_EXTRA_TEXTURE_INFO);
        for (const ZNTEXTUREREF &ref : m_TextureRefs)
            m_Out.U32(ref.CRC);
        FlushBody();
        EndChunk();
    }
}

void CZNIWFScene::WriteMaterials()
{
    m_Out.U32(static_cast<DWORD>(m_MaterialRefs.size()));
    for (const ZNMATERIALREF &ref : m_MaterialRefs) {
        const char *name = ref.Material->GetName();
        // The length is stored in one byte, so names are cut at 255 characters.
        const BYTE length = static_cast<BYTE>(strnlen(name, 255));
        m_Out.U8(length);
        m_Out.Bytes(name, length);
        const D3DMATERIAL9 value = ref.Material->GetD3DMaterial();
        PutColour(m_Out, value.Diffuse);
        PutColour(m_Out, value.Ambient);
        PutColour(m_Out, value.Emissive);
        PutColour(m_Out, value.Specular);
        m_Out.F32(value.Power);
    }
    FlushBody();
    if (m_SaveFlags & IWFSAVE_EXTRA_MATERIAL_INFO) {
        // The extra info becomes a child chunk of the material table; the reader refuses it
        // anywhere else.
        WriteChunk(CHUNK_EXTRA_MATERIAL_INFO, [&] { WriteExtraMaterialInfo(); });
    }
}

void CZNIWFScene::WriteExtraMaterialInfo()
{
    for (const ZNMATERIALREF &ref : m_MaterialRefs) {
        // The light's kind, then its floats.
        const D3DLIGHT9 light = ref.Material->GetLight();
        m_Out.U32(light.Type);
        // The 25 words after Type are copied out through memcpy; the static_assert guarantees they
        // exist.
        float floats[kLightWords - 1];
        std::memcpy(floats, reinterpret_cast<const BYTE *>(&light) + sizeof light.Type, sizeof floats);
        for (float value : floats)
            m_Out.F32(value);
        m_Out.U32(ref.Material->GetID());
        // A texture with no record, or no texture at all, gives -1, which is written as 0xFFFFFFFF
        // and read back as -1 by ReadExtraMaterialInfo.
        m_Out.U32(static_cast<DWORD>(FindTextureRecord(ref.Material->GetTexture())));
    }
    FlushBody();
}

void CZNIWFScene::WriteEditorOptions()
{
    const ZNEDITOROPTIONS &o = m_EditorOptions;
    m_Out.U32(o.Flags);
    // The reserved word is always written as 0.
    m_Out.U32(0);
    for (const D3DXVECTOR3 *v : {&o.CameraPosition, &o.CameraLook, &o.CameraUp}) {
        m_Out.F32(v->x);
        m_Out.F32(v->y);
        m_Out.F32(v->z);
    }
    m_Out.U32(o.CameraSelected);
    // Word 21 is written before word 20; ReadEditorOptions reads them in the same order.
    m_Out.U32(o.OptionWord21);
    m_Out.U32(o.OptionWord20);
    static constexpr BYTE kReserved[kEditorOptionsSize - 56] = {};
    m_Out.Bytes(kReserved, sizeof kReserved);
    FlushBody();
}

LONG CZNIWFScene::FindTextureRecord(const CZNTexture *texture) const
{
    if (!texture)
        return -1;
    for (size_t i = 0; i < m_TextureRefs.size(); ++i)
        if (m_TextureRefs[i].Texture == texture)
            return static_cast<LONG>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Readers

void CZNIWFScene::ReadThumbnail(IWFCHUNK *, IWFPARENTCONTEXT *)
{
    // Without an image to load into, the chunk body is left unread.
    if (!m_Thumbnail)
        return;
    CZNIWFBodyReader in = ReadBody();
    const DWORD width = in.U16();
    const DWORD height = in.U16();
    const DWORD bits = in.U16();
    if (bits != 8 && bits != 24 && bits != 32)
        Throw(ZNERR_IWF_BAD_LENGTHS);
    RGBQUAD palette[256] = {};
    if (bits == 8) {
        for (RGBQUAD &entry : palette) {
            entry.rgbRed = in.U8();
            entry.rgbGreen = in.U8();
            entry.rgbBlue = in.U8();
        }
    }
    // The product is taken in 64 bits: 65535 × 65535 × 4 does not fit in 32 bits. For a 64 × 48
    // image at 24 bits it gives 9216 bytes.
    const uint64_t size = static_cast<uint64_t>(width) * height * (bits / 8);
    // The pixel byte count is checked against the body before Take is called.
    in.CheckCount(size, 1);
    if (size == 0)
        return; // nothing to decode
    const BYTE *pixels = in.Take(size);

    _RAWOPTIONS options{};
    options.Width = width;
    options.Height = height;
    options.BitsPerPixel = static_cast<BYTE>(bits);
    options.Planes = 1;
    options.RedIndex = bits == 32 ? 1 : 0;
    options.GreenIndex = bits == 32 ? 2 : bits == 24 ? 1 : 0;
    options.BlueIndex = bits == 32 ? 3 : bits == 24 ? 2 : 0;
    CZNMemoryStreamIO raw(const_cast<BYTE *>(pixels), static_cast<DWORD>(size), ZNSTREAM_READ, false);
    if (!raw.IsOpen() || !m_Thumbnail->LoadRawImage(raw, options))
        Throw(ZNERR_OUT_OF_MEMORY);
    // The palette is copied only after LoadRawImage has built the image, since GetPalette gives
    // the buffer to copy into.
    if (bits == 8 && m_Thumbnail->GetPalette())
        std::memcpy(m_Thumbnail->GetPalette(), palette, sizeof palette);
    m_ThumbnailDecoded = true;
}

void CZNIWFScene::ReadSignature(IWFCHUNK *, IWFPARENTCONTEXT *)
{
    CZNIWFBodyReader in = ReadBody();
    // Left is checked first, so Take never reads past a short body.
    if (in.Left() < sizeof kSignature || std::memcmp(in.Take(sizeof kSignature), kSignature, sizeof kSignature) != 0)
        Throw(ZNERR_IWF_INVALID_FILE);
}

void CZNIWFScene::ReadEditorOptions(IWFCHUNK *, IWFPARENTCONTEXT *)
{
    CZNIWFBodyReader in = ReadBody();
    ZNEDITOROPTIONS o;
    o.Flags = in.U32();
    // Unlike the writer, the reader keeps the reserved word as read.
    o.Reserved = in.U32();
    for (D3DXVECTOR3 *v : {&o.CameraPosition, &o.CameraLook, &o.CameraUp}) {
        v->x = in.F32();
        v->y = in.F32();
        v->z = in.F32();
    }
    o.CameraSelected = in.U32();
    o.OptionWord21 = in.U32();
    o.OptionWord20 = in.U32();
    // The 20 reserved bytes after the block are left to the framing.
    m_EditorOptions = o;
    m_EditorOptionsPresent = true;
}

void CZNIWFScene::ReadTextures(IWFCHUNK *chunk, IWFPARENTCONTEXT *context)
{
    // The CRC child chunk is dispatched here too. It runs inside ReadChunks below, before
    // MatchTextures, so the CRCs are set when matching looks at them.
    if (chunk->ChunkId == CHUNK_EXTRA_TEXTURE_INFO) {
        // The CRCs of the records of the enclosing table; elsewhere the chunk means nothing.
        if (!context || context->ParentId != CHUNK_TEXTURES)
            return;
        CZNIWFBodyReader in = ReadBody();
        // A short chunk fills fewer CRCs; records beyond it keep their CRC unchanged.
        const uint64_t count = std::min<uint64_t>(context->Count, in.Left() / 4);
        for (uint64_t i = 0; i < count; ++i)
            m_TextureRefs[context->First + i].CRC = in.U32();
        return;
    }

    CZNIWFBodyReader in = ReadBody();
    const DWORD count = in.U32();
    // The count is checked against 8 bytes per record before reserve sizes the vector from it: 80
    // bytes left allow at most 10 records.
    in.CheckCount(count, kTextureRecordMin);
    const size_t first = m_TextureRefs.size();
    try {
        // An allocation failure becomes the scene's own out-of-memory error.
        m_TextureRefs.reserve(first + count);
    } catch (const std::bad_alloc &) {
        Throw(ZNERR_OUT_OF_MEMORY);
    }
    for (DWORD i = 0; i < count; ++i) {
        ZNTEXTUREREF ref;
        in.U8(); // source kind
        const WORD length = in.U16();
        // Names longer than the record's field are cut; the rest is skipped.
        const WORD kept = std::min<WORD>(length, sizeof ref.Name - 1);
        in.Bytes(ref.Name, kept);
        // With a stored length of 300 and a shorter field, only the part that fits is kept and the
        // rest is skipped, so the next field still starts in the right place.
        in.Skip(length - kept);
        in.U8();           // reserved
        in.Skip(in.U32()); // embedded data
        m_TextureRefs.push_back(ref);
    }

    IWFPARENTCONTEXT children;
    children.ParentId = CHUNK_TEXTURES;
    children.Count = count;
    children.First = static_cast<DWORD>(first);
    ReadChunks(&children);
    MatchTextures(first, count);
}

// Matching by CRC wins over matching by name. A name-only match is used only if the user answers
// yes, and refs that match neither keep the Texture they were created with.
void CZNIWFScene::MatchTextures(size_t first, size_t count)
{
    CZNTextureManager *manager = m_Context.Textures;
    IZNReporter *reporter = m_Context.Reporter;
    for (size_t i = first; i < first + count; ++i) {
        ZNTEXTUREREF &ref = m_TextureRefs[i];
        // A CRC of 0 means "absent" and never matches.
        CZNTexture *byData = ref.CRC ? manager->FindMatchByCRC(ref.CRC) : nullptr;
        CZNTexture *byName = manager->FindMatchByFileName(ref.Name);
        if (byData) {
            // A warning is shown only when the two searches disagree.
            if (byName != byData && !m_Silent && reporter)
                reporter->Message(Format("Warning : A match for the texture '%s' could not be found when searching by "
                                         "name, however the image '%s' was matched by image data and has been used "
                                         "in it's place.",
                                         ref.Name, TextureFileName(byData).c_str()),
                                  kCaption, MB_OK | MB_ICONEXCLAMATION);
            ref.Texture = byData;
        } else if (byName && !m_Silent) {
            // Without a reporter nothing is asked: a match by name alone is not taken, as in a
            // silent load.
            int answer = IDNO;
            if (reporter)
                answer = reporter->Message(
                    Format("Warning : The texture named '%s' could not be matched based on the image data, however the "
                           "image was matched by name.\r\n\r\nWould you still like to use this matching texture ?",
                           ref.Name),
                    kCaption, MB_YESNO | MB_ICONEXCLAMATION);
            if (answer == IDYES)
                ref.Texture = byName;
        }
    }
    // Silent loads report neither prompts nor missing textures.
    if (!m_Silent)
        ReportMissingTextures(reporter);
}

void CZNIWFScene::ReadMaterials(IWFCHUNK *, IWFPARENTCONTEXT *)
{
    CZNIWFBodyReader in = ReadBody();
    const DWORD count = in.U32();
    // The count is checked against 69 bytes per record before reserve sizes the vector from it.
    in.CheckCount(count, kMaterialRecordMin);
    const size_t first = m_MaterialRefs.size();
    try {
        m_MaterialRefs.reserve(first + count);
    } catch (const std::bad_alloc &) {
        Throw(ZNERR_OUT_OF_MEMORY);
    }
    CZNCONTAINER *list = m_Context.Materials;
    IZNReporter *reporter = m_Context.Reporter;

    for (DWORD i = 0; i < count; ++i) {
        char name[CZNMATERIAL::kNameLength] = {};
        const BYTE length = in.U8();
        in.Bytes(name, length);
        D3DMATERIAL9 value;
        value.Diffuse = GetColour(in);
        value.Ambient = GetColour(in);
        value.Emissive = GetColour(in);
        value.Specular = GetColour(in);
        value.Power = in.F32();

        ZNMATERIALREF ref;
        std::string addName = name;
        bool take = false;
        if (!m_Silent) {
            // The first material of that name; from it on, the first with the same values.
            LONG byName = -1, byValue = -1;
            // The scan stops at the first identical value. For a list of A (values X), B (values
            // Y), a (values Y) and a file material named a with values Y, byName is 0 and byValue
            // becomes 1 at B. The two differ, so the user is asked.
            for (DWORD k = 0; k < list->GetElementCount() && byValue < 0; ++k) {
                auto *material = static_cast<CZNMATERIAL *>(list->GetElement(k));
                if (!material)
                    continue;
                if (byName < 0 && strcasecmp(material->GetName(), name) == 0)
                    byName = static_cast<LONG>(k);
                if (byName >= 0) {
                    const D3DMATERIAL9 listed = material->GetD3DMaterial();
                    if (std::memcmp(&listed, &value, sizeof value) == 0)
                        byValue = static_cast<LONG>(k);
                }
            }
            // The existing material is taken without asking only when the material matched by name
            // itself holds identical values.
            if (byName >= 0 && byValue == byName) {
                take = true;
            } else if (byName >= 0) {
                // Without a reporter nothing is asked: the file's own material is kept, as in a
                // silent load.
                int answer = IDNO;
                if (reporter)
                    answer = reporter->Message(
                        Format(
                            "Warning : The material named '%s' could not be matched based on the material data, "
                            "however the material was matched by name.\r\n\r\nWould you like to use this material "
                            "bearing the same name, or restore the original to the material database?\r\n\r\nPress "
                            "YES to use the material matched by name alone.\r\nPress NO to add the original material "
                            "to the database.",
                            name),
                        kCaption, MB_YESNO | MB_ICONEXCLAMATION);
                if (answer == IDYES)
                    take = true;
                else
                    addName = ZnNumberedMaterialName(list, name);
            }
            if (take) {
                ref.Material = static_cast<CZNMATERIAL *>(list->GetElement(static_cast<DWORD>(byName)));
                ref.Index = static_cast<DWORD>(byName);
            }
        }

        // Silent loads always create a new material from the file's values.
        if (!take)
            CreateMaterialForRef(ref, addName.c_str(), value, nullptr, m_Silent);
        m_MaterialRefs.push_back(ref);
    }

    IWFPARENTCONTEXT children;
    children.ParentId = CHUNK_MATERIALS;
    children.Count = count;
    children.First = static_cast<DWORD>(first);
    ReadChunks(&children);
}

void CZNIWFScene::ReadExtraMaterialInfo(IWFCHUNK *, IWFPARENTCONTEXT *context)
{
    // Outside a material table there are no records to pair with, so the chunk is an error here,
    // unlike the texture CRC chunk.
    if (!context || context->ParentId != CHUNK_MATERIALS)
        Throw(ZNERR_IWF_NO_CHUNK);
    CZNIWFBodyReader in = ReadBody();
    // Each record is 112 bytes: 26 light words, the id and the texture index.
    in.CheckCount(context->Count, kExtraMaterialRecord);
    for (DWORD i = 0; i < context->Count; ++i) {
        DWORD words[kLightWords];
        for (DWORD &word : words)
            word = in.U32();
        D3DLIGHT9 light;
        // The light is rebuilt from raw words, matching how WriteExtraMaterialInfo split it into
        // Type and floats.
        std::memcpy(&light, words, sizeof light);
        const DWORD id = in.U32();
        const LONG textureIndex = static_cast<LONG>(in.U32());
        ZNMATERIALREF &ref = m_MaterialRefs[context->First + i];
        // The record is read even when skipped, so the next record stays aligned. Only materials
        // created from the file take the light, id and texture, and matched existing materials
        // keep their own.
        if (!ref.Created)
            continue;
        CZNTexture *texture = nullptr;
        // An index of -1 or past the table leaves the material without a texture.
        if (textureIndex >= 0 && static_cast<size_t>(textureIndex) < m_TextureRefs.size())
            texture = m_TextureRefs[static_cast<size_t>(textureIndex)].Texture;
        ref.Material->SetLight(&light);
        ref.Material->SetID(id);
        ref.Material->SetTexture(texture);
    }
}
