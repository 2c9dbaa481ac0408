"""Canvases of an animated PNG as Pillow composes them, for the animation tests.

  pillow_apng_canvases.py pillow FILE OUT   Pillow's own composition (seek)
  pillow_apng_canvases.py rules FILE OUT    Pillow decodes each frame, the
                                            canvas is composed here from the
                                            APNG rules, over by alpha_composite

Writes every animation frame's canvas to OUT as width x height red, green,
blue, alpha bytes, one after another, and prints "plays width height" and then
one line per frame with its delay in milliseconds (rounded).

Pillow's own composition differs from the rules in ways the tests avoid:
blend over mixes all four channels linearly by the frame's alpha, right only
where that alpha is 0 or 255; a default image outside the animation is the
canvas the first frame is drawn on and what its Previous disposal restores;
Background disposal fills a picture without alpha with opaque black; and
Pillow 9.4 reads interlaced frames after the first wrongly.  It agrees that
Previous on the first frame acts as Background.
"""
import io
import struct
import sys
import zlib
from PIL import Image


def animation_frames(image):
    """Seeks each animation frame in turn (a default image outside the animation is not one)."""
    for index in range(1 if image.info.get("default_image") else 0, image.n_frames):
        image.seek(index)
        yield index


def pillow(data):
    image = Image.open(io.BytesIO(data))
    for _ in animation_frames(image):
        yield image.convert("RGBA"), image.info["duration"]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def frames(data):
    """Each frame's pixels, rectangle, delay and operations; Pillow decodes the
    pixels from a PNG of the file's header (with the frame's size), palette,
    transparency and the frame's data, not by seeking, which gets interlaced
    frames wrong."""
    shared, controls, parts = {}, [], []
    at = 8
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind in (b"IHDR", b"PLTE", b"tRNS"):
            shared[kind] = body
        elif kind == b"fcTL":
            controls.append(struct.unpack(">IIIIIHHBB", body))
            parts.append([])
        elif kind == b"IDAT" and controls:
            parts[-1].append(body)
        elif kind == b"fdAT":
            parts[-1].append(body[4:])
    for control, part in zip(controls, parts):
        _, width, height, x, y, numerator, denominator, dispose, blend = control
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">II", width, height) + shared[b"IHDR"][8:])
        png += b"".join(chunk(kind, shared[kind]) for kind in (b"PLTE", b"tRNS") if kind in shared)
        png += chunk(b"IDAT", b"".join(part)) + chunk(b"IEND", b"")
        pixels = Image.open(io.BytesIO(png)).convert("RGBA")
        yield pixels, (x, y, x + width, y + height), 1000 * numerator / (denominator or 100), dispose, blend


def rules(data):
    width, height = struct.unpack(">II", data[16:24])
    canvas = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    pending, pending_box, kept = 0, None, None
    for frame, box, duration, dispose, blend in frames(data):
        if pending == 1:
            canvas.paste((0, 0, 0, 0), pending_box)
        elif pending == 2:
            canvas.paste(kept, pending_box)
        # Previous on the first frame finds the canvas clear: as Background.
        kept = canvas.crop(box)
        if blend == 1:
            frame = Image.alpha_composite(kept, frame)
        canvas.paste(frame, box)
        pending, pending_box = dispose, box
        yield canvas, duration


def main(mode, path, out):
    data = open(path, "rb").read()
    image = Image.open(io.BytesIO(data))
    print(image.info.get("loop", 0), image.size[0], image.size[1])
    with open(out, "wb") as canvases:
        for canvas, duration in {"pillow": pillow, "rules": rules}[mode](data):
            canvases.write(canvas.tobytes())
            print(round(duration))


if __name__ == "__main__":
    main(*sys.argv[1:4])
