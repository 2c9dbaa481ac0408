# Pillow's reading of the EXIF orientation tag (274), one line per argument
# after the first: the number, or "-" when Pillow finds no number there (no
# tag, a value that is not one number) or cannot read the input.
#   blocks FILE...  each file holds an EXIF block alone (Image.Exif().load)
#   files FILE...   each is a picture (Image.open(...).getexif())
import sys

from PIL import Image


def orientation(path, blocks):
    try:
        if blocks:
            exif = Image.Exif()
            with open(path, "rb") as f:
                exif.load(f.read())
        else:
            with Image.open(path) as image:
                exif = image.getexif()
        value = exif.get(274)
    except Exception:
        return "-"
    return str(value) if isinstance(value, int) else "-"


blocks = sys.argv[1] == "blocks"
for path in sys.argv[2:]:
    print(orientation(path, blocks))
