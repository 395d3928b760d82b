// The kinds of picture file the tool and its page tell apart, and the size
// each one's header declares: told by the file's bytes, never by its name,
// and read by seeking through the file, so that a large colour profile or
// camera data before the picture's header is no obstacle. For the page,
// which must know a picture's size before the browser decodes it.
#pragma once

#include <cstdint>
#include <cstdio>

enum class PictureKind {
    Unknown,
    Png,
    Pcx,
    Jpeg,
    Bmp,
    Gif,
    WebpLossless,  // a VP8L picture, on its own or in the extended format
    WebpLossy,     // a VP8 picture, likewise
};

struct PictureHeader {
    PictureKind kind = PictureKind::Unknown;
    // What the header declares; 0 x 0 where it is damaged or cut short.
    uint32_t width = 0;
    uint32_t height = 0;
};

// Reads `file` from its start (the caller keeps it and closes it; the
// position is left anywhere). Checked in the console tool's order, PNG
// first, then PCX, then the kinds only the page reads. An animated WebP
// file is of its first frame's kind, with the canvas's size.
PictureHeader ProbePicture(FILE* file);

// "png", "pcx", "jpeg", "bmp", "gif", "webp-lossless", "webp-lossy" or "unknown".
const char* PictureKindName(PictureKind kind);
