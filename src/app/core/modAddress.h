#pragma once

#include <QString>

// Puts "http://" before an address that names no known scheme before its
// first ":" (letter case does not matter): "example.org" and
// "localhost:8080/x" get it, "mailto:..." and a drive path "C:\..." do not.
// The result is returned and written back to text. Shared by the browser
// windows and the item editor's browser.
QString NormalizeAddress(QString& text);
