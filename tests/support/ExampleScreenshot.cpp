/*
 * Paints a 640 by 480 picture from fixed data, with no file or randomness, so repeated calls give
 * equal pixels. The background goes down first and the list is painted over it, since the loop
 * writes whole rows and would erase the list. A repaint starts from a fresh copy, reads the
 * sixteen key colours back off the list line and writes the new slots with them.
 */
#include "ExampleScreenshot.h"

#include <algorithm>

using namespace veltrask;

namespace {

// Sixteen families of sixteen shades; the brightest shade of each family
// is one digit's colour.
DigitKey ExampleKey()
{
    DigitKey key;
    for (unsigned digit = 0; digit < key.size(); ++digit)
        key[digit] = static_cast<unsigned char>(16 * digit + 15);
    // Digit 0 gets index 15 and digit 15 gets 255. The map below uses indexes 84 to 88, so no key
    // colour appears in it.
    return key;
}

// Family 0 is grey, family 5 green; shade 15 is the family's full colour.
Palette ExamplePalette()
{
    const Rgb families[16] = {{255, 255, 255}, {255, 40, 40}, {255, 160, 40}, {255, 255, 60},
                              {160, 255, 60}, {70, 200, 70}, {60, 255, 200}, {60, 200, 255},
                              {60, 110, 255}, {140, 70, 255}, {220, 70, 255}, {255, 70, 180},
                              {170, 120, 80}, {120, 120, 60}, {90, 150, 150}, {200, 200, 230}};
    Palette palette;
    for (unsigned i = 0; i < palette.size(); ++i) {
        const Rgb& full = families[i / 16];
        const unsigned shade = i % 16 + 1;
        palette[i] = {static_cast<unsigned char>(full.red * shade / 16),
                      static_cast<unsigned char>(full.green * shade / 16),
                      static_cast<unsigned char>(full.blue * shade / 16)};
    }
    return palette;
}

}  // namespace

std::vector<uint32_t> ExampleGrfids()
{
    return {0x4D470101, 0x4D470102, 0x44440111, 0x12345678, 0x52455001, 0x434F0101, 0x00000042};
}

Screenshot ExampleScreenshot()
{
    Screenshot picture(640, 480);
    picture.palette = ExamplePalette();
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            unsigned char colour;
            if (y < 22)
                colour = (y == 0 || y == 19) ? 4 : 8;  // grey toolbar with a frame
            else
                colour = static_cast<unsigned char>(16 * 5 + 4 + ((x / 32 + y / 16) % 2) * 3 + (x % 32 == 0 || y % 16 == 0));
            picture.Line(y)[x] = colour;
        }
    }
    picture.PaintList(ExampleKey(), ExampleGrfids());
    return picture;
}

Screenshot ExampleRepainted(const std::vector<uint32_t>& grfids)
{
    Screenshot picture = ExampleScreenshot();
    unsigned char* line = picture.Line(kListLineIndex);
    DigitKey key;
    std::copy_n(line, key.size(), key.begin());
    // Slots beyond the new list and its zero slot keep the old pixels, so a shorter list leaves
    // part of the former one behind the terminator.
    PaintListLine(line, picture.width, key, grfids);
    return picture;
}
