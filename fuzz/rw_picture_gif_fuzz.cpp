// Fuzz target for the report writer's GIF reader and its LZW decoder.
//
// The input is read as a GIF file. The reader answers a picture text array or null, never reads
// outside the file, never writes outside its rows or its pixel stack whatever the code stream
// holds, never allocates past the picture maximum, and never loops; an array it answers has the
// rows its header says, and turns into RGB.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/pictures/rw_pictures.h"
#include "vnt/sm_memory.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    if (char **text = rw_gif_read_stream(stream)) {
        int width = 0, height = 0, colours = 0, cpp = 0;
        require(std::sscanf(text[0], "%d %d %d %d", &width, &height, &colours, &cpp) == 4);
        require(width > 0 && height > 0 && static_cast<long long>(width) * height <= kRwPictureMaxPixels);
        require(cpp == rw_picture_text_cpp(colours));
        for (int y = 0; y < height; y++)
            require(text[1 + colours + y] && std::strlen(text[1 + colours + y]) == size_t(width) * size_t(cpp));
        require(text[1 + colours + height] == nullptr);
        RwImage image{};
        require(rw_picture_to_rgb(text, &image) == 0);
        require(image.width == width && image.rows == height && image.bytes_per_row == width * 3);
        sm_ffree(image.pixels);
        rw_picture_text_free(text);
    }
    std::fclose(stream);
    return 0;
}
