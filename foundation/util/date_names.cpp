// The readable form of date/time formats: every token shown by its display name.
//
// The 29 display names (one per token, from the message file) are loaded on first use into a
// null-terminated table, which lives until the message texts change (sm_date_names_reset). Translating back takes, at
// each position, the longest display name that matches exactly, so that a name that begins
// another (a "Day" inside "Day name") cannot cut it short. Named formats are never read back
// from their names: their text is replaced on use and their name would hide the tokens.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/util/date_internal.h"
#include "vnt/sm_memory.h"

using namespace vnt_date;

namespace {

char **display_names = nullptr;
size_t longest_name = 0;

// Appends a piece when it fits the limit; false when it does not.
bool append(std::string &out, const std::string &piece, size_t limit)
{
    if (out.size() + piece.size() > limit)
        return false;
    out += piece;
    return true;
}

} // namespace

extern "C" int sm_date_names_load(void)
{
    if (display_names)
        return 0;
    auto **table = static_cast<char **>(sm_zalloc((SM_DTOK_COUNT + 1) * sizeof(char *)));
    if (!table)
        return -1;
    size_t longest = 0;
    for (int i = 0; i < SM_DTOK_COUNT; i++) {
        table[i] = sm_strdup(message_text(FM_YR4 + i).c_str());
        if (!table[i]) {
            for (int j = 0; j < i; j++)
                sm_ffree(table[j]);
            sm_ffree(table);
            return -1;
        }
        longest = std::max(longest, std::strlen(table[i]));
    }
    display_names = table;
    longest_name = longest;
    return 0;
}

extern "C" void sm_date_names_reset(void)
{
    if (!display_names)
        return;
    for (int i = 0; i < SM_DTOK_COUNT; i++)
        sm_ffree(display_names[i]);
    sm_ffree(display_names);
    display_names = nullptr;
    longest_name = 0;
}

extern "C" int sm_date_fmt_to_names(const char *format, char *output)
{
    if (!output)
        return -1;
    output[0] = '\0';
    if (sm_date_names_load() != 0)
        return -1;
    if (!format)
        return 0;
    constexpr size_t kLimit = SM_DATE_NAMES_SIZE - 1;
    std::string out;
    int length = 0;
    for (const char *piece = sm_fmt_token(format, &length); piece;
         piece = sm_fmt_token(nullptr, &length)) {
        if (length == 0) {
            out += *piece; // "%%" arrives as its second "%"
        } else {
            int token = sm_token_index(kTokenNames, piece, length);
            if (token >= 0)
                out += display_names[token];
        }
        if (out.size() >= kLimit)
            break;
    }
    if (out.size() > kLimit)
        out.resize(kLimit);
    std::memcpy(output, out.c_str(), out.size() + 1);
    return 0;
}

extern "C" int sm_date_names_to_fmt(const char *text, char *output)
{
    if (!output)
        return -1;
    output[0] = '\0';
    if (sm_date_names_load() != 0)
        return -1;
    if (!text)
        return 0;
    constexpr size_t kLimit = SM_DATE_FMT_SIZE - 1;
    std::string out;
    int status = 0;
    for (size_t at = 0; text[at];) {
        int best = -1;
        size_t best_length = 0;
        for (int token = 0; token < SM_DTOK_COUNT; token++) {
            if (token >= kNamed0 && token <= kNamed9)
                continue;
            size_t length = std::strlen(display_names[token]);
            if (length > best_length && std::strncmp(text + at, display_names[token], length) == 0) {
                best = token;
                best_length = length;
                if (best_length == longest_name)
                    break; // nothing longer can match
            }
        }
        std::string piece;
        if (best >= 0) {
            piece = std::string("%") + kTokenNames[best];
            at += best_length;
        } else {
            piece = text[at] == '%' ? "%%" : std::string(1, text[at]);
            at++;
        }
        if (!append(out, piece, kLimit)) {
            status = -2;
            break;
        }
    }
    std::memcpy(output, out.c_str(), out.size() + 1);
    return status;
}
