// Writes the screenshots the page's browser test and benchmark read, with
// fixtures.json saying what each holds: the GRFIDs as the page shows them,
// the key's 16 colours, and for pictures the console tool cannot read, where
// a search of the whole picture finds the list (line of its top row, start
// pixel, scale).
//   make_web_fixtures DIRECTORY [NAME ...]     (all of them without NAMEs)
#include "ExampleScreenshot.h"
#include "ScreenshotFixtures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace veltrask;

namespace {

struct Place {
    uint32_t line, pixel, scale;
};

struct Fixture {
    std::string name;
    std::function<Bytes()> make;
    std::vector<uint32_t> grfids;
    std::array<Rgb, kDigitKeyLength> keyColours;
    std::optional<Place> found;
};

const std::vector<uint32_t> kPaintedGrfids = {0x4D470101, 0xDEADBEEF, 0x12345678};

Screenshot Painted(uint32_t width, uint32_t height, const DigitKey& key, const std::vector<uint32_t>& grfids)
{
    Screenshot picture(width, height);
    picture.PaintList(key, grfids);
    return picture;
}

Screenshot PaintedList() { return Painted(200, 30, TestKey(), kPaintedGrfids); }

std::array<Rgb, kDigitKeyLength> KeyColours(const Palette& palette, const DigitKey& key)
{
    std::array<Rgb, kDigitKeyLength> colours;
    for (size_t digit = 0; digit < key.size(); ++digit)
        colours[digit] = palette[key[digit]];
    return colours;
}

std::array<Rgb, kDigitKeyLength> GreyKeyColours(const DigitKey& key)
{
    std::array<Rgb, kDigitKeyLength> colours;
    for (size_t digit = 0; digit < key.size(); ++digit)
        colours[digit] = {key[digit], key[digit], key[digit]};
    return colours;
}

// A 16-pixel key taken from the example's line, where its painter put it.
DigitKey KeyOf(const Screenshot& picture)
{
    DigitKey key;
    std::copy_n(picture.Line(kListLineIndex), key.size(), key.begin());
    return key;
}

PngFormat TrueColour(PngFormat::Kind kind = PngFormat::Kind::Rgb)
{
    PngFormat format;
    format.kind = kind;
    format.trueColour = true;
    return format;
}

Bytes WithPalette(const Bytes& png, const Palette& palette)
{
    return DamagedPng(png, [&palette](std::vector<PngChunk>& chunks) {
        Bytes colours;
        for (const Rgb& colour : palette)
            colours.insert(colours.end(), {colour.red, colour.green, colour.blue});
        chunks.insert(chunks.begin() + 1, MakePngChunk("PLTE", colours));
    });
}

// Empty chunks that every reader must skip: ancillary, private, safe to copy.
Bytes WithEmptyChunks(const Bytes& png, size_t count)
{
    return DamagedPng(png, [count](std::vector<PngChunk>& chunks) {
        chunks.insert(chunks.begin() + 1, count, MakePngChunk("fiLl", {}));
    });
}

// The painted list on line 22 of 40, interlaced in true colour, stored
// uncompressed in small chunks, so that the last 3000 bytes are about the
// last five odd lines: the lines above them are complete.
Bytes InterlacedRgbCut()
{
    PngFormat format = TrueColour();
    format.interlaced = true;
    format.compressionLevel = 0;
    format.imageDataChunkBytes = 1000;
    const Bytes png = PngFile(Framed(PaintedList(), 200, 40, 0, 1), format);
    return FirstBytes(png, png.size() - 3000);
}

std::vector<Fixture> Fixtures()
{
    const Screenshot example = ExampleScreenshot();
    const auto exampleKey = KeyColours(example.palette, KeyOf(example));
    const auto paintedKey = KeyColours(TestPalette(), TestKey());
    DigitKey repeatedKey = TestKey();
    repeatedKey[7] = repeatedKey[3];
    const std::vector<uint32_t> five = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};
    // A 1920-pixel line read to its end: the key and 118 slots, the last
    // slot too close to the end to be read.
    std::vector<uint32_t> longList;
    for (uint32_t i = 1; i <= 118; ++i)
        longList.push_back(0x4D470000 + i);

