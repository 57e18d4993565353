#!/usr/bin/env python3
"""Draws Quillet's icon and writes every icon file under icons/.

The icon is drawn from geometry (a rounded indigo square holding a white ring with a quill-like
tail), so every size is rendered sharp from the same shapes. Run it again after changing the
drawing; its outputs are committed.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

TOP = (99, 102, 241)      # indigo
BOTTOM = (67, 56, 202)


def coverage(size, x, y):
    """Colour of the pixel at (x, y) of a size×size icon, with 4×4 supersampling."""
    samples = 4
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(samples):
        for sx in range(samples):
            u = (x + (sx + 0.5) / samples) / size
            v = (y + (sy + 0.5) / samples) / size
            rgba = shade(u, v)
            a = rgba[3]
            acc[0] += rgba[0] * a
            acc[1] += rgba[1] * a
            acc[2] += rgba[2] * a
            acc[3] += a
    n = samples * samples
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha * 255),)


def inside_rounded_square(u, v, margin=0.04, radius=0.22):
    lo, hi = margin, 1 - margin
    cx = min(max(u, lo + radius), hi - radius)
    cy = min(max(v, lo + radius), hi - radius)
    return (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2


def shade(u, v):
    if not inside_rounded_square(u, v):
        return (0, 0, 0, 0.0)
    base = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * v for i in range(3))
    # The ring of a "Q".
    d = math.hypot(u - 0.47, v - 0.46)
    ring = 0.19 <= d <= 0.29
    # Its tail: a slanted stroke towards the lower right, like a quill's nib.
    tx, ty = u - 0.62, v - 0.62
    along = (tx + ty) / math.sqrt(2)
    across = abs(tx - ty) / math.sqrt(2)
    tail = -0.02 <= along <= 0.22 and across <= 0.055 * (1 - along / 0.3)
    if ring or tail:
        return (255, 255, 255, 1.0)
    return base + (1.0,)


def render(size):
    return [coverage(size, x, y) for y in range(size) for x in range(size)]


def rgba_bytes(pixels):
    return bytes(c for p in pixels for c in p)


def png(size, pixels):
    raw = bytearray()
    data = rgba_bytes(pixels)
    for row in range(size):
        raw.append(0)
        raw += data[row * size * 4:(row + 1) * size * 4]

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico(images):
    """An .ico whose entries are PNG images (sizes up to 256)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b"", b""
    for size, body in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
        bodies += body
    return header + entries + bodies


def icns(images):
    kinds = {32: b"icp5", 64: b"icp6", 128: b"ic07", 256: b"ic08"}
    body = b"".join(kinds[s] + struct.pack(">I", len(p) + 8) + p for s, p in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "icons"
    out.mkdir(parents=True, exist_ok=True)
    pngs = {}
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        pixels = render(size)
        pngs[size] = png(size, pixels)
        if size == 32:
            # The program embeds these 4096 bytes as its window and tray icon.
            (out / "32x32.rgba").write_bytes(rgba_bytes(pixels))
    # The sizes panels and menus ask the icon theme for; 256 is 128x128@2x.png.
    for size in (16, 22, 24, 32, 48, 64, 128):
        (out / f"{size}x{size}.png").write_bytes(pngs[size])
    (out / "128x128@2x.png").write_bytes(pngs[256])
    (out / "icon.ico").write_bytes(ico([(s, pngs[s]) for s in (16, 24, 32, 48, 64, 256)]))
    (out / "icon.icns").write_bytes(icns([(s, pngs[s]) for s in (32, 64, 128, 256)]))


if __name__ == "__main__":
    main()
