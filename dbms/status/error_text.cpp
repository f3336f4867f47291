// The detailed message of a failed statement: the statement (the part the parser blamed
// starred out), then either the engine's errors, one block per posted error with its code,
// SQLSTATE and word-wrapped text, or the database manager's own message.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/status/dm_status.h"
#include "vnt/sm_messages.h"

namespace {

// Builds the text shown for a failed statement, with "%N" standing for a line break. It masks
// parts of the statement, then looks through the engine error variables for the last occurrence in
// use. If there is none it reports the result code's own message, otherwise one block per
// occurrence, with the text wrapped beside its number columns. It reads the current statement and
// engine, so both must still be those of the failure.
std::string printf_text(const char *format, long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

// Width counts the text without the indent. With width 5, "ab cdefgh" becomes "ab", "cdefg" and
// "h": a line breaks at the last blank that fits, and a word longer than the width is cut. Empty
// text still gives one "%N", because the loop body runs once.
std::string dm_wrap_text(const std::string &text, int width, int indent)
{
    std::string out;
    size_t at = 0;
    bool first = true;
    const size_t w = static_cast<size_t>(width < 1 ? 1 : width);
    do {
        while (!first && at < text.size() && text[at] == ' ')
            at++;
        size_t end = at + w;
        if (end >= text.size()) {
            end = text.size();
        } else {
            // The search includes position end itself, so a word that fills the width exactly is
            // kept whole.
            size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > at)
                end = blank;
        }
        std::string line = text.substr(at, end - at);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!first)
            out += std::string(static_cast<size_t>(indent), ' ');
        out += line + "%N";
        at = end;
        first = false;
        while (at < text.size() && text[at] == ' ')
            at++;
    } while (at < text.size());
    return out;
}

std::string dm_error_detail(int code)
{
    const DmStatementState &st = dm_statement();
    DmEngine *e = dm_current_engine();
    const char *engine = e ? e->name : "";
    std::string statement = st.full_text;
    // Each masked character becomes one star, so the length is unchanged and password_pos still
    // points at the right place afterwards.
    if (st.error_pos >= 0 && static_cast<size_t>(st.error_pos) < statement.size()) {
        size_t length = static_cast<size_t>(st.error_length);
        if (st.error_pos + length > statement.size())
            length = statement.size() - static_cast<size_t>(st.error_pos);
        statement.replace(static_cast<size_t>(st.error_pos), length, length, '*');
    }
    if (st.password_pos >= 0 && static_cast<size_t>(st.password_pos) < statement.size())
        statement.replace(static_cast<size_t>(st.password_pos),
                          static_cast<size_t>(st.password_length),
                          static_cast<size_t>(st.password_length), '*');
    std::string out = "Error executing statement%N%N" + statement;

    int occurs = dm_stvar_occurrences(DM_SV_ENGERRCODE);
    int last = 0;
    // An occurrence counts when it has a code or a text. Unused ones between two used ones are
    // still listed, as the loop below runs from 1 to last.
    for (int k = 1; k <= occurs; k++) {
        const char *msg = dm_stvar_fptr(DM_SV_ENGERRMSG, k);
        if (dm_stvar_lngval(DM_SV_ENGERRCODE, k) != 0 || (msg && *msg))
            last = k;
    }
    if (last == 0) {
        out += "%N%NReported by database interface, engine ";
        out += engine;
        out += "%N%NError Number:  ";
        char number[32];
        std::snprintf(number, sizeof number, "%12u", static_cast<unsigned>(code));
        out += number;
        out += "%N%NError Message: ";
        out += sm_msg_get(code);
        return out;
    }
    const char *state = dm_stvar_fptr(DM_SV_ERRSQLSTATE, 1);
    // "00000" is what dm_clear_status stores for no error, so it does not bring up the SQLSTATE
    // column.
    bool with_state = state && *state && std::strcmp(state, "00000") != 0;
    out += "%N%NReported by engine ";
    out += engine;
    out += with_state ? "%N%NError Number:   Sqlstate:   Error Message:%N"
                      : "%N%NError Number:   Error Message:%N";
    for (int k = 1; k <= last; k++) {
        out += printf_text("%12ld      ", dm_stvar_lngval(DM_SV_ENGERRCODE, k));
        if (with_state) {
            const char *s = dm_stvar_fptr(DM_SV_ERRSQLSTATE, k);
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%s    ", s ? s : "");
            out += buffer;
        }
        const char *msg = dm_stvar_fptr(DM_SV_ENGERRMSG, k);
        // The indent equals the columns before the text: 12 digits and 6 blanks make 18, and a
        // five-character SQLSTATE with 4 blanks makes 27. Either way the text ends at column 68.
        out += dm_wrap_text(msg ? msg : "", with_state ? 41 : 50, with_state ? 27 : 18);
    }
    return out;
}
