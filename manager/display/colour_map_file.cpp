// The colour map: reading the file into its four tables, the lookups, and the compiler of its
// text source (see colour_map_file.h).
//
// The file is outside input. Every record's payload is read whole only after its length was
// checked against the file, and every item inside is read through a cursor that never passes
// the payload's end: an item length, a name without its terminator, a size list without its
// end byte or a font count larger than the bytes left ends the load with -1 and empty tables,
// never a read beyond the buffer.
#include "manager/display/colour_map_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "manager/display/sm_display_fonts.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

// Holds the whole file last accepted by sm_colmap_load. The other loaders and sm_colormap_clear
// work on the tables alone and leave these bytes as they are.
std::vector<unsigned char> colour_map_image;

// The four tables of one map. The class table has all its slots from the start, unused ones
// included, so a slot number below COLMAP_CLASS_SLOTS can index it without a size check.
struct Tables {
    std::vector<ColourName> names;
    std::vector<DefaultColour> defaults;
    std::vector<StyleName> styles;
    std::vector<DeviceClass> classes = std::vector<DeviceClass>(COLMAP_CLASS_SLOTS);
};
// The live map that every lookup reads. A load or a clear replaces its contents, so entries handed
// out by pointer hold good only until then.
Tables tables;

// A bounded reader over one payload.
struct Cursor {
    // Both pointers lead into a buffer the cursor does not own; the texts and size lists it
    // returns are copies.
    const unsigned char *at;
    const unsigned char *end;
    // Once false it stays false and left() gives 0, so later reads fail too. Callers can therefore
    // read several fields in a row and test it once at the end.
    bool ok = true;

    long left() const { return ok ? static_cast<long>(end - at) : 0; }
    int u8()
    {
        if (left() < 1)
            return ok = false, 0;
        return *at++;
    }
    int u16()
    {
        // The high byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. Bytes 01 2C give 300.
        int high = u8();
        return (high << 8) | u8();
    }
    Cursor take(long n)
    {
        // A negative n arises from a length smaller than the length field itself: a length byte of
        // 0 asks for -1 bytes and fails here.
        if (n < 0 || left() < n) {
            ok = false;
            return Cursor{end, end, false};
        }
        Cursor part{at, at + n};
        // The outer cursor moves past the whole part at once, so bytes its reader leaves unread
        // are skipped and the next item starts in the right place.
        at += n;
        return part;
    }
    // A terminated text that must end inside the cursor.
    std::string text()
    {
        const unsigned char *stop = at;
        while (stop < end && *stop)
            stop++;
        // Reaching the end means the terminator is missing, which is a failure even when
        // characters were found. An empty text still needs its zero byte.
        if (!ok || stop == end)
            return ok = false, std::string();
        std::string out(reinterpret_cast<const char *>(at), static_cast<size_t>(stop - at));
        at = stop + 1;
        return out;
    }
    // A length byte n, then n bytes holding a terminated text.
    std::string counted_text()
    {
        // The count includes the terminator: 5, "Text", 0 is the shortest form of that word. A
        // count of 0 fails, since there is no room for the zero.
        Cursor part = take(u8());
        std::string out = part.text();
        // The part is a separate cursor, so its failure has to be carried over to this one by
        // hand.
        if (!part.ok)
            ok = false;
        return out;
    }
    // Sizes, one byte each, up to an end byte 0 or 255.
    std::vector<unsigned char> sizes()
    {
        std::vector<unsigned char> out;
        for (;;) {
            // At the end of the payload u8 returns 0 and clears ok, so a list without its end byte
            // also leaves the loop; the caller learns of it from ok. Neither 0 nor 255 can be a
            // size here.
            int size = u8();
            if (!ok || size == 0 || size == 255)
                return out;
            out.push_back(static_cast<unsigned char>(size));
        }
    }
};

bool same_text_nocase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    // The casts keep characters above 127 from reaching tolower as negative values, for which its
    // result is undefined.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Gives the four fixed names slots 0 to 3, so a later block of the same name replaces the earlier
