/*
 * ZnUtf8Text decodes strictly and reports failure; ZnDisplayText measures the text, tries that
 * decoding first and falls back to Latin-1 when it fails.
 */
#include "platform/os/display_text.h"

#include <QStringDecoder>

#include <cstring>

std::optional<QString> ZnUtf8Text(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error, not left pending.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    // Any invalid or cut-off sequence sets the error, so the whole text falls back to Latin-1
    // rather than showing replacement characters.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString ZnDisplayText(const char *text, qsizetype count)
{
    if (!text)
        return QString();
    if (count < 0)
        count = static_cast<qsizetype>(std::strlen(text));
    if (std::optional<QString> decoded = ZnUtf8Text(QByteArrayView(text, count)))
        return *std::move(decoded);
    return QString::fromLatin1(text, count);
}
