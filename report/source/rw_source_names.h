// The words and names the report lines of screen sources use, shared by the printer and the
// builder so that both read the same table.
#pragma once

#include <cstdint>

#include "report/nodes/rw_node.h"

// The word of a node's line: "report", "format", "detail" (variant 4) or "instance", "group",
// the action's word ("action" for a type without one), and entry_word for a name entry.
const char *rw_source_word(const RwNode *node, const char *entry_word);
// The word of an action type ("print", "subreport", "call", "call_status", "end_page"), null
// for another type; and the type of a word, -1 for a word that is none.
const char *rw_source_action_word(int type);
int rw_source_action_type(const char *word);
// The name of a format's string attribute i.
const char *rw_source_format_string(int index);
// The name under which a detail of the source kind keeps its source text: "cursor_and_using"
// (16), "detail_root" (27), else "sql_statement".
const char *rw_source_detail_source_name(int type);
// The name of an action's call text by its type: "report_invocation" (21), "function_call" (22,
// 23), else "area".
const char *rw_source_action_text_name(int type);
// The flag bits a kind's names stand for, and the bits that follow from the attributes (the
// colon bit of an action whose call text holds a colon).
std::uint32_t rw_source_named_flags(int kind);
std::uint32_t rw_source_derived_flags(const RwNode *node);
// Role names of placement lines (plain, counter, copy, history, total): the name of a role
// (null for a number without one) and the role of a name (-1 for none).
const char *rw_source_role_name(int role);
int rw_source_role(const char *name);
