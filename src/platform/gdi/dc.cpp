/*
 * Implements a device context that draws into a 32-bit QImage. The image comes either from a
 * surface attached from outside or, for a memory context, from the selected CZNBitmap through
 * BeginPaint and EndPaint. The context keeps the selected pen, brush, font and bitmap, and
 * registers itself with each so that a destroyed object falls back to a stock one. It also keeps
 * the current position, the line-style phase and the text and background colours and mode. Lines,
 * rectangles, ellipses, focus frames, blits and DIB stretches write pixels directly, while wide
 * pens and text go through QPainter. Every drawing call pairs BeginPaint with EndPaint.
 */
#include "platform/gdi/dc.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/os/display_text.h"

namespace
{

// qRgb sets alpha to 255, so every drawn colour is opaque.
QRgb ToRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Only 32-bit-per-pixel formats, because the drawing code writes whole QRgb words into the
// scanlines.
bool IsDrawableFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Text needs Qt's font database, which exists only with a QGuiApplication.
bool HasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Out-of-image writes are dropped, so callers may pass any coordinates.
void PutPixel(QImage &image, int x, int y, QRgb color)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    reinterpret_cast<QRgb *>(image.scanLine(y))[x] = color;
}

// Fills the pixels x0 .. x1 - 1 of row y.
void FillSpan(QImage &image, int x0, int x1, int y, QRgb color)
{
    // The span is clipped to the row; an empty or reversed span writes nothing.
    if (y < 0 || y >= image.height())
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.width());
    if (x0 >= x1)
        return;
    QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    std::fill(row + x0, row + x1, color);
}

// Half-open box: FillBox(0, 0, 3, 2) fills 6 pixels, columns 0..2 of rows 0..1.
void FillBox(QImage &image, int left, int top, int right, int bottom, QRgb color)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height());
    for (int y = top; y < bottom; ++y)
        FillSpan(image, left, right, y, color);
}

// a / b rounded to the nearest integer, halves away from zero; b > 0. Wide enough for products of
// two 33-bit coordinate differences.
int64_t RoundDiv(__int128 a, __int128 b)
{
    // Example: a = 5, b = 2 gives (10 + 2) / 4 = 3; a = -5 gives -3, rounding half away from zero
    // on both sides.
    return static_cast<int64_t>(a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)));
}

