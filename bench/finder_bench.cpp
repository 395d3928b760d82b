// The finder's cost beside libpng's: paints true-colour pictures, a
// screenshot-like one (flat panels, lines of text, the list inside a
// window's frame), random noise, and crafted rows, the hardest known for
// the finder, each a small PNG: keys whose readings are long and short by
// turns, ever-longer lists, and keys each followed by a slot of their own
// colours (every row alike, each shifted from the one above, on rows
// unlike their neighbours, or at every scale in bands), writes
// each as an RGB PNG with the tests' file writer, and times, in this
// process, libpng decoding that PNG row by row and the finder going through
// its rows.
//
//   finder_bench [RUNS] [WIDTH HEIGHT]     (defaults: 7, 3840 x 2160)
//
// Prints one line per picture: name, libpng ms, finder ms, their ratio
// (medians), and what the finder found. Built natively by bench/finder,
// and for WebAssembly, where only the finder is timed (libpng ms is 0).
#include "ScreenshotFixtures.h"
#include "search/ListFinder.h"

#ifndef FINDER_BENCH_NO_PNG
#include <png.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace veltrask;

namespace {

const std::vector<uint32_t> kList = {0x4D470101, 0x4D470102, 0x44440111, 0x12345678, 0x52455001, 0x434F0101};

// Flat panels in a few colours, rows of small two-colour glyphs on them,
// and a window whose frame holds the list 21 lines below its top.
Screenshot ScreenshotLike(uint32_t width, uint32_t height)
{
    Screenshot picture(width, height);
    std::mt19937 random(1);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.Line(y)[x] = static_cast<unsigned char>(20 + (x / 640 + y / 360) % 6);
    // Text: 6 x 10 glyphs of random strokes, in lines 14 pixels apart.
    for (uint32_t top = 40; top + 10 < height; top += 14) {
        if ((top / 14) % 9 > 5)
            continue;  // gaps between paragraphs
        for (uint32_t left = 30; left + 6 < width - 30; left += 7) {
            if (random() % 8 == 0)
                continue;  // spaces
            const uint32_t strokes = random();
            for (uint32_t dy = 0; dy < 10; ++dy)
                for (uint32_t dx = 0; dx < 6; ++dx)
                    if ((strokes >> ((dy * 3 + dx) % 32)) & 1)
                        picture.Line(top + dy)[left + dx] = static_cast<unsigned char>(dx % 3 == 2 ? 60 : 61);
        }
    }
    Screenshot window(1000, 300);
    window.PaintList(TestKey(), kList);
    const Screenshot framed = Framed(window, 1008, 330, 4, 26, 1, 30);
    for (uint32_t y = 0; y < framed.height; ++y)
        std::copy_n(framed.Line(y), framed.width, picture.Line(500 + y) + 1200);
    return picture;
}

// Every pixel a random red, green and blue.
Bytes Noise(uint32_t width, uint32_t height)
{
    std::mt19937 random(3);
    Bytes rgba(static_cast<size_t>(width) * height * 4);
    for (size_t at = 0; at < rgba.size(); at += 4) {
        const uint32_t value = random();
        rgba[at] = static_cast<unsigned char>(value);
        rgba[at + 1] = static_cast<unsigned char>(value >> 8);
        rgba[at + 2] = static_cast<unsigned char>(value >> 16);
        rgba[at + 3] = 255;
    }
    return rgba;
}

// Every pixel one of 256 random colours, at random: harder on the finder
// than noise of every colour, since sixteen neighbours often share none and
// the next pixel is often one of theirs.
Screenshot PaletteNoise(uint32_t width, uint32_t height)
{
    std::mt19937 random(2);
    Screenshot picture(width, height);
    for (Rgb& colour : picture.palette)
        colour = {static_cast<unsigned char>(random()), static_cast<unsigned char>(random()),
                  static_cast<unsigned char>(random())};
    for (unsigned char& pixel : picture.pixels)
        pixel = static_cast<unsigned char>(random());
    return picture;
}

// Wall time: WebAssembly has no CPU clock, and both builds are timed alike.
double Milliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

#ifndef FINDER_BENCH_NO_PNG
struct MemoryReader {
    const Bytes* file;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->at + count > reader->file->size())
        png_error(png, "past the end");
    std::memcpy(out, reader->file->data() + reader->at, count);
    reader->at += count;
}

// libpng alone, row by row into one row, as a reader that streams would.
double LibpngMilliseconds(const Bytes& png)
{
    png_structp reading = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reading);
    MemoryReader reader{&png, 0};
    std::vector<unsigned char> row;
    const double start = Milliseconds();
    if (setjmp(png_jmpbuf(reading))) {
        std::fputs("finder_bench: libpng failed\n", stderr);
        std::exit(1);
    }
    png_set_read_fn(reading, &reader, ReadFromMemory);
    png_read_info(reading, info);
    row.resize(png_get_rowbytes(reading, info));
    for (uint32_t y = 0; y < png_get_image_height(reading, info); ++y)
        png_read_row(reading, row.data(), nullptr);
    png_read_end(reading, nullptr);
    const double elapsed = Milliseconds() - start;
    png_destroy_read_struct(&reading, &info, nullptr);
    return elapsed;
}
#endif

