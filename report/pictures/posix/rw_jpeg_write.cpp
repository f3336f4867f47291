// The JPEG writer on the distribution's libjpeg: a report picture as a baseline JPEG of quality
// 90 (the HTML driver's pictures). libjpeg reports a fatal error by calling error_exit, which
// here jumps back into the writer; the function holding the setjmp keeps no C++ object, and
// what it allocated lives in the error record, so the jump releases everything.
#include "report/pictures/rw_pictures.h"

#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>

#include "report/geometry/rw_geometry.h"
#include "vnt/rw_hooks.h"

namespace {

constexpr unsigned kGuiToMemoryRows = 17;

struct JpegWriteError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    JSAMPLE *row; // freed on every way out
};

void jpeg_write_error_exit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegWriteError *>(info->err)->jump, 1);
}

void jpeg_write_quiet(j_common_ptr, int) {}
void jpeg_write_silent(j_common_ptr) {}

int compress(const RwImage *image, std::FILE *stream, jpeg_compress_struct *info, JpegWriteError *error)
{
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = jpeg_write_error_exit;
    // A writer inside a report run says nothing on the terminal; its answer tells the caller.
    error->manager.emit_message = jpeg_write_quiet;
    error->manager.output_message = jpeg_write_silent;
    error->row = nullptr;
    if (setjmp(error->jump)) {
        jpeg_destroy_compress(info);
        std::free(error->row);
        error->row = nullptr;
        return -1;
    }
    jpeg_create_compress(info);
    jpeg_stdio_dest(info, stream);
    info->image_width = static_cast<JDIMENSION>(image->width);
    info->image_height = static_cast<JDIMENSION>(image->rows);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 90, TRUE);
    jpeg_start_compress(info, TRUE);
    error->row = static_cast<JSAMPLE *>(std::malloc(static_cast<std::size_t>(image->width) * 3));
    if (!error->row)
        jpeg_write_error_exit(reinterpret_cast<j_common_ptr>(info));
    for (int y = 0; y < image->rows; y++) {
        for (int x = 0; x < image->width; x++)
            rw_image_pixel(image, x, y, error->row + static_cast<std::size_t>(x) * 3);
        JSAMPROW rows[1] = {error->row};
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    std::free(error->row);
    error->row = nullptr;
    jpeg_destroy_compress(info);
    return 0;
}

} // namespace

int rw_jpeg_write(const RwImage *image, std::FILE *stream)
{
    if (!image || image->width <= 0 || image->rows <= 0 || !stream)
        return -1;
    if (image->flags & RW_IMAGE_PLATFORM) {
        if (rw_mw_gui_hook)
            rw_mw_gui_hook(kGuiToMemoryRows, 0, const_cast<RwImage *>(image));
        if (image->flags & RW_IMAGE_PLATFORM)
            return -1;
    }
    jpeg_compress_struct info{};
    JpegWriteError error{};
    return compress(image, stream, &info, &error);
}
