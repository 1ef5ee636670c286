/*
 * Hands the edited text to the commit function instead of writing it to the model.
 */
#include "ui/options/scene_label_delegate.h"

#include <QLineEdit>

void CZNSceneLabelDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && m_Commit)
        m_Commit(index, edit->text());
}
