// The finder on real pictures, which nobody here painted:
//
//   real_pictures search LIST          every PNG or GIF named in LIST (a path a line)
//   real_pictures paint LIST N SEED    N lists painted into pictures of LIST
//   real_pictures line21 LIST SEED     line 21 of every picture of LIST of the game's kind
//
// `search` prints a line per picture: path, width, height, milliseconds to
// decode it alone and to search the decoded rows, what the search reported
// (every report there is a false one) and the place it kept unconfirmed.
// `paint` paints a list into a picture chosen at random, at a random place,
// and prints a line per list: whether the search found it where it was
// painted, with its GRFIDs (up to the cut for a cut one), or kept it there
// unconfirmed ("unconfirmed"), the picture, how the list was painted, the
// evidence the painted place holds, what the search reported and the place
// it kept unconfirmed.
// `line21` takes the PNG pictures of the game's kind (8-bit palette or
// grey) and prints, for each, how the game's reading of line 21 is
// answered as the picture is ("as-is", only where it decodes to GRFIDs: none
// of these the game painted), and once a list is painted there as the game
// paints it, in 16 indexes of the picture's palette ("painted"): the
// answer's kind, its evidence and the GRFIDs painted.
#include "ScreenshotFixtures.h"
#include "search/FindList.h"
#include "search/PngFormat.h"

#include <png.h>
#include "search/ListFinder.h"
#include "search/PictureRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace veltrask;

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    Bytes rgba;
};

double Milliseconds()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Decodes `path`, into `picture` when given; false for a file the page's
// search would not take whole.
bool Decode(const std::string& path, Picture* picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    uint32_t width = 0, y = 0;
    const RgbaRowSink sink{
        [&](uint32_t w, uint32_t h) {
            width = w;
            if (picture != nullptr) {
                picture->width = w;
                picture->height = h;
                picture->rgba.reserve(static_cast<size_t>(w) * h * 4);
            }
            return static_cast<uint64_t>(w) * h <= (uint64_t{1} << 27);
        },
        [&](const unsigned char* rgba) {
            if (picture != nullptr)
                picture->rgba.insert(picture->rgba.end(), rgba, rgba + static_cast<size_t>(width) * 4);
            ++y;
        },
    };
    // GIF as the search reads it, every other file as PNG.
    char signature[4] = {};
    const bool gif = std::fread(signature, 1, 4, file) == 4 && std::memcmp(signature, "GIF8", 4) == 0;
    std::rewind(file);
    ByteSource source(file);
    const Failure result = gif ? ReadGifRows(source, sink) : ReadPngRows(source, sink);
    std::fclose(file);
    if (picture != nullptr)
        picture->height = y;
    return result == Failure::None && y > 0;
}

std::string Describe(const FoundList& place)
{
    std::string text = "line " + std::to_string(place.line) + " pixel " + std::to_string(place.pixel) + " scale " +
                       std::to_string(place.scale) + " evidence " + std::to_string(place.evidence) + " grfids";
    char entry[16];
    for (size_t i = 0; i < place.list.grfids.size() && i < 8; ++i) {
        std::snprintf(entry, sizeof entry, " %X", place.list.grfids[i]);
        text += entry;
    }
    if (place.list.grfids.size() > 8)
        text += " ... (" + std::to_string(place.list.grfids.size()) + ")";
    const char* ends[] = {"zero-slot", "line-end", "repeated-colour", "cut"};
    return text + ", " + ends[static_cast<int>(place.list.outcome)];
}

// What the search reported, and the place it kept unconfirmed: "none" for either.
std::string Describe(const ListFinder& finder)
{
    return (finder.Found() ? Describe(finder.Best()) : "none") + "\t" +
           (finder.HasUnconfirmed() ? Describe(finder.Unconfirmed()) : "none");
}

std::vector<std::string> ReadList(const char* path)
{
    std::ifstream in(path);
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            paths.push_back(line);
    return paths;
}

// The finder over a decoded picture, as the page runs it.
void SearchPicture(const Picture& picture, ListFinder& finder)
{
    for (uint32_t y = 0; y < picture.height; ++y)
        finder.AddRow(&picture.rgba[static_cast<size_t>(y) * picture.width * 4]);
    finder.Finish();
}

