// The whole-program table: every way a run of the built program can end,
// compared on its full standard output, standard error and exit code.
//
// Each case runs one of the two programs, the console tool or veltrask-find,
// through an optional command prefix, so that the same table serves every
// build and checker:
//   VELTRASK_PROGRAM         the console tool (default: the native build)
//   VELTRASK_FIND_PROGRAM    veltrask-find (default: the native build; none
//                            for the node build, whose cases are skipped)
//   VELTRASK_PROGRAM_PREFIX  words put before either, e.g. "valgrind -q ...",
//                            "wine" or "node"
// All may also be set when configuring (-DVELTRASK_PROGRAM=...). A program
// whose name ends in ".exe" is a Windows build: its CR LF line ends and the
// command interpreter's pause prompt are taken off before comparing.
#include "ExampleScreenshot.h"
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

using namespace veltrask;

namespace {

// How the program's standard output is connected.
enum class Output {
    ToFile,            // stdout and stderr each to a file of its own
    MergedWithErrors,  // both into one file, as in a console
    ToFullDevice,      // /dev/full: every write fails
    Closed,            // no stdout at all
    ToGonePipe,        // a pipe whose reader has gone, SIGPIPE ignored
    ToGonePipeWithSignal,  // the same with SIGPIPE's default action
};

// How the program's standard input is connected.
enum class Input {
    Null,       // /dev/null
    EmptyPipe,  // a pipe that holds nothing and is closed
    File,       // inputFile, a file of the run's directory
    FedPipe,    // a pipe that the test writes inputFile and inputZerosAfter zeros into
    FedFifo,    // /dev/null, and the FIFO "fifo" in the run's directory fed as FedPipe is
    Zeros,      // /dev/zero, which never ends
    Closed,     // no standard input at all
};

// Which program a case runs.
enum class Program { Console, Find };

struct ProgramCase {
    std::string name;
    // The arguments; "$DIR/" stands for the run's own temporary directory.
    std::vector<std::string> arguments;
    // Makes the input files in the run's directory.
    std::function<void(const std::string& directory)> prepare;
    std::string expectedOutput;  // "$DIR/" as in the arguments
    std::string expectedErrors;
    int exitCode;  // 128 + N for an end by signal N
    Output output = Output::ToFile;
    bool windowsToo = true;  // false where the Windows console cannot show the case
    bool nodeToo = true;     // false where node itself stands between the program and the system
    std::string windowsErrors{};  // when set, what a Windows build prints on stderr instead
    Input input = Input::Null;
    std::string inputFile{};         // what File, FedPipe and FedFifo give, from the run's directory
    uint64_t inputZerosAfter = 0;    // zeros FedPipe and FedFifo give after inputFile
    Program program = Program::Console;
    // Standard output unbuffered (through stdbuf -o0), so that each write
    // fails where it is made, as with Windows' C library, not at a flush.
    bool unbufferedOutput = false;
    // When set, the run's address space is limited to this many MiB; only
    // for the program alone, since a prefix or a sanitizer needs more itself.
    long addressSpaceMiB = 0;
    // When set, the most the run may hold in memory at once, in MiB; checked
    // for the program alone, without a prefix, whose memory would count too.
    long peakMemoryMiB = 0;
};

struct ProgramRun {
    int exitCode;
    std::string output;
    std::string errors;
    long peakMemoryMiB;
};

std::string Setting(const char* name, const char* configured)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : configured;
}

std::string ProgramPath() { return Setting("VELTRASK_PROGRAM", VELTRASK_PROGRAM); }

// veltrask-find beside the console tool: the native build's, unless given;
// none beside the node build.
std::string FindProgramPath()
{
    const std::string given = Setting("VELTRASK_FIND_PROGRAM", "");
    if (!given.empty() || !Setting("VELTRASK_PROGRAM", "").empty())
        return given;
    return VELTRASK_FIND_PROGRAM;
}

std::vector<std::string> ProgramCommand(Program program = Program::Console)
{
    std::vector<std::string> words;
    std::istringstream prefix(Setting("VELTRASK_PROGRAM_PREFIX", VELTRASK_PROGRAM_PREFIX));
    for (std::string word; prefix >> word;)
        words.push_back(word);
    words.push_back(program == Program::Find ? FindProgramPath() : ProgramPath());
    return words;
}

// Each program's build is told by its own name: veltrask-find may be
// another build's than the console tool.
bool ProgramEndsIn(Program program, const std::string& suffix)
{
    const std::string path = program == Program::Find ? FindProgramPath() : ProgramPath();
    return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsWindowsProgram(Program program) { return ProgramEndsIn(program, ".exe"); }
bool IsNodeProgram(Program program) { return ProgramEndsIn(program, ".js"); }

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value)
{
    for (size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos; at += value.size())
        text.replace(at, placeholder.size(), value);
    return text;
}

std::string ReadText(const std::string& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Windows writes its console text with CR LF line ends.
std::string WithoutCarriageReturns(std::string text) { return Replaced(text, "\r\n", "\n"); }

// On Windows the pause is the command interpreter's own, with its own prompt
// (which varies), after everything the program printed.
std::string WithoutPausePrompt(const std::string& output)
{
    const size_t prompt = output.rfind("Press any key to continue");
    EXPECT_NE(prompt, std::string::npos) << "no pause in: " << output;
    return output.substr(0, prompt);
}

// Connects the child's standard output as `output` asks; false on failure.
bool ConnectOutput(Output output, const std::string& outputPath)
{
    int out = -1;
    switch (output) {
    case Output::ToFile:
    case Output::MergedWithErrors: out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); break;
    case Output::ToFullDevice: out = open("/dev/full", O_WRONLY); break;
    case Output::Closed: return close(STDOUT_FILENO) == 0;
    case Output::ToGonePipe:
    case Output::ToGonePipeWithSignal: {
        int ends[2];
        if (pipe(ends) != 0 || close(ends[0]) != 0)
            return false;
        out = ends[1];
        std::signal(SIGPIPE, output == Output::ToGonePipe ? SIG_IGN : SIG_DFL);
        break;
    }
    }
    return out >= 0 && dup2(out, STDOUT_FILENO) >= 0;
}

