// Loading the colour-map file. The file is found by name and kind like every binary file of
// the runtime (forms, libraries, the search path) and kept whole in memory, so that the colour
// tables read it from there; a file that cannot be read leaves the image loaded before.
#include "manager/colour_map_file.h"

#include <vector>

#include "vnt/sm_binfile.h"
#include "vnt/sm_os.h"

namespace {

std::vector<unsigned char> colour_map_image;

int read_whole(KFILE *file, void *data)
{
    auto *image = static_cast<std::vector<unsigned char> *>(data);
    long size = kw_size(file);
    if (size <= 0 || kw_seek(file, 0, SEEK_SET) != 0)
        return -2;
    try {
        image->resize(static_cast<size_t>(size));
    } catch (...) {
        return -2;
    }
    return kw_read(file, image->data(), size) == size ? 0 : -2;
}

} // namespace

int sm_colmap_load(const char *name)
{
    std::vector<unsigned char> image;
    int status = kw_with_bin_file(read_whole, name, KW_KIND_COLOURS, &image);
    if (status == 0)
        colour_map_image.swap(image);
    return status;
}

const unsigned char *sm_colmap_image(size_t *size)
{
    *size = colour_map_image.size();
    return colour_map_image.empty() ? nullptr : colour_map_image.data();
}
