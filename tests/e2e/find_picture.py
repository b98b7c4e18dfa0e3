#!/usr/bin/env python3
"""Where a picture appears, pixel for pixel, in a larger one (a screenshot): prints "X Y" of its
top-left corner, or exits with 1 when it appears nowhere. Usage: find_picture.py WHOLE PART"""
import subprocess
import sys


def rows(path):
    """The picture's rows as RGB bytes, read through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return w, [data[y * w * 3:(y + 1) * w * 3] for y in range(h)]


def main():
    whole_w, whole = rows(sys.argv[1])
    part_w, part = rows(sys.argv[2])
    for y in range(len(whole) - len(part) + 1):
        start = whole[y].find(part[0])
        while start >= 0:
            if start % 3 == 0:
                x = start // 3
                if all(whole[y + i][start:start + part_w * 3] == part[i] for i in range(len(part))):
                    print(x, y)
                    return 0
            start = whole[y].find(part[0], start + 1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
