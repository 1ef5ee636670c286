#pragma once

// The text shown for bytes that carry no encoding of their own: file names, and the names and
// labels of older files. Bytes that are valid UTF-8 are read as UTF-8; any other bytes as
// Latin-1, every byte one character, as older files and file systems wrote them. Every place
// that turns such bytes into display text goes through here, so one name shows the same in a
// list, a menu and a view.
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>

#include "platform/export.h"

// The text of bytes that are valid UTF-8 (a leading byte order mark stays a character), or
// nothing when they are not.
ZN_API std::optional<QString> ZnUtf8Text(QByteArrayView bytes);

// count < 0: the text runs to its terminating zero; a null text is empty.
ZN_API QString ZnDisplayText(const char *text, qsizetype count = -1);
inline QString ZnDisplayText(const std::string &text)
{
    return ZnDisplayText(text.data(), static_cast<qsizetype>(text.size()));
}
