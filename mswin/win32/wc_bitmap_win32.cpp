// Pictures on the screen: a loaded picture (a packed DIB, mw_bitmap.h) drawn with StretchDIBits
// or turned into a device bitmap, the wallpaper centred or tiled, the module's bitmap resources
// as a source of pictures, and icons by name.
#include "mswin/win32/wc_win32.h"

#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/wc_icon.h"
#include "vnt/sm_install.h"

namespace {

// The header and the rows of a locked picture.
struct LockedDib {
    // Both pointers reach into the locked picture, so they hold just until mw_bitmap_unlock.
    const BITMAPINFO *info = nullptr;
    const void *bits = nullptr;
    int width = 0;
    int height = 0;
};

// On true the picture stays locked and the caller must unlock it once done with the pointers; on
// false nothing is left locked.
bool lock_dib(WcBitmap *bitmap, LockedDib *out)
{
    void *dib = bitmap ? mw_bitmap_lock(bitmap) : nullptr;
    if (!dib)
        return false;
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    out->info = static_cast<const BITMAPINFO *>(dib);
    // In a packed DIB the rows follow the header and the colour table, so their place has to be
    // worked out from the header.
    out->bits = static_cast<const unsigned char *>(dib) + mw_dib_bits_offset(&header);
    out->width = header.width;
    // A negative height marks rows stored top down: -200 is reported as 200. The header that info
    // points to keeps its sign, which GDI needs to read the rows in the right order.
    out->height = header.height < 0 ? -header.height : header.height;
    return true;
}

// --- bitmap resources: the RT_BITMAP finder of the picture loader ---

HINSTANCE resource_module()
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(wc_globals()->resource_instance);
    return instance ? instance : GetModuleHandleA(nullptr);
}

// The module each found resource belongs to: the program's, or a loaded library of script
// functions that has a bitmap of the name.
std::map<HRSRC, HMODULE> resource_modules;

// The name goes in; found and module are filled in on a hit.
struct LibrarySearch {
    const char *name;
    HRSRC found;
    HMODULE module;
};

// Called through sm_slib_each. A hit returns the search record, which resource_find takes as
// success; null means this library has no such bitmap.
void *search_library(const char *, void *module, int, void *data)
{
    auto *search = static_cast<LibrarySearch *>(data);
    if (!module)
        return nullptr;
    HRSRC found = FindResourceA(static_cast<HMODULE>(module), search->name, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!found)
        return nullptr;
    search->found = found;
    search->module = static_cast<HMODULE>(module);
    return search;
}

// The program's own module comes first, so its bitmap wins over one of the same name in a library.
void *resource_find(const char *name)
{
    HMODULE module = resource_module();
    HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!found) {
        LibrarySearch search{name, nullptr, nullptr};
        if (sm_slib_each(search_library, &search)) {
            found = search.found;
            module = search.module;
        }
    }
    if (!found)
        return nullptr;
    // Without its entry a library's resource would later be looked up in the program's module, so
    // a failed insertion counts as not found.
    try {
        resource_modules[found] = module;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return found;
}

// LoadResource and SizeofResource need the module a handle came from; a handle with no entry is
// taken as the program's.
HMODULE module_of(void *resource)
{
    const auto at = resource_modules.find(static_cast<HRSRC>(resource));
    return at != resource_modules.end() ? at->second : resource_module();
}

const void *resource_lock(void *resource)
{
    HGLOBAL loaded = LoadResource(module_of(resource), static_cast<HRSRC>(resource));
    return loaded ? LockResource(loaded) : nullptr;
}

size_t resource_size(void *resource)
{
    return SizeofResource(module_of(resource), static_cast<HRSRC>(resource));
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
    // Positions arrive in the coordinates of the origin and are shifted into the target's: x 300
    // with an origin at 100 is drawn at 200.
    BitBlt(c->target, x - c->origin.x, y - c->origin.y, c->width, c->height, c->source, 0, 0, SRCCOPY);
}

} // namespace

extern "C" {

// Draws at the picture's own size; returns 1 when rows were drawn, else 0.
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

// Stretches the picture over the whole client area without keeping its proportions.
int wc_bitmap_draw_client(WcBitmap *bitmap, HWND window, HDC dc)
{
    RECT client;
    LockedDib dib;
    // The lock comes last in the test, so this early return never leaves the picture locked.
    if (!GetClientRect(window, &client) || !lock_dib(bitmap, &dib))
        return 0;
    const int lines = StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, dib.width,
                                    dib.height, dib.bits, dib.info, DIB_RGB_COLORS, SRCCOPY);
    mw_bitmap_unlock(bitmap);
    return lines > 0 ? 1 : 0; // GDI_ERROR reads as -1
}

// The caller owns the returned bitmap and must delete it. Without a dc the screen's is borrowed
// for the conversion.
HBITMAP wc_bitmap_create_hbitmap(WcBitmap *bitmap, HDC dc)
{
    LockedDib dib;
    if (!lock_dib(bitmap, &dib))
        return nullptr;
    HDC screen = dc ? dc : GetDC(nullptr);
    // CBM_INIT copies the rows into the new bitmap, so the picture can be unlocked afterwards.
    HBITMAP made = CreateDIBitmap(screen, &dib.info->bmiHeader, CBM_INIT, dib.bits, dib.info,
                                  DIB_RGB_COLORS);
    if (!dc)
        ReleaseDC(nullptr, screen);
    mw_bitmap_unlock(bitmap);
    return made;
}

