/*
 * Draws a colour swatch and converts between float colour channels and COLORREF bytes. ToColorRef
 * clamps each channel through ChannelByte before packing it with RGB. WriteColor goes the other
 * way and never touches alpha. paintEvent draws the frame first, then fills its inside with the
 * stored colour.
 */
#include "ui/dialogs/color_swatch.h"

#include <QPainter>

namespace
{
constexpr float kByteScale = 0.003921569f; // 1 / 255

BYTE ChannelByte(float value)
{
    // Cut to an integer, as the stored colours always were; below 0 (and NaN) is 0, above 255 is 255.
    const float scaled = value * 255.0f;
    // Examples: 0.5 scales to 127.5 and becomes 127; 1.2 scales to 306 and becomes 255; -0.1
    // becomes 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<BYTE>(scaled);
}
} // namespace

CZNColorSwatch::CZNColorSwatch(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void CZNColorSwatch::SetColor(COLORREF colour)
{
    m_Colour = colour;
    // update() only schedules a repaint, so several sets in a row are painted once.
    update();
}

COLORREF CZNColorSwatch::ToColorRef(const D3DCOLORVALUE &value)
{
    return RGB(ChannelByte(value.r), ChannelByte(value.g), ChannelByte(value.b));
}

void CZNColorSwatch::WriteColor(COLORREF colour, D3DCOLORVALUE *value)
{
    value->r = GetRValue(colour) * kByteScale;
    value->g = GetGValue(colour) * kByteScale;
    value->b = GetBValue(colour) * kByteScale;
}

void CZNColorSwatch::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Only contentsRect is filled, so the sunken border drawn above stays visible.
    painter.fillRect(contentsRect(), QColor(GetRValue(m_Colour), GetGValue(m_Colour), GetBValue(m_Colour)));
}
