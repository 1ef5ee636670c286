/*
 * Adapts Qt item painting to DRAWITEMSTRUCT callbacks. paint renders each row into an offscreen
 * RGB32 image through a CZNDC and passes the callback a structure that describes the row. It then
 * draws the image at the row's place in the view. ZnFillOwnerDrawRow lets a callback clear the
 * row's background before it draws.
 */
#include "ui/options/owner_draw_delegate.h"

#include <QImage>
#include <QPainter>

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_api.h"

CZNOwnerDrawDelegate::CZNOwnerDrawDelegate(int itemHeight, DrawItemFn drawItem, QObject *parent)
    : QStyledItemDelegate(parent), m_ItemHeight(itemHeight), m_DrawItem(std::move(drawItem))
{
}

void CZNOwnerDrawDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize size = option.rect.size();
    // With no callback, or a row of zero size, Qt's default painting is used.
    if (!m_DrawItem || size.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QImage image(size, QImage::Format_RGB32);
    // The image is prefilled with the palette's base colour, so a callback that draws nothing
    // leaves the view's background.
    image.fill(option.palette.base().color());
    CZNDC dc;
    // If the context cannot attach to the image, the row is left unpainted.
    if (!dc.AttachImage(&image))
        return;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = static_cast<UINT>(index.row());
    item.itemAction = ODA_DRAWENTIRE;
    if (option.state & QStyle::State_Selected)
        item.itemState |= ODS_SELECTED;
    if (option.state & QStyle::State_HasFocus)
        item.itemState |= ODS_FOCUS;
    if (!(option.state & QStyle::State_Enabled))
        item.itemState |= ODS_DISABLED;
    item.hDC = dc.GetSafeHdc();
    item.rcItem = RECT{0, 0, size.width(), size.height()};
    item.itemData = static_cast<uintptr_t>(index.data(Qt::UserRole).toULongLong());
    m_DrawItem(&item);
    // The context is released before its image is drawn into the view.
    dc.DeleteDC();
    painter->drawImage(option.rect.topLeft(), image);
}

QSize CZNOwnerDrawDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Width comes from the option's rectangle and the height is fixed; the index is not consulted.
    return QSize(option.rect.width(), m_ItemHeight);
}

CZNDC *ZnFillOwnerDrawRow(LPDRAWITEMSTRUCT item)
{
    CZNDC *dc = CZNDC::FromHandle(item->hDC);
    if (!dc)
        return nullptr;
    CZNBrush fill;
    fill.CreateSolidBrush(GetSysColor((item->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->FillRect(&item->rcItem, &fill);
    return dc;
}
