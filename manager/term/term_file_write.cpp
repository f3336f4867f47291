// Writing and compiling key and video files (see term_file_write.h).
//
// Key files: per set, a name record (13) when the set is named, its translations (11) sorted
// by their six bytes as the translation search needs them, and its labels (12). Video files:
// the capability block (1) starts with one unused byte, because offset 0 means "absent", and
// every capability ends with a NUL that the reader does not count; then the offsets (2).
#include "manager/term/term_file_write.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vnt/pi_io.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_keys.h"

namespace {

// Compiles text sources into binary key and video files. A compile function walks the source line
// by line, expands escapes and gathers the result in memory; only when the whole source has parsed
// does it call the matching write function, so a syntax error leaves the output untouched. The
// write functions can also be called directly with ready data. They build each record body as a
// string and pass it to write_record, which picks the header form, and they finish with the end
// record.
constexpr int kRecordBlock = 1;
constexpr int kRecordOffsets = 2;
constexpr int kRecordTranslations = 11;
constexpr int kRecordLabels = 12;
constexpr int kRecordSetName = 13;

struct CapabilityName {
    const char *name;
    int index;
};

// Names accepted on the left of a video source line. A capability missing here can still be given
// by its decimal number.
constexpr CapabilityName kCapabilityNames[] = {
    {"parameters", 0},        {"lines", 2},           {"columns", 3},
    {"clear", 4},             {"erase_eol", 5},       {"charset_base", 6},
    {"charset_1", 7},         {"charset_2", 8},       {"charset_3", 9},
    {"cursor_on", 10},        {"cursor_off", 11},     {"move", 12},
    {"attributes", 17},       {"colours", 19},        {"char_table", 20},
    {"borders", 21},          {"markers", 22},        {"attributes_2", 23},
    {"clear_rect", 25},       {"clear_flags", 26},    {"status_line", 29},
    {"status_line_2", 30},    {"cursor_visibility", 36}, {"span", 38},
    {"status_render", 40},    {"border_mask", 41},    {"last_cell", 49},
    {"status_adjust", 50},    {"display_flags", 52},  {"cursor_insert", 53},
    {"cursor_overwrite", 54}, {"bell", 61},           {"boxes", 65},
    {"group_on", 67},         {"group_off", 68},      {"charset_attributes", 71},
    {"mouse_driver", 72},     {"key_timeout", 73},    {"submenu_mark", 76},
    {"toggle_mark", 77},      {"dropdown_mark", 80},
    {"bar_chars", 81},
};

// Numbers go out high byte first whatever the machine's byte order: 0x1234 becomes 0x12, 0x34.
void put16(std::string &out, unsigned value)
{
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

int write_record(KFILE *out, int type, unsigned count, const std::string &body)
{
    BinRecordHeader record{};
    record.type = type;
    record.count = static_cast<unsigned short>(count);
    // The stored length includes the header itself, so the short form is chosen by body plus short
    // header, not by the body alone. Count is cut to 16 bits; callers keep it within that range.
    long size = static_cast<long>(body.size());
    if (size + KW_SHORT_HEADER <= KW_SHORT_MAX) {
        record.short_form = 1;
        record.length = size + KW_SHORT_HEADER;
    } else {
        record.short_form = 0;
        record.length = size + KW_LONG_HEADER;
    }
    if (kw_bin_write_header(out, &record) != 0)
        return -1;
    if (size > 0 && kw_write(out, body.data(), size) != size)
        return -1;
    return 0;
}

int write_file_header(KFILE *out, int kind)
{
    BinFileHeader header{};
    header.version = KW_VERSION_WORD;
    header.kind = static_cast<unsigned char>(kind);
    return kw_bin_write_file_header(out, &header);
}

std::string trim(const std::string &text)
{
    // Carriage returns count as blanks, so sources with CR LF line ends compile the same. A blank
    // that must survive at the end of a value has to be written as \s.
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Expands the escapes of a sequence or value; false with `what` set on a bad escape.
bool unescape(const std::string &text, std::string &out, std::string &what)
{
    out.clear();
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            // A caret keeps the low five bits of the next character: ^[ is 0x5b & 0x1f = 0x1b, the
            // escape character. A caret at the very end of the text has nothing to modify and
            // stands for itself.
            out += static_cast<char>(text[++i] & 0x1f);
            continue;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) {
            what = "a backslash ends the text";
            return false;
        }
        switch (text[i]) {
        case 'e': out += '\x1b'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        case '\\': out += '\\'; break;
        case '^': out += '^'; break;
        case 'x': {
            // Exactly two digits are taken, so \x1b2 is the byte 0x1b followed by the character 2.
            // The length tests keep a sequence cut short from reading past the text.
            int high = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                what = "\\x needs two hexadecimal digits";
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            what = std::string("unknown escape \\") + text[i];
            return false;
        }
    }
    return true;
}

// Splits a source into lines; calls `line` with each line's number and text (comments and
// blank lines left out). Stops at the first failure.
template <typename F> bool each_line(const char *source, size_t size, F line)
{
    size_t at = 0;
    int number = 0;
    while (at < size) {
        size_t end = at;
        while (end < size && source[end] != '\n')
            end++;
        // Blank and comment lines are counted too, so the number in an error message matches the
        // source.
        number++;
        std::string text = trim(std::string(source + at, end - at));
        at = end + 1;
        if (text.empty() || text[0] == '#')
            continue;
        if (!line(number, text))
            return false;
    }
    return true;
}

// A character translation table (two bytes per character code: the character set, the byte
// shown) from "CODE:SET:CHAR" items; codes not listed are themselves in the base set.
bool translation_map(const std::string &items, std::string &table, std::string &what)
{
    table.assign(512, '\0');
    // Start from the identity table: the set bytes stay 0 and each code shows itself, so the items
    // need only list the exceptions.
    for (int c = 0; c < 256; c++)
        table[static_cast<size_t>(2 * c + 1)] = static_cast<char>(c);
    const char *p = items.c_str();
    while (*p) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        char *end = nullptr;
        // Base 0 takes decimal, 0x and leading-zero octal numbers. The item 0x80:1:q sets byte 256
        // to 1 and byte 257 to 'q'.
        long code = std::strtol(p, &end, 0);
        long set = -1;
        if (end != p && *end == ':') {
            p = end + 1;
            set = std::strtol(p, &end, 0);
        }
        // The order of the tests matters: end[1] is read only after a colon was seen, and end[2]
        // only when end[1] is not the terminating NUL. The shown character is a single literal
        // byte; escapes are not expanded here.
        if (end == p || code < 0 || code > 255 || set < 0 || set > 15 || *end != ':' || !end[1] ||
            (end[2] != '\0' && end[2] != ' ' && end[2] != '\t')) {
            what = "a map item is CODE:SET:CHARACTER (code 0-255, set 0-15)";
            return false;
        }
        table[static_cast<size_t>(2 * code)] = static_cast<char>(set);
        table[static_cast<size_t>(2 * code + 1)] = end[1];
        p = end + 2;
    }
    return true;
}

void set_error(char *error, size_t size, int line, const std::string &what)
{
    if (error && size > 0)
        std::snprintf(error, size, "line %d: %s", line, what.c_str());
}

} // namespace

