// The page's module runs the program many times in one process: each run
// must answer for its own writes. Runs in a forked child, whose standard
// streams the test may take apart.
#include "app/Driver.h"

#include "ScreenshotFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

}  // namespace
