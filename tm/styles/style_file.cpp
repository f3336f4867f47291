// Style and modality records: the nine built-in styles and fourteen built-in classes, the styles
// read from "styles.sty", and the reader of that file.
//
// The file: a 5-byte header whose first four bytes are "KWST" (full) or "KWMD" (without the two
// extra numbers and texts of a style); style records until an empty name or the end; modality
// records the same way. Numbers are 16-bit big-endian; a text is a 16-bit length and that many
// bytes, of which at most 31 are kept, a byte 0 or a newline ending the text early. The whole
// declared length is always consumed, so one odd text does not shift every record after it.
#include <cstring>
#include <new>

#include "tm/styles/tm_styles.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_tm_styles.h"

namespace {

TmStyleSet file_set;
bool styles_on = false;

struct BuiltinStyle {
    const char *name;
    unsigned protect;
    int selection;
};
// The built-ins leave attributes, character class and required to the field's own.
constexpr BuiltinStyle kBuiltinStyles[] = {
    {"edit", 0, 0},  {"visit", 5, 0},    {"change", 0, 0}, {"@ovi", 5, 0},   {"active", 0, 1},
    {"inactive", 0, 2}, {"show", 7, 0}, {"@oprot", 7, 0}, {"all_def", 0, 0},
};

struct BuiltinClass {
    const char *name;
    const char *styles[kStyleModes];
};
constexpr BuiltinClass kBuiltinClasses[] = {
    {"primary_key", {"edit", "edit", "visit", "visit", "edit", "edit"}},
    {"updatable", {"edit", "edit", "visit", "change", "edit", "edit"}},
    {"non_updatable", {"edit", "show", "visit", "show", "show", "edit"}},
    {"continue_button", {"inactive", "inactive", "active", "active", "active", "inactive"}},
    {"continue_view_button", {"inactive", "inactive", "active", "inactive", "inactive", "inactive"}},
    {"clear_button", {"active", "active", "active", "active", "active", "inactive"}},
    {"close_button", {"inactive", "active", "active", "active", "active", "inactive"}},
    {"copy_button", {"active", "active", "active", "active", "active", "inactive"}},
    {"new_button", {"active", "inactive", "active", "inactive", "inactive", "inactive"}},
    {"save_button", {"inactive", "active", "inactive", "active", "active", "inactive"}},
    {"view_button", {"active", "inactive", "active", "inactive", "inactive", "inactive"}},
    {"view_once_button", {"active", "inactive", "inactive", "inactive", "inactive", "inactive"}},
    {"save_immed_button", {"active", "active", "inactive", "active", "active", "inactive"}},
    {"delete_button", {"inactive", "inactive", "inactive", "active", "active", "inactive"}},
    {"", {"all_def", "all_def", "all_def", "all_def", "all_def", "all_def"}},
};

std::vector<TmStyle> make_builtin_styles()
{
    std::vector<TmStyle> styles;
    for (const BuiltinStyle &b : kBuiltinStyles) {
        TmStyle style;
        style.name = b.name;
        style.protect_mask = b.protect;
        style.protect_value = b.protect;
        style.selection = b.selection;
        styles.push_back(style);
    }
    return styles;
}

const std::vector<TmStyle> &builtin_styles()
{
    static const std::vector<TmStyle> styles = make_builtin_styles();
    return styles;
}

}

