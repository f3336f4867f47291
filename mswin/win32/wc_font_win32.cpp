// Fonts on the display: what the display says about a face (EnumFontsA on the layer's
// information context, the code page's character set, LOGPIXELSY), the layer's default font,
// the font a widget uses and the measures of a font's character cell.
#include "mswin/win32/wc_win32.h"

#include <string>
#include <vector>

#include "manager/display/sm_display_fonts.h"
#include "mswin/core/paint/mw_font_logfont.h"
#include "mswin/core/paint/mw_font_spec.h"
#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/paint/wc_font_sizes.h"
#include "vnt/sm_memory.h"

namespace {

// While a slot is empty, mw_get_widget_font skips it; with both empty, every widget gets the
// layer's default font.
WcFontRecords records{};

// The layer's information context on the display, or a passing one before start-up made it.
struct DisplayIc {
    // own is set only when the constructor makes a context itself, so the destructor leaves the
    // layer's shared one alone. CreateICA can fail, so users test dc before drawing on it.
    HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
    bool own = false;
    DisplayIc()
    {
        if (!dc) {
            dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
            own = true;
        }
    }
    ~DisplayIc()
    {
        if (own && dc)
            DeleteDC(dc);
    }
};

struct CharsetList {
    uint8_t *sets;
    int32_t max;
    int32_t count;
};

// The count goes on past max while the writes stop there: with room for 4 sets and 6 reported, 4
// are stored and count ends at 6. Returning 1 keeps the enumeration going.
int CALLBACK collect_charset(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data)
{
    auto *list = reinterpret_cast<CharsetList *>(data);
    if (list->count < list->max)
        list->sets[list->count] = font->lfCharSet;
    list->count++;
    return 1;
}

// Without a context or a face the answer is 0. The empty face is kept from EnumFontsA because a
// null name there would list one font of every face instead of the sets of one. The result can
// exceed max, so a reader of sets must limit itself to max.
int32_t face_charsets(void *, const char *face, uint8_t *sets, int32_t max)
{
    DisplayIc ic;
    CharsetList list{sets, max, 0};
    if (ic.dc && face && *face)
        EnumFontsA(ic.dc, face, collect_charset, reinterpret_cast<LPARAM>(&list));
    return list.count;
}

int CALLBACK collect_family(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    // Fonts that belong to a device are passed over, and 1 is returned so that the listing
    // continues with the next family.
    if (type & DEVICE_FONTTYPE)
        return 1;
    // An entry of 0 means none could be made; that family is dropped and the rest are still tried.
    const int entry = sm_font_new();
    if (entry) {
        sm_font_set(entry, FONT_ATTR_NAME, 0, font->lfFaceName);
        reinterpret_cast<std::vector<int> *>(data)->push_back(entry);
    }
    return 1;
}

struct SizeScan {
    WcFontSizeList list{};
    int logpixels_y;
};

int CALLBACK collect_size(const LOGFONTA *, const TEXTMETRICA *metrics, DWORD type, LPARAM data)
{
    auto *scan = reinterpret_cast<SizeScan *>(data);
    // A font counts as raster only with the raster bit set and the TrueType bit clear; all else
    // goes to the size list as scalable.
    const int raster = (type & RASTER_FONTTYPE) && !(type & TRUETYPE_FONTTYPE);
    // The list's answer is also the answer to Windows: zero ends the enumeration early.
    return wc_font_sizes_add(&scan->list, raster, metrics->tmHeight, metrics->tmInternalLeading,
                             scan->logpixels_y);
}

// Hands the entries to the callback in order until it answers non-zero; every entry is freed
// after its turn, passed or not.
void hand_over(const std::vector<int> &entries, WcFontEnumFn callback)
{
    // Without a callback the loop still runs, only to free the entries.
    bool stopped = !callback;
    for (size_t i = 0; i < entries.size(); i++) {
        if (!stopped && callback(entries[i], static_cast<int>(i)) != 0)
            stopped = true;
        sm_font_free(entries[i]);
    }
}

} // namespace

// The result is the number of families collected, even when the callback stopped before the last
// one. Collecting first means that the callback runs after the GDI enumeration has ended.
extern "C" int mw_font_families_enumerate(WcFontEnumFn callback)
{
    DisplayIc ic;
    std::vector<int> entries;
    if (ic.dc)
        EnumFontFamiliesA(ic.dc, nullptr, collect_family, reinterpret_cast<LPARAM>(&entries));
    hand_over(entries, callback);
    return static_cast<int>(entries.size());
}

extern "C" int mw_font_sizes_enumerate(int entry, WcFontEnumFn callback)
{
    const char *name = nullptr;
    sm_font_get(entry, FONT_ATTR_DEVICE_NAME, nullptr, &name);
    // An entry without a device name is measured by the default font's specification. The copy
    // also keeps the text independent of the entry's own string while it is parsed.
    std::string font_name = name && *name ? name : mw_default_font_spec();
    char *face = nullptr;
    int32_t size = 0, bold = 0, italic = 0, underline = 0;
    mw_font_spec_parse(font_name.c_str(), &face, &size, &bold, &italic, &underline);
    if (!face)
        return -1;
    DisplayIc ic;
    SizeScan scan;
    scan.logpixels_y = ic.dc ? GetDeviceCaps(ic.dc, LOGPIXELSY) : 96;
    if (ic.dc && *face) {
        // Text metrics come in the context's logical units, so pixel mapping is needed for heights
        // that match logpixels_y. The old mode is put back because the context may be the layer's
        // shared one.
        const int mode = SetMapMode(ic.dc, MM_TEXT);
        EnumFontFamiliesA(ic.dc, face, collect_size, reinterpret_cast<LPARAM>(&scan));
        SetMapMode(ic.dc, mode);
    }
    sm_ffree(face);
    // The result comes from the scan itself, so it does not change if an entry cannot be made
    // below or the callback stops early.
    const int result = wc_font_sizes_result(&scan.list);
    std::vector<int> entries;
    for (int32_t i = 0; i < scan.list.count; i++) {
        const int sized = sm_font_new();
        if (!sized)
            break;
        sm_font_set(sized, FONT_ATTR_SIZE, scan.list.sizes[i], nullptr);
        entries.push_back(sized);
    }
    hand_over(entries, callback);
    return result;
}