bool WriteAllTo(int into, const unsigned char* bytes, size_t size)
{
    for (size_t at = 0; at < size;) {
        const ssize_t written = write(into, bytes + at, size - at);
        if (written <= 0)
            return false;
        at += static_cast<size_t>(written);
    }
    return true;
}

// Writes `file`, then `zeros` zero bytes, into `into`, and closes it; what
// the reader leaves unread is dropped (SIGPIPE is ignored by then).
void Feed(int into, const Bytes& file, uint64_t zeros)
{
    const Bytes zeroPiece(1 << 16, 0);
    bool reading = WriteAllTo(into, file.data(), file.size());
    for (uint64_t left = zeros; reading && left > 0;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(left, zeroPiece.size()));
        reading = WriteAllTo(into, zeroPiece.data(), count);
        left -= count;
    }
    close(into);
}

// Standard input as a case asks for it, and the writer of a FedPipe or
// FedFifo input, on a thread of its own while the program runs, so that a
// stream longer than a pipe holds reaches it.
class ProgramInput {
public:
    ProgramInput(const ProgramCase& programCase, const std::string& directory)
        : m_input(programCase.input), m_zeros(programCase.inputZerosAfter)
    {
        const std::string file = programCase.inputFile.empty() ? "" : directory + programCase.inputFile;
        if (m_input == Input::FedPipe || m_input == Input::FedFifo)
            m_fed = file.empty() ? Bytes{} : ReadBytes(file);
        int ends[2] = {-1, -1};
        switch (m_input) {
        case Input::Null: m_programEnd = open("/dev/null", O_RDONLY | O_CLOEXEC); break;
        case Input::File: m_programEnd = open(file.c_str(), O_RDONLY | O_CLOEXEC); break;
        case Input::Zeros: m_programEnd = open("/dev/zero", O_RDONLY | O_CLOEXEC); break;
        case Input::Closed: break;
        case Input::FedFifo:
            m_fifo = directory + "fifo";
            if (mkfifo(m_fifo.c_str(), 0600) != 0)
                throw std::runtime_error("cannot make a FIFO");
            m_programEnd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            break;
        case Input::EmptyPipe:
        case Input::FedPipe:
            if (pipe2(ends, O_CLOEXEC) != 0)
                throw std::runtime_error("cannot make a pipe");
            m_programEnd = ends[0];
            m_writerEnd = ends[1];
            break;
        }
    }

    // In the program's process: its standard input connected; false on failure.
    bool Connect() const
    {
        return m_input == Input::Closed ? close(STDIN_FILENO) == 0 : dup2(m_programEnd, STDIN_FILENO) >= 0;
    }

    // In this process, once the program runs: the writer starts.
    void Started()
    {
        if (m_programEnd >= 0)
            close(m_programEnd);
        m_programEnd = -1;
        if (m_input == Input::EmptyPipe) {
            close(m_writerEnd);
            return;
        }
        std::signal(SIGPIPE, SIG_IGN);
        if (m_input == Input::FedPipe) {
            m_writer = std::thread(Feed, m_writerEnd, std::cref(m_fed), m_zeros);
        } else if (m_input == Input::FedFifo) {
            m_writer = std::thread([this] {
                // Waits for a reader: the program, or else the destructor.
                const int writer = open(m_fifo.c_str(), O_WRONLY | O_CLOEXEC);
                if (writer >= 0)
                    Feed(writer, m_fed, m_zeros);
            });
        }
    }

    // Once the program has ended: a FIFO it never opened is opened here,
    // so that a writer waiting for a reader ends too.
    ~ProgramInput()
    {
        const int reader = m_fifo.empty() ? -1 : open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_writer.joinable())
            m_writer.join();
        if (reader >= 0)
            close(reader);
        if (m_programEnd >= 0)
            close(m_programEnd);
    }

private:
    Input m_input;
    uint64_t m_zeros;
    Bytes m_fed;
    std::string m_fifo;
    int m_programEnd = -1;
    int m_writerEnd = -1;
    std::thread m_writer;
};

bool OutputIsAFile(Output output) { return output == Output::ToFile || output == Output::MergedWithErrors; }

// Runs the program as `programCase` says, with `arguments`, its output going
// to files in `directory`.
ProgramRun RunProgram(const ProgramCase& programCase, const std::vector<std::string>& arguments,
                      const std::string& directory)
{
    const Output output = programCase.output;
    const std::string outputPath = directory + "stdout.txt";
    const std::string errorsPath = directory + "stderr.txt";
    std::vector<std::string> words;
    if (programCase.unbufferedOutput)
        words = {"stdbuf", "-o0"};
    const std::vector<std::string> program = ProgramCommand(programCase.program);
    words.insert(words.end(), program.begin(), program.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    ProgramInput input(programCase, directory);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int err = output == Output::MergedWithErrors ? STDOUT_FILENO
                                                           : open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlim_t addressSpace = static_cast<rlim_t>(programCase.addressSpaceMiB) << 20;
        const rlimit limit{addressSpace, addressSpace};
        // The ignored SIGPIPE of this process's feeding stays ignored across exec.
        std::signal(SIGPIPE, SIG_DFL);
        if (!input.Connect() || !ConnectOutput(output, outputPath) || err < 0 ||
            dup2(err, STDERR_FILENO) < 0 || (addressSpace != 0 && setrlimit(RLIMIT_AS, &limit) != 0))
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    input.Started();
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {-1, "", "cannot run the program", 0};
    ProgramRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   OutputIsAFile(output) ? ReadText(outputPath) : "",
                   output == Output::MergedWithErrors ? "" : ReadText(errorsPath), usage.ru_maxrss / 1024};
    if (IsWindowsProgram(programCase.program)) {
        run.output = WithoutCarriageReturns(run.output);
        // Only the console tool pauses.
        if (OutputIsAFile(output) && programCase.program == Program::Console)
            run.output = WithoutPausePrompt(run.output);
        run.errors = WithoutCarriageReturns(run.errors);
    }
    return run;
}

