// The screen manager's built-in screen images (see builtin_screens.h).
#include "manager/libraries/builtin_screens.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_kfile.h"

namespace {

// What sm_d_window may read of a memory image.
constexpr size_t kImageBuffer = 65520;
constexpr unsigned kMarkerAttribute = 135;

// Writes the screen into a zero-filled buffer of the size the memory reader may read; frees it.
bool write_image(SmScreen *screen, std::vector<char> &out)
{
    if (!screen)
        return false;
    KFILE *file = kw_mem_new();
    bool ok = file && screen_write(screen, file, 0) == 0;
    long size = ok ? kw_size(file) : 0;
    // An image of exactly 65520 bytes still fits; an empty or larger one counts as failure, as
    // does a failed write, which leaves size at 0.
    if (ok && size > 0 && static_cast<size_t>(size) <= kImageBuffer) {
        out.assign(kImageBuffer, '\0');
        // Writing has moved the file position, so reading back starts again from the beginning.
        kw_seek(file, 0, SEEK_SET);
        ok = kw_read(file, out.data(), size) == size;
    } else {
        ok = false;
    }
    if (file)
        kw_close(file, 0);
    // The screen is released on success and failure alike, so callers must not free it after this
    // call.
    screen_free(screen);
    // A short read leaves a partly filled buffer; emptying it makes the next request build the
    // image again.
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

const void *sm_builtin_marker_image()
{
    static std::vector<char> image;
    // Once filled, the vector is not changed again, so the returned pointer stays valid across
    // later calls.
    if (image.empty()) {
        SmScreen *screen = screen_new("sm_marker", 1, 1);
        if (!screen || !label_insert(screen, 0, 0, "*", kMarkerAttribute)) {
            if (screen)
                screen_free(screen);
            return nullptr;
        }
        if (!write_image(screen, image))
            return nullptr;
    }
    return image.data();
}

const void *sm_builtin_zoom_image()
{
    static std::vector<char> image;
    if (image.empty()) {
        SmScreen *screen = screen_new("Zoom Form", 3, 12);
        // The order matters: space is reserved only on an existing screen, and the widget is
        // created only after that succeeds.
        if (!screen || screen_elements_reserve(screen, 1) != 0 ||
            !widget_new(screen, 1, 1, 1, 1, 1, 0, 1, 0)) {
            if (screen)
                screen_free(screen);
            return nullptr;
        }
        if (!write_image(screen, image))
            return nullptr;
    }
    return image.data();
}
