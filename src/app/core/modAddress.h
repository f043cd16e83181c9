#pragma once

#include <QString>

// Puts "http://" before an address that holds no ":" (letter case does not
// matter for the search). The result is returned and written back to text.
// Shared by the browser windows and the item editor's browser.
QString NormalizeAddress(QString& text);
