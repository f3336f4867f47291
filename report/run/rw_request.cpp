// Report requests: one line of text naming a report file (and a report in it), its parameters
// and options that choose the output, split into words and parsed into a request record. The
// text comes from scripts, menus and data, so every step reads only inside it and a request that
// does not parse opens nothing.
#include "report/run/rw_run.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "report/geometry/rw_geometry.h"
#include "vnt/sm_memory.h"

namespace {

constexpr RwStatus kUnrecognized = 0x0102000d; // "Unrecognized argument."

bool blank(char c) { return c == ' ' || c == '\t'; }

// One word from at: quotes group blanks, a backslash outside quotes keeps the character after
// it unless that is a blank. Answers the end of the word.
std::size_t scan_word(const std::string &text, std::size_t at, char separator)
{
    char quote = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == separator || (separator == ' ' && blank(c))) {
            break;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\' && at + 1 < text.size() && !blank(text[at + 1])) {
            at++;
        }
        at++;
    }
    return at;
}

// Quotes removed (one kind inside the other stays), a backslash before " ' : \ removed.
std::string cleaned(const std::string &word)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < word.size(); i++) {
        const char c = word[i];
        if (c == '\\' && i + 1 < word.size() && std::strchr("\"':\\", word[i + 1])) {
            out += word[++i];
        } else if ((c == '\'' || c == '"') && (!quote || quote == c)) {
            quote = quote ? 0 : c;
        } else {
            out += c;
        }
    }
    return out;
}

// A text without the backslashes before quotes, colons and backslashes (the character after each
// stays).
std::string unescaped(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && std::strchr("\"':\\", text[i + 1]))
            i++;
        out += text[i];
    }
    return out;
}

// A backslash at `at` that keeps the quote or backslash after it from counting (the browser's
// escapes inside a quoted name).
bool escapes_quote(const std::string &text, std::size_t at)
{
    return text[at] == '\\' && at + 1 < text.size() && text[at + 1] && std::strchr("\"'\\", text[at + 1]);
}

// The report browser writes its names and arguments as one double-quoted word
// ("FILE!REPORT(ARGS)", a file name with blanks in single quotes, quotes inside escaped with
// backslashes): such a word comes without its outer quotes, so that the names inside come apart
// as if written bare. A quoted word with nothing of that inside (a file name with blanks) stays.
std::string unwrapped(const std::string &word)
{
    if (word.size() < 2 || word.front() != '"')
        return word;
    std::size_t close = 1;
    while (close < word.size() && word[close] != '"')
        close += word[close] == '\\' ? 2 : 1;
    if (close + 1 != word.size())
        return word;
    const std::string inner = word.substr(1, word.size() - 2);
    return inner.find_first_of("!@('\\") == std::string::npos ? word : inner;
}

// The end of the first word: its first blank outside quotes, or, when an opening parenthesis
// follows the name, the closing parenthesis after it. Inside double quotes a backslash keeps a
// double quote from closing them (the browser's arguments carry their quotes so).
std::size_t first_word_end(const std::string &text, std::size_t start)
{
    std::size_t end = start;
    char quote = 0;
    for (; end < text.size(); end++) {
        const char c = text[end];
        if (quote) {
            if (quote == '"' && c == '\\' && end + 1 < text.size() && text[end + 1] == '"')
                end++;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\' && end + 1 < text.size()) {
            end++;
        } else if (blank(c) || c == '(') {
            break;
        }
    }
    std::size_t after = end;
    while (after < text.size() && blank(text[after]))
        after++;
    if (after >= text.size() || text[after] != '(')
        return end;
    quote = 0;
    for (std::size_t at = after + 1; at < text.size(); at++) {
        const char c = text[at];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ')') {
            return at + 1;
        }
    }
    return text.size(); // unbalanced: the rest is the argument list
}

// The later words of a text.
void later_words(const std::string &text, std::size_t at, char separator, bool raw, std::vector<std::string> &words)
{
    while (at < text.size()) {
        while (at < text.size() && (separator == ' ' ? blank(text[at]) : text[at] == separator))
            at++;
        if (at >= text.size())
            break;
        const std::size_t end = scan_word(text, at, separator);
        const std::string word = text.substr(at, end - at);
        words.push_back(raw ? word : cleaned(word));
        at = end;
    }
}

// Option table ---------------------------------------------------------------------------------------

