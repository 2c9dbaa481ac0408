"""Animated PNGs made by Pillow and apngasm, and Pillow's reading of them.

  pillow_apng.py write OUT DEFAULT    Pillow writes OUT: frames of varied
                                      delays, disposals and blends; DEFAULT 1
                                      keeps the first picture out of the animation
  pillow_apng.py strip DIR            writes DIR/frame01.png ... (and delay
                                      files) for apngasm: a square moving over a
                                      still background, so frames are cropped
  pillow_apng.py frames FILE          one line per animation frame as Pillow
                                      reads it: width height x y delay_ms dispose blend
                                      after a first line: plays default_is_outside
"""
import sys
from PIL import Image

SIZE = (23, 17)


def picture(index):
    image = Image.new("RGBA", SIZE, (30 * index % 256, 90, 200, 255))
    image.paste((255, 255 - 20 * index, 0, 128), (2 * index, index, 2 * index + 5, index + 4))
    return image


def write(out, default_outside):
    pictures = [picture(index) for index in range(5)]
    pictures[0].save(out, save_all=True, append_images=pictures[1:], loop=7,
                     duration=[40, 0, 1, 333, 1500], disposal=[1, 0, 2, 1, 0],
                     blend=[0, 1, 0, 1, 0], default_image=default_outside)


def strip(directory):
    background = Image.new("RGB", SIZE, (10, 120, 40))
    for index in range(6):
        frame = background.copy()
        frame.paste((250, 20 * index, 0), (3 * index, 2 * index, 3 * index + 4, 2 * index + 3))
        frame.save(f"{directory}/frame{index + 1:02d}.png")
        with open(f"{directory}/frame{index + 1:02d}.txt", "w") as delay:
            delay.write(f"delay={index + 1}/{25 * (index % 3 + 1)}\n")


def frames(path):
    image = Image.open(path)
    outside = bool(image.info.get("default_image", False))
    print(image.info.get("loop", 0), int(outside))
    for index in range(1 if outside else 0, image.n_frames):
        image.seek(index)
        x0, y0, x1, y1 = image.info["bbox"]
        print(x1 - x0, y1 - y0, x0, y0, round(image.info["duration"]), image.dispose_op, image.blend_op)


if __name__ == "__main__":
    {"write": lambda: write(sys.argv[2], sys.argv[3] == "1"),
     "strip": lambda: strip(sys.argv[2]),
     "frames": lambda: frames(sys.argv[2])}[sys.argv[1]]()
