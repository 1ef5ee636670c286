/*
 * Stores the editor's per-user profile values in a QSettings object that this class owns and
 * frees, addressing each value by a section/entry key. Integers and strings go in as text, and
 * strings that are not UTF-8 go in as bytes.
 */
#include "platform/os/settings.h"

#include <QSettings>
#include <QString>

#include "platform/os/display_text.h"

namespace
{
// Joins section and entry with '/', which QSettings reads as a group with a key inside it. A null
// pointer counts as an empty name.
QString Key(const char *section, const char *entry)
{
    return QString::fromUtf8(section ? section : "") + '/' + QString::fromUtf8(entry ? entry : "");
}
} // namespace

CZNSettings::CZNSettings() : m_Settings(new QSettings(QStringLiteral("ZN-Level Editor"), QStringLiteral("TOVRA"))) {}

CZNSettings::~CZNSettings()
{
    delete m_Settings;
}

std::string CZNSettings::GetProfileString(const char *section, const char *entry, const char *fallback) const
{
    const QVariant value = m_Settings->value(Key(section, entry));
    if (!value.isValid())
        return fallback ? fallback : "";
    // A value that was written as a byte array comes back byte for byte, with no text conversion
    // in between.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return value.toString().toStdString();
}

void CZNSettings::WriteProfileString(const char *section, const char *entry, const char *value)
{
    const QByteArrayView bytes(value ? value : "");
    // Text is stored as text; bytes that are not UTF-8 (a Latin-1 file name) are stored as a byte
    // array, so that they come back as they were.
    if (std::optional<QString> text = ZnUtf8Text(bytes))
        m_Settings->setValue(Key(section, entry), *text);
    else
        m_Settings->setValue(Key(section, entry), bytes.toByteArray());
}

int CZNSettings::GetProfileInt(const char *section, const char *entry, int fallback) const
{
    const QVariant value = m_Settings->value(Key(section, entry));
    if (!value.isValid())
        return fallback;
    bool ok = false;
    // Surrounding spaces are ignored, so " 42 " gives 42. Text such as "4x", or empty text, gives
    // fallback instead.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

void CZNSettings::WriteProfileInt(const char *section, const char *entry, int value)
{
    m_Settings->setValue(Key(section, entry), QString::number(value));
}

void CZNSettings::RemoveProfileEntry(const char *section, const char *entry)
{
    m_Settings->remove(Key(section, entry));
}

void CZNSettings::Flush()
{
    m_Settings->sync();
}

void CZNSettings::SetUserFolder(const char *folder)
{
    // QSettings applies a new path only to stores constructed after this call, so it has to run
    // before the CZNSettings it should affect is created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromUtf8(folder ? folder : ""));
}
