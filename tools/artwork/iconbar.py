"""The icon bar's three strips, drawn pixel by pixel: the same olive strip
with its icons black (normal), light grey (mouse-over) or magenta (pressed)."""

from PIL import Image

WIDTH, HEIGHT = 349, 16
OLIVE = (181, 165, 90)
ETCH = (142, 128, 64)
FRAME = (0, 0, 0)
GRIP_FIRST, GRIP_LAST = 281, 325
GRIP_STRIPES = ((236, 236, 236), (112, 112, 112), (176, 176, 176))
GROUP_SEPARATORS = (43, 127, 182)
ICON_COLOURS = {"bar": (0, 0, 0), "barmo": (224, 224, 224), "barmd": (255, 0, 255)}

# Right edges (exclusive) of buttons 0 to 16; button 17 spans 326 to 347.
BUTTON_RIGHT_EDGES = (18, 43, 66, 84, 100, 127, 158, 182, 197, 207, 217, 227,
                      237, 247, 257, 267, 280)
LAST_BUTTON = (326, WIDTH - 2)


def button_ranges():
    """The x range (left inclusive, right exclusive) of each of the 18 buttons."""
    lefts = (0,) + tuple(edge + 1 for edge in BUTTON_RIGHT_EDGES[:-1])
    return list(zip(lefts, BUTTON_RIGHT_EDGES)) + [LAST_BUTTON]


def make_strip(icon_colour):
    """Returns one 349 x 16 strip as an RGB image with the icons in the given
    colour; everything else is the same for every colour."""
    image = Image.new("RGB", (WIDTH, HEIGHT), OLIVE)
    pixels = image.load()
    for x in range(WIDTH):
        pixels[x, 0] = FRAME
        pixels[x, HEIGHT - 1] = FRAME
    for y in range(HEIGHT):
        pixels[0, y] = FRAME
        pixels[WIDTH - 1, y] = FRAME
    for x in range(GRIP_FIRST, GRIP_LAST + 1):
        for y in range(HEIGHT - 1):
            pixels[x, y] = GRIP_STRIPES[y % len(GRIP_STRIPES)]
    for x in GROUP_SEPARATORS:
        for y in range(3, 13):
            pixels[x, y] = ETCH
    for (left, right), icon in zip(button_ranges(), ICONS):
        for x, y in icon():
            assert left <= x < right and 1 <= y < HEIGHT - 1, (x, y)
            pixels[x, y] = icon_colour
    return image


def _box(x0, y0, x1, y1):
    """Pixels of the filled rectangle with inclusive corners."""
    return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)]


def _outline(x0, y0, x1, y1):
    return [(x, y) for x, y in _box(x0, y0, x1, y1) if x in (x0, x1) or y in (y0, y1)]


def _triangle(centre, apex_row, base_row):
    """Pixels of an isosceles triangle one pixel wide at apex_row, growing by
    a pixel on each side per row towards base_row (above or below)."""
    step = 1 if base_row > apex_row else -1
    return [(centre + dx, apex_row + step * row)
            for row in range(abs(base_row - apex_row) + 1) for dx in range(-row, row + 1)]


def _repel():
    return _triangle(9, 2, 6) + _triangle(9, 13, 9)


def _attract():
    return _triangle(31, 6, 2) + _triangle(31, 9, 13)


def _arrow_up():
    return _triangle(55, 2, 6) + _box(54, 7, 56, 13)


def _arrow_down():
    return _box(74, 2, 76, 8) + _triangle(75, 13, 9)


def _square():
    return _box(87, 3, 96, 12)


def _top_right_corner():
    return _box(103, 2, 123, 3) + _box(117, 4, 123, 9)


def _sink():
    front = _box(136, 2, 144, 10)
    back = [p for p in _outline(141, 5, 149, 13) if p not in front]
    return front + back


def _transparent():
    # The missing quarter keeps a dotted trace of its top and left edges.
    cut = [(x, y) for x, y in _box(165, 3, 174, 12) if not (x < 170 and y < 8)]
    dots = [(x, 3) for x in (165, 167, 169)] + [(165, y) for y in (5, 7)]
    return cut + dots


def _size_bar(button, height):
    left, right = button_ranges()[button]
    x0 = left + (right - left - 4) // 2
    return lambda: _box(x0, 3, x0 + 3, 3 + height - 1)


def _minimise():
    return _box(331, 10, 341, 12)


ICONS = ([_repel, _attract, _arrow_up, _arrow_down, _square, _top_right_corner, _sink,
          _transparent]
         + [_size_bar(8 + index, height) for index, height in enumerate((10, 9, 8, 7, 6, 5, 4, 3, 3))]
         + [_minimise])
