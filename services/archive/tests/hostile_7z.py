#!/usr/bin/env python3
"""Writes a 7z whose packed header declares far more members than the file can hold.

    hostile_7z.py OUT [COUNT] [NAMES]
    hostile_7z.py OUT folders COUNT

The header states COUNT members (default 134,217,728), all of them empty, with one bit each in
the empty-stream property, and NAMES names ("a", "b", ...; default none). Packed with LZMA2, a
count of 2**27 makes a header of 16 MiB that the file keeps in about 2.6 KB. With "folders",
the header states COUNT folders of four bytes each instead (and no member).
"""
import lzma
import struct
import sys
import zlib


def number(value):
    """The 7z variable-length number."""
    for extra in range(9):
        if extra == 8 or value < (1 << (7 * (extra + 1))):
            high = value >> (8 * extra) if extra < 8 else 0
            first = ((0xFF00 >> extra) & 0xFF) | high
            return bytes([first]) + value.to_bytes(8, "little")[:extra]
    raise ValueError(value)


def files_header(count, names):
    header = bytearray(b"\x01\x05" + number(count))
    bits = (count + 7) // 8
    header += b"\x0e" + number(bits) + b"\xff" * bits
    if names:
        text = b"".join(chr(ord("a") + i % 26).encode("utf-16-le") + b"\0\0" for i in range(names))
        header += b"\x11" + number(len(text) + 1) + b"\0" + text
    return header + b"\x00\x00"


def folders_header(count):
    """Main streams of `count` pack streams and folders (one copy coder each), no files."""
    header = bytearray(b"\x01\x04")
    header += b"\x06" + number(0) + number(count) + b"\x09" + b"\x00" * count + b"\x00"
    header += b"\x07\x0b" + number(count) + b"\x00" + b"\x01\x00" * count + b"\x0c" + b"\x00" * count + b"\x00"
    header += b"\x08\x00" + b"\x00"
    return header + b"\x05" + number(0) + b"\x00\x00"


def main():
    out = sys.argv[1]
    if len(sys.argv) > 2 and sys.argv[2] == "folders":
        header = folders_header(int(sys.argv[3]))
    else:
        count = int(sys.argv[2]) if len(sys.argv) > 2 else 1 << 27
        names = int(sys.argv[3]) if len(sys.argv) > 3 else 0
        header = files_header(count, names)
    packed = lzma.compress(bytes(header), format=lzma.FORMAT_RAW,
                           filters=[{"id": lzma.FILTER_LZMA2, "dict_size": 1 << 24}])
    folder = b"\x01\x21\x21\x01\x18"  # one coder: LZMA2, properties: a 16 MiB dictionary
    encoded = (b"\x17" + b"\x06" + number(0) + number(1) + b"\x09" + number(len(packed)) + b"\x00"
               + b"\x07\x0b" + number(1) + b"\x00" + folder + b"\x0c" + number(len(header))
               + b"\x0a\x01" + struct.pack("<I", zlib.crc32(header)) + b"\x00\x00")
    tail = struct.pack("<QQI", len(packed), len(encoded), zlib.crc32(encoded))
    start = b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(tail)) + tail
    with open(out, "wb") as f:
        f.write(start + packed + encoded)


if __name__ == "__main__":
    main()
