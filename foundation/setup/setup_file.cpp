// Setup files (file kind 9): reading, applying, writing, and the compiler from text.
//
// Records: 10 behaviour options, n pairs {option index, value}, both unsigned 16-bit; 11 option
// strings and 12 file variables, n pairs {slot, offset} then a string area, each offset
// pointing at a value in list form; 255 ends the file; other records are skipped.
//
// A file is read whole into a stage before anything is applied, and every record is checked
// against its own length: pairs must fit the record, offsets must lie inside the string area
// and each list must end (with its empty string) inside it. A file that breaks any of this is
// damaged (-5) and changes nothing.
#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/options/option_store.h"
#include "foundation/setup/setup_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_options.h"

// Gathers the settings of one file until sm_setupw_write turns them into records. The maps are
// keyed by option index and by slot, so setting a key again replaces its value and the pairs come
// out in ascending order whatever the order of the calls. The values array is indexed by table
// number, and each string holds a whole list with its NULs.
struct SmSetupWriter {
    std::map<int, unsigned> options;
    std::map<int, std::string> values[2];
    int version = KW_VERSION_WORD;
    int kind = KW_KIND_SETUP;
};

namespace {

constexpr int kNotSetupFile = -1;
constexpr int kDamaged = -5;
constexpr int kNoMemory = -6;
constexpr int kBadVersion = -7;

constexpr int kRecordOptions = 10;
constexpr int kRecordStrings = 11;
constexpr int kRecordFiles = 12;

// Which behaviour options a setup source set during the current load.
std::bitset<SM_OPTION_COUNT> options_set;

// The high byte comes first: the bytes 1 and 2 give 258.
unsigned get16(const unsigned char *bytes) { return (bytes[0] << 8) | bytes[1]; }

// Bits above the low 16 are dropped without notice, so callers check the range first.
void put16(std::string &out, unsigned value)
{
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

// The length of the list starting at `at`, or 0 when it does not end inside the area.
size_t bounded_list_length(const unsigned char *area, size_t size, size_t at)
{
    // Steps from string to string until an empty one closes the list; the result counts that
    // closing NUL. For "ab", "c" and the empty string, the position goes 0, 3, 5, 6 and the answer
    // is 6. A list of nothing but the empty string has length 1, so 0 is free to mean failure.
    size_t start = at;
    while (at < size) {
        const void *nul = std::memchr(area + at, 0, size - at);
        if (!nul)
            return 0;
        size_t length = static_cast<size_t>(static_cast<const unsigned char *>(nul) - (area + at));
        at += length + 1;
        if (length == 0)
            return at - start;
    }
    return 0;
}

int read_record_body(KFILE *file, const BinRecordHeader &header, std::vector<unsigned char> &body)
{
    // The record length includes its header, whose size depends on the form, so a length smaller
    // than the header gives a negative body and is damage.
    long header_size = header.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
    long length = header.length - header_size;
    long file_size = kw_size(file);
    // The length is checked against the file size before the buffer is allocated, so a damaged
    // length cannot ask for far more memory than the file could fill. A negative size skips this
    // test, and the short read below then catches a missing tail.
    if (length < 0 || (file_size >= 0 && header.start + header.length > file_size))
        return kDamaged;
    try {
        body.assign(static_cast<size_t>(length), 0);
    } catch (...) {
        return kNoMemory;
    }
    if (length > 0 && kw_read(file, body.data(), length) != length)
        return kDamaged;
    return 0;
}

int parse_options(const std::vector<unsigned char> &body, unsigned count, SetupStage &stage)
{
    // Three pairs need 12 bytes; bytes beyond the pairs are ignored.
    if (body.size() < 4u * count)
        return kDamaged;
    for (unsigned i = 0; i < count; i++) {
        unsigned index = get16(body.data() + 4 * i);
        unsigned value = get16(body.data() + 4 * i + 2); // unsigned: 0-65535 are all values
        // An index outside the option table is skipped and is no damage. The range test also
        // matters later, because setup_apply_stage uses the index on the options_set bitset.
        if (index < SM_OPTION_COUNT)
            stage.options.emplace_back(static_cast<int>(index), value);
    }
    return 0;
}

int parse_values(const std::vector<unsigned char> &body, unsigned count, int table,
                 SetupStage &stage)
{
    if (body.size() < 4u * count)
        return kDamaged;
    // Offsets count from the end of the pairs, not from the start of the body: with two pairs the
    // area begins at byte 8, and offset 0 means that byte. The size check above keeps the
    // subtraction from wrapping.
    const unsigned char *area = body.data() + 4 * count;
    size_t area_size = body.size() - 4u * count;
    int slots = table == kTableOptions ? SM_SO_COUNT : SM_SI_COUNT;
    for (unsigned i = 0; i < count; i++) {
        unsigned slot = get16(body.data() + 4 * i);
        unsigned offset = get16(body.data() + 4 * i + 2);
        if (offset >= area_size)
            return kDamaged;
        size_t length = bounded_list_length(area, area_size, offset);
        if (length == 0)
            return kDamaged;
        // The slot is tested only after the offset and the list, so a pair for an unknown slot
        // must still be well formed; it is then left out.
        if (static_cast<int>(slot) >= slots)
            continue;
        stage.values.push_back(SetupStage::Value{
            table, static_cast<int>(slot),
            SetupValue(reinterpret_cast<const char *>(area + offset), length)});
    }
    return 0;
}

// --- the compiler ---

bool unescape(const std::string &in, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is refused.
        if (++i >= in.size())
            return false;
        switch (in[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        case 'x': {
            // Both hex digits must be present, so std::stoi below gets valid input and cannot
            // throw.
            if (i + 2 >= in.size() || !std::isxdigit(static_cast<unsigned char>(in[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(in[i + 2])))
                return false;
            out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
            // Leaves i on the second digit; the loop's own step then moves past it. "\x41" thus
            // adds one "A".
            i += 2;
            break;
        }
        default: return false;
        }
    }
    // A NUL would end the string early inside a list and shift everything after it, so a value
    // with "\x00" in it fails.
    return out.find('\0') == std::string::npos;
}

// Dropping "\r" as well lets sources with CR LF line ends compile like those with LF alone.
std::string trim(const std::string &text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool small_number(const std::string &text, unsigned limit, unsigned &value)
{
    // Five digits at most keep std::stoul from overflowing, and digits alone rule out signs and
    // blanks. "00007" is read as 7, while "000007" is refused for its length.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<unsigned>(std::stoul(text));
    return value <= limit;
}

} // namespace

// Starts a new load: options set before this call no longer hold back a load without override.
void setup_forget_options_set(void) { options_set.reset(); }

// Fills the stage record by record and answers 0 only at the end record. After any other result
// the stage may already hold settings from earlier records, so it must be applied only on 0.
int setup_read_file(KFILE *file, SetupStage &stage)
{
    if (kw_seek(file, 0, SEEK_SET) != 0)
        return kNotSetupFile;
    BinFileHeader header;
    if (kw_bin_read_file_header(file, &header) != 0 || header.kind != KW_KIND_SETUP)
        return kNotSetupFile;
    // The major version is the high byte of the version word: 0x0601 gives 6.
    int major = (header.version >> 8) & 0xff;
    if (major < 5 || major > 7)
        return kBadVersion;
    for (;;) {
        // A file that stops without an end record fails here and counts as damaged.
        BinRecordHeader record;
        if (kw_bin_read_header(file, &record) != 0 || kw_error(file))
            return kDamaged;
        if (record.type == KW_REC_END)
            return 0;
        int status = 0;
        if (record.type >= kRecordOptions && record.type <= kRecordFiles) {
            std::vector<unsigned char> body;
            status = read_record_body(file, record, body);
            if (status == 0) {
                // Growing the stage can run out of memory; the exception becomes a status here.
                try {
                    status = record.type == kRecordOptions
                                 ? parse_options(body, record.count, stage)
                                 : parse_values(body, record.count,
                                                record.type == kRecordStrings ? kTableOptions
                                                                              : kTableFiles,
                                                stage);
                } catch (...) {
                    status = kNoMemory;
                }
            }
        }
        if (status != 0)
            return status;
        // The next record is found from this one's stated length, not from where reading stopped,
        // which is what steps over the bodies of skipped record types.
        if (kw_seek(file, record.start + record.length, SEEK_SET) != record.start + record.length)
            return kDamaged;
    }
}

void setup_apply_stage(const SetupStage &stage, bool override_mode)
{
    // Without override an option already set in this load keeps its value, so of two pairs for one
    // index in the same stage the first wins; with override the last does.
    for (const auto &[index, value] : stage.options) {
        if (!override_mode && options_set.test(static_cast<size_t>(index)))
            continue;
        sm_option_store(index, static_cast<int>(value));
        // Marked in override mode too, so a later load without override leaves this option alone.
        options_set.set(static_cast<size_t>(index));
    }
    for (const SetupStage::Value &value : stage.values) {
        // For values the test is whether the slot is filled now, whoever filled it; options_set
        // plays no part.
        if (!override_mode && !setup_slot(value.table, value.slot).empty())
            continue;
        setup_store(value.table, value.slot, value.list);
    }
}

extern "C" SmSetupWriter *sm_setupw_new(void)
{
    try {
        return new SmSetupWriter;
    } catch (...) {
        // No exception may cross into C callers, so failure is answered as null.
        return nullptr;
    }
}

extern "C" void sm_setupw_free(SmSetupWriter *writer) { delete writer; }

extern "C" void sm_setupw_header(SmSetupWriter *writer, int version, int kind)
{
    writer->version = version;
    writer->kind = kind;
}

extern "C" int sm_setupw_option(SmSetupWriter *writer, int index, unsigned value)
{
    // Any 16-bit index is accepted, not just the known options; setup_read_file skips the ones
    // outside its table.
    if (!writer || index < 0 || index > 0xffff || value > 0xffff)
        return -1;
    try {
        writer->options[index] = value;
    } catch (...) {
        return -1;
    }
    return 0;
}

extern "C" int sm_setupw_value(SmSetupWriter *writer, int table, int slot, const char *list,
                               size_t length)
{
    // The list must end in two NULs, one for the last string and one for the closing empty string.
    // "main" is therefore passed with length 6, and 2 is the least length allowed.
    if (!writer || (table != kTableOptions && table != kTableFiles) || slot < 0 || slot > 0xffff ||
        !list || length < 2 || list[length - 1] != '\0' || list[length - 2] != '\0')
        return -1;
    try {
        writer->values[table][slot] = std::string(list, length);
    } catch (...) {
        return -1;
    }
    return 0;
}

// Writes the options, then the strings, then the file variables, leaving out empty groups. The
// file header goes out before the records are built and checked, so a failure can leave a partial
// file behind in the output.
extern "C" int sm_setupw_write(SmSetupWriter *writer, KFILE *out)
{
    if (!writer || !out)
        return -1;
    BinFileHeader header{};
    header.version = writer->version;
    header.kind = static_cast<unsigned char>(writer->kind);
    if (kw_bin_write_file_header(out, &header) != 0)
        return -1;
    std::vector<std::pair<int, std::string>> records;
    if (!writer->options.empty()) {
        std::string body;
        for (const auto &[index, value] : writer->options) {
            put16(body, static_cast<unsigned>(index));
            put16(body, value);
        }
        records.emplace_back(kRecordOptions, body);
    }
    for (int table = 0; table < 2; table++) {
        if (writer->values[table].empty())
            continue;
        std::string pairs;
        std::string area;
        for (const auto &[slot, list] : writer->values[table]) {
            // An offset has 16 bits, so a list may start at 65535 at the latest. The test comes
            // before the list is added because only its start must fit here; the total size is
            // tested below.
            if (area.size() > 0xffff)
                return -1;
            put16(pairs, static_cast<unsigned>(slot));
            // The offset is the area's size before the list is added: after a first list of 6
            // bytes the second gets offset 6.
            put16(pairs, static_cast<unsigned>(area.size()));
            area += list;
        }
        records.emplace_back(table == kTableOptions ? kRecordStrings : kRecordFiles, pairs + area);
    }
    for (const auto &[type, body] : records) {
        size_t count = body.size() / 4; // options: every 4 bytes a pair
        // Value records also carry the string area, so their pairs are counted from the map and
        // not from the body size.
        if (type != kRecordOptions)
            count = writer->values[type == kRecordStrings ? 0 : 1].size();
        // Records are written in the short form only, so a body too big for its length field is
        // refused rather than split.
        if (count > 0xffff || body.size() + KW_SHORT_HEADER > KW_SHORT_MAX)
            return -1;
        BinRecordHeader record{};
        record.short_form = 1;
        record.type = type;
        record.length = static_cast<long>(body.size()) + KW_SHORT_HEADER;
        record.count = static_cast<unsigned short>(count);
        if (kw_bin_write_header(out, &record) != 0 ||
            kw_write(out, body.data(), static_cast<long>(body.size())) !=
                static_cast<long>(body.size()))
            return -1;
    }
    return kw_bin_write_end(out, -1);
}

// The text source, one setting per line:
//   # a comment
//   SMPATH = /app/screens|/app/lib     a variable by name (option string or file variable)
//   SMTERM = (xterm)xterm-256          a repeated name adds another string to the value
//   string 7 = main                    an option string by index (0-22)
//   file 19 = extra                    a file variable by index (0-21)
//   option 29 = 0                      a behaviour option by index (0-91), value 0-65535
// Values run from the first non-blank after "=" to the line end, trailing blanks dropped;
// escapes "\\", "\t", "\s" (a blank) and "\xHH" (any byte but NUL).
extern "C" int sm_setup_compile(const char *source, size_t length, KFILE *out, char *error,
                                int error_size)
{
    int line_number = 0;
    // Answers -1 so that callers can return it directly. The line number is captured by reference
    // and is the one current at the time of the report; a message too long for the buffer is cut.
    auto report = [&](const std::string &text) {
        if (error && error_size > 0)
            std::snprintf(error, static_cast<size_t>(error_size), "line %d: %s", line_number,
                          text.c_str());
        return -1;
    };
    SmSetupWriter *writer = sm_setupw_new();
    if (!writer)
        return report("out of memory");
    // Strings are collected here first because a repeated name adds to its list, whereas
    // sm_setupw_value would replace it.
    std::map<std::pair<int, int>, std::string> lists;
    // A null source counts as empty text whatever the length says, and gives a file without
    // settings.
    std::string text(source ? source : "", source ? length : 0);
    std::string problem;
    for (size_t at = 0; problem.empty() && at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trim(text.substr(at, end - at));
        at = end + 1;
        // Blank and comment lines are counted too, so the reported number matches the source.
        line_number++;
        if (line.empty() || line[0] == '#')
            continue;
        // The first "=" divides the line, so a value may itself contain "=".
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            problem = "expected \"name = value\"";
            break;
        }
        std::string key = trim(line.substr(0, equals));
        std::string value;
        // Trimming comes before unescaping, so blanks written as "\s" or "\t" at either end of a
        // value survive.
        if (!unescape(trim(line.substr(equals + 1)), value)) {
            problem = "bad escape in the value";
            break;
        }
        int table = kTableNone;
        int slot = -1;
        unsigned number = 0;
        // An "option" line is settled here, good or bad. A "string" or "file" line with a bad
        // index instead falls through to the name lookup below and is reported as an unknown name
        // if that finds nothing.
        if (key.compare(0, 7, "option ") == 0) {
            unsigned option_value = 0;
            if (!small_number(trim(key.substr(7)), SM_OPTION_COUNT - 1, number) ||
                !small_number(value, 0xffff, option_value)) {
                problem = "an option needs an index 0-91 and a value 0-65535";
                break;
            }
            // Both numbers were range-checked above. A repeated option replaces the earlier value,
            // unlike a repeated variable.
            sm_setupw_option(writer, static_cast<int>(number), option_value);
            continue;
        }
        if (key.compare(0, 7, "string ") == 0 &&
            small_number(trim(key.substr(7)), SM_SO_COUNT - 1, number)) {
            table = kTableOptions;
            slot = static_cast<int>(number);
        } else if (key.compare(0, 5, "file ") == 0 &&
                   small_number(trim(key.substr(5)), SM_SI_COUNT - 1, number)) {
            table = kTableFiles;
            slot = static_cast<int>(number);
        } else {
            slot = sm_setup_var_index(key.c_str(), &table);
        }
        if (slot < 0) {
            problem = "\"" + key + "\" names no setup variable";
            break;
        }
        // The NUL is added as a counted string, since appending the literal "\0" would add
        // nothing. Two lines with "a" and "b" for one name give a, NUL, b, NUL.
        lists[{table, slot}] += value + std::string(1, '\0');
    }
    if (!problem.empty()) {
        sm_setupw_free(writer);
        return report(problem);
    }
    for (auto &[where, list] : lists) {
        // The closing empty string is added once all lines are read, giving the two final NULs
        // sm_setupw_value asks for.
        list += std::string(1, '\0');
        sm_setupw_value(writer, where.first, where.second, list.data(), list.size());
    }
    int status = sm_setupw_write(writer, out);
    sm_setupw_free(writer);
    // This failure belongs to no single line; the number reported is that of the last line read.
    return status == 0 ? 0 : report("the values do not fit a setup file, or it cannot be written");
}
