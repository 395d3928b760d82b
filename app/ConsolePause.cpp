#include "ConsolePause.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32

void PauseConsole()
{
    std::fflush(stdout);
    std::system("PAUSE");
}

#else

#include <termios.h>
#include <unistd.h>

void PauseConsole()
{
    std::fflush(stdout);
    termios saved;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
        return;

    // One key, without waiting for Enter and without echoing it. The
    // terminal is switched before the prompt, so no early key is echoed.
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    char key;
    const ssize_t ignored = read(STDIN_FILENO, &key, 1);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

#endif
