/*
 * Keeps a combo box of textures sorted by display name, each row carrying its texture's pointer as
 * item data, and paints rows through an owner-draw delegate. Rows are found by index or by
 * case-insensitive prefix. SelectCurrentTexture ties the highlighted row to the texture manager's
 * current texture and may change that texture.
 */
#include "ui/options/texture_combo_box.h"

#include <QLineEdit>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"
#include "platform/os/display_text.h"
#include "render/image/image.h"
#include "render/texture.h"
#include "render/texture_manager.h"
#include "ui/options/owner_draw_delegate.h"
#include "ui/options/sorted_row.h"

namespace
{
QString TextureName(CZNTexture *texture)
{
    return ZnDisplayText(texture->GetTextureName());
}
} // namespace

CZNTextureComboBox::CZNTextureComboBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("TextureList"));
    setEditable(true);
    // With no completer and NoInsert, typed text neither completes nor becomes a row; typing is
    // handled by whoever listens to the line edit.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new CZNOwnerDrawDelegate(kItemHeight, &CZNTextureComboBox::DrawItem, this));
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // 420 / 92 gives 4 rows in the popup, by integer division.
    setMaxVisibleItems(kPopupHeight / kItemHeight);
}

int CZNTextureComboBox::AddTexture(CZNTexture *texture)
{
    if (!texture)
        return -1;
    const QString name = TextureName(texture);
    const int position = ZnSortedRow(count(), name, [this](int row) { return itemText(row); });
    // The pointer is kept as an integer in the item data and cast back in GetTexture and DrawItem.
    insertItem(position, name, QVariant::fromValue(reinterpret_cast<quintptr>(texture)));
    return position;
}

CZNTexture *CZNTextureComboBox::GetTexture(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return reinterpret_cast<CZNTexture *>(itemData(row).value<quintptr>());
}

int CZNTextureComboBox::FindString(int start, const QString &prefix) const
{
    const int rows = count();
    // Example: with 5 rows and start 4, first is 5, so row runs 0, 1, 2, 3, 4. With no rows the
    // loop never runs, so there is no modulo by zero.
    const int first = start < 0 || start >= rows ? 0 : start + 1;
    for (int i = 0; i < rows; ++i) {
        const int row = (first + i) % rows;
        if (itemText(row).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void CZNTextureComboBox::SelectCurrentTexture(CZNTextureManager *manager, bool adoptFirst)
{
    if (!manager || count() == 0)
        return;
    CZNTexture *current = manager->GetCurrentTexture();
    int row = current ? FindString(-1, TextureName(current)) : -1;
    if (!current || (row < 0 && adoptFirst)) {
        row = 0;
        if (CZNTexture *first = GetTexture(0))
            manager->SetCurrentTexture(first);
    }
    // With no match and adoptFirst false, row 0 is highlighted but the manager's texture is left
    // as it was.
    setCurrentIndex(row < 0 ? 0 : row);
}

void CZNTextureComboBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    CZNDC *dc = ZnFillOwnerDrawRow(item);
    if (!dc)
        return;
    auto *texture = reinterpret_cast<CZNTexture *>(item->itemData);
    // An itemID of -1 means there is no item to draw, so only the background fill is left.
    if (item->itemID == static_cast<UINT>(-1) || !texture || !texture->GetPreviewImage())
        return;
    const CZNImage *preview = texture->GetPreviewImage();
    const int width = item->rcItem.right - item->rcItem.left;
    // Signed centring: a preview wider than the row gets a negative x. The vertical centring uses
    // kItemHeight, not the row rectangle's height.
    const int x = item->rcItem.left + (width - static_cast<int>(preview->GetWidth())) / 2;
    const int y = item->rcItem.top + (kItemHeight - static_cast<int>(preview->GetHeight())) / 2;
    texture->DrawPreview(dc, x, y, 0, 0);
    RECT text = item->rcItem;
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(texture->GetTextureName(), -1, &text, DT_CENTER);
    dc->SetBkMode(OPAQUE);
}
