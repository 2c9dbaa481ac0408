# Pillow's ImageCms (Little CMS underneath) as the reference of the colour
# tests.  Arguments, six per conversion: MODE WIDTH HEIGHT SAMPLES SOURCE
# DESTINATION.  MODE is RGB, L or CMYK; SAMPLES a file of raw samples;
# SOURCE and DESTINATION profile files, or "sRGB" for Little CMS's own, and
# SOURCE "plain" for CMYK converted without a profile as Pillow does
# (convert("RGB")), taken as sRGB.  SAMPLES.rgb receives the conversion at the
# perceptual intent as raw RGB samples.
import sys

from PIL import Image, ImageCms


def profile(path):
    return ImageCms.createProfile("sRGB") if path == "sRGB" else ImageCms.getOpenProfile(path)


arguments = sys.argv[1:]
for i in range(0, len(arguments), 6):
    mode, width, height, samples, source, destination = arguments[i:i + 6]
    with open(samples, "rb") as f:
        image = Image.frombytes(mode, (int(width), int(height)), f.read())
    if source == "plain":
        image, source = image.convert("RGB"), "sRGB"
    if source != "sRGB" or destination != "sRGB":
        image = ImageCms.profileToProfile(image, profile(source), profile(destination),
                                          renderingIntent=ImageCms.INTENT_PERCEPTUAL, outputMode="RGB")
    with open(samples + ".rgb", "wb") as f:
        f.write(image.tobytes())
