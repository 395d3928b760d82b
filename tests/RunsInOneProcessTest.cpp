// The page's module runs the program many times in one process: each run
// must answer for its own writes, and its text, collected, must be what
// the program prints. Runs in a forked child, whose standard streams the
// test may take apart.
#include "app/Driver.h"

#include "ExampleScreenshot.h"
#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// One run as main does it, minus the pause: its exit code.
int RunOnce(const char* path)
{
    const char* const argv[] = {"veltrask", path, nullptr};
    return CheckOutput(RunVeltrask(2, argv));
}

TEST(RunsInOneProcess, EachRunReportsItsOwnWriteFailure)
{
    const std::string missing = PrivateTemporaryDirectory() + "missing.pcx";
    const std::string errorsPath = PrivateTemporaryDirectory() + "two-runs-errors.txt";
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // First into the full device, then with standard output closed.
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int full = open("/dev/full", O_WRONLY);
        if (errors < 0 || full < 0 || dup2(errors, STDERR_FILENO) < 0 || dup2(full, STDOUT_FILENO) < 0)
            _exit(126);
        const int first = RunOnce(missing.c_str());
        if (close(STDOUT_FILENO) != 0)
            _exit(126);
        const int second = RunOnce(missing.c_str());
        _exit(first * 10 + second);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), kExitFailure * 10 + kExitFailure);
    const Bytes errors = ReadBytes(errorsPath);
    EXPECT_EQ(std::string(errors.begin(), errors.end()),
              "veltrask: cannot write the output: No space left on device\n"
              "veltrask: cannot write the output: Bad file descriptor\n");
}

// The run's text, collected, is byte for byte what the program prints on
// standard output and error into one console, libpng's lines in their
// place among the program's; and it prints nothing.
TEST(RunsInOneProcess, CollectedTextIsWhatTheConsoleShows)
{
    const std::string directory = PrivateTemporaryDirectory();
    const Bytes example = PngFile(ExampleScreenshot());
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"example.png", example},
        {"cut.png", PngCutInImageData(example)},
        {"text-claiming.png", PngWithChunkClaiming(example, "tEXt", 0x7FFFFFFF)},
        {"not-a-picture.txt", {'h', 'i', '\n'}},
    };
    for (const auto& [name, bytes] : files)
        WriteBytes(directory + name, bytes);
    const std::string printedPath = directory + "printed.txt";
    const std::string strayPath = directory + "stray.txt";
    for (const std::string name : {"example.png", "cut.png", "text-claiming.png", "not-a-picture.txt", "missing.png"}) {
        const std::string path = directory + name;
        std::fflush(nullptr);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            const auto toFile = [](const std::string& file) {
                const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                return out >= 0 && dup2(out, STDOUT_FILENO) >= 0 && dup2(out, STDERR_FILENO) >= 0;
            };
            if (!toFile(printedPath))
                _exit(126);
            const int printedExit = RunOnce(path.c_str());
            if (!toFile(strayPath))
                _exit(126);
            const ConsoleRun run = RunVeltraskToText(path.c_str());
            std::fflush(nullptr);
            const bool sent = write(pipeEnds[1], run.text.data(), run.text.size()) == ssize_t(run.text.size());
            _exit(!sent ? 126 : run.exitCode == printedExit ? 0 : 125);
        }
        close(pipeEnds[1]);
        std::string collected;
        char buffer[4096];
        for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            collected.append(buffer, static_cast<size_t>(count));
        close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": the exit codes differ";
        const Bytes printed = ReadBytes(printedPath);
        EXPECT_EQ(collected, std::string(printed.begin(), printed.end())) << name;
        EXPECT_TRUE(ReadBytes(strayPath).empty()) << name;
    }
}

}  // namespace
