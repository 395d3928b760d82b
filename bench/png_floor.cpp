// The least a libpng-based reader can do: decode the whole file into
// libpng's own rows and free them. Its time and memory are the floor the
// tool's PNG path is measured against.
//
//   png_floor FILE.png...
// A file libpng cannot decode gets a line on standard error, and the exit
// code is 1; the others are decoded all the same.

#include <png.h>

#include <cstdio>

namespace {

bool Decode(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        std::fputs("libpng setup failed\n", stderr);
        std::fclose(file);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "%s: libpng failed\n", path);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // One pixel out, so the decoding cannot count as unused.
    std::printf("%u x %u, first pixel %u\n", png_get_image_width(png, info), png_get_image_height(png, info),
                static_cast<unsigned>(png_get_rows(png, info)[0][0]));
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.png...\n", argv[0]);
        return 2;
    }
    bool decodedAll = true;
    for (int i = 1; i < argc; ++i)
        decodedAll = Decode(argv[i]) && decodedAll;
    return decodedAll ? 0 : 1;
}
