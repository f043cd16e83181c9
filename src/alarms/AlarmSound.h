#pragma once

#include <QUrl>

#include <functional>

// The alarm's audible signal: the bundled sound through the audio output, and
// the desktop beep only where no audio output exists.
class AlarmSound
{
public:
    // Sounds once. Requests from several windows within a second merge into
    // one sound, so a burst of alarms does not stack up a din.
    static void Ring();
    static QUrl SoundUrl();
    // Tests record rings instead of sounding them; an empty handler restores sound.
    static void SetRingHandler(std::function<void()> handler);
};
