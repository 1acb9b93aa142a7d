#!/usr/bin/env python3
"""Writes a few small WAV files (8/16/24/32-bit, extensible, with a fact chunk) into a folder
as a seed corpus for audio_wav_fuzz. Usage: make_wav_seeds.py FOLDER"""
import struct
import sys


def wav(bits, channels, frames, tag=1, fact=False):
    block = channels * bits // 8
    data = bytes((i * 37) & 0xFF for i in range(frames * block))
    if tag == 0xFFFE:
        guid = b"\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
        fmt = struct.pack("<HHIIHHHHI", tag, channels, 22050, 22050 * block, block, bits, 22,
                          bits, 3) + guid
    else:
        fmt = struct.pack("<HHIIHH", tag, channels, 22050, 22050 * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if fact:
        body += b"fact" + struct.pack("<II", 4, frames)
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


seeds = {
    "u8_mono.wav": wav(8, 1, 40),
    "s16_stereo.wav": wav(16, 2, 30),
    "s24_stereo_fact.wav": wav(24, 2, 20, fact=True),
    "s32_mono.wav": wav(32, 1, 20),
    "ext16.wav": wav(16, 2, 16, tag=0xFFFE),
}
for name, data in seeds.items():
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(data)