enum Field {
    F_DRIVER, F_DEVICE, F_SPOOL, F_PRINTER, F_OUTPUT, F_LINES, F_COLUMNS, F_PAPER, F_LEFT, F_RIGHT, F_TOP,
    F_BOTTOM, F_SERVICE, F_FEEDLINES, F_CLOSEPAGE, F_FIXED, F_VARLENGTH, F_PORTRAIT, F_LANDSCAPE, F_OVERWRITE,
    F_APPEND, F_SHOW, F_NOWARN, F_VIEW, F_PRINTTOFILE, F_PRINT, F_FROMPAGE, F_TOPAGE, F_NOCANCEL, F_REMOTE,
    F_ASYNC, F_URL, F_SVC, F_COUNT
};
enum Form { FLAG, TEXT, NUMBER };
enum Pass { NONE, OUTPUT, LAYOUT };
struct Option {
    const char *keyword;
    Form form;
    Pass pass;
};
// Searched in order; the first match wins.
constexpr Option kOptions[F_COUNT] = {
    {"driver", TEXT, OUTPUT},     {"device", TEXT, OUTPUT},       {"spool", TEXT, OUTPUT},
    {"printer", TEXT, OUTPUT},    {"output", TEXT, OUTPUT},       {"lines", NUMBER, LAYOUT},
    {"columns", NUMBER, LAYOUT},  {"paper_size", TEXT, LAYOUT},   {"leftmargin", TEXT, LAYOUT},
    {"rightmargin", TEXT, LAYOUT}, {"topmargin", TEXT, LAYOUT},   {"bottommargin", TEXT, LAYOUT},
    {"service", TEXT, NONE},      {"feedlines", NUMBER, OUTPUT},  {"closepage", FLAG, LAYOUT},
    {"fixedlength", FLAG, OUTPUT}, {"varlength", FLAG, OUTPUT},   {"portrait", FLAG, OUTPUT},
    {"landscape", FLAG, OUTPUT},  {"overwrite", FLAG, LAYOUT},    {"append", FLAG, OUTPUT},
    {"showwarnings", FLAG, NONE}, {"nowarnings", FLAG, NONE},     {"view", FLAG, OUTPUT},
    {"printtofile", FLAG, OUTPUT}, {"print", FLAG, OUTPUT},       {"frompage", NUMBER, OUTPUT},
    {"topage", NUMBER, OUTPUT},   {"nocancel", FLAG, OUTPUT},     {"remote", FLAG, NONE},
    {"async", FLAG, NONE},        {"_url", FLAG, NONE},           {"_svc", FLAG, NONE},
};

