// Whole runs of the built program, compared on their full standard output
// and exit code. With VELTRASK_WINDOWS_COMMAND set (for example to
// "wine build-windows/veltrask.exe") they run the Windows build instead.
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exitCode;
    std::string output;
    std::string errors;
};

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Quoted(const std::string& argument) { return "'" + argument + "'"; }

const char* WindowsCommand() { return std::getenv("VELTRASK_WINDOWS_COMMAND"); }

// Windows writes its console text with CR LF line ends.
std::string WithoutCarriageReturns(std::string text)
{
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

// On Windows the pause is the command interpreter's own, with its own prompt
// (which varies), after everything the program printed.
std::string WithoutPausePrompt(const std::string& output)
{
    const size_t prompt = output.rfind("Press any key to continue");
    EXPECT_NE(prompt, std::string::npos) << "no pause in: " << output;
    return output.substr(0, prompt);
}

enum class ErrorStream { Apart, IntoOutput };

// Runs the program with `arguments`, with no standard input; with
// ErrorStream::IntoOutput both streams share one file, as in a console.
// `outputRedirection` (for example ">/dev/full") replaces the file that
// standard output goes to.
ProgramRun RunProgram(const std::vector<std::string>& arguments, ErrorStream errorStream = ErrorStream::Apart,
                      const std::string& outputRedirection = "")
{
    const std::string outputPath = testing::TempDir() + "veltrask-stdout.txt";
    const std::string errorsPath = testing::TempDir() + "veltrask-stderr.txt";
    std::string command = WindowsCommand() != nullptr ? WindowsCommand() : Quoted(VELTRASK_EXECUTABLE);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    command += " </dev/null " + (outputRedirection.empty() ? ">" + Quoted(outputPath) : outputRedirection) +
               (errorStream == ErrorStream::IntoOutput ? " 2>&1" : " 2>" + Quoted(errorsPath));
    const int status = std::system(command.c_str());
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(outputPath), ReadText(errorsPath)};
    std::remove(outputPath.c_str());
    std::remove(errorsPath.c_str());
    if (WindowsCommand() != nullptr) {
        run.output = WithoutCarriageReturns(run.output);
        if (outputRedirection.empty())
            run.output = WithoutPausePrompt(run.output);
        run.errors = WithoutCarriageReturns(run.errors);
    }
    return run;
}

ProgramRun RunOnFile(const std::string& name, const Bytes& contents)
{
    const TemporaryFile file(name, contents);
    return RunProgram({file.Path()});
}

const std::string kBanner =
    "\n"
    "VELTRASK version 1.0\n"
    "Reads the list of GRFIDs from a game screenshot.\n"
    "Free software under the MIT licence, without any warranty.\n"
    "====================================\n";

const std::string kUsage =
    "\n"
    "Usage:\n"
    "  \tVELTRASK Image.ext \n"
    "\tWill read a list of GRFIDs from Image.ext\n"
    "\n"
    "Image.ext: 256 color png or pcx screenshot of a game\n"
    "           showing the toolbar with grfid list.\n"
    "\n";

std::string Opening(const std::string& path) { return "Trying to open: " + testing::TempDir() + path + "\n"; }

const std::string kKeyLines =
    "-------- Palette indexes: --------\n"
    "5 17 42 64 77 100 128 150 191 192 200 215 230 240 250 255 ";

TEST(Program, PrintsTheListFromAPcxScreenshot)
{
    Screenshot picture(640, 480);
    picture.PaintList(TestKey(), {0x4D470101, 0x12345678, 0xDEADBEEF, 0x0A0B0C0D, 1, 0xFFFFFFFF, 0x47470301});
    const ProgramRun run = RunOnFile("list.pcx", PcxFile(picture));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening("list.pcx") + PcxHeaderLines(640, 480) + kKeyLines +
                              "\n----------- GRFID(s): ------------\n"
                              "\n"
                              "4D470101,12345678,DEADBEEF,A0B0C0D,1,FFFFFFFF,\n"
                              "47470301,\n"
                              "\n");
}

