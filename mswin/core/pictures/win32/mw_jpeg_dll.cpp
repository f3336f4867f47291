// The JPEG library on Windows: "vntjpeg.dll", loaded by name through the OS layer's library
// calls, with its two entries looked up by name. Without the library, or with only one of the
// entries, there is no JPEG reader.
#include "foundation/hooks/slib_os.h"
#include "mswin/core/pictures/mw_jpeg_library.h"

bool mw_jpeg_library_open(MwJpegLibrary *library)
{
    const SlibOs *os = slib_os_platform();
    int error = 0;
    void *module = os->open(MW_JPEG_LIBRARY, &error);
    if (!module)
        return false;
    auto read = reinterpret_cast<MwJpegReadFn>(os->symbol(module, "ReadFileIntoDIB"));
    auto reduce = reinterpret_cast<MwJpegReduceFn>(os->symbol(module, "ReduceDIB"));
    if (!read || !reduce) {
        os->close(module);
        return false;
    }
    library->read = read;
    library->reduce = reduce;
    library->module = module;
    return true;
}

void mw_jpeg_library_close(MwJpegLibrary *library)
{
    if (library->module)
        slib_os_platform()->close(library->module);
    library->module = nullptr;
}
