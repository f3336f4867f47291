// Conversions at the edge on POSIX hosts (os_charset.h): the locale's character set comes from
// nl_langinfo(CODESET) of the user's locale, read without changing the process's own locale
// (the runtime keeps the C locale: its numbers and character classes must not follow the user's).
// UTF-8, the usual set, is converted here directly; any other set through iconv.
#include "foundation/os/os_charset.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace {

enum class Kind { unknown, same, utf8, other };

struct Charset {
    Kind kind = Kind::unknown;
    std::string name;
};

Charset charset;

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const Charset &current()
{
    if (charset.kind != Kind::unknown)
        return charset;
    std::string name = "ANSI_X3.4-1968";
    if (locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        if (const char *set = nl_langinfo_l(CODESET, user); set && *set)
            name = set;
        freelocale(user);
    }
    charset.name = name;
    const std::string key = upper(name);
    if (key == "UTF-8" || key == "UTF8")
        charset.kind = Kind::utf8;
    else if (key == "ANSI_X3.4-1968" || key == "ASCII" || key == "US-ASCII" || key == "CP1252" ||
             key == "WINDOWS-1252")
        // A plain-ASCII locale (C, POSIX) cannot hold the runtime's letters at all: its bytes
        // pass unchanged, as they always have.
        charset.kind = Kind::same;
    else
        charset.kind = Kind::other;
    return charset;
}

void put_utf8(std::string &out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// One UTF-8 character from text at i (i moves past it); -1 for a byte that starts none.
long take_utf8(const unsigned char *text, std::size_t length, std::size_t &i)
{
    const unsigned char first = text[i];
    if (first < 0x80) {
        i++;
        return first;
    }
    const int more = first >= 0xf0 && first < 0xf5 ? 3 : first >= 0xe0 && first < 0xf0 ? 2 : first >= 0xc2 && first < 0xe0 ? 1 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= length) {
        i++;
        return -1;
    }
    long code = first & (0x3f >> more);
    for (int k = 1; k <= more; k++) {
        const unsigned char next = text[i + static_cast<std::size_t>(k)];
        if ((next & 0xc0) != 0x80) {
            i++;
            return -1;
        }
        code = (code << 6) | (next & 0x3f);
    }
    i += static_cast<std::size_t>(more) + 1;
    return code;
}

// Through iconv, a character at a time where the target lacks one ("?" instead).
std::string through_iconv(const char *from, const char *to, const char *text, bool translit)
{
    const std::string target = translit ? std::string(to) + "//TRANSLIT" : std::string(to);
    iconv_t cd = iconv_open(target.c_str(), from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    char *in = const_cast<char *>(text);
    std::size_t in_left = std::strlen(text);
    char buffer[256];
    while (in_left > 0) {
        char *put = buffer;
        std::size_t room = sizeof buffer;
        std::size_t done = iconv(cd, &in, &in_left, &put, &room);
        out.append(buffer, static_cast<std::size_t>(put - buffer));
        if (done == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // A character the target lacks, or bytes that are none: one "?" and on.
            out += '?';
            in++;
            in_left--;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

bool os_charset_is_runtime_set() { return current().kind == Kind::same; }

std::string os_charset_name() { return current().name; }

void os_charset_reset() { charset = Charset{}; }

std::string os_text_to_system(const char *text)
{
    if (!text)
        return std::string();
    const Charset &set = current();
    if (set.kind == Kind::same)
        return text;
    bool plain = true;
    for (const char *p = text; *p && plain; p++)
        plain = static_cast<unsigned char>(*p) < 0x80;
    if (plain)
        return text;
    if (set.kind == Kind::utf8) {
        std::string out;
        for (const char *p = text; *p; p++)
            put_utf8(out, os_cp1252_code_point(static_cast<unsigned char>(*p)));
        return out;
    }
    return through_iconv("CP1252", set.name.c_str(), text, true);
}

std::string os_text_from_system(const char *text)
{
    if (!text)
        return std::string();
    const Charset &set = current();
    if (set.kind == Kind::same)
        return text;
    bool plain = true;
    for (const char *p = text; *p && plain; p++)
        plain = static_cast<unsigned char>(*p) < 0x80;
    if (plain)
        return text;
    if (set.kind == Kind::utf8) {
        std::string out;
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        const std::size_t length = std::strlen(text);
        for (std::size_t i = 0; i < length;) {
            const long code = take_utf8(bytes, length, i);
            const int c = code < 0 ? -1 : os_cp1252_from_code_point(static_cast<unsigned>(code));
            out += c < 0 ? '?' : static_cast<char>(c);
        }
        return out;
    }
    return through_iconv(set.name.c_str(), "CP1252", text, false);
}
