/*
 * Opens a path, then tests the handle before a caller gets it, so a file that opens but cannot be
 * read is closed and reported as an errno value. Paths pass through one strict decoder, which
 * serves both the conversion to UTF-16 for Windows and the cleaning of paths for display. Platform
 * differences stay in small functions chosen by the preprocessor, and the code after them is
 * shared. Failure reasons travel in errno, so several functions clear it before a call or copy it
 * right after one.
 */
#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
// The macro acts only if it is defined before the first system header is included, so this block
// stays at the top.
#define _FILE_OFFSET_BITS 64  // a 64-bit off_t for fseeko/ftello on 32-bit systems
#endif

#include "FileAccess.h"

#include "ConsoleText.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

namespace {

FILE* OpenUtf8(const char* path)
{
    std::u16string name;
    if (!Utf16FromWtf8(path, name))
        return std::fopen(path, "rb");  // not UTF-8: leave it to the system's code page
    // wchar_t is 16 bits on Windows, so the units copy one for one, lone surrogates included.
    const std::wstring widePath(name.begin(), name.end());
    FILE* file = _wfopen(widePath.c_str(), L"rb");
    // A directory fails to open here, with a vaguer reason than elsewhere.
    if (file == nullptr) {
        // Copied before the attribute lookup, so the reason for the failed open is still at hand
        // when the path turns out to be no directory.
        const int openError = errno;
        const DWORD attributes = GetFileAttributesW(widePath.c_str());
        errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR
                                                                                                     : openError;
    }
    return file;
}

}  // namespace

bool IsStream(FILE* file)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK;
}

FILE* OpenTemporaryFile()
{
    // The C library's tmpfile() would make it in the drive's root folder,
    // where a user may not write; "D" deletes it when it is closed.
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW returns the length it needs when the buffer is too small, hence the upper
    // check. GetTempFileNameW with 0 picks a unique name and creates the file, which the open
    // below then truncates and reuses.
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vlt", 0, path) == 0)
        return nullptr;
    return _wfopen(path, L"w+bD");
}

#else

namespace {

FILE* OpenUtf8(const char* path) { return std::fopen(path, "rb"); }

}  // namespace

bool IsStream(FILE* file)
{
    struct stat status;
    // A failing fstat yields false, so such a handle is treated as an ordinary file.
    return fstat(fileno(file), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

FILE* OpenTemporaryFile() { return std::tmpfile(); }

#endif

namespace {

constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr uint32_t kFirstSupplementary = 0x10000;

void AppendUtf8(std::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
        return;
    }
    // Bytes that follow the lead byte, six bits in each. U+20AC takes 2: the lead is 0xE0 | 0x2 =
    // 0xE2, then come 0x82 and 0xAC.
    const int continuations = codePoint < 0x800 ? 1 : codePoint < kFirstSupplementary ? 2 : 3;
    static constexpr unsigned char kLeads[] = {0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(kLeads[continuations] | (codePoint >> (6 * continuations)));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6)
        text += static_cast<char>(0x80 | ((codePoint >> shift) & 0x3F));
}

bool IsHighSurrogate(char16_t unit) { return unit >= kFirstSurrogate && unit < kFirstLowSurrogate; }
bool IsLowSurrogate(char16_t unit) { return unit >= kFirstLowSurrogate && unit <= 0xDFFF; }

void ReportCannotOpen(int error) { WriteConsoleText(std::string("ERROR: Cannot open file: ") + std::strerror(error) + "\n"); }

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
    // Cleared so that a value left by an earlier call is not taken for the reason of this seek;
    // ESPIPE stands in when the seek sets none.
    errno = 0;
    if (!SeekFile(file, 0, SEEK_SET))
        return errno != 0 ? errno : ESPIPE;
    return 0;
}

}  // namespace

std::string Wtf8FromUtf16(const std::u16string& name)
{
    std::string text;
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t codePoint = name[i];
        // A surrogate without its partner skips this branch and is encoded alone, in three bytes.
        if (IsHighSurrogate(name[i]) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            codePoint = kFirstSupplementary + ((codePoint - kFirstSurrogate) << 10) + (name[i + 1] - kFirstLowSurrogate);
            ++i;
        }
        AppendUtf8(text, codePoint);
    }
    return text;
}