// The first i in [lo, hi) for which pred(i) holds, pred being false then true along the range; hi
// when it never holds.
template <typename Pred> int64_t FirstTrue(int64_t lo, int64_t hi, Pred pred)
{
    while (lo < hi) {
        // Midpoint taken as lo + (hi - lo) / 2, so it cannot overflow near the int64_t limits.
        const int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Whether pixel number `phase` along a line of the given pen style is drawn (cosmetic patterns).
bool StyleOn(int style, int phase)
{
    // PS_DOT is 3 pixels on, 3 off; PS_DASH is 18 on, 6 off. The caller's phase runs modulo 24, a
    // multiple of both periods, so the patterns wrap without a seam.
    switch (style) {
    case PS_DOT:
        return phase % 6 < 3;
    case PS_DASH:
        return phase % 24 < 18;
    default:
        return true;
    }
}

// Pixel spans of an ellipse filling the pixels left .. right - 1 and top .. bottom - 1: for a row,
// the first and one past the last pixel. The rows nearest the centre reach the full width and the
// middle column the full height, so the figure touches all four sides of its box.
class EllipseSpans
{
public:
    // Centre and radii are in pixel-edge coordinates; a box of 0..8 has centre 4 and radius 4.
    EllipseSpans(int left, int top, int right, int bottom)
        : m_Left(left), m_Top(top), m_Right(right), m_Bottom(bottom), m_Cx((double(left) + right) / 2.0),
          m_Cy((double(top) + bottom) / 2.0), m_Rx((double(right) - left) / 2.0), m_Ry((double(bottom) - top) / 2.0)
    {
    }

    // Empty (first == last) for a row outside the box.
    std::pair<int, int> Row(int y) const
    {
        if (y < m_Top || y >= m_Bottom)
            return {0, 0};
        // Distance from the centre to the nearer edge of this row.
        const double dy = std::max(0.0, std::fabs(y + 0.5 - m_Cy) - 0.5) / m_Ry;
        // Example for a box of 0..8 both ways: for row 0, dy = 3 / 4, so half = 4 × sqrt(0.4375) ≈
        // 2.646, first = 1 and last = 7, giving 6 pixels. The 1e-9 lets a centre lying exactly on
        // the boundary count.
        const double half = m_Rx * std::sqrt(std::max(0.0, 1.0 - dy * dy)) + 1e-9;
        // Pixels whose centres lie within half of the centre line.
        const double first = std::ceil(m_Cx - half - 0.5);
        const double last = std::floor(m_Cx + half - 0.5) + 1;
        int x0 = static_cast<int>(std::max(first, double(m_Left)));
        int x1 = static_cast<int>(std::min(last, double(m_Right)));
        if (x0 >= x1) {
            // Keep the middle pixel (two for an even width) so that no row is empty.
            const int64_t width = int64_t(m_Right) - m_Left;
            // For a width of 5 from 0 this keeps pixel 2; for a width of 4 it keeps pixels 1 and
            // 2.
            x0 = static_cast<int>(m_Left + (width - 1) / 2);
            x1 = static_cast<int>(m_Left + width / 2 + 1);
        }
        return {x0, x1};
    }

private:
    int m_Left, m_Top, m_Right, m_Bottom;
    double m_Cx, m_Cy, m_Rx, m_Ry;
};

// Puts a rectangle's corners in order: left <= right, top <= bottom.
void OrderCorners(int &left, int &top, int &right, int &bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

} // namespace

CZNDC::CZNDC() = default;

// Unregisters from the selected objects, so none of them keeps a pointer to a destroyed context.
CZNDC::~CZNDC()
{
    ReleaseObjects();
}

BOOL CZNDC::CreateCompatibleDC(CZNDC *)
{
    // Works only on a context that is not in use; the argument is not read. The context starts
    // with the stock pen, brush, font and bitmap.
    if (m_Type != Type::None)
        return FALSE;
    m_Type = Type::Memory;
    m_Pen = CZNPen::GetStock(BLACK_PEN);
    m_Brush = CZNBrush::GetStock(WHITE_BRUSH);
    m_Font = CZNFont::GetStock(SYSTEM_FONT);
    m_Bitmap = CZNBitmap::GetStock();
    return TRUE;
}

BOOL CZNDC::AttachImage(QImage *surface)
{
    // The surface is not owned: DeleteDC only forgets it, so it must outlive the context. An image
    // context never has a bitmap.
    if (m_Type != Type::None || !surface || surface->isNull() || !IsDrawableFormat(surface->format()))
        return FALSE;
    m_Type = Type::Image;
    m_Surface = surface;
    m_Pen = CZNPen::GetStock(BLACK_PEN);
    m_Brush = CZNBrush::GetStock(WHITE_BRUSH);
    m_Font = CZNFont::GetStock(SYSTEM_FONT);
    return TRUE;
}

// Returns the context to its unused state with black text, a white background and OPAQUE mode, so
// it can be created again.
BOOL CZNDC::DeleteDC()
{
    if (m_Type == Type::None)
        return FALSE;
    ReleaseObjects();
    m_Type = Type::None;
    m_Surface = nullptr;
    m_Position = POINT{0, 0};
    m_StylePhase = 0;
    m_TextColor = 0;
    m_BkColor = 0x00FFFFFF;
    m_BkMode = OPAQUE;
    return TRUE;
}

void CZNDC::ReleaseObjects()
{
    // Each object is unregistered before its pointer is dropped.
    Track(m_Pen, nullptr);
    Track(m_Brush, nullptr);
    Track(m_Font, nullptr);
    Track(m_Bitmap, nullptr);
    m_Pen = nullptr;
    m_Brush = nullptr;
    m_Font = nullptr;
    m_Bitmap = nullptr;
}

void CZNDC::Track(CZNGdiObject *previous, CZNGdiObject *next)
{
    // Reselecting the same object changes no registration. Stock objects are never unregistered.
    if (previous == next)
        return;
    if (previous && !previous->IsStock())
        previous->RemoveSelector(this);
    if (next)
        next->AddSelector(this);
}

// Track is not called here, so the object being destroyed is not asked to drop this context.
void CZNDC::ObjectDestroyed(CZNGdiObject *object)
{
    // The object is going away: fall back on the stock object without touching it further.
    if (object == m_Pen)
        m_Pen = CZNPen::GetStock(BLACK_PEN);
    else if (object == m_Brush)
        m_Brush = CZNBrush::GetStock(WHITE_BRUSH);
    else if (object == m_Font)
        m_Font = CZNFont::GetStock(SYSTEM_FONT);
    else if (object == m_Bitmap)
        m_Bitmap = CZNBitmap::GetStock();
}

CZNPen *CZNDC::SelectObject(CZNPen *pen)
{
    // A context that is not in use, or an object that was never created, is refused, and the
    // current selection stays.
    if (m_Type == Type::None || !pen || !pen->IsCreated())
        return nullptr;
    return Replace(m_Pen, pen);
}

CZNBrush *CZNDC::SelectObject(CZNBrush *brush)
{
    if (m_Type == Type::None || !brush || !brush->IsCreated())
        return nullptr;
    return Replace(m_Brush, brush);
}

CZNFont *CZNDC::SelectObject(CZNFont *font)
{
    if (m_Type == Type::None || !font || !font->IsCreated())
        return nullptr;
    return Replace(m_Font, font);
}

CZNBitmap *CZNDC::SelectObject(CZNBitmap *bitmap)
{
    // Only memory contexts take a bitmap.
    if (m_Type != Type::Memory || !bitmap || !bitmap->IsCreated())
        return nullptr;
    // A bitmap is drawn on by one context at a time.
    if (bitmap != m_Bitmap && bitmap->IsSelected())
        return nullptr;
    return Replace(m_Bitmap, bitmap);
}

CZNGdiObject *CZNDC::SelectObject(CZNGdiObject *object)
{
    if (!object)
        return nullptr;
    // The cast matches the object's own kind, so each overload gets the type it expects.
    switch (object->GetKind()) {
    case CZNGdiObject::Kind::Pen:
        return SelectObject(static_cast<CZNPen *>(object));
    case CZNGdiObject::Kind::Brush:
        return SelectObject(static_cast<CZNBrush *>(object));
    case CZNGdiObject::Kind::Font:
        return SelectObject(static_cast<CZNFont *>(object));
    case CZNGdiObject::Kind::Bitmap:
        return SelectObject(static_cast<CZNBitmap *>(object));
    }
    return nullptr;
}

CZNGdiObject *CZNDC::SelectStockObject(int id)
{
    // Pens are tried first, then brushes, then fonts, so an id is taken by the first kind that
    // knows it.
    if (CZNPen *pen = CZNPen::GetStock(id))
        return SelectObject(pen);
    if (CZNBrush *brush = CZNBrush::GetStock(id))
        return SelectObject(brush);
    if (CZNFont *font = CZNFont::GetStock(id))
        return SelectObject(font);
    return nullptr;
}

// Null for a memory context with no bitmap; each drawing call then draws nothing and still
// succeeds.
QImage *CZNDC::BeginPaint()
{
    if (m_Type == Type::Image)
        return m_Surface;
    if (m_Type == Type::Memory && m_Bitmap)
        return m_Bitmap->BeginPaint();
    return nullptr;
}

void CZNDC::EndPaint()
{
    if (m_Type == Type::Memory && m_Bitmap)
        m_Bitmap->EndPaint();
}

QImage CZNDC::GetImage() const
{
    // Always RGB32, copied as is or converted.
    if (m_Type == Type::Image && m_Surface)
        return m_Surface->format() == QImage::Format_RGB32 ? *m_Surface
                                                           : m_Surface->convertToFormat(QImage::Format_RGB32);
    if (m_Type == Type::Memory && m_Bitmap)
        return m_Bitmap->GetImage();
    return QImage();
}

POINT CZNDC::MoveTo(int x, int y)
{
    const POINT previous = m_Position;
    m_Position = POINT{x, y};
    // Resets the style phase, so a line started here begins its pattern afresh, while consecutive
    // LineTo calls carry the pattern on.
    m_StylePhase = 0;
    return previous;
}

BOOL CZNDC::LineTo(int x, int y)
{
    if (m_Type == Type::None)
        return FALSE;
    // The position moves to the end point even when there is no image to draw on.
    if (QImage *image = BeginPaint()) {
        DrawLine(*image, m_Position.x, m_Position.y, x, y, m_StylePhase);
        EndPaint();
    }
    m_Position = POINT{x, y};
    return TRUE;
}

void CZNDC::DrawLine(QImage &image, int x0, int y0, int x1, int y1, int &phase)
{
    if (!m_Pen || m_Pen->GetStyle() == PS_NULL)
        return;
    const QRgb color = ToRgb(m_Pen->GetColor());
    // Wide pens ignore the dash style; the 0.5 offsets put the ends on pixel centres.
    if (m_Pen->GetWidth() > 1) {
        // Wide pens are drawn solid with round ends, centred on the pixel path.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(color), m_Pen->GetWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(x0 + 0.5, y0 + 0.5), QPointF(x1 + 0.5, y1 + 0.5));
        return;
    }
    // One-pixel lines: every pixel from the start up to, not including, the end. Pixel i lies i steps
    // along the major axis, rounded on the minor one; only the steps inside the image are walked.
    const int64_t dx = int64_t(x1) - x0;
    const int64_t dy = int64_t(y1) - y0;
    const int64_t adx = std::llabs(dx);
    const int64_t ady = std::llabs(dy);
    const int64_t steps = std::max(adx, ady);
    const bool xMajor = adx >= ady;
    // A minor coordinate that does not change needs no division.
    auto pixelX = [&](int64_t i) {
        // Along the major axis each step moves one pixel; the minor coordinate is i × delta /
        // major, rounded.
        return xMajor ? x0 + (dx > 0 ? i : -i) : dx == 0 ? int64_t(x0) : x0 + RoundDiv(__int128(i) * dx, ady);
    };
    auto pixelY = [&](int64_t i) {
        return !xMajor ? y0 + (dy > 0 ? i : -i) : dy == 0 ? int64_t(y0) : y0 + RoundDiv(__int128(i) * dy, adx);
    };
    // Each coordinate moves monotonically with i, so the steps inside [0, size) form one range.
    auto inside = [](int64_t &lo, int64_t &hi, int64_t delta, int64_t size, auto coord) {
        if (delta >= 0) {
            lo = FirstTrue(lo, hi, [&](int64_t i) { return coord(i) >= 0; });
            hi = FirstTrue(lo, hi, [&](int64_t i) { return coord(i) >= size; });
        } else {
            lo = FirstTrue(lo, hi, [&](int64_t i) { return coord(i) < size; });
            hi = FirstTrue(lo, hi, [&](int64_t i) { return coord(i) < 0; });
        }
    };
    int64_t first = 0, end = steps;
    // Both calls narrow the same range, so what is left is the steps inside the image on both
    // axes.
    inside(first, end, dx, image.width(), pixelX);
    inside(first, end, dy, image.height(), pixelY);

    const int style = m_Pen->GetStyle();
    // In OPAQUE mode the off pixels of a styled pen get the background colour; in TRANSPARENT mode
    // they are left as they were.
    const bool opaqueGaps = m_BkMode == OPAQUE;
    const QRgb gap = ToRgb(m_BkColor);
    if (first < end) {
        // The rows are reached without a detach check per pixel.
        uchar *bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        const int64_t width = image.width(), height = image.height();
        const bool solid = style == PS_SOLID;
        // The bounds check still guards against a rounded minor coordinate that falls outside at
        // the ends of the range.
        for (int64_t i = first; i < end; ++i) {
            const int64_t x = pixelX(i);
            const int64_t y = pixelY(i);
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            QRgb *pixel = reinterpret_cast<QRgb *>(bits + y * stride) + x;
            if (solid || StyleOn(style, static_cast<int>((phase + i) % 24)))
                *pixel = color;
            else if (opaqueGaps)
                *pixel = gap;
        }
    }
    // The phase advances by every step, clipped or not, so the pattern stays fixed to the line's
    // own pixels.
    phase = static_cast<int>((phase + steps) % 24);
}

BOOL CZNDC::Rectangle(int left, int top, int right, int bottom)
{
    if (m_Type == Type::None)
        return FALSE;
    OrderCorners(left, top, right, bottom);
    QImage *image = BeginPaint();
    if (!image)
        return TRUE;
    const bool hasPen = m_Pen && m_Pen->GetStyle() != PS_NULL;
    const bool hasBrush = m_Brush && !m_Brush->IsNull();
    // With no pen the fill stops one pixel short on the right and bottom: (0, 0, 10, 10) fills
    // columns and rows 0..8.
    if (!hasPen) {
        if (hasBrush)
            FillBox(*image, left, top, right - 1, bottom - 1, ToRgb(m_Brush->GetColor()));
    } else if (right > left && bottom > top) {
        // With a pen the fill starts one pixel inside, so the outline keeps its own pixels.
        if (hasBrush)
            FillBox(*image, left + 1, top + 1, right - 1, bottom - 1, ToRgb(m_Brush->GetColor()));
        if (m_Pen->GetWidth() > 1) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(
                QPen(ToColor(m_Pen->GetColor()), m_Pen->GetWidth(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // The square-capped wide outline is centred on the pixel centres of the box's outer
            // ring.
            painter.drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
        } else {
            // The outline is the closed path through the four corner pixels.
            int phase = 0;
            // One phase runs around the four sides, so the pattern continues past the corners;
            // each side leaves out its end pixel, where the next side begins.
            DrawLine(*image, left, top, right - 1, top, phase);
            DrawLine(*image, right - 1, top, right - 1, bottom - 1, phase);
            DrawLine(*image, right - 1, bottom - 1, left, bottom - 1, phase);
            DrawLine(*image, left, bottom - 1, left, top, phase);
        }
    }
    EndPaint();
    return TRUE;
}

BOOL CZNDC::Rectangle(const RECT *rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CZNDC::Ellipse(int left, int top, int right, int bottom)
{
    if (m_Type == Type::None)
        return FALSE;
    OrderCorners(left, top, right, bottom);
    // An empty box draws nothing but still succeeds.
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    QImage *image = BeginPaint();
    if (!image)
        return TRUE;
    const bool hasPen = m_Pen && m_Pen->GetStyle() != PS_NULL;
    const bool hasBrush = m_Brush && !m_Brush->IsNull();
    // Wide pens go through QPainter; one-pixel pens and brush-only fills use the span walk below.
    if (hasPen && m_Pen->GetWidth() > 1) {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ToColor(m_Pen->GetColor()), m_Pen->GetWidth()));
        painter.setBrush(hasBrush ? QBrush(ToColor(m_Brush->GetColor())) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
    } else {
        const EllipseSpans spans(left, top, right, bottom);
        const QRgb penColor = hasPen ? ToRgb(m_Pen->GetColor()) : 0;
        const QRgb brushColor = hasBrush ? ToRgb(m_Brush->GetColor()) : 0;
        // Only the rows inside the image are walked.
        const int firstRow = std::max(top, 0);
        const int endRow = std::min(bottom, image->height());
        for (int y = firstRow; y < endRow; ++y) {
            const auto [x0, x1] = spans.Row(y);
            // Outside the box Row gives {0, 0}, so for the first and last rows x >= above1 or x >=
            // below1 holds and every pixel of those rows becomes outline.
            const auto [above0, above1] = spans.Row(y - 1);
            const auto [below0, below1] = spans.Row(y + 1);
            const int from = std::max(x0, 0);
            const int to = std::min(x1, image->width());
            for (int x = from; x < to; ++x) {
                // Outline: pixels of the figure with a neighbour outside it.
                const bool edge = x == x0 || x == x1 - 1 || x < above0 || x >= above1 || x < below0 || x >= below1;
                if (edge && hasPen)
                    PutPixel(*image, x, y, penColor);
                else if (hasBrush)
                    PutPixel(*image, x, y, brushColor);
            }
        }
    }
    EndPaint();
    return TRUE;
}

BOOL CZNDC::Ellipse(const RECT *rect)
{
    return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

void CZNDC::FillRect(const RECT *rect, CZNBrush *brush)
{
    // A null brush draws nothing, and the fill is half-open, without the one-pixel inset that
    // Rectangle uses.
    if (m_Type == Type::None || !rect || !brush || !brush->IsCreated() || brush->IsNull())
        return;
    if (QImage *image = BeginPaint()) {
        FillBox(*image, rect->left, rect->top, rect->right, rect->bottom, ToRgb(brush->GetColor()));
        EndPaint();
    }
}

void CZNDC::DrawFocusRect(const RECT *rect)
{
    if (m_Type == Type::None || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    QImage *image = BeginPaint();
    if (!image)
        return;
    // The dots sit where x + y is even, so that the corners are drawn and the pattern runs on
    // around the frame.
    const auto invert = [image](int x, int y) {
        // Only pixels with an even x + y are touched; alpha is kept and the RGB bits are inverted.
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= image->width() || y >= image->height())
            return;
        QRgb &pixel = reinterpret_cast<QRgb *>(image->scanLine(y))[x];
        pixel = (pixel & 0xFF000000u) | (~pixel & 0x00FFFFFFu);
    };
    // Loop bounds stop one pixel beyond the image, so a huge rectangle costs no more than the
    // image; the lambda still checks every pixel.
    const int left = std::max(rect->left, -1), right = std::min(rect->right, image->width() + 1);
    const int top = std::max(rect->top, -1), bottom = std::min(rect->bottom, image->height() + 1);
    for (int x = left; x < right; ++x) {
        invert(x, rect->top);
        // A one-row or one-column frame inverts that row or column only once, since a second pass
        // would undo the first.
        if (rect->bottom - 1 != rect->top)
            invert(x, rect->bottom - 1);
    }
    for (int y = top; y < bottom; ++y) {
        // Corner pixels were already inverted by the row loop.
        if (y == rect->top || y == rect->bottom - 1)
            continue;
        invert(rect->left, y);
        if (rect->right - 1 != rect->left)
            invert(rect->right - 1, y);
    }
    EndPaint();
}

COLORREF CZNDC::SetTextColor(COLORREF color)
{
    const COLORREF previous = m_TextColor;
    // Both colours are kept as 24 bits, so any high byte of a COLORREF is dropped.
    m_TextColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF CZNDC::SetBkColor(COLORREF color)
{
    const COLORREF previous = m_BkColor;
    m_BkColor = color & 0x00FFFFFF;
    return previous;
}

int CZNDC::SetBkMode(int mode)
{
    // An unknown mode returns 0 and leaves the mode unchanged.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    const int previous = m_BkMode;
    m_BkMode = mode;
    return previous;
}

SIZE CZNDC::GetTextExtent(const char *text, int count) const
{
    if (m_Type == Type::None || !m_Font || !text || !HasFonts())
        return SIZE{0, 0};
    if (count < 0)
        count = static_cast<int>(std::strlen(text));
    const QFontMetrics metrics(m_Font->GetQFont());
    // The width is the advance of the text as ZnDisplayText reads it; the height is one line.
    return SIZE{metrics.horizontalAdvance(ZnDisplayText(text, count)), metrics.height()};
}

void CZNDC::DrawTextLine(QImage &image, int x, int y, const QString &line, const QRect *clip)
{
    const QFont font = m_Font->GetQFont();
    const QFontMetrics metrics(font);
    QPainter painter(&image);
    if (clip)
        painter.setClipRect(*clip);
    // In OPAQUE mode a box as wide as the advance and one line high is filled behind the text,
    // inside the same clip.
    if (m_BkMode == OPAQUE)
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(line), metrics.height()), ToColor(m_BkColor));
    painter.setFont(font);
    painter.setPen(ToColor(m_TextColor));
    // The baseline sits an ascent below y, so y is the top of the line.
    painter.drawText(QPoint(x, y + metrics.ascent()), line);
}

BOOL CZNDC::TextOut(int x, int y, const char *text, int count)
{
    if (m_Type == Type::None || !m_Font || !text || !HasFonts())
        return FALSE;
    if (count < 0)
        count = static_cast<int>(std::strlen(text));
    if (QImage *image = BeginPaint()) {
        // TextOut reports success even when there is no image to draw on.
        DrawTextLine(*image, x, y, ZnDisplayText(text, count), nullptr);
        EndPaint();
    }
    return TRUE;
}

int CZNDC::DrawText(const char *text, int count, RECT *rect, UINT format)
{
    if (m_Type == Type::None || !m_Font || !text || !rect || !HasFonts())
        return 0;
    if (count < 0)
        count = static_cast<int>(std::strlen(text));
    // Lines: the whole text on one line, or split at line feeds (a carriage return before one is
    // dropped). The text is read as a whole, so all its lines take the same reading.
    const QString whole = ZnDisplayText(text, count);
    QStringList lines;
    // Single-line text is drawn as one string, so any line feeds in it stay in the line; otherwise
    // "a\r\nb" gives the lines "a" and "b".
    if (format & DT_SINGLELINE) {
        lines.append(whole);
    } else {
        lines = whole.split(QLatin1Char('\n'));
        for (QString &line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
    }
    const QFontMetrics metrics(m_Font->GetQFont());
    const int lineHeight = metrics.height();
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = rect->top;
    // Vertical alignment is applied only with DT_SINGLELINE; multi-line text always starts at
    // rect->top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    QImage *image = BeginPaint();
    // Without an image the height is still returned, as if the text had been drawn.
    if (!image)
        return total;
    // The clip covers the rectangle; with DT_NOCLIP a line may draw outside it.
    const QRect clip(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    const bool clipped = !(format & DT_NOCLIP);
    for (const QString &line : lines) {
        const int width = metrics.horizontalAdvance(line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        DrawTextLine(*image, x, y, line, clipped ? &clip : nullptr);
        y += lineHeight;
    }
    EndPaint();
    return total;
}

BOOL CZNDC::BitBlt(int x, int y, int width, int height, CZNDC *src, int xSrc, int ySrc, DWORD rop)
{
    // Only SRCCOPY is done; any other raster operation fails.
    if (m_Type == Type::None || !src || src->m_Type == Type::None || rop != SRCCOPY)
        return FALSE;
    // An empty block succeeds with nothing copied.
    if (width <= 0 || height <= 0)
        return TRUE;
    // Taken before painting so that a copy within one context reads the pixels as they were.
    const QImage source = src->GetImage();
    if (source.isNull())
        return FALSE;
    QImage *image = BeginPaint();
    if (!image)
        return TRUE;
    // Clip the block to the source and to the destination.
    int64_t sx = xSrc, sy = ySrc, dx = x, dy = y, w = width, h = height;
    // A negative start moves both starts forward and shortens the block: sx = -3, dx = 5, w = 10
    // become 0, 8 and 7.
    auto clipStart = [](int64_t &a, int64_t &b, int64_t &len) {
        if (a < 0) {
            b -= a;
            len += a;
            a = 0;
        }
    };
    clipStart(sx, dx, w);
    clipStart(sy, dy, h);
    clipStart(dx, sx, w);
    clipStart(dy, sy, h);
    // The block is then cut at the far edges of both images; a width or height of zero or less
    // copies nothing.
    w = std::min({w, int64_t(source.width()) - sx, int64_t(image->width()) - dx});
    h = std::min({h, int64_t(source.height()) - sy, int64_t(image->height()) - dy});
    for (int64_t row = 0; row < h; ++row) {
        const QRgb *from = reinterpret_cast<const QRgb *>(source.constScanLine(int(sy + row))) + sx;
        QRgb *to = reinterpret_cast<QRgb *>(image->scanLine(int(dy + row))) + dx;
        // Copied pixels are forced opaque, whatever alpha the source held.
        for (int64_t i = 0; i < w; ++i)
            to[i] = from[i] | 0xFF000000u;
    }
    EndPaint();
    return TRUE;
}

int CZNDC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop)
{
    if (m_Type == Type::None || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY)
        return 0;
    const BITMAPINFOHEADER &header = info->bmiHeader;
    // Only uncompressed 8- and 24-bit DIBs with one plane are taken, and the biSize limit bounds
    // where the palette is read.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > 4096 || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || (header.biBitCount != 8 && header.biBitCount != 24))
        return 0;
    const int64_t imageWidth = header.biWidth;
    const int64_t imageHeight = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    const bool bottomUp = header.biHeight > 0;
    const int64_t pitch = CZNBitmap::DibPitch(imageWidth, header.biBitCount);
    if (imageWidth <= 0 || imageHeight <= 0 || imageHeight > 32767 || pitch <= 0)
        return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return 0;
    uint32_t colours = 0;
    const RGBQUAD *palette = nullptr;
    if (header.biBitCount == 8) {
        // biClrUsed 0 means a full palette of 256 entries, which starts right after the header at
        // biSize bytes.
        colours = header.biClrUsed == 0 ? 256 : header.biClrUsed;
        if (colours > 256)
            return 0;
        palette = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const uint8_t *>(info) + header.biSize);
    }
    QImage *image = BeginPaint();
    if (!image)
        return srcHeight;
    // Top row of the source rectangle, counted from the top of the image.
    const int64_t srcTop = bottomUp ? imageHeight - int64_t(ySrc) - srcHeight : int64_t(ySrc);
    const auto *data = static_cast<const uint8_t *>(bits);
    // Only the destination pixels inside the image are walked.
    const int64_t firstRow = std::max<int64_t>(0, -int64_t(yDest));
    const int64_t endRow = std::min<int64_t>(destHeight, int64_t(image->height()) - yDest);
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t(xDest));
    const int64_t endColumn = std::min<int64_t>(destWidth, int64_t(image->width()) - xDest);
    for (int64_t j = firstRow; j < endRow; ++j) {
        const int64_t outY = int64_t(yDest) + j;
        // Nearest-neighbour scaling: with srcHeight 2 and destHeight 4, rows j = 0 and 1 read
        // source row 0, and j = 2 and 3 read row 1. For a bottom-up DIB with height 100, ySrc 10
        // and srcHeight 20, srcTop is 70 counted from the top.
        const int64_t srcY = srcTop + j * srcHeight / destHeight;
        if (srcY < 0 || srcY >= imageHeight)
            continue;
        // A bottom-up DIB stores its bottom row first in memory.
        const int64_t memoryRow = bottomUp ? imageHeight - 1 - srcY : srcY;
        const uint8_t *row = data + memoryRow * pitch;
        QRgb *out = reinterpret_cast<QRgb *>(image->scanLine(int(outY)));
        for (int64_t i = firstColumn; i < endColumn; ++i) {
            const int64_t outX = int64_t(xDest) + i;
            const int64_t srcX = int64_t(xSrc) + i * srcWidth / destWidth;
            if (srcX < 0 || srcX >= imageWidth)
                continue;
            if (palette) {
                const uint8_t index = row[srcX];
                // An index beyond the palette's entries is drawn black.
                const RGBQUAD c = index < colours ? palette[index] : RGBQUAD{0, 0, 0, 0};
                out[outX] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
            } else {
                // 24-bit pixels are stored in blue, green, red order.
                const uint8_t *p = row + srcX * 3;
                out[outX] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    EndPaint();
    // The count returned is the source height, whether or not anything was drawn.
    return srcHeight;
}

int CZNDC::GetDeviceCaps(int index) const
{
    // Sizes come from the attached surface or the selected bitmap; depth is fixed at 32 bits,
    // density at 96, and any other index gives 0.
    switch (index) {
    case HORZRES:
        return m_Type == Type::Image ? m_Surface->width() : (m_Bitmap ? m_Bitmap->GetWidth() : 0);
    case VERTRES:
        return m_Type == Type::Image ? m_Surface->height() : (m_Bitmap ? m_Bitmap->GetHeight() : 0);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}
