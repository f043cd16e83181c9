#pragma once

#include "model/clsItem.h"

#include <memory>
#include <vector>

// The document's items in display order. (Grows into the full collection.)
class clsItems
{
public:
    int count() const { return static_cast<int>(mItems.size()); }
    clsItem* Item(int index) const { return mItems[static_cast<size_t>(index - 1)].get(); }

private:
    std::vector<std::unique_ptr<clsItem>> mItems;
};
