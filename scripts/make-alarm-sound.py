#!/usr/bin/env python3
"""Writes resources/sounds/alarm.wav: three short two-tone chirps, 16-bit mono."""
import math
import struct
import sys
import wave

RATE = 22050


def tone(freq, seconds, volume=0.45):
    n = int(RATE * seconds)
    fade = int(RATE * 0.008)
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        # A little of the octave above makes it cut through room noise.
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.3 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(int(32767 * volume * env * s / 1.3))
    return out


def silence(seconds):
    return [0] * int(RATE * seconds)


samples = []
for _ in range(3):
    samples += tone(1046.5, 0.09) + tone(1318.5, 0.09) + silence(0.07)

path = sys.argv[1] if len(sys.argv) > 1 else "resources/sounds/alarm.wav"
with wave.open(path, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(struct.pack("<%dh" % len(samples), *samples))