int sm_keyfile_write(const std::vector<SmKeyFileSet> &sets, KFILE *out)
{
    if (!out || write_file_header(out, KW_KIND_KEYS) != 0)
        return -1;
    for (const SmKeyFileSet &set : sets) {
        if (set.named && write_record(out, kRecordSetName, 0, set.name) != 0)
            return -1;
        std::vector<SmKeyFileEntry> entries = set.entries;
        // A translation takes eight bytes, two for the key and six for the sequence, so 8191 of
        // them make 65528 bytes and stay below 64K.
        if (entries.size() > 8191)
            return -1;
        // Short sequences are filled with NULs to six bytes, and the same form is used for sorting
        // and for writing, so the order in the file is that of the stored bytes. ESC alone sorts
        // before ESC [ A because its second byte is 0.
        auto padded = [](const std::string &sequence) {
            std::string six = sequence.substr(0, 6);
            six.resize(6, '\0');
            return six;
        };
        // The sort works on a copy, leaving the caller's sets alone. Being stable, it keeps
        // entries with equal sequences in the order they were given.
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const SmKeyFileEntry &a, const SmKeyFileEntry &b) {
                             return padded(a.sequence) < padded(b.sequence);
                         });
        std::string table;
        for (const SmKeyFileEntry &entry : entries) {
            put16(table, static_cast<unsigned>(entry.key));
            table += padded(entry.sequence);
        }
        // This record is written even for a set without entries, with a count of 0; the label
        // record below is left out when nothing is labelled.
        if (write_record(out, kRecordTranslations, static_cast<unsigned>(entries.size()), table) != 0)
            return -1;
        std::string pairs, block;
        unsigned count = 0;
        for (const SmKeyFileEntry &entry : entries) {
            if (!entry.labelled)
                continue;
            // Offsets count from the start of the label text, not of the record, and must fit in
            // 16 bits. After a first label F1 at offset 0, which takes three bytes with its NUL,
            // the next one is at 3.
            if (block.size() > 0xffff)
                return -1;
            put16(pairs, static_cast<unsigned>(entry.key));
            put16(pairs, static_cast<unsigned>(block.size()));
            block += entry.label;
            block += '\0';
            count++;
        }
        // The pairs go first and the text follows; the record's count tells where the pairs end,
        // at four bytes each.
        if (count > 0 && write_record(out, kRecordLabels, count, pairs + block) != 0)
            return -1;
    }
    return kw_bin_write_end(out, -1);
}

