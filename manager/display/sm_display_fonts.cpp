// The font list (see sm_display_fonts.h).
//
// Entries are found by number; a lookup moves the entry to the front, so the fonts of the
// screen being drawn stay cheap to find. Numbers only grow and are never reused.
#include "manager/display/sm_display_fonts.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "manager/display/colour_map_file.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/sm_screen.h"

namespace {

// Holds fonts as entries of one list that callers address by number, so no pointer to an entry
// leaves this code. An entry starts empty, as a copy, or from an object's edits; sm_font_merge
// fills its gaps from another entry, and font_map_resolve then picks the device face. Merging
// drops the device face, so resolving comes after it. Zero stands for "left out" in the size and
// in each style field, while the name has its own flag. Writing back to edits covers name, size,
// style and flags, not the device face.
struct FontEntry {
    int number = 0;
    bool has_name = false, has_device = false;
    std::string name, device_name;
    int size = 0;
    int style = 0; // bits 0-1 bold, 2-3 italic, 4-5 underlined
    // Bits: 0x1 name, 0x2 size, 0x4 bold, 0x8 italic, 0x10 underline; set by font_map_resolve and
    // carried over part by part in sm_font_merge.
    int match = 0;
    int flags = 0;
    int unset = 0;
    // 0 means unowned; sm_font_free leaves an entry with any other key alone.
    int owner = 0;
};

constexpr int kPiFlagFont = 4;

std::list<FontEntry> fonts;
int next_number = 1;
int app_font;

FontEntry *find(int number)
{
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (it->number == number) {
            // Splicing relinks the node without copying it, so pointers from earlier lookups stay
            // valid until their entry is removed.
            fonts.splice(fonts.begin(), fonts, it);
            return &fonts.front();
        }
    }
    return nullptr;
}

// Style 0x24 reads as bold 0 (absent), italic 1 (on), underline 2 (off).
int style_field(int style, int which) { return (style >> (2 * which)) & 3; }
int with_style_field(int style, int which, int value)
{
    return (style & ~(3 << (2 * which))) | ((value & 3) << (2 * which));
}

// High byte first: the bytes 0x00 0x78 give 120.
unsigned long be(const unsigned char *at, int bytes)
{
    unsigned long value = 0;
    for (int i = 0; i < bytes; i++)
        value = (value << 8) | at[i];
    return value;
}

// Whether the entry allows every style the font asks for.
bool styles_allowed(const ColourMapFont &entry, int style)
{
    // An absent style field (0) matches neither test below, so it never rules an entry out.
    const int bold = style_field(style, 0), italic = style_field(style, 1), underline = style_field(style, 2);
    if ((bold == FONT_STYLE_ON && (entry.flags & FONT_NO_BOLD)) || (bold == FONT_STYLE_OFF && (entry.flags & FONT_BOLD_ONLY)))
        return false;
    if ((italic == FONT_STYLE_ON && (entry.flags & FONT_NO_ITALIC)) ||
        (italic == FONT_STYLE_OFF && (entry.flags & FONT_ITALIC_ONLY)))
        return false;
    if ((underline == FONT_STYLE_ON && (entry.flags & FONT_NO_UNDERLINE)) ||
        (underline == FONT_STYLE_OFF && (entry.flags & FONT_UNDERLINED_ONLY)))
        return false;
    return true;
}

} // namespace

int sm_font_new()
{
    FontEntry entry;
    entry.number = next_number++;
    fonts.push_front(entry);
    return entry.number;
}

int sm_font_copy(int number)
{
    FontEntry *from = find(number);
    if (!from)
        return 0;
    FontEntry copy = *from;
    copy.number = next_number++;
    // The copy belongs to no key, so sm_font_free can release it even when the source is owned.
    copy.owner = 0;
    fonts.push_front(copy);
    return copy.number;
}

// A returned string points into the entry: it lasts only until that name is changed or the entry
// is freed. A null output pointer is skipped and the call still returns 0.
int sm_font_get(int number, int attribute, int *value, const char **text)
{
    FontEntry *f = find(number);
    if (!f || attribute < 1 || attribute > 9)
        return 1;
    switch (attribute) {
    case FONT_ATTR_NAME: if (text) *text = f->has_name ? f->name.c_str() : nullptr; break;
    case FONT_ATTR_DEVICE_NAME: if (text) *text = f->has_device ? f->device_name.c_str() : nullptr; break;
    case FONT_ATTR_SIZE: if (value) *value = f->size; break;
    case FONT_ATTR_BOLD: case FONT_ATTR_ITALIC: case FONT_ATTR_UNDERLINE:
        // Attributes 4, 5 and 6 become style fields 0, 1 and 2.
        if (value) *value = style_field(f->style, attribute - FONT_ATTR_BOLD);
        break;
    case FONT_ATTR_UNSET: if (value) *value = f->unset; break;
    case FONT_ATTR_MATCH: if (value) *value = f->match; break;
    case FONT_ATTR_FLAGS: if (value) *value = f->flags; break;
    }
    return 0;
}

