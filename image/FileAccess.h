// Opening and seeking files the same way on every system. Paths are UTF-8,
// so that Windows paths outside the system's code page open too; positions
// are 64-bit, since `long` is 32 bits on Windows and screenshots can be
// larger than 2 GiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Windows names are UTF-16 that need not be well formed: NTFS allows a
// surrogate without its pair. Such a name travels as WTF-8, which is UTF-8
// that also encodes a lone surrogate (as ED A0 80 to ED BF BF), so that it
// comes back as the same wide string and opens.
std::string Wtf8FromUtf16(const std::u16string& name);
// False where `path` is no WTF-8.
bool Utf16FromWtf8(const std::string& path, std::u16string& name);
// The code point encoded at the start of `text` (at most `size` bytes) and
// the length of its encoding, or 0 where the bytes there are no UTF-8
// sequence (a stray or missing continuation byte, an overlong form, beyond
// U+10FFFF). A lone surrogate counts as a sequence, as in WTF-8.
size_t DecodeWtf8(const char* text, size_t size, uint32_t& codePoint);

// `path` as the tools echo it, with '?' for what could drive the terminal
// or cannot be shown: every control character (0x01 to 0x1F, 0x7F, and the
// C1 controls U+0080 to U+009F, whether in UTF-8 or as raw bytes 0x80 to
// 0x9F that belong to no UTF-8 sequence) and every lone surrogate of a
// Windows name. Other bytes, UTF-8 included, stay as they are.
std::string EchoablePath(const char* path);

// Opens the file at the UTF-8 (on Windows WTF-8) `path` for binary reading; on failure prints
// "ERROR: Cannot open file: " with the system's reason and returns null.
// What opens but cannot be read as a screenshot fails the same way: a
// directory ("Is a directory", on every system) or a stream that cannot be
// positioned, such as a pipe.
FILE* OpenForBinaryReading(const char* path);
// The same without a line: on failure `error` gets the system's reason.
FILE* OpenForBinaryReading(const char* path, int& error);

// Opens `path` as the search takes it: as OpenForBinaryReading does, but a
// stream (a pipe, a FIFO, a device) opens too, and `isStream` says so.
// Opening a FIFO waits for a writer, as every reader of one does.
FILE* OpenForSearch(const char* path, int& error, bool& isStream);

// True where `file` is no regular file or directory, and so cannot be read
// back and forth: a pipe, a FIFO, a terminal, a device.
bool IsStream(FILE* file);

// A new empty file for reading and writing, deleted when it is closed (or
// when the program ends); null on failure.
FILE* OpenTemporaryFile();

// After `file` has been read: if a read failed, prints the same line as
// OpenForBinaryReading with the reason left in errno.
void ReportFailedRead(FILE* file);

// Reads up to `size` bytes and returns how many arrived: fewer where the
// file ends or where a read fails, which is no end of the file: then
// `readError` gets the system's reason, unless it holds one already.
size_t ReadUpTo(FILE* file, void* bytes, size_t size, int& readError);

// Prints "ERROR: Cannot read file: " and the system's reason.
void ReportCannotRead(int readError);

// Seeks to `offset` bytes from `origin` (SEEK_SET, SEEK_END); true on success.
bool SeekFile(FILE* file, int64_t offset, int origin);
// The current position, or -1 on failure.
int64_t TellFile(FILE* file);
// The file's size in bytes, leaving the position at the start; -1 on failure.
int64_t FileSizeFromStart(FILE* file);