double FinderMilliseconds(const Bytes& rgba, uint32_t width, std::string& found)
{
    const double start = Milliseconds();
    ListFinder finder(width);
    const uint32_t height = static_cast<uint32_t>(rgba.size() / 4 / width);
    for (uint32_t y = 0; y < height; ++y)
        finder.AddRow(&rgba[static_cast<size_t>(y) * width * 4]);
    finder.Finish();
    const double elapsed = Milliseconds() - start;
    found = finder.Found() ? "line " + std::to_string(finder.Best().line) + " pixel " +
                                 std::to_string(finder.Best().pixel) + ", " +
                                 std::to_string(finder.Best().list.grfids.size()) + " GRFIDs"
                           : "nothing";
    // What the places kept cost in copies, however often a better one turned up.
    found += "; " + std::to_string(finder.SamplesKept()) + " samples kept";
    return elapsed;
}

void Measure(const char* name, const Bytes& rgba, const Bytes& png, uint32_t width, int runs)
{
    std::vector<double> libpng, finder;
    std::string found;
    for (int run = 0; run <= runs; ++run) {  // the first is a warm-up
#ifndef FINDER_BENCH_NO_PNG
        const double decode = LibpngMilliseconds(png);
#else
        (void)png;
        const double decode = 0;
#endif
        const double find = FinderMilliseconds(rgba, width, found);
        if (run > 0) {
            libpng.push_back(decode);
            finder.push_back(find);
        }
    }
    const double decodeMedian = Median(libpng), findMedian = Median(finder);
    std::printf("%s\t%.1f\t%.1f\t%.2f\t%s\n", name, decodeMedian, findMedian,
                decodeMedian > 0 ? findMedian / decodeMedian : 0.0, found.c_str());
}

}  // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const uint32_t width = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[2])) : 3840;
    const uint32_t height = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 2160;
    if (runs < 1 || width < 1200 + 1008 || height < 500 + 330) {
        std::fputs("usage: finder_bench [RUNS] [WIDTH HEIGHT]   (at least 2208 x 830)\n", stderr);
        return 2;
    }
    PngFormat trueColour{PngFormat::Kind::Rgb, 8};
    trueColour.trueColour = true;

    const Screenshot screenshot = ScreenshotLike(width, height);
    const Screenshot paletteNoise = PaletteNoise(width, height);
    const Bytes noise = Noise(width, height);
    const Screenshot alternating = AlternatingReadings(16384, 1024);
    const Screenshot everLonger = EverLongerLists(16384, 2039);
    const Screenshot keysAndSlots = KeysAndShuffledSlots(16384, 1024);
    const Screenshot keysAndSlotsShifted = KeysAndShuffledSlots(16384, 1024, 1);
    const Screenshot keysAtEveryScale = KeysAtEveryScale(16384, 1024);
    const Screenshot keysOnUnlikeRows = KeysOnUnlikeRows(16384, 1024);
#ifndef FINDER_BENCH_NO_PNG
    Measure("screenshot-like", RgbaPixels(screenshot), PngFile(screenshot, trueColour), width, runs);
    Measure("noise", noise, RgbPngFromRgba(width, height, noise), width, runs);
    Measure("noise of 256 colours", RgbaPixels(paletteNoise), PngFile(paletteNoise, trueColour), width, runs);
    Measure("alternating readings, 16384 x 1024", RgbaPixels(alternating), PngFile(alternating, trueColour),
            alternating.width, runs);
    Measure("ever-longer lists, 16384 x 2039", RgbaPixels(everLonger), PngFile(everLonger, trueColour),
            everLonger.width, runs);
    Measure("keys and shuffled slots, 16384 x 1024", RgbaPixels(keysAndSlots), PngFile(keysAndSlots, trueColour),
            keysAndSlots.width, runs);
    Measure("keys and shuffled slots, each row shifted, 16384 x 1024", RgbaPixels(keysAndSlotsShifted),
            PngFile(keysAndSlotsShifted, trueColour), keysAndSlotsShifted.width, runs);
    Measure("keys at every scale, 16384 x 1024", RgbaPixels(keysAtEveryScale), PngFile(keysAtEveryScale, trueColour),
            keysAtEveryScale.width, runs);
    Measure("keys on rows unlike their neighbours, 16384 x 1024", RgbaPixels(keysOnUnlikeRows),
            PngFile(keysOnUnlikeRows, trueColour), keysOnUnlikeRows.width, runs);
#else
    Measure("screenshot-like", RgbaPixels(screenshot), {}, width, runs);
    Measure("noise", noise, {}, width, runs);
    Measure("noise of 256 colours", RgbaPixels(paletteNoise), {}, width, runs);
    Measure("alternating readings, 16384 x 1024", RgbaPixels(alternating), {}, alternating.width, runs);
    Measure("ever-longer lists, 16384 x 2039", RgbaPixels(everLonger), {}, everLonger.width, runs);
    Measure("keys and shuffled slots, 16384 x 1024", RgbaPixels(keysAndSlots), {}, keysAndSlots.width, runs);
    Measure("keys and shuffled slots, each row shifted, 16384 x 1024", RgbaPixels(keysAndSlotsShifted), {},
            keysAndSlotsShifted.width, runs);
    Measure("keys at every scale, 16384 x 1024", RgbaPixels(keysAtEveryScale), {}, keysAtEveryScale.width, runs);
    Measure("keys on rows unlike their neighbours, 16384 x 1024", RgbaPixels(keysOnUnlikeRows), {},
            keysOnUnlikeRows.width, runs);
#endif
    return 0;
}
