#!/usr/bin/env python3
"""Packs PNG pictures of one icon at several sizes into a Windows .ico file.

    make-ico.py OUT.ico SIZE1.png SIZE2.png ...

Each picture goes in as a PNG-compressed entry (understood since Windows Vista); its
size is read from the PNG header and must be square, at most 256 pixels.
"""
import struct
import sys


def png_size(data: bytes) -> tuple[int, int]:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, pngs = sys.argv[1], sys.argv[2:]
    images = []
    for path in pngs:
        with open(path, "rb") as f:
            data = f.read()
        width, height = png_size(data)
        if width != height or width > 256:
            print(f"make-ico: {path} is {width}x{height}", file=sys.stderr)
            return 1
        images.append((width, data))
    images.sort(key=lambda image: image[0])

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, data in images:
        byte_size = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", byte_size, byte_size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(data for _, data in images))
    return 0


if __name__ == "__main__":
    sys.exit(main())