bool starts_with_keyword(const std::string &word, const char *keyword)
{
    const std::size_t n = std::strlen(keyword);
    if (word.size() < n)
        return false;
    for (std::size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    return true;
}

// The option a word is: a flag equals its keyword, a key=value word begins with its keyword
// followed by "=" or nothing. -1 for none.
int option_of(const std::string &word)
{
    for (int i = 0; i < F_COUNT; i++) {
        const Option &option = kOptions[i];
        if (!starts_with_keyword(word, option.keyword))
            continue;
        const std::size_t n = std::strlen(option.keyword);
        if (option.form == FLAG ? word.size() == n : (word.size() == n || word[n] == '='))
            return i;
    }
    return -1;
}

struct Values {
    bool given[F_COUNT] = {};
    std::string text[F_COUNT];
    int number[F_COUNT] = {};
};

char *owned(const std::string &text) { return rw_strndup(text.c_str(), static_cast<long>(text.size())); }

char *owned_if(const Values &values, int field)
{
    return values.given[field] ? owned(values.text[field]) : nullptr;
}

// A number as "%d" reads one (leading blanks and a sign, digits, anything after them ignored);
// false for no digits or a number an int cannot hold.
bool read_number(const std::string &text, int &out)
{
    const char *start = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Lines and columns are kept in thousandths.
constexpr int kMostCells = INT_MAX / 1000;

} // namespace

int rw_args_split(const char *text, int flags, std::vector<std::string> &words)
{
    words.clear();
    if (!text)
        return 0;
    const std::string line(text);
    const char separator = (flags & RW_SPLIT_COMMAS) ? ',' : ' ';
    const bool raw = (flags & RW_SPLIT_COMMAS) != 0;
    std::size_t at = 0;
    if (!(flags & RW_SPLIT_PLAIN)) {
        while (at < line.size() && blank(line[at]))
            at++;
        if (at < line.size()) {
            const std::size_t end = first_word_end(line, at);
            const std::string first = line.substr(at, end - at);
            // Kept as written: the names are taken apart and cleaned by the parser.
            words.push_back(first);
            at = end;
        }
    }
    std::vector<std::string> own;
    later_words(line, at, separator, raw, own);
    if (flags & RW_SPLIT_ONE) {
        if (own.size() > 1) {
            rw_error_context(RW_SLOT_EXTRA, own[1].c_str());
            rw_error(kUnrecognized);
            own.resize(1);
        }
        // The one operand of "rwrun": an option, or else the output file.
        if (!own.empty() && option_of(own[0]) < 0)
            own[0] = "output=" + own[0];
    }
    if (flags & RW_SPLIT_OPTIONS) {
        const char *options = rw_rwoptions();
        const char *applied = rw_rwoptions_current();
        if (options && *options && !(applied && std::strcmp(applied, options) == 0) && !words.empty())
            later_words(options, 0, ' ', false, words);
    }
    words.insert(words.end(), own.begin(), own.end());
    return 0;
}

int rw_args_parse(const std::vector<std::string> &words, RwRunRequest *request, int single_is_report)
{
    rw_request_free(request);
    if (words.empty())
        return 2;
    // Name forms of the first word.
    request->request = owned(words[0]);
    const std::string first = unwrapped(words[0]);
    const bool was_wrapped = first.size() != words[0].size();
    std::size_t name_end = 0;
    {
        char quote = 0;
        for (; name_end < first.size(); name_end++) {
            const char c = first[name_end];
            if (quote) {
                if (was_wrapped && escapes_quote(first, name_end))
                    name_end++;
                else if (c == quote)
                    quote = 0;
            } else if (c == '\\' && name_end + 1 < first.size()) {
                name_end++;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (blank(c) || c == '(') {
                break;
            }
        }
    }
    const std::string names = first.substr(0, name_end);
    std::string file;
    std::string report;
    auto cut = [](const std::string &text, const char *stops) { return text.substr(0, text.find_first_of(stops)); };
    auto unquoted = [&names, was_wrapped](char c) {
        char quote = 0;
        for (std::size_t i = 0; i < names.size(); i++) {
            if (quote) {
                if (was_wrapped && escapes_quote(names, i))
                    i++;
                else if (names[i] == quote)
                    quote = 0;
            } else if (names[i] == '\\' && i + 1 < names.size()) {
                i++;
            } else if (names[i] == '\'' || names[i] == '"') {
                quote = names[i];
            } else if (names[i] == c) {
                return i;
            }
        }
        return std::string::npos;
    };
    if (const std::size_t at = unquoted('@'); at != std::string::npos) {
        report = cut(names.substr(0, at), " \t");
        file = cut(names.substr(at + 1), " \t'\"(");
        if (file.empty())
            file = names.substr(at + 1);
    } else if (const std::size_t bang = unquoted('!'); bang != std::string::npos) {
        file = names.substr(0, bang);
        report = cut(names.substr(bang + 1), " \t'\"(");
    } else if (single_is_report) {
        report = names;
    } else {
        file = names;
    }
    // The browser escapes the quotes and backslashes of a name it puts in quotes; a name typed
    // in quotes is taken as it stands (a Windows path keeps its backslashes).
    if (file.size() >= 2 && (file[0] == '"' || file[0] == '\'') && file.back() == file[0])
        file = was_wrapped ? unescaped(file.substr(1, file.size() - 2)) : file.substr(1, file.size() - 2);
    else
        file = cleaned(file);
    report = cleaned(cut(report, " "));
    std::size_t args_at = name_end;
    while (args_at < first.size() && blank(first[args_at]))
        args_at++;

    // Options.
    Values values;
    std::size_t room = 2;
    for (const std::string &word : words)
        room += word.size() + 3;
    std::string output_text;
    std::string layout_text;
    output_text.reserve(room);
    layout_text.reserve(room);
    for (std::size_t i = 1; i < words.size(); i++) {
        const std::string &word = words[i];
        const int field = option_of(word);
        if (field < 0) {
            rw_error_context(RW_SLOT_EXTRA, word.c_str());
            rw_error(kUnrecognized);
            return 1;
        }
        const Option &option = kOptions[field];
        std::string passed;
        if (option.form == FLAG) {
            passed = " " + word;
        } else {
            const std::size_t n = std::strlen(option.keyword);
            std::string value;
            if (word.size() > n + 1) {
                value = word.substr(n + 1);
                passed = " \"" + word + "\"";
            } else {
                // The value is a later word: "key= value", "key =value" or "key = value".
                passed = " " + word;
                bool equals = word.size() > n;
                if (!equals) {
                    if (i + 1 >= words.size() || words[i + 1].empty() || words[i + 1][0] != '=')
                        return 2;
                    const std::string &next = words[++i];
                    equals = true;
                    if (next.size() > 1) {
                        value = next.substr(1);
                        passed += " = \"" + value + "\"";
                    } else {
                        passed += " =";
                    }
                }
                if (value.empty()) {
                    if (i + 1 >= words.size())
                        return 2;
                    value = words[++i];
                    passed += " \"" + value + "\"";
                }
            }
            if (option.form == NUMBER && !read_number(value, values.number[field]))
                return 1;
            if ((field == F_LINES || field == F_COLUMNS) &&
                (values.number[field] > kMostCells || values.number[field] < -kMostCells))
                return 1;
            values.text[field] = value;
        }
        values.given[field] = true;
        if (option.pass == OUTPUT)
            output_text += passed;
        else if (option.pass == LAYOUT)
            layout_text += passed;
    }

    request->file = file.empty() ? nullptr : owned(file);
    request->report = report.empty() ? nullptr : owned(report);
    // Arguments that came wrapped keep their quotes (they are expressions) but not the
    // backslashes that escaped them.
    request->args = args_at < first.size() ? owned(was_wrapped ? unescaped(first.substr(args_at)) : first.substr(args_at))
                                           : nullptr;
    request->view = values.given[F_VIEW];
    request->device = owned_if(values, F_DEVICE);
    request->output = owned_if(values, F_OUTPUT);
    request->service = owned_if(values, F_SERVICE);
    request->remote = values.given[F_REMOTE] || values.given[F_SERVICE];
    request->async = values.given[F_ASYNC] && !values.given[F_URL];
    request->driver = owned_if(values, F_DRIVER);
    request->spool = owned_if(values, F_SPOOL);
    request->printer = owned_if(values, F_PRINTER);
    request->print = values.given[F_PRINT];
    request->printtofile = values.given[F_PRINTTOFILE];
    request->frompage = values.given[F_FROMPAGE] ? values.number[F_FROMPAGE] : -1;
    request->topage = values.given[F_TOPAGE] ? values.number[F_TOPAGE] : -1;
    request->nocancel = values.given[F_NOCANCEL];
    request->output_options = owned(output_text);
    request->layout_options = owned(layout_text);

    const bool web = values.given[F_URL] || values.given[F_SVC];
    const auto &g = values.given;
    if (web && (g[F_OUTPUT] || g[F_DEVICE] || g[F_SERVICE] || g[F_PRINTER] || g[F_SPOOL]))
        return 2;
    if (web && g[F_VIEW] && g[F_PRINT] && g[F_PRINTTOFILE] && g[F_REMOTE] && g[F_ASYNC] && g[F_OVERWRITE] && g[F_APPEND])
        return 2;
    if ((g[F_SHOW] && g[F_NOWARN]) || (g[F_OVERWRITE] && g[F_APPEND]) || (g[F_FIXED] && g[F_VARLENGTH]) ||
        (g[F_PORTRAIT] && g[F_LANDSCAPE]))
        return 2;

    RwLayout &layout = request->layout;
    if (g[F_LINES]) {
        layout.paper_height = values.number[F_LINES] * 1000;
        layout.unit_flags |= RW_UNIT_CELLS << RW_UNITS_HEIGHT;
    }
    if (g[F_COLUMNS]) {
        layout.paper_width = values.number[F_COLUMNS] * 1000;
        layout.unit_flags |= RW_UNIT_CELLS << RW_UNITS_WIDTH;
    }
    const int orientation = g[F_LANDSCAPE] ? 1 : g[F_PORTRAIT] ? 0 : kRwUnset;
    auto text_of = [&](int field) { return g[field] ? values.text[field].c_str() : nullptr; };
    rw_layout_parse(&layout, orientation, text_of(F_PAPER), text_of(F_LEFT), text_of(F_RIGHT), text_of(F_TOP),
                    text_of(F_BOTTOM));
    if (g[F_FEEDLINES] || g[F_FIXED]) {
        layout.settings = rw_drv_settings_new(request->driver);
        if (g[F_FEEDLINES])
            rw_drv_settings_set(layout.settings, RW_TEXT_FEED_LINES, values.number[F_FEEDLINES]);
        if (g[F_FIXED])
            rw_drv_settings_set(layout.settings, RW_TEXT_FIXED_LENGTH, 1);
    }
    request->overwrite = g[F_OVERWRITE] ? 1 : -1;
    request->append = g[F_APPEND] ? 1 : -1;
    request->closepage = g[F_CLOSEPAGE] ? 1 : -1;
    request->warnings = g[F_SHOW] ? 0 : g[F_NOWARN] ? 1 : -1;
    return 0;
}

void rw_request_free(RwRunRequest *request)
{
    if (!request)
        return;
    for (char *text : {request->file, request->report, request->args, request->device, request->output,
                       request->service, request->driver, request->spool, request->printer, request->request,
                       request->output_options, request->layout_options})
        sm_ffree(text);
    rw_drv_settings_free(request->layout.settings);
    *request = RwRunRequest{};
    request->layout = rw_layout_unset();
    request->layout.unit_flags = 0;
    request->overwrite = request->append = request->closepage = request->warnings = -1;
    request->frompage = request->topage = -1;
}

RwDeviceRequest rw_request_device(RwRunRequest *request)
{
    RwDeviceRequest device{};
    device.driver = request->driver;
    device.device_file = request->device;
    device.output = request->output;
    device.printer = request->printer;
    device.spool = request->spool;
    device.overwrite = request->overwrite;
    device.append = request->append;
    device.closepage = request->closepage;
    device.nocancel = request->nocancel;
    device.layout = &request->layout;
    return device;
}
