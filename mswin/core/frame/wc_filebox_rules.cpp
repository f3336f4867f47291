// The file boxes' filter list (sm_filetypes), the default filters and the name rules.
#include "mswin/core/frame/wc_filebox_rules.h"

#include <cctype>
#include <cstring>

#include "mswin/core/driver/wc_globals.h"
#include "vnt/sm_memory.h"

namespace {

bool empty(const char *text) { return !text || !*text; }

// Equality without regard to case. b must not be null. The casts are needed because tolower is
// undefined for negative char values.
bool same_text(const std::string &a, const char *b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (std::size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct KnownPattern {
    const char *pattern;
    const char *description;
};

// Searched by wc_filebox_default_filters, which takes the description from here but keeps the
// caller's own spelling of the pattern.
constexpr KnownPattern kKnown[] = {
    {"*.dic", "Repositories (*.dic)"},  {"*.lib", "Libraries (*.lib)"},
    {"*.ksl", "KSL Files (*.ksl)"},     {"*.mnu", "Menu Files (*.mnu)"},
    {"*.java", "Java Files (*.java)"},  {"*.txt", "Text Files (*.txt)"},
    {"*.ctl", "Control String Files (*.ctl)"},
};

} // namespace

// Appends one pair to the list, or drops the whole list when both texts are null or empty. The new
// list is built completely before the old one is freed, so a failed allocation returns -1 with the
// old list intact.
extern "C" int sm_filetypes(const char *description, const char *pattern)
{
    WcGlobals *g = wc_globals();
    if (empty(description) && empty(pattern)) {
        sm_ffree(g->filebox_filters);
        g->filebox_filters = nullptr;
        g->filebox_filters_length = 0;
        return 0;
    }
    const std::size_t old_length = g->filebox_filters ? static_cast<std::size_t>(g->filebox_filters_length) : 0;
    const std::size_t d = description ? std::strlen(description) + 1 : 0;
    const std::size_t p = pattern ? std::strlen(pattern) + 1 : 0;
    // The extra byte is for the final NUL and is needed only for the first pair, as old_length
    // already counts one. "A" with "*.a" takes 2 + 4 + 1 = 7 bytes; adding "B" with "*.b" makes 7
    // + 6 = 13.
    const std::size_t length = old_length + d + p + (old_length == 0 ? 1 : 0);
    char *list = static_cast<char *>(sm_fmalloc(length));
    if (!list)
        return -1;
    std::size_t at = 0;
    // The new pair starts on the old final NUL. Left in place, that NUL would end the list before
    // the new pair.
    if (old_length > 0) {
        std::memcpy(list, g->filebox_filters, old_length - 1); // without its final NUL
        at = old_length - 1;
    }
    if (description) {
        std::memcpy(list + at, description, d);
        at += d;
    }
    if (pattern) {
        std::memcpy(list + at, pattern, p);
        at += p;
    }
    list[at++] = '\0';
    sm_ffree(g->filebox_filters);
    g->filebox_filters = list;
    g->filebox_filters_length = static_cast<int32_t>(at);
    return 0;
}

std::string wc_filebox_filters()
{
    const WcGlobals *g = wc_globals();
    if (!g->filebox_filters || g->filebox_filters_length <= 1)
        return std::string();
    // The length is passed explicitly because building the string from the pointer alone would
    // stop at the first description's NUL.
    return std::string(g->filebox_filters, static_cast<std::size_t>(g->filebox_filters_length - 1));
}

// The buffer is emptied before anything else, so it holds a valid text on failure too. The longest
// name that fits has 255 characters.
int wc_filebox_copy_initial(char *buffer, const char *initial)
{
    buffer[0] = '\0';
    if (!initial)
        return 0;
    const std::size_t length = std::strlen(initial);
    if (length >= WC_FILEBOX_NAME_SIZE)
        return -1;
    std::memcpy(buffer, initial, length + 1);
    return 0;
}

// Adds to whatever list already exists; it does not clear it first. With the extension "frm", the
// buffer "*.frm" becomes "*.frm; *.scr", and that text serves both as the pattern and inside the
// description.
int wc_filebox_default_filters(char *buffer, const char *screen_extension)
{
    int result = 0;
    // A copy is taken because the buffer may be rewritten below.
    const std::string pattern = buffer;
    const std::string screens = std::string("*.") + (screen_extension ? screen_extension : "");
    if (!pattern.empty() && same_text(pattern, screens.c_str())) {
        std::string shown = pattern;
        if (!same_text(pattern, "*.scr")) {
            const std::string more = shown + "; *.scr";
            if (more.size() < WC_FILEBOX_NAME_SIZE) {
                shown = more;
                std::memcpy(buffer, more.c_str(), more.size() + 1);
            } else {
                result = -1;
            }
        }
        sm_filetypes(("Vantorell Screens (" + shown + ")").c_str(), shown.c_str());
    } else {
        bool known = false;
        for (const KnownPattern &k : kKnown) {
            if (same_text(pattern, k.pattern)) {
                sm_filetypes(k.description, pattern.c_str());
                known = true;
                break;
            }
        }
        // The pattern "*.*" is left out here because its pair is added below in any case. A bare
        // "*." or a plain file name gets no pair of its own.
        if (!known && pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 && pattern != "*.*")
            sm_filetypes(pattern.c_str(), pattern.c_str());
    }
    sm_filetypes("All Files (*.*)", "*.*");
    return result;
}

std::string wc_filebox_default_extension(const std::string &filters)
{
    const std::size_t description_end = filters.find('\0');
    if (description_end == std::string::npos)
        return std::string();
    // If the description's NUL is the last character, this points at the string's own terminator,
    // so the pattern reads as empty and the next test rejects it.
    const char *pattern = filters.c_str() + description_end + 1;
    if (std::strncmp(pattern, "*.", 2) != 0 || pattern[2] == '*' || pattern[2] == '\0')
        return std::string();
    // A pattern with a second one after it ("*.frm; *.scr") gives its first extension.
    std::string extension(pattern + 2);
    // "*.frm; *.scr" gives "frm". Without a separator find_first_of returns npos, and substr then
    // keeps the whole text.
    extension = extension.substr(0, extension.find_first_of("; "));
    return extension;
}

// The backslash itself is dropped: "C:\forms\a.frm" gives "C:\forms". directory is left untouched
// when the answer is false.
bool wc_filebox_directory_of(const std::string &path, std::string &directory)
{
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return false;
    directory = path.substr(0, slash);
    return true;
}

std::string wc_filebox_option_label(const char *label)
{
    std::string out;
    for (const char *p = label ? label : ""; *p; p++) {
        out += *p;
        // In Win32 labels a single '&' marks the next character as the mnemonic and a double one
        // shows an ampersand. "A & B" becomes "A && B", while "&Open" stays as it is. An '&' at
        // the very end is doubled too, since the NUL after it is no letter.
        if (*p == '&' && !std::isalpha(static_cast<unsigned char>(p[1])))
            out += '&';
    }
    return out;
}
