// Report fonts: a text item's font mapped to what a device class offers (through the runtime's
// font map, the colour map's font classes), and the printer escape tables that switch a line
// printer between plain, bold, italic and underlined text or select a named font. An escape
// table remembers the printer's state, so that only the changes are sent: from bold italic to
// italic the printer hears bold-off alone.
#include "report/geometry/rw_geometry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "manager/display/sm_display_fonts.h"
#include "report/device/rw_device.h"
#include "vnt/sm_memory.h"

namespace {

// Used when the device handle gives no record. In the content's units it becomes 12 * 20 = 240.
constexpr int kDefaultFontSize = 12;

RwEscapeTable *table_of(RwHandle handle)
{
    return static_cast<RwEscapeTable *>(rw_handle_get(RW_HANDLE_ESCAPES, handle));
}

// Replaces a stored sequence with an owned copy. The copy is made before the old bytes are freed,
// so a failed allocation answers -1 and leaves the old sequence in force. Null bytes or a length
// of 0 or less clear the entry and count as success.
int store(RwBytes *to, const char *bytes, int length)
{
    char *copy = nullptr;
    if (bytes && length > 0) {
        copy = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length) + 1));
        if (!copy)
            return -1;
        std::memcpy(copy, bytes, static_cast<std::size_t>(length));
        copy[length] = '\0';
    }
    sm_ffree(to->bytes);
    to->bytes = copy;
    to->length = copy ? length : 0;
    return 0;
}

// Appends to the control text while it stays within its 255 characters.
void append(std::string &text, const RwBytes &bytes)
{
    if (!bytes.bytes || bytes.length <= 0)
        return;
    // Cannot wrap below zero: text grows only through this function, which never lets it pass
    // kRwEscapeMax.
    const std::size_t room = static_cast<std::size_t>(kRwEscapeMax) - text.size();
    text.append(bytes.bytes, std::min(room, static_cast<std::size_t>(bytes.length)));
}

// Names match exactly, including case.
RwNamedFont *named_font(RwEscapeTable *table, const char *name)
{
    for (RwNamedFont *font = table->fonts; font; font = font->next)
        if (font->name && std::strcmp(font->name, name) == 0)
            return font;
    return nullptr;
}

// Packs three two-bit fields: weight in bits 0-1, slant in bits 2-3, underline in bits 4-5. Weight
// 1, slant 1 and underline 0 give 1 | 4 = 5.
std::uint32_t style_bits(int weight, int slant, int underline)
{
    return static_cast<std::uint32_t>((weight & 3) | ((slant & 3) << 2) | ((underline & 3) << 4));
}

} // namespace

// Rewrites the content's face, size and style in place with what the font map answers for the
// device class, working through a temporary font that is freed before the return. The answer is
// the font's match attribute, or 0 for null content.
int rw_font_resolve(RwHandle device, RwTextContent *content, int device_class)
{
    if (!content)
        return 0;
    const char *default_face = nullptr;
    rw_device_info(device, RW_INFO_FONT, &default_face);
    const RwDevice *record = rw_device_get(device);
    const int default_size = record ? record->font_size : kDefaultFontSize;

    const int font = sm_font_new();
    font_map_resolve(font, device_class);
    if (content->font && *content->font) {
        sm_font_set(font, FONT_ATTR_NAME, 0, content->font);
        sm_font_set(font, FONT_ATTR_DEVICE_NAME, 0, content->font);
    }
    // Content sizes count twice as fine as font sizes: 240 becomes 120 here and is doubled again
    // on the way back, so an odd size loses its last unit.
    if (content->size > 0)
        sm_font_set(font, FONT_ATTR_SIZE, content->size / 2, nullptr);
    const int weight = static_cast<int>(content->style & RW_STYLE_WEIGHT);
    const int slant = static_cast<int>((content->style & RW_STYLE_SLANT) >> 2);
    const int underline = static_cast<int>((content->style & RW_STYLE_UNDERLINE) >> 4);
    if (weight)
        sm_font_set(font, FONT_ATTR_BOLD, weight, nullptr);
    if (slant)
        sm_font_set(font, FONT_ATTR_ITALIC, slant, nullptr);
    if (underline)
        sm_font_set(font, FONT_ATTR_UNDERLINE, underline, nullptr);
    // Resolved again now that the item's own face, size and style are set; the values read below
    // are taken after this pass.
    font_map_resolve(font, device_class);

    int tenths = 0;
    int bold = 0;
    int italic = 0;
    int underlined = 0;
    int match = 0;
    const char *face = nullptr;
    sm_font_get(font, FONT_ATTR_SIZE, &tenths, nullptr);
    sm_font_get(font, FONT_ATTR_BOLD, &bold, nullptr);
    sm_font_get(font, FONT_ATTR_ITALIC, &italic, nullptr);
    sm_font_get(font, FONT_ATTR_UNDERLINE, &underlined, nullptr);
    sm_font_get(font, FONT_ATTR_MATCH, &match, nullptr);
    sm_font_get(font, FONT_ATTR_DEVICE_NAME, nullptr, &face);
    // The face falls back from the device name to the plain name, then to the device's default; if
    // all are missing, the content ends up with a null font.
    if (!face || !*face)
        sm_font_get(font, FONT_ATTR_NAME, nullptr, &face);
    if (!face || !*face)
        face = default_face;
    content->size = tenths > 0 ? tenths * 2 : default_size * 20;
    // Only the weight, slant and underline bits are replaced; other style bits survive.
    content->style = (content->style & ~static_cast<std::uint32_t>(RW_STYLE_WEIGHT | RW_STYLE_SLANT | RW_STYLE_UNDERLINE)) |
                     style_bits(bold, italic, underlined);
    // Copied before the old name and the temporary font are released, so the new name depends on
    // neither.
    char *copy = face && *face ? rw_strndup(face, -1) : nullptr;
    sm_ffree(content->font);
    content->font = copy;
    sm_font_free(font);
    return match;
}

