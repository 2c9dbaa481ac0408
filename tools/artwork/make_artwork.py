#!/usr/bin/python3
"""Writes the program's artwork into resources/: the logo and error GIFs,
the icon bar strips, the hand cursors, the shell icons and the help text.

Run by hand from anywhere, with Debian's python3-pil and fonts-dejavu-core:
    /usr/bin/python3 tools/artwork/make_artwork.py
The outputs are committed; the same inputs give the same bytes every run.
"""

import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cursor_art import GRAB_HAND, OPEN_HAND, POINTING_HAND  # noqa: E402
from error_image import KEY as ERROR_KEY, make_error_image  # noqa: E402
from iconbar import ICON_COLOURS, make_strip  # noqa: E402
from icons import document_icon, gradient_icon, program_icon  # noqa: E402
from logo import CARD, CUT, KEY as LOGO_KEY, SIZE, make_logo  # noqa: E402
from raster import exact_palette, save_gif, to_palette  # noqa: E402
from winicon import cursor_file, icon_file, monochrome_cursor  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "..", "resources")
HELP_KEY_COLUMN = 14
HELP_WIDTH = 40


def main():
    write_gif("logo.gif", check_logo(make_logo()), LOGO_KEY)
    write_gif("error.gif", check_error_image(make_error_image()), ERROR_KEY)
    for name, colour in ICON_COLOURS.items():
        write_gif(name + ".gif", make_strip(colour), None)
    for name, (art, hot_spot) in (("open_hand.cur", OPEN_HAND), ("grab_hand.cur", GRAB_HAND),
                                  ("pointing_hand.cur", POINTING_HAND)):
        write_bytes(name, cursor_file(monochrome_cursor(art), hot_spot))
    for name, images in (("program.ico", program_icon()), ("document.ico", document_icon()),
                         ("gradient.ico", gradient_icon())):
        write_bytes(name, icon_file(images))
    write_bytes("help.txt", help_text(os.path.join(HERE, "help.txt")))


def write_bytes(name, data):
    with open(os.path.join(RESOURCES, name), "wb") as stream:
        stream.write(data)
    print("wrote resources/" + name)


def write_gif(name, image, key):
    """Saves an RGB picture as GIF89a; with a key colour, that colour keeps
    index 0 and is used by the background alone."""
    indexed = exact_palette(image) if key is None else to_palette(image, key)
    save_gif(indexed, os.path.join(RESOURCES, name))
    print("wrote resources/" + name)


def check_logo(image):
    """The key colour fills exactly what lies outside the card: the whole
    top-left quarter and the rounded corners, nothing inside the card."""
    assert image.size == (SIZE, SIZE) and image.getpixel((0, 0)) == LOGO_KEY
    for y in range(SIZE):
        for x in range(SIZE):
            assert (image.getpixel((x, y)) == LOGO_KEY) == (not CARD(x, y)), (x, y)
    assert all(not CARD(x, y) for y in range(CUT) for x in range(CUT))
    return image


def check_error_image(image):
    assert image.size == (173, 186)
    assert image.getpixel((0, 0)) == ERROR_KEY
    return image


def help_text(source):
    """The help text with CR LF line ends and no NUL, after checking that the
    key lines fit the 40-column layout."""
    with open(source, encoding="ascii") as stream:
        lines = stream.read().splitlines()
    key_line = re.compile(r"^(\[.*\]| ) *$")
    for number, line in enumerate(lines, 1):
        prefix = line[:HELP_KEY_COLUMN]
        laid_out = len(line) > HELP_KEY_COLUMN and key_line.match(prefix) and line[HELP_KEY_COLUMN] != " "
        if laid_out or line.startswith("-"):
            assert len(line) <= HELP_WIDTH, "help.txt:%d is wider than %d" % (number, HELP_WIDTH)
        if line.startswith("-"):
            assert line == "-" * HELP_WIDTH, "help.txt:%d" % number
    text = "".join(line + "\r\n" for line in lines).encode("ascii")
    assert b"\0" not in text
    return text


if __name__ == "__main__":
    main()
