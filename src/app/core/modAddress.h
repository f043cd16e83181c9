#pragma once

#include <QString>

// Puts "http://" before an address that names no scheme before its first
// ":" (letter case does not matter): "example.org" and "localhost:8080/x"
// get it; "mailto:...", "tel:+1555...", "magnet:?..." and a drive path
// "C:\..." do not. The result is returned and written back to text. Shared
// by the browser windows and the item editor's browser.
QString NormalizeAddress(QString& text);

// Whether the program's browsers show an address themselves (web pages,
// local files, about: pages); others, such as "tel:" or "magnet:", belong to
// the desktop's handlers.
bool BrowserShowsAddress(const QString& address);
