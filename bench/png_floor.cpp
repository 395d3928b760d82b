// The least a libpng-based reader can do: decode the whole file into
// libpng's own rows and free them. Its time and memory are the floor the
// tool's PNG path is measured against.
//
//   png_floor FILE.png

#include <png.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        std::fputs("libpng setup failed\n", stderr);
        return 1;
    }
    if (setjmp(png_jmpbuf(png))) {
        std::fputs("libpng failed\n", stderr);
        return 1;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // One pixel out, so the decoding cannot count as unused.
    std::printf("%u x %u, first pixel %u\n", png_get_image_width(png, info), png_get_image_height(png, info),
                static_cast<unsigned>(png_get_rows(png, info)[0][0]));
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return 0;
}
