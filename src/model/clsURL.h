#pragma once

#include <QString>

// One named web reference of an item.
class clsURL
{
public:
    QString url;
    QString name;
};
