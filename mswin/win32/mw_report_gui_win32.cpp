// The report writer's window-system callback: what the report writer asks of Windows through
// rw_mw_gui_hook. Pictures it holds as platform bitmaps are packed DIBs in the window layer's
// bitmap cache (the record in RwImage::pixels, both flag bits set); the bytes of a DIB are only
// read through a checked view (report/windows/), so a damaged picture is refused, never read
// past its block. Nothing is reported to the user here: callers report.
#include "mswin/win32/mw_report_win32.h"

#include <cstring>
#include <string>

#include "manager/display/sm_display_fonts.h"
#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/win32/wc_win32.h"
#include "report/viewer/rw_viewer.h"
#include "report/windows/rw_windows.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"

namespace {

// Tells the two forms of a picture apart: with the platform flag set, pixels is a bitmap record
// and not pixel rows. Null stands for no image, an image in row form or an image without pixels,
// and callers treat the three alike.
WcBitmap *platform_bitmap(const RwImage *image)
{
    return image && (image->flags & RW_IMAGE_PLATFORM) ? reinterpret_cast<WcBitmap *>(image->pixels) : nullptr;
}

// A platform bitmap locked and viewed for the length of one request.
struct LockedDib {
    WcBitmap *bitmap = nullptr;
    const void *bytes = nullptr;
    RwDibView view;
    bool ok = false;
    // Each step depends on the one before: without a platform bitmap there is no lock, and without
    // a lock there is no view. The view may be used only when ok is true.
    LockedDib(const RwImage *image)
    {
        bitmap = platform_bitmap(image);
        bytes = bitmap ? mw_bitmap_lock(bitmap) : nullptr;
        ok = bytes && rw_dib_view(bytes, mw_bitmap_bytes(bitmap), image->palette_entries, &view) == 0;
    }
    // The test is on bytes and not on ok, because a block that was locked but refused by the view
    // check still has to be unlocked.
    ~LockedDib()
    {
        if (bytes)
            mw_bitmap_unlock(bitmap);
    }
};

// The window layer's shared display context, not to be deleted by callers. When it is null, they
// create a context of their own.
HDC display_dc() { return reinterpret_cast<HDC>(wc_globals()->display_ic); }

int display_dpi(int index)
{
    HDC dc = display_dc();
    // A private context is created only when there is no shared one, so a non-null value also
    // marks what must be deleted afterwards.
    HDC own = dc ? nullptr : CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    const int dpi = GetDeviceCaps(dc ? dc : own, index);
    if (own)
        DeleteDC(own);
    // The fallback keeps the result above zero, which text_extent relies on when it divides by it.
    return dpi > 0 ? dpi : 96;
}

// Measures in pixels with the display context and answers in twips. The result goes into the
// extent record; the return value is 0 in every case.
int text_extent(int font_number, RwTextExtent *extent)
{
    if (!extent)
        return 0;
    extent->width = extent->height = 0;
    const char *name = nullptr;
    sm_font_get(font_number, FONT_ATTR_DEVICE_NAME, nullptr, &name);
    WcLogFont logfont{};
    WcFontDisplay display{};
    wc_font_display_win32(&display);
    // When the font has no device name or the name cannot be turned into a description, the text
    // is measured with whatever font the context already has.
    const bool have_font = name && *name && mw_font_spec_to_logfont(&logfont, name, &display);
    HFONT font = have_font ? reinterpret_cast<HFONT>(mw_gdi_get_font(&logfont)) : nullptr;
    HDC dc = display_dc();
    HDC own = dc ? nullptr : CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    HDC use = dc ? dc : own;
    HGDIOBJ previous = font ? SelectObject(use, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(use, extent->text ? extent->text : "", extent->text ? extent->length : 0, &size);
    if (previous)
        SelectObject(use, previous);
    // Multiplying before dividing keeps the precision: 80 pixels at 96 dots per inch give 80 *
    // 1440 / 96 = 1200 twips.
    extent->width = size.cx * 1440 / display_dpi(LOGPIXELSX);
    extent->height = size.cy * 1440 / display_dpi(LOGPIXELSY);
    // A font given without a size measures its default height; the report's line is smaller.
    if (have_font && logfont.height == 0)
        extent->height = extent->height * 8 / 10;
    if (own)
        DeleteDC(own);
    // The font is given back by the description it was requested with, after the context has its
    // previous font again.
    if (font)
        mw_gdi_release_font(&logfont);
    return 0;
}

// Answers 0 whether or not a picture was loaded; the caller learns the outcome from image->pixels,
// which stays null on failure.
int load_picture(RwImagePicture *picture)
{
    RwImageContent *content = picture ? picture->content : nullptr;
    RwImage *image = content ? content->image : nullptr;
    if (!image || !content->name)
        return 0;
    image->pixels = nullptr;
    WcBitmap *bitmap = mw_bitmap_load(content->name, MW_BITMAP_PLAIN);
    if (!bitmap)
        return 0;
    const void *bytes = mw_bitmap_lock(bitmap);
    RwDibView view;
    if (bytes && rw_dib_view(bytes, mw_bitmap_bytes(bitmap), 0, &view) == 0) {
        rw_dib_image_numbers(&view, image);
        image->pixels = reinterpret_cast<unsigned char *>(bitmap);
        image->flags = 1;
    }
    if (bytes)
        mw_bitmap_unlock(bitmap);
    // Pixels still null means the lock or the view check failed. The image did not take the bitmap
    // over, so it is released here, after its unlock.
    if (!image->pixels)
        mw_bitmap_release(bitmap);
    return 0;
}

// Answers 1 when nothing could be written. The bitmap stays locked until the rows are out, since
// the view points into the locked block.
int write_rows(RwImageStream *request)
{
    RwImage *image = request && request->content ? request->content->image : nullptr;
    if (!request || !request->stream || !image)
        return 1;
    LockedDib dib(image);
    return dib.ok ? rw_dib_write_rows(&dib.view, image, request->stream) : 1;
}

// The counterpart of write_rows. The image's numbers must be filled in beforehand, because the
// size of the block is worked out from them.
int read_rows(RwImageStream *request)
{
    RwImage *image = request && request->content ? request->content->image : nullptr;
    if (!request || !request->stream || !image)
        return 1;
    image->pixels = nullptr;
    const std::size_t size = rw_dib_size_for(image);
    MwGlobal block = size ? mw_global_alloc(size, 0) : nullptr;
    auto *dib = static_cast<unsigned char *>(mw_global_lock(block));
    const bool read = dib && rw_dib_read_rows(image, request->stream, dib, size) == 0;
    // The block is unlocked before a bitmap is made from it. From then on it belongs to the
    // bitmap, and it is freed here only when no bitmap came of it.
    if (dib)
        mw_global_unlock(block);
    WcBitmap *bitmap = read ? mw_bitmap_from_block(block) : nullptr;
    if (!bitmap) {
        // Too large to allocate, or cut short: no picture, and nothing kept of it.
        mw_global_free(block);
        return 0;
    }
    image->pixels = reinterpret_cast<unsigned char *>(bitmap);
    image->flags |= RW_IMAGE_PLATFORM;
    return 0;
}

int write_bmp(RwImageFile *request)
{
    RwImage *image = request && request->content ? request->content->image : nullptr;
    if (!request || !request->file_name || !platform_bitmap(image))
        return 1;
    // The picture is checked before the file is opened, because opening with "wb" would empty an
    // existing file even for a refused picture.
    LockedDib dib(image);
    if (!dib.ok)
        return 1;
    if (std::FILE *file = std::fopen(request->file_name, "wb")) {
        rw_dib_write_bmp(&dib.view, file);
        std::fclose(file);
    }
    return 0;
}

int grey_hex(RwImageGrey *request)
{
    if (request && request->stream && request->image) {
        LockedDib dib(request->image);
        if (dib.ok)
            rw_dib_write_grey_hex(&dib.view, request->stream);
    }
    return 1;
}

// Clearing pixels makes a second release harmless. Images in row form are left untouched.
int release(RwImage *image)
{
    if (WcBitmap *bitmap = platform_bitmap(image)) {
        mw_bitmap_release(bitmap);
        image->pixels = nullptr;
    }
    return 0;
}

int to_rows(RwImage *image)
{
    WcBitmap *bitmap = platform_bitmap(image);
    if (!bitmap)
        return 0;
    unsigned char *palette = nullptr;
    unsigned char *rows = nullptr;
    {
        // The inner block ends the lock before the bitmap is released further down.
        LockedDib dib(image);
        // The conversion works on a copy of the numbers, so a failure leaves the image as it was,
        // still holding its bitmap.
        RwImage numbers = *image;
        if (!dib.ok || rw_dib_to_rows(&dib.view, &numbers, &palette, &rows) != 0)
            return 0;
        *image = numbers;
    }
    image->palette = palette;
    image->pixels = rows;
    // The flag must go together with the bitmap pointer, or platform_bitmap would take the new
    // rows for a bitmap record.
    image->flags &= ~RW_IMAGE_PLATFORM;
    mw_bitmap_release(bitmap);
    return 0;
}

// Goes through the driver table, so the "windows" driver must have been registered by
// RW_GUI_DRIVERS first; without it the answer is 0. Release wins over the dialog when its flag is
// set.
int printer_request(RwPrinterRequest *request)
{
    const RwDriverEntry *entry = rw_drv_lookup("windows");
    if (!request || !entry || !entry->entry)
        return 0;
    if (request->flags & RW_PRINT_DEFAULT) {
        sm_ffree(request->driver_name);
        request->driver_name = sm_strdup("windows");
    }
    return entry->entry(0, (request->flags & RW_PRINT_RELEASE) ? RW_PRINTER_RELEASE : RW_PRINTER_DIALOG, request);
}

// Items of a menu by position until the menu has no more.
template <typename Each> void each_item(const char *script, const char *menu, Each each)
{
    for (int position = 1; position < 1000; position++) {
        const int type = sm_mnitem_get_int(MNL_ANY, script, menu, position, MNI_TYPE);
        // A type of -1 ends the walk only together with a menu error; without one the item is
        // still passed on. The limit of 999 positions ends the loop in any case.
        if (type == -1 && sm_menu_bar_error() != 0)
            return;
        each(position, type);
    }
}

int editor_menus()
{
    // The report editor's menus exist only where an application ships them; without them
    // nothing changes.
    bool shipped = false;
    // The callback runs only for an item that was found, so a single call proves that the menu is
    // there.
    each_item("rweditmn", "sm_rw_create_menu", [&shipped](int position, int type) {
        shipped = true;
        if (type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN)
            sm_mnitem_change(MNL_ANY, "rweditmn", "sm_rw_create_menu", position, MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr);
    });
    const struct {
        const char *script, *menu, *item;
        int order;
    } orders[] = {
        {"semain", "sm_se_new_menu", "sm_se_new_sep1", 20},
        {"semain", "sm_se_new_menu", "new_report", 21},
        {"rwedmenu", "smrwedit", "plink", 22},
        {"rwedmenu", "smrwedit", "preview_report", 23},
    };
    for (const auto &order : orders)
        sm_n_mnitem_change(MNL_ANY, order.script, order.menu, order.item, MNI_ORDER, order.order, nullptr);
    if (shipped) {
        mw_toolbar_set_floating("Report Layout View Create", 15, 15);
        mw_toolbar_set_visible("Report Layout View Create", 0);
        mw_toolbar_set_floating("Report Structure View Create", 30, 30);
        mw_toolbar_set_visible("Report Structure View Create", 0);
    }
    return 0;
}

} // namespace

// The operation code decides what data points to, so caller and case must agree on the type. Codes
// without a case answer 0.
int rw_mw_gui_callback(unsigned op, int argument, void *data)
{
    switch (op) {
    case RW_GUI_PIXELS_X:
    case RW_GUI_PIXELS_Y:
        if (data)
            *static_cast<double *>(data) = display_dpi(op == RW_GUI_PIXELS_X ? LOGPIXELSX : LOGPIXELSY) / 1440.0;
        return 0;
    case RW_GUI_TEXT_EXTENT: return text_extent(argument, static_cast<RwTextExtent *>(data));
    case RW_GUI_LOAD: return load_picture(static_cast<RwImagePicture *>(data));
    case RW_GUI_WRITE_ROWS: return write_rows(static_cast<RwImageStream *>(data));
    case RW_GUI_READ_ROWS: return read_rows(static_cast<RwImageStream *>(data));
    case RW_GUI_WRITE_BMP: return write_bmp(static_cast<RwImageFile *>(data));
    case RW_GUI_GREY_HEX: return grey_hex(static_cast<RwImageGrey *>(data));
    case RW_GUI_RELEASE: return release(static_cast<RwImage *>(data));
    case RW_GUI_PRINTER: return printer_request(static_cast<RwPrinterRequest *>(data));
    case RW_GUI_RESOURCES: sm_slib_load("rwres32.dll"); return 0;
    // One driver function serves two names. The clipboard driver passes operations it does not
    // handle on to that same function.
    case RW_GUI_DRIVERS:
        rw_drv_register("windows", rw_drv_windows);
        rw_drv_register("default", rw_drv_windows);
        rw_drv_register("clipboard", rw_drv_clipboard);
        return 0;
    case RW_GUI_EDITOR_MENUS: return editor_menus();
    case RW_GUI_TO_ROWS: return to_rows(static_cast<RwImage *>(data));
    default: return 0;
    }
}

extern "C" int sm_rw_gui_init(void)
{
    rw_mw_gui_hook = rw_mw_gui_callback;
    // The viewer's start-up keeps a drawing callback it finds in place.
    rw_view_gui_hook = rw_view_gui_callback;
    return 0;
}