int32_t WeighAt(const Picture& p, uint32_t line, uint32_t pixel, uint32_t scale, const Bytes& digits,
                const GrfidList& list)
{
    const auto row = [&](uint32_t y) {
        return reinterpret_cast<const ListFinder::Colour*>(&p.rgba[static_cast<size_t>(y) * p.width * 4]);
    };
    return ListFinder::Weigh(line > 0 ? row(line - 1) : nullptr, row(line),
                             line + scale < p.height ? row(line + scale) : nullptr, p.width, pixel, scale,
                             digits.data(), list);
}

int Search(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const double start = Milliseconds();
        if (!Decode(path, nullptr))
            continue;
        const double decode = Milliseconds() - start;
        Picture picture;
        Decode(path, &picture);
        const double searchStart = Milliseconds();
        ListFinder finder(picture.width);
        SearchPicture(picture, finder);
        const double search = Milliseconds() - searchStart;
        std::printf("%s\t%u\t%u\t%.3f\t%.3f\t%s\n", path.c_str(), picture.width, picture.height, decode, search,
                    Describe(finder).c_str());
    }
    return 0;
}

// One list painted into a picture, and what a search must report for it.
struct PaintedList {
    std::string keyKind, ending, oddPixels;
    uint32_t line = 0, pixel = 0, scale = 1;
    std::vector<uint32_t> grfids;  // as painted
    Bytes digits;                  // the line as painted, as digits of its key
    GrfidList expected;            // those decoded
};

using Random = std::mt19937_64;

uint32_t Below(Random& random, uint32_t n) { return static_cast<uint32_t>(random() % n); }

uint32_t PixelAt(const Picture& picture, uint32_t x, uint32_t y)
{
    uint32_t colour;
    std::memcpy(&colour, &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4], 4);
    return colour;
}

void SetPixel(Picture& picture, uint32_t x, uint32_t y, uint32_t colour)
{
    std::memcpy(&picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4], &colour, 4);
}

uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                    static_cast<unsigned char>(blue), 255};
    uint32_t colour;
    std::memcpy(&colour, bytes, 4);
    return colour;
}

uint32_t Channel(uint32_t colour, uint32_t channel) { return (colour >> (8 * channel)) & 0xFF; }

// The picture drawn in a palette of 256 of its own colours, as a game draws
// its pictures in its palette: the colours of 256 pixels at random, each
// pixel turned into the nearest of them. Returns the palette.
std::vector<uint32_t> DrawInAPalette(Picture& picture, Random& random)
{
    std::vector<uint32_t> palette;
    for (int tries = 0; palette.size() < 256 && tries < 100000; ++tries) {
        const uint32_t colour = PixelAt(picture, Below(random, picture.width), Below(random, picture.height));
        if (std::find(palette.begin(), palette.end(), colour) == palette.end())
            palette.push_back(colour);
    }
    // Nearest by the sum of squared channel differences, alpha included;
    // looked up once per colour of 5 bits a channel.
    std::vector<int32_t> nearest(size_t{1} << 20, -1);
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint32_t colour = PixelAt(picture, x, y);
            uint32_t cell = 0;
            for (uint32_t channel = 0; channel < 4; ++channel)
                cell = cell << 5 | Channel(colour, channel) >> 3;
            if (nearest[cell] < 0) {
                uint64_t best = UINT64_MAX;
                for (size_t i = 0; i < palette.size(); ++i) {
                    uint64_t distance = 0;
                    for (uint32_t channel = 0; channel < 4; ++channel) {
                        const int64_t d = int64_t{Channel(colour, channel)} - Channel(palette[i], channel);
                        distance += static_cast<uint64_t>(d * d);
                    }
                    if (distance < best) {
                        best = distance;
                        nearest[cell] = static_cast<int32_t>(i);
                    }
                }
            }
            SetPixel(picture, x, y, palette[static_cast<size_t>(nearest[cell])]);
        }
    return palette;
}