class ProgramTest : public testing::Test {
public:
    explicit ProgramTest(ProgramCase programCase) : m_case(std::move(programCase)) {}

    void TestBody() override
    {
        if (!m_case.windowsToo && IsWindowsProgram(m_case.program))
            GTEST_SKIP() << "not shown by the Windows console";
        if (!m_case.nodeToo && IsNodeProgram(m_case.program))
            GTEST_SKIP() << "node stands between the program and the system here";
        if (m_case.program == Program::Find && FindProgramPath().empty())
            GTEST_SKIP() << "no veltrask-find beside this build";
#ifdef VELTRASK_SANITIZED
        const bool sanitized = true;
#else
        const bool sanitized = false;
#endif
        if (m_case.addressSpaceMiB != 0 && (ProgramCommand(m_case.program).size() != 1 || sanitized))
            GTEST_SKIP() << "the address space is limited for the program alone, without a checker";
        if (m_case.unbufferedOutput && sanitized)
            GTEST_SKIP() << "stdbuf preloads its library ahead of the sanitizer's runtime, which refuses to run so";
        const std::string directory = PrivateTemporaryDirectory();
        if (m_case.prepare)
            m_case.prepare(directory);
        std::vector<std::string> arguments;
        for (const std::string& argument : m_case.arguments)
            arguments.push_back(Replaced(argument, "$DIR/", directory));

        const ProgramRun run = RunProgram(m_case, arguments, directory);
        EXPECT_EQ(run.output, Replaced(m_case.expectedOutput, "$DIR/", directory));
        const bool windowsErrors = IsWindowsProgram(m_case.program) && !m_case.windowsErrors.empty();
        EXPECT_EQ(run.errors, windowsErrors ? m_case.windowsErrors : m_case.expectedErrors);
        EXPECT_EQ(run.exitCode, m_case.exitCode);
        // The child's peak counts the pages it has from this process at the
        // fork; with the sanitizers' runtime in it these alone come near the
        // bounds (the program itself takes a third of them).
        if (m_case.peakMemoryMiB != 0 && ProgramCommand(m_case.program).size() == 1 && !sanitized) {
            EXPECT_LE(run.peakMemoryMiB, m_case.peakMemoryMiB);
        }
    }

private:
    ProgramCase m_case;
};

// Texts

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

const std::string kKeyLines =
    "-------- Palette indexes: --------\n"
    "5 17 42 64 77 100 128 150 191 192 200 215 230 240 250 255 ";
const std::string kListHeading = "\n----------- GRFID(s): ------------\n";
const std::string kNotAList = "\nSeems to be not a valid grfidlist in screenshot\n\n";
const std::string kTooSmall = "ERROR: Screenshot size to small\n";
const std::string kNoMemory = "ERROR: Not enough memory to load the image\n";
const std::string kPngReadError = "ERROR: Internal PNG error reading data\n";
// libpng's own line for a file that ends before its end chunk.
const std::string kLibpngReadError = "libpng error: Read Error\n";

std::string Opened(const std::string& path) { return kBanner + "Trying to open: " + path + "\n"; }

// A run on one file in the run's directory, which `make` makes when the
// case runs: the banner, the opening line, `body`, and then the usage text
// where the exit code is 1.
ProgramCase OnMadeFile(const std::string& caseName, const std::string& fileName, std::function<Bytes()> make,
                       const std::string& body, int exitCode, const std::string& errors = "")
{
    const std::string path = "$DIR/" + fileName;
    return {caseName,
            {path},
            [fileName, make](const std::string& directory) { WriteBytes(directory + fileName, make()); },
            Opened(path) + body + (exitCode == 1 ? kUsage : ""),
            errors,
            exitCode};
}

ProgramCase OnFile(const std::string& caseName, const std::string& fileName, const Bytes& contents,
                   const std::string& body, int exitCode, const std::string& errors = "")
{
    return OnMadeFile(caseName, fileName, [contents] { return contents; }, body, exitCode, errors);
}

// Pictures

Screenshot Painted(uint32_t width, uint32_t height, const std::vector<uint32_t>& grfids)
{
    Screenshot picture(width, height);
    picture.PaintList(TestKey(), grfids);
    return picture;
}

Screenshot WithPixel(Screenshot picture, uint32_t x, unsigned char colour)
{
    picture.Line(kListLineIndex)[x] = colour;
    return picture;
}

// An empty background chunk, where a palette image's holds one index.
Bytes PngWithEmptyBackgroundChunk(const Screenshot& picture)
{
    return DamagedPng(PngFile(picture), [](std::vector<PngChunk>& chunks) {
        chunks.insert(chunks.begin() + static_cast<long>(PngChunkIndex(chunks, "PLTE")) + 1, MakePngChunk("bKGD", {}));
    });
}

Bytes PngWithoutEndChunk() { return DamagedPng(PngFile(Painted(100, 22, {})), [](auto& chunks) { chunks.pop_back(); }); }

Bytes PcxWithHeader(const std::function<void(PcxHeaderFields&)>& change)
{
    PcxHeaderFields fields = PcxFields(100, 22);
    change(fields);
    return Concatenate({PcxHeader(fields), PcxImageData(Painted(100, 22, {0x12345678}), fields.bytesPerLine),
                        PcxVgaPalette()});
}

// A sparse file: the picture, a gap of zeros (literal pixels of index 0
// that the picture never reaches) and the palette past the 2 GiB mark.
void WritePcxWithPaletteBeyondTwoGibibytes(const std::string& path)
{
    const Bytes pcx = PcxFile(Painted(100, 22, {0x12345678}));
    const Bytes palette = PcxVgaPalette();
    WriteBytes(path, FirstBytes(pcx, pcx.size() - palette.size()));
    const int file = open(path.c_str(), O_WRONLY);
    const off_t beyond = off_t{5} << 29;  // 2.5 GiB
    if (file < 0 || pwrite(file, palette.data(), palette.size(), beyond) != static_cast<ssize_t>(palette.size()) ||
        close(file) != 0)
        throw std::runtime_error("cannot write " + path);
}

