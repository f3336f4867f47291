// Where the JPEG library's two entries come from: the built-in one natively, "vntjpeg.dll" on
// Windows. One implementation per platform.
#pragma once

#include "mswin/core/pictures/mw_jpeg.h"

struct MwJpegLibrary {
    MwJpegReadFn read;
    MwJpegReduceFn reduce;
    void *module; // the loaded library, null for the built-in one
};

// Fills library and answers true when both entries are there.
bool mw_jpeg_library_open(MwJpegLibrary *library);
void mw_jpeg_library_close(MwJpegLibrary *library);
