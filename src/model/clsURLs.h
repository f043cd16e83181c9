#pragma once

#include "model/clsURL.h"

#include <memory>
#include <vector>

// An item's web references, in the order they were added. Positions are 1-based.
class clsURLs
{
public:
    void Add(std::unique_ptr<clsURL> anItem) { mItems.push_back(std::move(anItem)); }
    void Add(const QString& name, const QString& url)
    {
        auto u = std::make_unique<clsURL>();
        u->name = name;
        u->url = url;
        Add(std::move(u));
    }
    clsURL* Item(int index) const { return mItems[static_cast<size_t>(index - 1)].get(); }
    int count() const { return static_cast<int>(mItems.size()); }

private:
    std::vector<std::unique_ptr<clsURL>> mItems;
};
