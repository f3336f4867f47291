// The portable rules of form windows: fitting a requested size into the display, and the 3-D
// look a form takes.
#include "mswin/core/forms/wc_form_rec.h"

namespace {

// Sizes compare as unsigned 16-bit values: a display size of -1 (no frame client known)
// clips nothing.
int32_t clip(int32_t size, int32_t display)
{
    return static_cast<uint16_t>(size) > static_cast<uint16_t>(display) ? display : size;
}

} // namespace

void wc_form_fit_size(int32_t *width, int32_t *height, int32_t frame_width, int32_t frame_height,
                      int32_t display_width, int32_t display_height, int32_t stored_width,
                      int32_t stored_height, int32_t scroll_x, int32_t scroll_y, int32_t vbar_width,
                      int32_t hbar_height)
{
    if (!width || !height)
        return;
    const int32_t client_width = *width, client_height = *height;
    int32_t outer_width = clip(client_width + frame_width, display_width);
    int32_t outer_height = clip(client_height + frame_height, display_height);
    // Contents taller than the request, or scrolled, need the vertical bar beside them.
    if (client_height < stored_height || scroll_y != 0)
        outer_width = clip(outer_width + vbar_width - 1, display_width);
    if (client_width < stored_width || scroll_x != 0)
        outer_height = clip(outer_height + hbar_height - 1, display_height);
    *width = outer_width;
    *height = outer_height;
}

int32_t wc_form_3d_look(int32_t global_3d, int32_t screen_default, int32_t screen_on)
{
    return screen_default ? (global_3d != 0) : (screen_on != 0);
}
