// Shared by the fuzz targets: the input as a real FILE*, what the code under
// test printed, and the size bound beyond which an input is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzing {

// A stream over a private copy of the input (glibc's fmemopen takes a size
// of 0 and seeks to its end like a file's; it refuses seeks past the end,
// which the readers never make). The copy outlives the stream.
struct Input {
    FILE* file = nullptr;
    unsigned char* copy = nullptr;
};

inline Input OpenInput(const uint8_t* data, size_t size)
{
    Input input;
    input.copy = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
    if (input.copy == nullptr)
        std::abort();
    if (size != 0)
        std::memcpy(input.copy, data, size);
    input.file = fmemopen(input.copy, size, "rb");
    if (input.file == nullptr)
        std::abort();
    return input;
}

inline void FreeInput(Input& input)
{
    std::free(input.copy);
    input.copy = nullptr;
}

// Standard output goes to /dev/null. A target that checks what a run
// printed calls StartCapturingOutput before it, which sends standard output
// to an emptied temporary file, and CapturedOutput after it.
void StartCapturingOutput();
std::string CapturedOutput();

// A PCX header of a few bytes can declare 65536 lines of 65535 bytes. The
// reader maps the lines past the file's data as untouched zeros, but the
// targets read every pixel of every line, and a sanitizer build touches what
// it reads. The targets skip inputs that would cost more than this, counting
// each line as 64 bytes more, so that runs stay fast; the whole-program
// table and tests/regressions keep such files covered.
// PNG inputs are not bounded: the reader allocates a row only when libpng
// has data for it, so any declared size must stay cheap.
constexpr uint64_t kMaxPcxCost = 4ull << 20;
constexpr uint64_t kLineCost = 64;

inline unsigned Word(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

inline bool PcxTooBig(const uint8_t* data, size_t size)
{
    if (size < 128 || data[0] != 10 || data[2] != 1)
        return false;  // refused before any allocation
    const int64_t height = int64_t{Word(data + 10)} - int64_t{Word(data + 6)} + 1;
    const uint64_t lineLength = uint64_t{data[65]} * Word(data + 66);
    return height > 0 && static_cast<uint64_t>(height) * (lineLength + kLineCost) > kMaxPcxCost;
}

}  // namespace fuzzing
