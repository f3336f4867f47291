// The text form of device description files, compiled by tools/rwdevc and printed back by it.
// One entry a line: the entry's name (or "code N" for a code by its number), then its value: a
// number, or a string in double quotes (C escapes, \e for escape, \xHH for any byte); the two
// named-font entries take the font name and the sequence. "version MAJOR.MINOR" sets the file
// header's version (7.79, the runtime's own, by default); "#" starts a comment line.
//
//   # An Epson-style line printer
//   lines 66
//   columns 80
//   bold_on "\eE"
//   font_start "Draft" "\ex0"
//
// What the printer prints compiles to the same bytes again.
#include "report/device/rw_device.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "vnt/sm_binfile.h"

namespace {

// Compiles description source into a record file and prints such a file back as source, both
// driven by one table that gives each code a name and a shape. Compiling goes line by line: a
// LineReader cuts the line into words and strings, and compile_entry appends the code byte and its
// data to one byte string. The headers, those bytes and the end record are written only after the
// last line has passed. Printing walks the record with the rw_bin functions and takes each entry's
// shape from the table, so a shape must agree with what read_entry reads for that code.
enum Shape { kNumber, kString, kTwoStrings };

// The shape tells how many values follow the code byte and of what kind; the file itself stores
// neither.
struct EntryName {
    int code;
    const char *name;
    Shape shape;
};

// Searched from the front, so a code or name used twice is found at its first row only. A row
// named "version" or "code" would never be reached: those two words are taken before the table is
// searched.
const EntryName kEntries[] = {
    {1, "init", kString},
    {2, "reset", kString},
    {3, "spool", kString},
    {4, "lines", kNumber},
    {5, "columns", kNumber},
    {6, "feedlines", kNumber},
    {7, "leftmargin", kNumber},
    {8, "fixedlength", kNumber},
    {9, "varlength", kNumber},
    {10, "filter", kString},
    {11, "buffer_size", kNumber},
    {20, "font", kString},
    {21, "driver", kString},
    {22, "column_width", kNumber},
    {23, "line_height", kNumber},
    {24, "font_size", kNumber},
    {25, "printer", kString},
    {26, "landscape", kNumber},
    {27, "portrait", kNumber},
    {100, "bold_on", kString},
    {101, "bold_off", kString},
    {102, "italic_on", kString},
    {103, "italic_off", kString},
    {104, "underline_on", kString},
    {105, "underline_off", kString},
    {106, "landscape_start", kString},
    {107, "portrait_start", kString},
    {200, "box_top_right", kString},
    {201, "box_top_left", kString},
    {202, "box_bottom_right", kString},
    {203, "box_bottom_left", kString},
    {204, "box_vertical", kString},
    {205, "box_horizontal", kString},
    {206, "box2_top_right", kString},
    {207, "box2_top_left", kString},
    {208, "box2_bottom_right", kString},
    {209, "box2_bottom_left", kString},
    {210, "box2_vertical", kString},
    {211, "box2_horizontal", kString},
    {230, "font_start", kTwoStrings},
    {231, "font_end", kTwoStrings},
    {232, "no_layout_query", kNumber},
};

const EntryName *entry_of_code(int code)
{
    for (const EntryName &entry : kEntries)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// The match is exact, case included: "Lines" does not find "lines".
const EntryName *entry_of_name(const std::string &name)
{
    for (const EntryName &entry : kEntries)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Reads the words of a line: bare words, and strings in double quotes with their escapes.
class LineReader {
public:
    explicit LineReader(const std::string &line) : line_(line) {}

    void skip_blanks()
    {
        while (at_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[at_])))
            ++at_;
    }
    // Blanks are skipped before the test, so trailing ones do not count as something left on the
    // line.
    bool done()
    {
        skip_blanks();
        return at_ >= line_.size();
    }
    bool string_next()
    {
        skip_blanks();
        return at_ < line_.size() && line_[at_] == '"';
    }
    // Ends at a blank and nowhere else, so a quote or "#" inside a word belongs to it. At the end
    // of the line the word is empty.
    std::string word()
    {
        skip_blanks();
        const std::size_t start = at_;
        while (at_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[at_])))
            ++at_;
        return line_.substr(start, at_ - start);
    }
    // Base 0 lets strtol take the C notations: 27, 0x1b and 033 all give 27. The whole word must
    // be used up, so "12ab" fails. The value may have been changed even when this returns false.
    bool number(long *value)
    {
        const std::string text = word();
        if (text.empty())
            return false;
        char *end = nullptr;
        *value = std::strtol(text.c_str(), &end, 0);
        return end && *end == '\0';
    }
    // Takes one quoted string and leaves the position just after its closing quote. The result may
    // hold zero bytes, so its size counts, not a terminator.
    bool string(std::string *out, std::string &error)
    {
        if (!string_next()) {
            error = "a string in double quotes expected";
            return false;
        }
        ++at_;
        out->clear();
        while (at_ < line_.size() && line_[at_] != '"') {
            char c = line_[at_++];
            if (c != '\\') {
                *out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape; leaving the loop here ends
            // in the "string not closed" error below.
            if (at_ >= line_.size())
                break;
            c = line_[at_++];
            switch (c) {
            case 'e': *out += '\x1b'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'f': *out += '\f'; break;
            case 'b': *out += '\b'; break;
            case 'x': {
                int value = 0;
                int digits = 0;
                // Two digits at most, so that a hexadecimal letter after them stays itself: \x0cA
                // is byte 12 and then the letter A. The printer relies on this, as it writes two
                // digits for each such byte.
                while (digits < 2 && at_ < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[at_]))) {
                    const char h = line_[at_++];
                    value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    ++digits;
                }
                if (digits == 0) {
                    error = "\\x needs hexadecimal digits";
                    return false;
                }
                *out += static_cast<char>(value);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    // Octal, up to three digits in all: \101 gives 65. Three digits can exceed a
                    // byte, and the mask keeps the low eight bits: \777 is 511 and becomes 255.
                    int value = c - '0';
                    for (int n = 0; n < 2 && at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '7'; ++n)
                        value = value * 8 + (line_[at_++] - '0');
                    *out += static_cast<char>(value & 0xff);
                } else {
                    *out += c; // \\, \" and any other character stand for themselves
                }
            }
        }
        if (at_ >= line_.size()) {
            error = "string not closed";
            return false;
        }
        ++at_;
        return true;
    }

