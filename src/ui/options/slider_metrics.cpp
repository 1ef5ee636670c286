/*
 * Keeps a slider's range, page and position, and maps values to pixels of a client height. The
 * page never exceeds the range, and the position stays between the minimum and the maximum minus
 * the page. Each setter therefore clamps the position again after changing either bound.
 */
#include "ui/options/slider_metrics.h"

void CZNSliderMetrics::SetPos(float value)
{
    if (value < m_Min)
        value = m_Min;
    if (value > m_Max - m_Page)
        value = m_Max - m_Page;
    m_Pos = value;
}

void CZNSliderMetrics::SetRange(float minimum, float maximum)
{
    m_Min = minimum;
    m_Max = maximum;
    if (m_Page > m_Max - m_Min)
        m_Page = m_Max - m_Min;
    SetPos(m_Pos);
}

void CZNSliderMetrics::SetPage(float page)
{
    m_Page = page > m_Max - m_Min ? m_Max - m_Min : page;
    SetPos(m_Pos);
}

float CZNSliderMetrics::ValueToPixels(float value, bool inverse, int clientHeight) const
{
    const float span = m_Max - m_Min;
    // A slider without a span or without pixels has nothing to map.
    if (!(span > 0.0f) || clientHeight <= 0)
        return 0.0f;
    const float height = static_cast<float>(clientHeight);
    // With a range of 0 to 200 and a height of 100, the value 50 maps to 25 pixels, and with
    // inverse, 10 pixels map to 20.
    return inverse ? value / (height / span) : value * height / span;
}

RECT CZNSliderMetrics::GetThumbRect(const RECT &client) const
{
    const int height = client.bottom - client.top;
    const int top = static_cast<int>(ValueToPixels(m_Pos, false, height));
    RECT thumb;
    thumb.left = client.left - 1;
    thumb.top = top - 1;
    thumb.right = client.right;
    thumb.bottom = static_cast<int>(static_cast<float>(top) + ValueToPixels(m_Page, false, height) + 0.5f);
    return thumb;
}

bool CZNSliderMetrics::DragTo(int y, int *lastY, int clientHeight)
{
    if (!(m_Max - m_Min > m_Page))
        return false;
    m_Pos += ValueToPixels(static_cast<float>(y - *lastY), true, clientHeight);
    // When the position is clamped, lastY keeps its old value, so the thumb stays at the end until
    // the mouse returns past that y.
    if (m_Pos < m_Min)
        m_Pos = m_Min;
    else if (m_Pos > m_Max - m_Page)
        m_Pos = m_Max - m_Page;
    else
        *lastY = y;
    return true;
}
