#!/usr/bin/env python3
"""Checks screens the game showed in the stand-in device, saved as BMP by the test preload.

  frames.py placed SHOT W H K [REFERENCE]
      the shot is W x H; outside the 320x240 screen enlarged K times and centred it is black;
      inside, every K x K block is one colour; the lobby's white texts are there; with
      REFERENCE (a shot at 1x), the screen is that one, pixel for pixel
  frames.py trails SHOT W H K PIM DRAXEL
      each player's trail went the way named (up, down, or on, the way each starts: pim right,
      draxel left) from its start and no other way; DRAXEL computer: draxel's is a trail of its
      own, the computer's"""
import struct
import sys

SCREEN_W, SCREEN_H = 320, 240
FIELD_X, FIELD_Y = 34, 8  # the playfield's corner on the screen


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a BMP file")
    offset, = struct.unpack_from("<I", data, 10)
    w, h, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        sys.exit(f"{path}: {bits}-bit BMP with compression {compression} not read here")
    step = bits // 8
    pitch = (w * step + 3) & ~3
    rows = []
    for y in range(abs(h)):
        row = offset + (abs(h) - 1 - y if h > 0 else y) * pitch
        rows.append([(data[row + x * step + 2], data[row + x * step + 1], data[row + x * step])
                     for x in range(w)])
    return w, abs(h), rows


def screen_of(rows, k, left, top):
    return [[rows[top + y * k][left + x * k] for x in range(SCREEN_W)] for y in range(SCREEN_H)]


def placed(shot, w, h, k, reference=None):
    sw, sh, rows = read_bmp(shot)
    if (sw, sh) != (w, h):
        sys.exit(f"FAIL: the screen shown is {sw}x{sh}, not the device's {w}x{h}")
    left, top = (w - SCREEN_W * k) // 2, (h - SCREEN_H * k) // 2
    for y in range(h):
        for x in range(w):
            inside = left <= x < left + SCREEN_W * k and top <= y < top + SCREEN_H * k
            if not inside and rows[y][x] != (0, 0, 0):
                sys.exit(f"FAIL: {rows[y][x]} at ({x}, {y}), outside the game at {k}x from ({left}, {top})")
            if inside:
                corner = rows[top + (y - top) // k * k][left + (x - left) // k * k]
                if rows[y][x] != corner:
                    sys.exit(f"FAIL: the block holding ({x}, {y}) is not one colour: not {k}x from ({left}, {top})")
    screen = screen_of(rows, k, left, top)
    # White as the window shows it: a 5-6-5 white widened to 8 bits may keep a low bit clear.
    white = sum(min(p) >= 248 for r in screen for p in r)
    if white < 200:
        sys.exit(f"FAIL: only {white} white pixels: the lobby's texts are not there")
    # The screen's own edges are not black everywhere, so the picture is not shifted either way.
    for name, line in (("top row", screen[0]), ("bottom row", screen[-1]),
                       ("left column", [r[0] for r in screen]), ("right column", [r[-1] for r in screen])):
        if all(p == (0, 0, 0) for p in line):
            sys.exit(f"FAIL: the screen's {name} is all black: the picture is not where the game's screen is")
    if reference:
        _, _, ref = read_bmp(reference)
        rw = len(ref[0])
        rleft, rtop = (rw - SCREEN_W) // 2, (len(ref) - SCREEN_H) // 2
        if screen != screen_of(ref, 1, rleft, rtop):
            sys.exit(f"FAIL: the screen at {k}x is not the one shown at 1x")
    print(f"{shot}: {w}x{h}, the screen at {k}x from ({left}, {top}) on black")


START = ((86, 111), (166, 111))  # pim's and draxel's starts on the playfield
STEPS = {"up": (0, -1), "down": (0, 1), "on": None}
START_STEP = ((1, 0), (-1, 0))  # pim goes right at first, draxel left
COLOURS = ((0, 255, 0), (255, 255, 0))
NAMES = ("pim", "draxel")


def trails(shot, w, h, k, ways):
    _, _, rows = read_bmp(shot)
    left, top = (w - SCREEN_W * k) // 2, (h - SCREEN_H * k) // 2

    def field(x, y):
        return rows[top + (FIELD_Y + y) * k][left + (FIELD_X + x) * k]

    def near(p, q):  # the window's 8-bit channels from the screen's 5 and 6 bits
        return all(abs(a - b) <= 8 for a, b in zip(p, q))

    said = []
    for player, way in enumerate(ways):
        colour, (sx, sy) = COLOURS[player], START[player]
        if way == "computer":
            trail = sum(near(rows[y][x], colour) for y in range(top, top + SCREEN_H * k, k)
                        for x in range(left, left + SCREEN_W * k, k))
            if trail < 20:
                sys.exit(f"FAIL: {NAMES[player]}'s trail is {trail} pixels: the computer did not play")
            said.append(f"the computer played {NAMES[player]}")
            continue
        step = STEPS[way] or START_STEP[player]
        # Ten pixels the way named holds the trail; ten pixels each other way from the start
        # (but back along the first steps) does not.
        if not near(field(sx + 10 * step[0], sy + 10 * step[1]), colour):
            sys.exit(f"FAIL: {NAMES[player]}'s trail did not go {way} from its start")
        for other in ((0, -1), (0, 1), START_STEP[player]):
            if other == step:
                continue
            if near(field(sx + 10 * other[0], sy + 10 * other[1]), colour):
                sys.exit(f"FAIL: {NAMES[player]}'s trail went {other} from its start, not only {way}")
        said.append(f"{NAMES[player]} went {way}")
    print(f"{shot}: " + ", ".join(said))


if __name__ == "__main__":
    what, shot, w, h, k = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    if what == "placed":
        placed(shot, w, h, k, sys.argv[6] if len(sys.argv) > 6 else None)
    elif what == "trails":
        trails(shot, w, h, k, (sys.argv[6], sys.argv[7]))
    else:
        sys.exit(f"frames.py: no check {what}")
