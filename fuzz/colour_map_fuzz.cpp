// Fuzz target for the colour-map reader.
//
// The input is read as a colour-map image. Reading answers 0 or -1 and never reads outside the
// input; after a failure every table is empty, after a success every lookup of what was read
// finds it again.
#include <cstdint>
#include <cstdlib>

#include "manager/colour_map_file.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int status = sm_colormap_load_image(data, size);
    require(status == 0 || status == -1);
    if (status != 0) {
        require(sm_colormap_names().empty() && sm_colormap_defaults().empty() && sm_colormap_styles().empty());
        for (int slot = 0; slot < COLMAP_CLASS_SLOTS; slot++)
            require(sm_colormap_class(slot) == nullptr);
        return 0;
    }
    for (const StyleName &style : sm_colormap_styles())
        require(sm_colormap_style(style.name.c_str()) >= 0);
    for (int slot = 0; slot < COLMAP_CLASS_SLOTS; slot++)
        if (const DeviceClass *block = sm_colormap_class(slot))
            for (const ColourMapFont &font : block->fonts)
                require(font.face.size() < 256 && font.device_face.size() < 256);
    sm_colormap_clear();
    return 0;
}
