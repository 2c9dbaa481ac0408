"""Animated WebPs made by webpmux, img2webp and Pillow, and Pillow's reading
of them (Pillow composes through libwebp's animation decoder, in RGBA).

  pillow_webp_animation.py write DIR         writes into DIR:
      muxed.webp     frames placed by hand with webpmux: lossy and lossless,
                     with and without alpha, offsets, both blends and both
                     disposals, durations 0 and 1, 3 plays
      encoded.webp   Pillow's encoder choosing rectangles and methods itself,
                     playing for ever
      mixed.webp     img2webp's mixed lossy and lossless frames
      still.webp     a still picture
      one_frame.webp an animation of one frame
  pillow_webp_animation.py frames FILE DIR   first line: plays frame_count;
      then one line per frame: its delay in milliseconds; and each frame's
      canvas as DIR/frameNN.rgba, red, green, blue, alpha rows top first
"""
import subprocess
import sys
from PIL import Image

CANVAS = (40, 30)


def picture(size, seed, alpha):
    """A gradient with a stripe, its alpha varying across when asked."""
    width, height = size
    image = Image.new("RGBA", size)
    image.putdata([((x * 37 + seed * 50) % 256, (y * 23 + seed * 90) % 256, (x * y + seed * 7) % 256,
                    (40 + (x * 29 + y * 13) % 216 if (x + y + seed) % 5 else 0) if alpha else 255)
                   for y in range(height) for x in range(width)])
    return image


def webp(directory, name, image, lossless):
    png = f"{directory}/{name}.png"
    image.save(png)
    out = f"{directory}/{name}.webp"
    quality = ["-lossless"] if lossless else ["-q", "80", "-exact"]
    subprocess.run(["cwebp", "-quiet", *quality, png, "-o", out], check=True)
    return out


def write(directory):
    # (size, alpha, lossless, duration, x, y, dispose background, blend)
    frames = [((40, 30), False, False, 70, 0, 0, 0, True),
              ((16, 12), True, True, 0, 4, 6, 0, True),
              ((12, 10), True, False, 1, 20, 10, 1, False),
              ((20, 16), True, True, 250, 14, 8, 1, True),
              ((10, 10), False, False, 40, 0, 0, 0, False),
              ((40, 30), True, True, 100, 0, 0, 0, True),
              ((8, 6), True, False, 30, 30, 22, 0, True)]
    command = ["webpmux"]
    for index, (size, alpha, lossless, duration, x, y, dispose, blend) in enumerate(frames):
        frame = webp(directory, f"frame{index}", picture(size, index, alpha), lossless)
        command += ["-frame", frame, f"+{duration}+{x}+{y}+{dispose}{'+b' if blend else '-b'}"]
    subprocess.run(command + ["-loop", "3", "-o", f"{directory}/muxed.webp"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["webpmux", "-frame", f"{directory}/frame1.webp", "+90", "-o", f"{directory}/one_frame.webp"],
                   check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    webp(directory, "still", picture((17, 9), 3, True), False)
    # Moving squares over a still background: the encoder crops and picks.
    pictures = []
    for index in range(6):
        image = picture(CANVAS, 0, False)
        image.paste((250, 30 * index, 0, 128 + 20 * index), (5 * index, 3 * index, 5 * index + 9, 3 * index + 7))
        pictures.append(image)
    pictures[0].save(f"{directory}/encoded.webp", save_all=True, append_images=pictures[1:], loop=0,
                     duration=[50, 0, 120, 1, 65535, 33], lossless=False, quality=70, allow_mixed=True)
    arguments = ["img2webp", "-loop", "2", "-mixed"]
    for index, image in enumerate(pictures):
        path = f"{directory}/mixed{index}.png"
        image.save(path)
        arguments += ["-d", str(10 * index + 5), path]
    subprocess.run(arguments + ["-o", f"{directory}/mixed.webp"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def frames(path, directory):
    image = Image.open(path)
    print(image.info.get("loop", 0), image.n_frames)
    for index in range(image.n_frames):
        image.seek(index)
        canvas = image.convert("RGBA")  # loads the frame, which sets its duration
        print(image.info["duration"])
        with open(f"{directory}/frame{index:02d}.rgba", "wb") as out:
            out.write(canvas.tobytes())


if __name__ == "__main__":
    {"write": lambda: write(sys.argv[2]),
     "frames": lambda: frames(sys.argv[2], sys.argv[3])}[sys.argv[1]]()