    return {
        // Files the console tool reads: the page shows its result alone.
        {"list.pcx", [] { return PcxFile(PaintedList()); }, kPaintedGrfids, paintedKey, {}},
        {"repeated.pcx", [=] { return PcxFile(Painted(200, 30, repeatedKey, kPaintedGrfids)); }, {}, paintedKey, {}},
        {"outside.pcx",
         [] {
             Screenshot picture = PaintedList();
             picture.Line(kListLineIndex)[kFirstSlotStart + kSlotWidth + 3 * kSampleStep] = 3;  // not a key colour
             return PcxFile(picture);
         },
         {kPaintedGrfids[0]}, paintedKey, {}},
        // The same GRFIDs in another order, for the page's comparison.
        {"list-reordered.pcx",
         [] { return PcxFile(Painted(200, 30, TestKey(), {kPaintedGrfids.rbegin(), kPaintedGrfids.rend()})); },
         {kPaintedGrfids.rbegin(), kPaintedGrfids.rend()}, paintedKey, {}},
        {"full.pcx", [=] { return PcxFile(Painted(100, 30, TestKey(), five)); }, five, paintedKey, {}},
        // libpng ignores a grey picture's PLTE chunk; so must whoever shows it.
        {"grey.png",
         [] { return WithPalette(PngFile(Painted(120, 25, TestKey(), kPaintedGrfids), {PngFormat::Kind::Grey}), TestPalette()); },
         kPaintedGrfids, GreyKeyColours(TestKey()), {}},
        {"tiny.pcx", [] { return PcxFile(Screenshot(50, 10)); }, {}, paintedKey, {}},
        // 65535 x 65535 pixels declared in a few bytes.
        {"huge.pcx", [] { return Concatenate({PcxHeader(PcxFields(65535, 65535, 65535)), {0}, PcxVgaPalette()}); }, {},
         paintedKey, {}},
        {"damaged.png", [=] { return FirstBytes(PngFile(example), 1000); }, {}, exampleKey, {}},
        {"chunks.png", [=] { return WithEmptyChunks(PngFile(example), 10000); }, ExampleGrfids(), exampleKey, {}},
        {"long-line.png", [=] { return PngFile(Painted(1920, 30, TestKey(), longList)); }, longList, paintedKey, {}},

        // Pictures only a search finds the list in.
        {"example-rgb.png", [=] { return PngFile(example, TrueColour()); }, ExampleGrfids(), exampleKey,
         Place{21, 0, 1}},
        {"example-window.png", [=] { return PngFile(Framed(example, 1920, 1080, 413, 227), TrueColour()); },
         ExampleGrfids(), exampleKey, Place{248, 413, 1}},
        // A list of one GRFID in the example's own colours: too little to
        // tell from the picture, so the search shows it only unconfirmed.
        {"short-rgb.png",
         [=] {
             Screenshot picture = example;
             PaintListLine(picture.Line(kListLineIndex), picture.width, KeyOf(example), {0x4D470101});
             return PngFile(picture, TrueColour());
         },
         {0x4D470101}, exampleKey, Place{21, 0, 1}},
        // A window capture as a 4K screen gives it, for the benchmark's paste.
        {"example-window-4k.png", [=] { return PngFile(Framed(example, 3840, 2160, 1600, 900), TrueColour()); },
         ExampleGrfids(), exampleKey, Place{921, 1600, 1}},
        {"example-2x.png", [=] { return PngFile(Framed(example, 1280, 960, 0, 0, 2), TrueColour()); }, ExampleGrfids(),
         exampleKey, Place{42, 0, 2}},
        {"window-palette.png", [=] { return PngFile(Framed(example, 700, 540, 9, 30)); }, ExampleGrfids(), exampleKey,
         Place{51, 9, 1}},
        {"framed-2x.png",
         [] {
             PngFormat format = TrueColour();
             format.srgbChunk = true;
             return PngFile(Framed(PaintedList(), 640, 400, 37, 53, 2), format);
         },
         kPaintedGrfids, paintedKey, Place{95, 37, 2}},
        {"rgb16-gamma.png",
         [] {
             PngFormat format = TrueColour();
             format.bitDepth = 16;
             format.gammaChunk = true;
             format.chromaticitiesChunk = true;
             format.transparentIndex = 7;  // the frame
             return PngFile(Framed(PaintedList(), 700, 120, 11, 7, 3), format);
         },
         kPaintedGrfids, paintedKey, Place{70, 11, 3}},
        {"rgba-icc.png",
         [] {
             PngFormat format = TrueColour(PngFormat::Kind::Rgba);
             format.alpha = 200;
             format.iccProfileChunk = true;
             return PngFile(Framed(PaintedList(), 820, 160, 3, 30, 4), format);
         },
         kPaintedGrfids, paintedKey, Place{114, 3, 4}},
        {"big.png",
         [=] {
             PngFormat format = TrueColour();
             format.compressionLevel = 1;
             return PngFile(Framed(example, 8192, 8192, 7000, 7600), format);
         },
         ExampleGrfids(), exampleKey, Place{7621, 7000, 1}},
        // Files that are not what their names say, each refused in a sentence of its own.
        {"empty.png", [] { return Bytes(); }, {}, paintedKey, {}},
        {"one-byte.png", [] { return Bytes{0x89}; }, {}, paintedKey, {}},
        {"notes.txt",
         [] {
             const std::string text = "4D470101\n";
             return Bytes(text.begin(), text.end());
         },
         {}, paintedKey, {}},
        // More pixels than the page searches, declared in a few bytes.
        {"too-large.png", [] { return PngDeclaring(PngFile(PaintedList()), 20000, 20000); }, {}, paintedKey, {}},

        // Files that once kept the page busy or its memory full: each must
        // settle at once, whatever its header claims.
        {"riff-chunk-fffffff8.webp", [] { return WebpChunkClaiming(0xFFFFFFF8); }, {}, paintedKey, {}},
        {"riff-chunk-ffffff00.webp", [] { return WebpChunkClaiming(0xFFFFFF00); }, {}, paintedKey, {}},
        // The search's pixel limit exactly, interlaced, cut after its header.
        {"interlaced-16384x8192-cut.png", [] { return PngCutAfterZeroRows(16384, 8192, true, 1); }, {}, paintedKey,
         {}},
        {"one-colour-20000x8000.gif", [] { return OneColourGif(20000, 8000); }, {}, paintedKey, {}},
        {"one-colour-16000x8000.gif", [] { return OneColourGif(16000, 8000); }, {}, paintedKey, {}},
        {"one-colour-rle8-16000x8000.bmp",
         [] {
             return BmpFile(16000, 8000, [](uint32_t, unsigned char* row) { std::fill_n(row, 16000, 7); },
                            TestPalette(), {false, true});
         },
         {}, paintedKey, {}},
        // Cut in its last pass, which brings the odd lines: the even lines,
        // the list's among them, were complete, and so are the lines above
        // the cut.
        {"interlaced-rgb-cut.png", [] { return InterlacedRgbCut(); }, kPaintedGrfids, paintedKey, Place{22, 0, 1}},
        // A lossless picture (one colour, no list) after a 2 MiB colour profile.
        {"lossless-icc.webp",
         [] {
             return WebpFile({RiffChunk("VP8X", WebpCanvas(300, 200, kWebpHasColourProfile)),
                              RiffChunk("ICCP", SwappedPrimariesProfile(2 << 20)),
                              RiffChunk("VP8L", OneColourLosslessWebp(300, 200, {10, 200, 30}))});
         },
         {}, paintedKey, {}},
    };
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

std::string Json(const Fixture& fixture)
{
    std::string json = "{\"grfids\": [";
    for (size_t i = 0; i < fixture.grfids.size(); ++i)
        json += (i ? ", \"" : "\"") + Hex(fixture.grfids[i]) + "\"";
    json += "], \"key\": [";
    for (size_t i = 0; i < fixture.keyColours.size(); ++i) {
        const Rgb& colour = fixture.keyColours[i];
        json += (i ? ", [" : "[") + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
                std::to_string(colour.blue) + "]";
    }
    json += "]";
    if (fixture.found)
        json += ", \"found\": {\"line\": " + std::to_string(fixture.found->line) + ", \"pixel\": " +
                std::to_string(fixture.found->pixel) + ", \"scale\": " + std::to_string(fixture.found->scale) + "}";
    return json + "}";
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_web_fixtures DIRECTORY [NAME ...]\n");
        return 2;
    }
    const std::string directory = argv[1];
    const std::vector<std::string> wanted(argv + 2, argv + argc);
    const std::vector<Fixture> fixtures = Fixtures();
    std::string manifest = "{\n";
    size_t written = 0;
    for (const Fixture& fixture : fixtures) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), fixture.name) == wanted.end())
            continue;
        WriteBytes(directory + "/" + fixture.name, fixture.make());
        manifest += std::string(written++ ? ",\n" : "") + "  \"" + fixture.name + "\": " + Json(fixture);
    }
    if (written != (wanted.empty() ? fixtures.size() : wanted.size())) {
        std::fprintf(stderr, "make_web_fixtures: unknown name among the ones asked for\n");
        return 2;
    }
    manifest += "\n}\n";
    WriteBytes(directory + "/fixtures.json", Bytes(manifest.begin(), manifest.end()));
    return 0;
}
