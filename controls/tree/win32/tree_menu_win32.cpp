// Owner-drawn command menus with pictures: conversion on opening, measuring, drawing and the
// mnemonic, over real menus.
#include "controls/tree/win32/tree_menu_win32.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/tree/tree_ids.h"

namespace {

// Makes a menu's entries owner-drawn as the menu opens, then measures and paints each from the
// record whose address is stored in the entry. on_menu_message is the way in: the two init
// messages go through menu_prepare and a short-lived Win32Menu to records_, and the later measure
// and draw messages get the record back from itemData. The menu holds a bare pointer, so a record
// has to live as long as the entry that points to it. Colours, font and image lists are set up in
// the constructor and shared by measuring and drawing.
constexpr UINT kSystemClose = 61536; // SC_CLOSE: the last entry of a system menu

} // namespace

int Win32Menu::entry_count() const
{
    return GetMenuItemCount(menu_);
}

// Reads one entry by position. If the query fails, the default entry comes back unchanged.
TreeMenuEntry Win32Menu::entry(int position) const
{
    TreeMenuEntry out;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    if (!GetMenuItemInfoA(menu_, static_cast<UINT>(position), TRUE, &info))
        return out;
    out.owner_drawn = (info.fType & MFT_OWNERDRAW) != 0;
    out.bitmap = (info.fType & MFT_BITMAP) != 0;
    out.id = info.wID;
    // The data word is taken as a record pointer for owner-drawn entries alone; on other entries
    // it may hold anything.
    if (out.owner_drawn)
        out.record = reinterpret_cast<const TreeMenuItem *>(info.dwItemData);
    // The submenu test comes first, so an entry that opens a submenu is not taken for a separator
    // when its id is 0.
    if (info.hSubMenu)
        out.kind = TreeMenuEntry::Submenu;
    else if ((info.fType & MFT_SEPARATOR) || info.wID == 0)
        out.kind = TreeMenuEntry::Separator;
    // Text is read for plain string entries. It is cut at 1023 characters, the buffer less its
    // terminator.
    if (!out.owner_drawn && !out.bitmap && out.kind != TreeMenuEntry::Separator) {
        char text[1024] = "";
        GetMenuStringA(menu_, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        out.text = text;
    }
    return out;
}

// The wrapper belongs to submenus_, so the returned pointer is good as long as this Win32Menu
// lives. Each successful call adds a new wrapper, even for a position asked before.
TreeMenuModel *Win32Menu::submenu(int position)
{
    HMENU sub = GetSubMenu(menu_, position);
    if (!sub)
        return nullptr;
    submenus_.push_back(std::make_unique<Win32Menu>(sub));
    return submenus_.back().get();
}

void Win32Menu::make_owner_drawn(int position, const TreeMenuItem *record)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // The present type is read first so that the separator bit survives the change: a separator
    // (0x800) becomes 0x900, a string entry (0) becomes 0x100. The bitmap bit is dropped.
    GetMenuItemInfoA(menu_, static_cast<UINT>(position), TRUE, &info);
    // The id, check and gray states stay; the text is the record's from now on.
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    info.fType = (info.fType & MFT_SEPARATOR) | MFT_OWNERDRAW;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(record);
    SetMenuItemInfoA(menu_, static_cast<UINT>(position), TRUE, &info);
}

