#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Message-box styles and answers, combined as the callers of ShowMessage
// have always combined them (icon + buttons + default button).
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
};
enum MsgResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

using MessageHandler = std::function<int(const QString& prompt, int style, const QString& title)>;

// The windowed program installs a real message box; tests install a queue of
// answers. Without a handler, OK boxes answer vbOK and Yes/No and OK/Cancel boxes their default.
void SetMessageHandler(MessageHandler handler);

// Shows a modal message with the idle flag cleared for its duration. After
// the session's end has begun it shows nothing and answers No (or OK).
int ShowMessage(const QString& prompt, int style, const QString& title);

// Before texts go into the document: when some of their characters cannot be
// stored (the document's code page has no byte for them), names them and
// asks whether to store them as "?" anyway. True when nothing would be lost
// or the user accepts; false when the user goes back to change them.
bool ConfirmStorableText(const QStringList& texts);
