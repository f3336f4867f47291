// The arithmetic of an ActiveX control's size and position: HIMETRIC (1/100 mm) against the
// pixels of the container's device context, the control site's TransformCoords both ways, the
// window fitted to the extent a control asks for, and the ambient font's height. Pure
// functions; the Win32 container (bridge/win32/ax_*) feeds them the device's dots per inch.
#pragma once

// 2540 HIMETRIC make an inch.
constexpr long AX_HIMETRIC_PER_INCH = 2540;

// HIMETRIC to pixels and back, truncated as the window system's own conversions are. A dpi of 0
// or less answers 0.
long ax_himetric_to_pixels(long himetric, int dpi);
long ax_pixels_to_himetric(long pixels, int dpi);

// TransformCoords: HIMETRIC to container units (the y axis points down in the container and up
// in HIMETRIC), and container units back. Each step is worked out in integers, as controls built
// against other containers expect the same rounding.
struct AxPointHimetric {
    long x, y;
};
struct AxPointContainer {
    float x, y;
};
AxPointContainer ax_himetric_to_container(AxPointHimetric himetric, int dpix, int dpiy);
AxPointHimetric ax_container_to_himetric(AxPointContainer container, int dpix, int dpiy);

// Whether the container window must change for a control's extent (cx, cy in HIMETRIC): not
// when either is 0, when the widget's size is fixed, or when the client area is already that
// size. When it must, *width and *height get the client size wanted (pixels).
bool ax_fit_client(long cx, long cy, bool size_fixed, int dpix, int dpiy, int client_width, int client_height,
                   int *width, int *height);

// The ambient font's height in CY units (1/10000 point) from the text metrics: the character
// height without internal leading, at the device's vertical dpi.
long long ax_font_height_cy(long tm_height, long tm_internal_leading, int dpiy);
