#include "app/core/modMessages.h"

#include "app/core/AppState.h"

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
    IdleGuard idle;
    if (handler())
        return handler()(prompt, style, title);
    if ((style & 0x7) == vbYesNo)
        return (style & vbDefaultButton2) ? vbNo : vbYes;
    if ((style & 0x7) == vbOKCancel)
        return (style & vbDefaultButton2) ? vbCancel : vbOK;
    return vbOK;
}
