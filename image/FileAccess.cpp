#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64  // a 64-bit off_t for fseeko/ftello on 32-bit systems
#endif

#include "FileAccess.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <string>

namespace {

FILE* OpenUtf8(const char* path)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length == 0)
        return std::fopen(path, "rb");  // not UTF-8: leave it to the system's code page
    std::wstring widePath(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, &widePath[0], length);
    FILE* file = _wfopen(widePath.c_str(), L"rb");
    // A directory fails to open here, with a vaguer reason than elsewhere.
    if (file == nullptr) {
        const int openError = errno;
        const DWORD attributes = GetFileAttributesW(widePath.c_str());
        errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR
                                                                                                     : openError;
    }
    return file;
}

}  // namespace

#else

namespace {

FILE* OpenUtf8(const char* path) { return std::fopen(path, "rb"); }

}  // namespace

#endif

namespace {

void ReportCannotOpen(int error) { std::printf("ERROR: Cannot open file: %s\n", std::strerror(error)); }

// Why an open `file` cannot be read as a screenshot, or 0. A directory opens
// on POSIX systems and fails only on the first read; the probes need to go
// back to the start, which a pipe cannot.
int UnreadableReason(FILE* file)
{
#ifndef _WIN32
    struct stat status;
    if (fstat(fileno(file), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
#endif
    errno = 0;
    if (!SeekFile(file, 0, SEEK_SET))
        return errno != 0 ? errno : ESPIPE;
    return 0;
}

}  // namespace

FILE* OpenForBinaryReading(const char* path)
{
    FILE* file = OpenUtf8(path);
    if (file == nullptr) {
        ReportCannotOpen(errno);
        return nullptr;
    }
    const int reason = UnreadableReason(file);
    if (reason != 0) {
        std::fclose(file);
        ReportCannotOpen(reason);
        return nullptr;
    }
    return file;
}

void ReportFailedRead(FILE* file)
{
    if (std::ferror(file))
        ReportCannotOpen(errno != 0 ? errno : EIO);
}

size_t ReadUpTo(FILE* file, void* bytes, size_t size)
{
    errno = 0;
    const size_t count = std::fread(bytes, 1, size, file);
    if (count < size && std::ferror(file))
        throw ReadFailure{errno != 0 ? errno : EIO};
    return count;
}

void ReportCannotRead(const ReadFailure& failure)
{
    std::printf("ERROR: Cannot read file: %s\n", std::strerror(failure.error));
}

bool SeekFile(FILE* file, int64_t offset, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

int64_t TellFile(FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<int64_t>(ftello(file));
#endif
}

int64_t FileSizeFromStart(FILE* file)
{
    if (!SeekFile(file, 0, SEEK_END))
        return -1;
    const int64_t size = TellFile(file);
    if (!SeekFile(file, 0, SEEK_SET))
        return -1;
    return size;
}
