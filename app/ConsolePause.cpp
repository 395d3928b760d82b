#include "ConsolePause.h"

#include "Driver.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32

void PauseConsole()
{
    FlushOutput();
    std::system("PAUSE");
}

#else

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

termios savedTerminal;
termios keyMode;
volatile sig_atomic_t waiting = 0;
volatile sig_atomic_t inKeyMode = 0;

bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Every signal held back for the life of the object. The terminal's mode
// and inKeyMode change together under it: a handler that came in between
// would give back a terminal it thinks untouched, or stop the process with
// the terminal still without echo. SIGTTOU is held too, as a belt: a
// background process changing the terminal would be stopped by it.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &m_previous);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous;
};

// Also when already in key mode: whoever had the terminal while the process
// was stopped may have changed it.
void TakeKeyMode()
{
    const SignalsHeld held;
    if (waiting && InForeground()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &keyMode);
        inKeyMode = 1;
    }
}

void GiveTerminalBack()
{
    const SignalsHeld held;
    if (inKeyMode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        inKeyMode = 0;
    }
}

// Handlers run during the wait only; none of them may leave the terminal
// without echo.
extern "C" void RestoreTerminalAndEnd(int signalNumber)
{
    GiveTerminalBack();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

extern "C" void TakeKeyModeAgain(int)
{
    const int savedErrno = errno;
    TakeKeyMode();
    errno = savedErrno;
}

extern "C" void RestoreTerminalAndStop(int signalNumber)
{
    const int savedErrno = errno;
    GiveTerminalBack();
    // Stop for real: the default action, with the signal let through.
    struct sigaction own;
    sigaction(signalNumber, nullptr, &own);
    signal(signalNumber, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signalNumber);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(signalNumber);
    // Continued: in the foreground the wait goes on in key mode; in the
    // background the interrupted read ends it.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    sigaction(signalNumber, &own, nullptr);
    TakeKeyMode();
    errno = savedErrno;
}

struct Handler {
    int signalNumber;
    void (*handler)(int);
};

constexpr Handler kHandlers[] = {
    {SIGINT, RestoreTerminalAndEnd},   {SIGQUIT, RestoreTerminalAndEnd}, {SIGTERM, RestoreTerminalAndEnd},
    {SIGHUP, RestoreTerminalAndEnd},   {SIGTSTP, RestoreTerminalAndStop}, {SIGCONT, TakeKeyModeAgain},
};

// Installs the handlers, leaving alone what the caller had ignored. No
// SA_RESTART: an interrupted read comes back to the wait loop.
void InstallHandlers(struct sigaction (&previous)[std::size(kHandlers)])
{
    for (size_t i = 0; i < std::size(kHandlers); ++i) {
        sigaction(kHandlers[i].signalNumber, nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = kHandlers[i].handler;
        sigemptyset(&action.sa_mask);
        sigaction(kHandlers[i].signalNumber, &action, nullptr);
    }
}

void RestoreHandlers(const struct sigaction (&previous)[std::size(kHandlers)])
{
    for (size_t i = 0; i < std::size(kHandlers); ++i)
        sigaction(kHandlers[i].signalNumber, &previous[i], nullptr);
}

// Reads one key, false if the wait ended without one (end of input, or the
// process was continued in the background).
bool ReadKey()
{
    char bytes[64];
    for (;;) {
        if (!InForeground())
            return false;
        if (!inKeyMode)
            TakeKeyMode();
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0)
            break;
        if (count == 0 || errno != EINTR)
            return false;
    }
    // A key can be several bytes (an arrow key sends ESC [ A); they arrive
    // together, so whatever follows within a moment belongs to it.
    pollfd more{STDIN_FILENO, POLLIN, 0};
    while (poll(&more, 1, 50) == 1 && (more.revents & POLLIN) != 0 && read(STDIN_FILENO, bytes, sizeof bytes) > 0) {
    }
    return true;
}

}  // namespace

void PauseConsole()
{
    FlushOutput();
    // Nobody would see the prompt, or the terminal belongs to another job:
    // waiting would only stop a script or the job.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || !InForeground() ||
        tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;

    // Reading or switching the terminal from the background must end the
    // wait, not stop the process.
    sigset_t jobSignals;
    sigset_t previousMask;
    sigemptyset(&jobSignals);
    sigaddset(&jobSignals, SIGTTIN);
    sigaddset(&jobSignals, SIGTTOU);
    sigprocmask(SIG_BLOCK, &jobSignals, &previousMask);
    struct sigaction previousHandlers[std::size(kHandlers)];
    InstallHandlers(previousHandlers);

    // One key, without waiting for Enter and without echoing it. The
    // terminal is switched before the prompt, so no early key is echoed.
    keyMode = savedTerminal;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    waiting = 1;
    TakeKeyMode();
    std::fputs("Press any key to continue . . . ", stdout);
    if (FlushOutput())
        ReadKey();
    waiting = 0;
    // Nothing typed during the wait is left for the shell.
    if (inKeyMode && InForeground())
        tcflush(STDIN_FILENO, TCIFLUSH);
    GiveTerminalBack();

    RestoreHandlers(previousHandlers);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    std::fputs("\n", stdout);
    FlushOutput();
}

#endif
