// Report-structure nodes: the record, its attributes and its description. A node is a screen
// object (kind 9) so that object ids, names and edit records work on it as on any object of its
// screen; its attributes are fixed arrays whose sizes depend on the node kind.
#include "report/nodes/rw_node.h"

#include <cstring>
#include <string>

#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rw.h"

namespace {

// Creates, copies, changes and labels report nodes, whose attributes live in a string array, an
// integer array and one word of flags. An attribute code gives its storage, index and node kind
// through the rw_attr helpers, and the fits functions check it against the node before an array or
// bit is touched. Setters replace a string only after its copy exists, so running out of memory
// leaves the old value in place. rw_node_copy is built from rw_node_new and rw_node_copy_attrs and
// drops a partial result through rw_node_free. The labels of rw_node_describe rest on the getters
// and on rw_node_kind_name.
constexpr int kNameKey = 1;

// Gives the array lengths that rw_node_new allocates for a kind. The largest string count is 5,
// and rw_node_copy_attrs has room for 8, so a kind with more strings needs a change there too.
struct KindShape {
    int strings;
    int integers;
};

// Strings and integers of each node kind (index = kind).
constexpr KindShape kShapes[] = {
    {0, 0}, // none
    {0, 0}, // report
    {5, 2}, // format: layout lines, columns, left margin, feed lines, page size; fixed length, orientation
    {3, 2}, // detail: source text, bundle, pre-break calls; variant, source kind
    {2, 1}, // group: break field, custom space; repeat
    {3, 3}, // action: call text, indent, reserve lines; type, justification, placement
    {0, 0}, // name entry
};

// rw_node_new indexes kShapes with whatever passes here, so a new kind needs its row in the table
// as well as a place in this range.
bool known_kind(int kind) { return kind >= RW_NODE_REPORT && kind <= RW_NODE_NAME; }

// The test on the array pointer covers kinds that have no strings, and the count keeps the index
// inside the allocation.
bool fits_string(const RwNode *node, RwAttrCode code)
{
    return code >= 0 && rw_attr_storage(code) == RW_ATTR_STRING && node->strings &&
           rw_attr_index(code) < node->string_count;
}

bool fits_int(const RwNode *node, RwAttrCode code)
{
    return code >= 0 && rw_attr_storage(code) == RW_ATTR_INT && node->integers && rw_attr_index(code) < node->int_count;
}

// Flags have no per-kind count, only the 32 bits of the word; shifting by 32 or more would be
// undefined.
bool fits_flag(RwAttrCode code) { return code >= 0 && rw_attr_storage(code) == RW_ATTR_FLAG && rw_attr_index(code) < 32; }

// Index 3 gives 8. The code must have passed fits_flag first.
std::uint32_t bit_of(RwAttrCode code) { return 1u << rw_attr_index(code); }

// A copy of text; null text gives null. false when memory ran out.
bool copy_text(const char *text, char **out)
{
    *out = nullptr;
    if (!text)
        return true;
    *out = sm_strdup(text);
    return *out != nullptr;
}

// The trailing space lets the source text be appended directly. Any source not listed is labelled
// as SQL.
const char *source_label(int source)
{
    switch (source) {
    case RW_SOURCE_CURSOR: return "Cursor ";
    case RW_SOURCE_RECEIVE: return "Receive ";
    case RW_SOURCE_TM: return "TM ";
    case RW_SOURCE_FUNCTION: return "Function ";
    default: return "SQL ";
    }
}

char *new_text(const std::string &text)
{
    return sm_strdup(text.c_str());
}

} // namespace

RwNode *rw_node_new(int kind, SmScreen *owner)
{
    if (!known_kind(kind))
        return nullptr;
    // Zeroed memory leaves every pointer null, which lets rw_node_free take a node that is only
    // partly built.
    auto *node = static_cast<RwNode *>(sm_zalloc(sizeof(RwNode)));
    if (!node)
        return nullptr;
    node->head.kind = SM_OBJ_REPORT;
    node->head.owner = owner;
    node->node_kind = static_cast<std::uint16_t>(kind);
    node->record_size = static_cast<std::uint16_t>(sizeof(RwNode));
    const KindShape shape = kShapes[kind];
    if (shape.strings > 0)
        node->strings = static_cast<char **>(sm_zalloc(sizeof(char *) * static_cast<std::size_t>(shape.strings)));
    if (shape.integers > 0)
        node->integers =
            static_cast<std::int32_t *>(sm_zalloc(sizeof(std::int32_t) * static_cast<std::size_t>(shape.integers)));
    // A null array is an error only if the kind asked for one; a report node rightly has neither.
    if ((shape.strings > 0 && !node->strings) || (shape.integers > 0 && !node->integers)) {
        rw_node_free(node);
        return nullptr;
    }
    // The counts are set only once both arrays exist, so a count above zero always has an array
    // behind it.
    node->string_count = static_cast<std::uint16_t>(shape.strings);
    node->int_count = static_cast<std::uint16_t>(shape.integers);
    return node;
}

