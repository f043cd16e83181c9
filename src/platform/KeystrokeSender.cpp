/*
 * Types into a widget by sending synthetic key press and key release pairs through the event
 * system, one keystroke after another. Text is sent one character per pair under Qt::Key_unknown,
 * so the widget uses the event's text and not a key code.
 */
#include "platform/KeystrokeSender.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {
void press(QWidget* target, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once, so the press has been handled before the release is built.
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}
} // namespace

void SendKeystrokes(QWidget* target, const std::vector<Keystroke>& keys)
{
    // A handler may delete the target; the QPointer then turns null and the loops stop before
    // touching it again.
    const QPointer<QWidget> guard(target);
    for (const Keystroke& k : keys) {
        if (!guard)
            return;
        switch (k.kind) {
        case Keystroke::Tab:
            press(target, Qt::Key_Tab, QStringLiteral("\t"));
            break;
        case Keystroke::Enter:
            press(target, Qt::Key_Return, QStringLiteral("\r"));
            break;
        case Keystroke::Text:
            // One event per character; a surrogate pair stays together.
            for (qsizetype i = 0; i < k.text.size() && guard; ++i) {
                qsizetype n = 1;
                // A trailing high surrogate with no partner is sent alone. For example, "a"
                // followed by an emoji: i=0 sends "a"; i=1 is a high surrogate, so n=2 sends both
                // halves and i moves past them.
                if (k.text.at(i).isHighSurrogate() && i + 1 < k.text.size())
                    n = 2;
                press(target, Qt::Key_unknown, k.text.mid(i, n));
                i += n - 1;
            }
            break;
        }
    }
}
