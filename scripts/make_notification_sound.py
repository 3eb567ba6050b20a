#!/usr/bin/env python3
"""Writes app/assets/sound.wav, the notification snack bar's sound: a short two-note chime
(880 Hz then 1320 Hz, each with a quick attack and an exponential fade), mono 16-bit 22050 Hz,
about 0.35 s. Run from anywhere; the output is the same every time."""

import math
import os
import struct
import wave

RATE = 22050
NOTES = [(880.0, 0.0, 0.22), (1320.0, 0.12, 0.23)]  # (frequency, start s, length s)
LENGTH = 0.36
VOLUME = 0.35


def sample(t: float) -> float:
    value = 0.0
    for freq, start, length in NOTES:
        local = t - start
        if 0.0 <= local < length:
            attack = min(1.0, local / 0.005)
            fade = math.exp(-local * 14.0)
            # a touch of the octave above gives it a bell-like edge
            tone = math.sin(2 * math.pi * freq * local) + 0.25 * math.sin(4 * math.pi * freq * local)
            value += attack * fade * tone
    return value


def main() -> None:
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "assets", "sound.wav")
    frames = bytearray()
    for i in range(int(RATE * LENGTH)):
        v = max(-1.0, min(1.0, VOLUME * sample(i / RATE)))
        frames += struct.pack("<h", int(round(v * 32767)))
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