// Argument 0 asks for the families; any other value is taken as a font entry whose sizes are
// wanted.
extern "C" int wc_font_enumerate(intptr_t argument, void *data)
{
    const auto callback = reinterpret_cast<WcFontEnumFn>(data);
    return argument == 0 ? mw_font_families_enumerate(callback)
                         : mw_font_sizes_enumerate(static_cast<int>(argument), callback);
}

extern "C" void wc_font_display_win32(WcFontDisplay *display)
{
    DisplayIc ic;
    CHARSETINFO info{};
    // The code page's character set: a font of it is preferred over ANSI when the face has one.
    const UINT_PTR code_page = GetACP();
    // With TCI_SRCCODEPAGE the first parameter carries the code page number itself, not the
    // address of one, hence the cast.
    const BOOL known = TranslateCharsetInfo(reinterpret_cast<DWORD *>(code_page), &info, TCI_SRCCODEPAGE);
    display->face_charsets = face_charsets;
    display->context = nullptr;
    display->acp_charset = known ? static_cast<uint8_t>(info.ciCharset) : WC_ANSI_CHARSET;
    display->logpixels_y = ic.dc ? GetDeviceCaps(ic.dc, LOGPIXELSY) : 96;
}

extern "C" int mw_default_font_init(void)
{
    WcFontDisplay display{};
    wc_font_display_win32(&display);
    // The low byte of GetVersion's low word is the major version. It steers both the choice of
    // font and the stock font used as fallback.
    const int version3 = LOBYTE(LOWORD(GetVersion())) == 3;
    WcDefaultFont chosen;
    wc_default_font_choose(version3 ? 3 : 4, &display, &chosen);
    HFONT font = nullptr;
    if (chosen.kind == WC_DEFAULT_FONT_LOGFONT)
        font = reinterpret_cast<HFONT>(mw_gdi_get_font(&chosen.font));
    // A choice of another kind than a LOGFONT arrives here with font still null and keeps the
    // stock object it was given.
    if (!font) {
        // The named font cannot be made: the stock font of the Windows version.
        if (chosen.kind == WC_DEFAULT_FONT_LOGFONT)
            chosen.stock_object = version3 ? SYSTEM_FONT : DEFAULT_GUI_FONT;
        font = static_cast<HFONT>(GetStockObject(chosen.stock_object));
    }
    wc_globals()->default_font = reinterpret_cast<uintptr_t>(font);
    return 0;
}

extern "C" void wc_font_set_records(const WcFontRecords *slots) { records = slots ? *slots : WcFontRecords{}; }

// The first non-null answer wins: the widget's own font, then its form's, then the default. A slot
// may answer null to pass the question on.
extern "C" HFONT mw_get_widget_font(int kind, void *record)
{
    if (records.own_font)
        if (HFONT own = records.own_font(kind, record))
            return own;
    if (records.form_font)
        if (HFONT form = records.form_font(kind, record))
            return form;
    return reinterpret_cast<HFONT>(wc_globals()->default_font);
}

extern "C" int mw_font_metrics(int kind, void *record, int *char_width, int *line_height, int *widest)
{
    // For a handle kind the record is the font itself; for other kinds it is looked up. Without a
    // font the result is -2 and the outputs stay untouched.
    HFONT font = kind == WC_FONT_KIND_HANDLE ? static_cast<HFONT>(record) : mw_get_widget_font(kind, record);
    if (!font)
        return -2;
    HWND frame = wc_frame_hwnd();
    HDC dc = GetDC(frame);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SIZE zero{};
    GetTextExtentPointA(dc, "0", 1, &zero);
    int widest_width = 0;
    INT widths[256] = {};
    // If the widths cannot be read, widest stays 0.
    if (GetCharWidthA(dc, 0, 255, widths))
        for (INT w : widths)
            widest_width = w > widest_width ? w : widest_width;
    // The old font goes back in before the release, so the measured font is not left selected in
    // the context.
    SelectObject(dc, old);
    ReleaseDC(frame, dc);
    if (char_width) {
        // The overhang is taken off the measured zero, and the average width is the lower limit: a
        // zero of 9 with overhang 1 gives 8, or 10 if the average is 10.
        const int measured = zero.cx - metrics.tmOverhang;
        *char_width = measured > metrics.tmAveCharWidth ? measured : metrics.tmAveCharWidth;
    }
    // Lines are kept at least one pixel apart: height 16 gives 17 without external leading and 19
    // with a leading of 3.
    if (line_height)
        *line_height = metrics.tmHeight + (metrics.tmExternalLeading ? metrics.tmExternalLeading : 1);
    if (widest)
        *widest = widest_width;
    return 0;
}

extern "C" int wc_default_char_size(void *data)
{
    int width = 0;
    int height = 0;
    // If there is no default font, the call leaves both values alone and the pair becomes 0, 0.
    mw_font_metrics(WC_FONT_KIND_HANDLE, reinterpret_cast<HFONT>(wc_globals()->default_font), &width, &height,
                    nullptr);
    auto *sizes = static_cast<int16_t *>(data);
    sizes[0] = static_cast<int16_t>(width);
    sizes[1] = static_cast<int16_t>(height);
    return 0;
}