TEST(Program, PrintsTheSameListFromPngAsFromPcx)
{
    Screenshot picture(333, 40);
    picture.PaintList(TestKey(), {0xDEADBEEF, 0x4D470101, 0x00000001});
    const std::string list = kKeyLines +
                             "\n----------- GRFID(s): ------------\n"
                             "\nDEADBEEF,4D470101,1,\n\n";
    const ProgramRun pcx = RunOnFile("same.pcx", PcxFile(picture));
    EXPECT_EQ(pcx.output, kBanner + Opening("same.pcx") + PcxHeaderLines(333, 40) + list);
    for (bool interlaced : {false, true}) {
        const ProgramRun png = RunOnFile("same.png", PngFile(picture, {PngFormat::Kind::Palette, 8, interlaced}));
        EXPECT_EQ(png.exitCode, 0);
        EXPECT_EQ(png.output, kBanner + Opening("same.png") + PngHeaderLines(333, 40) + list);
        EXPECT_EQ(png.errors, "");
    }
}

TEST(Program, TellsTheFormatByContentNotName)
{
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {0x12345678});
    const ProgramRun run = RunOnFile("really-a-png.pcx", PngFile(picture));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening("really-a-png.pcx") + PngHeaderLines(100, 22) + kKeyLines +
                              "\n----------- GRFID(s): ------------\n\n12345678,\n\n");
}

TEST(Program, ShowsTheLibraryErrorForADamagedPng)
{
    Screenshot picture(100, 22);
    Bytes png = PngFile(picture);
    png.resize(png.size() - 12);  // without its end chunk
    const ProgramRun run = RunOnFile("damaged.png", png);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, kBanner + Opening("damaged.png") + "ERROR: Internal PNG error reading data\n" + kUsage);
    EXPECT_EQ(run.errors.rfind("libpng error: ", 0), 0u) << run.errors;

    // Into one stream, libpng's line comes after all that was printed before it.
    if (WindowsCommand() == nullptr) {
        const TemporaryFile file("damaged.png", png);
        const std::string merged = RunProgram({file.Path()}, ErrorStream::IntoOutput).output;
        EXPECT_EQ(merged.rfind(kBanner + Opening("damaged.png") + "libpng error: ", 0), 0u) << merged;
    }
}

TEST(Program, RejectsAListLineWithoutAKey)
{
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {0x12345678});
    picture.Line(21)[9] = picture.Line(21)[8];
    const ProgramRun run = RunOnFile("nokey.pcx", PcxFile(picture));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening("nokey.pcx") + PcxHeaderLines(100, 22) +
                              "-------- Palette indexes: --------\n"
                              "5 17 42 64 77 100 128 150 191 191 200 215 230 240 250 255 \n"
                              "Seems to be not a valid grfidlist in screenshot\n\n");
}

TEST(Program, StopsTheListAtAColourOutsideTheKey)
{
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {0x12345678, 0x9ABCDEF0});
    picture.Line(21)[32] = 33;
    const ProgramRun run = RunOnFile("unknown.pcx", PcxFile(picture));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening("unknown.pcx") + PcxHeaderLines(100, 22) + kKeyLines +
                              "\n----------- GRFID(s): ------------\n"
                              "\n12345678,\n"
                              "Seems to be not a valid grfidlist in screenshot\n\n");
}

TEST(Program, NeedsAtLeast100By22Pixels)
{
    const struct {
        uint32_t width;
        uint32_t height;
        bool tooSmall;
    } cases[] = {{99, 22, true}, {100, 21, true}, {100, 22, false}};
    for (const auto& c : cases) {
        Screenshot picture(c.width, c.height);
        if (!c.tooSmall)
            picture.PaintList(TestKey(), {});
        const ProgramRun run = RunOnFile("size.pcx", PcxFile(picture));
        const std::string start = kBanner + Opening("size.pcx") + PcxHeaderLines(c.width, c.height);
        if (c.tooSmall) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.output, start + "ERROR: Screenshot size to small\n" + kUsage);
        } else {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.output, start + kKeyLines + "\n----------- GRFID(s): ------------\n\n\n");
        }
    }
}