bool Utf16FromWtf8(const std::string& path, std::u16string& name)
{
    name.clear();
    for (size_t at = 0; at < path.size();) {
        uint32_t codePoint = 0;
        const size_t length = DecodeWtf8(path.data() + at, path.size() - at, codePoint);
        if (length == 0)
            return false;
        at += length;
        if (codePoint < kFirstSupplementary) {
            name += static_cast<char16_t>(codePoint);
        } else {
            // The reverse split: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower
            // ten bits 0x200 give DE00.
            codePoint -= kFirstSupplementary;
            name += static_cast<char16_t>(kFirstSurrogate + (codePoint >> 10));
            name += static_cast<char16_t>(kFirstLowSurrogate + (codePoint & 0x3FF));
        }
    }
    return true;
}

// Reads text[0] before it looks at `size`, so callers must pass at least one byte. `codePoint` may
// hold a partial value when the result is 0.
size_t DecodeWtf8(const char* text, size_t size, uint32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t smallest = 0;  // below it, the form is overlong
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = kFirstSupplementary;
    } else {
        return 0;
    }
    // Checked before the loop, which then stays within the `size` bytes.
    if (size < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto continuation = static_cast<unsigned char>(text[i]);
        if ((continuation & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    // C0 80 decodes to 0, below the smallest value 0x80 for two bytes, and is refused; F4 90 80 80
    // gives 0x110000, past the last code point.
    return codePoint >= smallest && codePoint <= 0x10FFFF ? length : 0;
}

std::string EchoablePath(const char* path)
{
    const std::string text(path);
    std::string echoed;
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        size_t length = DecodeWtf8(text.data() + at, text.size() - at, codePoint);
        if (length == 0) {
            // A byte of no sequence, taken as an 8-bit terminal takes it.
            codePoint = static_cast<unsigned char>(text[at]);
            length = 1;
        }
        // A stray byte 0x9B becomes '?', while a stray 0xE9 is copied as it is. The two-byte form
        // C2 9B becomes a single '?'.
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        const bool loneSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (control || loneSurrogate)
            echoed += '?';
        else
            echoed.append(text, at, length);
        at += length;
    }
    return echoed;
}

FILE* OpenForBinaryReading(const char* path)
{
    int error = 0;
    FILE* file = OpenForBinaryReading(path, error);
    if (file == nullptr)
        ReportCannotOpen(error);
    return file;
}

FILE* OpenForBinaryReading(const char* path, int& error)
{
    FILE* file = OpenUtf8(path);
    if (file == nullptr) {
        error = errno;
        return nullptr;
    }
    error = UnreadableReason(file);
    // The reason is already in `error`, so whatever fclose does to errno cannot change it.
    if (error != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

FILE* OpenForSearch(const char* path, int& error, bool& isStream)
{
    FILE* file = OpenUtf8(path);
    if (file == nullptr) {
        error = errno;
        return nullptr;
    }
    isStream = IsStream(file);
    // Streams skip the probe, since its seek would refuse a pipe. A directory is not counted as a
    // stream, so it still gets its refusal there.
    error = isStream ? 0 : UnreadableReason(file);
    if (error != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void ReportFailedRead(FILE* file)
{
    // Relies on errno from the failed read, so call it before anything else that may change errno.
    if (std::ferror(file))
        ReportCannotOpen(errno != 0 ? errno : EIO);
}

size_t ReadUpTo(FILE* file, void* bytes, size_t size, int& readError)
{
    errno = 0;
    const size_t count = std::fread(bytes, 1, size, file);
    // A short count alone may be the end of the file; ferror tells the two apart. An earlier
    // reason in `readError` is kept, so a run of reads reports its first failure.
    if (count < size && std::ferror(file) && readError == 0)
        readError = errno != 0 ? errno : EIO;
    return count;
}

void ReportCannotRead(int readError)
{
    WriteConsoleText(std::string("ERROR: Cannot read file: ") + std::strerror(readError) + "\n");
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
    // A failed tell gives -1, which is passed on as the result after the seek back to the start.
    const int64_t size = TellFile(file);
    if (!SeekFile(file, 0, SEEK_SET))
        return -1;
    return size;
}
