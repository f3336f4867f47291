// Writing message files and compiling them from text.
//
// The writer lays each class out as one short record {offsets, text area}: texts in index
// order, each with its NUL, a missing text taking no bytes (its offset equals the next one).
// A class whose record would pass 65535 bytes is refused rather than cut.
//
// The text source, one entry per line:
//   # a comment (also after blank lines; a "#" inside a text is text)
//   class SM 8        the texts below belong to class 8, stored under the prefix "SM"
//   class 0           the unnamed class (no prefix), class 0
//   32769 Not enough memory.       a full message number of the class, or an index (0-4095)
//   SM_MALLOC=32769 Not enough ... a name for the reader, then the number
//   SM_MALLOC Not enough memory.   a name alone: the number after the previous entry's
// The text runs from the first non-blank after the number or name to the line end. Escapes:
// "\\" a backslash, "\n" a new line, "\t" a tab, "\s" a blank (for leading or trailing blanks),
// "\xHH" any byte (the runtime's texts are Windows-1252).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vnt/sm_binfile.h"
#include "vnt/sm_messages.h"

// Collects message texts per prefix in memory and lays them out as the binary class records that
// msg_read_class_record and msg_read_disk_text read back. Callers either fill a writer through
// sm_msgw_new, sm_msgw_add and sm_msgw_write and release it with sm_msgw_free, or hand a text
// source to sm_msg_compile, which drives the same calls. While compiling, a Parser carries the
// current class and last index from line to line and adds each entry to the writer as it goes. The
// output is touched only by sm_msgw_write, so a source with a bad line writes nothing.
struct SmMsgWriter {
    struct Class {
        std::string prefix;
        // Keyed by the index within the class (0-4095), not the full message number; the map's
        // order lets class_record take the highest index from its last entry.
        std::map<unsigned, std::string> texts;
    };
    std::vector<Class> classes;
    int version = KW_VERSION_WORD;
    int kind = KW_KIND_MESSAGES;
};

namespace {

constexpr unsigned kMaxIndex = 4095;

// The key has exactly two bytes, since class_record stores both and sm_msgw_add compares them: "A"
// becomes 'A' and NUL, while a null, empty or blank-led prefix becomes two NULs.
std::string prefix_key(const char *prefix)
{
    if (!prefix || !prefix[0] || prefix[0] == ' ')
        return std::string(2, '\0');
    std::string key(2, '\0');
    key[0] = prefix[0];
    key[1] = prefix[1];
    return key;
}

// The record of one class: header, offsets, text area.
bool class_record(const SmMsgWriter::Class &cls, std::vector<unsigned char> &out)
{
    // The count comes from the highest index, so gaps get offsets too: texts at 0 and 2 give a
    // count of 3.
    unsigned count = cls.texts.empty() ? 0 : cls.texts.rbegin()->first + 1;
    std::vector<unsigned char> area;
    std::vector<unsigned> offsets(count);
    for (unsigned i = 0; i < count; i++) {
        // Taken before the text is appended, so a missing or empty text shares the next one's
        // offset. With "Hi" at 0 and "A" at 2 the offsets are 0, 3, 3 and the area is 5 bytes; the
        // reader sees text 1 as an empty span.
        offsets[i] = static_cast<unsigned>(area.size());
        auto found = cls.texts.find(i);
        if (found != cls.texts.end() && !found->second.empty()) {
            area.insert(area.end(), found->second.begin(), found->second.end());
            area.push_back(0);
        }
        // Stopping here keeps each later offset within the 16 bits it is stored in.
        if (area.size() > KW_SHORT_MAX)
            return false;
    }
    // The stored length covers the header and the offsets as well as the texts; body_fits
    // subtracts them again when reading.
    size_t length = KW_SHORT_HEADER + 2 * count + area.size();
    if (length > KW_SHORT_MAX)
        return false;
    out.clear();
    out.push_back(static_cast<unsigned char>(cls.prefix[0]));
    out.push_back(static_cast<unsigned char>(cls.prefix[1]));
    // High byte first, as get16 expects for the offsets: 300 is stored as 1, 44.
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(length));
    out.push_back(static_cast<unsigned char>(count >> 8));
    out.push_back(static_cast<unsigned char>(count));
    for (unsigned offset : offsets) {
        out.push_back(static_cast<unsigned char>(offset >> 8));
        out.push_back(static_cast<unsigned char>(offset));
    }
    out.insert(out.end(), area.begin(), area.end());
    return true;
}

// --- the compiler ---

