"""Shared drawing and file helpers of the artwork generator.

Shaped windows key on the exact colour of the top-left pixel, so every
picture here is built as a hard silhouette on a key colour: anti-aliasing
happens only inside the silhouette, never against the key.
"""

from PIL import Image, ImageDraw, ImageFont

SUPERSAMPLE = 4
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"


def font(name, pixel_size):
    """Loads a DejaVu face (file name without .ttf) at a 1x pixel size
    scaled up by SUPERSAMPLE, for drawing on supersampled layers."""
    return ImageFont.truetype(FONT_DIR + name + ".ttf", pixel_size * SUPERSAMPLE)


def new_layer(width, height):
    """A transparent RGBA layer SUPERSAMPLE times the given 1x size."""
    return Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), (0, 0, 0, 0))


def downsample(layer):
    """Box-filters a supersampled RGBA layer to 1x with premultiplied alpha,
    so transparent pixels lend no colour to the edges."""
    width, height = layer.size
    small = layer.convert("RGBa").resize(
        (width // SUPERSAMPLE, height // SUPERSAMPLE), Image.Resampling.BOX)
    return small.convert("RGBA")


def vertical_gradient(width, height, top, bottom):
    """An RGB image fading from colour top (first row) to bottom (last row)."""
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        t = y / max(1, height - 1)
        draw.line([(0, y), (width - 1, y)], fill=mix(top, bottom, t))
    return image


def mix(a, b, t):
    """Linear blend of two RGB tuples, t = 0 gives a, t = 1 gives b."""
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def fill_mask(layer, mask, fill):
    """Paints fill (an RGB tuple or an RGB image of the layer's size) into the
    layer wherever the L-mode mask is set, blending by the mask's value."""
    if isinstance(fill, tuple):
        fill = Image.new("RGB", layer.size, fill)
    solid = fill.convert("RGBA")
    solid.putalpha(mask)
    layer.alpha_composite(solid)


def text_mask(size, text, face, origin, stroke=0):
    """L-mode mask of text drawn at origin (top-left of its ink box) on a
    canvas of the given size; stroke widens the glyphs by that many pixels."""
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    left, top, _, _ = draw.textbbox((0, 0), text, font=face, stroke_width=stroke)
    draw.text((origin[0] - left, origin[1] - top), text, font=face, fill=255, stroke_width=stroke)
    return mask


def text_size(text, face, stroke=0):
    """Width and height of the ink box of text in the face's pixels."""
    probe = ImageDraw.Draw(Image.new("L", (1, 1)))
    left, top, right, bottom = probe.textbbox((0, 0), text, font=face, stroke_width=stroke)
    return right - left, bottom - top


def flatten_on_key(picture, key, matte):
    """Turns a 1x RGBA picture into RGB on the key colour: a pixel at least
    half covered becomes the picture composited over the matte colour, any
    other pixel becomes exactly the key. The silhouette edge is thus hard and
    no blend with the key ever appears."""
    width, height = picture.size
    base = Image.new("RGBA", picture.size, matte + (255,))
    base.alpha_composite(picture)
    source = picture.load()
    flat = base.convert("RGB")
    pixels = flat.load()
    for y in range(height):
        for x in range(width):
            if source[x, y][3] < 128:
                pixels[x, y] = key
    return flat


def to_palette(image, key):
    """Quantises an RGB image to at most 256 colours without dithering, the
    key colour exactly at index 0 and used by no other pixel."""
    width, height = image.size
    source = image.load()
    is_key = [[source[x, y] == key for x in range(width)] for y in range(height)]
    stand_in = next((source[x, y] for y in range(height) for x in range(width)
                     if not is_key[y][x]), key)
    # The key pixels take a colour of the picture, so they claim no palette slot.
    others = image.copy()
    other_pixels = others.load()
    for y in range(height):
        for x in range(width):
            if is_key[y][x]:
                other_pixels[x, y] = stand_in
    reduced = others.quantize(colors=255, method=Image.Quantize.MEDIANCUT,
                              dither=Image.Dither.NONE)
    palette = reduced.getpalette()[: 255 * 3]
    palette += [0] * (255 * 3 - len(palette))
    for index in range(0, len(palette), 3):
        if tuple(palette[index:index + 3]) == key:
            palette[index + 1] += -1 if key[1] > 0 else 1
    result = Image.new("P", image.size)
    result.putpalette(list(key) + palette)
    reduced_pixels = reduced.load()
    out = result.load()
    for y in range(height):
        for x in range(width):
            out[x, y] = 0 if is_key[y][x] else reduced_pixels[x, y] + 1
    return result


def exact_palette(image):
    """Converts an RGB image of at most 256 colours to a palette image that
    keeps every colour exactly, the palette sorted for stable output."""
    colours = sorted(colour for _, colour in image.getcolors(256))
    lookup = {colour: index for index, colour in enumerate(colours)}
    result = Image.new("P", image.size)
    result.putpalette([channel for colour in colours for channel in colour])
    result.putdata([lookup[colour] for colour in image.getdata()])
    return result


def save_gif(image, path):
    """Writes a palette image as a single-frame, non-interlaced GIF89a with a
    global colour table and no extension blocks."""
    image.info["version"] = b"89a"
    image.save(path, format="GIF", interlace=False, optimize=False)
    with open(path, "rb") as stream:
        header = stream.read(13)
    assert header[:6] == b"GIF89a", path
    assert header[10] & 0x80, path
