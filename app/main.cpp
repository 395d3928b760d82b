#include "ConsolePause.h"
#include "Driver.h"

#ifdef _WIN32

#include "image/FileAccess.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

UINT consoleCodePage = 0;

// Ctrl+C, Ctrl+Break or closing the window, also during the pause: the
// console gets its code page back before the default handler ends the
// process (hence FALSE).
BOOL WINAPI RestoreCodePageOnExit(DWORD)
{
    SetConsoleOutputCP(consoleCodePage);
    return FALSE;
}

}  // namespace

// The wide command line carries paths outside the system's code page; they
// travel as WTF-8, which gives back every wide name as it was, and the
// console shows them in UTF-8 while the tool runs.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Wtf8FromUtf16(std::u16string(argv[i], argv[i] + std::wcslen(argv[i]))));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());

    consoleCodePage = GetConsoleOutputCP();
    SetConsoleCtrlHandler(RestoreCodePageOnExit, TRUE);
    SetConsoleOutputCP(CP_UTF8);
    // A failed write is reported before the pause, while the window stays.
    const int exitCode = CheckOutput(RunVeltrask(argc, pointers.data()));
    PauseConsole();
    SetConsoleOutputCP(consoleCodePage);
    return exitCode;
}

#else

int main(int argc, char* argv[])
{
    // A failed write is reported before the pause; the prompt is output too.
    const int exitCode = CheckOutput(RunVeltrask(argc, argv));
    PauseConsole();
    return CheckOutput(exitCode);
}

#endif
