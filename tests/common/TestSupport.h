#pragma once

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "app/core/modMessages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <initializer_list>
#include <memory>

// A list of texts written as UTF-8 literals.
inline QStringList strings(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

// Records every message shown and answers from a queue; an empty queue answers
// the box's default button. Installed for the lifetime of the object.
class MessageQueue
{
public:
    struct Shown
    {
        QString prompt;
        int style;
        QString title;
        bool idleWhileShown;
    };

    MessageQueue()
    {
        SetMessageHandler([this](const QString& prompt, int style, const QString& title) {
            shown.append({ prompt, style, title, App().Idle });
            if (!answers.isEmpty())
                return answers.takeFirst();
            if ((style & 0x7) == vbYesNo)
                return (style & vbDefaultButton2) ? int(vbNo) : int(vbYes);
            if ((style & 0x7) == vbOKCancel)
                return (style & vbDefaultButton2) ? int(vbCancel) : int(vbOK);
            return int(vbOK);
        });
    }
    ~MessageQueue() { SetMessageHandler({}); }

    void answer(int a) { answers.append(a); }
    QString lastPrompt() const { return shown.isEmpty() ? QString() : shown.last().prompt; }

    QList<int> answers;
    QList<Shown> shown;
};

// Machine settings (QSettings, the autostart entry) of every test program go
// to a temporary config home, never to the user's. Set before main, since
// QSettings fixes its folder at its first use.
struct TestConfigHome
{
    TestConfigHome()
    {
        if (dir.isValid())
            qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    }
    QTemporaryDir dir;
};
inline TestConfigHome g_testConfigHome;

// A temporary XDG data home so that no test touches the user's real data.
class TempDataHome
{
public:
    TempDataHome()
    {
        qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    }
    QString path() const { return dir.path(); }
    QTemporaryDir dir;
};