int sm_videofile_write(const std::vector<std::string> &capabilities, KFILE *out)
{
    if (!out || write_file_header(out, KW_KIND_VIDEO) != 0)
        return -1;
    // With this unused byte in front, a two-byte first capability is at offset 1 and, after its
    // NUL, the next one at 4.
    std::string block(1, '\0');
    std::string offsets;
    unsigned count = 0;
    // The offset list ends at the last capability that has a value: if only 2 and 12 are set, the
    // count is 13 and the gaps get offset 0. Elements from PI_VCAP_COUNT on are ignored.
    for (size_t i = 0; i < capabilities.size() && i < PI_VCAP_COUNT; i++)
        if (!capabilities[i].empty())
            count = static_cast<unsigned>(i + 1);
    for (unsigned i = 0; i < count; i++) {
        if (capabilities[i].empty()) {
            put16(offsets, 0);
            continue;
        }
        // Checked before the offset is stored, since a larger one would lose its high bits in
        // put16 and point at another capability.
        if (block.size() > 0xffff)
            return -1;
        put16(offsets, static_cast<unsigned>(block.size()));
        block += capabilities[i];
        block += '\0';
    }
    // The last capability may begin within range and still run past 64K, which the check in the
    // loop does not see.
    if (block.size() > 0x10000)
        return -1;
    if (write_record(out, kRecordBlock, 0, block) != 0 ||
        write_record(out, kRecordOffsets, count, offsets) != 0)
        return -1;
    return kw_bin_write_end(out, -1);
}

int sm_video_capability_index(const char *name)
{
    // The empty name must be refused here: strtol would answer 0 with nothing left over, and it
    // would pass for capability 0.
    if (!name || !*name)
        return -1;
    for (const CapabilityName &row : kCapabilityNames)
        if (std::strcmp(row.name, name) == 0)
            return row.index;
    char *end = nullptr;
    long number = std::strtol(name, &end, 10);
    // The whole text must be a decimal number, so 12 is accepted but 12a and 0x14 are not.
    if (*end == '\0' && number >= 0 && number < PI_VCAP_COUNT)
        return static_cast<int>(number);
    return -1;
}