// one. Another name takes the slot after the highest used one: with 4 and 5 taken it gets 6, if
// the table reaches that far. -1 means no slot is left.
int class_slot(Tables &t, const std::string &name)
{
    static const char *const fixed[] = {"display", "windows", "postscript", "text"};
    for (int i = 0; i < 4; i++)
        if (same_text_nocase(name, fixed[i]))
            return i;
    int highest = 3;
    for (int i = 4; i < COLMAP_CLASS_SLOTS; i++)
        if (t.classes[static_cast<size_t>(i)].used)
            highest = i;
    return highest + 1 < COLMAP_CLASS_SLOTS ? highest + 1 : -1;
}

// Appends the entries in file order without sorting them. The binary search in sm_colormap_colour
// relies on that order being ascending by name.
bool read_names(Tables &t, Cursor c, int count)
{
    for (int i = 0; i < count; i++) {
        int length = c.u8();
        Cursor item = c.take(length - 1);
        // The length counts its own byte, so 4 is the least: length, two attribute bytes and a
        // terminator. "Red" without an alias takes 1 + 2 + 4 = 7.
        if (!c.ok || length < 4)
            return false;
        ColourName entry;
        entry.attr = static_cast<unsigned>(item.u16());
        entry.name = item.text();
        // The alias is optional; bytes left over after the name are what shows that there is one.
        if (item.left() > 0)
            entry.alias = item.text();
        if (!item.ok)
            return false;
        t.names.push_back(std::move(entry));
    }
    return true;
}

// Entries stay in file order, and sm_colormap_default needs that to be ascending by index.
bool read_defaults(Tables &t, Cursor c, int count)
{
    for (int i = 0; i < count; i++) {
        int length = c.u8();
        Cursor item = c.take(length - 1);
        if (!c.ok || length < 5)
            return false;
        DefaultColour entry;
        entry.index = item.u8();
        entry.kind = item.u8();
        entry.attr = static_cast<unsigned>(item.u16());
        // Five bytes are length, index, kind and attribute. A name of at least one character with
        // its terminator brings the total to 7, so a shorter item has none.
        if (length >= 7)
            entry.name = item.text();
        if (!item.ok)
            return false;
        t.defaults.push_back(std::move(entry));
    }
    return true;
}

bool read_styles(Tables &t, Cursor c, int count)
{
    for (int i = 0; i < count; i++) {
        int length = c.u16();
        // The length field is two bytes here and counts itself, hence 2 is taken off and not 1 as
        // for names and defaults.
        Cursor item = c.take(length - 2);
        if (!c.ok || length < 4)
            return false;
        StyleName entry;
        entry.number = item.u8();
        entry.name = item.text();
        if (!item.ok)
            return false;
        t.styles.push_back(std::move(entry));
    }
    return true;
}

// Reads class blocks up to an end byte of 255, which stands where the next class name's length
// byte would be. The record's count is not used.
bool read_fonts(Tables &t, Cursor c)
{
    for (;;) {
        if (c.left() < 1)
            return false; // the end byte is missing
        // The byte is looked at without being consumed, because when it is not the end mark it is
        // the length byte that counted_text needs next.
        if (*c.at == 255)
            return true;
        DeviceClass block;
        block.used = true;
        block.name = c.counted_text();
        block.sizes = c.sizes();
        block.default_face = c.counted_text();
        block.second_name = c.counted_text();
        block.default_size = c.u8();
        block.spare = c.u8();
        int count = c.u16();
        if (!c.ok)
            return false;
        // Each entry takes at least six bytes: no count can ask for more than the bytes left.
        if (count > c.left() / 6 + 1)
            return false;
        for (int i = 0; i < count; i++) {
            ColourMapFont font;
            font.flags = static_cast<unsigned>(c.u16());
            font.sizes = c.sizes();
            font.face = c.counted_text();
            font.device_face = c.counted_text();
            if (!c.ok)
                return false;
            block.fonts.push_back(std::move(font));
        }
        // The face lookup is a binary search, so fonts are put in face order whatever the file's
        // order. The sort must be stable, or the entry found for a repeated face would no longer
        // be the first in the file.
        std::stable_sort(block.fonts.begin(), block.fonts.end(),
                         [](const ColourMapFont &a, const ColourMapFont &b) { return a.face < b.face; });
        // A class for which no slot is left has been read in full and is dropped; the load goes on
        // with the next block.
        int slot = class_slot(t, block.name);
        if (slot >= 0)
            t.classes[static_cast<size_t>(slot)] = std::move(block);
    }
}

