#pragma once

// ZnOnChoiceChanged: runs act(row) when the user chooses a row of combo other than the one it
// showed. QComboBox's activated also fires when the shown row is chosen again; an edit behind
// it would then write an undo level and apply the unchanged value to the whole selection.
#include <functional>

class QComboBox;
class QObject;

void ZnOnChoiceChanged(QComboBox *combo, QObject *context, std::function<void(int)> act);
