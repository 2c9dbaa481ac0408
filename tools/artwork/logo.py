"""The start-up logo: an L-shaped tan card on the key green."""

from PIL import Image, ImageDraw, ImageFilter

from card import bevelled_card, rounded_l_shape
from raster import (SUPERSAMPLE, downsample, fill_mask, font, mix, new_layer,
                    text_mask, text_size, vertical_gradient)

SIZE = 156
CUT = SIZE // 2
KEY = (0, 192, 0)
CARD = rounded_l_shape(SIZE, CUT, 9)

RED = (214, 38, 38)
GREEN = (38, 160, 58)
BLUE = (36, 86, 210)
YELLOW = (246, 196, 24)
PURPLE = (146, 58, 178)
INK = (74, 48, 22)
CAPTION = ("Drag and drop a bunch", "of images here.", "Click for more help.")


def make_logo():
    """Returns the 156 x 156 logo as an RGB image whose top-left quarter is
    exactly the key colour, the card never touching that colour."""
    card = bevelled_card(CARD, (SIZE, SIZE), KEY,
                         face_top=(244, 226, 186), face_bottom=(226, 198, 148),
                         outline=(110, 78, 40), light=(255, 246, 222), shade=(188, 154, 104))
    decoration = new_layer(SIZE, SIZE)
    _draw_emblem(decoration, centre=(117, 40))
    _draw_name(decoration, "vemlo", (RED, GREEN, BLUE, YELLOW, PURPLE), baseline=112)
    _draw_caption(decoration, top=121)
    card = card.convert("RGBA")
    card.alpha_composite(downsample(decoration))
    return card.convert("RGB")


def _scaled_box(x0, y0, x1, y1):
    return [v * SUPERSAMPLE for v in (x0, y0, x1, y1)]


def _shadow(layer, mask, offset, blur, opacity):
    """Casts a soft shadow of mask onto the layer, shifted down and right."""
    shifted = Image.new("L", layer.size, 0)
    shifted.paste(mask, (offset * SUPERSAMPLE, offset * SUPERSAMPLE))
    soft = shifted.filter(ImageFilter.GaussianBlur(blur * SUPERSAMPLE))
    soft = soft.point(lambda v: v * opacity // 255)
    fill_mask(layer, soft, (90, 60, 20))


def _draw_emblem(layer, centre):
    """Four glossy squares, red, green, blue and yellow, in a grey frame: the
    program's icon motif."""
    half, cell, gap = 27, 20, 4
    cx, cy = centre
    frame = Image.new("L", layer.size, 0)
    ImageDraw.Draw(frame).rounded_rectangle(
        _scaled_box(cx - half, cy - half, cx + half, cy + half), radius=7 * SUPERSAMPLE, fill=255)
    _shadow(layer, frame, 2, 1.5, 120)
    fill_mask(layer, frame, (84, 84, 90))
    inner = Image.new("L", layer.size, 0)
    ImageDraw.Draw(inner).rounded_rectangle(
        _scaled_box(cx - half + 1.25, cy - half + 1.25, cx + half - 1.25, cy + half - 1.25),
        radius=6 * SUPERSAMPLE, fill=255)
    fill_mask(layer, inner, vertical_gradient(*layer.size, (206, 206, 212), (150, 150, 158)))
    colours = ((RED, GREEN), (BLUE, YELLOW))
    for row in range(2):
        for column in range(2):
            x0 = cx - gap // 2 - cell + column * (cell + gap)
            y0 = cy - gap // 2 - cell + row * (cell + gap)
            _glossy_tile(layer, (x0, y0, x0 + cell, y0 + cell), colours[row][column])


def _glossy_tile(layer, box, colour):
    x0, y0, x1, y1 = box
    edge = Image.new("L", layer.size, 0)
    ImageDraw.Draw(edge).rounded_rectangle(_scaled_box(*box), radius=3 * SUPERSAMPLE, fill=255)
    fill_mask(layer, edge, mix(colour, (0, 0, 0), 0.45))
    body = Image.new("L", layer.size, 0)
    ImageDraw.Draw(body).rounded_rectangle(
        _scaled_box(x0 + 1, y0 + 1, x1 - 1, y1 - 1), radius=2 * SUPERSAMPLE, fill=255)
    fill_mask(layer, body, vertical_gradient(*layer.size, mix(colour, (255, 255, 255), 0.35),
                                             mix(colour, (0, 0, 0), 0.12)))
    gloss = Image.new("L", layer.size, 0)
    ImageDraw.Draw(gloss).rounded_rectangle(
        _scaled_box(x0 + 2, y0 + 2, x1 - 2, (y0 + y1) / 2), radius=2 * SUPERSAMPLE, fill=110)
    fill_mask(layer, gloss, (255, 255, 255))


def _draw_name(layer, word, colours, baseline):
    """The word in large bold letters, each its own colour, centred on the
    given baseline, with a dark outline and a soft shadow."""
    face = font("DejaVuSans-Bold", 40)
    stroke = 5
    width, _ = text_size(word, face, stroke)
    left = (layer.size[0] - width) // 2 + stroke
    origin = (left, baseline * SUPERSAMPLE)
    outline = Image.new("L", layer.size, 0)
    ImageDraw.Draw(outline).text(origin, word, font=face, fill=255, anchor="ls", stroke_width=stroke)
    _shadow(layer, outline, 2, 1.2, 150)
    fill_mask(layer, outline, INK)
    for index, letter in enumerate(word):
        glyph = Image.new("L", layer.size, 0)
        x = left + face.getlength(word[:index])
        ImageDraw.Draw(glyph).text((x, origin[1]), letter, font=face, fill=255, anchor="ls")
        colour = colours[index % len(colours)]
        fill_mask(layer, glyph, vertical_gradient(*layer.size, mix(colour, (255, 255, 255), 0.5),
                                                  mix(colour, (0, 0, 0), 0.2)))


def _draw_caption(layer, top):
    face = font("DejaVuSans", 10)
    line_height = 11 * SUPERSAMPLE
    for number, line in enumerate(CAPTION):
        width, _ = text_size(line, face)
        x = (layer.size[0] - width) // 2
        fill_mask(layer, text_mask(layer.size, line, face, (x, top * SUPERSAMPLE + number * line_height)),
                  INK)
