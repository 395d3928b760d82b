#include "Driver.h"

#include "list/GrfidList.h"
#include "image/CPCX.h"
#include "image/CPNG.h"
#include "image/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kBanner =
    "\n"
    "VELTRASK version " VELTRASK_VERSION "\n"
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

int firstOutputError = 0;
bool outputFailureReported = false;

void NoteOutputFailure()
{
    if (firstOutputError == 0 && std::ferror(stdout) && errno != 0)
        firstOutputError = errno;
}

// Some C libraries (Windows') write within each call instead of at the
// flush, and the reason of a failure is only known right after it.
void Print(const std::string& text)
{
    errno = 0;
    std::fputs(text.c_str(), stdout);
    NoteOutputFailure();
}

void PrintLine(const char* line) { Print(std::string(line) + "\n"); }

// The format is told by the file's first bytes alone, never by its name.
ImageReader CreateReaderFor(FILE* file)
{
    if (IsPngFile(file))
        return ImageReader(new CPNG);
    if (IsPcxFile(file))
        return ImageReader(new CPCX);
    return nullptr;
}

LineReading ReadingAfter(IIMG::Failure failure)
{
    switch (failure) {
    case IIMG::Failure::NotThisKind: return LineReading::NotGameKind;
    case IIMG::Failure::UnsupportedKind: return LineReading::UnsupportedKind;
    case IIMG::Failure::ReadFailed: return LineReading::ReadFailed;
    case IIMG::Failure::OutOfMemory: return LineReading::OutOfMemory;
    case IIMG::Failure::None:
    case IIMG::Failure::Damaged: break;
    }
    return LineReading::Damaged;
}

}  // namespace

int ExtractGrfidsFromStream(FILE* file, const ListLineObserver& observer)
{
    errno = 0;  // so that a failed read in the probes leaves its own reason
    ImageReader image = CreateReaderFor(file);
    if (!image) {
        ReportFailedRead(file);
        std::fclose(file);
        return kExitFailure;
    }
    return ReadListLine(file, image.release(), observer) == LineReading::Read ? kExitSuccess : kExitFailure;
}

LineReading ReadListLine(FILE* file, IIMG* reader, const ListLineObserver& observer)
{
    const ImageReader image(reader);
    const bool quiet = image->m_quiet;
    // libpng reports on stderr: what went to stdout so far must come first.
    if (!quiet)
        FlushOutput();
    if (!image->LoadFromStream(file))
        return ReadingAfter(image->m_failure);
    ListLineReading reading{nullptr, image->m_width, image->m_hasColours ? image->m_colours.data() : nullptr,
                            nullptr, image->m_lines, image->m_height};
    if (image->m_height < kMinimumHeight || image->m_width < kMinimumWidth) {
        if (!quiet)
            PrintLine("ERROR: Screenshot size to small");
        if (observer)
            observer(reading);
        return LineReading::TooSmall;
    }
    reading.line = image->GetLine(kListLineIndex);
    const GrfidList list = DecodeGrfidList(reading.line, image->m_width);
    reading.list = &list;
    if (!quiet)
        Print(FormatGrfidList(list));
    if (observer)
        observer(reading);
    return LineReading::Read;
}

int RunVeltrask(int argc, const char* const argv[], const ListLineObserver& observer)
{
    return RunVeltrask(argc, argv, [&observer](FILE* file) { return ExtractGrfidsFromStream(file, observer); });
}

int RunVeltrask(int argc, const char* const argv[], const Extraction& extraction)
{
    // Each run answers for its own writes, also where one process makes several.
    firstOutputError = 0;
    outputFailureReported = false;
    std::clearerr(stdout);
    PrintLine(kBanner);
    PrintLine(kRule);
    if (argc != 2) {
        PrintLine(kUsage);
        return kExitFailure;
    }
    const char* path = argv[1];
    Print("Trying to open: " + EchoablePath(path) + "\n");
    FILE* file = OpenForBinaryReading(path);
    if (file == nullptr || extraction(file) != kExitSuccess) {
        PrintLine(kUsage);
        return kExitFailure;
    }
    return kExitSuccess;
}

std::string EchoablePath(const char* path)
{
    const std::string text(path);
    std::string echoed;
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        size_t length = DecodeWtf8(text.data() + at, text.size() - at, codePoint);
        if (length == 0) {
            // A byte of no sequence, taken as an 8-bit terminal takes it.
            codePoint = static_cast<unsigned char>(text[at]);
            length = 1;
        }
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        const bool loneSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (control || loneSurrogate)
            echoed += '?';
        else
            echoed.append(text, at, length);
        at += length;
    }
    return echoed;
}

bool FlushOutput()
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    // The stream drops what it could not write, so a failure's reason is
    // only known where it happened; EIO stands in for one met elsewhere.
    NoteOutputFailure();
    if (firstOutputError == 0)
        firstOutputError = EIO;
    return false;
}

int CheckOutput(int exitCode)
{
    if (FlushOutput())
        return exitCode;
    if (!outputFailureReported) {
        std::fprintf(stderr, "veltrask: cannot write the output: %s\n", std::strerror(firstOutputError));
        outputFailureReported = true;
    }
    return kExitFailure;
}
