// The picture probe on arbitrary bytes, through a real FILE* and in memory: it must end,
// stay within the file, and agree with the readers: a file is PNG or PCX
// for the probe exactly when the reader's own test says so. (A PNG's size
// is the one the page's PNG road reads: libpng's own.)
#include "FuzzInput.h"
#include "image/CPCX.h"
#include "image/CPNG.h"
#include "search/PictureKind.h"

using namespace veltrask;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::Input input = fuzzing::OpenInput(data, size);
    ByteSource file(input.file);
    const PictureHeader header = ProbePicture(file);
    ByteSource memory(data, size);
    const PictureHeader inMemory = ProbePicture(memory);
    if (inMemory.kind != header.kind || inMemory.width != header.width || inMemory.height != header.height)
        std::abort();  // memory reads as the file does
    if ((header.width == 0) != (header.height == 0))
        std::abort();  // a size is whole or none
    if (header.kind == PictureKind::Unknown && header.width != 0)
        std::abort();
    const bool png = IsPngFile(input.file);
    if ((header.kind == PictureKind::Png) != png || (!png && (header.kind == PictureKind::Pcx) != IsPcxFile(input.file)))
        std::abort();
    std::fclose(input.file);
    fuzzing::FreeInput(input);
    return 0;
}
