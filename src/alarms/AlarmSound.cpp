/*
 * Sounds the alarm, with a handler that can replace it for tests. Ring first defers to any
 * installed handler. It then lets at most one sound through per second, and beeps when no audio
 * output exists or the effect failed. Otherwise it plays a QSoundEffect made on first use and
 * owned by the application.
 */
#include "alarms/AlarmSound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>

namespace {
std::function<void()>& ringHandler()
{
    static std::function<void()> handler;
    return handler;
}

QSoundEffect* effect()
{
    static QPointer<QSoundEffect> sound;
    // QPointer reads null if the application deleted the effect, so a new one is made.
    if (!sound) {
        sound = new QSoundEffect(qApp);
        sound->setSource(AlarmSound::SoundUrl());
        sound->setVolume(1.0);
    }
    return sound;
}
}

QUrl AlarmSound::SoundUrl()
{
    return QUrl(QStringLiteral("qrc:/sounds/alarm.wav"));
}

void AlarmSound::SetRingHandler(std::function<void()> handler)
{
    ringHandler() = std::move(handler);
}

void AlarmSound::Ring()
{
    if (ringHandler()) {
        ringHandler()();
        return;
    }
    static QElapsedTimer last;
    // Calls within 1000 ms of the last one that got through return silently; the test handler
    // above is not throttled.
    if (last.isValid() && last.elapsed() < 1000)
        return;
    last.start();
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QApplication::beep();
        return;
    }
    QSoundEffect* sound = effect();
    if (sound->status() == QSoundEffect::Error) {
        QApplication::beep();
        return;
    }
    // A sound still loading starts as soon as it is ready.
    sound->play();
}
