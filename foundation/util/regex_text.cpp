// Character classes of compiled forms and the translation of a compiled form back to text.
//
// A class stores a 256-bit map trimmed to the span of its non-zero bytes ("first" to "last",
// byte indexes 0-31; an empty map stores 32 and 31). A negated class stores the complement of
// its written members, character 0 removed, so the matcher tests one bit either way; asking
// with the negation flag recovers the written members. The text written back is a pattern
// that compiles to the same form (members listed in order, runs of four or more as ranges).
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/util/regex_internal.h"

using namespace vnt_regex;

namespace {

bool class_has(const unsigned char *record, int c, bool negated, bool special_allowed)
{
    return sm_bitmap_has(record, c, negated ? 1 : 0, special_allowed ? 1 : 0) != 0;
}

std::string class_members(const unsigned char *record, bool negated)
{
    std::string out;
    bool bracket = class_has(record, ']', negated, true);
    bool minus = class_has(record, '-', negated, true);
    bool caret = class_has(record, '^', negated, true);
    // A closing bracket is a member only right after the opening one; a minus only at
    // either end.
    if (bracket)
        out += ']';
    else if (minus)
        out += '-';
    for (int c = 1; c <= 255; c++) {
        if (!class_has(record, c, negated, false))
            continue;
        int start = c;
        while (c < 255 && class_has(record, c + 1, negated, false))
            c++;
        if (c - start + 1 >= 4) {
            out += static_cast<char>(start);
            out += '-';
            out += static_cast<char>(c);
        } else {
            for (int member = start; member <= c; member++)
                out += static_cast<char>(member);
        }
    }
    if (caret)
        out += '^';
    if (bracket && minus)
        out += '-';
    return out;
}

std::string interval_text(int minimum, int maximum)
{
    char text[SM_RE_INTERVAL_TEXT_SIZE];
    sm_re_interval_text(minimum, maximum, text);
    return text;
}

} // namespace

extern "C" void sm_re_class_add(int character, unsigned char *bitmap)
{
    if (!bitmap)
        return;
    int c = character & 0xff;
    bitmap[c / 8] = static_cast<unsigned char>(bitmap[c / 8] | (1u << (c % 8)));
}

extern "C" int sm_re_class_first(unsigned char *record)
{
    unsigned char *bitmap = record + 2;
    int first = 0;
    while (first < 32 && bitmap[first] == 0)
        first++;
    if (first == 32) {
        record[0] = 32;
        record[1] = 31;
        return 2;
    }
    int last = 31;
    while (bitmap[last] == 0)
        last--;
    std::memmove(bitmap, bitmap + first, static_cast<size_t>(last - first + 1));
    record[0] = static_cast<unsigned char>(first);
    record[1] = static_cast<unsigned char>(last);
    return last - first + 3;
}

extern "C" int sm_bitmap_has(const unsigned char *class_record, int character, int negated,
                             int special_allowed)
{
    if (!class_record)
        return 0;
    int c = character & 0xff;
    if (!special_allowed && (c == '-' || c == ']' || c == '^'))
        return 0;
    int first = class_record[0], last = class_record[1];
    int byte = c / 8;
    int bit = 0;
    if (first <= last && last <= 31 && byte >= first && byte <= last)
        bit = (class_record[2 + byte - first] >> (c % 8)) & 1;
    // Bytes outside the stored span are zero; for a negated class they stand for members,
    // so the inversion applies to them too (a class such as [^\xf8-\xff] keeps its members).
    return negated ? !bit : bit;
}

extern "C" int sm_re_interval_text(int minimum, int maximum, char *output)
{
    if (!output)
        return 0;
    int written;
    if (minimum == maximum)
        written = std::snprintf(output, SM_RE_INTERVAL_TEXT_SIZE, "\\{%d\\}", minimum & 0xff);
    else if (maximum == RE_UNBOUNDED)
        written = std::snprintf(output, SM_RE_INTERVAL_TEXT_SIZE, "\\{%d,\\}", minimum & 0xff);
    else
        written = std::snprintf(output, SM_RE_INTERVAL_TEXT_SIZE, "\\{%d,%d\\}", minimum & 0xff,
                                maximum & 0xff);
    return written;
}

extern "C" int sm_re_class_members(const unsigned char *class_record, int negated, char *output)
{
    if (!output)
        return 0;
    std::string members = class_record ? class_members(class_record, negated != 0) : "";
    std::memcpy(output, members.c_str(), members.size() + 1);
    return static_cast<int>(members.size());
}

extern "C" int sm_re_class_text(const unsigned char *class_element, char *output)
{
    if (!output)
        return 0;
    output[0] = '\0';
    if (!class_element)
        return 0;
    bool negated = (class_element[0] & RE_NEGATED) != 0;
    std::string text = negated ? "[^" : "[";
    text += class_members(class_element + 1, negated);
    text += ']';
    std::memcpy(output, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

extern "C" int sm_re_to_text(const unsigned char *compiled, int length, char *output,
                             int output_size)
{
    if (!output || output_size <= 0)
        return -1;
    output[0] = '\0';
    Element elements[kMaxElements];
    int count = 0;
    if (decode(compiled, length, elements, &count) < 0)
        return -1;
    std::string text;
    for (int i = 0; i < count; i++) {
        const Element &element = elements[i];
        switch (element.kind) {
        case RE_LITERAL:
            if (element.flags & RE_ESCAPED)
                text += '\\';
            text += static_cast<char>(element.operand);
            break;
        case RE_ANY: text += '.'; break;
        case RE_CLASS:
            text += (element.flags & RE_NEGATED) ? "[^" : "[";
            text += class_members(element.class_record, (element.flags & RE_NEGATED) != 0);
            text += ']';
            break;
        case RE_GROUP_START: text += "\\("; break;
        case RE_GROUP_END: text += "\\)"; break;
        case RE_BACKREF: text += '\\'; text += static_cast<char>('1' + element.operand); break;
        default: break; // the end byte
        }
        if (element.kind == RE_END)
            break;
        if (element.flags & RE_STAR)
            text += '*';
        if (element.flags & RE_INTERVAL)
            text += interval_text(element.minimum, element.maximum);
    }
    if (text.size() + 1 > static_cast<size_t>(output_size))
        return -1;
    std::memcpy(output, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}
