#!/usr/bin/env python3
"""Makes the game's pictures (data/images) and sounds (data/sounds).

Everything is drawn and synthesised here from code, with the standard library only, so the outputs are the
project's own work under the project's licence. The script is deterministic: running it again writes
byte-identical files (fixed seeds, no clock, no environment).

    python3 tools/make_assets.py            # every file
    python3 tools/make_assets.py NAME ...   # only the files whose path contains one of the NAMEs
"""

import math
import os
import random
import struct
import sys
import wave
import zlib
from array import array

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGES = os.path.join(ROOT, "data", "images")
SOUNDS = os.path.join(ROOT, "data", "sounds")

TAU = 2.0 * math.pi


# ----------------------------------------------------------------------------------------------------------
# Colours: straight (not premultiplied) RGBA tuples of floats in 0..1.

def rgb(hexcode, alpha=1.0):
    h = hexcode.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, alpha)


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def with_alpha(c, alpha):
    return (c[0], c[1], c[2], alpha)


def shade(c, k):
    """k < 0 darkens towards black, k > 0 lightens towards white."""
    target = (0.0, 0.0, 0.0) if k < 0 else (1.0, 1.0, 1.0)
    k = abs(k)
    return (c[0] + (target[0] - c[0]) * k, c[1] + (target[1] - c[1]) * k, c[2] + (target[2] - c[2]) * k, c[3])


def clamp01(t):
    return 0.0 if t < 0.0 else 1.0 if t > 1.0 else t



WHITE = (1.0, 1.0, 1.0, 1.0)

# The theme: deep indigo to purple behind everything, warm accents in front.
BG_TOP = rgb("#17123f")
BG_MID = rgb("#2a1862")
BG_BOTTOM = rgb("#45187a")
ORANGE = rgb("#ff8a3d")
AMBER = rgb("#ffc247")
PINK = rgb("#ec4899")
TEAL = rgb("#22c1b4")
SKY = rgb("#38bdf8")


# ----------------------------------------------------------------------------------------------------------
# Paints: a colour, or a function (x, y) -> colour.

def linear(x0, y0, x1, y1, stops):
    """A linear gradient from (x0, y0) to (x1, y1); stops are (t, colour) pairs with t rising from 0 to 1."""
    dx, dy = x1 - x0, y1 - y0
    inv = 1.0 / (dx * dx + dy * dy)

    def paint(x, y):
        return _at_stops(stops, ((x - x0) * dx + (y - y0) * dy) * inv)
    return paint


def vertical(y0, y1, stops):
    inv = 1.0 / (y1 - y0)

    def paint(x, y):
        return _at_stops(stops, (y - y0) * inv)
    return paint


def radial(cx, cy, r, stops):
    inv = 1.0 / r

    def paint(x, y):
        return _at_stops(stops, math.hypot(x - cx, y - cy) * inv)
    return paint


def _at_stops(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 1.0)
    return stops[-1][1]


# ----------------------------------------------------------------------------------------------------------
# Shapes: a signed distance in pixels (negative inside) and a bounding box (x0, y0, x1, y1). Coverage is
# taken from the distance at each pixel centre, which gives one-pixel anti-aliased edges at any size.

class Shape:
    __slots__ = ("f", "box")

    def __init__(self, f, box):
        self.f = f
        self.box = box

    def __or__(self, other):
        fa, fb = self.f, other.f
        return Shape(lambda x, y: min(fa(x, y), fb(x, y)), _box_union(self.box, other.box))

    def __and__(self, other):
        fa, fb = self.f, other.f
        return Shape(lambda x, y: max(fa(x, y), fb(x, y)), _box_meet(self.box, other.box))

    def __sub__(self, other):
        fa, fb = self.f, other.f
        return Shape(lambda x, y: max(fa(x, y), -fb(x, y)), self.box)

    def grow(self, r):
        f = self.f
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: f(x, y) - r, (x0 - r, y0 - r, x1 + r, y1 + r))

    def outline(self, width):
        """A band of the given width centred on the edge."""
        f = self.f
        h = width * 0.5
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: abs(f(x, y)) - h, (x0 - h, y0 - h, x1 + h, y1 + h))

    def inner(self, width):
        """A band of the given width just inside the edge."""
        return self & self.grow(-width).invert()

    def invert(self):
        f = self.f
        return Shape(lambda x, y: -f(x, y), self.box)

    def move(self, dx, dy):
        f = self.f
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: f(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))


def _box_union(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def _box_meet(a, b):
    return (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))


BIG = 1.0e9


def circle(cx, cy, r):
    hypot = math.hypot
    return Shape(lambda x, y: hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, a, b, angle=0.0):
    """An ellipse with semi-axes a (along the angle) and b; the distance is a close approximation."""
    ca, sa = math.cos(angle), math.sin(angle)
    ia, ib, ia2, ib2 = 1.0 / a, 1.0 / b, 1.0 / (a * a), 1.0 / (b * b)
    m = min(a, b)
    hypot = math.hypot

    def f(x, y):
        px, py = x - cx, y - cy
        u, v = px * ca + py * sa, -px * sa + py * ca
        k0 = hypot(u * ia, v * ib)
        k1 = hypot(u * ia2, v * ib2)
        if k1 < 1e-9:
            return -m
        return k0 * (k0 - 1.0) / k1
    e = max(a, b)
    return Shape(f, (cx - e, cy - e, cx + e, cy + e))


def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hw, hh = (x1 - x0) * 0.5 - r, (y1 - y0) * 0.5 - r
    hypot = math.hypot

    def f(x, y):
        qx = abs(x - cx) - hw
        qy = abs(y - cy) - hh
        if qx > 0.0:
            if qy > 0.0:
                return hypot(qx, qy) - r
            return qx - r
        if qy > 0.0:
            return qy - r
        return (qx if qx > qy else qy) - r
    return Shape(f, (x0, y0, x1, y1))


def rect(x0, y0, x1, y1):
    return rounded_rect(x0, y0, x1, y1, 0.0)


def rotated_rect(cx, cy, hw, hh, angle, r=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    base = rounded_rect(-hw, -hh, hw, hh, r).f
    e = math.hypot(hw, hh)

    def f(x, y):
        px, py = x - cx, y - cy
        return base(px * ca + py * sa, -px * sa + py * ca)
    return Shape(f, (cx - e, cy - e, cx + e, cy + e))


def segment(ax, ay, bx, by, r):
    """A capsule: the segment from a to b with round caps, radius r."""
    ex, ey = bx - ax, by - ay
    inv = 1.0 / max(ex * ex + ey * ey, 1e-12)
    sqrt = math.sqrt

    def f(x, y):
        wx, wy = x - ax, y - ay
        t = (wx * ex + wy * ey) * inv
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
        dx, dy = wx - ex * t, wy - ey * t
        return sqrt(dx * dx + dy * dy) - r
    return Shape(f, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r))


def polyline(points, r):
    shape = segment(*points[0], *points[1], r)
    for a, b in zip(points[1:], points[2:]):
        shape = shape | segment(*a, *b, r)
    return shape


def arc(cx, cy, radius, start, sweep, r):
    """A stroke of radius r along a circle, from angle start through sweep radians (y points down, so a
    positive sweep turns clockwise on screen), with round caps."""
    sx, sy = cx + radius * math.cos(start), cy + radius * math.sin(start)
    ex, ey = cx + radius * math.cos(start + sweep), cy + radius * math.sin(start + sweep)
    hypot, atan2 = math.hypot, math.atan2

    def f(x, y):
        px, py = x - cx, y - cy
        t = (atan2(py, px) - start) % TAU
        if t <= sweep:
            return abs(hypot(px, py) - radius) - r
        return min(hypot(x - sx, y - sy), hypot(x - ex, y - ey)) - r
    e = radius + r
    return Shape(f, (cx - e, cy - e, cx + e, cy + e))


def polygon(points):
    """Any simple polygon, exact distance."""
    n = len(points)
    edges = []
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[i - 1]
        ex, ey = bx - ax, by - ay
        edges.append((ax, ay, by, ex, ey, 1.0 / max(ex * ex + ey * ey, 1e-12)))
    sqrt = math.sqrt

    def f(x, y):
        d = BIG
        inside = False
        for ax, ay, by, ex, ey, inv in edges:
            wx, wy = x - ax, y - ay
            t = (wx * ex + wy * ey) * inv
            t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            dx, dy = wx - ex * t, wy - ey * t
            dd = dx * dx + dy * dy
            if dd < d:
                d = dd
            c1 = y >= ay
            c2 = y < by
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                inside = not inside
        d = sqrt(d)
        return -d if inside else d
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(f, (min(xs), min(ys), max(xs), max(ys)))


def star_points(cx, cy, outer, inner, count=5, angle=-math.pi / 2):
    pts = []
    for i in range(count * 2):
        r = outer if i % 2 == 0 else inner
        a = angle + i * math.pi / count
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts



def below_curve(curve, x0, x1, y_top, y_bottom):
    """Everything below y = curve(x) over x0..x1 (a landscape layer). The vertical distance is divided by
    the slope so that edges stay one pixel soft on steep parts."""
    sqrt = math.sqrt

    def f(x, y):
        c = curve(x)
        s = (curve(x + 0.5) - curve(x - 0.5))
        return (c - y) / sqrt(1.0 + s * s)
    return Shape(f, (x0, y_top, x1, y_bottom))


