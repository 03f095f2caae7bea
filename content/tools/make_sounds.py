#!/usr/bin/env python3
"""Synthesises every sound of the game and writes, below Resources/:

  Audio/<clip>.ogg        the sound (mono, 22050 Hz, Ogg Vorbis through oggenc of vorbis-tools)
  Audio.json              the clip catalogue, each clip's exact length in seconds
  DynamicLoad/Sound/*.json one template per sound: an audio source and its SoundCom

Effects are envelopes over oscillators and noise with pitch slides; the two music loops are
whole bars whose every note has died away before the loop's end, so they repeat without a click.
Run it after editing it and commit what it writes; it makes the same bytes again (oggenc's
stream serial is fixed).
"""
import json
import math
import os
import struct
import subprocess
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "Resources")
RATE = 22050


def note(n):
    """Frequency of a note counted in semitones from A4."""
    return 440.0 * 2 ** (n / 12.0)


class Noise:
    """White noise from a fixed linear congruential sequence, so every run writes the same file."""

    def __init__(self, seed=1):
        self.state = seed

    def __call__(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def wave_of(kind, phase, noise):
    if kind == "sine":
        return math.sin(2 * math.pi * phase)
    if kind == "square":
        return 1.0 if phase % 1.0 < 0.5 else -1.0
    if kind == "triangle":
        return 4 * abs(phase % 1.0 - 0.5) - 1
    if kind == "saw":
        return 2 * (phase % 1.0) - 1
    return noise()


def voice(out, start, length, freq, volume, kind="sine", decay=0.0, to=None, attack=0.005, release=0.02,
          vibrato=(0.0, 0.0), cutoff=None, seed=1):
    """Adds one sound: `freq` sliding to `to` over `length` seconds, an attack ramp, an
    exponential decay and a release ramp to silence at its end; noise through a one-pole low-pass
    at `cutoff` Hz when given."""
    first, count = int(round(start * RATE)), int(round(length * RATE))
    noise, phase, low = Noise(seed), 0.0, 0.0
    alpha = 1 - math.exp(-2 * math.pi * cutoff / RATE) if cutoff else 1.0
    depth, rate = vibrato
    for i in range(min(count, len(out) - first)):
        t = i / RATE
        f = freq if to is None else freq + (to - freq) * t / length
        f *= 1 + depth * math.sin(2 * math.pi * rate * t)
        phase += f / RATE
        s = wave_of(kind, phase, noise)
        low += alpha * (s - low)
        env = min(1.0, t / attack) * math.exp(-decay * t) * min(1.0, (length - t) / release)
        out[first + i] += low * volume * env


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


# ------------------------------------------------------------------------------------ effects

def click():
    out = silence(0.08)
    voice(out, 0, 0.06, 1900, 0.6, "sine", decay=45, to=1300)
    voice(out, 0, 0.02, 4000, 0.15, "noise", decay=120, cutoff=6000, release=0.005)
    return out


def countdown():
    """Three ticks a second apart and a higher, longer "go" on the fourth second."""
    out = silence(4.0)
    for s in range(3):
        voice(out, s, 0.18, note(12), 0.35, "square", decay=14, cutoff=3000)
        voice(out, s, 0.18, note(24), 0.15, "sine", decay=18)
    voice(out, 3, 0.7, note(19), 0.35, "square", decay=3.5, cutoff=3500)
    voice(out, 3, 0.7, note(26), 0.2, "sine", decay=3.5)
    return out


def pick_gold():
    out = silence(0.4)
    voice(out, 0, 0.09, note(14), 0.3, "square", decay=10, cutoff=5000)
    voice(out, 0.07, 0.33, note(19), 0.3, "square", decay=9, cutoff=5000)
    voice(out, 0.07, 0.33, note(31), 0.12, "sine", decay=12)
    return out


def item_use():
    out = silence(0.35)
    voice(out, 0, 0.33, 380, 0.35, "triangle", decay=5, to=1400)
    voice(out, 0, 0.3, 0, 0.25, "noise", decay=9, cutoff=2500, seed=7)
    return out


def hit():
    out = silence(0.28)
    voice(out, 0, 0.12, 0, 0.6, "noise", decay=30, cutoff=1800, release=0.01, seed=3)
    voice(out, 0, 0.26, 320, 0.5, "sine", decay=14, to=70)
    return out


def fall():
    out = silence(0.95)
    voice(out, 0, 0.9, 900, 0.35, "triangle", decay=1.5, to=120, vibrato=(0.04, 11))
    voice(out, 0.75, 0.2, 0, 0.35, "noise", decay=20, cutoff=700, seed=5)
    return out


def blow_away():
    out = silence(0.85)
    voice(out, 0, 0.8, 0, 0.5, "noise", decay=3, cutoff=1200, attack=0.08, seed=9)
    voice(out, 0.05, 0.7, 220, 0.3, "saw", decay=3, to=1000, cutoff=2500)
    return out


def ghost_change():
    out = silence(1.0)
    voice(out, 0, 0.95, note(-2), 0.3, "sine", decay=1.5, to=note(5), vibrato=(0.03, 6), attack=0.1, release=0.2)
    voice(out, 0.1, 0.85, note(3), 0.2, "triangle", decay=2, to=note(-4), vibrato=(0.04, 7), attack=0.1, release=0.2)
    return out


def end_win():
    out = silence(1.9)
    for i, n in enumerate([3, 7, 10, 15]):
        voice(out, i * 0.14, 0.5 if i < 3 else 1.3, note(n), 0.28, "square", decay=3 if i < 3 else 1.6, cutoff=4000)
        voice(out, i * 0.14, 0.5 if i < 3 else 1.3, note(n + 12), 0.1, "sine", decay=3)
    return out


def end_lose():
    out = silence(1.7)
    for i, n in enumerate([10, 6, 3]):
        voice(out, i * 0.3, 0.45 if i < 2 else 1.1, note(n), 0.3, "triangle", decay=2.5, vibrato=(0.01, 5))
    voice(out, 0.6, 1.1, note(-9), 0.25, "sine", decay=2)
    return out


# -------------------------------------------------------------------------------------- music

def music(bars, tempo, chords, melody, drive, seed):
    """A loop of whole bars: `chords` (one per bar, semitone lists, cycled), a bass on every beat
    (on every half beat with `drive`), an arpeggio and the `melody` (one note or None per half
    beat, cycled). Every note ends inside the loop."""
    beat = 60.0 / tempo
    out = silence(bars * 4 * beat)
    for b in range(bars * 4):
        chord = chords[(b // 4) % len(chords)]
        at = b * beat
        bass_notes = 2 if drive else 1
        for k in range(bass_notes):
            voice(out, at + k * beat / bass_notes, beat / bass_notes * 0.85, note(chord[0] - 24), 0.3, "triangle",
                  decay=3, release=0.03)
        voice(out, at, beat * 0.45, note(chord[1 + b % 3]), 0.09, "square",
              decay=8, cutoff=2500)
        if drive:
            voice(out, at + beat / 2, 0.05, 0, 0.08, "noise", decay=60, cutoff=8000, release=0.01, seed=seed + b)
        for half in range(2):
            n = melody[(b * 2 + half) % len(melody)]
            if n is not None:
                voice(out, at + half * beat / 2, beat * 0.48, note(n), 0.16, "triangle" if not drive else "square",
                      decay=4, cutoff=3000, vibrato=(0.004, 5))
    return out


def bgm_main():
    # 16 bars at 120 beats a minute: 32 s.
    chords = [[3, 7, 10, 15], [0, 3, 7, 12], [-4, 0, 3, 8], [-2, 2, 5, 10]]
    melody = [15, None, 14, 15, 19, None, 17, 15, 12, None, 15, 14, 12, None, 10, None,
              8, None, 10, 12, 15, None, 12, 10, 10, None, 14, 12, 10, None, None, None,
              15, 17, 19, None, 22, None, 19, 17, 15, None, 12, None, 15, None, 12, 10,
              8, 10, 12, None, 15, None, 14, None, 10, None, 7, None, 10, None, None, None]
    return music(16, 120, chords, melody, drive=False, seed=100)


def bgm_fight():
    # 20 bars at 150 beats a minute: 32 s.
    chords = [[0, 3, 7, 12], [-4, 0, 3, 8], [-2, 2, 5, 10], [-5, -1, 2, 7]]
    melody = [12, 12, 15, None, 12, 10, 7, None, 8, 8, 12, None, 10, 8, 7, None,
              10, 10, 14, None, 17, 15, 14, None, 11, None, 14, None, 19, None, 17, None,
              24, None, 22, 19, 15, None, 19, None, 20, None, 19, 15, 12, None, 15, 17,
              17, None, 14, 10, 14, None, 17, 19, 19, None, 17, 14, 11, None, None, None]
    return music(20, 150, chords, melody, drive=True, seed=200)


# template, clip, music (else an effect), synthesiser
SOUNDS = [
    ("BGM_Main", "bgm_main", True, bgm_main),
    ("BGM_Fight", "bgm_fight", True, bgm_fight),
    ("Click", "ui_click", False, click),
    ("Countdown", "countdown", False, countdown),
    ("PickGold", "pick_gold", False, pick_gold),
    ("UseItem", "item_use", False, item_use),
    ("Hit", "hit", False, hit),
    ("Fall", "fall", False, fall),
    ("BlowAway", "blow_away", False, blow_away),
    ("GhostChange", "ghost_change", False, ghost_change),
    ("Win", "end_win", False, end_win),
    ("Lose", "end_lose", False, end_lose),
]


def write_ogg(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = min(1.0, 0.9 / peak) * 32767
    with tempfile.TemporaryDirectory() as tmp:
        pcm = os.path.join(tmp, "sound.wav")
        with wave.open(pcm, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(s * scale)) for s in samples))
        subprocess.run(["oggenc", "--quiet", "--quality", "1", "--serial", "1", "--discard-comments", "-o", path, pcm],
                       check=True)


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def main():
    audio = os.path.join(RES, "Audio")
    os.makedirs(audio, exist_ok=True)
    for name in os.listdir(audio):
        os.remove(os.path.join(audio, name))
    clips = {}
    for template, clip, is_music, synth in SOUNDS:
        samples = synth()
        write_ogg(os.path.join(audio, clip + ".ogg"), samples)
        clips[clip] = {"length": round(len(samples) / RATE, 4)}
        # Music plays from the moment its scene starts, around and around; effects play when
        # the game calls SoundCom.Play.
        write_json(os.path.join(RES, "DynamicLoad", "Sound", template + ".json"), {
            "name": template,
            "components": [{"type": "AudioSource", "clip": clip, "loop": is_music, "playOnAwake": is_music},
                           {"type": "SoundCom", "_sound": "", "_idSound": not is_music}]})
    write_json(os.path.join(RES, "Audio.json"), {"clips": clips})
    print(f"make_sounds: {len(clips)} sounds below {os.path.relpath(audio, ROOT)}/")


if __name__ == "__main__":
    main()