bool tm_style_name_equal(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (sm_tolower(static_cast<unsigned char>(*a)) != sm_tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

namespace {

bool same_name(const std::string &a, const char *b) { return tm_style_name_equal(a.c_str(), b); }

class Reader {
public:
    Reader(const unsigned char *data, std::size_t size) : data_(data), size_(size) {}
    bool number(unsigned *out)
    {
        if (size_ - position_ < 2)
            return false;
        *out = static_cast<unsigned>(data_[position_]) << 8 | data_[position_ + 1];
        position_ += 2;
        return true;
    }
    bool text(std::string *out)
    {
        unsigned length = 0;
        if (!number(&length) || size_ - position_ < length)
            return false;
        const unsigned char *bytes = data_ + position_;
        position_ += length;
        std::size_t kept = 0;
        while (kept < length && kept < kStyleNameMax && bytes[kept] != 0 && bytes[kept] != '\n')
            ++kept;
        out->assign(reinterpret_cast<const char *>(bytes), kept);
        return true;
    }
    bool skip(std::size_t n)
    {
        if (size_ - position_ < n)
            return false;
        position_ += n;
        return true;
    }

private:
    const unsigned char *data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A mask that touches part of the background (or of the foreground and HILIGHT) takes all of it;
// an inherited background carries no colour of its own.
void widen(TmStyle *style)
{
    if (style->attribute_mask & kStyleBackAtt)
        style->attribute_mask |= kStyleBackAtt;
    if (style->attribute_mask & kStyleForeground)
        style->attribute_mask |= kStyleForeground;
    if (style->attribute_value & kStyleBInherited)
        style->attribute_value &= ~(kStyleBColor | kStyleBHilight);
}

bool read_style(Reader &in, bool full, TmStyle *style)
{
    unsigned flags = 0;
    if (!in.number(&style->attribute_mask) || !in.number(&style->attribute_value) ||
        !in.number(&style->protect_mask) || !in.number(&style->protect_value) ||
        !in.number(&style->char_class) || !in.number(&flags))
        return false;
    style->protect_mask &= 0xf;
    style->protect_value &= 0xf;
    style->required = static_cast<int>(flags & 3);
    style->selection = static_cast<int>(flags >> 4 & 3);
    if (full && (!in.number(&style->extra_numbers[0]) || !in.number(&style->extra_numbers[1]) ||
                 !in.text(&style->extra_texts[0]) || !in.text(&style->extra_texts[1])))
        return false;
    if (!in.text(&style->procedure))
        return false;
    widen(style);
    return true;
}

template <class Record> void keep(std::vector<Record> &records, Record &&record)
{
    for (Record &old : records)
        if (same_name(old.name, record.name.c_str())) {
            old = std::move(record);
            return;
        }
    records.push_back(std::move(record));
}

} // namespace

int tm_styles_parse(const unsigned char *data, std::size_t size, TmStyleSet *set)
{
    if (size < 5 || (std::memcmp(data, "KWST", 4) != 0 && std::memcmp(data, "KWMD", 4) != 0))
        return 1;
    bool full = std::memcmp(data, "KWST", 4) == 0;
    Reader in(data, size);
    in.skip(5);
    for (;;) {
        TmStyle style;
        if (!in.text(&style.name) || style.name.empty())
            break;
        if (!read_style(in, full, &style))
            return 0; // cut inside a style: nothing further can follow
        keep(set->styles, std::move(style));
    }
    for (;;) {
        TmModality modality;
        if (!in.text(&modality.name) || modality.name.empty())
            break;
        for (std::string &style : modality.styles)
            if (!in.text(&style))
                return 0;
        keep(set->modalities, std::move(modality));
    }
    return 0;
}

TmStyleSet &tm_style_set() { return file_set; }
bool tm_styles_on() { return styles_on; }

const TmStyle *tm_style_find(const char *name)
{
    for (const TmStyle &style : file_set.styles)
        if (same_name(style.name, name))
            return &style;
    for (const TmStyle &style : builtin_styles())
        if (same_name(style.name, name))
            return &style;
    return nullptr;
}

const char *tm_class_style_name(const char *class_name, int mode)
{
    if (mode < 0 || mode >= kStyleModes)
        return nullptr;
    for (const TmModality &modality : file_set.modalities)
        if (same_name(modality.name, class_name))
            return modality.styles[mode].c_str();
    for (const BuiltinClass &builtin : kBuiltinClasses)
        if (tm_style_name_equal(builtin.name, class_name))
            return builtin.styles[mode];
    return nullptr;
}

extern "C" int dm_disable_styles(void)
{
    int previous = styles_on ? 1 : 0;
    styles_on = false;
    return previous;
}

extern "C" int dm_enable_styles(void)
{
    int previous = styles_on ? 1 : 0;
    styles_on = true;
    return previous;
}

extern "C" int tm_load_styles(void)
{
    try {
        file_set = TmStyleSet();
        styles_on = true;
        // The member of a screen library comes first, then the file along the search path.
        KFILE *file = kw_open_by_kind("styles.sty", -1, 0);
        if (!file)
            return 0;
        std::vector<unsigned char> bytes;
        unsigned char chunk[4096];
        long got = 0;
        while ((got = kw_read(file, chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        kw_close(file, 0);
        TmStyleSet read;
        tm_styles_parse(bytes.data(), bytes.size(), &read);
        file_set = std::move(read);
        return 0;
    } catch (const std::bad_alloc &) {
        file_set = TmStyleSet();
        return SM_MALLOC;
    }
}
