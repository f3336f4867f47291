// Font names into LOGFONTs of the display, and the completion of font-list entries.
#include "mswin/core/paint/mw_font_logfont.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "manager/display/sm_display_fonts.h"
#include "mswin/core/paint/mw_font_spec.h"
#include "mswin/core/driver/wc_ini.h"
#include "present/core/pi_alias.h"
#include "vnt/sm_memory.h"

namespace {

// Turns a font name into a LOGFONT or a completed font-list entry. Both paths parse the name with
// mw_font_spec_parse; the first asks the display which character sets the face has, the second
// merges the name with the entry's values and formats a canonical name. wc_default_font_choose and
// wc_font_normalize sit on top, taking the name from the application setting or the entry. Texts
// made by the parse are released with sm_ffree.
constexpr int32_t kMaxFontsOfFace = 64;

} // namespace

int32_t wc_font_choose_charset(const uint8_t *sets, int32_t count, uint8_t acp_charset,
                               uint8_t *chosen)
{
    if (!sets || count <= 0)
        return 0;
    uint8_t set = sets[0];
    // With code page set 238, sets {0, 238} give 238, {0, 204} stay 0, and {204, 238} stay 204
    // because the first is not ANSI.
    if (set == WC_ANSI_CHARSET) {
        for (int32_t i = 1; i < count; i++)
            if (sets[i] == acp_charset) {
                set = acp_charset;
                break;
            }
    }
    if (chosen)
        *chosen = set;
    return 1;
}

int32_t wc_font_height(int32_t size_tenths, int32_t logpixels_y)
{
    // Whole points only; worked in 64 bits so that no size a name can carry overflows.
    const int64_t points = size_tenths / 10;
    // 10.5 points (105) at 96 pixels per inch count as 10: 960 / 72 is 13, so the height is -13.
    const int64_t pixels = static_cast<int64_t>(logpixels_y) * points / 72;
    // Clamped to INT32_MAX either way, so the negated result fits in 32 bits.
    if (pixels > INT32_MAX)
        return -INT32_MAX;
    if (pixels < -INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(-pixels);
}

int32_t mw_font_spec_to_logfont(WcLogFont *font, const char *name, const WcFontDisplay *display)
{
    if (!font || !name || !*name || !display || !display->face_charsets)
        return 0;
    char *face = nullptr;
    int32_t size = 0, bold = 0, italic = 0, underline = 0;
    mw_font_spec_parse(name, &face, &size, &bold, &italic, &underline);
    if (!face)
        return 0;
    // Filled apart and copied at the end: a face the display lacks leaves the caller's alone.
    WcLogFont filled = *font;
    // Bytes after the terminator keep the caller's content, so the LOGFONT must come in cleared
    // where it is compared bytewise.
    const size_t length = strnlen(face, WC_LF_FACESIZE - 1);
    std::memcpy(filled.face_name, face, length);
    filled.face_name[length] = '\0';
    sm_ffree(face);

    uint8_t sets[kMaxFontsOfFace];
    int32_t count = display->face_charsets(display->context, filled.face_name, sets, kMaxFontsOfFace);
    // The answer is the number of fonts of the face and may exceed the 64 sets the array holds.
    if (count > kMaxFontsOfFace)
        count = kMaxFontsOfFace;
    uint8_t charset = 0;
    if (!wc_font_choose_charset(sets, count, display->acp_charset, &charset))
        return 0;
    filled.char_set = charset;
    filled.quality = WC_PROOF_QUALITY;
    filled.weight = WC_FW_NORMAL;
    if (size > 0)
        filled.height = wc_font_height(size, display->logpixels_y);
    if (bold)
        filled.weight = WC_FW_BOLD;
    if (italic)
        filled.italic = 1;
    if (underline)
        filled.underline = 1;
    *font = filled;
    return 1;
}

void wc_font_complete(const WcFontFields *entry, const char *font_name, int32_t took_default,
                      WcFontCompletion *out)
{
    if (!out)
        return;
    *out = WcFontCompletion{};
    if (!entry)
        return;
    // The entry's values go in first; the parse then replaces those the name gives.
    out->size = entry->size;
    out->bold = entry->bold;
    out->italic = entry->italic;
    out->underline = entry->underline;
    mw_font_spec_parse(font_name ? font_name : "", &out->face, &out->size, &out->bold, &out->italic,
                       &out->underline);
    // An entry with a face keeps its fields, and a name without one has nothing to store.
    out->store_fields = entry->face == nullptr && out->face != nullptr;
    out->canonical = mw_font_spec_format(out->face, out->size, out->bold, out->italic, out->underline);
    if (!out->canonical)
        return; // nothing is stored as the name
    // An entry's own name that is already canonical leaves the action at KEEP, the zero from
    // clearing the result above.
    if (std::strcmp(out->canonical, font_name ? font_name : "") != 0)
        out->name_action = WC_FONT_NAME_STORE;
    else if (took_default)
        out->name_action = WC_FONT_NAME_CLEAR;
}

void wc_font_completion_free(WcFontCompletion *completion)
{
    if (!completion)
        return;
    sm_ffree(completion->face);
    sm_ffree(completion->canonical);
    // Cleared so that a second call does not free the same texts again.
    completion->face = nullptr;
    completion->canonical = nullptr;
}

void wc_default_font_choose(int windows_version, const WcFontDisplay *display, WcDefaultFont *out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out); // the LOGFONT is compared bytewise by the cache
    const std::string name = wc_application_font_name(wc_system_font_default(windows_version));
    if (wc_stock_font_lookup(name.c_str(), &out->stock_object)) {
        out->kind = WC_DEFAULT_FONT_STOCK;
        return;
    }
    // Failure leaves the font zeroed, so the stock result below carries no half-filled LOGFONT.
    if (mw_font_spec_to_logfont(&out->font, name.c_str(), display)) {
        out->kind = WC_DEFAULT_FONT_LOGFONT;
        return;
    }
    out->kind = WC_DEFAULT_FONT_STOCK;
    // The application's name gave neither a stock font nor a usable face, so the version's own
    // default is looked up instead.
    wc_stock_font_lookup(wc_system_font_default(windows_version), &out->stock_object);
}

