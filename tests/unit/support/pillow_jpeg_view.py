# JPEG files that carry an orientation, a colour profile or inks, and what
# the window should show of each as Pillow sees it: turned by exif_transpose,
# converted by ImageCms to sRGB at the perceptual intent, inks converted by
# djpeg.  Writes into DIR the files and, for each, NAME.ref.png, and
# DIR/manifest.txt, one line per file: "NAME TOLERANCE".
import io
import warnings
import struct
import subprocess
import sys

from PIL import Image, ImageCms, ImageOps

folder = sys.argv[1]
# The damaged blocks are meant: Pillow need not say so.
warnings.filterwarnings("ignore")
manifest = []
# Not square, and every pixel unlike its neighbours: a wrong turn or mirror shows.
picture = Image.new("RGB", (23, 14))
picture.putdata([(x * 11, y * 18, (x * 7 + y * 13) % 256) for y in range(14) for x in range(23)])


def exif_block(value, order, count_type=3):
    """An Exif APP1 payload whose first directory holds the orientation."""
    end = ">" if order == b"MM" else "<"
    entry = struct.pack(end + "HHI", 0x0112, count_type, 1)
    entry += struct.pack(end + "H2x", value) if count_type == 3 else struct.pack(end + "I", value)
    return b"Exif\0\0" + order + struct.pack(end + "HI", 42, 8) + struct.pack(end + "H", 1) + entry + b"\0\0\0\0"


def without_jfif(data):
    """The file with its JFIF APP0 segment taken out."""
    assert data[2:4] == b"\xff\xe0"
    return data[:2] + data[4 + struct.unpack(">H", data[4:6])[0]:]


def save(name, image, reference, tolerance=0, jfif=True, **options):
    out = io.BytesIO()
    image.save(out, "JPEG", quality=100, subsampling=0, **options)
    data = out.getvalue() if jfif else without_jfif(out.getvalue())
    with open(f"{folder}/{name}", "wb") as f:
        f.write(data)
    reference(Image.open(f"{folder}/{name}")).convert("RGB").save(f"{folder}/{name}.ref.png")
    manifest.append(f"{name} {tolerance}")


def upright(image):
    return ImageOps.exif_transpose(image)


def as_stored(image):
    image.load()
    return image


for value in range(1, 9):
    save(f"little-{value}.jpg", picture, upright, exif=exif_block(value, b"II"))
    save(f"big-{value}.jpg", picture, upright, exif=exif_block(value, b"MM"), jfif=False)
    save(f"grey-{value}.jpg", picture.convert("L"), upright, exif=exif_block(value, b"MM"))
save("long-6.jpg", picture, upright, exif=exif_block(6, b"MM", count_type=4))
# Out of range, cut short, or only in the thumbnail's directory: as stored.
save("value-9.jpg", picture, as_stored, exif=exif_block(9, b"II"))
save("cut-exif.jpg", picture, as_stored, exif=exif_block(6, b"II")[:21])
thumbnail_only = b"Exif\0\0II*\0" + struct.pack("<I", 8) + struct.pack("<HI", 0, 14) + \
    struct.pack("<H", 1) + struct.pack("<HHIH2x", 0x0112, 3, 1, 6) + b"\0\0\0\0"
save("thumbnail-only.jpg", picture, as_stored, exif=thumbnail_only)


def converted(profile):
    source = ImageCms.ImageCmsProfile(io.BytesIO(profile))
    return lambda image: ImageCms.profileToProfile(upright(image), source, ImageCms.createProfile("sRGB"),
                                                   renderingIntent=0, outputMode="RGB")


def profile(name):
    with open(f"/usr/share/color/icc/{name}", "rb") as f:
        return f.read()


for name in ("colord/AdobeRGB1998.icc", "colord/ProPhotoRGB.icc", "colord/SwappedRedAndGreen.icc"):
    data = profile(name)
    save(name.split("/")[1] + ".jpg", picture, converted(data), 2, icc_profile=data)
# Over three APP2 markers: the profile's declared size takes in the padding.
padded = bytearray(profile("colord/AdobeRGB1998.icc")) + bytes(150000)
padded[0:4] = struct.pack(">I", len(padded))
save("profile-over-three-markers.jpg", picture, converted(bytes(padded)), 2, icc_profile=bytes(padded))
save("adobe-and-turned-8.jpg", picture, converted(profile("colord/AdobeRGB1998.icc")), 2,
     icc_profile=profile("colord/AdobeRGB1998.icc"), exif=exif_block(8, b"MM"))

# Inks as Adobe's writers store them: Pillow writes CMYK, ImageMagick YCCK.
# Plainly, djpeg's colours (c × k / 255 of the inverted samples); through
# Ghostscript's SWOP profile, Pillow's.
TURNS = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180, 4: Image.Transpose.FLIP_TOP_BOTTOM,
         5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_270, 7: Image.Transpose.TRANSVERSE,
         8: Image.Transpose.ROTATE_90}


def djpeg_colours(image):
    ppm = subprocess.run(["djpeg", "-pnm", image.filename], check=True, capture_output=True).stdout
    colours = Image.open(io.BytesIO(ppm))
    turn = TURNS.get(image.getexif().get(274))
    return colours.transpose(turn) if turn else colours


cmyk = picture.convert("CMYK")
save("cmyk-plain.jpg", cmyk, djpeg_colours, 1)
save("cmyk-plain-turned-6.jpg", cmyk, djpeg_colours, 1, exif=exif_block(6, b"II"))
swop = profile("ghostscript/default_cmyk.icc")
save("cmyk-swop.jpg", cmyk, converted(swop), 2, icc_profile=swop)
subprocess.run(["convert", f"{folder}/cmyk-plain.jpg", "-quality", "100", f"{folder}/ycck-plain.jpg"], check=True)
djpeg_colours(Image.open(f"{folder}/ycck-plain.jpg")).save(f"{folder}/ycck-plain.jpg.ref.png")
manifest.append("ycck-plain.jpg 1")

with open(f"{folder}/manifest.txt", "w") as f:
    f.write("\n".join(manifest) + "\n")
