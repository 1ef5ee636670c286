/*
 * Fills a list model with one folder's matching regular files and paints each row itself through
 * an owner-draw delegate. FillFromFolder lists the folder, filters and sorts the names ignoring
 * case, and stores each row's display text, absolute path and raw name bytes. The row and path
 * lookups read those stored values back. DrawItem reads each painted row's thumbnail from disk
 * again and draws it centred above the name. m_Folder, set by every fill, is shared by the lookups
 * and the paint.
 */
#include "ui/dialogs/scene_preview_wnd.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/file_stream_io.h"
#include "fileio/iwf_scene.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/os/folder_listing.h"
#include "render/image/draw_paletted_image.h"
#include "render/image/image.h"
#include "ui/options/owner_draw_delegate.h"

namespace
{
// Holds the absolute path that GetRowPath returns and FindRow compares.
constexpr int kPathRole = Qt::UserRole + 1;
// The file's name as the folder holds it, bytes that may not be UTF-8.
constexpr int kNameBytesRole = Qt::UserRole + 2;

bool LessIgnoringCase(const std::string &a, const std::string &b)
{
    // Bytes compare unsigned, so that names with non-ASCII letters follow the ASCII ones.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    const auto byLetter = [&](char x, char y) { return lower(x) < lower(y); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLetter);
    // Names equal ignoring case, e.g. "A.iwf" and "a.iwf", are neither less nor greater than each
    // other. The byte compare then puts "A.iwf" first, so the order is strict and repeatable.
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLetter);
    // Names that differ only in letter case keep a fixed order.
    return less || (!greater && a < b);
}

// The thumbnail stored in the file, or else the default picture; false when neither is there.
bool ReadThumbnail(const std::string &path, CZNImage *image)
{
    std::error_code error;
    // Only a regular file is opened: a pipe or a device that took a row's place would block here.
    if (std::filesystem::is_regular_file(path, error)) {
        CZNFileStreamIO stream;
        if (stream.Open(path.c_str(), ZNSTREAM_READ)) {
            // Only the thumbnail is read: the scene needs nothing of the editor.
            CZNIWFScene scene{ZNSCENECONTEXT()};
            if (scene.LoadThumbnail(stream, image))
                return true;
        }
    }
    // The resource id travels as an integer cast to the pointer that the loader takes as its name.
    return image->LoadResourceImage(
        reinterpret_cast<const char *>(static_cast<uintptr_t>(CZNScenePreviewWnd::kDefaultPicture)));
}
} // namespace

CZNScenePreviewWnd::CZNScenePreviewWnd(QWidget *parent) : QListView(parent), m_Model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("ScenePreviewList"));
    setModel(m_Model);
    setItemDelegate(new CZNOwnerDrawDelegate(
        kItemHeight, [this](LPDRAWITEMSTRUCT item) { DrawItem(item); }, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CZNScenePreviewWnd::FillFromFolder(const QString &folder, const QStringList &patterns)
{
    // The model is cleared before the folder is read, so a folder that cannot be listed leaves no
    // stale rows.
    m_Model->clear();
    m_Folder = QDir(folder).absolutePath();
    std::vector<ZNFOLDERENTRY> entries;
    if (!ZnListFolder(QFile::encodeName(m_Folder).toStdString(), "*", entries))
        return;
    std::vector<std::string> names;
    for (const ZNFOLDERENTRY &entry : entries) {
        if (!entry.RegularFile || entry.Name.empty() || entry.Name[0] == '.')
            continue;
        if (std::any_of(patterns.begin(), patterns.end(), [&](const QString &pattern) {
                // Each pattern is encoded the way file names are, so both sides of the match are
                // bytes. One matching pattern is enough.
                return ZnMatchPattern(QFile::encodeName(pattern).constData(), entry.Name.c_str());
            }))
            names.push_back(entry.Name);
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    const QDir dir(m_Folder);
    for (const std::string &name : names) {
        const QString text = QFile::decodeName(name.c_str());
        auto *item = new QStandardItem(text);
        // The path is built with QDir from the decoded text, the same way FindRow builds the path
        // it looks for.
        item->setData(dir.absoluteFilePath(text), kPathRole);
        item->setData(QByteArray::fromStdString(name), kNameBytesRole);
        m_Model->appendRow(item);
    }
}

int CZNScenePreviewWnd::GetRowCount() const
{
    return m_Model->rowCount();
}

QString CZNScenePreviewWnd::GetRowName(int row) const
{
    const QStandardItem *item = m_Model->item(row);
    return item ? item->text() : QString();
}

QString CZNScenePreviewWnd::GetRowPath(int row) const
{
    const QStandardItem *item = m_Model->item(row);
    return item ? item->data(kPathRole).toString() : QString();
}

int CZNScenePreviewWnd::FindRow(const QString &path) const
{
    if (path.isEmpty())
        return -1;
    // A relative path is resolved against the listed folder and cleaned, so "sub/../a.iwf"
    // compares as the folder's "a.iwf".
    const QString wanted = QDir::cleanPath(QDir(m_Folder).absoluteFilePath(path));
    for (int row = 0; row < m_Model->rowCount(); ++row)
        if (GetRowPath(row) == wanted)
            return row;
    return -1;
}

void CZNScenePreviewWnd::DrawItem(LPDRAWITEMSTRUCT item) const
{
    CZNDC *dc = CZNDC::FromHandle(item->hDC);
    // Before the first fill there is no folder to read thumbnails from, so nothing is drawn.
    if (!dc || m_Folder.isEmpty())
        return;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    CZNBrush fill;
    fill.CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->FillRect(&item->rcItem, &fill);
    if (item->itemState & ODS_FOCUS)
        dc->DrawFocusRect(&item->rcItem);
    dc->SetTextColor(selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const int row = static_cast<int>(item->itemID);
    // An itemID of -1, or one past the last row, gets only the background and focus rectangle.
    if (item->itemID == static_cast<UINT>(-1) || row >= GetRowCount())
        return;

    // The name's own bytes: a Latin-1 name has no UTF-8 text that leads back to the file.
    const std::string name = m_Model->item(row)->data(kNameBytesRole).toByteArray().toStdString();
    CZNImage image;
    if (ReadThumbnail(QFile::encodeName(m_Folder).toStdString() + '/' + name, &image)) {
        const int width = item->rcItem.right - item->rcItem.left;
        // The image is centred across the row: a 200-pixel row and a 128-pixel image start 36
        // pixels in.
        DrawPalettedImage(dc, &image, item->rcItem.left + (width - static_cast<int>(image.GetWidth())) / 2,
                          item->rcItem.top + kThumbnailTop, 0, 0, selected);
    }
    RECT text = item->rcItem;
    // Transparent mode lays the name over the filled background. Opaque mode is restored
    // afterwards for later drawing on the context.
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(name, &text, DT_CENTER);
    dc->SetBkMode(OPAQUE);
}