int sm_font_set(int number, int attribute, int value, const char *text)
{
    FontEntry *f = find(number);
    if (!f || attribute < 1 || attribute > 9)
        return 1;
    switch (attribute) {
    // Null text makes the name absent; an empty string counts as a present name.
    case FONT_ATTR_NAME: f->has_name = text != nullptr; f->name = text ? text : ""; break;
    case FONT_ATTR_DEVICE_NAME: f->has_device = text != nullptr; f->device_name = text ? text : ""; break;
    case FONT_ATTR_SIZE: f->size = value; break;
    case FONT_ATTR_BOLD: case FONT_ATTR_ITALIC: case FONT_ATTR_UNDERLINE:
        f->style = with_style_field(f->style, attribute - FONT_ATTR_BOLD, value);
        break;
    case FONT_ATTR_UNSET: f->unset = value; break;
    case FONT_ATTR_MATCH: f->match = value; break;
    case FONT_ATTR_FLAGS: f->flags = value; break;
    }
    return 0;
}

void sm_font_free(int number)
{
    if (FontEntry *f = find(number); f && f->owner == 0)
        sm_font_free_any(number);
}

void sm_font_free_any(int number)
{
    fonts.remove_if([number](const FontEntry &f) { return f.number == number; });
    // Forgetting the number makes the next sm_app_font call build a new default.
    if (number == app_font)
        app_font = 0;
}

void sm_font_set_owner(int number, int key)
{
    if (FontEntry *f = find(number))
        f->owner = key;
}

void sm_font_free_owned(int key)
{
    // Key 0 marks unowned entries, so without this test a zero key would remove all of them.
    if (key != 0)
        fonts.remove_if([key](const FontEntry &f) { return f.owner == key; });
}

void sm_font_free_all()
{
    // The number counter is not reset, so a number held from before the clear finds nothing.
    fonts.clear();
    app_font = 0;
}

int sm_font_count() { return static_cast<int>(fonts.size()); }

// The object must begin with an SmObjHead, whose edit chain is read here.
int sm_font_from_edits(void *object)
{
    ExtRecord *chain = static_cast<SmObjHead *>(object)->ext;
    int number = sm_font_new();
    FontEntry *f = find(number);
    int length = 0;
    if (const unsigned char *name = edit_find_sub(chain, FONTNAME, -1, &length); name && length > 0) {
        f->name.assign(reinterpret_cast<const char *>(name), static_cast<size_t>(length));
        // The stored length may count trailing NULs; a name made only of them ends up absent.
        while (!f->name.empty() && f->name.back() == '\0')
            f->name.pop_back();
        f->has_name = !f->name.empty();
    }
    if (const unsigned char *size = edit_find_sub(chain, FONTSIZE, -1, &length); size && length >= 2)
        f->size = static_cast<int>(be(size, 2));
    if (const unsigned char *style = edit_find_sub(chain, FONTSTYLE, -1, &length); style && length >= 4) {
        // Four bytes of style, of which the low six bits are kept, then optionally two bytes of
        // flags; a shorter edit leaves the flags 0.
        f->style = static_cast<int>(be(style, 4)) & 0x3f;
        if (length >= 6)
            f->flags = static_cast<int>(be(style + 4, 2));
    }
    // The face the presentation interface was last given for the object.
    if (const char *device = pi_flag_get(chain, kPiFlagFont, nullptr); device && *device) {
        f->has_device = true;
        f->device_name = device;
    }
    f->unset = f->has_name ? 0 : 1;
    return number;
}

int sm_font_to_edits(int number, void *object)
{
    FontEntry *f = find(number);
    if (!f)
        return 1;
    // Only a failure to store a present value is reported; the results of the calls for absent
    // parts are ignored.
    int failed = 0;
    if (f->has_name)
        failed |= edit_set_str(object, FONTNAME, f->name.c_str()) != 0;
    else
        edit_set(object, FONTNAME, nullptr, -1);
    if (f->size) {
        unsigned char size[2] = {static_cast<unsigned char>(f->size >> 8), static_cast<unsigned char>(f->size)};
        failed |= edit_set(object, FONTSIZE, size, 2) != 0;
    } else {
        edit_set(object, FONTSIZE, nullptr, -1);
    }
    if (f->style || f->flags) {
        // Same layout as sm_font_from_edits reads: style in the fourth byte, flags high byte first
        // in the last two.
        unsigned char style[6] = {0, 0, 0, static_cast<unsigned char>(f->style), static_cast<unsigned char>(f->flags >> 8),
                                  static_cast<unsigned char>(f->flags)};
        failed |= edit_set(object, FONTSTYLE, style, 6) != 0;
    } else {
        edit_set(object, FONTSTYLE, nullptr, -1);
    }
    return failed ? 1 : 0;
}

