// The value tables of the enumerated properties, and the parts of a link's relation texts.
#include "tm/props/tm_props.h"

#include <cctype>
#include <cstring>

namespace {

// Small constant tables map texts to numbers and back by linear search, each with a value to
// answer when no text matches. A separate set of helpers cuts a relation text into two operands
// and an operator, stepping over blanks and quoted names. Nothing here keeps state, and the texts
// returned from the tables are constants that callers must not free.
struct ValuePair {
    const char *text;
    int value;
};

struct Table {
    const ValuePair *pairs;
    int count;
    int unknown;
};

constexpr ValuePair kYesNo[] = {{"N", 0}, {"Y", 1}};
constexpr ValuePair kWhere[] = {{"=", 0}, {"<>", 1}, {"<", 2}, {"<=", 3}, {">", 4}, {">=", 5},
                                {"in", 6}, {"like", 7}, {"like%", 8}, {"%like%", 9}, {"not in", 10},
                                {"not like", 11}, {"not like%", 12}, {"not %like%", 13}, {"", -1}};
// The empty entry has the same number as the unknown value, so writing 9999 stores an empty text,
// which removes the tag, and a missing tag reads as 9999 again.
constexpr ValuePair kNyDefault[] = {{"N", 0}, {"Y", 1}, {"", 9999}};
constexpr ValuePair kLink[] = {{"srv", 0}, {"seq", 1}};
constexpr ValuePair kJoin[] = {{"inner", 0}, {"left", 1}, {"right", 2}, {"full", 3}};
constexpr ValuePair kFetch[] = {{"-default-", 0}, {"-none-", 4}, {"Up/Down-all modes", 1},
                                {"Down only-all modes", 2}, {"Up/Down-view mode", 3}};
// The numbers have a gap: 1 has no text, so tm_prop_set_stored refuses it.
constexpr ValuePair kHandling[] = {{"Sql", 0}, {"Invoke", 2}, {"Nothing", 3}};

template <std::size_t N>
constexpr Table table(const ValuePair (&pairs)[N], int unknown)
{
    return {pairs, static_cast<int>(N), unknown};
}

Table lookup(TmValueTable which)
{
    switch (which) {
    case TM_VT_YESNO: return table(kYesNo, 0);
    case TM_VT_WHERE: return table(kWhere, -1);
    case TM_VT_NYDEFAULT: return table(kNyDefault, 9999);
    case TM_VT_LINK: return table(kLink, -1);
    case TM_VT_JOIN: return table(kJoin, 0);
    case TM_VT_FETCH: return table(kFetch, 0);
    case TM_VT_HANDLING: return table(kHandling, -1);
    }
    // With a count of 0 the searches never touch the null pairs.
    return {nullptr, 0, 0};
}

// Skips one operand: a quoted text with its quotes, else a run of non-blanks.
const char *skip_operand(const char *p)
{
    // A quote that is never closed takes in the rest of the text.
    if (*p == '\'' || *p == '"' || *p == '`') {
        const char *end = std::strchr(p + 1, *p);
        return end ? end + 1 : p + std::strlen(p);
    }
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

const char *skip_blanks(const char *p)
{
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

} // namespace

int tm_value_of(TmValueTable which, const char *text)
{
    Table t = lookup(which);
    if (text)
        for (int i = 0; i < t.count; i++)
            if (std::strcmp(t.pairs[i].text, text) == 0)
                return t.pairs[i].value;
    return t.unknown;
}

const char *tm_text_of(TmValueTable which, int value)
{
    Table t = lookup(which);
    for (int i = 0; i < t.count; i++)
        if (t.pairs[i].value == value)
            return t.pairs[i].text;
    return nullptr;
}

// For "'my id' cust_id join ", operand 1 is "'my id'" with its quotes, 2 is "cust_id" and 3 is
// "join" without the trailing blank. Results are cut to 255 characters.
bool tm_relation_operand(const char *relation, int n, std::string *out)
{
    if (!relation)
        return false;
    const char *p = skip_blanks(relation);
    for (int i = 1; i < n && *p; i++)
        p = skip_blanks(skip_operand(p));
    if (!*p)
        return false;
    // The operator is the rest of the text.
    const char *end = n >= 3 ? p + std::strlen(p) : skip_operand(p);
    while (n >= 3 && end > p && std::isspace(static_cast<unsigned char>(end[-1])))
        end--;
    out->assign(p, static_cast<std::size_t>(end - p));
    if (out->size() > 255)
        out->resize(255);
    return !out->empty();
}

int tm_relation_op(const char *relation)
{
    std::string op;
    if (!tm_relation_operand(relation, 3, &op))
        return -1;
    // The operand is not empty here, and its first letter alone decides.
    return op[0] == 'j' ? PV_REL_OP_JOIN : op[0] == 'l' ? PV_REL_OP_LOOKUP : -1;
}
