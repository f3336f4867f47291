// Fuzz target for the icon-file parser.
//
// The input is read as a .ico file. The parser answers 0 or -1 and never reads outside the
// file; after 0 the colour table, the colour rows and the mask rows it points to lie wholly
// inside the input.
#include <cstdint>
#include <cstdlib>

#include "mswin/core/pictures/wc_icon.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WcIconImage icon;
    if (wc_icon_parse_file(data, size, &icon) != 0)
        return 0;
    require(icon.width >= 1 && icon.width <= WC_ICON_MAX_SIDE && icon.height >= 1 && icon.height <= WC_ICON_MAX_SIDE);
    require(inside(data, size, icon.colors, size_t(icon.color_count) * 4));
    require(inside(data, size, icon.color_bits, icon.color_row_bytes * size_t(icon.height)));
    require(inside(data, size, icon.mask_bits, icon.mask_row_bytes * size_t(icon.height)));
    return 0;
}