const char *mw_default_font_spec(void) { return wc_application_font_name("SYSTEM_FONT"); }

int wc_font_normalize(intptr_t number, void *translate)
{
    const int entry_number = static_cast<int>(number);
    WcFontFields fields{};
    int size = 0, bold = 0, italic = 0, underline = 0;
    // This read also tests that the entry exists, before anything is changed.
    if (sm_font_get(entry_number, FONT_ATTR_NAME, nullptr, &fields.face) != 0)
        return -1;
    sm_font_get(entry_number, FONT_ATTR_DEVICE_NAME, nullptr, &fields.name);
    sm_font_get(entry_number, FONT_ATTR_SIZE, &size, nullptr);
    sm_font_get(entry_number, FONT_ATTR_BOLD, &bold, nullptr);
    sm_font_get(entry_number, FONT_ATTR_ITALIC, &italic, nullptr);
    sm_font_get(entry_number, FONT_ATTR_UNDERLINE, &underline, nullptr);
    fields.size = size;
    fields.bold = bold;
    fields.italic = italic;
    fields.underline = underline;

    // Copied: the default's text lives in a scratch buffer, the entry's until the entry changes.
    const bool took_default = !fields.name || !*fields.name;
    // The alias table applies to the entry's own name, not to the default. The translated text is
    // what gets compared, so an alias whose target is already canonical stays in the entry.
    std::string font_name = took_default ? mw_default_font_spec()
                       : translate  ? pi_alias_lookup(fields.name, pi_alias_table())
                                    : fields.name;
    WcFontCompletion done;
    wc_font_complete(&fields, font_name.c_str(), took_default, &done);
    // Stores start only now, since fields.face and fields.name point at texts that may change with
    // the entry.
    if (done.store_fields) {
        sm_font_set(entry_number, FONT_ATTR_NAME, 0, done.face);
        sm_font_set(entry_number, FONT_ATTR_SIZE, done.size, nullptr);
        sm_font_set(entry_number, FONT_ATTR_BOLD, done.bold, nullptr);
        sm_font_set(entry_number, FONT_ATTR_ITALIC, done.italic, nullptr);
        sm_font_set(entry_number, FONT_ATTR_UNDERLINE, done.underline, nullptr);
    }
    if (done.name_action == WC_FONT_NAME_STORE)
        sm_font_set(entry_number, FONT_ATTR_DEVICE_NAME, 0, done.canonical);
    else if (done.name_action == WC_FONT_NAME_CLEAR)
        sm_font_set(entry_number, FONT_ATTR_DEVICE_NAME, 0, nullptr);
    wc_font_completion_free(&done);
    return 0;
}
