// The pause on a real terminal: the program runs on a pty of its own, and
// the test plays the user at the keyboard. No test waits for a real key.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// Reads what the program writes to its terminal until `wanted` has appeared
// or the terminal closes; false if nothing came for ten seconds.
bool ReadTerminalUntil(int terminal, std::string& text, const std::string& wanted)
{
    while (wanted.empty() || text.find(wanted) == std::string::npos) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1)
            return false;
        char buffer[256];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0)
            return wanted.empty();  // the program has closed the terminal
        text.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

// Starts the program without arguments on a new terminal; -1 on failure.
pid_t StartOnTerminal(int& terminal)
{
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execl(VELTRASK_EXECUTABLE, VELTRASK_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// The program on a terminal of its own, waiting at its pause prompt.
class PauseOnATerminal : public testing::Test {
protected:
    void SetUp() override
    {
        child = StartOnTerminal(terminal);
        ASSERT_GE(child, 0);
        ASSERT_TRUE(ReadTerminalUntil(terminal, text, kPrompt)) << text;
    }

    void TearDown() override
    {
        if (terminal >= 0)
            close(terminal);
    }

    // Waits for the program's end and returns its wait status.
    int Finish()
    {
        ReadTerminalUntil(terminal, text, "");
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return status;
    }

    static constexpr const char* kPrompt = "Press any key to continue . . . ";
    int terminal = -1;
    pid_t child = -1;
    std::string text;
};

TEST_F(PauseOnATerminal, WaitsForOneKeyWithoutEcho)
{
    pollfd more{terminal, POLLIN, 0};
    EXPECT_EQ(poll(&more, 1, 300), 0) << "went on without a key";

    ASSERT_EQ(write(terminal, "x", 1), 1);
    const int status = Finish();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.find("showing the toolbar with grfid list.\r\n\r\n" + std::string(kPrompt) + "\r\n"),
              std::string::npos)
        << text;
}

TEST_F(PauseOnATerminal, GivesTheTerminalBackWhenInterrupted)
{
    termios waiting;
    ASSERT_EQ(tcgetattr(terminal, &waiting), 0);
    EXPECT_EQ(waiting.c_lflag & ECHO, 0u);

    ASSERT_EQ(write(terminal, "\x03", 1), 1);  // Ctrl+C
    const int status = Finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    termios after;
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
}

}  // namespace
