#pragma once

// Where a name goes in a list kept sorted without regard to case: after every row whose text
// sorts before or equal to it, so that rows of equal names keep the order they were added in.
// textAt(i) gives row i's text.
#include <QString>

template <class TextAt> int ZnSortedRow(int count, const QString &name, TextAt textAt)
{
    int low = 0, high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (textAt(middle).compare(name, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
