#include "Driver.h"

#include "list/GrfidList.h"
#include "image/CPCX.h"
#include "image/CPNG.h"
#include "image/ConsoleText.h"
#include "image/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <memory>

using namespace veltrask;

namespace {

// A fixed text: the banner stays as the first release printed it, whatever
// the project's version.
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
    WriteConsoleText(text);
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
    // libpng reports on stderr: what went to stdout so far must come first.
    FlushOutput();
    const ListLineResult result = ReadListLine(file, image.release(), observer);
    PrintListLine(result);
    return ConsoleExitCode(result.reading);
}

void PrintListLine(const ListLineResult& result)
{
    if (result.reading == LineReading::TooSmall)
        PrintLine("ERROR: Screenshot size to small");
    else if (result.reading == LineReading::Decoded)
        Print(FormatGrfidList(result.list));
}

int ConsoleExitCode(LineReading reading) { return reading == LineReading::Decoded ? kExitSuccess : kExitFailure; }

namespace {

// The banner. Each run answers for its own writes, also where one process
// makes several.
void BeginRun()
{
    firstOutputError = 0;
    outputFailureReported = false;
    std::clearerr(stdout);
    PrintLine(kBanner);
    PrintLine(kRule);
}

int ReadScreenshotAt(const char* path, const ListLineObserver& observer)
{
    Print("Trying to open: " + EchoablePath(path) + "\n");
    FILE* file = OpenForBinaryReading(path);
    if (file == nullptr || ExtractGrfidsFromStream(file, observer) != kExitSuccess) {
        PrintLine(kUsage);
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

int RunVeltrask(int argc, const char* const argv[], const ListLineObserver& observer)
{
    BeginRun();
    if (argc != 2) {
        PrintLine(kUsage);
        return kExitFailure;
    }
    return ReadScreenshotAt(argv[1], observer);
}

ConsoleRun RunVeltraskToText(const char* path)
{
    ConsoleTextCollector collector;
    BeginRun();
    const int exitCode = ReadScreenshotAt(path, {});
    return {exitCode, collector.Text()};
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