// veltrask-find

// Its exit codes.
constexpr int kExitEveryFileHasAList = 0;
constexpr int kExitSomeFileWithoutAList = 1;
constexpr int kExitSomeFileNotRead = 2;
constexpr int kExitUsageError = 64;

// A run of veltrask-find on `files` made in the run's directory, with
// `arguments` ("$DIR/" as ever).
ProgramCase Find(const std::string& caseName, std::vector<std::string> arguments,
                 std::vector<std::pair<std::string, std::function<Bytes()>>> files, const std::string& output,
                 int exitCode, const std::string& errors = "")
{
    ProgramCase findCase{caseName,
                         std::move(arguments),
                         [files](const std::string& directory) {
                             for (const auto& [name, make] : files)
                                 WriteBytes(directory + name, make());
                         },
                         output,
                         errors,
                         exitCode};
    findCase.program = Program::Find;
    return findCase;
}

// A run of veltrask-find whose standard input is `input`, fed with `file`
// (made in the run's directory) where it is fed.
ProgramCase Fed(const std::string& caseName, std::vector<std::string> arguments, Input input,
                std::function<Bytes()> file, const std::string& output, int exitCode)
{
    std::vector<std::pair<std::string, std::function<Bytes()>>> files;
    if (file)
        files.push_back({"input", file});
    ProgramCase fed = Find(caseName, std::move(arguments), files, output, exitCode);
    fed.input = input;
    fed.inputFile = file ? "input" : "";
    return fed;
}