# ----------------------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats, drawn with the "over" operator.

class Canvas:
    def __init__(self, w, h):
        self.w = w
        self.h = h
        self.px = [0.0] * (w * h * 4)

    def fill(self, shape, paint, opacity=1.0, soft=0.0, clip=None):
        """Draws the shape. soft > 0 blurs its edge over +-soft pixels (shadows, glows); clip limits the
        drawing to the inside of another shape, with its anti-aliased edge."""
        w, h, px = self.w, self.h, self.px
        pad = soft + 1.0
        bx0, by0, bx1, by1 = shape.box
        if clip is not None:
            bx0, by0, bx1, by1 = _box_meet((bx0, by0, bx1, by1), clip.box)
        x0 = max(0, int(math.floor(bx0 - pad)))
        y0 = max(0, int(math.floor(by0 - pad)))
        x1 = min(w, int(math.ceil(bx1 + pad)))
        y1 = min(h, int(math.ceil(by1 + pad)))
        if x0 >= x1 or y0 >= y1:
            return
        f = shape.f
        cf = clip.f if clip is not None else None
        const = not callable(paint)
        if const:
            cr, cg, cb, ca = paint
            ca *= opacity
        inv2s = 0.5 / soft if soft > 0.0 else 0.0
        for y in range(y0, y1):
            fy = y + 0.5
            row = y * w
            for x in range(x0, x1):
                fx = x + 0.5
                d = f(fx, fy)
                if soft > 0.0:
                    if d >= soft:
                        continue
                    if d <= -soft:
                        cov = 1.0
                    else:
                        t = (soft - d) * inv2s
                        cov = t * t * (3.0 - 2.0 * t)
                else:
                    if d >= 0.5:
                        continue
                    cov = 1.0 if d <= -0.5 else 0.5 - d
                if cf is not None:
                    dc = cf(fx, fy)
                    if dc >= 0.5:
                        continue
                    if dc > -0.5:
                        cov *= 0.5 - dc
                if const:
                    a = ca * cov
                    r, g, b = cr, cg, cb
                else:
                    r, g, b, a = paint(fx, fy)
                    a *= cov * opacity
                if a <= 0.0:
                    continue
                i = (row + x) * 4
                k = 1.0 - a
                px[i] = r * a + px[i] * k
                px[i + 1] = g * a + px[i + 1] * k
                px[i + 2] = b * a + px[i + 2] * k
                px[i + 3] = a + px[i + 3] * k

    def fill_rows(self, paint_of_y):
        """Fills the whole canvas with an opaque colour that depends on the row only (fast)."""
        w = self.w
        for y in range(self.h):
            r, g, b, a = paint_of_y(y + 0.5)
            self.px[y * w * 4:(y + 1) * w * 4] = [r * a, g * a, b * a, a] * w

    def mask(self, shape):
        """Keeps only what lies inside the shape."""
        w, px, f = self.w, self.px, shape.f
        for y in range(self.h):
            fy = y + 0.5
            for x in range(w):
                d = f(x + 0.5, fy)
                if d <= -0.5:
                    continue
                k = 0.0 if d >= 0.5 else 0.5 - d
                i = (y * w + x) * 4
                px[i] *= k
                px[i + 1] *= k
                px[i + 2] *= k
                px[i + 3] *= k

    def to_rgba8(self):
        """Straight 8-bit RGBA rows. Fully transparent pixels next to drawn ones take their neighbours'
        colour, so that a renderer filtering the picture when it scales it shows no dark fringe."""
        w, h, px = self.w, self.h, self.px
        out = bytearray(w * h * 4)
        for i in range(0, w * h * 4, 4):
            a = px[i + 3]
            if a <= 0.0:
                continue
            ia = 1.0 / a
            out[i] = _byte(px[i] * ia)
            out[i + 1] = _byte(px[i + 1] * ia)
            out[i + 2] = _byte(px[i + 2] * ia)
            out[i + 3] = _byte(a)
        for _ in range(3):
            _bleed(out, w, h)
        return out


