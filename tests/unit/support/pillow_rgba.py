# Pillow's reading of each file named after the first argument, for the
# loader tests: FILE.rgba receives "WIDTH HEIGHT\n" and the pixels as red,
# green, blue, alpha (Image.open, load, convert("RGBA")), FILE.error the
# reason Pillow refused it.  With "truncated" first, Pillow keeps the rows of
# a file cut short (ImageFile.LOAD_TRUNCATED_IMAGES); with "upright", it
# stands the picture upright by its EXIF orientation (ImageOps.exif_transpose).
import sys

from PIL import Image, ImageFile, ImageOps

ImageFile.LOAD_TRUNCATED_IMAGES = sys.argv[1] == "truncated"
for path in sys.argv[2:]:
    try:
        with Image.open(path) as image:
            image.load()
            rgba = (ImageOps.exif_transpose(image) if sys.argv[1] == "upright" else image).convert("RGBA")
        with open(path + ".rgba", "wb") as out:
            out.write(b"%d %d\n" % rgba.size + rgba.tobytes())
    except Exception as error:
        with open(path + ".error", "w") as out:
            out.write(str(error) or type(error).__name__)