// Reads records until the end record and returns 0 only there. On -1 the tables passed in may be
// partly filled, so the caller has to discard them.
int read_map(KFILE *file, Tables &t)
{
    BinFileHeader file_header{};
    if (kw_bin_read_file_header(file, &file_header) != 0 || !kw_bin_kind_ok(file_header.kind, KW_KIND_COLOURS))
        return -1;
    const long size = kw_size(file);
    std::vector<unsigned char> payload;
    for (;;) {
        BinRecordHeader header{};
        if (kw_bin_read_header(file, &header) != 0 || kw_error(file))
            return -1; // the end of the file before the end record, or a bad header
        if (header.type == KW_REC_END)
            return 0;
        const long head = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
        const long length = header.length - head;
        // All of this is checked before the buffer is sized, so a damaged length cannot ask for
        // more memory than the file has bytes. A second file header among the records is refused.
        if (length < 0 || header.type == KW_REC_FILE_HEADER || size < 0 || header.start + header.length > size)
            return -1;
        // One buffer serves all records. That works because the readers copy what they keep and no
        // cursor outlives its record.
        payload.resize(static_cast<size_t>(length));
        if (length && kw_read(file, payload.data(), length) != length)
            return -1;
        Cursor c{payload.data(), payload.data() + length};
        bool ok;
        switch (header.type) {
        case COLMAP_REC_NAMES: ok = read_names(t, c, header.count); break;
        case COLMAP_REC_DEFAULTS: ok = read_defaults(t, c, header.count); break;
        case COLMAP_REC_STYLES: ok = read_styles(t, c, header.count); break;
        case COLMAP_REC_FONTS: ok = read_fonts(t, c); break;
        default: ok = false; break;
        }
        if (!ok)
            return -1;
        const long next = header.start + header.length;
        if (kw_seek(file, next, SEEK_SET) != next)
            return -1;
    }
}

// Fills a separate set and moves it into place when it is complete, so lookups never see half a
// map. On failure the previous map is not kept: the live tables are emptied.
int load_into_tables(KFILE *file)
{
    Tables fresh;
    try {
        if (read_map(file, fresh) != 0) {
            tables = Tables{};
            return -1;
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory is turned into the same result as a damaged file, as this is
        // reached from extern "C" functions that report by return value.
        tables = Tables{};
        return -1;
    }
    tables = std::move(fresh);
    return 0;
}

// Callback for kw_with_bin_file; data is the vector to fill. Each failure gives -2, and an empty
// file counts as one.
int read_whole(KFILE *file, void *data)
{
    auto *image = static_cast<std::vector<unsigned char> *>(data);
    long size = kw_size(file);
    // Going back to 0 makes the image start with the file's first byte, wherever the position was
    // on entry.
    if (size <= 0 || kw_seek(file, 0, SEEK_SET) != 0)
        return -2;
    try {
        image->resize(static_cast<size_t>(size));
    } catch (...) {
        return -2;
    }
    return kw_read(file, image->data(), size) == size ? 0 : -2;
}

} // namespace

// Reads the file into memory first and builds the tables from that copy. A failure of the reading
// step is passed on with the tables untouched here; an image that does not parse gives -2 and
// leaves them empty.
int sm_colmap_load(const char *name)
{
    std::vector<unsigned char> image;
    int status = kw_with_bin_file(read_whole, name, KW_KIND_COLOURS, &image);
    if (status != 0)
        return status;
    if (sm_colormap_load_image(image.data(), image.size()) != 0)
        return -2;
    // Swapped in only after the parse succeeded, so a failed load keeps the earlier image. The old
    // bytes are freed on return, which ends the life of pointers obtained from sm_colmap_image.
    colour_map_image.swap(image);
    return 0;
}

// Returns null with size 0 while no image is held. The bytes remain owned by this module, and size
// must not be null because it is written first.
const unsigned char *sm_colmap_image(size_t *size)
{
    *size = colour_map_image.size();
    return colour_map_image.empty() ? nullptr : colour_map_image.data();
}

