#include "model/clsItem.h"

clsItem::clsItem()
    : colURLs(std::make_unique<clsURLs>())
{
}
