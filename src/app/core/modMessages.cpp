/*
 * Routes every message box through one replaceable handler and supplies the answer itself when no
 * handler is set or the session is ending. ConfirmStorableText builds its prompt from
 * UnstorableCharacters and asks through ShowMessage.
 */
#include "app/core/modMessages.h"

#include "app/core/AppState.h"
#include "storage/Cp1252.h"

namespace {
MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}
}

void SetMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

int ShowMessage(const QString& prompt, int style, const QString& title)
{
    // Once the session ends nobody is there to answer: every question gets
    // the answer that changes nothing, even from a box closed under it.
    auto unanswered = [style] {
        // The low three bits hold the button set; any set other than Yes/No or OK/Cancel answers
        // OK.
        if ((style & 0x7) == vbYesNo)
            return int(vbNo);
        return (style & 0x7) == vbOKCancel ? int(vbCancel) : int(vbOK);
    };
    if (App().SessionEnding)
        return unanswered();
    IdleGuard idle;
    int answer = 0;
    if (handler())
        answer = handler()(prompt, style, title);
    else if ((style & 0x7) == vbYesNo)
        answer = (style & vbDefaultButton2) ? vbNo : vbYes;
    else if ((style & 0x7) == vbOKCancel)
        answer = (style & vbDefaultButton2) ? vbCancel : vbOK;
    else
        answer = vbOK;
    // Checked again because the session may begin to end while the box is open.
    return App().SessionEnding ? unanswered() : answer;
}

bool ConfirmStorableText(const QStringList& texts)
{
    QStringList lost;
    for (const QString& text : texts) {
        for (const QString& ch : UnstorableCharacters(text)) {
            // Each character is listed once, in the order it is first met across all texts.
            if (!lost.contains(ch))
                lost.append(ch);
        }
    }
    if (lost.isEmpty())
        return true;
    const QString prompt = QStringLiteral("These characters cannot be stored in the document and would be "
                                          "replaced by \"?\": ")
        + lost.join(QStringLiteral(" ")) + QStringLiteral("\n\nStore them as \"?\" anyway? Choose No to go back "
                                                            "and change them.");
    // Default button 2 makes No the preselected answer, which is also the answer when no handler
    // is installed.
    return ShowMessage(prompt, vbYesNo | vbExclamation | vbDefaultButton2, QStringLiteral("Nimbledesk")) == vbYes;
}
