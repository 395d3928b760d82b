// The pause on a real terminal. A small shell on a pty of its own runs the
// program in a process group of its own, in the foreground or not, and
// reports every change of its state; the test plays the user at the
// keyboard. No test waits for a real key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// How long a test waits for the program's next output or change of state
// before it fails: not a speed check (no step of a working program comes
// near it on any machine), only what turns a hang into a failure.
constexpr int kHangGuardMs = 120000;

// Reads what the program writes to its terminal until `wanted` has appeared;
// false if nothing came for the hang guard's time.
bool ReadTerminalUntil(int terminal, std::string& text, const std::string& wanted)
{
    while (text.find(wanted) == std::string::npos) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, kHangGuardMs) != 1)
            return false;
        char buffer[256];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        text.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

// Reads what is left once the program has ended. The terminal may hand on
// the program's last output a moment later: a test that needs a text reads
// until it comes (ReadTerminalUntil); this only serves checks that a text is
// absent, and the failure messages.
void ReadRestOfTerminal(int terminal, std::string& text)
{
    pollfd ready{terminal, POLLIN, 0};
    char buffer[256];
    ssize_t count;
    while (poll(&ready, 1, 100) == 1 && (count = read(terminal, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
}

bool ReadAll(int fd, void* data, size_t size)
{
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, kHangGuardMs) == 1 && read(fd, data, size) == static_cast<ssize_t>(size);
}

// How the program is started on its terminal.
struct Launch {
    bool foreground = true;
    bool outputToNull = false;  // standard output redirected away from the terminal
    int ignoredSignal = 0;      // a signal the program inherits as ignored
    bool shellTakesTerminalOnStop = false;  // so that SIGCONT continues the program in the background
};

constexpr const char* kPrompt = "Press any key to continue . . . ";
constexpr const char* kUsageEnd = "showing the toolbar with grfid list.\r\n\r\n";

// The shell: the session leader of the terminal. It runs the program in a
// process group of its own, as a job control shell does, so that the
// terminal's stop signals act on it, and reports its pid, then every wait
// status, through `events`.
[[noreturn]] void RunShell(int slave, int events, const Launch& launch)
{
    if (login_tty(slave) != 0)
        _exit(126);
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        _exit(126);
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        char go;
        close(ready[1]);
        if (read(ready[0], &go, 1) != 1)  // until the shell has handed over the terminal
            _exit(126);
        // What a job control shell gives its jobs, whatever the test runner
        // inherited (a background job of a script ignores SIGINT, SIGQUIT).
        for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
            signal(signalNumber, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (launch.ignoredSignal != 0)
            signal(launch.ignoredSignal, SIG_IGN);
        if (launch.outputToNull) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            close(null);
        }
        execl(VELTRASK_EXECUTABLE, VELTRASK_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(program, program);
    if (launch.foreground) {
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, program);
    }
    if (write(events, &program, sizeof program) != sizeof program || write(ready[1], "g", 1) != 1)
        _exit(126);
    for (;;) {
        int status;
        if (waitpid(program, &status, WUNTRACED | WCONTINUED) != program)
            _exit(126);
        // Before the report, so that the test's SIGCONT finds the program
        // in the background.
        if (WIFSTOPPED(status) && launch.shellTakesTerminalOnStop)
            tcsetpgrp(STDIN_FILENO, getpgrp());
        if (write(events, &status, sizeof status) != sizeof status)
            _exit(126);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            _exit(0);
    }
}

// One run of the program on a terminal of its own, ended on every way out.
class ProgramOnTerminal {
public:
    ProgramOnTerminal() = default;
    ProgramOnTerminal(const ProgramOnTerminal&) = delete;
    ProgramOnTerminal& operator=(const ProgramOnTerminal&) = delete;

    ~ProgramOnTerminal()
    {
        if (program > 0 && !ended)
            kill(program, SIGKILL);
        if (shell > 0)
            waitpid(shell, nullptr, 0);
        for (int fd : {master, slave, events})
            if (fd >= 0)
                close(fd);
    }

    // Starts the program (without arguments: it prints its usage text and
    // pauses) through the shell. The test keeps the terminal's slave side
    // open, so that what is left in its input can be read afterwards.
    void Start(const Launch& launch = {})
    {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        int pipeEnds[2];
        ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        shell = fork();
        ASSERT_GE(shell, 0);
        if (shell == 0) {
            close(master);
            close(pipeEnds[0]);
            RunShell(slave, pipeEnds[1], launch);
        }
        close(pipeEnds[1]);
        events = pipeEnds[0];
        ASSERT_TRUE(ReadAll(events, &program, sizeof program));
    }

    void StartAndReachThePrompt(const Launch& launch = {})
    {
        Start(launch);
        ASSERT_TRUE(ReadTerminalUntil(master, text, kPrompt)) << text;
    }

    // The program's next change of state; false if none came in time.
    bool NextStatus(int& status)
    {
        if (!ReadAll(events, &status, sizeof status))
            return false;
        ended = WIFEXITED(status) || WIFSIGNALED(status);
        return true;
    }

    // Waits for the program's end (a stop counts too, so that a program that
    // stops itself cannot hang the test) and returns its wait status.
    int Finish()
    {
        int status = -1;
        EXPECT_TRUE(NextStatus(status)) << "the program did not end: " << text;
        ReadRestOfTerminal(master, text);
        return status;
    }

    termios TerminalMode()
    {
        termios mode{};
        EXPECT_EQ(tcgetattr(master, &mode), 0);
        return mode;
    }

    // True if the shell reports a change of the program's state in time.
    bool ChangesWithin(int milliseconds)
    {
        pollfd change{events, POLLIN, 0};
        return poll(&change, 1, milliseconds) != 0;
    }

    // The terminal as a shell wants it: lines, echoed.
    bool Echoes() { return (TerminalMode().c_lflag & (ECHO | ICANON)) == (ECHO | ICANON); }

    void Type(const std::string& keys)
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // What a process reading the terminal next would get.
    std::string LeftInInput()
    {
        termios mode = TerminalMode();
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        EXPECT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
        char buffer[64];
        const ssize_t count = read(slave, buffer, sizeof buffer);
        return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
    }

    int master = -1;
    int slave = -1;
    int events = -1;
    pid_t shell = -1;
    pid_t program = -1;
    bool ended = false;
    std::string text;
};

TEST(PauseOnATerminal, WaitsForOneKeyWithoutEcho)
{
    ProgramOnTerminal run;
    ASSERT_NO_FATAL_FAILURE(run.StartAndReachThePrompt());
    EXPECT_FALSE(run.Echoes());
    pollfd more{run.master, POLLIN, 0};
    EXPECT_EQ(poll(&more, 1, 300), 0) << "went on without a key";

    run.Type("x");
    const int status = run.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(ReadTerminalUntil(run.master, run.text, kUsageEnd + std::string(kPrompt) + "\r\n")) << run.text;
    EXPECT_TRUE(run.Echoes());
    EXPECT_EQ(run.LeftInInput(), "");
}

TEST(PauseOnATerminal, DoesNotWaitWhereNobodyWouldSeeThePrompt)
{
    const struct {
        const char* name;
        Launch launch;
    } cases[] = {
        {"standard output redirected", {true, true, 0}},
        {"started in the background", {false, false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnTerminal run;
        ASSERT_NO_FATAL_FAILURE(run.Start(c.launch));
        const int status = run.Finish();  // a stop (SIGTTOU) ends it too
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
        EXPECT_EQ(run.text.find(kPrompt), std::string::npos) << run.text;
        EXPECT_TRUE(run.Echoes());
    }
}

TEST(PauseOnATerminal, ConsumesAWholeEscapeSequence)
{
    ProgramOnTerminal run;
    ASSERT_NO_FATAL_FAILURE(run.StartAndReachThePrompt());
    // Arrow up, three bytes in one key press.
    run.Type("\x1b[A");
    const int status = run.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(run.Echoes());
    EXPECT_EQ(run.LeftInInput(), "");
}

TEST(PauseOnATerminal, GivesTheTerminalBackWhenInterrupted)
{
    ProgramOnTerminal run;
    ASSERT_NO_FATAL_FAILURE(run.StartAndReachThePrompt());
    EXPECT_FALSE(run.Echoes());
    run.Type("\x03");  // Ctrl+C
    const int status = run.Finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(run.Echoes());
}

TEST(PauseOnATerminal, LeavesInheritedIgnoredSignalsIgnored)
{
    const struct {
        int signalNumber;
        const char* key;  // the key that raises it, or null to send it
    } cases[] = {{SIGINT, "\x03"}, {SIGQUIT, "\x1c"}, {SIGHUP, nullptr}, {SIGTERM, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signalNumber));
        ProgramOnTerminal run;
        ASSERT_NO_FATAL_FAILURE(run.StartAndReachThePrompt({true, false, c.signalNumber}));
        if (c.key != nullptr)
            run.Type(c.key);
        else
            ASSERT_EQ(kill(run.program, c.signalNumber), 0);
        EXPECT_FALSE(run.ChangesWithin(300)) << "the wait ended";
        EXPECT_FALSE(run.Echoes());

        run.Type("x");
        const int status = run.Finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_TRUE(run.Echoes());
    }
}

TEST(PauseOnATerminal, EchoesWhileStoppedAndWaitsAgainInKeyModeWhenContinued)
{
    ProgramOnTerminal run;
    ASSERT_NO_FATAL_FAILURE(run.StartAndReachThePrompt());
    run.Type("\x1a");  // Ctrl+Z
    int status = -1;
    ASSERT_TRUE(run.NextStatus(status));
    ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
    EXPECT_TRUE(run.Echoes());

    ASSERT_EQ(kill(run.program, SIGCONT), 0);
    ASSERT_TRUE(run.NextStatus(status));
    EXPECT_TRUE(WIFCONTINUED(status)) << status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (run.Echoes() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(run.Echoes()) << "no key mode after continuing";
    EXPECT_FALSE(run.ChangesWithin(300)) << "the wait ended";

    run.Type("x");
    status = run.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(run.Echoes());
}

TEST(PauseOnATerminal, EndsTheWaitWhenContinuedInTheBackground)
{
    Launch launch;
    launch.shellTakesTerminalOnStop = true;
    ProgramOnTerminal run;
    ASSERT_NO_FATAL_FAILURE(run.StartAndReachThePrompt(launch));
    run.Type("\x1a");  // Ctrl+Z, then the shell's "bg"
    int status = -1;
    ASSERT_TRUE(run.NextStatus(status));
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    ASSERT_EQ(kill(run.program, SIGCONT), 0);
    // The report of continuing is lost when the end follows at once.
    status = run.Finish();  // a stop (SIGTTIN, SIGTTOU) ends it too
    if (WIFCONTINUED(status))
        status = run.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(run.Echoes());
}

}  // namespace
