/*
 * Implements a reference-counted D3DX-style font on top of a Direct3D 9 device, with the glyphs
 * rasterised by Qt. D3DXCreateFontIndirect builds the font with one reference, a copy of the
 * LOGFONT and its own reference on the device. DrawTextA lays the lines out with Qt font metrics
 * and paints the glyph coverage into a QImage the size of the visible area. It copies that
 * coverage into a managed A8R8G8B8 texture and draws it as one pretransformed quad tinted by the
 * given colour. Every device state it changes is captured first in a state block and put back
 * afterwards.
 */
#include "platform/d3dx/d3dx_font.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/direct3d_state_block9.h"
#include "platform/d3d9/direct3d_texture9.h"
#include "platform/gdi/font.h"
#include "platform/os/display_text.h"

namespace
{
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kScreenVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
} // namespace

HRESULT D3DXCreateFontIndirect(IDirect3DDevice9 *device, const LOGFONT *logFont, ID3DXFont **font)
{
    // Any null argument fails before anything is allocated, and *font is left untouched.
    if (!device || !logFont || !font)
        return D3DERR_INVALIDCALL;
    *font = new ID3DXFont(device, *logFont);
    return D3D_OK;
}

// m_refs starts at 1, so the reference handed out by D3DXCreateFontIndirect is the only one until
// AddRef is called.
ID3DXFont::ID3DXFont(IDirect3DDevice9 *device, const LOGFONT &logFont) : m_device(device), m_logFont(logFont)
{
    // Forces a terminator, so a face name that fills the whole array still reads as a C string
    // when the QFont is built.
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    // The font holds a device reference for its whole life, and the destructor gives it back, so
    // the device outlives every font made on it.
    m_device->AddRef();
}

ID3DXFont::~ID3DXFont()
{
    m_device->Release();
}

ULONG ID3DXFont::AddRef()
{
    return ++m_refs;
}

