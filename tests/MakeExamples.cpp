// Paints the bundled example screenshot: a toolbar, the GRFID list on its
// line, and a tiled map below, as a game would show them.
//   make_examples DIRECTORY
#include "ScreenshotFixtures.h"

#include <cstdio>
#include <string>

namespace {

// Sixteen families of sixteen shades; the brightest shade of each family
// is one digit's colour.
DigitKey ExampleKey()
{
    DigitKey key;
    for (unsigned digit = 0; digit < key.size(); ++digit)
        key[digit] = static_cast<unsigned char>(16 * digit + 15);
    return key;
}

Screenshot PaintExample()
{
    Screenshot picture(640, 480);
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
    picture.PaintList(ExampleKey(),
                      {0x4D470101, 0x4D470102, 0x44440111, 0x12345678, 0x52455001, 0x434F0101, 0x00000042});
    return picture;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples DIRECTORY\n");
        return 2;
    }
    const std::string directory = argv[1];
    const Screenshot picture = PaintExample();
    WriteBytes(directory + "/screenshot.pcx", PcxFile(picture));
    return 0;
}
