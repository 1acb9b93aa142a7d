#!/usr/bin/env python3
"""Writes a few small Ogg Vorbis files (mono, stereo, 6 channels; several rates; one with
comments) into a folder as a seed corpus for audio_ogg_fuzz. Short tones are written as WAV
and encoded with oggenc, so the fuzzer starts from streams the decoder accepts whole.
Usage: make_ogg_seeds.py FOLDER"""
import math
import os
import struct
import subprocess
import sys
import tempfile


def tone_wav(channels, rate, seconds):
    frames = int(rate * seconds)
    samples = []
    for i in range(frames):
        for c in range(channels):
            samples.append(int(8000 * math.sin(i * (0.03 + 0.01 * c))))
    data = struct.pack("<%dh" % len(samples), *samples)
    block = channels * 2
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


# name: (channels, rate, seconds, extra oggenc options)
seeds = {
    "mono_22050.ogg": (1, 22050, 0.1, []),
    "stereo_44100.ogg": (2, 44100, 0.15, []),
    "six_48000.ogg": (6, 48000, 0.05, []),
    "stereo_8000_tags.ogg": (2, 8000, 0.2, ["-t", "title", "-a", "artist"]),
}
folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    for name, (channels, rate, seconds, extra) in seeds.items():
        wav = os.path.join(tmp, name + ".wav")
        with open(wav, "wb") as f:
            f.write(tone_wav(channels, rate, seconds))
        subprocess.run(["oggenc", "-Q", "-q", "0", *extra, "-o", os.path.join(folder, name), wav],
                       check=True)
