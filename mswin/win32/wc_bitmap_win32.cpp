// Pictures on the screen: a loaded picture (a packed DIB, mw_bitmap.h) drawn with StretchDIBits
// or turned into a device bitmap, the wallpaper centred or tiled, the module's bitmap resources
// as a source of pictures, and icons by name.
#include "mswin/win32/wc_win32.h"

#include <cstdint>
#include <vector>

#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/wc_icon.h"

namespace {

// The header and the rows of a locked picture.
struct LockedDib {
    const BITMAPINFO *info = nullptr;
    const void *bits = nullptr;
    int width = 0;
    int height = 0;
};

bool lock_dib(WcBitmap *bitmap, LockedDib *out)
{
    void *dib = bitmap ? mw_bitmap_lock(bitmap) : nullptr;
    if (!dib)
        return false;
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    out->info = static_cast<const BITMAPINFO *>(dib);
    out->bits = static_cast<const unsigned char *>(dib) + mw_dib_bits_offset(&header);
    out->width = header.width;
    out->height = header.height < 0 ? -header.height : header.height;
    return true;
}

// --- bitmap resources: the RT_BITMAP finder of the picture loader ---

void *resource_find(const char *name)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance);
    if (!instance)
        instance = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    return found ? static_cast<void *>(found) : nullptr;
}

HINSTANCE resource_module()
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance);
    return instance ? instance : GetModuleHandleA(nullptr);
}

const void *resource_lock(void *resource)
{
    HGLOBAL loaded = LoadResource(resource_module(), static_cast<HRSRC>(resource));
    return loaded ? LockResource(loaded) : nullptr;
}

size_t resource_size(void *resource)
{
    return SizeofResource(resource_module(), static_cast<HRSRC>(resource));
}

void resource_release(void *) {} // resources live as long as the module

const MwBitmapResources kBitmapResources{resource_find, resource_lock, resource_size, resource_release};

// One tile or the centred picture.
struct TileContext {
    HDC target;
    HDC source;
    int width;
    int height;
    POINT origin;
};

void place_tile(void *context, int x, int y)
{
    auto *c = static_cast<TileContext *>(context);
    BitBlt(c->target, x - c->origin.x, y - c->origin.y, c->width, c->height, c->source, 0, 0, SRCCOPY);
}

} // namespace

extern "C" {

int wc_bitmap_draw(WcBitmap *bitmap, HDC dc, int x, int y)
{
    LockedDib dib;
    if (!lock_dib(bitmap, &dib))
        return 0;
    const int lines = StretchDIBits(dc, x, y, dib.width, dib.height, 0, 0, dib.width, dib.height,
                                    dib.bits, dib.info, DIB_RGB_COLORS, SRCCOPY);
    mw_bitmap_unlock(bitmap);
    return lines > 0 ? 1 : 0; // GDI_ERROR reads as -1
}

int wc_bitmap_draw_client(WcBitmap *bitmap, HWND window, HDC dc)
{
    RECT client;
    LockedDib dib;
    if (!GetClientRect(window, &client) || !lock_dib(bitmap, &dib))
        return 0;
    const int lines = StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, dib.width,
                                    dib.height, dib.bits, dib.info, DIB_RGB_COLORS, SRCCOPY);
    mw_bitmap_unlock(bitmap);
    return lines > 0 ? 1 : 0; // GDI_ERROR reads as -1
}

HBITMAP wc_bitmap_create_hbitmap(WcBitmap *bitmap, HDC dc)
{
    LockedDib dib;
    if (!lock_dib(bitmap, &dib))
        return nullptr;
    HDC screen = dc ? dc : GetDC(nullptr);
    HBITMAP made = CreateDIBitmap(screen, &dib.info->bmiHeader, CBM_INIT, dib.bits, dib.info,
                                  DIB_RGB_COLORS);
    if (!dc)
        ReleaseDC(nullptr, screen);
    mw_bitmap_unlock(bitmap);
    return made;
}

HBITMAP wc_bitmap_to_hbitmap(const char *name)
{
    if (!name || !*name)
        return nullptr;
    WcBitmap *bitmap = mw_bitmap_load(name, MW_BITMAP_PLAIN);
    if (!bitmap)
        return nullptr;
    HBITMAP made = wc_bitmap_create_hbitmap(bitmap, nullptr);
    mw_bitmap_release(bitmap);
    return made;
}

HBITMAP wc_widget_load_pixmap(const char *name) { return wc_bitmap_to_hbitmap(name); }

void wc_bitmap_center_or_tile(HBITMAP bitmap, POINT origin, const RECT *rect, HDC dc, int centred)
{
    BITMAP shape;
    if (!bitmap || !rect || !GetObjectA(bitmap, sizeof shape, &shape))
        return;
    HDC source = CreateCompatibleDC(dc);
    if (!source)
        return;
    HGDIOBJ old = SelectObject(source, bitmap);
    TileContext context{dc, source, static_cast<int>(shape.bmWidth), static_cast<int>(shape.bmHeight),
                        origin};
    const WcRect area{rect->left, rect->top, rect->right, rect->bottom};
    wc_bitmap_wallpaper_positions(&area, WcPoint{origin.x, origin.y}, context.width, context.height,
                                  centred, place_tile, &context);
    SelectObject(source, old);
    DeleteDC(source);
}

void mw_bitmap_resources_install(void) { mw_bitmap_set_resources(&kBitmapResources); }

HICON mw_slib_find_icon_2(const char *name, int width, int height)
{
    if (!name || !*name)
        return nullptr;
    HINSTANCE module = resource_module();
    if (HICON icon = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, width, height, 0)))
        return icon;
    // A picture of that name, wholly opaque (a mask of zeros).
    if (HBITMAP picture = wc_bitmap_to_hbitmap(name)) {
        BITMAP shape{};
        GetObjectA(picture, sizeof shape, &shape);
        const size_t row = ((static_cast<size_t>(shape.bmWidth) + 15) / 16) * 2;
        std::vector<unsigned char> zeros(row * static_cast<size_t>(shape.bmHeight) + 2, 0);
        HBITMAP mask = CreateBitmap(shape.bmWidth, shape.bmHeight, 1, 1, zeros.data());
        ICONINFO info{TRUE, 0, 0, mask, picture};
        HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
        if (mask)
            DeleteObject(mask);
        DeleteObject(picture);
        if (icon)
            return icon;
    }
    WcIconImage image{};
    if (wc_icon_read_file(name, &image) != 0)
        return nullptr;
    // The image as the file holds it, checked by the parser: header, colours, rows, mask.
    HICON icon = nullptr;
    const auto *start = static_cast<const unsigned char *>(image.data);
    const size_t size = static_cast<size_t>(image.mask_bits - start) +
                        image.mask_row_bytes * static_cast<size_t>(image.height);
    icon = CreateIconFromResourceEx(static_cast<PBYTE>(image.data), static_cast<DWORD>(size), TRUE,
                                    0x00030000, width, height, 0);
    wc_icon_image_free(&image);
    return icon;
}

HICON mw_slib_find_icon(const char *name)
{
    return mw_slib_find_icon_2(name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

} // extern "C"