def _byte(v):
    v = int(v * 255.0 + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


def _bleed(buf, w, h):
    """One step of spreading colour into transparent pixels (alpha stays 0)."""
    src = bytes(buf)
    stride = w * 4
    for y in range(h):
        row = y * stride
        for x in range(w):
            i = row + x * 4
            if src[i + 3] != 0 or (src[i] | src[i + 1] | src[i + 2]) != 0:
                continue
            n = r = g = b = 0
            for j in (i - 4 if x > 0 else -1, i + 4 if x < w - 1 else -1,
                      i - stride if y > 0 else -1, i + stride if y < h - 1 else -1):
                if j >= 0 and (src[j + 3] != 0 or (src[j] | src[j + 1] | src[j + 2]) != 0):
                    n += 1
                    r += src[j]
                    g += src[j + 1]
                    b += src[j + 2]
            if n:
                buf[i] = r // n
                buf[i + 1] = g // n
                buf[i + 2] = b // n


def png_bytes(w, h, rgba):
    """A PNG file of 8-bit RGBA; each row takes the filter (none, sub or up) that makes it smallest."""
    stride = w * 4
    raw = bytearray()
    prev = bytes(stride)
    for y in range(h):
        row = rgba[y * stride:(y + 1) * stride]
        sub = bytes(row[:4]) + bytes((row[i] - row[i - 4]) & 255 for i in range(4, stride))
        up = bytes((a - b) & 255 for a, b in zip(row, prev))
        best, kind = bytes(row), 0
        score = _filter_score(best)
        for cand, k in ((sub, 1), (up, 2)):
            s = _filter_score(cand)
            if s < score:
                best, kind, score = cand, k, s
        raw.append(kind)
        raw += best
        prev = row
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


_SCORE = bytes(min(v, 256 - v) for v in range(256))


def _filter_score(data):
    # Sum of small signed values: rows of zeros and near-zeros compress best.
    return sum(data.translate(_SCORE))


# ----------------------------------------------------------------------------------------------------------
# Theme pictures. Buttons and panels are nine-slice friendly: rounded corners, edges that repeat along
# their length and a vertical gradient that stretches cleanly.

def button_picture(w, h, radius, face_stops, lip_colour, border_colour, lip=8, margin=2, gloss=0.10):
    c = Canvas(w, h)
    m = margin
    body = rounded_rect(m, m, w - m, h - m, radius)
    face = rounded_rect(m, m, w - m, h - m - lip, radius)
    c.fill(body, lip_colour)
    c.fill(face, vertical(m, h - m - lip, face_stops))
    # Soft gloss on the upper half, then a light inner border.
    top = (h - m - lip) * 0.5
    c.fill(rounded_rect(m + 8, m + 6, w - m - 8, top, max(radius - 8, 4)),
           vertical(m + 6, top, [(0.0, with_alpha(WHITE, gloss)), (1.0, with_alpha(WHITE, gloss * 0.3))]))
    c.fill(face.inner(3.0), border_colour)
    return c


def make_button():
    # A lavender blue with balanced red and green, so that the game's green and red tints of an answer
    # button still read as green and red, and white text stays readable on it.
    return button_picture(860, 150, 44,
                          [(0.0, rgb("#8c80f2")), (1.0, rgb("#6a5ad8"))],
                          rgb("#463a9e"), rgb("#b9b2ff", 0.9))


def make_title_button():
    return button_picture(960, 200, 64,
                          [(0.0, rgb("#ff9a3d")), (0.55, rgb("#f4645a")), (1.0, rgb("#e0407f"))],
                          rgb("#9c2456"), rgb("#ffd08a", 0.95), lip=10, gloss=0.16)


def round_button_base(size, face_stops, lip_colour, border_colour, lip=10, margin=3):
    c = Canvas(size, size)
    r = (size - 2 * margin - lip) * 0.5
    cx, cy = size * 0.5, margin + r
    c.fill(circle(cx, cy + lip, r), lip_colour)
    face = circle(cx, cy, r)
    c.fill(face, vertical(cy - r, cy + r, face_stops))
    c.fill(ellipse(cx, cy - r * 0.45, r * 0.72, r * 0.42), vertical(cy - r, cy, [
        (0.0, with_alpha(WHITE, 0.20)), (1.0, with_alpha(WHITE, 0.02))]))
    c.fill(face.inner(3.5), border_colour)
    return c, cx, cy, r


def draw_glyph(c, shape, shadow_colour):
    c.fill(shape.move(0, 3), shadow_colour, opacity=0.45, soft=2.5)
    c.fill(shape, WHITE)


def glyph_star(cx, cy, s):
    return polygon(star_points(cx, cy, s * 0.40, s * 0.17)).grow(s * 0.035)


def glyph_info(cx, cy, s):
    return circle(cx, cy - s * 0.27, s * 0.085) | rounded_rect(cx - s * 0.07, cy - s * 0.11,
                                                              cx + s * 0.07, cy + s * 0.34, s * 0.07)


def glyph_podium(cx, cy, s):
    g = s * 0.025
    r = s * 0.035
    bottom = cy + s * 0.32
    left = rounded_rect(cx - s * 0.40, cy - s * 0.02, cx - s * 0.13 - g, bottom, r)
    middle = rounded_rect(cx - s * 0.13 + g, cy - s * 0.16, cx + s * 0.13 - g, bottom, r)
    right = rounded_rect(cx + s * 0.13 + g, cy + s * 0.07, cx + s * 0.40, bottom, r)
    star = polygon(star_points(cx, cy - s * 0.33, s * 0.13, s * 0.055)).grow(s * 0.012)
    return left | middle | right | star


def glyph_gear(cx, cy, s):
    body = circle(cx, cy, s * 0.25)
    teeth = None
    for i in range(8):
        a = i * TAU / 8
        tooth = rotated_rect(cx + math.cos(a) * s * 0.29, cy + math.sin(a) * s * 0.29,
                             s * 0.085, s * 0.07, a, s * 0.02)
        teeth = tooth if teeth is None else teeth | tooth
    return (body | teeth) - circle(cx, cy, s * 0.105)


def icon_button(face_stops, lip_colour, border_colour, glyph):
    c, cx, cy, r = round_button_base(200, face_stops, lip_colour, border_colour)
    draw_glyph(c, glyph(cx, cy + r * 0.02, r * 1.45), lip_colour)
    return c


def make_rate_button():
    return icon_button([(0.0, rgb("#ffc247")), (1.0, rgb("#ff8a3d"))], rgb("#b8541c"), rgb("#ffe3a3", 0.9),
                       glyph_star)


def make_knob():
    # A slider's knob: a round white face with a lavender rim, which reads on the green fill and the grey
    # track alike.
    c, cx, cy, r = round_button_base(96, [(0.0, rgb("#ffffff")), (1.0, rgb("#dcd8ff"))], rgb("#463a9e"),
                                     rgb("#8c80f2", 0.95), lip=6)
    return c


def make_about_button():
    return icon_button([(0.0, rgb("#3fd6c6")), (1.0, rgb("#139e9a"))], rgb("#0d6663"), rgb("#b4f5ee", 0.9),
                       glyph_info)


def make_leaderboard_button():
    return icon_button([(0.0, rgb("#ff7a8a")), (1.0, rgb("#e0407f"))], rgb("#8f2250"), rgb("#ffc6d4", 0.9),
                       glyph_podium)


def make_settings_button():
    return icon_button([(0.0, rgb("#a78bfa")), (1.0, rgb("#7048e8"))], rgb("#43288f"), rgb("#ddd2ff", 0.9),
                       glyph_gear)


def make_timer_button():
    c = Canvas(240, 240)
    cx, cy, r = 120.0, 116.0, 110.0
    c.fill(circle(cx, cy + 8, r), rgb("#2b1150"), opacity=0.9)
    ring = circle(cx, cy, r)
    c.fill(ring, linear(cx - r, cy - r, cx + r, cy + r,
                        [(0.0, rgb("#ffc247")), (0.5, rgb("#ff7a45")), (1.0, rgb("#e0407f"))]))
    inner = circle(cx, cy, r - 16)
    c.fill(inner, vertical(cy - r, cy + r, [(0.0, rgb("#3a2484")), (1.0, rgb("#1e1456"))]))
    c.fill(ellipse(cx, cy - r * 0.42, r * 0.62, r * 0.34), vertical(cy - r, cy, [
        (0.0, with_alpha(WHITE, 0.14)), (1.0, with_alpha(WHITE, 0.0))]))
    c.fill(inner.outline(2.0), rgb("#ffffff", 0.25))
    # Twelve small marks like a clock face, faint so the number on top stays clear.
    for i in range(12):
        a = i * TAU / 12
        r0, r1 = r - 30, r - 24 if i % 3 else r - 20
        c.fill(segment(cx + math.cos(a) * r0, cy + math.sin(a) * r0, cx + math.cos(a) * r1,
                       cy + math.sin(a) * r1, 2.0), rgb("#ffffff", 0.35))
    return c


def make_loading():
    c = Canvas(256, 256)
    cx = cy = 128.0
    radius, half = 100.0, 13.0
    start, sweep = -math.pi / 2 + 0.55, TAU - 1.1
    head = rgb("#ffc247")
    atan2 = math.atan2

    def paint(x, y):
        # Fades from a faint pink tail to a bright amber head, so the turning direction is plain.
        d = (atan2(y - cy, x - cx) - start) % TAU
        if d > sweep:
            # In a cap: the one nearer the start belongs to the tail.
            d = 0.0 if d > (sweep + TAU) * 0.5 else sweep
        t = d / sweep
        return _at_stops([(0.0, rgb("#ec4899", 0.10)), (0.6, rgb("#ff6a5a", 0.7)), (1.0, head)], t)
    c.fill(arc(cx, cy, radius, start, sweep, half), paint)
    hx, hy = cx + radius * math.cos(start + sweep), cy + radius * math.sin(start + sweep)
    c.fill(circle(hx, hy, half + 10), rgb("#ffc247", 0.35), soft=8)
    c.fill(circle(hx, hy, half), head)
    c.fill(circle(hx - 3, hy - 3, half * 0.4), rgb("#ffffff", 0.6), soft=2)
    return c


def make_panel():
    w, h, m, r = 1000, 600, 2, 48
    c = Canvas(w, h)
    body = rounded_rect(m, m, w - m, h - m, r)
    c.fill(body, vertical(m, h - m, [(0.0, rgb("#372a86", 0.86)), (1.0, rgb("#211860", 0.90))]))
    # A faint sheen along the top edge, faded out well inside the corner radius.
    c.fill(body & rect(0, 0, w, m + r), vertical(m, m + r * 0.8, [(0.0, rgb("#ffffff", 0.09)),
                                                                (1.0, rgb("#ffffff", 0.0))]))
    c.fill(body.inner(3.0), rgb("#ffffff", 0.22))
    return c


def draw_soft_shapes(c, rng, count, colours, scale=1.0):
    """Faint floating rounded squares, rings and plus signs behind everything."""
    w, h = c.w, c.h
    for i in range(count):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        s = rng.uniform(26, 70) * scale
        col = colours[i % len(colours)]
        kind = i % 3
        if kind == 0:
            shape = rotated_rect(x, y, s * 0.5, s * 0.5, rng.uniform(0, math.pi), s * 0.2)
        elif kind == 1:
            shape = circle(x, y, s * 0.5).outline(s * 0.16)
        else:
            a = rng.uniform(0, math.pi)
            dx, dy = math.cos(a) * s * 0.45, math.sin(a) * s * 0.45
            shape = segment(x - dx, y - dy, x + dx, y + dy, s * 0.09) | segment(x + dy, y - dx, x - dy, y + dx,
                                                                               s * 0.09)
        c.fill(shape, col, opacity=rng.uniform(0.05, 0.11))


def make_background():
    w, h = 1080, 1920
    c = Canvas(w, h)
    stops = [(0.0, BG_TOP), (0.55, BG_MID), (1.0, BG_BOTTOM)]
    c.fill_rows(lambda y: _at_stops(stops, y / h))
    for x, y, r, col, a in ((900, 260, 420, rgb("#7c3aed"), 0.30), (120, 820, 380, rgb("#ec4899"), 0.14),
                            (960, 1380, 460, rgb("#6366f1"), 0.22), (200, 1760, 420, rgb("#a855f7"), 0.22),
                            (560, 1000, 300, rgb("#ff8a3d"), 0.06)):
        c.fill(circle(x, y, r * 0.5), col, opacity=a, soft=r * 0.5)
    draw_soft_shapes(c, random.Random(11), 22, [rgb("#ffffff"), rgb("#ffc247"), rgb("#c4b5fd")])
    return c


# ----------------------------------------------------------------------------------------------------------
# The emblem: a speech bubble with a question mark.

def question_mark(cx, cy, u):
    """A question mark about 1.1 u tall, centred on (cx, cy)."""
    hook = arc(cx, cy - 0.25 * u, 0.24 * u, math.pi + 0.25, math.pi + 0.95, 0.095 * u)
    end_a = math.pi + 0.25 + math.pi + 0.95
    ex, ey = cx + 0.24 * u * math.cos(end_a), cy - 0.25 * u + 0.24 * u * math.sin(end_a)
    stem = polyline([(ex, ey), (cx, cy + 0.08 * u), (cx, cy + 0.14 * u)], 0.095 * u)
    dot = circle(cx, cy + 0.40 * u, 0.11 * u)
    return hook | stem | dot


def bubble(cx, cy, s, tail_side=-1):
    body = ellipse(cx, cy, 0.44 * s, 0.38 * s)
    t = tail_side
    tail = polygon([(cx + t * 0.20 * s, cy + 0.24 * s), (cx + t * 0.02 * s, cy + 0.34 * s),
                    (cx + t * 0.36 * s, cy + 0.50 * s)]).grow(0.02 * s)
    return body | tail


def draw_emblem(c, cx, cy, s):
    """The emblem of side about s, centred on (cx, cy)."""
    back = bubble(cx + 0.17 * s, cy - 0.13 * s, 0.62 * s, tail_side=1)
    c.fill(back.move(0, 0.03 * s), rgb("#0c0828"), opacity=0.35, soft=0.03 * s)
    c.fill(back, linear(cx, cy - 0.4 * s, cx + 0.4 * s, cy + 0.1 * s, [(0.0, rgb("#4fe0cf")),
                                                                       (1.0, rgb("#1aa5a8"))]))
    for i in range(3):
        c.fill(circle(cx + (0.14 + 0.085 * i) * s, cy - 0.21 * s, 0.03 * s), rgb("#ffffff", 0.9))
    front = bubble(cx - 0.07 * s, cy + 0.05 * s, 0.80 * s)
    c.fill(front.move(0, 0.035 * s), rgb("#0c0828"), opacity=0.45, soft=0.04 * s)
    c.fill(front, linear(cx - 0.35 * s, cy - 0.3 * s, cx + 0.25 * s, cy + 0.4 * s,
                         [(0.0, rgb("#ffc247")), (0.45, rgb("#ff8a3d")), (1.0, rgb("#ec4899"))]))
    c.fill(front.inner(0.018 * s), rgb("#ffffff", 0.35))
    c.fill(ellipse(cx - 0.19 * s, cy - 0.15 * s, 0.14 * s, 0.07 * s, -0.6), rgb("#ffffff", 0.28))
    q = question_mark(cx - 0.075 * s, cy + 0.07 * s, 0.47 * s)
    c.fill(q.move(0.012 * s, 0.02 * s), rgb("#a8245c"), opacity=0.6, soft=0.01 * s)
    c.fill(q, WHITE)


def sparkle(cx, cy, r):
    return polygon(star_points(cx, cy, r, r * 0.28, count=4)).grow(r * 0.05)


def make_logo():
    c = Canvas(512, 512)
    draw_emblem(c, 262, 262, 470)
    for x, y, r in ((60, 120, 22), (460, 330, 16), (92, 400, 12)):
        c.fill(sparkle(x, y, r), rgb("#ffe08a"))
    return c


def make_icon():
    c = Canvas(256, 256)
    square = rounded_rect(4, 4, 252, 252, 56)
    c.fill(square, linear(0, 0, 256, 256, [(0.0, rgb("#2d1b7a")), (1.0, rgb("#5b1d8f"))]))
    c.fill(circle(128, 128, 90), rgb("#8b5cf6"), opacity=0.35, soft=70, clip=square)
    draw_emblem(c, 131, 128, 210)
    c.fill(square.inner(3.0), rgb("#ffffff", 0.18))
    return c


def make_tick():
    c = Canvas(96, 96)
    disk = circle(48, 46, 42)
    c.fill(circle(48, 50, 42), rgb("#146b3a"))
    c.fill(disk, vertical(4, 88, [(0.0, rgb("#4ade80")), (1.0, rgb("#16a34a"))]))
    c.fill(disk.inner(2.5), rgb("#ffffff", 0.35))
    mark = polyline([(28, 47), (42, 61), (68, 33)], 6.5)
    c.fill(mark.move(0, 2), rgb("#0f5a2f"), opacity=0.5, soft=1.5)
    c.fill(mark, WHITE)
    return c


def make_cross():
    c = Canvas(96, 96)
    disk = circle(48, 46, 42)
    c.fill(circle(48, 50, 42), rgb("#8a1c1c"))
    c.fill(disk, vertical(4, 88, [(0.0, rgb("#f87171")), (1.0, rgb("#dc2626"))]))
    c.fill(disk.inner(2.5), rgb("#ffffff", 0.35))
    mark = segment(32, 30, 64, 62, 6.5) | segment(64, 30, 32, 62, 6.5)
    c.fill(mark.move(0, 2), rgb("#7a1414"), opacity=0.5, soft=1.5)
    c.fill(mark, WHITE)
    return c


# ----------------------------------------------------------------------------------------------------------
# Opponent portraits: 256 x 256, a round badge with a cartoon head and shoulders.

FX, FY = 128.0, 124.0          # face centre
FA, FB = 55.0, 63.0            # face half width, half height


def cap(top=46.0, width=64.0, cut_dx=0.0, cut_dy=0.0, low=128.0):
    """Short hair over the skull: an outer ellipse less the forehead, ending at the sideburns."""
    outer = ellipse(FX, (top + 150.0) * 0.5, width, (150.0 - top) * 0.5)
    forehead = ellipse(FX + cut_dx, FY + 8.0 + cut_dy, FA - 3.0, FB - 10.0)
    return (outer - forehead) & rect(0, 0, 256, low)


def hair_crop():
    return None, cap()


def hair_quiff():
    return None, cap(top=50) | ellipse(116, 60, 46, 22, -0.22) | ellipse(146, 56, 30, 16, 0.3)


def hair_afro():
    back = circle(FX, 104, 70)
    for i in range(14):
        a = i * TAU / 14
        back = back | circle(FX + math.cos(a) * 70, 104 + math.sin(a) * 64, 16)
    back = back & rect(0, 0, 256, 150)
    front = cap(top=40, width=66, low=112)
    for i in range(6):
        front = front | circle(86 + i * 16.8, 70 + (4 if i % 2 else 0), 13)
    return back, front


def hair_bald():
    side = (ellipse(FX, 118, 60, 44) - ellipse(FX, 104, 54, 52)) & rect(0, 96, 256, 138)
    return None, side


def hair_spiky():
    # Tufts leaning to the right, tallest in the middle.
    pts = [(72, 112), (64, 76)]
    tips = [(68, 46), (90, 30), (116, 20), (144, 22), (170, 32), (194, 52)]
    roots = [(82, 66), (104, 58), (130, 54), (156, 56), (178, 66)]
    for k, tip in enumerate(tips):
        pts.append(tip)
        if k < len(roots):
            pts.append(roots[k])
    pts += [(192, 80), (184, 112), (FX, 92)]
    spikes = polygon(pts).grow(2.5) - ellipse(FX, FY + 14, FA - 3, FB - 12)
    return None, cap(top=48) | (spikes & rect(0, 0, 256, 120))


def hair_side_part():
    return None, (cap(top=48, cut_dx=8) | ellipse(150, 66, 48, 22, 0.28)) - segment(108, 50, 98, 80, 1.6)


def hair_long():
    back = rounded_rect(FX - 72, 64, FX + 72, 232, 60)
    front = cap(top=44, width=66, cut_dx=14, cut_dy=2, low=150) | ellipse(102, 80, 40, 26, -0.5)
    return back, front


def hair_bob():
    back = ellipse(FX, 120, 74, 76) & rect(0, 0, 256, 180)
    fringe = ellipse(FX, 96, 62, 50) & rect(0, 0, 256, 92)
    front = cap(top=42, width=68, low=176) | fringe
    return back, front


def hair_bun():
    back = circle(FX, 40, 27)
    front = cap(top=46, width=64, low=124) | ellipse(112, 70, 36, 18, -0.35)
    return back, front


def hair_curly():
    back = ellipse(FX, 130, 78, 96) & rect(0, 0, 256, 226)
    for i in range(12):
        a = math.pi * 0.9 + i * math.pi * 1.2 / 11
        back = back | circle(FX + math.cos(a) * 78, 130 + math.sin(a) * 90, 16)
    for y in (170, 196, 222):
        back = back | circle(FX - 74, y, 16) | circle(FX + 74, y, 16)
    back = back & rect(0, 0, 256, 236)
    front = cap(top=40, width=66, low=130)
    for i in range(6):
        front = front | circle(84 + i * 17.6, 72 + (5 if i % 2 else 0), 13)
    return back, front


def hair_ponytail():
    back = ellipse(196, 150, 22, 56, -0.35) | circle(188, 96, 20)
    front = cap(top=46, width=64, low=126) | ellipse(140, 66, 44, 18, 0.25)
    return back, front


def hair_pixie():
    front = cap(top=46, width=64, cut_dx=-10, low=120) | ellipse(150, 72, 50, 22, 0.35) | ellipse(84, 84, 14, 28)
    return None, front


MALE = [
    dict(skin="#ffd7b0", hair="#4a2f22", style=hair_crop, shirt="#22c1b4", bg="#8479ee", mouth="smile",
         eyes="dot"),
    dict(skin="#dca06a", hair="#231b1b", style=hair_quiff, shirt="#ff8a3d", bg="#4f9de8", mouth="grin",
         eyes="dot", stubble=True),
    dict(skin="#8d5524", hair="#1c1414", style=hair_afro, shirt="#ffc247", bg="#22a89e", mouth="grin",
         eyes="round"),
    dict(skin="#c68642", hair="#3b2418", style=hair_bald, shirt="#8b5cf6", bg="#ff6f73", mouth="smile",
         eyes="dot", beard=True),
    dict(skin="#f1c27d", hair="#e8b84a", style=hair_spiky, shirt="#ec4899", bg="#5b4fc9", mouth="grin",
         eyes="happy"),
    dict(skin="#ffe0c4", hair="#b9b9c6", style=hair_side_part, shirt="#38bdf8", bg="#f5a524", mouth="smile",
         eyes="dot", glasses=True, moustache=True),
]

FEMALE = [
    dict(skin="#f1c27d", hair="#6b3e26", style=hair_long, shirt="#ff5e6c", bg="#22a89e", mouth="smile",
         eyes="lash"),
    dict(skin="#8d5524", hair="#1f1616", style=hair_bob, shirt="#ffc247", bg="#8b5cf6", mouth="grin",
         eyes="lash", earrings="#ffd24a"),
    dict(skin="#ffdcb8", hair="#b04a28", style=hair_bun, shirt="#38bdf8", bg="#ec4899", mouth="smile",
         eyes="lash", freckles=True),
    dict(skin="#c68642", hair="#3b2418", style=hair_curly, shirt="#22c1b4", bg="#ff8a3d", mouth="grin",
         eyes="lash", earrings="#ffffff"),
    dict(skin="#e0ac69", hair="#f0cd6e", style=hair_ponytail, shirt="#8b5cf6", bg="#4f9de8", mouth="smile",
         eyes="happy"),
    dict(skin="#6b4226", hair="#d9468f", style=hair_pixie, shirt="#ffffff", bg="#f5a524", mouth="grin",
         eyes="lash", glasses=True, earrings="#ffd24a"),
]


def draw_portrait(c, p):
    skin = rgb(p["skin"])
    skin_dark = shade(skin, -0.18)
    hair = rgb(p["hair"])
    hair_dark = shade(hair, -0.35) if sum(hair[:3]) > 0.6 else shade(hair, 0.12)
    shirt = rgb(p["shirt"])
    bg = rgb(p["bg"])
    line = rgb("#2a1a24")
    back, front = p["style"]() if p.get("style") else (None, None)

    c.fill(circle(128, 128, 127), radial(128, 100, 150, [(0.0, shade(bg, 0.22)), (1.0, shade(bg, -0.12))]))
    if back is not None:
        c.fill(back, hair)
    # Neck, then shoulders with a round collar.
    c.fill(rounded_rect(FX - 19, 160, FX + 19, 214, 14), skin_dark)
    shoulders = ellipse(FX, 272, 104, 76) - ellipse(FX, 196, 24, 20)
    c.fill(shoulders, vertical(196, 256, [(0.0, shirt), (1.0, shade(shirt, -0.18))]))
    c.fill((ellipse(FX, 196, 24, 20).outline(7)) & ellipse(FX, 272, 104, 76), shade(shirt, 0.25))
    # Ears, face.
    for sx in (-1, 1):
        c.fill(circle(FX + sx * FA, 128, 13), skin)
        c.fill(circle(FX + sx * (FA + 2), 128, 6), skin_dark, opacity=0.6)
    face = ellipse(FX, FY, FA, FB)
    c.fill(face, vertical(FY - FB, FY + FB, [(0.0, shade(skin, 0.06)), (1.0, shade(skin, -0.05))]))
    if p.get("stubble"):
        c.fill(face & rect(0, 146, 256, 256), skin_dark, opacity=0.35)
    if p.get("beard"):
        jaw = (ellipse(FX, FY + 4, FA + 2, FB + 2) & rect(0, 134, 256, 256)) | ellipse(FX, 186, 30, 14)
        beard = jaw - ellipse(FX, 134, 38, 16) - ellipse(FX, 158, 16, 8)
        c.fill(beard, hair)
        c.fill(ellipse(FX - 11, 151, 13, 5.5, 0.25) | ellipse(FX + 11, 151, 13, 5.5, -0.25), hair)
    if front is not None:
        c.fill(front.move(0, 2.5), shade(skin, -0.3), opacity=0.35, soft=2.0, clip=face)
        c.fill(front, hair)
        c.fill(front.inner(2.0) & rect(0, 0, 256, 90), hair_dark, opacity=0.25)
    draw_face_features(c, p, skin, skin_dark, hair, line)
    if p.get("earrings"):
        for sx in (-1, 1):
            c.fill(circle(FX + sx * (FA + 1), 147, 5.5), rgb(p["earrings"]))
    # Keep the round badge and give it a light rim.
    badge = circle(128, 128, 125)
    c.mask(badge)
    c.fill(badge.inner(4.0), rgb("#ffffff", 0.92))


def draw_face_features(c, p, skin, skin_dark, hair, line):
    ey = 124.0
    brow = shade(hair, -0.25) if sum(hair[:3]) > 1.2 else hair
    for sx in (-1, 1):
        ex = FX + sx * 21
        c.fill(segment(ex - 10 * sx, ey - 19, ex + 9 * sx, ey - 21, 3.4), brow)
        kind = p.get("eyes", "dot")
        if kind == "happy":
            c.fill(arc(ex, ey + 3, 8, math.pi + 0.5, math.pi - 1.0, 2.6), line)
        elif kind == "round":
            c.fill(ellipse(ex, ey, 10, 11), WHITE)
            c.fill(circle(ex + 1, ey + 1, 6), line)
            c.fill(circle(ex + 3, ey - 2, 2), WHITE)
        else:
            c.fill(ellipse(ex, ey, 6.5, 8.5), line)
            c.fill(circle(ex + 2.2, ey - 3.0, 2.2), WHITE)
            if kind == "lash":
                c.fill(segment(ex + sx * 5, ey - 6, ex + sx * 10, ey - 10, 1.8), line)
    c.fill(ellipse(FX, 142, 6, 4.5), skin_dark)
    if not p.get("beard"):
        for sx in (-1, 1):
            c.fill(circle(FX + sx * 35, 150, 9), rgb("#ff7a8a"), opacity=0.35, soft=5)
    if p.get("freckles"):
        rng = random.Random(7)
        for sx in (-1, 1):
            for _ in range(5):
                c.fill(circle(FX + sx * rng.uniform(25, 42), rng.uniform(138, 150), 1.5), skin_dark, opacity=0.9)
    if p.get("moustache"):
        c.fill(ellipse(FX - 10, 152, 12, 5, 0.2) | ellipse(FX + 10, 152, 12, 5, -0.2), hair)
    mouth = p.get("mouth", "smile")
    if mouth == "grin":
        open_mouth = circle(FX, 152, 16) & rect(0, 152, 256, 256)
        c.fill(open_mouth.grow(0.5), rgb("#8a2f3a"))
        c.fill(open_mouth & rect(0, 150, 256, 158), WHITE)
        c.fill(circle(FX, 170, 9) & open_mouth, rgb("#ff7a85"))
    else:
        c.fill(arc(FX, 148, 15, 0.45, math.pi - 0.9, 3.0), rgb("#8a2f3a"))
    if p.get("glasses"):
        frame = rgb("#2b2440")
        for sx in (-1, 1):
            lens = circle(FX + sx * 21, ey, 15)
            c.fill(lens, rgb("#ffffff", 0.16))
            c.fill(lens.outline(3.6), frame)
        c.fill(arc(FX, ey + 1, 6, math.pi + 0.6, math.pi - 1.2, 1.8), frame)
        for sx in (-1, 1):
            c.fill(segment(FX + sx * 36, ey - 2, FX + sx * FA, ey - 4, 1.8), frame)


def make_portrait(p):
    c = Canvas(256, 256)
    draw_portrait(c, p)
    return c


def silhouette(c, bg_stops, figure, rim):
    c.fill(circle(128, 128, 127), radial(128, 90, 160, bg_stops))
    c.fill(circle(128, 104, 46), figure)
    c.fill(ellipse(128, 250, 88, 80), figure)
    badge = circle(128, 128, 125)
    c.mask(badge)
    c.fill(badge.inner(4.0), rim)


def make_generic():
    c = Canvas(256, 256)
    silhouette(c, [(0.0, rgb("#77749a")), (1.0, rgb("#4a4768"))], rgb("#cfcde2"), rgb("#ffffff", 0.75))
    return c


def make_player_default():
    # The quiz tints the player's picture pure red or green for a second after each answer; a backdrop low
    # in both red and green keeps the white figure standing out under either tint.
    c = Canvas(256, 256)
    silhouette(c, [(0.0, rgb("#4f8dff")), (0.6, rgb("#3d5af1")), (1.0, rgb("#5b34c9"))], rgb("#ffffff", 0.95),
               rgb("#ffffff", 0.92))
    return c


# ----------------------------------------------------------------------------------------------------------
# Map thumbnails for the room browser: 512 x 512 landscapes with rounded corners.

def cloud(cx, cy, s):
    return (circle(cx - 0.5 * s, cy + 0.1 * s, 0.32 * s) | circle(cx, cy - 0.12 * s, 0.42 * s)
            | circle(cx + 0.5 * s, cy + 0.08 * s, 0.3 * s) | rounded_rect(cx - 0.8 * s, cy, cx + 0.8 * s,
                                                                             cy + 0.4 * s, 0.2 * s))


def hills(base, waves):
    def curve(x):
        return base + sum(a * math.sin(x * k + ph) for a, k, ph in waves)
    top = base - sum(abs(a) for a, _, _ in waves)
    return below_curve(curve, -2, 514, top - 2, 514)


def map_frame(sky_stops):
    c = Canvas(512, 512)
    c.fill_rows(lambda y: _at_stops(sky_stops, y / 512.0))
    return c


def finish_map(c):
    frame = rounded_rect(2, 2, 510, 510, 36)
    c.mask(frame)
    c.fill(frame.inner(4.0), rgb("#ffffff", 0.85))
    return c


def make_map_rock():
    c = map_frame([(0.0, rgb("#ffb57a")), (0.5, rgb("#ffd9a0")), (1.0, rgb("#ffe9c4"))])
    c.fill(circle(370, 150, 80), rgb("#fff2c2"), opacity=0.6, soft=40)
    c.fill(circle(370, 150, 52), rgb("#fff6d8"))
    for pts, col in (([(-10, 330), (40, 230), (150, 226), (190, 330)], "#e58a5a"),
                     ([(250, 340), (300, 200), (420, 196), (470, 260), (530, 266), (530, 340)], "#d9714a"),
                     ([(-10, 380), (-10, 300), (70, 290), (120, 380)], "#c95f3e")):
        mesa = polygon(pts).grow(3)
        c.fill(mesa, rgb(col))
        c.fill(mesa & rect(0, 0, 512, min(p[1] for p in pts) + 16), rgb("#ffffff"), opacity=0.18)
        for k in range(3):
            y = min(p[1] for p in pts) + 36 + k * 30
            c.fill(mesa & rect(0, y, 512, y + 6), rgb("#8f3a22"), opacity=0.25)
    c.fill(hills(360, [(10, 0.012, 0.5), (6, 0.03, 1.0)]), vertical(340, 512, [(0.0, rgb("#e9a56a")),
                                                                              (1.0, rgb("#c9744a"))]))
    c.fill(hills(430, [(12, 0.009, 2.0), (5, 0.04, 0.3)]), vertical(410, 512, [(0.0, rgb("#b8583a")),
                                                                              (1.0, rgb("#8f3f2c"))]))
    for x, y, a, b in ((90, 452, 46, 26), (150, 470, 30, 18), (400, 446, 56, 32), (458, 470, 28, 17)):
        rock = ellipse(x, y, a, b)
        c.fill(rock, vertical(y - b, y + b, [(0.0, rgb("#b39a8a")), (1.0, rgb("#7d6254"))]))
        c.fill(ellipse(x - a * 0.3, y - b * 0.45, a * 0.4, b * 0.22), rgb("#ffffff"), opacity=0.25)
    return finish_map(c)


def house(c, x, y, s, wall, roof):
    c.fill(rect(x - 0.5 * s, y - 0.6 * s, x + 0.5 * s, y), rgb(wall))
    c.fill(polygon([(x - 0.62 * s, y - 0.56 * s), (x, y - 1.08 * s), (x + 0.62 * s, y - 0.56 * s)]).grow(2),
           rgb(roof))
    c.fill(rect(x - 0.12 * s, y - 0.32 * s, x + 0.12 * s, y), rgb("#6b3e26"))
    c.fill(rect(x + 0.2 * s, y - 0.46 * s, x + 0.38 * s, y - 0.3 * s), rgb("#fff3b0"))


def tree(c, x, y, s):
    c.fill(rect(x - 0.06 * s, y - 0.5 * s, x + 0.06 * s, y), rgb("#7a4a2a"))
    c.fill(circle(x, y - 0.7 * s, 0.32 * s) | circle(x - 0.2 * s, y - 0.52 * s, 0.22 * s)
           | circle(x + 0.2 * s, y - 0.52 * s, 0.22 * s), rgb("#2f9e4f"))
    c.fill(circle(x - 0.1 * s, y - 0.8 * s, 0.12 * s), rgb("#ffffff"), opacity=0.15)


def make_map_hills():
    c = map_frame([(0.0, rgb("#5ab8f0")), (1.0, rgb("#bfe8ff"))])
    c.fill(circle(100, 110, 70), rgb("#fff6c0"), opacity=0.6, soft=36)
    c.fill(circle(100, 110, 44), rgb("#fff3a8"))
    c.fill(cloud(330, 120, 70), rgb("#ffffff"), opacity=0.95)
    c.fill(cloud(200, 190, 40), rgb("#ffffff"), opacity=0.8)
    c.fill(hills(300, [(22, 0.011, 0.2), (8, 0.03, 2.0)]), rgb("#7cd17a"))
    house(c, 150, 322, 60, "#ffe0a8", "#ff6f61")
    house(c, 250, 300, 50, "#fff1e0", "#5b4fc9")
    tree(c, 330, 300, 70)
    c.fill(hills(370, [(26, 0.008, 1.4), (8, 0.025, 0.1)]), rgb("#4cb85c"))
    house(c, 400, 392, 70, "#ffd0e0", "#e0407f")
    tree(c, 70, 400, 90)
    tree(c, 470, 420, 60)
    c.fill(hills(450, [(14, 0.01, 3.0), (5, 0.05, 0.7)]), rgb("#2f9e4f"))
    path = polygon([(230, 512), (290, 512), (262, 430), (250, 430)]).grow(1)
    c.fill(path & hills(450, [(14, 0.01, 3.0), (5, 0.05, 0.7)]).grow(-2), rgb("#f2d9a0"))
    return finish_map(c)


def make_map_city():
    c = map_frame([(0.0, rgb("#141033")), (0.6, rgb("#33206e")), (1.0, rgb("#6a2f8e"))])
    rng = random.Random(23)
    for _ in range(40):
        x, y = rng.uniform(10, 500), rng.uniform(10, 260)
        c.fill(circle(x, y, rng.uniform(0.8, 1.8)), rgb("#ffffff"), opacity=rng.uniform(0.5, 0.95))
    c.fill(circle(390, 110, 70), rgb("#ffe9b0"), opacity=0.35, soft=40)
    c.fill(circle(390, 110, 44) - circle(408, 96, 38), rgb("#fff1c8"))
    for layer, (col, top, win, width) in enumerate((("#3b2a7a", 250, 0.25, 56), ("#281c5c", 300, 0.5, 64),
                                                    ("#170f3c", 360, 0.8, 76))):
        x = -20 + layer * 14
        while x < 520:
            w = width * rng.uniform(0.7, 1.2)
            h = rng.uniform(0, 120)
            y0 = top - h
            c.fill(rect(x, y0, x + w - 4, 512), rgb(col))
            if rng.random() < 0.3:
                c.fill(rect(x + w * 0.4, y0 - 24, x + w * 0.46, y0), rgb(col))
            for wy in range(int(y0) + 12, 512, 22):
                for wx in range(int(x) + 8, int(x + w - 12), 16):
                    if rng.random() < win * 0.55:
                        c.fill(rect(wx, wy, wx + 7, wy + 10), rgb("#ffd36a"), opacity=0.55 + 0.4 * layer / 2)
            x += w
    return finish_map(c)


def pine(c, x, y, s, col):
    c.fill(rect(x - 0.06 * s, y - 0.2 * s, x + 0.06 * s, y), rgb("#5a3a24"))
    for k in range(3):
        ty = y - 0.15 * s - k * 0.28 * s
        wdt = (0.42 - k * 0.1) * s
        tier = polygon([(x - wdt, ty), (x, ty - 0.5 * s), (x + wdt, ty)]).grow(1.5)
        c.fill(tier, rgb(col))
        c.fill(tier & rect(x - wdt - 3, ty - 0.5 * s - 3, x + wdt + 3, ty - 0.34 * s), rgb("#ffffff"),
               opacity=0.9)


def make_map_snow():
    c = map_frame([(0.0, rgb("#7cc4f4")), (1.0, rgb("#e2f3ff"))])
    c.fill(cloud(120, 110, 50), rgb("#ffffff"), opacity=0.85)
    for pts, col in (([(-20, 330), (110, 150), (230, 330)], "#8aa3c8"),
                     ([(150, 340), (310, 110), (470, 340)], "#6f89b8"),
                     ([(330, 340), (450, 190), (560, 340)], "#8aa3c8")):
        m = polygon(pts).grow(3)
        c.fill(m, rgb(col))
        (lx, ly), (px, py), (rx, ry) = pts
        snow_line = py + (ly - py) * 0.32
        cap_pts = [(px + (lx - px) * 0.32, snow_line), (px, py), (px + (rx - px) * 0.32, snow_line)]
        wave = [(px + (rx - px) * 0.16, snow_line + 14), (px, snow_line - 4), (px + (lx - px) * 0.16,
                                                                               snow_line + 14)]
        c.fill(polygon(cap_pts + wave).grow(3) & m, rgb("#ffffff"))
    c.fill(hills(380, [(14, 0.01, 0.4), (6, 0.03, 2.0)]), rgb("#f4f9ff"))
    for x, y, s in ((60, 400, 110), (120, 392, 80), (400, 396, 100), (460, 404, 120), (300, 386, 60)):
        pine(c, x, y, s, "#2f7d5a")
    c.fill(hills(450, [(10, 0.012, 1.0), (4, 0.05, 0.2)]), vertical(430, 512, [(0.0, rgb("#ffffff")),
                                                                              (1.0, rgb("#d6e8f8"))]))
    rng = random.Random(31)
    for _ in range(50):
        c.fill(circle(rng.uniform(0, 512), rng.uniform(0, 512), rng.uniform(1.2, 3.0)), rgb("#ffffff"),
               opacity=0.8)
    return finish_map(c)


# ----------------------------------------------------------------------------------------------------------
# Block letters for the house advert: each glyph is strokes on a box one unit high, drawn with round caps.

def _o(w):
    return [("ring", w * 0.5, 0.5, w * 0.5, 0.5, min(w, 1.0) * 0.46)]


GLYPHS = {
    "P": (0.66, [("line", 0, 0, 0, 1), ("line", 0, 0, 0.38, 0), ("line", 0, 0.52, 0.38, 0.52),
                 ("arc", 0.38, 0.26, 0.26, -math.pi / 2, math.pi)]),
    "L": (0.56, [("line", 0, 0, 0, 1), ("line", 0, 1, 0.56, 1)]),
    "A": (0.84, [("line", 0.42, 0, 0, 1), ("line", 0.42, 0, 0.84, 1), ("line", 0.17, 0.64, 0.67, 0.64)]),
    "Y": (0.82, [("line", 0, 0, 0.41, 0.5), ("line", 0.82, 0, 0.41, 0.5), ("line", 0.41, 0.5, 0.41, 1)]),
    "M": (0.92, [("line", 0, 1, 0, 0), ("line", 0, 0, 0.46, 0.62), ("line", 0.46, 0.62, 0.92, 0),
                 ("line", 0.92, 0, 0.92, 1)]),
    "O": (0.86, _o(0.86)),
    "R": (0.68, [("line", 0, 0, 0, 1), ("line", 0, 0, 0.38, 0), ("line", 0, 0.52, 0.38, 0.52),
                 ("arc", 0.38, 0.26, 0.26, -math.pi / 2, math.pi), ("line", 0.34, 0.52, 0.68, 1)]),
    "E": (0.58, [("line", 0, 0, 0, 1), ("line", 0, 0, 0.58, 0), ("line", 0, 0.5, 0.48, 0.5),
                 ("line", 0, 1, 0.58, 1)]),
    "Q": (0.86, _o(0.86) + [("line", 0.56, 0.7, 0.9, 1.04)]),
    "U": (0.74, [("line", 0, 0, 0, 0.63), ("line", 0.74, 0, 0.74, 0.63),
                 ("arc", 0.37, 0.63, 0.37, 0, math.pi)]),
    "I": (0.0, [("line", 0, 0, 0, 1)]),
    "Z": (0.68, [("line", 0, 0, 0.68, 0), ("line", 0.68, 0, 0, 1), ("line", 0, 1, 0.68, 1)]),
    "S": (0.64, [("arc", 0.32, 0.255, 0.255, math.pi / 2, math.pi * 1.30),
                 ("arc", 0.32, 0.745, 0.245, -math.pi / 2, math.pi * 1.30)]),
}


def glyph_shape(ch, x, y, size, stroke):
    """The letter's strokes, its top-left stroke centre at (x, y), one unit = size pixels."""
    width, parts = GLYPHS[ch]
    shape = None
    r = stroke * 0.5
    for part in parts:
        kind = part[0]
        if kind == "line":
            _, ax, ay, bx, by = part
            s = segment(x + ax * size, y + ay * size, x + bx * size, y + by * size, r)
        elif kind == "arc":
            _, cx, cy, rad, a0, sw = part
            s = arc(x + cx * size, y + cy * size, rad * size, a0, sw, r)
        else:
            _, cx, cy, hw, hh, rr = part
            s = rounded_rect(x + (cx - hw) * size, y + (cy - hh) * size, x + (cx + hw) * size,
                             y + (cy + hh) * size, rr * size).outline(stroke)
        shape = s if shape is None else shape | s
    return shape


def word_shapes(text, cx, y, size, stroke, gap):
    widths = [GLYPHS[ch][0] * size for ch in text]
    total = sum(widths) + gap * (len(text) - 1)
    x = cx - total * 0.5
    shapes = []
    for ch, w in zip(text, widths):
        shapes.append(glyph_shape(ch, x, y, size, stroke))
        x += w + gap
    return shapes


def make_advert():
    w, h = 1080, 1920
    c = Canvas(w, h)
    stops = [(0.0, rgb("#1d1150")), (0.5, rgb("#4a1a86")), (1.0, rgb("#8a1f78"))]
    c.fill_rows(lambda y: _at_stops(stops, y / h))
    # Rays behind the emblem.
    cx, cy = 540.0, 560.0
    for i in range(16):
        a0 = i * TAU / 16
        a1 = a0 + TAU / 32
        ray = polygon([(cx, cy), (cx + 1600 * math.cos(a0), cy + 1600 * math.sin(a0)),
                       (cx + 1600 * math.cos(a1), cy + 1600 * math.sin(a1))])
        c.fill(ray & rect(0, 0, w, 1150), radial(cx, cy, 700, [(0.0, rgb("#ffffff", 0.10)),
                                                              (1.0, rgb("#ffffff", 0.0))]))
    c.fill(circle(cx, cy, 330), rgb("#ff8a3d"), opacity=0.22, soft=200)
    draw_emblem(c, cx + 10, cy, 600)
    rng = random.Random(5)
    confetti = [AMBER, TEAL, PINK, ORANGE, SKY, rgb("#a78bfa")]
    for i in range(34):
        x, y = rng.uniform(30, w - 30), rng.uniform(40, h - 40)
        if abs(x - cx) < 330 and abs(y - cy) < 330 or 880 < y < 1580:
            continue
        col = confetti[i % len(confetti)]
        s = rng.uniform(10, 22)
        if i % 2:
            shape = rotated_rect(x, y, s, s * 0.45, rng.uniform(0, math.pi), s * 0.2)
        else:
            shape = sparkle(x, y, s * 1.3)
        c.fill(shape, col, opacity=0.9)
    # "PLAY MORE QUIZZES" in white block letters with a warm outline.
    # Shadows, then outlines, then the white faces, so that touching outlines merge into one sticker.
    lines = []
    for text, y, size in (("PLAY", 930, 136), ("MORE", 1150, 136), ("QUIZZES", 1370, 136)):
        gap = 60 if len(text) < 6 else 46
        lines.append((y, size, word_shapes(text, cx, y, size, 34, gap)))
    for y, size, shapes in lines:
        for shape in shapes:
            c.fill(shape.grow(14).move(0, 10), rgb("#12082e"), opacity=0.45, soft=8)
    for y, size, shapes in lines:
        for shape in shapes:
            c.fill(shape.grow(14), linear(0, y, 0, y + size, [(0.0, rgb("#ffb347")), (1.0, rgb("#f4506f"))]))
    for y, size, shapes in lines:
        for shape in shapes:
            c.fill(shape, WHITE)
    # A big play button.
    by = 1700.0
    pill = rounded_rect(cx - 230, by - 90, cx + 230, by + 90, 90)
    c.fill(pill.move(0, 12), rgb("#12082e"), opacity=0.5, soft=10)
    c.fill(pill, vertical(by - 90, by + 90, [(0.0, rgb("#4ade80")), (1.0, rgb("#16a34a"))]))
    c.fill(pill.inner(5), rgb("#ffffff", 0.4))
    tri = polygon([(cx - 40, by - 52), (cx + 60, by), (cx - 40, by + 52)]).grow(8)
    c.fill(tri.move(0, 4), rgb("#0f5a2f"), opacity=0.45, soft=3)
    c.fill(tri, WHITE)
    return c


IMAGE_MAKERS = [
    ("button.png", make_button),
    ("title_button.png", make_title_button),
    ("timer_button.png", make_timer_button),
    ("rate_button.png", make_rate_button),
    ("about_button.png", make_about_button),
    ("leaderboard_button.png", make_leaderboard_button),
    ("settings_button.png", make_settings_button),
    ("knob.png", make_knob),
    ("loading.png", make_loading),
    ("panel.png", make_panel),
    ("background.png", make_background),
    ("logo.png", make_logo),
    ("icon.png", make_icon),
    ("advert.png", make_advert),
    ("tick.png", make_tick),
    ("cross.png", make_cross),
    ("maps/map_0.png", make_map_rock),
    ("maps/map_1.png", make_map_hills),
    ("maps/map_2.png", make_map_city),
    ("maps/map_3.png", make_map_snow),
    ("opponents/generic.png", make_generic),
    ("player_default.png", make_player_default),
] + [("opponents/male_%d.png" % (i + 1), (lambda p=p: make_portrait(p))) for i, p in enumerate(MALE)] \
  + [("opponents/female_%d.png" % (i + 1), (lambda p=p: make_portrait(p))) for i, p in enumerate(FEMALE)]


# ----------------------------------------------------------------------------------------------------------
# Sounds: 16-bit mono. Effects at 44.1 kHz, peak-normalised, with short fades; the music at 22.05 kHz,
# rendered on a circular buffer so that notes ringing past the end wrap to the start and the loop is seamless.

RATE = 44100
MUSIC_RATE = 22050


def note_hz(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def normalise(samples, peak):
    top = max(abs(v) for v in samples)
    k = peak / top if top > 0 else 0.0
    return [v * k for v in samples]


def fade(samples, rate, fade_in=0.002, fade_out=0.006):
    n = len(samples)
    a, b = max(1, int(fade_in * rate)), max(1, int(fade_out * rate))
    for i in range(min(a, n)):
        samples[i] *= i / a
    for i in range(min(b, n)):
        samples[n - 1 - i] *= i / b
    return samples


def remove_dc(samples):
    mean = sum(samples) / len(samples)
    return [v - mean for v in samples]


def write_wav(path, samples, rate):
    data = array("h", (max(-32767, min(32767, int(round(v * 32767.0)))) for v in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(data.tobytes())


def bell(out, rate, start, hz, length, amp, partials, tau):
    """Adds a struck tone: each partial (ratio, gain) decays with tau / ratio seconds."""
    s0 = int(start * rate)
    sin, exp = math.sin, math.exp
    for i in range(int(length * rate)):
        j = s0 + i
        if j >= len(out):
            break
        t = i / rate
        attack = min(1.0, t / 0.004)
        v = 0.0
        for ratio, gain in partials:
            v += gain * sin(TAU * hz * ratio * t) * exp(-t * ratio / tau)
        out[j] += amp * attack * v


def make_click():
    n = int(0.060 * RATE)
    out = [0.0] * n
    rng = random.Random(101)
    sin, exp = math.sin, math.exp
    lp = 0.0
    for i in range(n):
        t = i / RATE
        # A soft tap: a quick pitch-dropping body, a short bright tick and a whisper of filtered noise.
        body = sin(TAU * (520.0 * t - 2600.0 * t * t)) * exp(-t / 0.012)
        tick = sin(TAU * 1900.0 * t) * exp(-t / 0.004)
        lp += (rng.uniform(-1.0, 1.0) - lp) * 0.25
        out[i] = 0.8 * body + 0.35 * tick + 0.5 * lp * exp(-t / 0.003)
    return fade(normalise(remove_dc(out), 0.70), RATE, 0.0005, 0.010)


def make_right():
    n = int(0.40 * RATE)
    out = [0.0] * n
    partials = [(1.0, 1.0), (2.0, 0.32), (3.0, 0.10), (4.2, 0.05)]
    bell(out, RATE, 0.000, note_hz(81), 0.40, 0.8, partials, 0.16)    # A5
    bell(out, RATE, 0.110, note_hz(88), 0.29, 1.0, partials, 0.20)    # E6
    return fade(normalise(out, 0.85), RATE, 0.001, 0.030)


def make_wrong():
    n = int(0.40 * RATE)
    out = [0.0] * n
    sin = math.sin
    notes = ((0.0, 0.19, note_hz(55)), (0.17, 0.40, note_hz(51)))    # G3 then E-flat 3
    for t0, t1, hz in notes:
        phase = 0.0
        for i in range(int(t0 * RATE), min(n, int(t1 * RATE))):
            t = i / RATE - t0
            d = t1 - t0
            env = min(1.0, t / 0.012) * min(1.0, (d - t) / 0.05) * math.exp(-t / 0.14)
            # A gently droopy pitch and odd harmonics: a soft, low buzz.
            phase += TAU * hz * (1.0 - 0.03 * t / d) / RATE
            v = sin(phase) + sin(3 * phase) / 5.0 + sin(5 * phase) / 14.0 + sin(2 * phase) / 8.0
            out[i] += env * v
    # Low and sustained, so it sounds loud for its peak: kept lower than the chime.
    return fade(normalise(remove_dc(out), 0.55), RATE, 0.002, 0.030)


def make_tick():
    n = int(0.040 * RATE)
    out = [0.0] * n
    rng = random.Random(202)
    sin, exp = math.sin, math.exp
    for i in range(n):
        t = i / RATE
        out[i] = (sin(TAU * 2300.0 * t) * exp(-t / 0.005) + 0.5 * sin(TAU * 4700.0 * t) * exp(-t / 0.0025)
                  + 0.25 * sin(TAU * 900.0 * t) * exp(-t / 0.008) + 0.3 * rng.uniform(-1, 1) * exp(-t / 0.0008))
    return fade(normalise(remove_dc(out), 0.65), RATE, 0.0003, 0.008)


# Eight bars at 72 beats a minute, 26.67 seconds; the last bar leads back into the first.
BEAT = MUSIC_RATE * 60 // 72                     # 18375 samples
CHORDS = [  # (bass, chord notes) as MIDI numbers
    (36, [60, 64, 67, 71]),   # Cmaj7
    (45, [57, 60, 64, 67]),   # Am7
    (41, [53, 57, 60, 64]),   # Fmaj7
    (43, [55, 59, 62, 67]),   # G
    (40, [52, 55, 59, 62]),   # Em7
    (45, [57, 60, 64, 67]),   # Am7
    (38, [50, 53, 57, 60]),   # Dm7
    (43, [55, 60, 62, 65]),   # G7sus4, turning to G7 on beat 3 (below)
]
RESOLVE = {7: [55, 59, 62, 65]}  # bar -> chord notes of its second half
MELODY = [  # (beat, length in beats, MIDI note)
    (0, 1.5, 76), (1.5, 0.5, 79), (2, 1, 76), (3, 1, 74),
    (4, 1.5, 72), (5.5, 0.5, 74), (6, 1, 76), (7, 1, 69),
    (8, 1, 69), (9, 1, 72), (10, 1.5, 77), (11.5, 0.5, 76),
    (12, 2, 74), (14, 1, 71), (15, 1, 67),
    (16, 1, 67), (17, 1, 71), (18, 1.5, 76), (19.5, 0.5, 74),
    (20, 1, 72), (21, 1, 76), (22, 1.5, 81), (23.5, 0.5, 79),
    (24, 1, 77), (25, 0.5, 76), (25.5, 0.5, 74), (26, 1, 72), (27, 1, 69),
    (28, 2, 71), (30, 1.5, 74),
]


def voice(buf, start, length, hz, amp, harmonics, attack, release, decay=None, vibrato=0.0):
    """Adds one note into the circular buffer: an attack, a hold (optionally decaying towards 60 %) and
    a release after the note's length."""
    n = len(buf)
    sin, exp = math.sin, math.exp
    total = length + release
    s0 = int(round(start))
    for i in range(int(total)):
        t = i / MUSIC_RATE
        if i < attack:
            env = i / attack
        else:
            env = 1.0
        if decay is not None:
            env *= 0.6 + 0.4 * exp(-t / decay)
        if i > length:
            env *= max(0.0, 1.0 - (i - length) / release)
        ph = TAU * hz * t
        if vibrato:
            ph += vibrato * min(1.0, t / 0.4) * sin(TAU * 5.0 * t)
        v = 0.0
        for k, g in harmonics:
            v += g * sin(k * ph)
        buf[(s0 + i) % n] += amp * env * v


def make_music():
    n = BEAT * 4 * len(CHORDS)
    pad = [0.0] * n
    lead = [0.0] * n
    bar = BEAT * 4
    for b, (bass, notes) in enumerate(CHORDS):
        t0 = b * bar
        second = RESOLVE.get(b, notes)
        spans = [(m, 0, bar) if m in second else (m, 0, bar // 2) for m in notes]
        spans += [(m, bar // 2, bar // 2) for m in second if m not in notes]
        for m, offset, length in spans:
            # Two slightly detuned soft voices per chord note.
            for detune in (0.9985, 1.0015):
                voice(pad, t0 + offset, length, note_hz(m) * detune, 0.030, [(1, 1.0), (2, 0.18)],
                      attack=int((0.35 if offset == 0 else 0.15) * MUSIC_RATE),
                      release=int((0.9 if length == bar else 0.3) * MUSIC_RATE))
        for beat, ln, m in ((0, 2.6, bass), (3, 0.9, bass + 7 if bass < 40 else bass - 5), (3.5, 0.5, bass)):
            voice(pad, t0 + beat * BEAT, ln * BEAT, note_hz(m), 0.20, [(1, 1.0), (2, 0.3), (3, 0.08)],
                  attack=int(0.012 * MUSIC_RATE), release=int(0.15 * MUSIC_RATE), decay=0.5)
        # A soft arpeggio of the chord an octave up, on the off-beat eighths.
        order = [0, 1, 2, 3, 2, 1, 2, 3]
        for k in range(8):
            if k % 2 == 0:
                continue
            m = (notes if k < 4 else second)[order[k]] + 12
            voice(lead, t0 + k * BEAT / 2, BEAT * 0.4, note_hz(m), 0.035, [(1, 1.0), (3, 0.08)],
                  attack=int(0.005 * MUSIC_RATE), release=int(0.5 * MUSIC_RATE), decay=0.25)
    for beat, ln, m in MELODY:
        voice(lead, beat * BEAT, ln * BEAT * 0.92, note_hz(m), 0.11, [(1, 1.0), (3, 1 / 9.0), (5, 1 / 25.0),
                                                                      (2, 0.12)],
              attack=int(0.02 * MUSIC_RATE), release=int(0.25 * MUSIC_RATE), decay=0.6, vibrato=0.25)
    # A dotted-eighth echo on the melody and arpeggio, computed round the loop.
    delay = int(BEAT * 0.75)
    wet = [0.0] * n
    for tap, gain in ((1, 0.32), (2, 0.12), (3, 0.045)):
        off = tap * delay
        for i in range(n):
            wet[i] += gain * lead[(i - off) % n]
    mixed = [pad[i] + lead[i] + wet[i] for i in range(n)]
    # A gentle one-pole low-pass, run twice round the loop so the start matches the end.
    y = 0.0
    k = 0.55
    for _ in range(2):
        for i in range(n):
            y += (mixed[i] - y) * k
            mixed[i] = y
    # Well below the effects: it plays under everything.
    return normalise(remove_dc(mixed), 0.30)


SOUND_MAKERS = [
    ("click.wav", make_click, RATE),
    ("right.wav", make_right, RATE),
    ("wrong.wav", make_wrong, RATE),
    ("tick.wav", make_tick, RATE),
    ("music.wav", make_music, MUSIC_RATE),
]


def wanted(path, names):
    return not names or any(n in path for n in names)


def main(names):
    for rel, maker in IMAGE_MAKERS:
        path = os.path.join(IMAGES, rel)
        if not wanted(path, names):
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        c = maker()
        with open(path, "wb") as f:
            f.write(png_bytes(c.w, c.h, c.to_rgba8()))
        print("%-40s %4d x %-4d %8d bytes" % (os.path.relpath(path, ROOT), c.w, c.h, os.path.getsize(path)))
    for rel, maker, rate in SOUND_MAKERS:
        path = os.path.join(SOUNDS, rel)
        if not wanted(path, names):
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        samples = maker()
        write_wav(path, samples, rate)
        print("%-40s %6.3f s %8d bytes" % (os.path.relpath(path, ROOT), len(samples) / rate,
                                          os.path.getsize(path)))


if __name__ == "__main__":
    main(sys.argv[1:])
