// The readers of the Java component systems' texts (java_obj_text.h).
#include "bridge/java/java_obj_text.h"

#include <climits>
#include <cstring>

#include "ksl/source/ksl_script.h"
#include "vnt/sm_ksl.h"

namespace {

constexpr std::size_t kValueMost = 255;

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// One field type of a descriptor at text[at]: true with at behind it.
bool field_type(const std::string &text, std::size_t &at, std::string &out, bool result)
{
    // The count rises with each "[", so "[[I" passes with two dimensions. A text that ends right
    // after its brackets fails at the next check.
    std::size_t dimensions = 0;
    while (at < text.size() && text[at] == '[') {
        // The machine's own limit on dimensions.
        if (++dimensions > 255)
            return false;
        out += text[at++];
    }
    if (at >= text.size())
        return false;
    char c = text[at++];
    if (std::strchr("ZBCSIJFD", c)) {
        out += c;
        return true;
    }
    // Void counts only as a result and never as an array element, so "(V)" and "()[V" are refused.
    // The comma operator appends the "V" and makes the expression true.
    if (c == 'V')
        return result && dimensions == 0 && (out += c, true);
    if (c != 'L')
        return false;
    // A class name runs up to its ";": "Ljava.lang.String;" comes out as "Ljava/lang/String;". On
    // a failure out may already hold part of the type, so the caller must drop it.
    out += c;
    std::size_t start = at;
    while (at < text.size() && text[at] != ';') {
        char n = text[at];
        if (!(letter(n) || digit(n) || n == '_' || n == '$' || n == '/' || n == '.'))
            return false;
        out += n == '.' ? '/' : n;
        at++;
    }
    if (at >= text.size() || at == start)
        return false;
    out += text[at++];
    return true;
}

} // namespace

const char *java_text_skip(const char *p)
{
    while (*p && blank(*p))
        p++;
    return p;
}

const char *java_text_open(const char *text, const char *name, bool *parenthesised)
{
    const char *p = java_text_skip(text ? text : "");
    std::size_t length = std::strlen(name);
    // The name counts only as a whole word: "sm_java_call(" and "sm_java_call 5" match, while
    // "sm_java_calls" is left in place and read as the first value.
    if (std::strncmp(p, name, length) == 0 && (!p[length] || blank(p[length]) || p[length] == '('))
        p = java_text_skip(p + length);
    *parenthesised = *p == '(';
    return *parenthesised ? java_text_skip(p + 1) : p;
}

bool java_text_value(const char **cursor, std::string *out)
{
    const char *p = java_text_skip(*cursor);
    if (!*p || *p == ',' || *p == ')')
        return false;
    std::string value;
    int length = ksl_scan_value(p, &value);
    // The scanned length is held against what is left of the text, so the cursor cannot move
    // behind the terminator. On a failure neither *out nor *cursor has changed.
    if (length <= 0 || value.size() > kValueMost || static_cast<std::size_t>(length) > std::strlen(p))
        return false;
    *out = std::move(value);
    *cursor = java_text_skip(p + length);
    return true;
}

bool java_text_object_id(const std::string &value, int *id)
{
    const char *p = java_text_skip(value.c_str());
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (!digit(*p))
        return false;
    long long n = 0;
    while (digit(*p)) {
        n = n * 10 + (*p++ - '0');
        // Testing after each digit stops long before n could overflow. The sign is applied later,
        // so "2147483647" and "-2147483647" pass and "-2147483648" is refused.
        if (n > INT_MAX)
            return false;
    }
    // "12.75" gives 12: the fraction is cut, not rounded. Whatever follows the number is ignored.
    if (*p == '.')
        for (p++; digit(*p); p++) {
        }
    *id = static_cast<int>(negative ? -n : n);
    return true;
}

bool java_text_name(const std::string &value, std::string *name, std::string *descriptor)
{
    std::size_t at = 0;
    while (at < value.size() && blank(value[at]))
        at++;
    if (at >= value.size() || !(letter(value[at]) || value[at] == '_' || value[at] == '$'))
        return false;
    name->clear();
    // "java/util/Date (J)V" splits into the name "java.util.Date" and the descriptor "(J)V". The
    // descriptor's form is not checked here.
    while (at < value.size()) {
        char c = value[at];
        if (!(letter(c) || digit(c) || c == '_' || c == '$' || c == '.' || c == '/'))
            break;
        *name += c == '/' ? '.' : c;
        at++;
    }
    while (at < value.size() && blank(value[at]))
        at++;
    descriptor->assign(value, at, std::string::npos);
    return true;
}

bool java_text_descriptor(const std::string &descriptor, std::string *normalised)
{
    std::string text;
    for (char c : descriptor)
        if (!blank(c))
            text += c;
    // Blanks are gone by now, so "( I Ljava.lang.String; ) V" becomes "(ILjava/lang/String;)V".
    // *normalised is written only on success.
    std::string out = "(";
    std::size_t at = 0;
    if (text.empty() || text[at++] != '(')
        return false;
    while (at < text.size() && text[at] != ')')
        if (!field_type(text, at, out, false))
            return false;
    if (at >= text.size())
        return false;
    out += text[at++];
    // A result may be missing, as in "(I)", but when there is one it must be a single type that
    // ends the text: "(I)VV" fails.
    if (at < text.size() && (!field_type(text, at, out, true) || at != text.size()))
        return false;
    *normalised = std::move(out);
    return true;
}

int java_text_end(const char *p, bool parenthesised, const char **rest)
{
    p = java_text_skip(p);
    if (parenthesised) {
        // With an open "(" the end of the text means the ")" is missing, and another character in
        // its place counts as excess.
        if (*p != ')') {
            *rest = p;
            return *p ? SM_EXCESS : SM_MISSPARENS;
        }
        p = java_text_skip(p + 1);
    }
    *rest = p;
    return *p ? SM_EXCESS : 0;
}