struct Parser {
    // Borrowed: sm_msg_compile creates the writer and frees it.
    SmMsgWriter *writer;
    std::string prefix;
    int msg_class = -1;
    long previous = -1; // index of the previous entry of the current class
    int line_number = 0;
    std::string error;

    // Answers false so that a parsing step can record its reason and stop in one return statement.
    bool fail(const std::string &reason)
    {
        error = "line " + std::to_string(line_number) + ": " + reason;
        return false;
    }

    // Rebuilds the output from scratch and answers false for a lone backslash at the end, an
    // unknown escape or a malformed "\x".
    static bool unescape(const std::string &in, std::string &out)
    {
        out.clear();
        for (size_t i = 0; i < in.size(); i++) {
            if (in[i] != '\\') {
                out += in[i];
                continue;
            }
            if (++i >= in.size())
                return false;
            switch (in[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case 'x': {
                // Both hex digits must lie inside the string: in "\x41" i is 1 here and the last
                // digit is at 3, within the size of 4.
                if (i + 2 >= in.size())
                    return false;
                std::string hex = in.substr(i + 1, 2);
                if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[1])))
                    return false;
                out += static_cast<char>(std::stoi(hex, nullptr, 16));
                // Skips the two digits; the loop's own increment then moves past the second one.
                i += 2;
                break;
            }
            default: return false;
            }
        }
        return true;
    }

    // Digits only, so no sign passes, and at most six of them, so the later stoi and stol calls
    // cannot overflow.
    static bool is_number(const std::string &word)
    {
        return !word.empty() && word.size() <= 6 &&
               word.find_first_not_of("0123456789") == std::string::npos;
    }

    static bool is_name(const std::string &word)
    {
        if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_'))
            return false;
        for (char c : word)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return false;
        return true;
    }

    // The last word is the number and the first of two is the prefix. The parser's state changes
    // only after both have been checked.
    bool class_line(const std::string &rest)
    {
        std::vector<std::string> words;
        size_t at = 0;
        while ((at = rest.find_first_not_of(" \t", at)) != std::string::npos) {
            size_t end = rest.find_first_of(" \t", at);
            words.push_back(rest.substr(at, end == std::string::npos ? end : end - at));
            // At the end of the line this becomes npos, from which the next search finds nothing,
            // ending the loop.
            at = end;
        }
        if (words.empty() || words.size() > 2)
            return fail("\"class\" takes a prefix and a class number");
        const std::string &number = words.back();
        if (!is_number(number) || std::stoi(number) > 15)
            return fail("class number must be 0-15");
        std::string new_prefix = words.size() == 2 ? words[0] : "";
        if (new_prefix.size() > 2)
            return fail("a prefix has at most two letters");
        prefix = new_prefix;
        msg_class = std::stoi(number);
        // A name without a number right after a class line therefore gets index 0, even if the
        // same prefix was used earlier.
        previous = -1;
        return true;
    }

    // Splits off the key, works out the index from it, then unescapes the text and adds it.
    // Expects a line already trimmed at both ends.
    bool entry_line(const std::string &line)
    {
        if (msg_class < 0)
            return fail("an entry before the first \"class\" line");
        size_t end = line.find_first_of(" \t");
        std::string key = line.substr(0, end);
        std::string text_source;
        if (end != std::string::npos) {
            size_t start = line.find_first_not_of(" \t", end);
            if (start != std::string::npos)
                text_source = line.substr(start);
        }
        size_t equals = key.find('=');
        std::string name = equals == std::string::npos ? key : key.substr(0, equals);
        std::string number = equals == std::string::npos ? "" : key.substr(equals + 1);
        // A bare number has no name; clearing it keeps the name check below from refusing the
        // digits.
        if (equals == std::string::npos && is_number(key)) {
            number = key;
            name.clear();
        }
        if (!name.empty() && !is_name(name))
            return fail("\"" + key + "\" is neither a number nor a name");
        long index;
        if (!number.empty()) {
            if (!is_number(number))
                return fail("\"" + number + "\" is not a message number");
            long value = std::stol(number);
            long base = static_cast<long>(msg_class) << 12;
            // For class 8 the base is 32768, so 32769 gives index 1 and 36863 gives 4095, while
            // 36864 is refused. A value up to 4095 is taken as an index in the branch below, which
            // also serves class 0, whose full numbers and indexes coincide.
            if (value >= base && value <= base + static_cast<long>(kMaxIndex) && value > static_cast<long>(kMaxIndex))
                index = value - base;
            else if (value <= static_cast<long>(kMaxIndex))
                index = value;
            else
                return fail("message " + number + " is not in class " + std::to_string(msg_class));
        } else {
            index = previous + 1;
            if (index > static_cast<long>(kMaxIndex))
                return fail("no message number follows " + std::to_string(previous));
        }
        std::string text;
        if (!unescape(text_source, text))
            return fail("bad escape in the text");
        // "\x00" can produce a NUL, and the text is passed on as a C string, which would end
        // there.
        if (text.find('\0') != std::string::npos)
            return fail("a text cannot hold a NUL byte");
        if (sm_msgw_add(writer, prefix.c_str(), static_cast<unsigned>(index), text.c_str()) != 0)
            return fail("message index " + std::to_string(index) + " given twice");
        previous = index;
        return true;
    }

    bool line(std::string text)
    {
        // Trailing blanks go before escapes are decoded, so a blank written as "\s" survives;
        // dropping '\r' lets CRLF sources compile.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#')
            return true;
        text = text.substr(start);
        // The word must end after "class", so a name such as "class_full" is still an entry.
        if (text.compare(0, 5, "class") == 0 && (text.size() == 5 || text[5] == ' ' || text[5] == '\t'))
            return class_line(text.substr(5));
        return entry_line(text);
    }
};

} // namespace

