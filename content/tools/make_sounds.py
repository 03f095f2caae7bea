#!/usr/bin/env python3
"""Writes a short sound file for every clip of Resources/Audio.json as Resources/Audio/<clip>.wav
(mono, 16 bit, 22050 Hz), where the window front end plays them from.

Music ("bgm_" clips) is a loop of a few bars that the player repeats; every other clip lasts
exactly its catalogued length. Python 3 standard library only; run it after the audio catalogue
changes and commit what it writes.
"""
import json
import math
import os
import struct
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "Resources")
RATE = 22050


def note(n):
    """Frequency of a note counted in semitones from A4."""
    return 440.0 * 2 ** (n / 12.0)


def tone(out, start, length, freq, volume, kind="square", decay=6.0):
    first, count = int(start * RATE), int(length * RATE)
    for i in range(count):
        t = i / RATE
        phase = (t * freq) % 1.0
        wave_ = {"square": 1.0 if phase < 0.5 else -1.0, "sine": math.sin(2 * math.pi * phase),
                 "triangle": 4 * abs(phase - 0.5) - 1}[kind]
        attack = min(1.0, t / 0.005)
        env = attack * math.exp(-decay * t) * min(1.0, (length - t) / 0.01)
        if first + i < len(out):
            out[first + i] += wave_ * volume * env


def music(bars, tempo, melody, bass):
    beat = 60.0 / tempo
    out = [0.0] * int(bars * 4 * beat * RATE)
    for b in range(bars * 4):
        tone(out, b * beat, beat * 0.9, note(bass[b % len(bass)]), 0.22, "triangle", 2.0)
        for half in range(2):
            n = melody[(b * 2 + half) % len(melody)]
            if n is not None:
                tone(out, b * beat + half * beat / 2, beat * 0.45, note(n), 0.12, "square", 5.0)
    return out


def effect(clip, length):
    out = [0.0] * int(length * RATE)
    if "click" in clip:
        tone(out, 0, min(length, 0.08), 1400, 0.5, "sine", 40)
    elif "countdown" in clip:
        for s in range(int(length)):
            last = s == int(length) - 1
            tone(out, s, 0.5 if last else 0.2, note(15 if last else 3), 0.4, "square", 4 if last else 12)
    elif "gold" in clip or "coin" in clip:
        tone(out, 0, length * 0.3, note(14), 0.35, "square", 8)
        tone(out, length * 0.2, length * 0.8, note(19), 0.35, "square", 6)
    else:
        # Any other effect: a falling blip of its own pitch.
        base = 300 + zlib.crc32(clip.encode()) % 900
        count = int(length * RATE)
        for i in range(count):
            t = i / RATE
            out[i] += 0.35 * math.sin(2 * math.pi * base * t * (1 - 0.4 * t / length)) * math.exp(-5 * t / length)
    return out


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.9 / peak) * 32767
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * scale)) for s in samples))


def main():
    with open(os.path.join(RES, "Audio.json")) as f:
        clips = json.load(f)["clips"]
    os.makedirs(os.path.join(RES, "Audio"), exist_ok=True)
    for clip, entry in sorted(clips.items()):
        if clip.startswith("bgm_"):
            fight = "fight" in clip
            samples = music(4, 150 if fight else 110,
                            [7, 10, 14, 10, 12, None, 10, 7] if fight else [3, 7, 10, 7, 5, 8, 12, None],
                            [-14, -14, -9, -11] if fight else [-21, -16, -19, -14])
        else:
            samples = effect(clip, float(entry.get("length", 0.5)))
        write(os.path.join(RES, "Audio", clip + ".wav"), samples)
    print(f"make_sounds: {len(clips)} sounds below {os.path.relpath(os.path.join(RES, 'Audio'), ROOT)}/")


if __name__ == "__main__":
    main()
