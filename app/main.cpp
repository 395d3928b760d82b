#include "ConsolePause.h"
#include "Driver.h"

#ifdef _WIN32

#include <windows.h>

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

std::string ToUtf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
    utf8.pop_back();  // the terminator
    return utf8;
}

}  // namespace

// The wide command line carries paths outside the system's code page; they
// travel as UTF-8 and the console shows them as such while the tool runs.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(ToUtf8(argv[i]));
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
