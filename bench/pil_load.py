"""Loads one image with Pillow, the comparison for the tool's PCX reader.

    python3 bench/pil_load.py FILE
"""
import sys

from PIL import Image

# The benchmark pictures are large on purpose, not decompression bombs.
Image.MAX_IMAGE_PIXELS = None

with Image.open(sys.argv[1]) as image:
    image.load()
    print(image.size, image.getpixel((0, 21)))
