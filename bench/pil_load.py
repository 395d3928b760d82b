"""Loads images with Pillow, a script author's way to decode them: the
comparison for the tool's PCX reader and for veltrask-find.

    python3 bench/pil_load.py FILE...

A file Pillow cannot load is passed over with a line on standard error.
"""
import sys

from PIL import Image

# The benchmark pictures are large on purpose, not decompression bombs.
Image.MAX_IMAGE_PIXELS = None

for path in sys.argv[1:]:
    try:
        with Image.open(path) as image:
            image.load()
            print(image.size, image.getpixel((0, min(21, image.size[1] - 1))))
    except Exception as error:  # a damaged file of the sets, say
        print(f"{path}: {error}", file=sys.stderr)
