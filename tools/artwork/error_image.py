"""The load-failure image: a glossy black question mark under an arch of
green letters spelling ERROR, on the key green."""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from raster import (SUPERSAMPLE, downsample, fill_mask, flatten_on_key, font,
                    new_layer, vertical_gradient)

WIDTH, HEIGHT = 173, 186
KEY = (0, 192, 0)
LETTER_TOP = (214, 255, 120)
LETTER_BOTTOM = (112, 222, 40)
LETTER_EDGE = (0, 64, 16)
GLOSS_BLACK = (12, 12, 14)
QUESTION_FACE = "DejaVuSerif-Bold"


def make_error_image():
    """Returns the 173 x 186 error image as an RGB image: the key colour
    everywhere but under the letters and the question mark, which meet the
    key only with hard edges."""
    layer = new_layer(WIDTH, HEIGHT)
    _draw_question_mark(layer, centre_x=WIDTH / 2, top=50, height=128)
    _draw_arched_word(layer, "ERROR", centre=(WIDTH / 2, 104), radius=82, spread=64)
    return flatten_on_key(downsample(layer), KEY, GLOSS_BLACK)


def _draw_question_mark(layer, centre_x, top, height):
    # Scale the face so the glyph's ink is exactly the wanted height.
    probe = ImageDraw.Draw(Image.new("L", (1, 1)))
    _, upper, _, lower = probe.textbbox((0, 0), "?", font=font(QUESTION_FACE, 100))
    face = font(QUESTION_FACE, round(100 * height * SUPERSAMPLE / (lower - upper)))
    left, upper, right, lower = probe.textbbox((0, 0), "?", font=face)
    origin = (centre_x * SUPERSAMPLE - (left + right) / 2, top * SUPERSAMPLE - upper)
    shape = Image.new("L", layer.size, 0)
    ImageDraw.Draw(shape).text(origin, "?", font=face, fill=255)
    fill_mask(layer, shape, vertical_gradient(*layer.size, (118, 122, 132), (34, 34, 40)))
    # A darker core leaves a lighter rim, which reads as a rounded surface.
    core = _erode(shape, 3).filter(ImageFilter.GaussianBlur(2.5 * SUPERSAMPLE))
    fill_mask(layer, core, GLOSS_BLACK)
    _specular(layer, shape)


def _erode(mask, pixels):
    """Shrinks a supersampled mask by the given number of 1x pixels."""
    return mask.filter(ImageFilter.MinFilter(2 * pixels * SUPERSAMPLE + 1))


def _specular(layer, shape):
    """A soft white crescent inside the upper-left edges of the glyph: the
    shrunken shape minus itself moved down and right, fading out downwards."""
    inner = _erode(shape, 2)
    moved = ImageChops.offset(inner, 3 * SUPERSAMPLE, 4 * SUPERSAMPLE)
    crescent = ImageChops.subtract(inner, moved).filter(ImageFilter.GaussianBlur(1.2 * SUPERSAMPLE))
    fade = vertical_gradient(*layer.size, (235, 235, 235), (0, 0, 0)).convert("L")
    fill_mask(layer, ImageChops.multiply(crescent, fade).point(lambda v: min(255, v * 3 // 2)),
              (255, 255, 255))


def _draw_arched_word(layer, word, centre, radius, spread):
    """Places the word's letters along an arc of the given radius (1x pixels)
    around centre, spread degrees from the first letter to the last, each
    letter upright to the arc, with a dark outline."""
    face = font("DejaVuSans-Bold", 26)
    stroke = 2 * SUPERSAMPLE
    for index, letter in enumerate(word):
        angle = -spread / 2 + spread * index / (len(word) - 1)
        sprite = _letter_sprite(letter, face, stroke).rotate(-angle, Image.Resampling.BICUBIC,
                                                             expand=True)
        radians = math.radians(angle)
        x = (centre[0] + radius * math.sin(radians)) * SUPERSAMPLE
        y = (centre[1] - radius * math.cos(radians)) * SUPERSAMPLE
        layer.alpha_composite(sprite, (round(x - sprite.width / 2), round(y - sprite.height / 2)))


def _letter_sprite(letter, face, stroke):
    """One letter on its own RGBA layer, centred: dark edge, lime gradient."""
    probe = ImageDraw.Draw(Image.new("L", (1, 1)))
    left, upper, right, lower = probe.textbbox((0, 0), letter, font=face, stroke_width=stroke)
    size = (right - left + 4 * stroke, lower - upper + 4 * stroke)
    origin = (2 * stroke - left, 2 * stroke - upper)
    sprite = Image.new("RGBA", size, (0, 0, 0, 0))
    edge = Image.new("L", size, 0)
    ImageDraw.Draw(edge).text(origin, letter, font=face, fill=255, stroke_width=stroke)
    fill_mask(sprite, edge, LETTER_EDGE)
    body = Image.new("L", size, 0)
    ImageDraw.Draw(body).text(origin, letter, font=face, fill=255)
    fill_mask(sprite, body, vertical_gradient(*size, LETTER_TOP, LETTER_BOTTOM))
    return sprite
