#include "ui/options/prefab_list_box.h"

#include <QMetaObject>

#include <cstring>
#include <memory>

#include "app/editor_app.h"
#include "editor/program_message.h"
#include "fileio/file_stream_io.h"
#include "fileio/iwf_scene.h"
#include "fileio/prefab.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/os/display_text.h"
#include "platform/os/reporter.h"
#include "render/image/image.h"
#include "ui/options/owner_draw_delegate.h"
#include "ui/options/sorted_row.h"

namespace
{
constexpr char kNotRendered[] = "A prefab that was successfully loaded could not be rendered in the list box";

QString PrefabText(const CZNPrefab *prefab)
{
    return ZnDisplayText(prefab->GetName());
}

// The prefab file's thumbnail, or null when the file cannot be opened or holds none.
CZNImage *LoadThumbnail(const CZNPrefab *prefab)
{
    auto image = std::make_unique<CZNImage>();
    CZNFileStreamIO stream(prefab->GetPath(), ZNSTREAM_READ);
    if (!stream.IsOpen())
        return nullptr;
    // Only the thumbnail is read: the scene needs nothing of the editor.
    CZNIWFScene scene{ZNSCENECONTEXT()};
    return scene.LoadThumbnail(stream, image.get()) ? image.release() : nullptr;
}
// Rows as wide as the list's visible area: a row asks for no width of its own, so the view
// gives each the viewport's width, with or without the scroll bar.
class CZNPrefabRowDelegate : public CZNOwnerDrawDelegate
{
public:
    using CZNOwnerDrawDelegate::CZNOwnerDrawDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(0, GetItemHeight());
    }
};
} // namespace

CZNPrefabListBox::CZNPrefabListBox(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("PrefabList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setItemDelegate(new CZNPrefabRowDelegate(
        kItemHeight, [this](LPDRAWITEMSTRUCT item) { DrawItem(item); }, this));
}

int CZNPrefabListBox::AddPrefab(CZNPrefab *prefab)
{
    if (!prefab)
        return -1;
    const QString name = PrefabText(prefab);
    const int position = ZnSortedRow(count(), name, [this](int row) { return item(row)->text(); });
    auto *row = new QListWidgetItem(name);
    row->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(prefab)));
    insertItem(position, row);
    return position;
}

CZNPrefab *CZNPrefabListBox::GetPrefab(int row) const
{
    const QListWidgetItem *entry = item(row);
    return entry ? reinterpret_cast<CZNPrefab *>(entry->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

int CZNPrefabListBox::FindStringExact(const char *text) const
{
    if (!text)
        return -1;
    // By the name's bytes: two files may show the same text (one name UTF-8, one Latin-1).
    for (int row = 0; row < count(); ++row)
        if (const CZNPrefab *prefab = GetPrefab(row); prefab && std::strcmp(prefab->GetName(), text) == 0)
            return row;
    return -1;
}

void CZNPrefabListBox::ResetContent()
{
    clear();
    m_Reported.clear();
}

void CZNPrefabListBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    CZNDC *dc = ZnFillOwnerDrawRow(item);
    if (!dc)
        return;
    auto *prefab = reinterpret_cast<CZNPrefab *>(item->itemData);
    if (item->itemID == static_cast<UINT>(-1) || !prefab)
        return;

    if (!prefab->GetThumbnail())
        prefab->SetThumbnail(LoadThumbnail(prefab));
    if (const CZNImage *thumbnail = prefab->GetThumbnail()) {
        const int width = item->rcItem.right - item->rcItem.left;
        const int x = item->rcItem.left + (width - static_cast<int>(thumbnail->GetWidth())) / 2;
        if (!prefab->DrawThumbnail(dc, x, item->rcItem.top + kThumbnailTop, 0, 0)) {
            prefab->SetThumbnail(nullptr);
            if (m_Reported.insert(prefab).second && m_PendingReports++ == 0)
                QMetaObject::invokeMethod(this, &CZNPrefabListBox::ReportFailures, Qt::QueuedConnection);
        }
    }

    RECT text = item->rcItem;
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(prefab->GetName(), -1, &text, DT_CENTER);
    dc->SetBkMode(OPAQUE);
}

void CZNPrefabListBox::ReportFailures()
{
    // Taken first: the boxes repaint the list, which may queue further reports.
    int pending = m_PendingReports;
    m_PendingReports = 0;
    while (pending-- > 0)
        ZnProgramMessage(kNotRendered, MB_OK);
}
