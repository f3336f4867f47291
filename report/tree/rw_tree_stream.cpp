// The stored form of a report-structure tree: the item builders that read a stream into nodes,
// and the emitter that writes a tree back item by item.
//
// The stream comes from screen files, so every item is checked before it is used: a header or
// payload that runs past the data, an item kind or attribute class that means nothing, and a
// group, name entry or action with nothing to hang on fail the read; whatever was built by then
// is freed, so a bad stream leaves nothing behind. Every node is linked where it belongs as soon
// as it is made, which is what lets one free of the root (and of the pending groups) release a
// partly built tree.
#include "report/tree/rw_tree.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "screen/objects/edit_list.h"

namespace {

constexpr std::size_t kItemHead = 10;
constexpr std::size_t kItemPayloadMax = 0xffff;

struct Item {
    int kind;
    int small;
    std::uint32_t value;
    const unsigned char *payload;
    std::size_t length;
};

unsigned get16(const unsigned char *p) { return static_cast<unsigned>((p[0] << 8) | p[1]); }
std::uint32_t get32(const unsigned char *p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// A payload as text: up to its first NUL, never past its length; null for an empty payload.
bool payload_text(const Item &item, std::string &text)
{
    if (item.length == 0)
        return false;
    const void *end = std::memchr(item.payload, 0, item.length);
    const std::size_t size =
        end ? static_cast<std::size_t>(static_cast<const unsigned char *>(end) - item.payload) : item.length;
    text.assign(reinterpret_cast<const char *>(item.payload), size);
    return true;
}

// What the builders hold while items come in.
struct Builder {
    SmScreen *owner = nullptr;
    RwNode *root = nullptr;
    RwNode *report = nullptr;
    RwNode *format = nullptr;
    RwNode *pending = nullptr; // format-level groups waiting for the format's details
    RwNode *pending_tail = nullptr;
    RwNode *group = nullptr;      // the last group of the current detail (or of a group root)
    RwNode *last_group = nullptr; // the last group built of either kind: slots 2 and 3 fill it
    RwNode *entry = nullptr;
    RwNode *detail = nullptr;
    RwNode *action = nullptr;
    RwNode **slot = nullptr; // the action list the next action starts
    RwNode *last = nullptr;  // edit items go to it

    void clear_current()
    {
        format = group = last_group = entry = detail = action = last = nullptr;
        slot = nullptr;
    }
};

RwNode *last_of(RwNode *list)
{
    while (list && list->next)
        list = list->next;
    return list;
}

// Links a node after `after` (when given), else at the end of the list at `head`.
void link_after(RwNode *node, RwNode *after, RwNode **head)
{
    if (after) {
        node->next = after->next;
        after->next = node;
        return;
    }
    if (RwNode *tail = last_of(*head))
        tail->next = node;
    else
        *head = node;
}

// A root list of the kind: the node becomes the root or joins the root's list; false when the
// root is a list of another kind.
bool link_root(Builder &b, RwNode *node, RwNode *after)
{
    if (!b.root) {
        b.root = node;
        return true;
    }
    if (b.root->node_kind != node->node_kind)
        return false;
    link_after(node, after, &b.root);
    return true;
}

// A new node of the kind with the item's flag word; its name comes once it is linked.
RwNode *new_node(Builder &b, int kind, const Item &item)
{
    RwNode *node = rw_node_new(kind, b.owner);
    if (node)
        node->flags = item.value;
    return node;
}

bool name_node(RwNode *node, const Item &item)
{
    std::string name;
    if (!payload_text(item, name) || name.empty())
        return true;
    return rw_node_set_name(node, name.c_str()) == 0;
}

// The format-level groups go to every Detail of the format that ends: a copy each, before the
// detail's own groups (they break outside them).
bool finish_pending(Builder &b)
{
    if (!b.pending || !b.format)
        return true;
    for (RwNode *detail = b.format->details; detail; detail = detail->next) {
        if (rw_node_get_int(detail, RW_ATTR_DETAIL_VARIANT) != RW_DETAIL_VARIANT_DETAIL)
            continue;
        RwNode *copy = rw_tree_copy(b.pending, b.owner);
        if (!copy)
            return false;
        last_of(copy)->next = detail->groups;
        detail->groups = copy;
    }
    return true;
}

// Whether the node is in the list or under one of its nodes.
bool holds(const RwNode *list, const RwNode *node)
{
    for (const RwNode *n = list; n; n = n->next) {
        if (n == node)
            return true;
        for (const RwNode *child : {n->formats, n->entries, n->header_actions, n->footer_actions,
                                    n->details, n->actions, n->groups})
            if (holds(child, node))
                return true;
    }
    return false;
}

// Before a list is freed, the builder lets go of whatever points into it: a later edit or
// action item must not reach a freed node.
void forget(Builder &b, const RwNode *list)
{
    if (holds(list, b.last))
        b.last = nullptr;
    if (holds(list, b.last_group))
        b.last_group = nullptr;
    if (holds(list, b.action))
        b.action = nullptr;
    for (const RwNode *n = list; n; n = n->next)
        if (b.slot == &n->header_actions || b.slot == &n->footer_actions || b.slot == &n->actions) {
            b.slot = nullptr;
            b.action = nullptr;
        }
}

void drop_pending(Builder &b)
{
    forget(b, b.pending);
    rw_tree_free(b.pending);
    b.pending = b.pending_tail = nullptr;
}

bool build_report(Builder &b, const Item &item)
{
    if (!finish_pending(b))
        return false;
    drop_pending(b);
    RwNode *node = new_node(b, RW_NODE_REPORT, item);
    if (!node)
        return false;
    bool linked = b.report ? (link_after(node, b.report, &b.root), true) : link_root(b, node, last_of(b.root));
    if (!linked) {
        rw_node_free(node);
        return false;
    }
    b.clear_current();
    b.report = node;
    b.last = node;
    return name_node(node, item);
}

bool build_name(Builder &b, const Item &item)
{
    RwNode *node = new_node(b, RW_NODE_NAME, item);
    if (!node)
        return false;
    bool linked = true;
    if (b.report)
        link_after(node, b.entry, &b.report->entries);
    else
        linked = link_root(b, node, b.entry ? b.entry : last_of(b.root));
    if (!linked) {
        rw_node_free(node);
        return false;
    }
    b.entry = node;
    b.last = node;
    return name_node(node, item);
}

// A new format after the current one. It takes the integer and string attributes of the format
// before it; its flag word is its own (the item's), and the earlier format keeps its own too.
RwNode *make_format(Builder &b, const Item &item, bool copy_lists)
{
    RwNode *node = new_node(b, RW_NODE_FORMAT, item);
    if (!node)
        return nullptr;
    bool linked = true;
    if (b.format)
        link_after(node, b.format, &b.format);
    else if (b.report)
        link_after(node, nullptr, &b.report->formats);
    else
        linked = link_root(b, node, last_of(b.root));
    if (!linked) {
        rw_node_free(node);
        return nullptr;
    }
    RwNode *previous = b.format;
    if (previous) {
        const std::uint32_t own = node->flags;
        if (rw_node_copy_attrs(previous, node, 0) != 0)
            return nullptr;
        node->flags = own;
        if (copy_lists) {
            node->header_actions = rw_tree_copy(previous->header_actions, b.owner);
            node->footer_actions = rw_tree_copy(previous->footer_actions, b.owner);
            if ((previous->header_actions && !node->header_actions) ||
                (previous->footer_actions && !node->footer_actions))
                return nullptr;
        }
    }
    b.format = node;
    b.detail = b.group = b.action = nullptr;
    b.slot = nullptr;
    b.last = node;
    return node;
}

bool build_format(Builder &b, const Item &item)
{
    if (item.small > 3 || !finish_pending(b))
        return false;
    if (item.small <= 1)
        drop_pending(b);
    if (item.small == 1)
        return true;
    RwNode *node = make_format(b, item, item.small == 3);
    return node && name_node(node, item);
}

bool build_detail(Builder &b, const Item &item)
{
    // Details straight under a report get a format of their own.
    if (!b.detail && !b.format && b.root && b.root->node_kind != RW_NODE_DETAIL) {
        Item implicit{RW_STREAM_FORMAT, 2, 0, nullptr, 0};
        if (!make_format(b, implicit, false))
            return false;
    }
    RwNode *node = new_node(b, RW_NODE_DETAIL, item);
    if (!node)
        return false;
    node->integers[0] = static_cast<std::int16_t>(item.small);
    bool linked = true;
    if (b.detail)
        link_after(node, b.detail, &b.detail);
    else if (b.format)
        link_after(node, nullptr, &b.format->details);
    else
        linked = link_root(b, node, last_of(b.root));
    if (!linked) {
        rw_node_free(node);
        return false;
    }
    b.detail = node;
    b.group = b.action = nullptr;
    b.slot = &node->actions;
    b.last = node;
    return name_node(node, item);
}

bool build_group(Builder &b, const Item &item)
{
    RwNode *node = new_node(b, RW_NODE_GROUP, item);
    if (!node)
        return false;
    bool linked = true;
    if (b.detail)
        link_after(node, b.group ? b.group : last_of(b.detail->groups), &b.detail->groups);
    else
        linked = link_root(b, node, b.group ? b.group : last_of(b.root));
    if (!linked) {
        rw_node_free(node);
        return false;
    }
    b.group = b.last_group = node;
    b.last = node;
    return name_node(node, item);
}

bool build_format_group(Builder &b, const Item &item)
{
    RwNode *node = new_node(b, RW_NODE_GROUP, item);
    if (!node)
        return false;
    link_after(node, b.pending_tail, &b.pending);
    b.pending_tail = b.last_group = node;
    b.last = node;
    return name_node(node, item);
}

bool build_slot(Builder &b, const Item &item)
{
    RwNode **slot = nullptr;
    switch (item.small) {
    case RW_SLOT_PAGE_HEADER: slot = b.format ? &b.format->header_actions : nullptr; break;
    case RW_SLOT_PAGE_FOOTER: slot = b.format ? &b.format->footer_actions : nullptr; break;
    case RW_SLOT_GROUP_HEADER: slot = b.last_group ? &b.last_group->header_actions : nullptr; break;
    case RW_SLOT_GROUP_FOOTER: slot = b.last_group ? &b.last_group->footer_actions : nullptr; break;
    default: return false;
    }
    if (!slot)
        return false;
    forget(b, *slot);
    rw_tree_free(*slot);
    *slot = nullptr;
    b.slot = slot;
    b.action = nullptr;
    return true;
}

bool build_action(Builder &b, const Item &item)
{
    RwNode *node = new_node(b, RW_NODE_ACTION, item);
    if (!node)
        return false;
    node->integers[0] = static_cast<std::int16_t>(item.small);
    bool linked = true;
    if (b.action)
        link_after(node, b.action, &b.action);
    else if (b.slot)
        link_after(node, nullptr, b.slot);
    else
        linked = link_root(b, node, last_of(b.root));
    if (!linked) {
        rw_node_free(node);
        return false;
    }
    b.action = node;
    b.last = node;
    return name_node(node, item);
}

bool build_attribute(Builder &b, const Item &item)
{
    const RwAttrCode code = static_cast<RwAttrCode>(item.value);
    const int storage = rw_attr_storage(code);
    if (storage > RW_ATTR_FLAG)
        return false;
    RwNode *node = nullptr;
    switch (rw_attr_kind(code)) {
    case RW_NODE_REPORT: node = b.report; break;
    case RW_NODE_FORMAT: node = b.format; break;
    case RW_NODE_DETAIL: node = b.detail; break;
    case RW_NODE_GROUP: node = b.last_group; break;
    case RW_NODE_ACTION: node = b.action; break;
    default: break;
    }
    if (!node)
        return true; // an attribute of no current node means nothing
    // An index the node does not have is passed over: the node keeps what it has.
    if (storage == RW_ATTR_STRING) {
        std::string text;
        const bool has_text = payload_text(item, text);
        rw_node_set_str(node, code, has_text ? text.c_str() : nullptr);
        if (code == RW_ATTR_ACTION_TEXT && has_text && text.find(':') != std::string::npos)
            node->flags |= RW_ACTION_COLON_BIT;
        return true;
    }
    rw_node_set_int(node, code, static_cast<std::int16_t>(item.small));
    return true;
}

// The leading records of the key in the payload become the node's records of that key; an empty
// payload deletes them. The records after them (the rest of the node's list when written) are
// not the key's.
bool build_edits(Builder &b, const Item &item)
{
    const std::uint32_t key = item.value;
    if (key == 0 || key > 255)
        return false;
    if (!b.last || key == 1)
        return true; // the name comes with the node item
    std::vector<unsigned char> run;
    const unsigned char *p = item.payload;
    const int head = edit_head_length(static_cast<int>(key));
    std::size_t at = 0;
    while (at < item.length && p[at] != 0) {
        const std::size_t length = p[at];
        if (length < static_cast<std::size_t>(head) || at + length > item.length)
            return false;
        if (p[at + 1] != key)
            break;
        run.insert(run.end(), p + at, p + at + length);
        at += length;
    }
    return edit_write(b.last, static_cast<int>(key), -1, 0, run.empty() ? nullptr : run.data(),
                      static_cast<long>(run.size())) == EDIT_OK;
}

bool build(Builder &b, const Item &item)
{
    switch (item.kind) {
    case RW_STREAM_NOTHING: return true;
    case RW_STREAM_REPORT: return build_report(b, item);
    case RW_STREAM_NAME: return (b.report || !b.root || b.root->node_kind == RW_NODE_NAME) && build_name(b, item);
    case RW_STREAM_FORMAT: return build_format(b, item);
    case RW_STREAM_GROUP: return (b.detail || !b.root || b.root->node_kind == RW_NODE_GROUP) && build_group(b, item);
    case RW_STREAM_DETAIL: return build_detail(b, item);
    case RW_STREAM_SLOT: return build_slot(b, item);
    case RW_STREAM_ACTION: return build_action(b, item);
    case RW_STREAM_ATTRIBUTE: return build_attribute(b, item);
    case RW_STREAM_EDITS: return build_edits(b, item);
    case RW_STREAM_FORMAT_GROUP: return build_format_group(b, item);
    default: return false;
    }
}

// Reads items into the builders: 1 at the end of the stream (or, for the inclusion list, at the
// first item of another kind), -1 on a bad item.
int read_items(Builder &b, RwItemStream &stream, bool inclusions_only)
{
    const std::vector<unsigned char> &bytes = stream.bytes;
    while (stream.at < bytes.size()) {
        const std::size_t left = bytes.size() - stream.at;
        if (left < kItemHead)
            return -1;
        const unsigned char *p = bytes.data() + stream.at;
        Item item{static_cast<int>(get16(p)), static_cast<int>(get16(p + 2)), get32(p + 4), p + kItemHead, get16(p + 8)};
        if (item.length > left - kItemHead)
            return -1;
        if (inclusions_only && item.kind != RW_STREAM_NAME && item.kind != RW_STREAM_EDITS)
            return 1;
        if (!build(b, item))
            return -1;
        stream.at += kItemHead + item.length;
    }
    return 1;
}

int read_tree(RwNode **list, RwItemStream *stream, bool inclusions_only)
{
    *list = nullptr;
    Builder b;
    b.owner = stream->owner;
    int result = read_items(b, *stream, inclusions_only);
    if (result > 0 && !finish_pending(b))
        result = -1;
    drop_pending(b);
    if (result < 0) {
        rw_tree_free(b.root);
        return -1;
    }
    rw_tree_link(b.root);
    *list = b.root;
    return 1;
}

// Writing -----------------------------------------------------------------------------------------

void put16(std::vector<unsigned char> &out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

bool put_item(std::vector<unsigned char> &out, int kind, unsigned small, std::uint32_t value,
              const unsigned char *payload, std::size_t length)
{
    if (length > kItemPayloadMax)
        return false;
    put16(out, static_cast<unsigned>(kind));
    put16(out, small & 0xffff);
    put16(out, value >> 16);
    put16(out, value & 0xffff);
    put16(out, static_cast<unsigned>(length));
    if (length)
        out.insert(out.end(), payload, payload + length);
    return true;
}

bool put_text(std::vector<unsigned char> &out, int kind, unsigned small, std::uint32_t value, const char *text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    return put_item(out, kind, small, value, bytes, text ? std::strlen(text) + 1 : 0);
}

int stream_kind(const RwNode *node)
{
    switch (node->node_kind) {
    case RW_NODE_REPORT: return RW_STREAM_REPORT;
    case RW_NODE_FORMAT: return RW_STREAM_FORMAT;
    case RW_NODE_DETAIL: return RW_STREAM_DETAIL;
    case RW_NODE_GROUP: return RW_STREAM_GROUP;
    case RW_NODE_ACTION: return RW_STREAM_ACTION;
    default: return RW_STREAM_NAME;
    }
}

// The node's records of one key as the stream keeps them: from its first record of the key to
// the end of its list, the list's end byte and one zero byte more; nothing when it has none.
bool put_edits(std::vector<unsigned char> &out, RwNode *node, int key)
{
    const unsigned char *run = edit_list_data(node->head.ext);
    const unsigned char *first = edit_run_find_raw(run, key, -1);
    if (!first)
        return put_item(out, RW_STREAM_EDITS, 0, static_cast<std::uint32_t>(key), nullptr, 0);
    const long rest = edit_run_length(first);
    std::vector<unsigned char> payload(first, first + rest);
    payload.push_back(0);
    return put_item(out, RW_STREAM_EDITS, static_cast<unsigned>(payload.size()), static_cast<std::uint32_t>(key),
                    payload.data(), payload.size());
}

bool emit_node(std::vector<unsigned char> &out, RwNode *node)
{
    const int kind = stream_kind(node);
    unsigned small = 0;
    if (node->node_kind == RW_NODE_DETAIL || node->node_kind == RW_NODE_ACTION)
        small = static_cast<unsigned>(node->integers[0]);
    if (!put_text(out, kind, small, node->flags, node->name))
        return false;
    for (int i = 0; i < node->int_count; i++)
        if (!put_item(out, RW_STREAM_ATTRIBUTE, static_cast<unsigned>(node->integers[i]),
                      static_cast<std::uint32_t>(rw_attr(node->node_kind, RW_ATTR_INT, i)), nullptr, 0))
            return false;
    for (int i = 0; i < node->string_count; i++)
        if (!put_text(out, RW_STREAM_ATTRIBUTE, 0, static_cast<std::uint32_t>(rw_attr(node->node_kind, RW_ATTR_STRING, i)),
                      node->strings[i]))
            return false;
    for (int key : kRwNodeEditKeys)
        if (!put_edits(out, node, key))
            return false;
    return true;
}

} // namespace

bool rw_node_edit_key(int key)
{
    for (int own : kRwNodeEditKeys)
        if (own == key)
            return true;
    return false;
}

int rw_tree_item_emit(RwNode *node, int visit, void *data)
{
    auto &out = static_cast<RwItemStream *>(data)->bytes;
    switch (visit) {
    case RW_VISIT_ENTER: return emit_node(out, node) ? 0 : -1;
    case RW_VISIT_PAGE_HEADER: return put_item(out, RW_STREAM_SLOT, RW_SLOT_PAGE_HEADER, 0, nullptr, 0) ? 0 : -1;
    case RW_VISIT_PAGE_FOOTER: return put_item(out, RW_STREAM_SLOT, RW_SLOT_PAGE_FOOTER, 0, nullptr, 0) ? 0 : -1;
    case RW_VISIT_GROUP_HEADER: return put_item(out, RW_STREAM_SLOT, RW_SLOT_GROUP_HEADER, 0, nullptr, 0) ? 0 : -1;
    case RW_VISIT_GROUP_FOOTER: return put_item(out, RW_STREAM_SLOT, RW_SLOT_GROUP_FOOTER, 0, nullptr, 0) ? 0 : -1;
    default: return 0;
    }
}

int rw_tree_io(int mode, RwNode **list, RwItemStream *stream)
{
    if (!list || !stream)
        return -1;
    if (mode == 0)
        return read_tree(list, stream, false);
    rw_tree_link(*list);
    return rw_tree_walk(*list, rw_tree_item_emit, stream) == 0 ? 0 : -1;
}

int rw_tree_read_inclusions(RwNode **list, RwItemStream *stream)
{
    if (!list || !stream)
        return -1;
    return read_tree(list, stream, true);
}