TreeBitmapMenu::TreeBitmapMenu(HINSTANCE module, int toolbar_id) : module_(module)
{
    // The colours are read once and kept, so the mapped check bitmaps and the later drawing use
    // the same set.
    menu_text_ = GetSysColor(COLOR_MENUTEXT);
    highlight_text_ = GetSysColor(COLOR_HIGHLIGHTTEXT);
    button_face_ = GetSysColor(COLOR_BTNFACE);
    menu_ = GetSysColor(COLOR_MENU);
    highlight_ = GetSysColor(COLOR_HIGHLIGHT);
    button_highlight_ = GetSysColor(COLOR_BTNHIGHLIGHT);
    button_shadow_ = GetSysColor(COLOR_BTNSHADOW);
    gray_text_ = GetSysColor(COLOR_GRAYTEXT);

    // Drawing picks these images by index: 0 is the check of an entry without a picture, 2 the one
    // laid under a picture. The order of the ids in the loop below therefore matters.
    checks_ = ImageList_Create(19, 19, ILC_MASK | ILC_COLOR4, 4, 1);
    // The bitmap's light gray becomes button_face_, which is also the mask colour given to
    // ImageList_AddMasked. The two must stay equal or the background would no longer be
    // transparent.
    COLORMAP map[] = {{RGB(128, 128, 128), button_shadow_},
                      {RGB(192, 192, 192), button_face_},
                      {RGB(255, 255, 255), button_highlight_}};
    for (int id : {IDB_TREE_CHECK, IDB_TREE_CHECK, IDB_TREE_CHECK_DOWN, IDB_TREE_CHECK_DOWN}) {
        if (HBITMAP bitmap = CreateMappedBitmap(module_, id, 0, map, 3)) {
            ImageList_AddMasked(checks_, bitmap, button_face_);
            // The image list has its own copy of the pixels by now.
            DeleteObject(bitmap);
        }
    }
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // If the query fails, font_ stays null and both measuring and drawing fall back to the stock
    // GUI font.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font_ = CreateFontIndirectA(&metrics.lfMenuFont);
    // The result is not needed: without a toolbar resource pictures_ stays null and the entries
    // are drawn as text.
    menu_load_pictures(toolbar_id);
}

TreeBitmapMenu::~TreeBitmapMenu()
{
    if (pictures_)
        ImageList_Destroy(pictures_);
    if (checks_)
        ImageList_Destroy(checks_);
    // The stock fallback font is never stored in font_, so what is deleted here was created by the
    // constructor.
    if (font_)
        DeleteObject(font_);
}

// Reads the command map from the toolbar resource and the pictures from the bitmap with the same
// id. A missing resource or a rejected map gives false and keeps the old image list; a missing
// bitmap still gives true, with an empty list.
bool TreeBitmapMenu::menu_load_pictures(int resource_id)
{
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(resource_id), MAKEINTRESOURCEA(RT_TREE_TOOLBAR));
    HGLOBAL loaded = found ? LoadResource(module_, found) : nullptr;
    const auto *bytes = loaded ? static_cast<const std::uint8_t *>(LockResource(loaded)) : nullptr;
    if (!bytes || !records_.menu_load_command_map(bytes, SizeofResource(module_, found)))
        return false;
    if (pictures_)
        ImageList_Destroy(pictures_);
    // The picture size and count come from the command map, so the map has to be loaded before the
    // list is made.
    pictures_ = ImageList_Create(records_.picture_width, records_.picture_height, ILC_MASK | ILC_COLOR4,
                                 static_cast<int>(records_.command_map().size()), 1);
    // With this background, ILD_NORMAL paints the masked pixels in the button colour, while
    // ILD_TRANSPARENT lets what lies beneath show through. menu_draw_item relies on both.
    ImageList_SetBkColor(pictures_, button_face_);
    if (HBITMAP bitmap = LoadBitmapA(module_, MAKEINTRESOURCEA(resource_id))) {
        ImageList_AddMasked(pictures_, bitmap, RGB(192, 192, 192));
        DeleteObject(bitmap);
    }
    return true;
}

void TreeBitmapMenu::menu_prepare(HMENU menu, int popup_mode)
{
    // The count is -1 for an invalid handle and 0 for an empty menu; both are turned away before
    // count - 1 is used as a position.
    const int count = GetMenuItemCount(menu);
    // A system menu (its last entry the Close command) keeps its look.
    if (count <= 0 || GetMenuItemID(menu, count - 1) == kSystemClose)
        return;
    Win32Menu model(menu);
    records_.menu_prepare(model, popup_mode);
}

// Answers for menus alone, so that other owner-drawn controls of the window keep their own
// handling.
bool TreeBitmapMenu::menu_measure_item(MEASUREITEMSTRUCT *measure)
{
    if (!measure || measure->CtlType != ODT_MENU)
        return false;
    const auto *record = reinterpret_cast<const TreeMenuItem *>(measure->itemData);
    // The message brings no device context, so the screen's is borrowed, with the same font that
    // menu_draw_item selects; otherwise the measured size would not fit the drawn text.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    const TreeMenuSize size = tree_menu_measure(record, records_.picture_width, records_.picture_height,
                                                [dc](const std::string &text, bool one_line) {
        RECT area{0, 0, 0, 0};
        // DT_CALCRECT draws nothing and sets the rectangle to the size the text needs.
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
                  DT_CALCRECT | (one_line ? DT_SINGLELINE : DT_EXPANDTABS));
        return TreeMenuSize{area.right - area.left, area.bottom - area.top};
    });
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    measure->itemWidth = static_cast<UINT>(size.width);
    measure->itemHeight = static_cast<UINT>(size.height);
    return true;
}

