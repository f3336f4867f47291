// Toolbar buttons and their picture strips: the buttons set from the items (each its own image
// slot), the strips drawn from the items' picture files, the sizes, and the image lists.
#include "mswin/win32/mw_toolbar_win32.h"

#include <algorithm>

#include "mswin/core/pictures/mw_dib.h"

namespace {

using namespace mw_tb;

// Draws one picture stretched into slot n of a strip (made on first use).
void draw_picture(SMPiMwToolBar *t, int kind, int n, const std::string &name)
{
    // An empty name returns before the strip exists, so a kind for which no item gives a picture
    // ends up with no strip. If the strip was already made, the slot stays white.
    if (name.empty())
        return;
    WcBitmap *picture = mw_bitmap_load(name.c_str(), MW_BITMAP_PLAIN);
    if (!picture)
        return;
    int width = 0, height = 0;
    wc_bitmap_get_size(picture, &width, &height);
    HDC screen = GetDC(nullptr);
    // The first picture that loads fixes the image size for the three strips, and later ones are
    // stretched to it. On a flat bar with 5 buttons a first picture of 24 by 24 gives a strip of
    // 120 by 24, and a later 32 by 32 picture is squeezed into 24 by 24. A bar that is not flat
    // starts from 16 by 15 whatever the picture measures.
    if (!t->strips[kind]) {
        int w = t->flat() ? width : 16, h = t->flat() ? height : 15;
        if (w <= 0)
            w = 16;
        if (h <= 0)
            h = 15;
        if (!t->image_width) {
            t->image_width = w;
            t->image_height = h;
        }
        t->strips[kind] = CreateCompatibleBitmap(screen, t->image_width * t->button_count, t->image_height);
        // A new compatible bitmap has undefined contents, so it is painted white for the slots
        // that get no picture. It must leave this DC again, since a bitmap can be selected into
        // just one DC at a time and the drawing below selects it into another.
        if (t->strips[kind]) {
            HDC fill = CreateCompatibleDC(screen);
            HGDIOBJ old = SelectObject(fill, t->strips[kind]);
            RECT all{0, 0, t->image_width * t->button_count, t->image_height};
            FillRect(fill, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SelectObject(fill, old);
            DeleteDC(fill);
        }
    }
    if (t->strips[kind]) {
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, t->strips[kind]);
        if (void *dib = mw_bitmap_lock(picture)) {
            WcBitmapInfoHeader header{};
            mw_dib_read_header(dib, &header);
            // The pixels lie behind the header and its colour table, so their offset is worked out
            // from the header.
            const auto *bits = static_cast<const char *>(dib) + mw_dib_bits_offset(&header);
            SetStretchBltMode(dc, COLORONCOLOR);
            // Slot n starts at n times the image width: with 16 pixel images, slot 2 covers x 32
            // to 47.
            StretchDIBits(dc, n * t->image_width, 0, t->image_width, t->image_height, 0, 0, width, height, bits,
                          static_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY);
            mw_bitmap_unlock(picture);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    ReleaseDC(nullptr, screen);
    mw_bitmap_release(picture);
}


} // namespace

namespace mw_tb {

// Needs current items and button_count. Besides rebuild, the colour change handler of WindowProc
// calls it directly, leaving the buttons themselves as they are.
void build_images(SMPiMwToolBar *t)
{
    for (HBITMAP &strip : t->strips)
        if (strip)
            DeleteObject(strip), strip = nullptr;
    // A zero width lets the first picture loaded choose the size anew.
    t->image_width = t->image_height = 0;
    int n = 0;
    for (ToolbarItem *item : t->items) {
        // Separators take no slot and are not in button_count, so n stays inside the strip. The
        // count must agree with the image numbers that rebuild gives the buttons.
        if (item->style & CL_TBBS_SEPARATOR)
            continue;
        if (t->kinds[kStripNormal])
            draw_picture(t, kStripNormal, n, item->pictures[kPicActive]);
        if (t->kinds[kStripHot])
            draw_picture(t, kStripHot, n, item->pictures[kPicHot]);
        if (t->kinds[kStripDisabled])
            draw_picture(t, kStripDisabled, n, item->pictures[kPicInactive]);
        ++n;
    }
    // Without a normal strip there is no image size to work from, so the sizes and lists stay as
    // they were.
    if (!t->strips[kStripNormal])
        return;
    t->kinds[kStripHot] = t->strips[kStripHot] != nullptr;
    t->kinds[kStripDisabled] = t->strips[kStripDisabled] != nullptr;
    // An image of 16 by 15 gives a button of 23 by 22. Without the flat style that becomes 23 by
    // 21, and the bar is 27 high.
    SIZE button{t->image_width + 7, t->image_height + 7};
    if (t->labels_present && t->show_labels) {
        TEXTMETRICA metrics{};
        HDC dc = GetDC(nullptr);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(nullptr, dc);
        button.cy += metrics.tmAscent;
        const LRESULT current = SendMessageA(t->m_hWnd, TB_GETBUTTONSIZE, 0, 0);
        // The low word is the present button width. Keeping at least that much leaves room for the
        // label texts, which rebuild has set before this runs.
        button.cx = std::max<LONG>(button.cx, LOWORD(current));
    }
    if (!t->flat())
        button.cy -= 1;
    t->SetSizes(button, SIZE{t->image_width, t->image_height});
    if (!t->flat())
        t->SetHeight(button.cy + 6);
    t->SetBitmap(t->strips[kStripNormal]);
    static const UINT get[3] = {TB_GETIMAGELIST, TB_GETHOTIMAGELIST, TB_GETDISABLEDIMAGELIST};
    static const UINT set[3] = {TB_SETIMAGELIST, TB_SETHOTIMAGELIST, TB_SETDISABLEDIMAGELIST};
    for (int kind = 0; kind < 3; ++kind) {
        if (!t->kinds[kind] || !t->strips[kind])
            continue;
        auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(t->m_hWnd, get[kind], 0, 0));
        if (list) {
            ImageList_RemoveAll(list);
        } else {
            BITMAP info{};
            // The strip's width divided by the image width is its number of slots, so 80 by 16
            // gives 5.
            const int grow = GetObjectA(t->strips[kind], sizeof info, &info) && t->image_width
                                 ? info.bmWidth / t->image_width
                                 : 50;
            list = ImageList_Create(t->image_width, t->image_height, ILC_COLORDDB | ILC_MASK, 0, grow);
        }
        if (!list)
            continue;
        ImageList_SetBkColor(list, GetSysColor(COLOR_BTNFACE));
        // Pixels in the button face colour become transparent, which ties the lists to the current
        // system colours.
        ImageList_AddMasked(list, t->strips[kind], GetSysColor(COLOR_BTNFACE));
        SendMessageA(t->m_hWnd, set[kind], 0, reinterpret_cast<LPARAM>(list));
    }
}

// Does its work while buttons_built is false. After mw_toolbar_make_current, which clears
// images_built alone, it just sets that flag again.
void rebuild(SMPiMwToolBar *t)
{
    if (!t->buttons_built) {
        const int count = static_cast<int>(t->items.size());
        t->SetButtons(nullptr, count);
        t->labels_present = false;
        std::vector<int> separator(t->items.size()), image(t->items.size());
        for (size_t i = 0; i < t->items.size(); ++i)
            separator[i] = (t->items[i]->style & CL_TBBS_SEPARATOR) ? 1 : 0;
        mw_toolbar_image_indexes(separator.data(), count, image.data());
        for (int i = 0; i < count; ++i) {
            ToolbarItem *item = t->items[static_cast<size_t>(i)];
            // From here on position is the index in the window, which item_owner relies on while
            // buttons_built is set.
            item->position = i;
            t->SetButtonInfo(i, separator[static_cast<size_t>(i)] ? 0 : static_cast<UINT>(item->command_id),
                             item->style, image[static_cast<size_t>(i)]);
            if (!item->label.empty())
                t->labels_present = true;
        }
        // One label is enough to give the whole bar texts; buttons without one get a blank.
        if (t->labels_present && t->show_labels)
            for (int i = 0; i < count; ++i) {
                const std::string &label = t->items[static_cast<size_t>(i)]->label;
                t->SetButtonText(i, label.empty() ? " " : label.c_str());
            }
        // Must follow the texts, because it reads the button width they lead to.
        build_images(t);
        t->buttons_built = true;
    }
    t->images_built = true;
}

} // namespace mw_tb