int sm_font_merge(int number, int other)
{
    FontEntry *g_entry = find(other);
    // An unknown other font acts as an empty one, so nothing is inherited from it.
    FontEntry g = g_entry ? *g_entry : FontEntry{};
    FontEntry *f = find(number);
    if (!f)
        return 1;
    // The device face was chosen for the font before merging and may no longer fit.
    f->has_device = false;
    f->device_name.clear();
    // Each part taken from g brings g's word on whether the colour map matched it.
    auto take_match = [&](int bit) { f->match = (f->match & ~bit) | (g.match & bit); };
    if (!f->has_name) {
        f->has_name = g.has_name;
        f->name = g.name;
        take_match(0x1);
    }
    if (f->size == 0) {
        f->size = g.size;
        take_match(0x2);
    }
    for (int which = 0; which < 3; which++) {
        if (style_field(f->style, which) == 0) {
            f->style = with_style_field(f->style, which, style_field(g.style, which));
            take_match(0x4 << which);
        }
    }
    f->unset = !f->has_name && f->style == 0 && f->size == 0 ? 1 : 0;
    return f->has_name ? 0 : 1;
}

// The last digit is split off as the tenths: 125 gives "12.5", 120 gives "12", 5 gives "0.5". The
// buffer must hold 32 bytes.
void sm_font_size_text(char *buffer, int tenths)
{
    char digits[16]; // an int and its sign
    std::snprintf(digits, sizeof digits, "%d", tenths);
    size_t n = std::strlen(digits);
    if (n == 0)
        return void(buffer[0] = '\0');
    char last = digits[n - 1];
    digits[n - 1] = '\0';
    if (last == '0')
        std::strcpy(buffer, n > 1 ? digits : "0");
    else
        std::snprintf(buffer, 32, "%s.%c", n > 1 ? digits : "0", last);
}

int font_map_resolve(int number, int device_class)
{
    FontEntry *f = find(number);
    if (!f)
        return 2;
    const DeviceClass *block = sm_colormap_class(device_class);
    if (!block) {
        f->has_device = f->has_name;
        f->device_name = f->name;
        return 2;
    }
    const ColourMapFont *match = nullptr;
    // The class's default size only chooses the entry; the font keeps its own size.
    int size = f->size;
    if (const ColourMapFont *entry = f->has_name ? sm_colormap_face_entry(number, device_class) : nullptr) {
        if (size == 0)
            size = block->default_size * 10;
        const ColourMapFont *const end = block->fonts.data() + block->fonts.size();
        // Starts at the entry found for the face and stops at the first other face, so entries of
        // one face must be adjacent; the first that fits in size and style wins.
        for (; entry != end && entry->face == f->name; ++entry) {
            if (sm_colormap_size_ok(size, entry->sizes) && styles_allowed(*entry, f->style)) {
                match = entry;
                break;
            }
        }
    }
    // A font without a size takes the matched entry's first listed size, in tenths (12 becomes
    // 120), or stays at 0.
    if (size == 0)
        f->size = match && !match->sizes.empty() ? match->sizes[0] * 10 : 0;
    f->match = 0;
    int result;
    if (match) {
        f->has_device = true;
        f->device_name = match->device_face;
        // Each style bit is set when the entry's flags restrict that style: listed sizes and flags
        // 0x4 give 0x1 + 0x2 + 0x8 = 0xb.
        f->match = 0x1 | (match->sizes.empty() ? 0 : 0x2) | (match->flags & 0x3 ? 0x4 : 0) |
                   (match->flags & 0xc ? 0x8 : 0) | (match->flags & 0x30 ? 0x10 : 0);
        result = 0;
    } else if (f->has_name) {
        f->has_device = true;
        f->device_name = f->name;
        result = 1;
    } else {
        // A nameless font takes the class's default face and size, with all three styles set to
        // off (0x2a).
        if (!block->default_face.empty()) {
            f->has_name = true;
            f->name = block->default_face;
        }
        f->size = block->default_size * 10;
        f->style = with_style_field(with_style_field(with_style_field(f->style, 0, 2), 1, 2), 2, 2);
        result = 0;
    }
    return result;
}

int sm_app_font()
{
    // The stored number can outlive its entry, as sm_font_free_owned does not reset it, so the
    // list is checked too.
    if (app_font && find(app_font))
        return app_font;
    app_font = sm_font_new();
    // The new entry has no name, so an existing class gives it its defaults; the number is
    // returned whatever the result.
    font_map_resolve(app_font, 1);
    return app_font;
}
