// Windows only, run on a console (under wine: started on a terminal, for
// example through `script`). Starts the program on this console with the
// output code page set to 850, interrupts its pause with Ctrl+C or
// Ctrl+Break and checks that the console has code page 850 again after it
// has ended. Exit code 0 if so, 1 if not, 2 if the check could not be made.
//   ConsoleCodePageCheck VELTRASK.EXE IMAGE c|break
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT kCodePage = 850;
// How long the check waits for the program before it gives up: not a speed
// check (a working program takes a small part of it, under wine too), only
// what turns a hang into a failure.
constexpr DWORD kHangGuardMs = 120000;

int Fail(const char* why)
{
    std::fprintf(stderr, "ConsoleCodePageCheck: %s (error %lu)\n", why, GetLastError());
    return 2;
}

BOOL WINAPI SurviveEvent(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 4)
        return Fail("usage: ConsoleCodePageCheck VELTRASK.EXE IMAGE c|break");
    const bool ctrlBreak = std::wcscmp(argv[3], L"break") == 0;
    if (!SetConsoleOutputCP(kCodePage))
        return Fail("no console");
    // This process survives the event. A handler, not SetConsoleCtrlHandler(nullptr, TRUE),
    // whose ignoring of Ctrl+C the program would inherit.
    SetConsoleCtrlHandler(SurviveEvent, TRUE);

    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" \"" + argv[2] + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return Fail("cannot start the program");

    // The program switches the console to UTF-8 and then pauses, which
    // waits for a key that never comes.
    for (DWORD waited = 0; waited < kHangGuardMs && GetConsoleOutputCP() != CP_UTF8; waited += 10)
        Sleep(10);
    if (GetConsoleOutputCP() != CP_UTF8) {
        TerminateProcess(process.hProcess, 3);
        return Fail("the program did not switch to UTF-8");
    }
    if (WaitForSingleObject(process.hProcess, 2000) != WAIT_TIMEOUT)
        return Fail("the program did not wait in its pause");

    if (!GenerateConsoleCtrlEvent(ctrlBreak ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0))
        return Fail("cannot send the event");
    if (WaitForSingleObject(process.hProcess, kHangGuardMs) != WAIT_OBJECT_0) {
        std::printf("\ncode page while still running: %u\n", GetConsoleOutputCP());
        TerminateProcess(process.hProcess, 3);
        return Fail("the program did not end on the event");
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    const UINT codePage = GetConsoleOutputCP();
    std::printf("\nexit code 0x%lX, code page afterwards: %u\n", exitCode, codePage);
    return codePage == kCodePage ? 0 : 1;
}
