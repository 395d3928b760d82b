#include "ConsolePause.h"
#include "Driver.h"

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

namespace {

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

    const UINT consoleCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    const int exitCode = RunVeltrask(argc, pointers.data());
    PauseConsole();
    SetConsoleOutputCP(consoleCodePage);
    return exitCode;
}

#else

int main(int argc, char* argv[])
{
    const int exitCode = RunVeltrask(argc, argv);
    PauseConsole();
    return exitCode;
}

#endif
