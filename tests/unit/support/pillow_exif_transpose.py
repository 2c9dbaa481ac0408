# Pillow's turning of pictures by each EXIF orientation, for the orientation
# tests: every FILE holds "WIDTH HEIGHT\n" and red, green, blue, alpha rows;
# FILE.N receives the same for the picture with orientation N (1 to 8) set in
# its EXIF block and passed through ImageOps.exif_transpose.
import sys

from PIL import Image, ImageOps

for path in sys.argv[1:]:
    with open(path, "rb") as f:
        size_line, pixels = f.read().split(b"\n", 1)
    width, height = map(int, size_line.split())
    picture = Image.frombytes("RGBA", (width, height), pixels)
    for orientation in range(1, 9):
        exif = Image.Exif()
        exif[0x0112] = orientation
        picture.info["exif"] = exif.tobytes()
        picture._exif = None  # read the block afresh
        turned = ImageOps.exif_transpose(picture)
        with open(f"{path}.{orientation}", "wb") as out:
            out.write(b"%d %d\n" % turned.size + turned.tobytes())
