#pragma once

// IZNSelectionListener: told by the selection band whenever what it holds changes, however it
// changed (a click, a rubber band, the Scene page's tree, Select All, Undo, Paste, Delete, a new
// scene), so that whatever follows the selection (the commands' enabled states) need not guess
// which command moved it. The band may tell it several times during one change; a listener
// does its work later, not from inside the call, and must not change the band there.
#include "platform/export.h"

class ZN_API IZNSelectionListener
{
public:
    virtual ~IZNSelectionListener() = default;
    virtual void SelectionChanged() = 0;
};
