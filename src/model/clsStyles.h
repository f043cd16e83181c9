#pragma once

#include "model/clsStyle.h"

#include <memory>
#include <vector>

// The document's named styles in the order they were added. Positions are 1-based.
class clsStyles
{
public:
    void Add(std::unique_ptr<clsStyle> anItem) { mItems.push_back(std::move(anItem)); }
    void Remove(int index) { mItems.erase(mItems.begin() + (index - 1)); }
    clsStyle* Item(int index) const { return mItems[static_cast<size_t>(index - 1)].get(); }
    int count() const { return static_cast<int>(mItems.size()); }

private:
    std::vector<std::unique_ptr<clsStyle>> mItems;
};