void wc_bitmap_realize_palette(WcBitmap *bitmap, int take)
{
    if (!bitmap || !wc_palette_in_use())
        return;
    void *dib = mw_bitmap_lock(bitmap);
    if (!dib)
        return;
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    const auto colours = static_cast<int32_t>(mw_dib_color_count(&header));
    const auto *table = static_cast<const RGBQUAD *>(
        static_cast<const void *>(static_cast<const unsigned char *>(dib) + header.size));
    // Repeated colours are not merged: one listed twice is taken twice, and released twice by the
    // call with take 0.
    for (int32_t i = 0; i < colours; i++) {
        const RGBQUAD &entry = table[i];
        if (take)
            wc_palette_get_color(entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0);
        else
            wc_palette_release_color_logged(mw_palette_nearest_used(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue)), 0);
    }
    mw_bitmap_unlock(bitmap);
}

// Loads the named picture and scales it into a new bitmap that the caller must delete; null when
// any step fails.
HBITMAP wc_bitmap_create_sized(int width, int height, const char *name)
{
    if (!name || !*name)
        return nullptr;
    WcBitmap *bitmap = mw_bitmap_load(name, MW_BITMAP_PLAIN);
    if (!bitmap)
        return nullptr;
    LockedDib dib;
    if (!lock_dib(bitmap, &dib)) {
        mw_bitmap_release(bitmap);
        return nullptr;
    }
    // A size of 0 is the picture's own.
    if (width <= 0 || height <= 0) {
        // Both sizes are replaced even if just one is missing: 32 by 0 for a 100 by 50 picture
        // gives 100 by 50.
        width = dib.width;
        height = dib.height;
    }
    HBITMAP made = nullptr;
    if (width > 0 && height > 0) {
        // The colours go into the palette before it is selected below, so that the drawing can map
        // to them.
        wc_bitmap_realize_palette(bitmap, 1);
        HDC display = reinterpret_cast<HDC>(wc_globals()->display_ic);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(display ? display : screen);
        // Made from the screen, not from the memory DC: a new memory DC holds a monochrome bitmap,
        // and a bitmap compatible with it would be monochrome too.
        made = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
        if (made) {
            HGDIOBJ old = SelectObject(memory, made);
            HPALETTE old_palette = wc_palette_select(memory);
            // Shrinking drops rows and columns instead of combining their pixels, which would
            // distort the colours.
            SetStretchBltMode(memory, COLORONCOLOR);
            StretchDIBits(memory, 0, 0, width, height, 0, 0, dib.width, dib.height, dib.bits, dib.info,
                          DIB_RGB_COLORS, SRCCOPY);
            if (old_palette)
                SelectPalette(memory, old_palette, TRUE);
            // The bitmap must leave the memory DC before it is handed out, as it can be selected
            // into one DC at a time.
            SelectObject(memory, old);
        }
        if (memory)
            DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    mw_bitmap_unlock(bitmap);
    mw_bitmap_release(bitmap);
    return made;
}

HBITMAP wc_bitmap_to_hbitmap(const char *name) { return wc_bitmap_create_sized(0, 0, name); }

HBITMAP wc_widget_load_pixmap(const char *name) { return wc_bitmap_to_hbitmap(name); }

// The positions are computed by wc_bitmap_wallpaper_positions, which calls back place_tile to copy
// the bitmap at each.
void wc_bitmap_center_or_tile(HBITMAP bitmap, POINT origin, const RECT *rect, HDC dc, int centred)
{
    BITMAP shape;
    if (!bitmap || !rect || !GetObjectA(bitmap, sizeof shape, &shape))
        return;
    HDC source = CreateCompatibleDC(dc);
    if (!source)
        return;
    HPALETTE old_palette = wc_palette_select(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    TileContext context{dc, source, static_cast<int>(shape.bmWidth), static_cast<int>(shape.bmHeight),
                        origin};
    const WcRect area{rect->left, rect->top, rect->right, rect->bottom};
    wc_bitmap_wallpaper_positions(&area, WcPoint{origin.x, origin.y}, context.width, context.height,
                                  centred, place_tile, &context);
    SelectObject(source, old);
    if (old_palette)
        SelectPalette(dc, old_palette, TRUE);
    DeleteDC(source);
}

// mw_startup calls this before it registers the window classes, because their icon may be looked
// up as a bitmap resource.
void mw_bitmap_resources_install(void) { mw_bitmap_set_resources(&kBitmapResources); }

// Tries an icon resource, then a picture, then an icon file. The caller owns the icon. The
// requested size is not applied to a picture, which keeps its own.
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
        // Monochrome rows are padded to 16 bits: 32 pixels take 4 bytes, 33 take 6.
        const size_t row = ((static_cast<size_t>(shape.bmWidth) + 15) / 16) * 2;
        std::vector<unsigned char> zeros(row * static_cast<size_t>(shape.bmHeight) + 2, 0);
        HBITMAP mask = CreateBitmap(shape.bmWidth, shape.bmHeight, 1, 1, zeros.data());
        ICONINFO info{TRUE, 0, 0, mask, picture};
        HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
        // CreateIconIndirect copies both bitmaps, so mask and picture are deleted whether or not
        // it succeeded; on failure the search goes on to the file.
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
    // The length runs from the header to the end of the mask: a 32 by 32 image of 16 colours has
    // its mask at 40 + 64 + 512 = 616, plus 32 rows of 4 bytes, 744 in all.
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
