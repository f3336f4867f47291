// report/nodes/ owns the report-structure node (rw_node.cpp): the record, its string, integer
// and flag attributes addressed by attribute code, its name, its description for messages; and
// the report screen's extension record that holds a screen's report tree (rw_screen_ext.cpp).
// Building trees, their stored form and walking them live with the tree's own code.
#pragma once

#include <cstdint>

#include "screen/objects/sm_screen.h"

enum RwNodeKind : int {
    RW_NODE_REPORT = 1,
    RW_NODE_FORMAT = 2,
    RW_NODE_DETAIL = 3,
    RW_NODE_GROUP = 4,
    RW_NODE_ACTION = 5,
    RW_NODE_NAME = 6, // a name entry: a report parameter or an included screen
};

// A report-structure node: a screen object of kind 9 (SM_OBJ_REPORT) whose head carries its
// edit list (record 1 its name) and its owner, the report screen. String attributes are owned
// copies; the counts are fixed by the node kind. Everything below the flags is the tree's: the
// lists a node heads and, for groups, what a run keeps while it breaks on them.
struct RwNode {
    SmObjHead head;
    std::uint16_t node_kind;
    std::uint16_t record_size;
    char *name;
    RwNode *next;
    std::uint16_t string_count;
    std::uint16_t int_count;
    char **strings;
    std::int32_t *integers;
    std::uint32_t flags;

    RwNode *formats;        // report: its formats
    RwNode *entries;        // report: its name entries (parameters)
    RwNode *header_actions; // format: page header; group: group header
    RwNode *footer_actions; // format: page footer; group: group footer
    RwNode *details;        // format: its details and instances
    RwNode *main_detail;    // format: its first Detail
    RwNode *actions;        // detail: the actions run for every row
    RwNode *groups;         // detail: its groups
    RwNode *previous_group; // group: the group before it in its list
    RwNode *owning_detail;  // group: the Detail it breaks
    int run_flags;          // group, during a run
    int header_row;
    void *break_field;
    char *last_value; // owned
    std::uint32_t break_context;
};

// Attribute codes: the node kind in bits 0-7, the storage class in bits 8-15 (0 string, 1
// integer, 2 flag bit), the string or integer index, or the bit number, in bits 16-31. Code 0
// stands for all attributes in rw_node_copy_attrs.
using RwAttrCode = std::int32_t;
enum : int { RW_ATTR_STRING = 0, RW_ATTR_INT = 1, RW_ATTR_FLAG = 2 };
constexpr RwAttrCode rw_attr(int kind, int storage, int index)
{
    return static_cast<RwAttrCode>((static_cast<std::uint32_t>(index) << 16) | (static_cast<std::uint32_t>(storage) << 8) |
                                   static_cast<std::uint32_t>(kind));
}
constexpr int rw_attr_kind(RwAttrCode code) { return code & 0xff; }
constexpr int rw_attr_storage(RwAttrCode code) { return (code >> 8) & 0xff; }
constexpr int rw_attr_index(RwAttrCode code) { return static_cast<int>(static_cast<std::uint32_t>(code) >> 16); }

// Attributes of the node kinds.
enum : int {
    // detail: integer 0 the variant, integer 1 the source kind
    RW_DETAIL_VARIANT_DETAIL = 4,
    RW_DETAIL_VARIANT_INSTANCE = 5,
    RW_SOURCE_SQL = 15,
    RW_SOURCE_CURSOR = 16,
    RW_SOURCE_RECEIVE = 17,
    RW_SOURCE_TM = 27,
    RW_SOURCE_FUNCTION = 31,
    // action: integer 0 the action type
    RW_ACTION_PRINT = 20,
    RW_ACTION_SUBREPORT = 21,
    RW_ACTION_CALL = 22,
    RW_ACTION_CALL_STATUS = 23,
    RW_ACTION_END_PAGE = 26,
};
constexpr RwAttrCode RW_ATTR_DETAIL_SOURCE = rw_attr(RW_NODE_DETAIL, RW_ATTR_STRING, 0);
constexpr RwAttrCode RW_ATTR_DETAIL_VARIANT = rw_attr(RW_NODE_DETAIL, RW_ATTR_INT, 0);
constexpr RwAttrCode RW_ATTR_DETAIL_TYPE = rw_attr(RW_NODE_DETAIL, RW_ATTR_INT, 1);
constexpr RwAttrCode RW_ATTR_GROUP_BREAK_ON = rw_attr(RW_NODE_GROUP, RW_ATTR_STRING, 0);
constexpr RwAttrCode RW_ATTR_ACTION_TEXT = rw_attr(RW_NODE_ACTION, RW_ATTR_STRING, 0);
constexpr RwAttrCode RW_ATTR_ACTION_TYPE = rw_attr(RW_NODE_ACTION, RW_ATTR_INT, 0);

// A new node of the kind with its attribute arrays, owned by the screen (may be null); null for
// an unknown kind or when memory runs out.
RwNode *rw_node_new(int kind, SmScreen *owner);
// Frees one node with its attributes, name, edit list and object ids (not the lists it heads).
void rw_node_free(RwNode *node);
// A copy of one node (kind, name, attributes, flags, edit list), unlinked; null on failure.
RwNode *rw_node_copy(const RwNode *node, SmScreen *owner);
// Sets the node's name (null or empty clears it) and its edit record 1 alike; 0, or -1 when
// memory runs out (the name is unchanged).
int rw_node_set_name(RwNode *node, const char *name);

// Attribute access. get_int: a flag code answers 1 or 0 (0 for a null node), others the integer
// at the index (the caller passes codes of the node's kind). get_str: the string, null for a
// null node. set_str and set_int answer 0, or 1 when the node is null, its kind is not the
// code's, the class or index does not fit.
int rw_node_get_int(const RwNode *node, RwAttrCode code);
const char *rw_node_get_str(const RwNode *node, RwAttrCode code);
int rw_node_set_str(RwNode *node, RwAttrCode code, const char *text);
int rw_node_set_int(RwNode *node, RwAttrCode code, int value);
// Copies every attribute (code 0) or the one attribute the code names; 1 when a node is null,
// the kinds differ or the code fits nothing, else 0.
int rw_node_copy_attrs(const RwNode *from, RwNode *to, RwAttrCode code);

// The node's kind name ("Report", "Detail", "Print", ...) and its description: the long form
// "kind: name" (or the qualifier and source when unnamed, else "<Unnamed>"), the short form
// the qualifier or the kind name; "Unknown" for name entries. A new text (sm_ffree), or null.
const char *rw_node_kind_name(const RwNode *node);
char *rw_node_describe(const RwNode *node, int long_form);
// What widget_type answers for the node (200 report ... 209 end page); 0 for a name entry.
int rw_node_class(const RwNode *node);

// The report screen's extension record (type 17).
struct RwScreenExt {
    ExtRecord ext;
    RwNode *tree;       // the first report node
    RwNode *inclusions; // name entries of the included report screens
    int page_unit;      // -1 none, 0 inches, 1 millimetres
    double scale_x;     // device pixels per twip, 0 until asked for
    double scale_y;
    int page_width; // twips
    int page_height;
    int open_flags;
    void *picture_cache;
};

// The screen's extension record, or null.
RwScreenExt *rw_screen_ext(SmScreen *screen);
// The screen's report tree; null when it carries none.
RwNode *rw_screen_tree(SmScreen *screen);