// Sixteen different colours: at random, a ramp of one hue's shades as a
// game's palette has them, taken from the picture's own pixels, or from a
// palette of 256 of them the picture is then drawn in ("palette").
std::vector<uint32_t> KeyColours(Picture& picture, Random& random, std::string& kind)
{
    std::vector<uint32_t> key;
    const uint32_t choice = Below(random, 4);
    const auto add = [&key](uint32_t colour) {
        if (std::find(key.begin(), key.end(), colour) == key.end())
            key.push_back(colour);
    };
    if (choice == 0) {
        kind = "random";
        while (key.size() < kDigitKeyLength)
            add(Opaque(Below(random, 256), Below(random, 256), Below(random, 256)));
    } else if (choice == 1) {
        kind = "ramp";
        const double hue[3] = {0.2 + 0.8 * (random() % 1000) / 1000.0, 0.2 + 0.8 * (random() % 1000) / 1000.0,
                               0.2 + 0.8 * (random() % 1000) / 1000.0};
        for (uint32_t shade = 0; shade < kDigitKeyLength; ++shade) {
            const double light = 20 + 14.0 * shade;
            add(Opaque(static_cast<uint32_t>(light * hue[0]), static_cast<uint32_t>(light * hue[1]),
                       static_cast<uint32_t>(light * hue[2])));
        }
        if (key.size() < kDigitKeyLength)
            return KeyColours(picture, random, kind);
        if (random() % 2)
            std::reverse(key.begin(), key.end());
    } else if (choice == 2) {
        kind = "picture";
        for (int tries = 0; key.size() < kDigitKeyLength && tries < 100000; ++tries)
            add(PixelAt(picture, Below(random, picture.width), Below(random, picture.height)));
        if (key.size() < kDigitKeyLength)
            return KeyColours(picture, random, kind);
    } else {
        kind = "palette";
        std::vector<uint32_t> palette = DrawInAPalette(picture, random);
        if (palette.size() < kDigitKeyLength)
            return KeyColours(picture, random, kind);
        std::shuffle(palette.begin(), palette.end(), random);
        key.assign(palette.begin(), palette.begin() + kDigitKeyLength);
    }
    return key;
}

uint32_t RandomGrfid(Random& random)
{
    switch (Below(random, 8)) {
    case 0: return 1 + Below(random, 0xFF);                            // two digits at most
    case 1: return (1 + Below(random, 15)) << (4 * Below(random, 8));  // one digit
    default: {
        uint32_t value = 0;
        while (value == 0)
            value = static_cast<uint32_t>(random());
        return value;
    }
    }
}

// A mouse pointer of a colour outside the key, its tip at (x, y): an arrow
// 12 pixels wide and 19 high with a dark outline, as screen captures show it.
void PaintPointer(Picture& picture, uint32_t x, uint32_t y, uint32_t fill, uint32_t outline)
{
    for (uint32_t dy = 0; dy < 19 && y + dy < picture.height; ++dy) {
        const uint32_t width = dy < 12 ? dy + 1 : 12 - (dy - 12);
        for (uint32_t dx = 0; dx < width && x + dx < picture.width; ++dx)
            SetPixel(picture, x + dx, y + dy, dx == 0 || dx + 1 == width ? outline : fill);
    }
}

