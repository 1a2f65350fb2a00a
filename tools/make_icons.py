#!/usr/bin/env python3
"""Draws the application's mark (a shield with a keyhole, teal to indigo) and writes the icon files.

Run from anywhere: python3 tools/make_icons.py. Writes icons/32x32.png, icons/128x128.png,
icons/128x128@2x.png, icons/icon.png (1024 x 1024), icons/icon.ico (six images, the largest a 256 x 256
PNG, the others 32-bit bitmaps), icons/icon.icns and web/favicon.png. Standard library only; the output is
the same byte for byte on every run, so the committed files can be checked against it.
"""

import math
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent

TEAL = (20, 184, 166)
INDIGO = (79, 70, 229)
KEYHOLE = (240, 253, 250)
RIM = (255, 255, 255)
RIM_OPACITY = 0.30

# The shield in coordinates from -1 to 1, y downwards.
TOP = -0.80
TOP_ARCH = 0.06
HALF_WIDTH = 0.72
SHOULDER = -0.05
TIP = 0.88
CORNER = 0.14


def clamp01(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def shield_distance(u, v):
    """Approximate signed distance to the shield's outline (negative inside)."""
    au = abs(u)
    top = (TOP + TOP_ARCH * u * u - v) / math.sqrt(1.0 + (2.0 * TOP_ARCH * u) ** 2)
    if v >= TIP:
        return math.hypot(u, v - TIP)
    if v <= SHOULDER:
        side = au - HALF_WIDTH
    else:
        span = TIP - SHOULDER
        t = (v - SHOULDER) / span
        width = HALF_WIDTH * (1.0 - t * t)
        slope = HALF_WIDTH * 2.0 * t / span
        side = (au - width) / math.sqrt(1.0 + slope * slope)
    # Rounded intersection of the top edge and the sides gives the top corners their radius.
    a = top + CORNER
    b = side + CORNER
    outside = math.hypot(max(a, 0.0), max(b, 0.0))
    return outside + min(max(a, b), 0.0) - CORNER


def keyhole_distance(u, v):
    circle = math.hypot(u, v + 0.15) - 0.19
    slot_top, slot_bottom = -0.08, 0.42
    t = clamp01((v - slot_top) / (slot_bottom - slot_top))
    half = 0.07 + 0.06 * t
    slot = max(abs(u) - half, v - slot_bottom, slot_top - v)
    return min(circle, slot)


def render(size):
    """Returns size x size RGBA pixels, straight alpha, rows top to bottom."""
    pixel = 2.0 / size
    rows = []
    for y in range(size):
        v = (y + 0.5) / size * 2.0 - 1.0
        row = bytearray(size * 4)
        for x in range(size):
            u = (x + 0.5) / size * 2.0 - 1.0
            d = shield_distance(u, v)
            coverage = clamp01(0.5 - d / pixel)
            if coverage <= 0.0:
                continue
            s = clamp01((v - TOP) / (TIP - TOP) * 0.85 + (u + 1.0) * 0.075)
            colour = [TEAL[i] + (INDIGO[i] - TEAL[i]) * s for i in range(3)]
            if size >= 48:
                ring = clamp01(0.5 - (d + 0.06) / pixel) - clamp01(0.5 - (d + 0.06 + max(0.025, pixel)) / pixel)
                colour = [c + (RIM[i] - c) * ring * RIM_OPACITY for i, c in enumerate(colour)]
            key = clamp01(0.5 - keyhole_distance(u, v) / pixel)
            colour = [c + (KEYHOLE[i] - c) * key for i, c in enumerate(colour)]
            row[x * 4:x * 4 + 4] = bytes([round(colour[0]), round(colour[1]), round(colour[2]), round(coverage * 255)])
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    previous = bytes(size * 4)
    raw = bytearray()
    for row in rows:
        sub = bytes((row[i] - (row[i - 4] if i >= 4 else 0)) & 0xFF for i in range(len(row)))
        up = bytes((a - b) & 0xFF for a, b in zip(row, previous))
        candidates = [(0, row), (1, sub), (2, up)]
        kind, data = min(candidates, key=lambda c: sum(b if b < 128 else 256 - b for b in c[1]))
        raw.append(kind)
        raw += data
        previous = row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def bitmap(rows, size):
    """An icon-file bitmap: info header, BGRA rows bottom-up, then the 1-bit transparency mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(rows):
        for x in range(size):
            r, g, b, a = row[x * 4:x * 4 + 4]
            colour += bytes([b, g, r, a])
    mask_row = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x in range(size):
            if row[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico(images):
    """images: list of (size, data); a size of 256 is written as 0 in the directory."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


def icns(entries):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    sizes = [16, 24, 32, 48, 64, 128, 256, 512, 1024]
    rows = {size: render(size) for size in sizes}
    pngs = {size: png(rows[size], size) for size in sizes}

    icons = ROOT / "icons"
    icons.mkdir(exist_ok=True)
    (icons / "32x32.png").write_bytes(pngs[32])
    (icons / "128x128.png").write_bytes(pngs[128])
    (icons / "128x128@2x.png").write_bytes(pngs[256])
    (icons / "icon.png").write_bytes(pngs[1024])
    images = [(size, bitmap(rows[size], size)) for size in (16, 24, 32, 48, 64)] + [(256, pngs[256])]
    (icons / "icon.ico").write_bytes(ico(images))
    (icons / "icon.icns").write_bytes(icns([
        (b"ic11", pngs[32]), (b"ic12", pngs[64]), (b"ic07", pngs[128]), (b"ic13", pngs[256]),
        (b"ic08", pngs[256]), (b"ic14", pngs[512]), (b"ic09", pngs[512]), (b"ic10", pngs[1024]),
    ]))
    (ROOT / "web" / "favicon.png").write_bytes(pngs[32])


if __name__ == "__main__":
    main()
