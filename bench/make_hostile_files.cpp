// Writes the small files that once cost the tool gigabytes or seconds, for
// bench/hostile to measure.
//
//   make_hostile_files OUT-DIRECTORY
//
// Each is a few hundred bytes to a few hundred kilobytes. Prints a line per
// file: its name, its size in bytes and the number of lines it declares.

#include "ScreenshotFixtures.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

struct HostileFile {
    const char* name;
    uint32_t lines;  // as the header declares them
    Bytes (*make)();
};

Screenshot Painted(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), {0x4D470101, 0x12345678});
    return picture;
}

// A header declaring 65536 lines of 65535 bytes, a few codes, and the palette.
Bytes PcxWithFewCodes(uint32_t width, const Bytes& codes)
{
    return Concatenate({PcxHeader(PcxFields(width, 65536, 0xFFFF)), codes, PcxVgaPalette()});
}

const HostileFile kFiles[] = {
    {"pcx-65535x65536-four-bytes.pcx", 65536, [] { return PcxWithFewCodes(65535, {0xC5, 0x07, 0x20, 0x21}); }},
    {"pcx-100x65536-three-bytes.pcx", 65536, [] { return PcxWithFewCodes(100, {0xC5, 0x07, 0x20}); }},
    {"png-text-claiming-2gib.png", 480,
     [] { return PngWithChunkClaiming(PngFile(Painted(640, 480)), "tEXt", 0x7FFFFFFF); }},
    {"png-16bit-rgba-6000x6000-zeros.png", 6000,
     [] { return ZeroPng(6000, 6000, {PngFormat::Kind::Rgba, 16, false}); }},
    {"png-rgb-8000x8000-zeros.png", 8000, [] { return ZeroPng(8000, 8000, {PngFormat::Kind::Rgb, 8, false}); }},
    // libpng's own row buffers are 8 MB each for one such row.
    {"png-16bit-rgba-1000000x1-zeros.png", 1,
     [] { return ZeroPng(1000000, 1, {PngFormat::Kind::Rgba, 16, false}); }},
    // Every eighth line gets an eighth of its pixels from each first-pass row.
    {"png-interlaced-1000000x1000000-3000-rows.png", 1000000,
     [] { return PngCutAfterZeroRows(1000000, 1000000, true, 3000); }},
    // The most lines libpng allows, of one pixel each.
    {"png-1x1000000-zeros.png", 1000000, [] { return ZeroPng(1, 1000000); }},
    {"png-interlaced-1x1000000-zeros.png", 1000000,
     [] { return ZeroPng(1, 1000000, {PngFormat::Kind::Palette, 8, true}); }},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_files OUT-DIRECTORY\n");
        return 2;
    }
    try {
        for (const HostileFile& file : kFiles) {
            const Bytes bytes = file.make();
            WriteBytes(std::string(argv[1]) + "/" + file.name, bytes);
            std::printf("%s\t%zu\t%u\n", file.name, bytes.size(), static_cast<unsigned>(file.lines));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_hostile_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
