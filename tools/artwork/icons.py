"""The shell icons: the program's four squares in a grey frame, a page
bearing the squares, and a page with a colour gradient."""

import colorsys

from PIL import Image, ImageDraw

from winicon import IconImage

# The standard 16-colour palette of the 4-bit icon images.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, GREY, SILVER, WHITE = (0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 255)
# Each square: bright colour and its darker edge, all within the 16 colours.
SQUARES = (((255, 0, 0), (128, 0, 0)), ((0, 255, 0), (0, 128, 0)),
           ((0, 0, 255), (0, 0, 128)), ((255, 255, 0), (128, 128, 0)))
BANDS = ((255, 0, 0), (255, 255, 0), (0, 255, 0), (0, 255, 255), (0, 0, 255), (255, 0, 255))


def program_icon():
    """Icon 111: 32 x 32 and 16 x 16, 16 colours."""
    return [_indexed(_framed_squares(32), 4), _indexed(_framed_squares(16), 4)]


def document_icon():
    """Icon 113: a page bearing the four squares, 32 x 32 and 16 x 16, 16 colours."""
    return [_indexed(_page_with(32, _squares_on_page), 4),
            _indexed(_page_with(16, _squares_on_page), 4)]


def gradient_icon():
    """Icon 114: a page with a colour gradient, in 16 and in 256 colours."""
    return [_indexed(_page_with(32, _bands), 4), _indexed(_page_with(16, _bands), 4),
            _indexed(_page_with(32, _smooth_gradient), 8),
            _indexed(_page_with(16, _smooth_gradient), 8)]


def _four_squares(draw, left, top, cell, gap):
    for number, (fill, edge) in enumerate(SQUARES):
        x = left + (number % 2) * (cell + gap)
        y = top + (number // 2) * (cell + gap)
        draw.rectangle([x, y, x + cell - 1, y + cell - 1], fill=fill, outline=edge)


def _framed_squares(size):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    edge = 0 if size == 16 else 1
    last = size - 1 - edge
    draw.rectangle([edge, edge, last, last], fill=SILVER, outline=BLACK)
    draw.line([(edge + 1, edge + 1), (last - 1, edge + 1)], fill=WHITE)
    draw.line([(edge + 1, edge + 1), (edge + 1, last - 1)], fill=WHITE)
    draw.line([(edge + 1, last - 1), (last - 1, last - 1)], fill=GREY)
    draw.line([(last - 1, edge + 1), (last - 1, last - 1)], fill=GREY)
    if size == 32:
        _four_squares(draw, 5, 5, 10, 2)
    else:
        _four_squares(draw, 3, 3, 5, 0)
    return image


def _page_with(size, contents):
    """A white page with a folded top-right corner; contents(draw, box) fills
    the box of the page's printable area."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    scale = size // 16
    left, top, right, bottom = 2 * scale, 0, size - 2 * scale - 1, size - 1
    fold = 4 * scale
    outline = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    draw.polygon(outline, fill=WHITE, outline=BLACK)
    draw.polygon([(right - fold, top), (right - fold, top + fold), (right, top + fold)],
                 fill=SILVER, outline=BLACK)
    margin = 2 * scale
    contents(draw, (left + margin, top + fold + scale, right - margin, bottom - margin))
    return image


def _squares_on_page(draw, box):
    left, top, right, _ = box
    cell = (right - left + 1) // 2
    _four_squares(draw, left, top, cell, 0)


def _bands(draw, box):
    left, top, right, bottom = box
    width = right - left + 1
    for column in range(width):
        colour = BANDS[column * len(BANDS) // width]
        draw.line([(left + column, top), (left + column, bottom)], fill=colour)
    draw.rectangle(box, outline=BLACK)


def _smooth_gradient(draw, box):
    left, top, right, bottom = box
    width, height = right - left + 1, bottom - top + 1
    for row in range(height):
        for column in range(width):
            hue = column / width
            value = 1.0 - 0.45 * row / max(1, height - 1)
            r, g, b = colorsys.hsv_to_rgb(hue, 1.0, value)
            draw.point((left + column, top + row), fill=(round(r * 255), round(g * 255), round(b * 255)))
    draw.rectangle(box, outline=BLACK)


def _indexed(image, bits):
    """Turns an RGBA drawing into an IconImage: 4-bit images use the standard
    16 colours exactly, 8-bit images a palette of the colours they use."""
    pixels = [[image.getpixel((x, y)) for x in range(image.width)] for y in range(image.height)]
    transparent = [[p[3] == 0 for p in row] for row in pixels]
    if bits == 4:
        palette = VGA
    else:
        palette = sorted({p[:3] for row in pixels for p in row if p[3]})
    lookup = {colour: index for index, colour in enumerate(palette)}
    indices = [[0 if p[3] == 0 else lookup[p[:3]] for p in row] for row in pixels]
    return IconImage(bits, palette, indices, transparent)
