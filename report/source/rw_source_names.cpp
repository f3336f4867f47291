// The table of words and names of report lines. The attribute names are the report property
// names, except "report_reserve_lines", whose property name ends in a blank that a source line
// cannot hold.
#include "report/source/rw_source_names.h"

#include <cstring>

#include "report/tree/rw_tree.h"
#include "vnt/sm_rw.h"

namespace {

// One row serves both directions, from type to word for the printer and from word to type for the
// builder, so a new row teaches both at once.
struct ActionWord {
    int type;
    const char *word;
};
constexpr ActionWord kActionWords[] = {
    {RW_ACTION_PRINT, "print"},       {RW_ACTION_SUBREPORT, "subreport"}, {RW_ACTION_CALL, "call"},
    {RW_ACTION_CALL_STATUS, "call_status"}, {RW_ACTION_END_PAGE, "end_page"},
};

// The position is the string attribute's index and must agree with the index column of the
// builder's format rows.
constexpr const char *kFormatStrings[] = {"layout_lines", "layout_columns", "layout_leftmargin", "layout_feedlines",
                                          "page_size"};

// The position is the role's stored number: counter is 1 and total is 4. Reordering would change
// what existing lines and records mean.
constexpr const char *kRoles[] = {"plain", "counter", "copy", "history", "total"};

constexpr std::uint32_t bit(int n) { return 1u << n; }

} // namespace

// A detail of any variant but RW_DETAIL_VARIANT_DETAIL is called an instance; the printer adds a
// variant setting when it isn't a real instance either.
const char *rw_source_word(const RwNode *node, const char *entry_word)
{
    switch (node->node_kind) {
    case RW_NODE_REPORT: return "report";
    case RW_NODE_FORMAT: return "format";
    case RW_NODE_DETAIL:
        return rw_node_get_int(node, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL ? "detail" : "instance";
    case RW_NODE_GROUP: return "group";
    case RW_NODE_ACTION: {
        const char *word = rw_source_action_word(rw_node_get_int(node, RW_ATTR_ACTION_TYPE));
        return word ? word : "action";
    }
    default: return entry_word ? entry_word : "parameter";
    }
}

const char *rw_source_action_word(int type)
{
    for (const ActionWord &entry : kActionWords)
        if (entry.type == type)
            return entry.word;
    return nullptr;
}

// The match is exact, including case, and the word must not be null.
int rw_source_action_type(const char *word)
{
    for (const ActionWord &entry : kActionWords)
        if (std::strcmp(entry.word, word) == 0)
            return entry.type;
    return -1;
}

const char *rw_source_format_string(int index)
{
    return index >= 0 && index < 5 ? kFormatStrings[index] : "layout";
}

// Source kinds without a name of their own share sql_statement. They aren't confused on the way
// back, because the printer writes detail_type on each detail line.
const char *rw_source_detail_source_name(int type)
{
    switch (type) {
    case RW_SOURCE_CURSOR: return "cursor_and_using";
    case RW_SOURCE_TM: return "detail_root";
    default: return "sql_statement";
    }
}

// The three names set the same attribute, string 0 of the action, so the choice serves the reader
// of the line.
const char *rw_source_action_text_name(int type)
{
    switch (type) {
    case RW_ACTION_SUBREPORT: return "report_invocation";
    case RW_ACTION_CALL:
    case RW_ACTION_CALL_STATUS: return "function_call";
    default: return "area";
    }
}

// Each mask must cover the flags that the builder's table names for the kind. A group's bits 0, 5,
// 6 and 8 make 0x161.
std::uint32_t rw_source_named_flags(int kind)
{
    switch (kind) {
    case RW_NODE_FORMAT: return bit(0);
    case RW_NODE_DETAIL: return bit(0) | bit(1);
    case RW_NODE_GROUP: return bit(0) | bit(5) | bit(6) | bit(8);
    case RW_NODE_ACTION: return bit(11) | bit(13) | bit(14) | bit(16);
    default: return 0;
    }
}

std::uint32_t rw_source_derived_flags(const RwNode *node)
{
    if (node->node_kind != RW_NODE_ACTION)
        return 0;
    const char *text = rw_node_get_str(node, RW_ATTR_ACTION_TEXT);
    return text && std::strchr(text, ':') ? RW_ACTION_COLON_BIT : 0;
}

const char *rw_source_role_name(int role) { return role >= 0 && role < 5 ? kRoles[role] : nullptr; }

// The number of a name is its position, so copy gives 2.
int rw_source_role(const char *name)
{
    for (int role = 0; role < 5; role++)
        if (std::strcmp(kRoles[role], name) == 0)
            return role;
    return -1;
}