RwHandle rw_escape_new() { return rw_handle_alloc(RW_HANDLE_ESCAPES, sizeof(RwEscapeTable)); }

// Sequences lie in pairs, on at the even index and off at the odd one: 0 and 1 for bold, 2 and 3
// for italic, 4 and 5 for underline.
int rw_escape_set(RwHandle handle, int which, const char *bytes, int length)
{
    RwEscapeTable *table = table_of(handle);
    if (!table || which < 0 || which >= RW_ESC_SEQUENCES)
        return -1;
    return store(&table->sequences[which], bytes, length);
}

// Stores the end sequence when end is nonzero, else the start sequence, so a font with both takes
// two calls. An unknown name is entered first; until it has a start sequence, rw_escape_string
// passes it over and uses the style instead.
int rw_escape_set_font(RwHandle handle, const char *name, int end, const char *bytes, int length)
{
    RwEscapeTable *table = table_of(handle);
    if (!table || !name)
        return -1;
    RwNamedFont *font = named_font(table, name);
    if (!font) {
        // The entry's byte pointers must start out null, because store frees whatever they hold.
        font = static_cast<RwNamedFont *>(rw_alloc(sizeof(RwNamedFont)));
        char *copy = font ? rw_strndup(name, -1) : nullptr;
        if (!copy) {
            sm_ffree(font);
            return -1;
        }
        font->name = copy;
        font->next = table->fonts;
        table->fonts = font;
    }
    return store(end ? &font->end : &font->start, bytes, length);
}

void rw_escape_free(RwHandle handle)
{
    RwEscapeTable *table = table_of(handle);
    if (!table)
        return;
    for (RwBytes &sequence : table->sequences)
        sm_ffree(sequence.bytes);
    while (RwNamedFont *font = table->fonts) {
        // The head moves on before the entry is freed, since next is read from that entry.
        table->fonts = font->next;
        sm_ffree(font->name);
        sm_ffree(font->start.bytes);
        sm_ffree(font->end.bytes);
        sm_ffree(font);
    }
    rw_handle_free(handle);
}

// Builds the bytes that take the printer from the remembered state to the content's font or style,
// null content meaning plain. Each call updates that state, so the result must be sent, once and
// in order, before the next call overwrites the buffer. Use length rather than the terminator, as
// sequences may hold NUL bytes. An unknown handle gives an empty string.
const char *rw_escape_string(RwHandle handle, const RwTextContent *content, int *length)
{
    static char built[kRwEscapeMax + 1];
    std::string text;
    RwEscapeTable *table = table_of(handle);
    if (table) {
        // The previous named font is ended first, even when the same font is wanted again; it is
        // then started afresh.
        if (table->active) {
            append(text, table->active->end);
            table->active = nullptr;
        }
        RwNamedFont *font = content && content->font ? named_font(table, content->font) : nullptr;
        // A named font takes the place of style switching: table->state stays as it was, and the
        // next styled call compares against it.
        if (font && font->start.bytes) {
            append(text, font->start);
            table->active = font;
        } else {
            const std::uint32_t style = content ? content->style : 0;
            int wanted = 0;
            if ((style & RW_STYLE_WEIGHT) == RW_STYLE_BOLD)
                wanted |= 1;
            if ((style & RW_STYLE_SLANT) == RW_STYLE_ITALIC)
                wanted |= 2;
            if ((style & RW_STYLE_UNDERLINE) == RW_STYLE_UNDERLINED)
                wanted |= 4;
            // From plain (0) to bold underlined (1 | 4 = 5), bits 0 and 2 differ and sequences 0
            // and 4 are sent; going back to plain sends 1 and 5.
            for (int bit = 0; bit < 3; bit++) {
                const int mask = 1 << bit;
                if ((wanted & mask) != (table->state & mask))
                    append(text, table->sequences[bit * 2 + ((wanted & mask) ? 0 : 1)]);
            }
            table->state = wanted;
        }
    }
    // Fits with its terminator, because append holds text to kRwEscapeMax bytes.
    std::memcpy(built, text.data(), text.size());
    built[text.size()] = '\0';
    if (length)
        *length = static_cast<int>(text.size());
    return built;
}