int sm_keyfile_compile(const char *source, size_t size, KFILE *out, char *error, size_t error_size)
{
    // There is an unnamed set from the start, which takes the keys given before any set line.
    std::vector<SmKeyFileSet> sets(1);
    bool ok = each_line(source, size, [&](int number, const std::string &text) {
        size_t gap = text.find_first_of(" \t");
        std::string first = text.substr(0, gap);
        std::string rest = gap == std::string::npos ? "" : trim(text.substr(gap));
        if (first == "set") {
            if (rest.empty()) {
                set_error(error, error_size, number, "a set needs a name");
                return false;
            }
            // A set line names the first set if that is still empty and unnamed, and otherwise
            // opens a new one. So a source that begins with a set line gets no empty set in front,
            // while a named set without keys is kept.
            if (!sets.back().entries.empty() || sets.back().named)
                sets.emplace_back();
            sets.back().name = rest;
            sets.back().named = true;
            return true;
        }
        int key = sm_key_integer(first.c_str());
        if (key < 0) {
            set_error(error, error_size, number, "unknown key " + first);
            return false;
        }
        // The sequence ends at the first blank, so a space inside it is written \s. The label is
        // the rest of the line and may hold blanks.
        size_t sequence_end = rest.find_first_of(" \t");
        std::string written = rest.substr(0, sequence_end);
        std::string label =
            sequence_end == std::string::npos ? "" : trim(rest.substr(sequence_end));
        SmKeyFileEntry entry{};
        std::string what;
        if (!unescape(written, entry.sequence, what)) {
            set_error(error, error_size, number, what);
            return false;
        }
        // The limit applies to the expanded bytes: \x1b[A is six characters in the source but
        // three bytes in the file.
        if (entry.sequence.empty() || entry.sequence.size() > 6) {
            set_error(error, error_size, number, "a sequence has one to six bytes");
            return false;
        }
        // A NUL in the sequence could not be told from the filling that pads it to six bytes.
        if (entry.sequence.find('\0') != std::string::npos) {
            set_error(error, error_size, number, "a sequence cannot hold a NUL byte");
            return false;
        }
        entry.key = key;
        entry.labelled = !label.empty();
        if (entry.labelled && !unescape(label, entry.label, what)) {
            set_error(error, error_size, number, what);
            return false;
        }
        sets.back().entries.push_back(entry);
        return true;
    });
    if (!ok)
        return -1;
    if (sm_keyfile_write(sets, out) != 0) {
        set_error(error, error_size, 0, "the key file cannot be written");
        return -1;
    }
    return 0;
}

int sm_videofile_compile(const char *source, size_t size, KFILE *out, char *error,
                         size_t error_size)
{
    std::vector<std::string> capabilities(PI_VCAP_COUNT);
    bool ok = each_line(source, size, [&](int number, const std::string &text) {
        // Only the first equals sign separates, so a value may contain more of them.
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            set_error(error, error_size, number, "expected NAME = VALUE");
            return false;
        }
        std::string name = trim(text.substr(0, equals));
        std::string value = trim(text.substr(equals + 1));
        int index = sm_video_capability_index(name.c_str());
        if (index < 0) {
            set_error(error, error_size, number, "unknown capability " + name);
            return false;
        }
        std::string bytes;
        // The prefix picks the notation: map: builds a full 512-byte table, bytes: takes a list of
        // numbers, and anything else is text with escapes.
        if (value.rfind("map:", 0) == 0) {
            std::string what;
            if (!translation_map(value.substr(4), bytes, what)) {
                set_error(error, error_size, number, what);
                return false;
            }
        } else if (value.rfind("bytes:", 0) == 0) {
            std::string list = value.substr(6);
            const char *p = list.c_str();
            while (*p) {
                while (*p == ' ' || *p == '\t')
                    p++;
                if (!*p)
                    break;
                char *end = nullptr;
                long byte = std::strtol(p, &end, 0);
                if (end == p || byte < 0 || byte > 255) {
                    set_error(error, error_size, number, "a byte is a number 0-255");
                    return false;
                }
                bytes += static_cast<char>(byte);
                // Going on where the number stopped also catches trailing rubbish: in 12x the 12
                // is taken, then x yields no number and the line fails.
                p = end;
            }
        } else {
            std::string what;
            if (!unescape(value, bytes, what)) {
                set_error(error, error_size, number, what);
                return false;
            }
        }
        // A later line for the same capability replaces the earlier one. An empty value leaves the
        // capability absent, whereas bytes: 0 makes it present with one zero byte.
        capabilities[static_cast<size_t>(index)] = bytes;
        return true;
    });
    if (!ok)
        return -1;
    if (sm_videofile_write(capabilities, out) != 0) {
        set_error(error, error_size, 0, "the video file cannot be written");
        return -1;
    }
    return 0;
}
