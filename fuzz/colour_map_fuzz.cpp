// Fuzz target for the colour-map reader.
//
// The input is read as a colour-map image. Reading answers 0 or -1 and never reads outside the
// input; after a failure every table is empty, after a success every lookup of what was read
// finds it again, and each class's faces come once each in face order with their sizes
// ascending and distinct.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/display/colour_map_file.h"
#include "manager/display/sm_display_fonts.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct FaceWalk {
    int device_class;
    std::string last_face;
    int faces = 0;
};

int check_size(int points, int index, void *data)
{
    auto *last = static_cast<int *>(data);
    require(points > 0 && points < 255 && points > *last && index >= 0);
    *last = points;
    return 0;
}

int check_face(int font, int index, void *data)
{
    auto *walk = static_cast<FaceWalk *>(data);
    const char *name = nullptr;
    require(sm_font_get(font, FONT_ATTR_NAME, nullptr, &name) == 0 && name && index == walk->faces);
    require(walk->faces == 0 || walk->last_face < name);
    walk->last_face = name;
    walk->faces++;
    const ColourMapFont *entry = sm_colormap_face_entry(font, walk->device_class);
    require(entry && entry->face == name);
    int last = 0;
    const int sizes = sm_colormap_sizes(font, walk->device_class, check_size, &last);
    require(sizes >= 0 && sizes < 255);
    if (sm_colormap_face_has_sizes(font, walk->device_class))
        require(sizes > 0 && !entry->sizes.empty());
    sm_font_free(font);
    return 0;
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
    for (int slot = 0; slot < COLMAP_CLASS_SLOTS; slot++) {
        if (const DeviceClass *block = sm_colormap_class(slot)) {
            for (const ColourMapFont &font : block->fonts)
                require(font.face.size() < 256 && font.device_face.size() < 256);
            FaceWalk walk{slot, std::string()};
            require(sm_colormap_faces(slot, check_face, &walk) == walk.faces);
        }
    }
    sm_font_free_all();
    sm_colormap_clear();
    return 0;
}