extern "C" int sm_colormap_load(const char *name)
{
    // The comma expression clears the tables and then yields -1, so callers see one failure code
    // and an empty map even when the file could not be read.
    return sm_colmap_load(name) == 0 ? 0 : (sm_colormap_clear(), -1);
}

// The caller keeps ownership of the file, which is not closed here. A null file leaves the current
// map in place.
extern "C" int sm_colormap_load_file(KFILE *file)
{
    if (!file)
        return -1;
    return load_into_tables(file);
}

extern "C" void sm_colormap_clear(void) { tables = Tables{}; }

int sm_colormap_load_image(const unsigned char *data, size_t size)
{
    // The upper limit lets the size be cast to long where long has 32 bits.
    if (!data || size == 0 || size > 0x7fffffff) {
        sm_colormap_clear();
        return -1;
    }
    KFILE *file = kw_mem_open_buffer(data, static_cast<long>(size));
    if (!file)
        return -1;
    int result = load_into_tables(file);
    kw_close(file, 0);
    return result;
}

// Matches the exact name, case included, and does not look at aliases. attr may be null when only
// the existence of the name matters.
int sm_colormap_colour(const char *name, unsigned *attr)
{
    if (!name)
        return -1;
    const auto &names = tables.names;
    auto found = std::lower_bound(names.begin(), names.end(), std::string(name),
                                  [](const ColourName &entry, const std::string &key) { return entry.name < key; });
    // lower_bound gives the first entry not below the key, which need not be equal: among "blue"
    // and "red", "green" lands on "red" and is refused here.
    if (found == names.end() || found->name != name)
        return -1;
    if (attr)
        *attr = found->attr;
    return 0;
}

const DefaultColour *sm_colormap_default(int index)
{
    const auto &list = tables.defaults;
    auto found = std::lower_bound(list.begin(), list.end(), index,
                                  [](const DefaultColour &entry, int key) { return entry.index < key; });
    return found != list.end() && found->index == index ? &*found : nullptr;
}

int sm_colormap_style(const char *name)
{
    if (!name)
        return -1;
    // Styles are in no particular order and are compared without regard to case, so this is a
    // linear search; the first match wins.
    for (const StyleName &style : tables.styles)
        if (same_text_nocase(style.name, name))
            return style.number;
    return -1;
}

const DeviceClass *sm_colormap_class(int slot)
{
    if (slot < 0 || slot >= COLMAP_CLASS_SLOTS || !tables.classes[static_cast<size_t>(slot)].used)
        return nullptr;
    return &tables.classes[static_cast<size_t>(slot)];
}

const std::vector<ColourName> &sm_colormap_names() { return tables.names; }
const std::vector<DefaultColour> &sm_colormap_defaults() { return tables.defaults; }
const std::vector<StyleName> &sm_colormap_styles() { return tables.styles; }

// An empty list allows any size. Otherwise only whole sizes can match: with 8, 10 and 12 listed,
// 120 passes as 12 while 125 is refused.
bool sm_colormap_size_ok(int tenths, const std::vector<unsigned char> &sizes)
{
    if (sizes.empty())
        return true;
    if (tenths % 10 != 0)
        return false;
    return std::find(sizes.begin(), sizes.end(), tenths / 10) != sizes.end();
}

// The face queries read only the tables built by the reader, never the file image, so the
// reader's bounds are theirs as well.
extern "C" const ColourMapFont *sm_colormap_face_entry(int font, int device_class)
{
    const DeviceClass *block = sm_colormap_class(device_class);
    const char *name = nullptr;
    if (!block || sm_font_get(font, FONT_ATTR_NAME, nullptr, &name) != 0 || !name)
        return nullptr;
    // Entries are sorted by face: equal faces stand together, the first in file order.
    const std::string face(name);
    auto found = std::lower_bound(block->fonts.begin(), block->fonts.end(), face,
                                  [](const ColourMapFont &entry, const std::string &key) { return entry.face < key; });
    return found != block->fonts.end() && found->face == face ? &*found : nullptr;
}

