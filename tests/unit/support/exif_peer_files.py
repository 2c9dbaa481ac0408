# Pictures that carry an EXIF orientation, written by Pillow and by exiftool
# into every container the viewer reads EXIF from, for the differential test
# of the orientation reader.  Writes the files into DIR and DIR/manifest.txt,
# one line per file: "NAME VALUE", VALUE the orientation written (0: an EXIF
# block without the tag).
import shutil
import subprocess
import sys

from PIL import Image

folder = sys.argv[1]
picture = Image.new("RGB", (7, 5))
picture.putdata([(x * 30, y * 50, 90) for y in range(5) for x in range(7)])
manifest = []


def exif_bytes(value):
    exif = Image.Exif()
    exif[0x010F] = "vemlo"  # Make: the block is there even without the tag
    if value:
        exif[0x0112] = value
    return exif.tobytes()


# Pillow writes big-endian blocks: JPEG APP1 (with JFIF), PNG eXIf, WebP EXIF
# and TIFF's own first directory (little-endian).
for name, value in (("pillow.jpg", 6), ("pillow-none.jpg", 0), ("pillow.png", 2), ("pillow.webp", 7),
                    ("pillow.tif", 8), ("pillow-upright.tif", 1)):
    picture.save(f"{folder}/{name}", exif=exif_bytes(value))
    manifest.append((name, value))

# exiftool adds the tag to copies of pictures without EXIF, in the byte order
# asked for; it leaves an existing TIFF's own order.  It edits a WebP only in
# place.
for extension in ("jpg", "png", "webp", "tif"):
    picture.save(f"{folder}/plain.{extension}")
subprocess.run(["tiffcp", "-B", f"{folder}/plain.tif", f"{folder}/plain-big.tif"], check=True)
subprocess.run(["heif-enc", "-q", "50", f"{folder}/plain.png", "-o", f"{folder}/plain.heic"], check=True,
               stdout=subprocess.DEVNULL)
# heif-enc keeps a JPEG's EXIF as the HEIC's Exif item.
subprocess.run(["heif-enc", "-q", "50", f"{folder}/pillow.jpg", "-o", f"{folder}/heif-enc.heic"], check=True,
               stdout=subprocess.DEVNULL)
manifest.append(("heif-enc.heic", 6))

edits = (("exiftool-ii.jpg", "plain.jpg", "II", 8, []), ("exiftool-mm.jpg", "plain.jpg", "MM", 5, []),
         ("exiftool-nojfif-ii.jpg", "plain.jpg", "II", 3, ["-JFIF:all="]),
         ("exiftool-nojfif-mm.jpg", "plain.jpg", "MM", 7, ["-JFIF:all="]),
         ("exiftool-ii.png", "plain.png", "II", 4, []), ("exiftool-mm.png", "plain.png", "MM", 1, []),
         ("exiftool-ii.webp", "plain.webp", "II", 6, []), ("exiftool-mm.webp", "plain.webp", "MM", 2, []),
         ("exiftool-ii.tif", "plain.tif", "II", 5, []), ("exiftool-mm.tif", "plain-big.tif", "MM", 7, []),
         ("exiftool-ii.heic", "plain.heic", "II", 3, []), ("exiftool-mm.heic", "plain.heic", "MM", 8, []))
arguments = []
for name, source, order, value, extra in edits:
    shutil.copy(f"{folder}/{source}", f"{folder}/{name}")
    arguments += ["-n", "-overwrite_original", f"-ExifByteOrder={order}", f"-Orientation={value}", *extra,
                  f"{folder}/{name}", "-execute"]
    manifest.append((name, value))
with open(f"{folder}/exiftool-arguments.txt", "w") as f:
    f.write("\n".join(arguments) + "\n")
subprocess.run(["exiftool", "-q", "-@", f"{folder}/exiftool-arguments.txt"], check=True)

with open(f"{folder}/manifest.txt", "w") as f:
    f.writelines(f"{name} {value}\n" for name, value in manifest)