private:
    // A reference, not a copy: the line must outlive the reader and stay unchanged while it is in
    // use.
    const std::string &line_;
    std::size_t at_ = 0;
};

// High byte first, as rw_bin_get_short puts it together: 66 becomes 00 42, and -1 becomes ff ff.
void put16(std::string &bytes, long value)
{
    bytes += static_cast<char>((value >> 8) & 0xff);
    bytes += static_cast<char>(value & 0xff);
}

bool put_string(std::string &bytes, const std::string &text, std::string &error)
{
    // The runtime reads the length as a signed 16-bit number and refuses a negative one; 32768
    // would come back as -32768.
    if (text.size() > 32767) {
        error = "string longer than 32767 bytes";
        return false;
    }
    put16(bytes, static_cast<long>(text.size()));
    bytes += text;
    return true;
}

bool put_number(std::string &bytes, LineReader &reader, std::string &error)
{
    long value = 0;
    // The range covers the signed and the unsigned reading of 16 bits, so -1 and 65535 are both
    // accepted and give the same two bytes.
    if (!reader.number(&value) || value < -32768 || value > 65535) {
        error = "a number from -32768 to 65535 expected";
        return false;
    }
    put16(bytes, value);
    return true;
}

// One entry line into the description's bytes.
bool compile_entry(const std::string &first, LineReader &reader, std::string &bytes, std::string &error)
{
    if (first == "code") {
        // A code by its number, followed by any numbers and strings: how tests write entries
        // this reader does not know.
        long code = 0;
        if (!reader.number(&code) || code < 0 || code > 255) {
            error = "code needs a number from 0 to 255";
            return false;
        }
        bytes += static_cast<char>(code);
        while (!reader.done()) {
            if (reader.string_next()) {
                std::string text;
                if (!reader.string(&text, error) || !put_string(bytes, text, error))
                    return false;
            } else if (!put_number(bytes, reader, error)) {
                return false;
            }
        }
        return true;
    }
    const EntryName *entry = entry_of_name(first);
    if (!entry) {
        error = "unknown entry \"" + first + "\"";
        return false;
    }
    // Appended before the value is checked, so a failure leaves half an entry in the bytes; the
    // caller then returns without writing them.
    bytes += static_cast<char>(entry->code);
    switch (entry->shape) {
    case kNumber:
        if (reader.done()) {
            put16(bytes, 0); // the flags' number is not read: 0 when left out
            return true;
        }
        return put_number(bytes, reader, error);
    case kString: {
        std::string text;
        return reader.string(&text, error) && put_string(bytes, text, error);
    }
    case kTwoStrings: {
        std::string font;
        std::string sequence;
        // Font name first, then the sequence: rw_escape_read takes them in that order.
        return reader.string(&font, error) && reader.string(&sequence, error) && put_string(bytes, font, error) &&
               put_string(bytes, sequence, error);
    }
    }
    return false;
}