std::vector<ProgramCase> FindCases()
{
    const std::string examples = VELTRASK_EXAMPLES_DIR "/";
    const Screenshot example = ExampleScreenshot();
    PngFormat trueColour{PngFormat::Kind::Rgb};
    trueColour.trueColour = true;
    const auto window = [=] { return PngFile(Framed(example, 1000, 700, 413, 227), trueColour); };
    const auto enlarged = [=] { return PngFile(Framed(example, 1400, 1000, 7, 9, 2), trueColour); };
    const auto croppedAfterThird = [=] { return PngFile(Cropped(example, 0, 0, 64, 480), trueColour); };
    const auto noList = [=] { return PngFile(Screenshot(300, 200), trueColour); };
    const Screenshot small = Cropped(example, 0, 0, 200, 30);
    const auto losslessWebp = [=] { return WebpFile({RiffChunk("VP8L", LosslessWebpData(200, 30, RgbaPixels(small)))}); };
    const auto animatedWebp = [=] {
        const Bytes frame = RiffChunk("VP8L", LosslessWebpData(200, 30, RgbaPixels(small)));
        return WebpFile({RiffChunk("VP8X", WebpCanvas(200, 30, kWebpIsAnimated)), RiffChunk("ANIM", Bytes(6, 0)),
                         RiffChunk("ANMF", WebpAnimationFrame(200, 30, frame))});
    };
    // The sprite sheet's GRFIDs, as the game's reading decodes them.
    const Screenshot sheet = SpriteSheet();
    std::string spriteSheetIds;
    for (const uint32_t grfid : DecodeGrfidList(sheet.Line(kListLineIndex), sheet.width).grfids) {
        char hex[10];
        std::snprintf(hex, sizeof hex, " %08X", static_cast<unsigned>(grfid));
        spriteSheetIds += hex;
    }
    spriteSheetIds.erase(0, 1);
    const std::string exampleIds = "4D470101 4D470102 44440111 12345678 52455001 434F0101 00000042";
    const std::string exampleJsonIds =
        R"(["4D470101","4D470102","44440111","12345678","52455001","434F0101","00000042"])";
    const std::string usageHint = "Run with --help for more information.\n";
    const std::string notAPicture = "not a picture of a kind it reads (PNG, PCX, GIF, lossless WebP, BMP)";
    const auto example640 = [examples] { return ReadBytes(examples + "screenshot.png"); };
    const uint64_t examplePngLimit = (uint64_t{64} << 20) + 8 * 640 * 480;

    std::vector<ProgramCase> cases = {
        Find("FindOnTheGamesLine", {examples + "screenshot.png"}, {},
             examples + "screenshot.png: 7 GRFIDs, read on line 21: " + exampleIds + "\n", kExitEveryFileHasAList),
        Find("FindInAWindowCapture", {"$DIR/window.png"}, {{"window.png", window}},
             "$DIR/window.png: 7 GRFIDs, found on line 248 from pixel 413: " + exampleIds + "\n", 0),
        Find("FindEnlarged", {"$DIR/enlarged.png"}, {{"enlarged.png", enlarged}},
             "$DIR/enlarged.png: 7 GRFIDs, found on line 51 from pixel 7, drawn 2 x 2: " + exampleIds + "\n", 0),
        // A capture cut right after a GRFID keeps it.
        Find("FindCutRightAfterAGrfid", {"$DIR/cropped.png"}, {{"cropped.png", croppedAfterThird}},
             "$DIR/cropped.png: 3 GRFIDs, found on line 21 from pixel 0, to the picture's edge: "
             "4D470101 4D470102 44440111\n",
             0),
        // The answers come in the order of the arguments; the worst exit code wins.
        Find("FindManyInOrder", {"-j", "3", "$DIR/none.png", examples + "screenshot.pcx", "$DIR/photo.jpg",
                                  "$DIR/missing.png", "$DIR/empty.png"},
             {{"none.png", noList}, {"photo.jpg", [] { return JpegHeaders(640, 480); }}, {"empty.png", [] { return Bytes{}; }}},
             "$DIR/none.png: no list in all 300 x 200 pixels\n" + examples + "screenshot.pcx: 7 GRFIDs, read on line 21: " +
                 exampleIds + "\n$DIR/photo.jpg: not read: a JPEG file changes colours as it is saved, so the "
                 "list's colours are lost; keep screenshots as PNG\n"
                 "$DIR/missing.png: not read: cannot read the file: No such file or directory\n"
                 "$DIR/empty.png: not read: the file is empty\n",
             kExitSomeFileNotRead),
        Find("FindNoList", {"$DIR/none.png"}, {{"none.png", noList}}, "$DIR/none.png: no list in all 300 x 200 pixels\n",
             kExitSomeFileWithoutAList),
        // Line 21 decodes, but a sprite sheet's frames go on above and below it.
        Find("FindLine21NotLookingPainted", {"$DIR/sheet.png"}, {{"sheet.png", [] { return PngFile(SpriteSheet()); }}},
             "$DIR/sheet.png: no list for certain; 13 GRFIDs read on line 21, but it does not look painted "
             "(-70 of the 8 points a list there needs): " + spriteSheetIds + "\n",
             kExitSomeFileWithoutAList),
        // Damaged with no list in what was read, a file counts as not read;
        // cut before its first row, it was not read at all.
        Find("FindNoListInACutWebp", {"$DIR/cut.webp"}, {{"cut.webp", [=] { return FirstBytes(losslessWebp(), 30); }}},
             "$DIR/cut.webp: not read: the lossless WebP file is damaged or cut short\n", kExitSomeFileNotRead),
        Find("FindAnimatedWebp", {"$DIR/animated.webp"}, {{"animated.webp", animatedWebp}},
             "$DIR/animated.webp: not read: a lossless WebP file of a kind it does not read (an animation, say)\n",
             kExitSomeFileNotRead),
        Find("FindJson", {"--json", examples + "screenshot.png", "$DIR/missing.png"}, {},
             R"({"file":")" + examples + R"(screenshot.png","format":"png","width":640,"height":480,"kind":"read",)"
             R"("reason":null,"exit":0,"count":7,"grfids":)" + exampleJsonIds +
                 R"(,"line":21,"pixel":0,"scale":1,"end":"zero-slot","stop":128,"repeated":null,"evidence":null,)"
                 R"("enough":null,"others":null,"searched":null,"line21":{"reading":"decoded","count":7,"grfids":)" +
                 exampleJsonIds + R"(,"end":"zero-slot","stop":128,"repeated":null},"error":null,)"
                 R"("decoder_message":null})" "\n"
                 R"({"file":"$DIR/missing.png","format":"unknown","width":null,"height":null,"kind":"refused",)"
                 R"("reason":"unreadable","exit":2,"count":0,"grfids":[],"line":null,"pixel":null,"scale":null,)"
                 R"("end":null,"stop":null,"repeated":null,"evidence":null,"enough":null,"others":null,)"
                 R"("searched":null,"line21":null,"error":"No such file or directory","decoder_message":null})" "\n",
             kExitSomeFileNotRead),
        // Standard input, as a pipe from another program gives it.
        Fed("FindFromStandardInput", {"-"}, Input::FedPipe, window,
            "-: 7 GRFIDs, found on line 248 from pixel 413: " + exampleIds + "\n", 0),
        // A stream is read only as far as its first bytes allow: what is no
        // picture is refused from them, however long it goes on, and a
        // picture's stream only up to 64 MiB beside 8 bytes a pixel.
        Fed("FindEndlessZerosFromStandardInput", {"-"}, Input::Zeros, nullptr,
            "-: not read: " + notAPicture + "\n", kExitSomeFileNotRead),
        [&] {
            ProgramCase tooLong = Fed("FindStreamLongerThanItsPictureAllows", {"-"}, Input::FedPipe, example640,
                                      "-: not read: a stream of more than " + std::to_string(examplePngLimit) +
                                          " bytes, the most it reads for a PNG file of 640 x 480 pixels\n",
                                      kExitSomeFileNotRead);
            tooLong.inputZerosAfter = examplePngLimit - example640().size() + 1;
            return tooLong;
        }(),
        [&] {
            ProgramCase closed = Fed("FindStandardInputClosed", {"-"}, Input::Closed, nullptr,
                                     "-: not read: cannot read the file: Bad file descriptor\n", kExitSomeFileNotRead);
            closed.windowsToo = false;  // wine gives a program its own standard input
            return closed;
        }(),
        // Usage errors
        Find("FindWithoutAFile", {}, {}, "", kExitUsageError, "FILE is required\n" + usageHint),
        Find("FindWithNoJobs", {"-j", "0", "$DIR/a.png"}, {}, "", kExitUsageError,
             "--jobs: Value 0 not in range 1 to 1024\n" + usageHint),
        Find("FindWithAnUnknownOption", {"--colour", "$DIR/a.png"}, {}, "", kExitUsageError,
             "The following argument was not expected: --colour\n" + usageHint),
        Find("FindStandardInputTwice", {"-", "-"}, {}, "", kExitUsageError,
             "veltrask-find: standard input (-) can be read once only\n"),
        Find("FindVersion", {"--version"}, {}, "veltrask-find " VELTRASK_VERSION "\n", 0),
    };
    // A name that is no UTF-8 survives in JSON, its stray byte escaped.
    ProgramCase strayByte = Find("FindJsonNameNotUtf8", {"--json", "$DIR/shot\xff.pcx"},
                                 {{"shot\xff.pcx", [] { return PcxFile(Screenshot(120, 30)); }}},
                                 R"({"file":"$DIR/shot\udcff.pcx","format":"pcx","width":120,"height":30,"kind":"none",)"
                                 R"("reason":"pcx-not-searched","exit":1,"count":0,"grfids":[],"line":null,)"
                                 R"("pixel":null,"scale":null,"end":null,"stop":null,"repeated":null,)"
                                 R"("evidence":null,"enough":null,"others":null,"searched":null,)"
                                 R"("line21":{"reading":"decoded","count":0,"grfids":[],"end":"repeated-colour","stop":0,)"
                                 R"("repeated":1},"error":null,"decoder_message":null})" "\n",
                                 kExitSomeFileWithoutAList);
    strayByte.windowsToo = false;  // Windows names are UTF-16
    cases.push_back(strayByte);
    // Streams by name are read as "-" is; a device is no empty file. Their
    // names are the system's own, which Windows has not.
    for (ProgramCase byName : {
             Fed("FindEndlessZerosByName", {"/dev/zero"}, Input::Null, nullptr,
                 "/dev/zero: not read: " + notAPicture + "\n", kExitSomeFileNotRead),
             Fed("FindFromAPipeByName", {"/dev/stdin"}, Input::FedPipe, window,
                 "/dev/stdin: 7 GRFIDs, found on line 248 from pixel 413: " + exampleIds + "\n", 0),
             Fed("FindFromAFifo", {"$DIR/fifo"}, Input::FedFifo, window,
                 "$DIR/fifo: 7 GRFIDs, found on line 248 from pixel 413: " + exampleIds + "\n", 0),
         }) {
        byName.windowsToo = false;
        cases.push_back(byName);
    }
    return cases;
}

