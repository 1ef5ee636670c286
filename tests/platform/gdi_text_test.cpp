/*
 * Checks the GDI-style text calls of a ZnCanvas device context against the pixels they leave:
 * opaque and transparent TextOut, font heights, DrawText centring and clipping, and how text bytes
 * are decoded. Each test builds a CZNFont with MakeFont and selects it into the canvas's context.
 * It then sets the colours, draws, and sorts every pixel with Count against the box that
 * GetTextExtent reports. Before the font object goes out of scope, each test selects the previous
 * object or a stock font back.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi_api.h"
#include "support/gdi_canvas.h"
#include "support/gui_app.h"

namespace
{

// The text colour is white and the background colour blue. Count sorts pixels by exact equality
// with these two, so they must stay distinct from each other and from the canvas's own background.
constexpr COLORREF kText = RGB(255, 255, 255);
constexpr COLORREF kBack = RGB(0, 0, 255);

// A negative height asks for the character height and a positive one for the cell height, as
// FontHeights checks. ASSERT_TRUE returns only from this helper, so a failed creation is recorded
// but the calling test goes on.
void MakeFont(CZNFont &font, int height)
{
    ASSERT_TRUE(font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                                CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "DejaVu Sans"));
}

// text, back and other count only pixels inside the box; outsideBack and farOutside count only
// pixels outside it.
struct Census {
    int text = 0, back = 0, other = 0, outsideBack = 0, farOutside = 0;
};

// Counts the colours inside the box (left, top, width x height); outside it, the pixels in the
// background colour and the changed pixels more than two pixels away (glyphs may overhang a little).
Census Count(const ZnCanvas &canvas, int left, int top, int width, int height)
{
    Census c;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const COLORREF p = canvas.At(x, y);
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            if (!inside) {
                // near widens the box by two pixels on each side. For example, left 5 and width 20
                // make x from 3 to 26 near.
                const bool near = x >= left - 2 && x < left + width + 2 && y >= top - 2 && y < top + height + 2;
                // Any background-coloured pixel outside the box counts, even one right next to it,
                // so the opaque fill must stay within the measured extent.
                c.outsideBack += p == kBack;
                c.farOutside += !near && p != canvas.Background();
                continue;
            }
            // A pixel inside the box in none of the three known colours, such as a blended glyph
            // edge, is not counted at all.
            if (p == kText)
                ++c.text;
            else if (p == kBack)
                ++c.back;
            else if (p == canvas.Background())
                ++c.other; // untouched inside the box
        }
    return c;
}

} // namespace

TEST(GdiText, OpaqueTextFillsItsBoxWithTheBackgroundColour)
{
    ZnGuiApp();
    ZnCanvas canvas(120, 40);
    CZNFont font;
    MakeFont(font, -14);
    CZNFont *old = canvas.Dc().SelectObject(&font);
    // The expected return values describe a fresh context: the stock system font, a white
    // background colour and opaque mode.
    EXPECT_EQ(old, CZNFont::GetStock(SYSTEM_FONT));
    canvas.Dc().SetTextColor(kText);
    EXPECT_EQ(canvas.Dc().SetBkColor(kBack), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Dc().GetBkMode(), OPAQUE);
    const SIZE size = canvas.Dc().GetTextExtent("Top");
    EXPECT_GT(size.cx, 10);
    EXPECT_GE(size.cy, 14);
    EXPECT_TRUE(canvas.Dc().TextOut(5, 5, "Top"));
    // The box is the extent placed at the drawing point. In opaque mode every pixel of it should
    // be text or kBack, with none left at the canvas background.
    const Census c = Count(canvas, 5, 5, size.cx, size.cy);
    EXPECT_EQ(c.outsideBack + c.farOutside, 0) << canvas.Dump();
    EXPECT_EQ(c.other, 0) << "the whole box is painted\n" << canvas.Dump();
    EXPECT_GT(c.text, 3);
    EXPECT_GT(c.back, c.text);
    // Both top corners are fill, so the fill starts at the drawing point and spans the whole
    // measured width.
    EXPECT_EQ(canvas.At(5, 5), kBack);
    EXPECT_EQ(canvas.At(5 + size.cx - 1, 5), kBack);
    canvas.Dc().SelectObject(old);
}

TEST(GdiText, TransparentTextLeavesTheBackground)
{
    ZnGuiApp();
    ZnCanvas canvas(120, 40);
    CZNFont font;
    MakeFont(font, -14);
    canvas.Dc().SelectObject(&font);
    canvas.Dc().SetTextColor(kText);
    canvas.Dc().SetBkColor(kBack);
    // SetBkMode returns the previous mode, which is OPAQUE on a fresh context.
    EXPECT_EQ(canvas.Dc().SetBkMode(TRANSPARENT), OPAQUE);
    canvas.Dc().TextOut(5, 5, std::string("Camera"));
    // The text is drawn with the std::string overload and measured with length -1; the box check
    // relies on both covering all of "Camera".
    const SIZE size = canvas.Dc().GetTextExtent("Camera", -1);
    const Census c = Count(canvas, 5, 5, size.cx, size.cy);
    EXPECT_EQ(c.outsideBack + c.farOutside, 0) << canvas.Dump();
    // Although a background colour is set, transparent mode must leave no kBack pixel anywhere.
    EXPECT_EQ(c.back, 0);
    EXPECT_GT(c.text, 3);
    EXPECT_GT(c.other, c.text) << "most of the box keeps what was there";
    canvas.Dc().SelectStockObject(SYSTEM_FONT);
}

TEST(GdiText, FontHeights)
{
    ZnGuiApp();
    ZnCanvas canvas(8, 8);
    CZNFont small, large, cell;
    MakeFont(small, -10);
    MakeFont(large, -30);
    // The positive height 20 asks for the cell height, so the measured height should come out near
    // 20. The negative heights give character heights, and their extents are at least that tall.
    MakeFont(cell, 20);
    canvas.Dc().SelectObject(&small);
    const SIZE a = canvas.Dc().GetTextExtent("Name", 4);
    canvas.Dc().SelectObject(&large);
    const SIZE b = canvas.Dc().GetTextExtent("Name", 4);
    canvas.Dc().SelectObject(&cell);
    const SIZE c = canvas.Dc().GetTextExtent("Name", 4);
    EXPECT_GE(a.cy, 10);
    EXPECT_GE(b.cy, 30);
    // Three times the height must give more than twice the width of the same word.
    EXPECT_GT(b.cx, 2 * a.cx);
    // A positive height asks for the cell height.
    EXPECT_NEAR(c.cy, 20, 1);
    LOGFONT lf{};
    // GetLogFont returns the number of bytes it filled, here a whole LOGFONT. The height it
    // reports is the one asked for.
    EXPECT_EQ(cell.GetLogFont(&lf), int(sizeof(LOGFONT)));
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    canvas.Dc().SelectStockObject(SYSTEM_FONT);
    const SIZE d = canvas.Dc().GetTextExtent("Name", 4);
    EXPECT_GT(d.cx, 0);
    EXPECT_GT(d.cy, 0);

    // A font made through its handle and attached to a font object (an 8-point label font).
    HFONT handle = CreateFont(-MulDiv(8, GetDeviceCaps(canvas.Dc().GetSafeHdc(), LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                              0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    ASSERT_NE(handle, nullptr);
    CZNFont label;
    // Attach takes over the handle; GetDescription reads its LOGFONT back, face name included.
    EXPECT_TRUE(label.Attach(handle));
    // At 96 pixels per inch, 8 * 96 / 72 is 10.67, which MulDiv rounds to 11, hence -11.
    EXPECT_EQ(label.GetDescription().lfHeight, -11);
    EXPECT_STREQ(label.GetDescription().lfFaceName, "Tahoma");
    canvas.Dc().SelectObject(&label);
    EXPECT_GE(canvas.Dc().GetTextExtent("Name", 4).cy, 11);
    // Selecting a stock font releases label from the context before label is destroyed.
    canvas.Dc().SelectStockObject(DEFAULT_GUI_FONT);
}

TEST(GdiText, DrawTextCentresAndClips)
{
    ZnGuiApp();
    ZnCanvas canvas(120, 50);
    CZNFont font;
    MakeFont(font, -12);
    canvas.Dc().SelectObject(&font);
    canvas.Dc().SetTextColor(kText);
    canvas.Dc().SetBkColor(kBack);
    RECT r{10, 10, 110, 40};
    const SIZE size = canvas.Dc().GetTextExtent("Empty");
    // For a single line, DrawText returns the height of the drawn text, which should equal the
    // extent's height.
    EXPECT_EQ(canvas.Dc().DrawText("Empty", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), size.cy);
    // Centring in the 100 x 30 rectangle: an extent of 40 x 14 gives left 10 + 30 = 40 and top 10
    // + 8 = 18.
    const int left = 10 + (100 - size.cx) / 2;
    const int top = 10 + (30 - size.cy) / 2;
    const Census c = Count(canvas, left, top, size.cx, size.cy);
    EXPECT_EQ(c.outsideBack + c.farOutside, 0) << canvas.Dump();
    // Opaque mode applies to DrawText as well, so the text's box is filled completely.
    EXPECT_EQ(c.other, 0);
    EXPECT_GT(c.text, 3);

    // Text wider than its rectangle is cut at the rectangle's edges.
    ZnCanvas clipped(120, 50);
    clipped.Dc().SelectObject(&font);
    clipped.Dc().SetTextColor(kText);
    clipped.Dc().SetBkColor(kBack);
    // This 20 x 10 rectangle is far narrower than the text. Without DT_NOCLIP, no fill or far
    // change may appear outside it.
    RECT small{10, 10, 30, 20};
    clipped.Dc().DrawText(std::string("A rather long name"), &small, DT_CENTER);
    const Census k = Count(clipped, 10, 10, 20, 10);
    EXPECT_EQ(k.outsideBack + k.farOutside, 0) << clipped.Dump();
    // Part of the background fill still lands inside the rectangle.
    EXPECT_GT(k.back, 0);
    canvas.Dc().SelectStockObject(SYSTEM_FONT);
    clipped.Dc().SelectStockObject(SYSTEM_FONT);
}

// Text bytes that are valid UTF-8 are read as UTF-8, any others as Latin-1, in drawing and in
// measuring alike: the pixels are those of the read text drawn by QPainter in the same font (no
// font here has the Japanese glyphs; both draw the same stand-ins).
TEST(GdiText, TextIsReadAsUtf8WhenValidAndAsLatin1Otherwise)
{
    ZnGuiApp();
    CZNFont font;
    MakeFont(font, -14);
    // The font's QFont is used to measure and paint the expected image with QPainter.
    const QFont qfont = font.GetQFont();
    struct Case {
        const char *bytes, *shown;
    };
    // The first two cases give the same text once as UTF-8 and once as a single Latin-1 byte. The
    // third is valid multi-byte UTF-8. The last ends in a lead byte with no continuation, so the
    // whole string is read as Latin-1.
    for (const Case &c : {Case{"ch\xC3\xA2teau", "ch\u00E2teau"}, Case{"ch\xE2teau", "ch\u00E2teau"},
                          Case{"\xE3\x83\xAC\xE3\x83\x99\xE3\x83\xAB.iwf", "\u30EC\u30D9\u30EB.iwf"},
                          // A sequence cut off at the end is not UTF-8.
                          Case{"caf\xC3", "caf\u00C3"}}) {
        SCOPED_TRACE(c.shown);
        const QString shown = QString::fromUtf8(c.shown);
        ZnCanvas canvas(160, 30);
        canvas.Dc().SelectObject(&font);
        canvas.Dc().SetTextColor(kText);
        // Only glyph pixels change in transparent mode. The comparison image is filled black and
        // drawn white, so this relies on the canvas starting black.
        canvas.Dc().SetBkMode(TRANSPARENT);
        EXPECT_TRUE(canvas.Dc().TextOut(4, 4, c.bytes));
        const QFontMetrics metrics(qfont);
        // The measured width must equal Qt's advance for the decoded text, so measuring must
        // decode the same way drawing does.
        EXPECT_EQ(canvas.Dc().GetTextExtent(c.bytes).cx, metrics.horizontalAdvance(shown));

        QImage expected(160, 30, QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter painter(&expected);
        painter.setFont(qfont);
        painter.setPen(Qt::white);
        // TextOut's y is the top of the text, while drawText takes a baseline point, hence the
        // added ascent.
        painter.drawText(QPoint(4, 4 + metrics.ascent()), shown);
        painter.end();
        // The whole canvas must match pixel for pixel once both images are RGB32.
        EXPECT_EQ(canvas.Bitmap().GetImage().convertToFormat(QImage::Format_RGB32), expected) << canvas.Dump();
        canvas.Dc().SelectStockObject(SYSTEM_FONT);
    }
}