// Paints a list into `picture`, at a place where it fits; false when the
// picture is too small for any.
bool PaintList(Picture& picture, Random& random, PaintedList& painted)
{
    std::vector<uint32_t> key = KeyColours(picture, random, painted.keyKind);
    painted.scale = 1 + Below(random, ListFinder::kLargestScale);
    const uint32_t scale = painted.scale;
    const uint32_t samplesAcross = picture.width / scale;
    if (picture.height < scale || samplesAcross < kFirstSlotStart + 3 * kSlotWidth + 1)
        return false;
    const uint32_t ending = Below(random, 3);
    painted.ending = ending == 0 ? "zero-slot" : ending == 1 ? "edge" : "pointer";
    // Room for the key, the GRFIDs, an all-zero slot and a sample after it.
    const uint32_t room = (samplesAcross - kFirstSlotStart - 1) / kSlotWidth - 1;
    const uint32_t count = std::min(1 + Below(random, 40), room) + (ending == 2 ? 1 : 0);
    while (painted.grfids.size() < std::min(count, room)) {
        const uint32_t grfid = RandomGrfid(random);
        if (std::find(painted.grfids.begin(), painted.grfids.end(), grfid) == painted.grfids.end())
            painted.grfids.push_back(grfid);
    }
    const uint32_t listSamples = kFirstSlotStart + kSlotWidth * static_cast<uint32_t>(painted.grfids.size());
    uint32_t samples;  // from the key's first to the line's end
    if (ending == 1) {
        samples = listSamples + 1 + Below(random, kSlotWidth);
    } else {
        samples = listSamples + kSlotWidth + 1 + Below(random, samplesAcross - listSamples - kSlotWidth);
    }
    painted.pixel = picture.width - scale * samples - (ending == 1 ? Below(random, scale) : 0) -
                    (ending == 1 ? 0 : Below(random, picture.width - scale * samples + 1));
    painted.line = Below(random, picture.height - scale + 1);

    // The line as the writer paints it: digits 0 to 15, 16 for the odd
    // pixels, 17 where the picture shows through.
    constexpr unsigned char kOdd = kDigitKeyLength, kPicture = kDigitKeyLength + 1;
    std::vector<unsigned char> line(samples, kPicture);
    DigitKey digits;
    for (uint32_t digit = 0; digit < kDigitKeyLength; ++digit)
        digits[digit] = static_cast<unsigned char>(digit);
    PaintListLine(line.data(), samples, digits, painted.grfids, kOdd);
    const bool oddLikeDigit = random() % 2;
    painted.oddPixels = oddLikeDigit ? "like-digit" : "picture";
    for (uint32_t sample = 0; sample < samples; ++sample) {
        for (uint32_t dy = 0; dy < scale; ++dy)
            for (uint32_t dx = 0; dx < scale; ++dx) {
                const uint32_t x = painted.pixel + scale * sample + dx, y = painted.line + dy;
                if (line[sample] < kOdd)
                    SetPixel(picture, x, y, key[line[sample]]);
                else if (line[sample] == kOdd && oddLikeDigit)
                    SetPixel(picture, x, y, key[line[sample - 1]]);
            }
    }
    if (ending == 2) {
        // The pointer's tip on a slot after the first, on the line or above it.
        uint32_t fill = Opaque(250, 250, 250), outline = Opaque(5, 5, 5);
        while (std::find(key.begin(), key.end(), fill) != key.end())
            fill = Opaque(Below(random, 256), Below(random, 256), Below(random, 256));
        while (std::find(key.begin(), key.end(), outline) != key.end() || outline == fill)
            outline = Opaque(Below(random, 256), Below(random, 256), Below(random, 256));
        const uint32_t slot = 1 + Below(random, static_cast<uint32_t>(painted.grfids.size()) - 1);
        const uint32_t tipSample = kFirstSlotStart + kSlotWidth * slot + Below(random, kSlotWidth);
        const uint32_t rise = std::min(painted.line, Below(random, 8));
        PaintPointer(picture, painted.pixel + scale * tipSample, painted.line - rise, fill, outline);
    }
    // What the line holds now, decoded with the key: the list up to the pointer.
    painted.digits.resize(samples);
    for (uint32_t sample = 0; sample < samples; ++sample) {
        const uint32_t colour = PixelAt(picture, painted.pixel + scale * sample, painted.line);
        painted.digits[sample] = static_cast<unsigned char>(std::find(key.begin(), key.end(), colour) - key.begin());
    }
    DecodeGrfidList(painted.digits.data(), samples, painted.expected, SlotRoom::SamplesOnLine);
    return !painted.expected.grfids.empty();
}

int Paint(const std::vector<std::string>& paths, uint32_t count, uint64_t seed)
{
    Random random(seed);
    uint32_t painted = 0;
    for (uint32_t tries = 0; painted < count && tries < count * 20; ++tries) {
        const std::string& path = paths[Below(random, static_cast<uint32_t>(paths.size()))];
        Picture picture;
        if (!Decode(path, &picture))
            continue;
        PaintedList list;
        if (!PaintList(picture, random, list))
            continue;
        ++painted;
        ListFinder finder(picture.width);
        SearchPicture(picture, finder);
        const auto isThePaintedList = [&list](const FoundList& place) {
            return place.line == list.line && place.pixel == list.pixel && place.scale == list.scale &&
                   place.list.grfids == list.expected.grfids && place.list.outcome == list.expected.outcome;
        };
        const char* result = finder.Found() && isThePaintedList(finder.Best()) ? "found"
                             : finder.HasUnconfirmed() && isThePaintedList(finder.Unconfirmed()) ? "unconfirmed"
                                                                                               : "missed";
        const int32_t evidence = WeighAt(picture, list.line, list.pixel, list.scale, list.digits, list.expected);
        std::printf("%s\t%s\t%s\t%s\t%s\t%u\t%zu\t%d\t%s\n", result, path.c_str(),
                    list.keyKind.c_str(), list.ending.c_str(), list.oddPixels.c_str(), list.scale,
                    list.expected.grfids.size(), evidence, Describe(finder).c_str());
    }
    return painted == count ? 0 : 1;
}

