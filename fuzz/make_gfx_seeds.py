#!/usr/bin/env python3
"""Writes small seed inputs for the image and skin-settings fuzz targets.
Usage: make_gfx_seeds.py IMAGE_FOLDER SETTINGS_FOLDER"""
import struct
import sys
import zlib


def bmp(bits, w, h, palette=0):
    row = ((w * bits + 31) // 32) * 4
    pixels = bytes((i * 29) & 0xFF for i in range(row * h))
    pal = bytes((i * 7) & 0xFF for i in range(palette * 4))
    off = 14 + 40 + len(pal)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(pixels), 2835, 2835, palette, 0)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + pal + pixels


def png(w, h, colour_type, depth=8):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    raw = b"".join(b"\x00" + bytes((x * 13 + y) & 0xFF for x in range(w * channels)) for y in range(h))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0))
    if colour_type == 3:
        out += chunk(b"PLTE", bytes(range(48)))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


images = {"b24.bmp": bmp(24, 5, 3), "b8.bmp": bmp(8, 6, 2, 16), "b32.bmp": bmp(32, 2, 2),
          "p_rgba.png": png(3, 2, 6), "p_rgb.png": png(4, 3, 2), "p_pal.png": png(4, 2, 3)}
for name, data in images.items():
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(data)
ini = {
    "single.ini": "\x00[SingleLayout]\r\nScore=10\r\nScrollFieldHeight=200\r\nSENotesY=230\r\n"
                  "[ResultLayout]\r\nGaugeWidth=300\r\n",
    "double.ini": "\x80[DoubleLayout]\nScrollFieldY=80\nScrollFieldHeight=150\n",
    "image.ini": "\x01[ImageSettings]\nBackGroundLoopWidth=300\nComboStretchRate=1.5\n"
                 "FontColor=255,128,0\n",
}
for name, text in ini.items():
    with open(f"{sys.argv[2]}/{name}", "wb") as f:
        f.write(text.encode("latin-1"))