extern "C" SmMsgWriter *sm_msgw_new(void)
{
    // Exceptions are caught here so that none crosses the C interface.
    try {
        return new SmMsgWriter;
    } catch (...) {
        return nullptr;
    }
}

extern "C" void sm_msgw_free(SmMsgWriter *writer) { delete writer; }

// Replaces the default version and kind, which are used only when sm_msgw_write runs, so call it
// before that. find_record accepts only major versions 5 to 7 and the kind KW_KIND_MESSAGES.
extern "C" void sm_msgw_header(SmMsgWriter *writer, int version, int kind)
{
    writer->version = version;
    writer->kind = kind;
}

// Finds or creates the class for the prefix and copies the text in. Answers -1 for a null writer,
// an index above 4095, an index already taken or a failed allocation.
extern "C" int sm_msgw_add(SmMsgWriter *writer, const char *prefix, unsigned index,
                           const char *text)
{
    if (!writer || index > kMaxIndex)
        return -1;
    try {
        std::string key = prefix_key(prefix);
        SmMsgWriter::Class *cls = nullptr;
        for (SmMsgWriter::Class &existing : writer->classes)
            if (existing.prefix == key)
                cls = &existing;
        if (!cls) {
            writer->classes.push_back(SmMsgWriter::Class{key, {}});
            cls = &writer->classes.back();
        }
        // emplace leaves an existing entry alone, so the first text stays. A null text is stored
        // as empty: it occupies its index but takes no bytes in the area.
        return cls->texts.emplace(index, text ? text : "").second ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

// Writes the file header, the classes in the order they were first added, then the end record.
// Each class is laid out just before it is written, so after a failure the output may already hold
// the header and earlier classes.
extern "C" int sm_msgw_write(SmMsgWriter *writer, KFILE *out)
{
    if (!writer || !out)
        return -1;
    BinFileHeader header{};
    header.version = writer->version;
    header.kind = static_cast<unsigned char>(writer->kind);
    if (kw_bin_write_file_header(out, &header) != 0)
        return -1;
    std::vector<unsigned char> record;
    for (const SmMsgWriter::Class &cls : writer->classes) {
        if (!class_record(cls, record))
            return -1;
        if (kw_write(out, record.data(), static_cast<long>(record.size())) !=
            static_cast<long>(record.size()))
            return -1;
    }
    return kw_bin_write_end(out, -1);
}

extern "C" int sm_msg_compile(const char *source, size_t length, KFILE *out, char *error,
                              int error_size)
{
    auto report = [&](const std::string &text) {
        if (error && error_size > 0)
            std::snprintf(error, static_cast<size_t>(error_size), "%s", text.c_str());
        return -1;
    };
    SmMsgWriter *writer = sm_msgw_new();
    if (!writer)
        return report("out of memory");
    Parser parser{writer, "", -1, -1, 0, ""};
    // Built from the given length, so the source needs no final NUL; a null source counts as empty
    // and yields a file without classes.
    std::string text(source ? source : "", source ? length : 0);
    size_t at = 0;
    bool ok = true;
    while (ok && at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        parser.line_number++;
        ok = parser.line(text.substr(at, end - at));
        // Steps over the newline; after a last line without one, this passes the end and stops the
        // loop.
        at = end + 1;
    }
    int status = ok ? sm_msgw_write(writer, out) : -1;
    // The parser's error is its own string, so it can still be reported after the writer is gone.
    sm_msgw_free(writer);
    if (!ok)
        return report(parser.error);
    return status == 0 ? 0 : report("a class is too large for its record, or the file cannot be written");
}
