#include "Driver.h"

#include "GrfidList.h"
#include "image/CPCX.h"
#include "image/CPNG.h"
#include "image/FileAccess.h"

#include <memory>

namespace {

constexpr const char* kBanner =
    "\n"
    "VELTRASK version 1.0\n"
    "Reads the list of GRFIDs from a game screenshot.\n"
    "Free software under the MIT licence, without any warranty.";

constexpr const char* kRule = "====================================";

constexpr const char* kUsage =
    "\nUsage:\n  \tVELTRASK Image.ext \n\tWill read a list of GRFIDs from Image.ext\n\n"
    "Image.ext: 256 color png or pcx screenshot of a game\n"
    "           showing the toolbar with grfid list.\n";

// A reader's owner releases it before destroying it, on every way out.
struct ReleaseAndDelete {
    void operator()(IIMG* image) const
    {
        image->Release();
        delete image;
    }
};
using ImageReader = std::unique_ptr<IIMG, ReleaseAndDelete>;

// The format is told by the file's first bytes alone, never by its name.
ImageReader CreateReaderFor(FILE* file)
{
    if (IsPngFile(file))
        return ImageReader(new CPNG);
    if (IsPcxFile(file))
        return ImageReader(new CPCX);
    return nullptr;
}

}  // namespace

int ExtractGrfidsFromStream(FILE* file)
{
    ImageReader image = CreateReaderFor(file);
    if (!image) {
        std::fclose(file);
        return kExitFailure;
    }
    // libpng reports on stderr: what went to stdout so far must come first.
    std::fflush(stdout);
    if (!image->LoadFromStream(file))
        return kExitFailure;
    if (image->m_height < kMinimumHeight || image->m_width < kMinimumWidth) {
        std::puts("ERROR: Screenshot size to small");
        return kExitFailure;
    }
    const unsigned char* listLine = image->GetLine(kListLineIndex);
    if (listLine != nullptr)
        std::fputs(FormatGrfidList(DecodeGrfidList(listLine, image->m_width)).c_str(), stdout);
    return kExitSuccess;
}

int RunVeltrask(int argc, const char* const argv[])
{
    std::puts(kBanner);
    std::puts(kRule);
    if (argc != 2) {
        std::puts(kUsage);
        return kExitFailure;
    }
    const char* path = argv[1];
    std::printf("Trying to open: %s\n", path);
    FILE* file = OpenForBinaryReading(path);
    if (file == nullptr || ExtractGrfidsFromStream(file) != kExitSuccess) {
        std::puts(kUsage);
        return kExitFailure;
    }
    return kExitSuccess;
}
