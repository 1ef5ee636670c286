#include "ui/options/choice_changed.h"

#include <QComboBox>

#include <memory>

void ZnOnChoiceChanged(QComboBox *combo, QObject *context, std::function<void(int)> act)
{
    // A choice changes the row and then reports it, in one go; a change made by code is forgotten
    // once the events in hand are done, so that choosing its row again counts as unchanged.
    auto changed = std::make_shared<bool>(false);
    QObject::connect(combo, &QComboBox::currentIndexChanged, context, [changed, context] {
        *changed = true;
        QMetaObject::invokeMethod(context, [changed] { *changed = false; }, Qt::QueuedConnection);
    });
    QObject::connect(combo, &QComboBox::activated, context, [changed, act = std::move(act)](int row) {
        if (!*changed)
            return;
        *changed = false;
        act(row);
    });
}
