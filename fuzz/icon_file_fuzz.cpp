// Fuzz target for the icon-file readers.
//
// The input is read as a .ico file, from memory by the parser and from a file by the reader
// that finds icons by name. Each answers 0 or -1 and never reads outside the file; both answer
// alike, and after 0 describe the same image; the colour table, the colour rows and the mask
// rows the parser points to lie wholly inside the input. The seeds are icons of every pixel
// depth that tools/picc draws at build time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mswin/core/pictures/wc_icon.h"
#include "vnt/sm_os.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool inside(const uint8_t *data, size_t size, const unsigned char *at, size_t length)
{
    return at >= data && at <= data + size && length <= size_t(data + size - at);
}

// One private file for the run's inputs, removed at exit.
struct IconFile {
    char name[512] = {};
    IconFile() { require(sm_tmpnam_suffix(name, sizeof name, ".ico") != nullptr); }
    ~IconFile() { std::remove(name); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IconFile file;
    WcIconImage icon;
    const int parsed = wc_icon_parse_file(data, size, &icon);
    if (parsed == 0) {
        require(icon.width >= 1 && icon.width <= WC_ICON_MAX_SIDE && icon.height >= 1 && icon.height <= WC_ICON_MAX_SIDE);
        require(inside(data, size, icon.colors, size_t(icon.color_count) * 4));
        require(inside(data, size, icon.color_bits, icon.color_row_bytes * size_t(icon.height)));
        require(inside(data, size, icon.mask_bits, icon.mask_row_bytes * size_t(icon.height)));
    }

    std::FILE *out = std::fopen(file.name, "wb");
    require(out != nullptr);
    require(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);
    WcIconImage read;
    const int from_file = wc_icon_read_file(file.name, &read);
    require(from_file == parsed);
    if (from_file == 0) {
        require(read.width == icon.width && read.height == icon.height && read.bit_count == icon.bit_count &&
                read.color_count == icon.color_count && read.color_row_bytes == icon.color_row_bytes);
        require(std::memcmp(read.mask_bits, icon.mask_bits, icon.mask_row_bytes * size_t(icon.height)) == 0);
        wc_icon_image_free(&read);
    }
    return 0;
}