void rw_node_free(RwNode *node)
{
    if (!node)
        return;
    // Attachments and the extension chain hang on the record, so they go before it is freed.
    obj_release_attachments(node);
    ext_free_chain(&node->head.ext);
    for (int i = 0; node->strings && i < node->string_count; i++)
        sm_ffree(node->strings[i]);
    sm_ffree(node->strings);
    sm_ffree(node->integers);
    sm_ffree(node->name);
    sm_ffree(node->last_value);
    sm_ffree(node);
}

RwNode *rw_node_copy(const RwNode *node, SmScreen *owner)
{
    if (!node)
        return nullptr;
    RwNode *copy = rw_node_new(node->node_kind, owner);
    if (!copy)
        return nullptr;
    const unsigned char *run = edit_list_data(node->head.ext);
    const long length = edit_run_length(run);
    // The steps run in order and stop at the first failure. The name goes straight into the field,
    // without rw_node_set_name, so no edit entry is made for it here. last_value is not carried
    // over.
    bool done = (length <= 1 || edit_list_attach(copy, run, length) == 0) && rw_node_copy_attrs(node, copy, 0) == 0 &&
                copy_text(node->name, &copy->name);
    if (!done) {
        rw_node_free(copy);
        return nullptr;
    }
    copy->flags = node->flags;
    return copy;
}

// The name is held twice, in the edit entry under kNameKey and in the node's own field, and both
// change together here. A null or empty name clears them, leaving the field null.
int rw_node_set_name(RwNode *node, const char *name)
{
    if (!node)
        return -1;
    char *copy = nullptr;
    if (name && *name && !copy_text(name, &copy))
        return -1;
    const int stored = copy ? edit_set_str(node, kNameKey, copy) : edit_put(node, kNameKey, -1, 0, nullptr, 0);
    if (stored < 0) {
        sm_ffree(copy);
        return -1;
    }
    // The old name is released only after the edit entry is stored, so a failure keeps the field
    // as it was. The argument may be the node's present name, since it was copied before this
    // point.
    sm_ffree(node->name);
    node->name = copy;
    return 0;
}

int rw_node_get_int(const RwNode *node, RwAttrCode code)
{
    if (!node)
        return 0;
    // A flag reads as exactly 0 or 1, whatever its bit position.
    if (fits_flag(code))
        return (node->flags & bit_of(code)) ? 1 : 0;
    // Codes of another kind or beyond the node's integers read as 0: they come from property
    // ids and stored files.
    if (fits_int(node, code))
        return node->integers[rw_attr_index(code)];
    return 0;
}

// The text still belongs to the node: the caller must not free it, and it is valid only until the
// attribute is replaced or the node freed. Null stands for an unset text as well as for a code
// that does not fit.
const char *rw_node_get_str(const RwNode *node, RwAttrCode code)
{
    if (!node || !fits_string(node, code))
        return nullptr;
    return node->strings[rw_attr_index(code)];
}

int rw_node_set_str(RwNode *node, RwAttrCode code, const char *text)
{
    // The kind is compared as well as the index, because an index alone could hit another
    // attribute: a group has two strings and would otherwise accept an action's string 1.
    if (!node || rw_attr_kind(code) != node->node_kind || !fits_string(node, code))
        return 1;
    char *copy = nullptr;
    // Copying before the old text is freed allows text to be the node's own current value. Null
    // text empties the attribute.
    if (!copy_text(text, &copy))
        return 1;
    char *&slot = node->strings[rw_attr_index(code)];
    sm_ffree(slot);
    slot = copy;
    return 0;
}

int rw_node_set_int(RwNode *node, RwAttrCode code, int value)
{
    if (!node || rw_attr_kind(code) != node->node_kind)
        return 1;
    if (fits_int(node, code)) {
        node->integers[rw_attr_index(code)] = value;
        return 0;
    }
    if (fits_flag(code)) {
        // Any value other than zero sets the bit, so a flag stored as 5 reads back as 1.
        if (value)
            node->flags |= bit_of(code);
        else
            node->flags &= ~bit_of(code);
        return 0;
    }
    return 1;
}

