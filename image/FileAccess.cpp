#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64  // a 64-bit off_t for fseeko/ftello on 32-bit systems
#endif

#include "FileAccess.h"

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
    return _wfopen(widePath.c_str(), L"rb");
}

}  // namespace

#else

namespace {

FILE* OpenUtf8(const char* path) { return std::fopen(path, "rb"); }

}  // namespace

#endif

FILE* OpenForBinaryReading(const char* path)
{
    FILE* file = OpenUtf8(path);
    if (file == nullptr)
        std::printf("ERROR: Cannot open file: %s\n", std::strerror(errno));
    return file;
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
