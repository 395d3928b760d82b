// The kinds of picture file the search tells apart, and the one table of
// their formats: for each, its probe, its reader of rows, its name and its
// label. Kinds are told by the file's bytes, never by its name. Adding a
// format is a file of its own (its probe and its rows) and a row in the
// table, in PictureKind.cpp.
#pragma once

#include "PictureRows.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace veltrask {

enum class PictureKind {
    Unknown,
    Png,
    Pcx,
    Jpeg,
    Bmp,
    Gif,
    WebpLossless,  // a VP8L picture, on its own, in the extended format or an animation's first frame
    WebpLossy,     // a VP8 picture, likewise
};

struct PictureHeader {
    PictureKind kind = PictureKind::Unknown;
    // What the header declares; 0 x 0 where it is damaged or cut short.
    uint32_t width = 0;
    uint32_t height = 0;
};

// A kind with its size, or with 0 x 0 where either side is 0 or beyond 32 bits.
PictureHeader SizedHeader(PictureKind kind, uint64_t width, uint64_t height);

// How the search takes a format's files.
enum class FormatRoad {
    GameKind,  // a kind the game saves: its reading of line 21 comes first (PNG, PCX)
    Searched,  // decoded and searched
    Lossy,     // refused: its compression changes colours
    Unknown,   // no picture of a kind it knows
};

struct PictureFormat {
    PictureKind kind;
    const char* name;   // as the JSON and the page name it: "png", "webp-lossless"
    const char* label;  // as words name it: "PNG", "lossless WebP"
    FormatRoad road;
    // The kind and size of a file whose first bytes are this format's (the
    // kind may be another entry's: a WebP file's picture may be lossy),
    // reading `file` from its start and leaving the position anywhere;
    // nothing for another format's. Null for a kind another entry's probe
    // tells.
    std::optional<PictureHeader> (*probe)(ByteSource& file);
    // Its rows, for the search; null where the search decodes none.
    Failure (*readRows)(ByteSource& file, const RgbaRowSink& sink);
};

// Each format's entry, defined in its own file.
extern const PictureFormat kPngFormat;
extern const PictureFormat kPcxFormat;
extern const PictureFormat kJpegFormat;
extern const PictureFormat kBmpFormat;
extern const PictureFormat kGifFormat;
extern const PictureFormat kWebpLosslessFormat;
extern const PictureFormat kWebpLossyFormat;

const PictureFormat& FormatOf(PictureKind kind);

// Reads `file` from its start (the caller keeps it and closes it; the
// position is left anywhere). The probes are asked in the console tool's
// order, PNG first, then PCX, then the kinds only the search reads.
PictureHeader ProbePicture(ByteSource& file);

// FormatOf(kind).name, or "unknown".
const char* PictureKindName(PictureKind kind);

}  // namespace veltrask