// Calls back once for each distinct face, with a newly made font and a running index from 0. The
// fonts are not released here. The callback must not load or clear a map, because the loop walks
// the live table.
extern "C" int sm_colormap_faces(int device_class, ColmapFaceFn callback, void *data)
{
    const DeviceClass *block = sm_colormap_class(device_class);
    if (!block || !callback)
        return 0;
    int passed = 0;
    const std::string *previous = nullptr;
    for (const ColourMapFont &entry : block->fonts) {
        // Comparing with the previous entry is enough to drop repeats, since the fonts are sorted
        // by face.
        if (previous && *previous == entry.face)
            continue;
        previous = &entry.face;
        const int font = sm_font_new();
        if (!font)
            break;
        sm_font_set(font, FONT_ATTR_NAME, 0, entry.face.c_str());
        // The index is raised before the result is tested, so the call that stops the loop is
        // counted: a stop at the third face returns 3.
        if (callback(font, passed++, data) != 0)
            break;
    }
    return passed;
}

namespace {

// The size list that applies to the font: its face entry's, else the class's; null when the
// class lists no sizes or no fonts.
const std::vector<unsigned char> *face_sizes(int font, int device_class, const ColourMapFont **entry)
{
    // Nothing is written to *entry when this test fails, so callers set it to null beforehand. A
    // face's own sizes do not count either when its class lists none.
    const DeviceClass *block = sm_colormap_class(device_class);
    if (!block || block->sizes.empty() || block->fonts.empty())
        return nullptr;
    *entry = sm_colormap_face_entry(font, device_class);
    return *entry && !(*entry)->sizes.empty() ? &(*entry)->sizes : &block->sizes;
}

} // namespace

extern "C" int sm_colormap_sizes(int font, int device_class, ColmapSizeFn callback, void *data)
{
    const ColourMapFont *entry = nullptr;
    const std::vector<unsigned char> *list = face_sizes(font, device_class, &entry);
    if (!list || !callback)
        return 0;
    // Works on a copy, so the stored list keeps its order. Sorting must come before unique, which
    // removes only neighbouring repeats: 12, 8, 12 becomes 8, 12.
    std::vector<unsigned char> sizes(*list);
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    int passed = 0;
    for (unsigned char points : sizes)
        if (callback(points, passed++, data) != 0)
            break;
    return passed;
}

extern "C" int sm_colormap_face_has_sizes(int font, int device_class)
{
    const ColourMapFont *entry = nullptr;
    // face_sizes has to run first because it fills entry. The last test tells a face with its own
    // list from one that falls back on the class's.
    return face_sizes(font, device_class, &entry) && entry && !entry->sizes.empty() ? 1 : 0;
}

// The compiler of the text source.
namespace {

// Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8. The whole
// word must be a number: "12pt" is refused, though value has been written by then.
bool parse_number(const std::string &word, long &value)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    value = std::strtol(word.c_str(), &end, 0);
    return end && *end == '\0';
}

// High byte first, as Cursor::u16 reads it; bits above the low 16 are dropped.
void put16(std::string &out, long value)
{
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

// The count covers the terminator, as counted_text expects: "Arial" is written as 6, the five
// letters and 0.
void put_counted(std::string &out, const std::string &text)
{
    out += static_cast<char>(text.size() + 1);
    out += text;
    out += '\0';
}

int write_record(KFILE *out, int type, unsigned count, const std::string &body)
{
    BinRecordHeader record{};
    record.type = type;
    record.count = static_cast<unsigned short>(count);
    long size = static_cast<long>(body.size());
    // The choice of header depends on the total including the short header. The length stored also
    // includes the header, and read_map takes the same amount off again.
    record.short_form = size + KW_SHORT_HEADER <= KW_SHORT_MAX ? 1 : 0;
    record.length = size + (record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER);
    if (kw_bin_write_header(out, &record) != 0)
        return -1;
    return size > 0 && kw_write(out, body.data(), size) != size ? -1 : 0;
}

// One class while its source lines are read. Its fonts are kept as finished bytes, with the count
// beside them because the file puts the count first.
struct SourceClass {
    std::string name, face, second;
    std::vector<long> sizes;
    long size = 0;
    std::string fonts;
    long font_count = 0;
};

// The words of a source line, split at blanks; a word in double quotes may hold blanks (a face
// such as "Courier New"). False for a quote left open.
bool source_words(const std::string &line, std::vector<std::string> &words)
{
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            at++;
        if (at >= line.size())
            break;
        // A quote has this meaning only at the start of a word and not for the first word of a
        // line, which names the item. Inside a word it is an ordinary character.
        if (line[at] == '"' && !words.empty()) {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string::npos)
                return false;
            words.push_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        const std::size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
            at++;
        words.push_back(line.substr(start, at - start));
    }
    return true;
}

} // namespace