TEST(Program, RefusesWhatItCannotRead)
{
    PcxHeaderFields fourBits;
    fourBits.bitsPerPixel = 4;
    const Bytes bmpStart = {'B', 'M', 0x3E, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0};
    const struct {
        const char* name;
        Bytes contents;
        std::string error;
    } cases[] = {
        {"picture.bmp", Concatenate({bmpStart, Bytes(200, 0)}), ""},
        {"empty.pcx", {}, ""},
        {"four-bits.pcx", Concatenate({PcxHeader(fourBits), PcxVgaPalette()}),
         "ERROR: Unsupported bits per pixel in PCX file\n"},
        {"rgb.png", PngFile(Screenshot(100, 22), {PngFormat::Kind::Rgb, 8, false}),
         "ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors\n"},
        {"four-bits.png", PngFile(Screenshot(100, 22), {PngFormat::Kind::Palette, 4, false}),
         "ERROR: Unsupported bits per pixel in PNG file, use 8Bit!\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunOnFile(c.name, c.contents);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, kBanner + Opening(c.name) + c.error + kUsage);
    }
}

TEST(Program, ReportsAPathThatCannotBeOpened)
{
    const ProgramRun run = RunProgram({testing::TempDir() + "missing.pcx"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output,
              kBanner + Opening("missing.pcx") + "ERROR: Cannot open file: No such file or directory\n" + kUsage);
}

TEST(Program, OpensPathsInAnyScript)
{
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {0x12345678});
    const std::string name = "\u0421\u043a\u0440\u0438\u043d-\u30b9\u30af\u30ea\u30fc\u30f3.pcx";
    const ProgramRun run = RunOnFile(name, PcxFile(picture));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening(name) + PcxHeaderLines(100, 22) + kKeyLines +
                              "\n----------- GRFID(s): ------------\n\n12345678,\n\n");
}

TEST(Program, FindsThePaletteOfAFileBeyondTwoGibibytes)
{
    // A sparse file: the picture, a gap of zeros (literal pixels of index 0
    // that the picture never reaches) and the palette past the 2 GiB mark.
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {0x12345678});
    const Bytes pcx = PcxFile(picture);
    const Bytes palette = PcxVgaPalette();
    const std::string path = testing::TempDir() + "huge.pcx";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(pcx.data(), 1, pcx.size() - palette.size(), file);
    ASSERT_EQ(fseeko(file, off_t{5} << 29, SEEK_SET), 0);  // 2.5 GiB
    std::fwrite(palette.data(), 1, palette.size(), file);
    ASSERT_EQ(std::fclose(file), 0);

    const ProgramRun run = RunProgram({path});
    std::remove(path.c_str());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening("huge.pcx") + PcxHeaderLines(100, 22) + kKeyLines +
                              "\n----------- GRFID(s): ------------\n\n12345678,\n\n");
}

TEST(Program, WantsExactlyOneArgument)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"a.pcx", "b.pcx"}}) {
        const ProgramRun run = RunProgram(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, kBanner + kUsage);
    }
}

TEST(Program, DecodesTheBundledExamples)
{
    const std::string exampleList =
        "-------- Palette indexes: --------\n"
        "15 31 47 63 79 95 111 127 143 159 175 191 207 223 239 255 \n"
        "----------- GRFID(s): ------------\n"
        "\n4D470101,4D470102,44440111,12345678,52455001,434F0101,\n42,\n\n";
    const ProgramRun pcx = RunProgram({VELTRASK_EXAMPLES_DIR "/screenshot.pcx"});
    EXPECT_EQ(pcx.exitCode, 0);
    EXPECT_EQ(pcx.output, kBanner + "Trying to open: " VELTRASK_EXAMPLES_DIR "/screenshot.pcx\n" +
                              PcxHeaderLines(640, 480) + exampleList);
    const ProgramRun png = RunProgram({VELTRASK_EXAMPLES_DIR "/screenshot.png"});
    EXPECT_EQ(png.exitCode, 0);
    EXPECT_EQ(png.output, kBanner + "Trying to open: " VELTRASK_EXAMPLES_DIR "/screenshot.png\n" +
                              PngHeaderLines(640, 480) + exampleList);
}

