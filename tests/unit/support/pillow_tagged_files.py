# Pictures that carry an orientation or colours in PNG, WebP (lossless) and
# TIFF, written by Pillow for the loaders' metadata tests.  Arguments, six
# per file: OUT MODE WIDTH HEIGHT SAMPLES TAGS.  OUT's extension picks the
# format; SAMPLES is a file of raw samples in MODE (RGB or CMYK); TAGS is a
# comma-separated list ("-" for none) of
#   exif=N      an EXIF block with orientation N
#   exif@FILE   the EXIF block held in FILE, as it is
#   icc@FILE    the ICC profile held in FILE
#   srgb        PNG's sRGB chunk
#   late        PNG: the eXIf chunk moved after the image data
#   prefixed    WebP: the EXIF chunk's block behind "Exif\0\0", as some writers store it
import sys

from PIL import Image, PngImagePlugin


def png_chunks(data):
    """(offset, whole length with framing, type) of each chunk."""
    at = 8
    while at + 12 <= len(data):
        whole = 12 + int.from_bytes(data[at:at + 4], "big")
        yield at, whole, bytes(data[at + 4:at + 8])
        at += whole


def webp_chunks(data):
    """(offset, payload length, type) of each chunk."""
    at = 12
    while at + 8 <= len(data):
        size = int.from_bytes(data[at + 4:at + 8], "little")
        yield at, size, bytes(data[at:at + 4])
        at += 8 + size + (size & 1)


def move_exif_after_image(path):
    data = bytearray(open(path, "rb").read())
    found = list(png_chunks(data))
    at, whole, _ = next(c for c in found if c[2] == b"eXIf")
    last, last_whole, _ = [c for c in found if c[2] == b"IDAT"][-1]
    block = data[at:at + whole]
    data[last + last_whole:last + last_whole] = block
    del data[at:at + whole]
    open(path, "wb").write(data)


def prefix_webp_exif(path):
    data = bytearray(open(path, "rb").read())
    at, size, _ = next(c for c in webp_chunks(data) if c[2] == b"EXIF")
    data[at + 4:at + 8] = (size + 6).to_bytes(4, "little")
    data[at + 8:at + 8] = b"Exif\0\0"
    data[4:8] = (len(data) - 8).to_bytes(4, "little")
    open(path, "wb").write(data)


arguments = sys.argv[1:]
for i in range(0, len(arguments), 6):
    out, mode, width, height, samples, tags = arguments[i:i + 6]
    with open(samples, "rb") as f:
        image = Image.frombytes(mode, (int(width), int(height)), f.read())
    tags = [] if tags == "-" else tags.split(",")
    options = {"lossless": True, "exact": True} if out.endswith(".webp") else {}
    for tag in tags:
        if tag.startswith("exif="):
            exif = Image.Exif()
            exif[0x0112] = int(tag[5:])
            options["exif"] = exif.tobytes()
        elif tag.startswith("exif@"):
            options["exif"] = open(tag[5:], "rb").read()
        elif tag.startswith("icc@"):
            options["icc_profile"] = open(tag[4:], "rb").read()
        elif tag == "srgb":
            options["pnginfo"] = PngImagePlugin.PngInfo()
            options["pnginfo"].add(b"sRGB", b"\0")
    image.save(out, **options)
    if "late" in tags:
        move_exif_after_image(out)
    if "prefixed" in tags:
        prefix_webp_exif(out)
