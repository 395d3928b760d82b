// Paints the bundled example screenshot as PCX and PNG.
//   make_examples DIRECTORY
#include "ExampleScreenshot.h"

#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples DIRECTORY\n");
        return 2;
    }
    const std::string directory = argv[1];
    const Screenshot picture = ExampleScreenshot();
    WriteBytes(directory + "/screenshot.pcx", PcxFile(picture));
    WriteBytes(directory + "/screenshot.png", PngFile(picture));
    return 0;
}
