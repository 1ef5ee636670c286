#pragma once

// What an owner-drawn row's name should look like: the text drawn by QPainter in the font and
// colour, centred across the width with its top at 0 on the background, where the drawing
// context puts a DT_CENTER text. Compared with the band of a drawn row above its picture, it
// says that the row shows exactly this text, whether or not a font has its glyphs.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

inline QImage ZnCentredText(const QString &text, const QFont &font, int width, int height, QRgb background, QRgb ink)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(background));
    const QFontMetrics metrics(font);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(ink));
    painter.drawText(QPoint((width - metrics.horizontalAdvance(text)) / 2, metrics.ascent()), text);
    return image;
}