ULONG ID3DXFont::Release()
{
    // The remaining count is kept in a local because at zero the object deletes itself and its
    // members must no longer be read.
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ID3DXFont::GetDevice(IDirect3DDevice9 **device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = m_device;
    // The caller gets its own reference and must Release it.
    m_device->AddRef();
    return D3D_OK;
}

HRESULT ID3DXFont::GetLogFont(LOGFONT *logFont)
{
    if (!logFont)
        return D3DERR_INVALIDCALL;
    *logFont = m_logFont;
    return D3D_OK;
}

INT ID3DXFont::DrawTextA(const char *text, INT count, RECT *rect, DWORD format, D3DCOLOR color)
{
    // Without a QGuiApplication Qt has no font database, so nothing is drawn and 0 is returned.
    if (!text || !rect || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    // count is clamped to the string's real length, so count 10 on "abc" reads 3 bytes, and any
    // negative count reads up to the terminator.
    size_t length = count < 0 ? std::strlen(text) : std::min(static_cast<size_t>(count), std::strlen(text));
    // Read as the drawing context reads text: UTF-8 when valid, Latin-1 otherwise.
    const QString whole = ZnDisplayText(text, static_cast<qsizetype>(length));
    std::vector<QString> lines;
    // With DT_SINGLELINE the line feeds are removed rather than split on. Otherwise "a\nb\n" gives
    // three lines, the last one empty, and all three count towards the height.
    if (format & DT_SINGLELINE)
        lines.push_back(QString(whole).remove(QLatin1Char('\n')));
    else
        for (const QString &line : whole.split(QLatin1Char('\n')))
            lines.push_back(line);

    const QFont font = CZNFont::MakeQFont(m_logFont);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    // The returned height counts every line, drawn or not; for example 3 lines of 16 px give 48.
    const int total = lineHeight * static_cast<int>(lines.size());
    int top = rect->top;
    // Vertical alignment applies only to single-line text. With rect top 0, bottom 40 and a 16 px
    // line, DT_VCENTER gives top = 12.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    std::vector<int> lefts;
    int minLeft = rect->left, maxRight = rect->left;
    for (const QString &line : lines) {
        int width = metrics.horizontalAdvance(line);
        int left = rect->left;
        // Each line is aligned on its own. With rect 0..100 and a 40 px line, DT_CENTER gives left
        // 30; a line wider than the rectangle gets a left edge before rect->left.
        if (format & DT_CENTER)
            left = rect->left + (rect->right - rect->left - width) / 2;
        else if (format & DT_RIGHT)
            left = rect->right - width;
        lefts.push_back(left);
        minLeft = std::min(minLeft, left);
        // The right edge reaches one widest-glyph width past each line's advance, so the unclipped
        // area extends that far beyond the text.
        maxRight = std::max(maxRight, left + width + metrics.maxWidth());
    }

    // The area drawn: the rectangle (or the text's extent without clipping) within the viewport.
    D3DVIEWPORT9 vp;
    m_device->GetViewport(&vp);
    // minLeft starts at rect->left, so the unclipped area never starts right of the rectangle even
    // when every line is centred or right-aligned.
    RECT area = (format & DT_NOCLIP) ? RECT{minLeft, top, maxRight, top + total} : *rect;
    // Clamped to the viewport, so the texture never covers pixels outside the render target's
    // viewport.
    area.left = std::max<LONG>(area.left, static_cast<LONG>(vp.X));
    area.top = std::max<LONG>(area.top, static_cast<LONG>(vp.Y));
    area.right = std::min<LONG>(area.right, static_cast<LONG>(vp.X + vp.Width));
    area.bottom = std::min<LONG>(area.bottom, static_cast<LONG>(vp.Y + vp.Height));
    // A text wholly outside the viewport still reports its height, with no texture made.
    if (area.left >= area.right || area.top >= area.bottom || lines.empty())
        return total;
    const int width = area.right - area.left, height = area.bottom - area.top;

    // Coverage of the glyphs as alpha over white.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The image maps one to one onto the area, so image (0,0) is screen pixel (area.left,
    // area.top).
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that painting ends before the scanlines are read
        // below.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // Each line's baseline is its top plus the ascent, shifted into image coordinates by the
        // area's origin.
        for (size_t i = 0; i < lines.size(); ++i)
            painter.drawText(
                QPoint(lefts[i] - area.left, top - area.top + static_cast<int>(i) * lineHeight + metrics.ascent()),
                lines[i]);
    }
    IDirect3DTexture9 *texture = nullptr;
    // The texture has one level, sized exactly to the area; on failure nothing is drawn and 0 is
    // returned.
    if (FAILED(m_device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1, 0, D3DFMT_A8R8G8B8,
                                       D3DPOOL_MANAGED, &texture, nullptr)))
        return 0;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < height; ++y) {
            const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            // Rows are addressed by locked.Pitch, which may exceed width × 4.
            auto *dst = reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch);
            // Each texel is white with the glyph coverage as its alpha; painted white on
            // transparent, a pixel's alpha equals its coverage.
            for (int x = 0; x < width; ++x)
                dst[x] = (static_cast<DWORD>(qAlpha(src[x])) << 24) | 0x00FFFFFF;
        }
        texture->UnlockRect(0);
    }

    // Draw with states of its own, then put the caller's back.
    IDirect3DStateBlock9 *saved = nullptr;
    // The block captures every state before anything is changed; if it cannot be made, the texture
    // is freed and 0 is returned.
    if (FAILED(m_device->CreateStateBlock(D3DSBT_ALL, &saved))) {
        texture->Release();
        return 0;
    }
    // Pretransformed screen vertices, so no matrix, lighting or viewport transform touches the
    // quad.
    m_device->SetFVF(kScreenVertexFormat);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    m_device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Standard alpha blending: the frame is kept where the coverage is zero and replaced by the
    // colour where it is full.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // MODULATE with the diffuse colour turns the white texels into the requested colour, and
    // multiplies the coverage by that colour's alpha.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // Point sampling with clamping, because texels map one to one onto pixels and no neighbour
    // must bleed in.
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    m_device->SetTexture(0, texture);
    // Pixel centres lie on whole coordinates: the rectangle's edges half a pixel before them.
    const float l = static_cast<float>(area.left) - 0.5f, t = static_cast<float>(area.top) - 0.5f;
    // With area.left = 10, l = 9.5, so texel 0 is sampled exactly at pixel centre 10.0.
    const float r = l + static_cast<float>(width), b = t + static_cast<float>(height);
    // Corners go clockwise from top left, giving a fan of two triangles; culling is off, so the
    // winding does not matter.
    const ScreenVertex quad[4] = {{l, t, 0.0f, 1.0f, color, 0.0f, 0.0f},
                                  {r, t, 0.0f, 1.0f, color, 1.0f, 0.0f},
                                  {r, b, 0.0f, 1.0f, color, 1.0f, 1.0f},
                                  {l, b, 0.0f, 1.0f, color, 0.0f, 1.0f}};
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex));
    // Apply puts back every captured state, including the caller's texture and FVF, before the
    // texture is released.
    saved->Apply();
    saved->Release();
    texture->Release();
    return total;
}
