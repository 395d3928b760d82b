#include "ConsolePause.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#ifdef _WIN32

void PauseConsole()
{
    std::fflush(stdout);
    std::system("PAUSE");
}

#else

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

termios savedTerminal;

// Ctrl+C during the wait must not leave the terminal without echo.
extern "C" void RestoreTerminalAndStop(int signalNumber)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

constexpr int kStopSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

}  // namespace

void PauseConsole()
{
    std::fflush(stdout);
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;

    // One key, without waiting for Enter and without echoing it. The
    // terminal is switched before the prompt, so no early key is echoed.
    void (*previousHandlers[std::size(kStopSignals)])(int);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        previousHandlers[i] = std::signal(kStopSignals[i], RestoreTerminalAndStop);
    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    char key;
    const ssize_t ignored = read(STDIN_FILENO, &key, 1);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        std::signal(kStopSignals[i], previousHandlers[i]);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

#endif