// A PNG of the game's kind as its indexes and palette; false for any other.
bool DecodeIndexes(const std::string& path, Screenshot& picture)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool gameKind = false;
    uint32_t y = 0;
    const PngRowReader reader{
        [&](const PngRowFormat& format, const PngTransparency&) {
            gameKind = format.bitDepth == 8 && format.channels == 1 && format.width >= kMinimumWidth &&
                       format.height >= kMinimumHeight && uint64_t{format.width} * format.height <= (1u << 26);
            if (!gameKind)
                return false;
            picture = Screenshot(format.width, format.height);
            for (unsigned i = 0; i < 256; ++i)
                picture.palette[i] = {format.palette[3 * i], format.palette[3 * i + 1], format.palette[3 * i + 2]};
            if (format.colourType != PNG_COLOR_TYPE_PALETTE)
                for (unsigned i = 0; i < 256; ++i)
                    picture.palette[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                          static_cast<unsigned char>(i)};
            return true;
        },
        [&](uint32_t row, const unsigned char* indexes) {
            std::memcpy(picture.Line(row), indexes, picture.width);
            y = row + 1;
            return true;
        }};
    ByteSource source(file);
    const PngRowsRead read = DecodePngRows(source, reader);
    std::fclose(file);
    return gameKind && read.failure == Failure::None && y == picture.height;
}

int Line21(const std::vector<std::string>& paths, uint64_t seed)
{
    Random random(seed);
    for (const std::string& path : paths) {
        Screenshot picture(1, 1);
        if (!DecodeIndexes(path, picture))
            continue;
        const ListAnswer asIs = FindListInFile(path.c_str());
        if (asIs.lineRead && !asIs.line21.list.grfids.empty())
            std::printf("as-is\t%s\t%s\t%d\t%zu\n", path.c_str(), AnswerKindName(asIs.kind), asIs.evidence,
                        asIs.line21.list.grfids.size());
        // The game's key: 16 indexes of different colours (a palette often
        // holds one colour at many indexes); its GRFIDs, as many as fit.
        std::vector<unsigned char> indexes(256);
        for (unsigned i = 0; i < 256; ++i)
            indexes[i] = static_cast<unsigned char>(i);
        std::shuffle(indexes.begin(), indexes.end(), random);
        DigitKey key;
        uint32_t keyed = 0;
        for (const unsigned char index : indexes) {
            const Rgb& colour = picture.palette[index];
            const auto sameColour = [&](unsigned char other) {
                const Rgb& c = picture.palette[other];
                return c.red == colour.red && c.green == colour.green && c.blue == colour.blue;
            };
            if (keyed < kDigitKeyLength && std::none_of(key.begin(), key.begin() + keyed, sameColour))
                key[keyed++] = index;
        }
        if (keyed < kDigitKeyLength)
            continue;
        const uint32_t room = (picture.width - kFirstSlotStart - 1) / kSlotWidth - 1;
        std::vector<uint32_t> grfids;
        while (grfids.size() < std::min<uint32_t>(1 + Below(random, 40), room))
            grfids.push_back(RandomGrfid(random));
        picture.PaintList(key, grfids);
        const Bytes png = PngFile(picture);
        const ListAnswer painted = FindListInMemory(png.data(), png.size());
        std::printf("painted\t%s\t%s\t%d\t%zu\n", path.c_str(), AnswerKindName(painted.kind), painted.evidence,
                    grfids.size());
    }
    return 0;
}

}  // namespace


int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "search") == 0)
        return Search(ReadList(argv[2]));
    if (argc >= 5 && std::strcmp(argv[1], "paint") == 0)
        return Paint(ReadList(argv[2]), static_cast<uint32_t>(std::atoi(argv[3])), std::strtoull(argv[4], nullptr, 10));
    if (argc >= 4 && std::strcmp(argv[1], "line21") == 0)
        return Line21(ReadList(argv[2]), std::strtoull(argv[3], nullptr, 10));
    std::fputs("usage: real_pictures search LIST | paint LIST N SEED | line21 LIST SEED\n", stderr);
    return 2;
}
