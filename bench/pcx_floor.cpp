// The least a PCX reader shaped like the tool's can do: stream the whole
// file through a fixed buffer and fill each line once, with one memset,
// into lines allocated one by one. No run-length decoding at all. Its time
// and memory are the floor the tool's PCX path is measured against.
//
//   pcx_floor FILE.pcx

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.pcx\n", argv[0]);
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    unsigned char header[128];
    if (std::fread(header, 1, sizeof header, file) != sizeof header || header[0] != 10) {
        std::fputs("not a PCX file\n", stderr);
        return 1;
    }
    auto word = [&header](int at) { return static_cast<uint32_t>(header[at] | (header[at + 1] << 8)); };
    const uint32_t height = word(10) - word(6) + 1;
    const uint32_t bytesPerLine = word(66) * header[65];

    std::fseek(file, 0, SEEK_END);
    const long dataSize = std::ftell(file) - static_cast<long>(sizeof header);
    std::fseek(file, sizeof header, SEEK_SET);

    // Lines are filled in step with the reading, as a decoder would do.
    std::vector<unsigned char> buffer(64 * 1024);
    unsigned char** lines = new unsigned char*[height]();
    uint64_t total = 0;
    uint32_t y = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        total += got;
        const uint64_t upTo = dataSize > 0 ? std::min<uint64_t>(height, height * total / dataSize) : 0;
        for (; y < upTo; ++y) {
            lines[y] = new unsigned char[bytesPerLine];
            std::memset(lines[y], buffer[y % got], bytesPerLine);
        }
    }
    for (; y < height; ++y) {
        lines[y] = new unsigned char[bytesPerLine];
        std::memset(lines[y], 0, bytesPerLine);
    }
    // One pixel out, so the filling cannot count as unused.
    std::printf("%u lines of %u bytes, %llu bytes read, pixel %u\n", height, bytesPerLine,
                static_cast<unsigned long long>(total),
                height > 0 && bytesPerLine > 0 ? static_cast<unsigned>(lines[height / 2][bytesPerLine / 2]) : 0u);
    for (y = 0; y < height; ++y)
        delete[] lines[y];
    delete[] lines;
    std::fclose(file);
    return 0;
}
