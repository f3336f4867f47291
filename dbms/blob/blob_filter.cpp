// The filter built into the runtime: "dm_blob_mlt_filter" moves a blob between its engine and
// a multi-line (word-wrapped) text field named by the blob variable's user text, in chunks of
// the engine's blob_width bytes; dm_blob_set_mlt ties a blob variable to such a field.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/blob/dm_blob_internal.h"
#include "dbms/blob/dm_blob_vars.h"
#include "dbms/statement/dm_statement_internal.h"
#include "foundation/hooks/find_function.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"

namespace {

// Registers a C filter under this name and answers its numbered calls for the engine's current
// blob variable. dm_blob_set_mlt installs the filter, declares the variable if needed and stores
// the field name in user_text; mlt_filter then reaches both through cur_blob. Code 1 resets for
// writing and code 2 appends a piece, while code 5 resets for reading and code 6 fetches a piece.
// position, and total for reads, carry the progress from one call to the next.
constexpr const char kFilterName[] = "dm_blob_mlt_filter";

int mlt_filter(int code)
{
    DmEngine *e = dm_current_engine();
    auto *v = e ? static_cast<DmBlobVar *>(e->cur_blob) : nullptr;
    // kind and option are checked because cur_blob may be a variable that uses a different filter.
    if (!v || v->kind != 4 || v->option != kFilterName)
        return -1;
    if (code < 1 || code > 14)
        return -2;
    const char *field = v->user_text ? v->user_text : "";
    switch (code) {
    case 1:
        v->position = 0;
        sm_n_1clear_array(field);
        return 0;
    case 2: {
        if (!v->data || v->data_length <= 0)
            return 0;
        // The copy adds the terminator that sm_n_ww_write relies on, since it is given no length.
        std::string text(static_cast<const char *>(v->data), static_cast<size_t>(v->data_length));
        int written = sm_n_ww_write(field, text.c_str(), v->position);
        if (written < 0)
            written = 0;
        v->position += written;
        // A field that takes fewer characters than offered ends the step with -1, though position
        // already counts what was written.
        return written < v->data_length ? -1 : 0;
    }
    case 4:
    case 9:
        sm_n_1clear_array(field);
        return 0;
    case 5:
        v->total = sm_n_ww_length(field);
        if (v->total < 0)
            v->total = 0;
        v->position = 0;
        return 0;
    case 6: {
        if (!v->data)
            return -1;
        int room = e->blob_width;
        int left = v->total - v->position;
        // With total 2500 and blob_width 1000 the calls deliver 1000, 1000 and 500 bytes; the
        // third reaches total and returns -3, still with data. v->data must have room for
        // blob_width bytes.
        int wanted = room < left ? room : left;
        if (wanted < 0)
            wanted = 0;
        // The reader keeps room for its terminator: read one more than wanted.
        std::vector<char> read(static_cast<size_t>(wanted) + 1, '\0');
        int got = wanted > 0 ? sm_n_ww_read(field, read.data(), wanted + 1, v->position) : 0;
        if (got < 0)
            got = 0;
        std::memcpy(v->data, read.data(), static_cast<size_t>(got));
        v->position += got;
        v->data_length = got;
        return v->position < v->total ? 0 : -3;
    }
    case 7: return v->position >= v->total ? 0 : -1;
    case 8: return sm_n_ww_length(field) > 0 ? -5 : -4;
    case 12:
        std::free(v->user_text);
        // Nulled because release in blob_vars.cpp frees user_text again after code 12.
        v->user_text = nullptr;
        return 0;
    case 14:
        v->data_length = sm_n_ww_length(field);
        return 0;
    default: return 0;
    }
}

void install_filter()
{
    // An installed C function of this name is kept, so repeated calls do not install the filter
    // again.
    FuncEntry *entry = sm_find_function(SM_LIST_PROTO, kFilterName);
    if (entry && entry->function && entry->language == SM_LANG_C)
        return;
    const FuncEntry filter[] = {
        {"dm_blob_mlt_filter(i)", SM_FUNC(mlt_filter), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0},
    };
    int count = 1;
    sm_install(SM_LIST_PROTO, filter, &count);
}

} // namespace

int dm_blob_set_mlt(const char *field, const char *blob)
{
    DmEngine *e = dm_current_engine();
    if (!field || !*field || !blob || !*blob || std::strcmp(field, blob) == 0 || !e ||
        e->blob_width <= 0)
        return -1;
    // Must come before dm_blob_declare, which looks the filter up by name and fails without it.
    install_filter();
    DmBlobVar *v = dm_blob_find(blob);
    if (!v) {
        // A new variable: its name with an optional occurrence count.
        std::string text = blob;
        size_t bracket = text.find('[');
        std::string name = text.substr(0, bracket);
        int occurrences = 1;
        if (bracket != std::string::npos) {
            size_t close = text.find(']', bracket);
            if (close == std::string::npos || close != text.size() - 1 || close == bracket + 1)
                return DM_BAD_ARGS;
            for (size_t k = bracket + 1; k < close; k++)
                if (!std::isdigit(static_cast<unsigned char>(text[k])))
                    return DM_BAD_ARGS;
            if (!dm_read_whole_int(std::string_view(text).substr(bracket + 1, close - bracket - 1), &occurrences))
                return DM_BAD_ARGS;
        }
        if (name.empty())
            return DM_BAD_ARGS;
        if (int status = dm_blob_declare(name.c_str(), occurrences, 4, kFilterName))
            return status;
        v = dm_blob_find(name.c_str());
        if (!v)
            return -1;
    }
    // dm_blob_declare leaves no variable current, so the variable is selected here for both
    // branches.
    e->cur_blob = v;
    char *copy = static_cast<char *>(std::malloc(std::strlen(field) + 1));
    if (!copy)
        return -1;
    std::strcpy(copy, field);
    // The old name goes only after the copy exists, so a failed malloc keeps the earlier field.
    std::free(v->user_text);
    v->user_text = copy;
    return 0;
}
