# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writing an array of RGB pixels as a PNG file, with no imaging library."""
import struct
import zlib

import numpy


def write_png(path, rgb):
    """An 8-bit RGB PNG of a height x width x 3 array."""
    height, width, _ = rgb.shape
    # Each row starts with its filter type: 0, none.
    rows = numpy.hstack([numpy.zeros((height, 1), numpy.uint8),
                         rgb.reshape(height, width * 3)]).tobytes()
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))