// Packs the version as major * 256 + minor: "7.79" gives 7 * 256 + 79 = 1871. The minor part is a
// whole number, not a fraction, so 7.8 (1800) is lower than 7.79. The version is left unchanged on
// failure.
bool parse_version(const std::string &text, int *version)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos || point == 0 || point + 1 >= text.size())
        return false;
    const std::string major_text = text.substr(0, point);
    const std::string minor_text = text.substr(point + 1);
    char *end = nullptr;
    const long major = std::strtol(major_text.c_str(), &end, 10);
    if (*end)
        return false;
    // The text was split at the first point, so a second one, as in "7.7.9", stops strtol early
    // and is refused by the test of end.
    const long minor = std::strtol(minor_text.c_str(), &end, 10);
    if (*end || major < 0 || major > 255 || minor < 0 || minor > 255)
        return false;
    *version = static_cast<int>(major * 256 + minor);
    return true;
}

// Writes a string so that LineReader::string gives the same bytes back; whatever is not printable
// ASCII goes out as \e or \xHH.
std::string quoted(const char *bytes, long length)
{
    std::string out = "\"";
    for (long i = 0; i < length; i++) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == 0x1b) {
            out += "\\e";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace

const char *rw_devfile_code_name(int code)
{
    const EntryName *entry = entry_of_code(code);
    return entry ? entry->name : nullptr;
}

// Returns 0, or -1 with the error set; a bad line is named by its number, counted from 1 with
// blank and comment lines included. The file is not touched until all lines have compiled, and it
// is left open for the caller.
int rw_devfile_compile(const std::string &source, KFILE *out, std::string &error)
{
    // One version holds for the whole file; a version line may stand anywhere, and the last one
    // counts.
    int version = KW_VERSION_WORD;
    std::string bytes;
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); number++) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        LineReader reader(line);
        if (reader.done())
            continue;
        const std::string first = reader.word();
        // The line is not blank here, so the word has a first character.
        if (first[0] == '#')
            continue;
        std::string problem;
        bool ok;
        if (first == "version") {
            ok = parse_version(reader.word(), &version);
            if (!ok)
                problem = "version MAJOR.MINOR expected";
        } else {
            ok = compile_entry(first, reader, bytes, problem);
        }
        if (ok && !reader.done()) {
            ok = false;
            problem = "more on the line than the entry takes";
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + problem;
            return -1;
        }
    }
    BinFileHeader header{};
    header.version = version;
    header.kind = static_cast<unsigned char>(kRwDeviceFileKind);
    if (kw_bin_write_file_header(out, &header) != 0) {
        error = "cannot write the file";
        return -1;
    }
    BinRecordHeader record{};
    record.type = 1;
    // The limit applies to the whole record, header included.
    record.short_form = bytes.size() + KW_SHORT_HEADER <= KW_SHORT_MAX ? 1 : 0;
    // The length counts the header too, because rw_bin_start finds the end of the description as
    // the record's start plus this length.
    record.length = static_cast<long>(bytes.size()) + (record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER);
    record.count = 1;
    if (kw_bin_write_header(out, &record) != 0 ||
        kw_write(out, bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()) ||
        kw_bin_write_end(out, -1) != 0) {
        error = "cannot write the file";
        return -1;
    }
    return 0;
}

// Returns 0, or -1 with the error set; the output then may still hold the lines printed before the
// trouble. The file stays open, as the reader only borrows it here.
int rw_devfile_print(KFILE *file, std::string &out, std::string &error)
{
    RwBinReader reader;
    const int status = rw_bin_start(&reader, file, "");
    // Status -2, a version too old, passes: rw_bin_start has already set the version and the end
    // of the record by then.
    if (status == -1 || status == -3) {
        error = "not a device description file";
        return -1;
    }
    // A version the runtime refuses is printed all the same: that is what the file says.
    out = "version " + std::to_string(reader.version >> 8) + "." + std::to_string(reader.version & 0xff) + "\n";
    for (int code = rw_bin_next_code(&reader); code >= 0; code = rw_bin_next_code(&reader)) {
        const EntryName *entry = entry_of_code(code);
        // Without a shape the length of the entry's data is unknown, so there is no way to step
        // over it to the next one.
        if (!entry) {
            error = "unknown code " + std::to_string(code);
            return -1;
        }
        std::string line = entry->name;
        const int strings = entry->shape == kTwoStrings ? 2 : entry->shape == kString ? 1 : 0;
        // The number comes back unsigned: an entry compiled from -1 prints as 65535, which
        // compiles to the same bytes.
        if (strings == 0)
            line += " " + std::to_string(rw_bin_get_short(&reader));
        for (int i = 0; i < strings; i++) {
            RwBytes bytes{};
            rw_bin_get_string(&reader, &bytes);
            // An empty string is read as a null pointer with length 0 and printed as "".
            line += " " + quoted(bytes.bytes ? bytes.bytes : "", bytes.length);
            rw_free(bytes.bytes);
        }
        // The reader keeps its first error, so one test after all the values is enough, and it
        // comes before the line joins the output.
        if (rw_bin_error(&reader)) {
            error = "the entry " + std::string(entry->name) + " is damaged";
            return -1;
        }
        out += line + "\n";
    }
    return 0;
}
