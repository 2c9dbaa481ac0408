"""Writers of the Windows .ico and .cur files: a directory of entries, each
image a bottom-up palette DIB of double height (colour bits, then the
one-bit AND mask in which 1 marks a transparent pixel)."""

import struct


class IconImage:
    """One image of an icon or cursor file: bits per pixel (1, 4 or 8), the
    palette as RGB tuples, rows of palette indices, rows of transparency."""

    def __init__(self, bits, palette, indices, transparent):
        assert bits in (1, 4, 8) and len(palette) <= 1 << bits
        self.bits = bits
        self.palette = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
        self.indices = indices
        self.transparent = transparent
        self.height = len(indices)
        self.width = len(indices[0])

    def dib(self):
        """The image's bytes as stored in the file."""
        colour_rows = [_pack_row(row, self.bits) for row in reversed(self.indices)]
        mask_rows = [_pack_row([1 if t else 0 for t in row], 1) for row in reversed(self.transparent)]
        bits = b"".join(colour_rows) + b"".join(mask_rows)
        header = struct.pack("<IiiHHIIiiII", 40, self.width, 2 * self.height, 1, self.bits,
                             0, len(bits), 0, 0, 0, 0)
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in self.palette)
        return header + palette + bits


def _pack_row(values, bits):
    """Packs one row of small integers most significant bits first, padded
    to a multiple of four bytes."""
    per_byte = 8 // bits
    packed = bytearray()
    for start in range(0, len(values), per_byte):
        byte = 0
        for offset in range(per_byte):
            value = values[start + offset] if start + offset < len(values) else 0
            byte |= value << (8 - bits * (offset + 1))
        packed.append(byte)
    while len(packed) % 4:
        packed.append(0)
    return bytes(packed)


def _directory(kind, images, plane_or_hotspot):
    """Assembles the file: kind 1 for icons, 2 for cursors; the entries'
    third and fourth words come from plane_or_hotspot(image)."""
    blobs = [image.dib() for image in images]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, kind, len(images))
    for image, blob in zip(images, blobs):
        colours = (1 << image.bits) if image.bits < 8 else 0
        first, second = plane_or_hotspot(image)
        out += struct.pack("<BBBBHHII", image.width % 256, image.height % 256, colours, 0,
                           first, second, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def icon_file(images):
    """Bytes of an .ico file holding the given images."""
    return _directory(1, images, lambda image: (1, image.bits))


def cursor_file(image, hot_spot):
    """Bytes of a .cur file holding one image with its hot spot (x, y)."""
    return _directory(2, [image], lambda _: hot_spot)


def monochrome_cursor(art):
    """An IconImage from pixel art rows: '#' black, '.' white, ' ' clear."""
    indices = [[1 if c == "." else 0 for c in row] for row in art]
    transparent = [[c == " " for c in row] for row in art]
    return IconImage(1, [(0, 0, 0), (255, 255, 255)], indices, transparent)
