// CATQUERY and REDIRECT: whole rows formatted as lines, into a file or into the occurrences of
// one target variable (CATQUERY), or copied to a file beside or instead of their usual targets
// (REDIRECT). A file named by statement text is created new: one that exists is refused with
// SM_NOFILE and left as it was, so a field value expanded into the statement can never empty
// or replace a file. The shared word reader of the sub-commands lives here too.
#include <cstring>
#include <new>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/statement/dm_statement_internal.h"
#include "dbms/status/dm_status.h"
#include "dbms/subcmd/dm_subcmd.h"
#include "screen/field/field_ref.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_ksl.h"

namespace dm_words {

const char *skip(const char *p, bool commas)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || (commas && *p == ','))
        p++;
    return p;
}

bool quoted(const char **cursor, std::string *out)
{
    const char *p = *cursor;
    char quote = *p;
    if (quote != '\'' && quote != '"' && quote != '`')
        return false;
    const char *end = std::strchr(p + 1, quote);
    if (!end)
        return false;
    out->assign(p + 1, static_cast<std::size_t>(end - p - 1));
    *cursor = end + 1;
    return true;
}

std::string word(const char **cursor)
{
    const char *p = skip(*cursor);
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != ',' && *p != '\n' && *p != '\r')
        p++;
    *cursor = p;
    return std::string(start, static_cast<std::size_t>(p - start));
}

bool keyword(const char **cursor, const char *kw)
{
    const char *p = *cursor;
    std::string w = word(&p);
    if (w.size() != std::strlen(kw))
        return false;
    for (std::size_t i = 0; i < w.size(); i++) {
        char c = w[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != kw[i])
            return false;
    }
    *cursor = p;
    return true;
}

} // namespace dm_words

namespace {

using namespace dm_words;

DmCursor *current_cursor()
{
    DmEngine *e = dm_current_engine();
    return e ? e->cur_cursor : nullptr;
}

// The output selection shared by CATQUERY and REDIRECT. *done is set when the statement
// ends here (the output only switched off); *after gets the text behind TO.
int select_output(const char *rest, const char **after, bool *done)
{
    *done = false;
    const char *p = skip(rest);
    bool to = false;
    if (*p && keyword(&p, "TO")) {
        to = true;
    } else if (*p) {
        DmStatementState &st = dm_statement();
        if (st.prefix_flags & (DM_PREFIX_CURSOR | DM_PREFIX_ENGINE))
            return DM_KEYWORD;
        std::string name = word(&p);
        if (!dm_select_cursor(name.c_str()))
            return DM_NO_CURSOR;
        p = skip(p);
        if (*p) {
            if (!keyword(&p, "TO"))
                return DM_KEYWORD;
            to = true;
        }
    }
    p = skip(p);
    if (to && !*p)
        return DM_ARGS_NEEDED;
    DmCursor *cursor = current_cursor();
    if (!cursor)
        return DM_NO_CURSOR;
    dm_output_off(cursor);
    if (!*p) {
        *done = true;
        return 0;
    }
    *after = p;
    return 0;
}

// A file name of at most 100 characters: one word, or with FILENAME a text quoted or not.
int file_name(const char **cursor, bool text, std::string *name)
{
    const char *p = skip(*cursor);
    if (text && (*p == '\'' || *p == '"' || *p == '`')) {
        if (!quoted(&p, name))
            return DM_KEYWORD;
    } else {
        *name = word(&p);
    }
    if (name->empty() || name->size() > 100)
        return DM_KEYWORD;
    *cursor = p;
    return 0;
}

} // namespace

int dm_target_ref(const std::string &name, FieldRef **out)
{
    *out = nullptr;
    if (name.empty())
        return SM_NONAME;
    RefSpec parsed{};
    const char *p = name.c_str();
    const char *at = nullptr;
    if (calc_parse_ref(&parsed, &p, 0, 0, CALC_SPACE_ENDS, &at) != 0)
        return SM_NONAME;
    auto *ref = new (std::nothrow) FieldRef;
    if (!ref)
        return SM_MALLOC;
    fref_init(ref);
    if (!fref_from_parse(&parsed, ref, 0, FREF_WRITE)) {
        delete ref;
        return SM_FNUM;
    }
    *out = ref;
    return 0;
}

void dm_output_off(DmCursor *cursor)
{
    auto *d = static_cast<DmDelivery *>(cursor->delivery);
    cursor->tee_flags &= ~0x3;
    if (!d)
        return;
    if (d->tee_file)
        std::fclose(d->tee_file);
    d->tee_file = nullptr;
    d->tee_separator.clear();
    d->has_separator = false;
    if (d->into) {
        fref_release(d->into, 0);
        delete d->into;
    }
    d->into = nullptr;
    d->into_text.clear();
}

int dm_catquery_statement(const char *rest)
{
    const char *p = nullptr;
    bool done = false;
    if (int status = select_output(rest, &p, &done))
        return status;
    if (done)
        return 0;
    DmCursor *cursor = current_cursor();
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    bool by_word = keyword(&p, "FILE");
    bool by_text = !by_word && keyword(&p, "FILENAME");
    if (by_word || by_text) {
        std::string name;
        if (int status = file_name(&p, by_text, &name))
            return status;
        d->tee_file = dm_create_new_file(name.c_str());
        if (!d->tee_file)
            return SM_NOFILE;
        cursor->tee_flags |= 0x1;
    } else {
        std::string name = word(&p);
        FieldRef *ref = nullptr;
        if (int status = dm_target_ref(name, &ref))
            return status;
        d->into = ref;
        d->into_text = name;
    }
    for (p = skip(p); *p; p = skip(p)) {
        if (keyword(&p, "HEADING")) {
            if (keyword(&p, "OFF"))
                cursor->tee_flags &= ~0x1;
            else {
                keyword(&p, "ON");
                cursor->tee_flags |= 0x1;
            }
        } else if (keyword(&p, "SEPARATOR")) {
            p = skip(p);
            std::string separator;
            if (!quoted(&p, &separator) || separator.size() > 1024)
                return SM_QUOTE;
            d->tee_separator = separator;
            d->has_separator = true;
        } else {
            return DM_KEYWORD;
        }
    }
    return 0;
}

int dm_redirect_statement(const char *rest)
{
    const char *p = nullptr;
    bool done = false;
    if (int status = select_output(rest, &p, &done))
        return status;
    if (done)
        return 0;
    DmCursor *cursor = current_cursor();
    DmDelivery *d = dm_delivery(cursor);
    if (!d)
        return SM_MALLOC;
    std::string name = word(&p);
    bool tee = keyword(&p, "TEE");
    if (*skip(p))
        return DM_KEYWORD;
    d->tee_file = dm_create_new_file(name.c_str());
    if (!d->tee_file)
        return SM_NOFILE;
    cursor->tee_flags |= 0x1;
    if (tee)
        cursor->tee_flags |= 0x2;
    return 0;
}