std::vector<ProgramCase> ProgramCases()
{
    const std::vector<uint32_t> sevenIds = {0x4D470101, 0x12345678, 0xDEADBEEF, 0x0A0B0C0D, 1, 0xFFFFFFFF, 0x47470301};
    const std::string sevenIdsText = kKeyLines + kListHeading +
                                     "\n4D470101,12345678,DEADBEEF,A0B0C0D,1,FFFFFFFF,\n"
                                     "47470301,\n\n";
    const Screenshot threeIds = Painted(333, 40, {0xDEADBEEF, 0x4D470101, 1});
    const std::string threeIdsText = kKeyLines + kListHeading + "\nDEADBEEF,4D470101,1,\n\n";
    const Screenshot oneId = Painted(100, 22, {0x12345678});
    const std::string oneIdText = kKeyLines + kListHeading + "\n12345678,\n\n";
    const Bytes oneIdPcx = PcxFile(oneId);
    const Screenshot repeatedKey = WithPixel(oneId, 9, oneId.Line(kListLineIndex)[8]);
    const std::string repeatedKeyText =
        "-------- Palette indexes: --------\n"
        "5 17 42 64 77 100 128 150 191 191 200 215 230 240 250 255 " +
        kNotAList;
    const Screenshot unknownColour = WithPixel(Painted(100, 22, {0x12345678, 0x9ABCDEF0}), 32, 33);
    const std::string unknownColourText = kKeyLines + kListHeading + "\n12345678," + kNotAList;
    const std::string exampleText =
        "-------- Palette indexes: --------\n"
        "15 31 47 63 79 95 111 127 143 159 175 191 207 223 239 255 \n"
        "----------- GRFID(s): ------------\n"
        "\n4D470101,4D470102,44440111,12345678,52455001,434F0101,\n42,\n\n";
    const std::string examples = VELTRASK_EXAMPLES_DIR "/";
    const Bytes bmpStart = {'B', 'M', 0x3E, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0};
    using Kind = PngFormat::Kind;
    const std::string zeroKeyText = "-------- Palette indexes: --------\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 " + kNotAList;
    // A header declaring 65536 lines of 65535 bytes, `codes` and the palette.
    const auto tallPcx = [](uint32_t width, const Bytes& codes) {
        return Concatenate({PcxHeader(PcxFields(width, 65536, 0xFFFF)), codes, PcxVgaPalette()});
    };
    const auto withinMiB = [](long peakMemoryMiB, ProgramCase programCase) {
        programCase.peakMemoryMiB = peakMemoryMiB;
        return programCase;
    };
    const auto inAddressSpaceMiB = [](long addressSpaceMiB, ProgramCase programCase) {
        programCase.addressSpaceMiB = addressSpaceMiB;
        return programCase;
    };
    // 4 GiB of lines, even untouched, are beyond the 2 GiB of the WebAssembly
    // build's memory: there the load is refused for want of memory.
    const auto beyondWasmMemory = [](ProgramCase programCase) {
        programCase.nodeToo = false;
        return programCase;
    };

    std::vector<ProgramCase> cases = {
        // Lists
        OnFile("PcxList", "list.pcx", PcxFile(Painted(640, 480, sevenIds)), PcxHeaderLines(640, 480) + sevenIdsText, 0),
        OnFile("PcxListOfThree", "same.pcx", PcxFile(threeIds), PcxHeaderLines(333, 40) + threeIdsText, 0),
        OnFile("PngListOfThree", "same.png", PngFile(threeIds), PngHeaderLines(333, 40) + threeIdsText, 0),
        OnFile("InterlacedPngListOfThree", "same.png", PngFile(threeIds, {Kind::Palette, 8, true}),
               PngHeaderLines(333, 40) + threeIdsText, 0),
        OnFile("GreyPngList", "grey.png", PngFile(oneId, {Kind::Grey, 8, false}), PngHeaderLines(100, 22) + oneIdText, 0),
        OnFile("FormatToldByContentNotName", "really-a-png.pcx", PngFile(oneId), PngHeaderLines(100, 22) + oneIdText, 0),
        OnFile("PathInAnyScript", "\u0421\u043a\u0440\u0438\u043d-\u30b9\u30af\u30ea\u30fc\u30f3.pcx", oneIdPcx,
               PcxHeaderLines(100, 22) + oneIdText, 0),
        OnFile("OddWidthPcx", "odd.pcx", PcxFile(Painted(101, 23, {0x12345678})), PcxHeaderLines(101, 23) + oneIdText,
               0),
        {"PcxBundledExample", {examples + "screenshot.pcx"}, nullptr,
         Opened(examples + "screenshot.pcx") + PcxHeaderLines(640, 480) + exampleText, "", 0},
        {"PngBundledExample", {examples + "screenshot.png"}, nullptr,
         Opened(examples + "screenshot.png") + PngHeaderLines(640, 480) + exampleText, "", 0},
        {"PaletteBeyondTwoGibibytes", {"$DIR/huge.pcx"},
         [](const std::string& directory) { WritePcxWithPaletteBeyondTwoGibibytes(directory + "huge.pcx"); },
         Opened("$DIR/huge.pcx") + PcxHeaderLines(100, 22) + oneIdText, "", 0},
        // Lists that are not there
        OnFile("PcxRepeatedKeyColour", "nokey.pcx", PcxFile(repeatedKey), PcxHeaderLines(100, 22) + repeatedKeyText, 0),
        OnFile("PngRepeatedKeyColour", "nokey.png", PngFile(repeatedKey), PngHeaderLines(100, 22) + repeatedKeyText, 0),
        // Ancillary chunks are skipped unread: a malformed one gets no warning.
        OnFile("PngMalformedAncillaryChunk", "background.png", PngWithEmptyBackgroundChunk(oneId),
               PngHeaderLines(100, 22) + oneIdText, 0),
        OnFile("PcxColourOutsideTheKey", "unknown.pcx", PcxFile(unknownColour),
               PcxHeaderLines(100, 22) + unknownColourText, 0),
        OnFile("PngColourOutsideTheKey", "unknown.png", PngFile(unknownColour),
               PngHeaderLines(100, 22) + unknownColourText, 0),
        OnFile("SmallestScreenshot", "size.pcx", PcxFile(Painted(100, 22, {})),
               PcxHeaderLines(100, 22) + kKeyLines + kListHeading + "\n\n", 0),
        OnFile("PcxOneColumnTooFew", "size.pcx", PcxFile(Screenshot(99, 22)), PcxHeaderLines(99, 22) + kTooSmall, 1),
        OnFile("PcxOneLineTooFew", "size.pcx", PcxFile(Screenshot(100, 21)), PcxHeaderLines(100, 21) + kTooSmall, 1),
        OnFile("PngOneColumnTooFew", "size.png", PngFile(Screenshot(99, 22)), PngHeaderLines(99, 22) + kTooSmall, 1),
        OnFile("PcxOfHeightZero", "empty-lines.pcx", PcxWithHeader([](PcxHeaderFields& f) {
                   f.ymin = 22;
                   f.ymax = 21;
               }),
               PcxHeaderLines(100, 0) + kTooSmall, 1),
        // Files it cannot read
        OnFile("Bitmap", "picture.bmp", Concatenate({bmpStart, Bytes(200, 0)}), "", 1),
        OnFile("EmptyFile", "empty.pcx", {}, "", 1),
        OnFile("Text", "unrecognised.txt", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'}, "", 1),
        OnFile("PcxBitsPerPixel", "four-bits.pcx", PcxWithHeader([](PcxHeaderFields& f) { f.bitsPerPixel = 4; }),
               "ERROR: Unsupported bits per pixel in PCX file\n", 1),
        OnFile("PcxPlanes", "planes.pcx", PcxWithHeader([](PcxHeaderFields& f) { f.planes = 3; }),
               "ERROR: Unsupported planes in PCX file, we support only one plane\n", 1),
        OnFile("PcxWithoutPalette", "palette.pcx", FirstBytes(oneIdPcx, oneIdPcx.size() - 1),
               "ERROR: Unsupported palette in PCX file, we support only VGA 256 Palette\n", 1),
        OnFile("PcxLinesShorterThanWidth", "size.pcx",
               PcxWithHeader([](PcxHeaderFields& f) { f.bytesPerLine = 99; }),
               "ERROR: Unsupported image size in PCX file\n", 1),
        OnFile("RgbPng", "rgb.png", PngFile(oneId, {Kind::Rgb, 8, false}),
               "ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors\n", 1),
        OnFile("FourBitPng", "four-bits.png", PngFile(oneId, {Kind::Palette, 4, false}),
               "ERROR: Unsupported bits per pixel in PNG file, use 8Bit!\n", 1),
        OnFile("PngWithoutEndChunk", "damaged.png", PngWithoutEndChunk(), kPngReadError, 1, kLibpngReadError),
        OnFile("PngCutInImageData", "cut.png", PngCutInImageData(PngFile(oneId)), kPngReadError, 1, kLibpngReadError),
        // The command line
        {"MissingFile", {"$DIR/missing.pcx"}, nullptr,
         Opened("$DIR/missing.pcx") + "ERROR: Cannot open file: No such file or directory\n" + kUsage, "", 1},
        {"NoArgument", {}, nullptr, kBanner + kUsage, "", 1},
        {"TwoArguments", {"a.pcx", "b.pcx"}, nullptr, kBanner + kUsage, "", 1},
        // Small files that declare or claim gigabytes: the same output as
        // ever, in a small part of the memory they once took.
        beyondWasmMemory(withinMiB(64, OnMadeFile("PcxLinesFromFourBytes", "tall.pcx",
                                                  [tallPcx] { return tallPcx(65535, {0xC5, 0x07, 0x20, 0x21}); },
                                                  PcxHeaderLines(65535, 65536) + zeroKeyText, 0))),
        beyondWasmMemory(withinMiB(64, OnMadeFile("NarrowPcxLinesFromThreeBytes", "tall.pcx",
                                                  [tallPcx] { return tallPcx(100, {0xC5, 0x07, 0x20}); },
                                                  PcxHeaderLines(100, 65536) + zeroKeyText, 0))),
        withinMiB(64, OnMadeFile("PngTextChunkClaimingTwoGibibytes", "text.png",
                                 [sevenIds] {
                                     return PngWithChunkClaiming(PngFile(Painted(640, 480, sevenIds)), "tEXt", 0x7FFFFFFF);
                                 },
                                 kPngReadError, 1, "libpng warning: tEXt: chunk data is too large\n" + kLibpngReadError)),
        withinMiB(64, OnMadeFile("SixteenBitRgbaPngOfZeros", "zeros.png",
                                 [] { return ZeroPng(6000, 6000, {Kind::Rgba, 16, false}); },
                                 "ERROR: Unsupported bits per pixel in PNG file, use 8Bit!\n", 1)),
        // Every eighth line gets pixels from each first-pass row, which holds
        // an eighth of them: 100 rows once took 100 lines of 1 MB.
        withinMiB(64, OnMadeFile("InterlacedPngCutInFirstPass", "interlaced.png",
                                 [] { return PngCutAfterZeroRows(1000000, 1000000, true, 100); }, kPngReadError, 1,
                                 kLibpngReadError)),
        withinMiB(64, OnMadeFile("RgbPngOfZeros", "zeros.png", [] { return ZeroPng(8000, 8000, {Kind::Rgb, 8, false}); },
                                 "ERROR: Unsupported channelcount in PNG file, we support only one channel, 256 colors\n",
                                 1)),
        // Where memory is short, a file that needs more than there is ends in
        // the memory line, not in a crash (here in 512 MiB of address space).
        inAddressSpaceMiB(512, OnMadeFile("PcxLinesBeyondMemory", "tall.pcx", [tallPcx] { return tallPcx(65535, {}); },
                                          PcxHeaderLines(65535, 65536) + kNoMemory, 1)),
        inAddressSpaceMiB(512, OnMadeFile("PngPixelsBeyondMemory", "zeros.png", [] { return ZeroPng(25000, 25000); },
                                          kNoMemory, 1)),
    };

    // Paths that open but cannot be read, and one that could drive a terminal.
    const auto makeDirectory = [](const std::string& directory) {
        if (mkdir((directory + "a-directory.png").c_str(), 0700) != 0)
            throw std::runtime_error("cannot make a directory");
    };
    cases.push_back({"Directory", {"$DIR/a-directory.png"}, makeDirectory,
                     Opened("$DIR/a-directory.png") + "ERROR: Cannot open file: Is a directory\n" + kUsage, "", 1});
    ProgramCase unreadable{"OpensButCannotBeRead", {"/proc/self/mem"}, nullptr,
                           Opened("/proc/self/mem") + "ERROR: Cannot open file: Input/output error\n" + kUsage, "", 1};
    unreadable.windowsToo = false;
    cases.push_back(unreadable);
    ProgramCase pipe{"CannotGoBackToTheStart", {"/dev/stdin"}, nullptr,
                     Opened("/dev/stdin") + "ERROR: Cannot open file: Illegal seek\n" + kUsage, "", 1};
    pipe.input = Input::EmptyPipe;
    pipe.windowsToo = false;
    cases.push_back(pipe);
    // A title change, a bell, a clear screen, DEL, a colour change by the C1
    // control CSI in UTF-8, and UTF-8 that stays.
    ProgramCase controls = OnFile("ControlCharactersInPath",
                                  "a\x1b]0;owned\x07" "b\x1b[2J\x7f\u00e9\x01\x1f\u009b" "31m.pcx", oneIdPcx,
                                  PcxHeaderLines(100, 22) + oneIdText, 0);
    controls.expectedOutput =
        Opened("$DIR/a?]0;owned?b?[2J?\u00e9???31m.pcx") + PcxHeaderLines(100, 22) + oneIdText;
    controls.windowsToo = false;  // Windows allows no control characters in file names
    cases.push_back(controls);

    // Output that cannot be written is a failure, whatever the run printed.
    const std::string cannotWrite = "veltrask: cannot write the output: ";
    const struct {
        const char* name;
        Output output;
        std::vector<std::string> arguments;
        std::string reason;
        std::string windowsReason;
    } failedWrites[] = {
        {"ListToAFullDevice", Output::ToFullDevice, {examples + "screenshot.png"}, "No space left on device", ""},
        {"ErrorToAFullDevice", Output::ToFullDevice, {"$DIR/missing.png"}, "No space left on device", ""},
        {"ListWithoutOutput", Output::Closed, {examples + "screenshot.png"}, "Bad file descriptor", ""},
        // Windows' C library has no errno for "the pipe is being closed".
        {"ListToAGonePipe", Output::ToGonePipe, {examples + "screenshot.png"}, "Broken pipe", "Invalid argument"},
    };
    for (const auto& c : failedWrites) {
        ProgramCase failed{c.name, c.arguments, nullptr, "", cannotWrite + c.reason + "\n", 1, c.output};
        if (!c.windowsReason.empty())
            failed.windowsErrors = cannotWrite + c.windowsReason + "\n";
        // node opens /dev/null for a closed standard stream before the program starts.
        failed.nodeToo = c.output != Output::Closed;
        cases.push_back(failed);
    }
    // Unbuffered, each write fails on its own and no flush is left to fail.
    ProgramCase unbuffered{"ListUnbufferedToAFullDevice", {examples + "screenshot.png"}, nullptr, "",
                           cannotWrite + "No space left on device\n", 1, Output::ToFullDevice};
    unbuffered.unbufferedOutput = true;
    unbuffered.windowsToo = false;  // stdbuf cannot reach it; Windows' C library writes so anyway (ListToAFullDevice)
    unbuffered.nodeToo = false;     // the program's output goes through node, not the C library
    cases.push_back(unbuffered);
    // With SIGPIPE's default action, the program ends by the signal as before.
    ProgramCase signalled{"ListToAGonePipeEndsBySignal", {examples + "screenshot.png"}, nullptr, "", "", 128 + SIGPIPE,
                          Output::ToGonePipeWithSignal};
    signalled.windowsToo = false;  // Windows has no SIGPIPE
    signalled.nodeToo = false;     // node ignores SIGPIPE for every program it runs
    cases.push_back(signalled);

    // Into one stream, libpng's line comes after all that was printed before it.
    ProgramCase merged = OnFile("PngErrorInOneStream", "damaged.png", PngWithoutEndChunk(), "", 1);
    merged.expectedOutput = Opened("$DIR/damaged.png") + kLibpngReadError + kPngReadError + kUsage;
    merged.output = Output::MergedWithErrors;
    merged.windowsToo = false;  // wine's console and the Windows pause share the stream differently
    cases.push_back(merged);

    for (ProgramCase& findCase : FindCases())
        cases.push_back(std::move(findCase));
    return cases;
}

// Registered one by one, so that each case is a test of its own
// ("Program.PcxList") that ctest can run beside the others.
[[maybe_unused]] const bool kRegistered = [] {
    for (const ProgramCase& programCase : ProgramCases()) {
        testing::RegisterTest("Program", programCase.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [programCase]() -> testing::Test* { return new ProgramTest(programCase); });
    }
    return true;
}();

}  // namespace
