// Fuzz target for the icon-file readers.
//
// The input is read as a .ico file, from memory by the parser and, when its directory reads,
// from a file by the reader that finds icons by name. Each answers 0 or -1 and never reads
// outside the file; both answer alike, and after 0 describe the same image; the colour table, the colour rows and the mask
// rows the parser points to lie wholly inside the input. The seeds are icons of every pixel
// depth that tools/picc draws at build time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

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

    // Through a file only the inputs whose directory reads (type word 1, an entry): writing and
    // opening a file costs a hundred parses, and the rest fail alike before the image.
    if (size < 6 || data[2] != 1 || data[3] != 0 || (data[4] == 0 && data[5] == 0))
        return 0;
    // Written over, never truncated to nothing first: the file system would flush every
    // rewritten file to disk on close.
    const int out = open(file.name, O_WRONLY);
    require(out >= 0);
    require(pwrite(out, data, size, 0) == static_cast<ssize_t>(size) && ftruncate(out, static_cast<off_t>(size)) == 0);
    close(out);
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
