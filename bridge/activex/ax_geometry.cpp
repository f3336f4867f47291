// HIMETRIC, pixels and container coordinates of ActiveX controls (ax_geometry.h).
#include "bridge/activex/ax_geometry.h"

long ax_himetric_to_pixels(long himetric, int dpi)
{
    if (dpi <= 0)
        return 0;
    // Wide: a large extent times the dpi passes 32 bits where long is 32 bits (Windows).
    return static_cast<long>(static_cast<long long>(himetric) * dpi / AX_HIMETRIC_PER_INCH);
}

long ax_pixels_to_himetric(long pixels, int dpi)
{
    if (dpi <= 0)
        return 0;
    return static_cast<long>(static_cast<long long>(pixels) * AX_HIMETRIC_PER_INCH / dpi);
}

AxPointContainer ax_himetric_to_container(AxPointHimetric himetric, int dpix, int dpiy)
{
    AxPointContainer out{0.0f, 0.0f};
    out.x = static_cast<float>(static_cast<long long>(dpix) * himetric.x / AX_HIMETRIC_PER_INCH);
    out.y = static_cast<float>(static_cast<long long>(dpiy) * himetric.y / -AX_HIMETRIC_PER_INCH);
    return out;
}

AxPointHimetric ax_container_to_himetric(AxPointContainer container, int dpix, int dpiy)
{
    AxPointHimetric out{0, 0};
    // A zero dpi (no device context) leaves 0 rather than dividing by it.
    if (dpix > 0)
        out.x = static_cast<long>(static_cast<long long>(container.x * AX_HIMETRIC_PER_INCH) / dpix);
    if (dpiy > 0)
        out.y = static_cast<long>(static_cast<long long>(-(container.y * AX_HIMETRIC_PER_INCH)) / dpiy);
    return out;
}

bool ax_fit_client(long cx, long cy, bool size_fixed, int dpix, int dpiy, int client_width, int client_height,
                   int *width, int *height)
{
    if (cx == 0 || cy == 0 || size_fixed)
        return false;
    long want_width = ax_himetric_to_pixels(cx, dpix);
    long want_height = ax_himetric_to_pixels(cy, dpiy);
    if (want_width <= 0 || want_height <= 0)
        return false; // a negative extent or no device: nothing sensible to fit to
    if (want_width == client_width && want_height == client_height)
        return false;
    *width = static_cast<int>(want_width);
    *height = static_cast<int>(want_height);
    return true;
}

long long ax_font_height_cy(long tm_height, long tm_internal_leading, int dpiy)
{
    if (dpiy <= 0)
        return 0;
    return static_cast<long long>(tm_height - tm_internal_leading) * 720000 / dpiy;
}
