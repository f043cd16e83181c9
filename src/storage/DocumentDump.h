#pragma once

#include <QByteArray>
#include <QString>

struct AppState;

// The document held by state as one JSON object (UTF-8, keys in a fixed
// order, dates as the raw doubles): what `nimbledesk-doc dump` prints.
QByteArray DocumentToJson(const AppState& state);

// key TAB subject, then each line of the notes' plain text after a TAB.
QByteArray DocumentNotesText(const AppState& state);