// Parses the whole source before writing, so a mistake in it leaves out untouched. Returns 0, or
// -1 with the reason in error; the caller opens and closes out.
int sm_colormap_compile(const std::string &source, KFILE *out, std::string &error)
{
    std::vector<ColourName> names;
    std::vector<DefaultColour> defaults;
    std::vector<StyleName> styles;
    std::vector<SourceClass> classes;
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    // Captures the line number by reference, so the message names the line being read; for a
    // failed write that is the last line of the source.
    auto fail = [&](const std::string &why) {
        error = "line " + std::to_string(number) + ": " + why;
        return -1;
    };
    while (std::getline(lines, line)) {
        number++;
        std::vector<std::string> w;
        if (!source_words(line, w))
            return fail("a quoted word without its closing quote");
        if (w.empty() || w[0][0] == '#')
            continue;
        long value = 0;
        if (w[0] == "colour") {
            if (w.size() < 4 || w[2] != "=" || !parse_number(w[3], value) || w[1].size() > 200)
                return fail("colour NAME = ATTR [alias ALIAS]");
            ColourName entry{w[1], w.size() >= 6 && w[4] == "alias" ? w[5] : std::string(), static_cast<unsigned>(value)};
            names.push_back(entry);
        } else if (w[0] == "default") {
            long index = 0;
            if (w.size() < 4 || w[2] != "=" || !parse_number(w[1], index) || !parse_number(w[3], value) || index < 0 ||
                index > 255)
                return fail("default INDEX = ATTR [NAME] [unresolved]");
            DefaultColour entry{static_cast<int>(index), 0, static_cast<unsigned>(value), std::string()};
            // The words may come in either order, and one that is not "unresolved" is taken as the
            // name: "default 7 = 3 sky unresolved" gives index 7, attribute 3, kind 2 and name
            // "sky".
            for (size_t i = 4; i < w.size(); i++) {
                if (w[i] == "unresolved")
                    entry.kind = 2;
                else
                    entry.name = w[i];
            }
            defaults.push_back(entry);
        } else if (w[0] == "style") {
            if (w.size() != 4 || w[2] != "=" || !parse_number(w[3], value) || value < 0 || value > 255)
                return fail("style NAME = NUMBER");
            styles.push_back(StyleName{static_cast<int>(value), w[1]});
        } else if (w[0] == "class") {
            if (w.size() < 2)
                return fail("class NAME ...");
            SourceClass block;
            block.name = w[1];
            for (size_t i = 2; i < w.size(); i++) {
                if (w[i] == "sizes") {
                    // Takes numbers until a word is not one and leaves i on the last taken. In
                    // "sizes 8 10 face Arial" the outer loop then goes on at "face".
                    while (i + 1 < w.size() && parse_number(w[i + 1], value))
                        block.sizes.push_back(value), i++;
                } else if (w[i] == "face" && i + 1 < w.size()) {
                    block.face = w[++i];
                } else if (w[i] == "second" && i + 1 < w.size()) {
                    block.second = w[++i];
                } else if (w[i] == "size" && i + 1 < w.size() && parse_number(w[i + 1], block.size)) {
                    // parse_number has already stored the value in the condition; this only steps
                    // over the word.
                    i++;
                } else {
                    return fail("unknown word " + w[i]);
                }
            }
            classes.push_back(block);
        } else if (w[0] == "font") {
            // A font belongs to the class line most recently read, so one must come before it.
            if (classes.empty() || w.size() < 4 || w[2] != "device")
                return fail("font FACE device DEVICE [sizes N...] [flags N] after a class");
            std::vector<long> sizes;
            long flags = 0;
            for (size_t i = 4; i < w.size(); i++) {
                if (w[i] == "sizes") {
                    while (i + 1 < w.size() && parse_number(w[i + 1], value))
                        sizes.push_back(value), i++;
                } else if (w[i] == "flags" && i + 1 < w.size() && parse_number(w[i + 1], flags)) {
                    i++;
                } else {
                    return fail("unknown word " + w[i]);
                }
            }
            SourceClass &block = classes.back();
            // The bytes follow the order in which read_fonts takes them. "font Arial device Helv
            // sizes 8 10 flags 1" becomes 00 01, 08 0A 00, then 6 and 5 as the counts of the two
            // names, each followed by its text and a zero.
            put16(block.fonts, flags);
            for (long size : sizes)
                block.fonts += static_cast<char>(size);
            block.fonts += '\0';
            put_counted(block.fonts, w[1]);
            put_counted(block.fonts, w[3]);
            block.font_count++;
        } else {
            return fail("unknown item " + w[0]);
        }
    }
    // Lookups search by name and by index: the file lists them in order.
    std::stable_sort(names.begin(), names.end(), [](const ColourName &a, const ColourName &b) { return a.name < b.name; });
    // Being stable, the sort keeps repeated indexes in source order, and the lookup then finds the
    // first of them.
    std::stable_sort(defaults.begin(), defaults.end(),
                     [](const DefaultColour &a, const DefaultColour &b) { return a.index < b.index; });
    BinFileHeader header{};
    header.version = KW_VERSION_WORD;
    header.kind = KW_KIND_COLOURS;
    if (kw_bin_write_file_header(out, &header) != 0)
        return fail("cannot write");
    std::string body;
    for (const ColourName &entry : names) {
        std::string item;
        put16(item, entry.attr);
        item += entry.name + '\0';
        if (!entry.alias.empty())
            item += entry.alias + '\0';
        // One is added for the length byte itself: "red" gives 2 + 4 = 6 bytes of item and a
        // length of 7.
        body += static_cast<char>(item.size() + 1);
        body += item;
    }
    if (!names.empty() && write_record(out, COLMAP_REC_NAMES, static_cast<unsigned>(names.size()), body) != 0)
        return fail("cannot write");
    body.clear();
    for (const DefaultColour &entry : defaults) {
        std::string item;
        item += static_cast<char>(entry.index);
        item += static_cast<char>(entry.kind);
        put16(item, entry.attr);
        // Without a name the item's length is 5, from which read_defaults knows there is none to
        // read.
        if (!entry.name.empty())
            item += entry.name + '\0';
        body += static_cast<char>(item.size() + 1);
        body += item;
    }
    if (!defaults.empty() && write_record(out, COLMAP_REC_DEFAULTS, static_cast<unsigned>(defaults.size()), body) != 0)
        return fail("cannot write");
    body.clear();
    for (const StyleName &entry : styles) {
        std::string item;
        item += static_cast<char>(entry.number);
        item += entry.name + '\0';
        // The length has two bytes here and counts both: style "bold" has an item of 1 + 5 = 6
        // bytes and a length of 8.
        put16(body, static_cast<long>(item.size() + 2));
        body += item;
    }
    if (!styles.empty() && write_record(out, COLMAP_REC_STYLES, static_cast<unsigned>(styles.size()), body) != 0)
        return fail("cannot write");
    body.clear();
    // Field order must match read_fonts: name, sizes and their end byte, face, second name, size,
    // a spare byte, font count, fonts.
    for (const SourceClass &block : classes) {
        put_counted(body, block.name);
        for (long size : block.sizes)
            body += static_cast<char>(size);
        body += '\0';
        put_counted(body, block.face);
        put_counted(body, block.second);
        body += static_cast<char>(block.size);
        body += '\0';
        put16(body, block.font_count);
        body += block.fonts;
    }
    if (!classes.empty()) {
        // One end mark closes the whole list of classes, so the record is written with a count of
        // 0.
        body += static_cast<char>(255);
        if (write_record(out, COLMAP_REC_FONTS, 0, body) != 0)
            return fail("cannot write");
    }
    // The end record is required even for an empty source, since read_map reports success only on
    // reaching it.
    if (kw_bin_write_end(out, -1) != 0)
        return fail("cannot write");
    return 0;
}