// Splits the text at the first tab: "Open\tCtrl+O" puts "Open" at the left and "Ctrl+O" at the
// right of the same area. Without a tab the whole text is the label.
void TreeBitmapMenu::draw_text(HDC dc, const TreeMenuItem &record, RECT area, COLORREF colour)
{
    SetTextColor(dc, colour);
    const std::string &text = record.text;
    const size_t tab = text.find('\t');
    const std::string label = text.substr(0, tab);
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (tab != std::string::npos) {
        const std::string accelerator = text.substr(tab + 1);
        DrawTextA(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &area,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
}

bool TreeBitmapMenu::menu_draw_item(const DRAWITEMSTRUCT *draw)
{
    if (!draw || draw->CtlType != ODT_MENU)
        return false;
    const auto *record = reinterpret_cast<const TreeMenuItem *>(draw->itemData);
    // An entry without a record counts as handled, with nothing drawn.
    if (!record)
        return true;
    HDC dc = draw->hDC;
    const RECT r = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const bool grayed = (draw->itemState & ODS_GRAYED) != 0;
    const bool checked = (draw->itemState & ODS_CHECKED) != 0;
    const int side = r.bottom - r.top;
    // The picture square is as wide as the entry is high. For an entry 22 high starting at x = 0
    // it covers 0 to 22, text_area starts at 23 and the words at 25.
    const RECT square{r.left, r.top, r.left + side, r.bottom};
    RECT text_area{square.right + 1, r.top, r.right, r.bottom};
    HGDIOBJ old_font = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF old_colour = GetTextColor(dc);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    auto fill = [dc](RECT area, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
    };
    auto line = [dc](int x1, int x2, int y, COLORREF colour) {
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x1, y, nullptr);
        LineTo(dc, x2, y);
        SelectObject(dc, old);
        DeleteObject(pen);
    };
    // LineTo leaves out its end point, and the column loop runs last. For an area 10 wide the top
    // line covers x = 0 to 8 and the loop colours x = 9, so the top right corner takes the
    // bottom_right colour and the bottom left corner the top_left one.
    auto frame = [&](RECT area, COLORREF top_left, COLORREF bottom_right) {
        line(area.left, area.right - 1, area.top, top_left);
        line(area.left, area.right, area.bottom - 1, bottom_right);
        for (int y = area.top; y < area.bottom; y++) {
            SetPixel(dc, area.left, y, top_left);
            SetPixel(dc, area.right - 1, y, bottom_right);
        }
    };
    if (record->id == kTreeMenuSeparator) {
        line(r.left + 2, r.right - 2, r.top + 2, button_shadow_);
        line(r.left + 2, r.right - 2, r.top + 3, button_highlight_);
    } else if (record->id == kTreeMenuTitle) {
        fill(r, menu_);
        RECT area = r;
        // A selected title looks pressed: its text moves 2 right and 1 down, and the frame below
        // has its shadow at the top left.
        if (selected && !grayed)
            OffsetRect(&area, 2, 1);
        SetTextColor(dc, menu_text_);
        DrawTextA(dc, record->text.c_str(), static_cast<int>(record->text.size()), &area,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (selected && !grayed)
            frame(r, button_shadow_, button_highlight_);
    } else {
        const bool picture = record->picture >= 0 && pictures_;
        // With a picture or a check the fill starts right of the square, so the highlight does not
        // run under the image. Otherwise it covers the row from its second pixel.
        RECT area = picture || checked ? text_area : RECT{r.left + 1, r.top, r.right, r.bottom};
        fill(area, selected ? highlight_ : menu_);
        const COLORREF text_colour = selected ? highlight_text_ : menu_text_;
        // Centres the picture in the square: side 22 and width 16 give an offset of 3.
        const int px = square.left + (side - records_.picture_width) / 2;
        const int py = square.top + (side - records_.picture_height) / 2;
        if (picture) {
            // A selected, enabled, unchecked entry gets a raised frame. The others get one in the
            // menu colour, which wipes out the frame left from an earlier selection.
            if (selected && !grayed && !checked)
                frame(square, button_highlight_, button_shadow_);
            else
                frame(square, menu_, menu_);
            if (!grayed) {
                if (checked) {
                    // The check image goes first and the picture over it with ILD_TRANSPARENT;
                    // ILD_NORMAL would cover the check with the picture's background.
                    ImageList_Draw(checks_, 2, dc, px - 2, py - 2, ILD_NORMAL);
                    ImageList_Draw(pictures_, record->picture, dc, px, py, ILD_TRANSPARENT);
                } else {
                    ImageList_Draw(pictures_, record->picture, dc, px, py, ILD_NORMAL);
                }
            } else if (HICON icon = ImageList_GetIcon(pictures_, record->picture, ILD_NORMAL)) {
                // DrawStateA makes the disabled look from an icon, so one is extracted from the
                // list for this call and destroyed after it.
                DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, px, py, 0, 0,
                           DST_ICON | DSS_DISABLED);
                DestroyIcon(icon);
            }
        } else if (checked) {
            ImageList_Draw(checks_, 0, dc, square.left + (side - 19) / 2 - 2, square.top + (side - 19) / 2 - 2,
                           ILD_NORMAL);
        }
        RECT words{text_area.left + 2, text_area.top, text_area.right - 15, text_area.bottom};
        // Disabled text is embossed: a light copy one pixel right and down, then the gray text
        // over it. The reverse order would put the light copy on top. On a selected row the words
        // are drawn once, in the menu colour.
        if (grayed && !selected) {
            RECT shifted = words;
            OffsetRect(&shifted, 1, 1);
            draw_text(dc, *record, shifted, button_highlight_);
            draw_text(dc, *record, words, gray_text_);
        } else {
            draw_text(dc, *record, words, grayed ? menu_ : text_colour);
        }
    }
    // The device context is the caller's, so its colour, mode and font are put back. This also
    // frees font_ from it, as a font still selected cannot be properly deleted.
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    return true;
}

// Looks the typed character up through the menu model, since an owner-drawn entry has no text for
// the system to match. Without a match *result is left as it was.
bool TreeBitmapMenu::menu_find_mnemonic(char typed, HMENU menu, LRESULT *result)
{
    Win32Menu model(menu);
    const auto answer = tree_menu_find_mnemonic(typed, model);
    if (!answer)
        return false;
    *result = static_cast<LRESULT>(*answer);
    return true;
}

bool TreeBitmapMenu::on_menu_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result)
{
    switch (message) {
    case WM_INITMENU:
        menu_prepare(reinterpret_cast<HMENU>(wparam), 0);
        // False lets the default handling run as well; the entries have already been converted by
        // then.
        return false;
    case WM_INITMENUPOPUP:
        // The high word is nonzero when the window menu opens, which is left alone.
        if (!HIWORD(lparam))
            menu_prepare(reinterpret_cast<HMENU>(wparam), 1);
        return false;
    case WM_MEASUREITEM:
        if (!menu_measure_item(reinterpret_cast<MEASUREITEMSTRUCT *>(lparam)))
            return false;
        *result = TRUE;
        return true;
    case WM_DRAWITEM:
        if (!menu_draw_item(reinterpret_cast<const DRAWITEMSTRUCT *>(lparam)))
            return false;
        *result = TRUE;
        return true;
    case WM_MENUCHAR: {
        // The default answer is taken first and stands if it already executes an entry or the menu
        // is a system menu. Otherwise a mnemonic that is found replaces it, and without one the
        // default answer goes back.
        LRESULT answer = DefWindowProcA(window, message, wparam, lparam);
        HMENU menu = reinterpret_cast<HMENU>(lparam);
        const bool system = (HIWORD(wparam) & MF_SYSMENU) != 0;
        if (HIWORD(answer) != MNC_EXECUTE && !system)
            menu_find_mnemonic(static_cast<char>(LOWORD(wparam)), menu, &answer);
        *result = answer;
        return true;
    }
    default:
        return false;
    }
}
