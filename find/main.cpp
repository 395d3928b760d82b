// veltrask-find: the search for scripts and bots. Answers for many files
// at once, each on its own thread, and prints the answers in the order of
// the arguments, as lines a person reads or as JSON Lines.
#include "AnswerText.h"
#include "image/FileAccess.h"
#include "search/FindList.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace veltrask;

namespace {

constexpr const char* kStandardInput = "-";

bool IsTerminal(FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// A standard input the caller closed: left so, the first file opened would
// take its place and be read as "-". The null device takes it instead, and
// "-" is refused.
bool TakeClosedStandardInput()
{
#ifdef _WIN32
    return _fileno(stdin) < 0 || _get_osfhandle(_fileno(stdin)) == -1;
#else
    if (fcntl(STDIN_FILENO, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int null = open("/dev/null", O_RDONLY);
    if (null > STDIN_FILENO)
        close(null);
    return true;
#endif
}

ListAnswer FindListInStandardInput(bool closed)
{
    if (!closed)
        return FindListInStream(stdin);
    ListAnswer answer;
    answer.reason = Reason::Unreadable;
    answer.systemError = EBADF;
    return answer;
}

// Writes `text` to standard output; on Windows a console gets it as UTF-16,
// whatever its code page.
void Write(const std::string& text)
{
#ifdef _WIN32
    static const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) {
        std::fflush(stdout);
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(units), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Files done and lists found so far, on one line of standard error that
// each update writes over, where standard error is a terminal.
class ProgressLine {
public:
    ProgressLine(size_t files, bool shown) : m_files(files), m_shown(shown) {}

    void Update(size_t done, size_t lists)
    {
        if (!m_shown)
            return;
        char line[96];
        m_width = std::snprintf(line, sizeof line, "\r%zu of %zu files, %zu with a list", done, m_files, lists) - 1;
        std::fputs(line, stderr);
        std::fflush(stderr);
        m_drawn = true;
    }

    // Before anything else goes to the terminal. A Windows console shows
    // escape sequences only for a program that turns them on: there the line
    // is written over with spaces.
    void Clear()
    {
        if (!m_drawn)
            return;
#ifdef _WIN32
        std::fprintf(stderr, "\r%*s\r", m_width, "");
#else
        std::fputs("\r\033[K", stderr);
#endif
        std::fflush(stderr);
        m_drawn = false;
    }

private:
    size_t m_files;
    bool m_shown;
    bool m_drawn = false;
    int m_width = 0;  // of the line drawn
};

// Answers for `names` on `jobs` threads and hands each answer, in the
// order of the names, to `print` as soon as it and those before it are in.
void AnswerAll(const std::vector<std::string>& names, unsigned jobs,
               const std::function<void(size_t, const ListAnswer&)>& print)
{
    const bool inputClosed = TakeClosedStandardInput();
    std::vector<std::optional<ListAnswer>> answers(names.size());
    std::mutex mutex;
    std::condition_variable answered;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t at; (at = next++) < names.size();) {
            const std::string& name = names[at];
            ListAnswer answer = name == kStandardInput ? FindListInStandardInput(inputClosed) : FindListInFile(name.c_str());
            const std::lock_guard<std::mutex> lock(mutex);
            answers[at] = std::move(answer);
            answered.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned thread = 0; thread < jobs && thread < names.size(); ++thread)
        threads.emplace_back(work);
    for (size_t at = 0; at < names.size(); ++at) {
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return answers[at].has_value(); });
        const ListAnswer answer = std::move(*answers[at]);
        answers[at].reset();
        lock.unlock();
        print(at, answer);
    }
    for (std::thread& thread : threads)
        thread.join();
}

int Run(int argc, const char* const argv[])
{
    CLI::App app{"Finds the GRFID list a game paints into its screenshots, in pictures of any kind: on line 21 "
                 "as the game saves it, or anywhere in a window capture, enlarged or not.",
                 "veltrask-find"};
    std::vector<std::string> names;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool json = false;
    app.add_option("FILE", names, "Pictures to read; - reads standard input")->required();
    app.add_option("-j,--jobs", jobs, "Files read at once (default: the machine's cores)")
        ->check(CLI::Range(1u, 1024u));
    app.add_flag("--json", json, "One JSON object a line for each file, instead of a line for a person");
    app.set_version_flag("--version", "veltrask-find " VELTRASK_VERSION);
    // On Windows CLI11 would take "/name" for an option; it is a file there
    // too, from the drive's root, and the options are the same everywhere.
    app.allow_windows_style_options(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? 0 : kUsageError;
    }
    if (std::count(names.begin(), names.end(), kStandardInput) > 1) {
        std::fputs("veltrask-find: standard input (-) can be read once only\n", stderr);
        return kUsageError;
    }

    ProgressLine progress(names.size(), names.size() > 1 && IsTerminal(stderr));
    const bool outputShared = IsTerminal(stdout);
    int exitCode = kEveryFileHasAList;
    size_t lists = 0;
    AnswerAll(names, jobs, [&](size_t at, const ListAnswer& answer) {
        const int code = ExitCodeFor(answer);
        exitCode = std::max(exitCode, code);
        lists += code == kEveryFileHasAList ? 1 : 0;
        if (outputShared)
            progress.Clear();
        Write((json ? AnswerJson(names[at], answer) : AnswerLine(names[at], answer)) + "\n");
        std::fflush(stdout);
        progress.Update(at + 1, lists);
    });
    progress.Clear();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "veltrask-find: cannot write the output: %s\n", std::strerror(errno != 0 ? errno : EIO));
        return kSomeFileNotRead;
    }
    return exitCode;
}

}  // namespace

#ifdef _WIN32

// Windows' shells hand wildcards (*.png) to the program as they are: the C
// library expands them, as a Unix shell would.
extern "C" {
int _dowildcard = -1;
}

// The wide command line carries names outside the system's code page; they
// travel as WTF-8, which gives back every wide name as it was.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Wtf8FromUtf16(std::u16string(argv[i], argv[i] + std::wcslen(argv[i]))));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return Run(argc, pointers.data());
}

#else

int main(int argc, char* argv[]) { return Run(argc, argv); }

#endif