// Code 0 copies every string, integer and flag; another code copies just that attribute. Both
// nodes must be of one kind, so that an index means the same in each.
int rw_node_copy_attrs(const RwNode *from, RwNode *to, RwAttrCode code)
{
    if (!from || !to || from->node_kind != to->node_kind)
        return 1;
    if (from == to)
        return 0;
    if (code == 0) {
        // The strings are copied first, so that a failure leaves the target as it was.
        const int count = from->string_count < to->string_count ? from->string_count : to->string_count;
        char *copies[8] = {};
        for (int i = 0; i < count && i < 8; i++)
            if (!copy_text(from->strings[i], &copies[i])) {
                // Slots not reached yet are null from the initialiser, so the whole array can be
                // released without tracking how far the loop came.
                for (char *copy : copies)
                    sm_ffree(copy);
                return 1;
            }
        for (int i = 0; i < count && i < 8; i++) {
            sm_ffree(to->strings[i]);
            to->strings[i] = copies[i];
        }
        for (int i = 0; i < from->int_count && i < to->int_count; i++)
            to->integers[i] = from->integers[i];
        to->flags = from->flags;
        return 0;
    }
    if (fits_flag(code)) {
        // Only the chosen bit is taken over. With target flags 6, source flags 8 and index 3, (6 &
        // ~8) | (8 & 8) gives 14.
        to->flags = (to->flags & ~bit_of(code)) | (from->flags & bit_of(code));
        return 0;
    }
    if (fits_int(from, code) && fits_int(to, code)) {
        to->integers[rw_attr_index(code)] = from->integers[rw_attr_index(code)];
        return 0;
    }
    if (fits_string(from, code) && fits_string(to, code)) {
        char *copy = nullptr;
        if (!copy_text(from->strings[rw_attr_index(code)], &copy))
            return 1;
        char *&slot = to->strings[rw_attr_index(code)];
        sm_ffree(slot);
        slot = copy;
        return 0;
    }
    return 1;
}

// Returns fixed text that must not be freed, unlike the result of rw_node_describe.
const char *rw_node_kind_name(const RwNode *node)
{
    if (!node)
        return "Unknown";
    switch (node->node_kind) {
    case RW_NODE_REPORT: return "Report";
    case RW_NODE_FORMAT: return "Format";
    case RW_NODE_DETAIL:
        return rw_node_get_int(node, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL ? "Detail" : "Instance";
    case RW_NODE_GROUP: return "Group";
    case RW_NODE_ACTION:
        switch (rw_node_get_int(node, RW_ATTR_ACTION_TYPE)) {
        case RW_ACTION_PRINT: return "Print";
        case RW_ACTION_SUBREPORT: return "Subreport";
        case RW_ACTION_CALL:
        case RW_ACTION_CALL_STATUS: return "Call";
        case RW_ACTION_END_PAGE: return "End Page";
        default: return "Action";
        }
    default: return "Unknown";
    }
}

char *rw_node_describe(const RwNode *node, int long_form)
{
    // Name entries have a shape in the table but no description. This text is allocated too, so
    // the caller frees every result alike.
    if (!node || node->node_kind == RW_NODE_NAME || !known_kind(node->node_kind))
        return new_text("Unknown");
    // The qualifier and its extra text: what tells this node from its siblings.
    std::string qualifier;
    std::string extra;
    switch (node->node_kind) {
    case RW_NODE_REPORT:
        if (node->name)
            qualifier = node->name;
        break;
    case RW_NODE_DETAIL: {
        // The label is never empty, so a detail node without source text still has a qualifier and
        // its short form does not fall back to the kind.
        qualifier = source_label(rw_node_get_int(node, RW_ATTR_DETAIL_TYPE));
        const char *source = rw_node_get_str(node, RW_ATTR_DETAIL_SOURCE);
        extra = source ? source : "";
        break;
    }
    case RW_NODE_GROUP:
        if (const char *field = rw_node_get_str(node, RW_ATTR_GROUP_BREAK_ON))
            qualifier = field;
        break;
    case RW_NODE_ACTION:
        if (const char *text = rw_node_get_str(node, RW_ATTR_ACTION_TEXT))
            qualifier = text;
        break;
    default: break;
    }
    const std::string kind = rw_node_kind_name(node);
    // The short form uses the node's name only for a report. A detail with SQL source "getcust"
    // gives "SQL getcust", and a group without a break field gives just "Group".
    if (!long_form)
        return new_text(qualifier.empty() ? kind : qualifier + extra);
    // In the long form a name wins over the qualifier: the same detail named "d1" gives "Detail:
    // d1", and unnamed it gives "Detail: SQL getcust".
    if (node->name && *node->name)
        return new_text(kind + ": " + node->name);
    if (!qualifier.empty() || !extra.empty())
        return new_text(kind + ": " + qualifier + extra);
    return new_text(kind + ": <Unnamed>");
}

int rw_node_class(const RwNode *node)
{
    if (!node)
        return 0;
    switch (node->node_kind) {
    case RW_NODE_REPORT: return PV_REPORT;
    case RW_NODE_FORMAT: return PV_PAGE_FORMAT;
    case RW_NODE_DETAIL:
        return rw_node_get_int(node, RW_ATTR_DETAIL_VARIANT) == RW_DETAIL_VARIANT_DETAIL ? PV_DETAIL : PV_INSTANCE;
    case RW_NODE_GROUP: return PV_REPORT_GROUP;
    case RW_NODE_ACTION:
        switch (rw_node_get_int(node, RW_ATTR_ACTION_TYPE)) {
        case RW_ACTION_PRINT: return PV_PRINT;
        case RW_ACTION_SUBREPORT: return PV_SUBREPORT;
        case RW_ACTION_END_PAGE: return PV_END_PAGE;
        // Both call types end up here, and so does any unlisted action type, which
        // rw_node_kind_name labels "Action".
        default: return PV_CALL;
        }
    default: return 0;
    }
}