TEST(Program, FailsWhenItsOutputCannotBeWritten)
{
    // A pipe whose reader is gone, with SIGPIPE ignored as the program inherits it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const struct {
        std::string redirection;
        std::string reason;
        std::string windowsReason;
    } cases[] = {
        {">/dev/full", "No space left on device", "No space left on device"},
        {">&-", "Bad file descriptor", "Bad file descriptor"},
        // Windows' C library has no errno for "the pipe is being closed".
        {">&" + std::to_string(pipeEnds[1]), "Broken pipe", "Invalid argument"},
    };
    const std::string example = VELTRASK_EXAMPLES_DIR "/screenshot.png";
    void (*previousPipeHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        for (const std::string& path : {example, testing::TempDir() + "missing.png"}) {
            const ProgramRun run = RunProgram({path}, ErrorStream::Apart, c.redirection);
            EXPECT_EQ(run.exitCode, 1) << c.redirection << " " << path;
            const std::string& reason = WindowsCommand() != nullptr ? c.windowsReason : c.reason;
            EXPECT_EQ(run.errors, "veltrask: cannot write the output: " + reason + "\n") << c.redirection;
        }
    }
    std::signal(SIGPIPE, previousPipeHandler);
    close(pipeEnds[1]);
}

TEST(Program, EndsBySignalWhenTheReaderIsGoneAndSigpipeIsDefault)
{
    if (WindowsCommand() != nullptr)
        GTEST_SKIP() << "Windows has no SIGPIPE";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const std::string command = Quoted(VELTRASK_EXECUTABLE) + " " + Quoted(VELTRASK_EXAMPLES_DIR "/screenshot.png") +
                                " </dev/null 2>/dev/null >&" + std::to_string(pipeEnds[1]);
    // Whatever the test runner inherited: the program gets SIGPIPE's default.
    void (*previousPipeHandler)(int) = std::signal(SIGPIPE, SIG_DFL);
    const int status = std::system(("exec " + command).c_str());
    std::signal(SIGPIPE, previousPipeHandler);
    close(pipeEnds[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

TEST(Program, SaysWhyAPathThatOpensCannotBeRead)
{
    const std::string directory = testing::TempDir() + "a-directory.png";
    ASSERT_TRUE(mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST);
    struct Case {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {{directory, "Is a directory"}};
    int pipeEnds[2] = {-1, -1};
    if (WindowsCommand() == nullptr) {
        // Opens as a regular file; reading its first page fails.
        cases.push_back({"/proc/self/mem", "Input/output error"});
        // A pipe the program inherits: the probes cannot go back to its start.
        ASSERT_EQ(pipe(pipeEnds), 0);
        cases.push_back({"/dev/fd/" + std::to_string(pipeEnds[0]), "Illegal seek"});
    }
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram({c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output,
                  kBanner + "Trying to open: " + c.path + "\nERROR: Cannot open file: " + c.reason + "\n" + kUsage);
        EXPECT_EQ(run.errors, "");
    }
    rmdir(directory.c_str());
    if (pipeEnds[0] >= 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
}

TEST(Program, ShowsControlCharactersOfThePathAsQuestionMarks)
{
    Screenshot picture(100, 22);
    picture.PaintList(TestKey(), {0x12345678});
    // A title change, a bell, a clear screen, DEL, and UTF-8 that stays.
    const std::string name = "a\x1b]0;owned\x07" "b\x1b[2J\x7f\u00e9\x01\x1f.pcx";
    const std::string echoed = "a?]0;owned?b?[2J?\u00e9??.pcx";
    const ProgramRun run = RunOnFile(name, PcxFile(picture));
    if (WindowsCommand() != nullptr) {
        // Windows allows no control characters in file names: only the echo counts.
        const std::string echo = kBanner + Opening(echoed) + "ERROR: Cannot open file: ";
        EXPECT_EQ(run.output.substr(0, echo.size()), echo);
        return;
    }
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kBanner + Opening(echoed) + PcxHeaderLines(100, 22) + kKeyLines +
                              "\n----------- GRFID(s): ------------\n\n12345678,\n\n");
}

}  // namespace
