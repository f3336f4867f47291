// Building report structure from screen-source lines. A line's indentation says which node it
// belongs to (more than the line above: under it; as much as an earlier line: beside it), its
// word what it is, and its settings the node's attributes by the report property names. The
// nodes are made and linked here, the tree is linked as a read would link it, and the tree's own
// writer stores it in the screen's key-61 records, as saving the screen would.
//
// Every error of the lines is told, each with its line; the lines under a line that failed are
// passed over (they would only repeat that it failed). A structure with an error stores nothing.
#include "report/source/rw_source.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "report/props/rw_props.h"
#include "report/startup/rw_startup.h"
#include "report/source/rw_source_names.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rw.h"

namespace {

// One row ties a setting name to an attribute: rw_attr makes the attribute's code from kind,
// storage and index, so rows with the same three are several names for one attribute. An inverted
// row stores the opposite of the value the line gives.
struct AttributeName {
    const char *name;
    int kind;
    int storage;
    int index;
    bool inverted;
};
// A name may stand here once for each kind: one_per_page has a row for details and a row for
// groups. The printer writes these same names as its own literals, floating_foooter included, so a
// name changed on one side alone makes printed lines fail to build.
const AttributeName kAttributes[] = {
    {"layout_lines", RW_NODE_FORMAT, RW_ATTR_STRING, 0, false},
    {"layout_columns", RW_NODE_FORMAT, RW_ATTR_STRING, 1, false},
    {"layout_leftmargin", RW_NODE_FORMAT, RW_ATTR_STRING, 2, false},
    {"layout_feedlines", RW_NODE_FORMAT, RW_ATTR_STRING, 3, false},
    {"page_size", RW_NODE_FORMAT, RW_ATTR_STRING, 4, false},
    {"layout_fixedlength", RW_NODE_FORMAT, RW_ATTR_INT, 0, false},
    {"layout_orientation", RW_NODE_FORMAT, RW_ATTR_INT, 1, false},
    {"floating_foooter", RW_NODE_FORMAT, RW_ATTR_FLAG, 0, false},
    {"sql_statement", RW_NODE_DETAIL, RW_ATTR_STRING, 0, false},
    {"cursor_and_using", RW_NODE_DETAIL, RW_ATTR_STRING, 0, false},
    {"detail_root", RW_NODE_DETAIL, RW_ATTR_STRING, 0, false},
    {"detail_bundle", RW_NODE_DETAIL, RW_ATTR_STRING, 1, false},
    {"pre_break_call", RW_NODE_DETAIL, RW_ATTR_STRING, 2, false},
    {"variant", RW_NODE_DETAIL, RW_ATTR_INT, 0, false},
    {"detail_type", RW_NODE_DETAIL, RW_ATTR_INT, 1, false},
    {"one_per_page", RW_NODE_DETAIL, RW_ATTR_FLAG, 0, false},
    {"use_default_cursor", RW_NODE_DETAIL, RW_ATTR_FLAG, 1, false},
    {"break_on", RW_NODE_GROUP, RW_ATTR_STRING, 0, false},
    {"group_custom_space", RW_NODE_GROUP, RW_ATTR_STRING, 1, false},
    {"group_repeat", RW_NODE_GROUP, RW_ATTR_INT, 0, false},
    {"one_per_page", RW_NODE_GROUP, RW_ATTR_FLAG, 0, false},
    {"group_keep_on_page", RW_NODE_GROUP, RW_ATTR_FLAG, 5, false},
    {"group_running_header", RW_NODE_GROUP, RW_ATTR_FLAG, 6, false},
    {"one_detail_footer", RW_NODE_GROUP, RW_ATTR_FLAG, 8, true},
    {"area", RW_NODE_ACTION, RW_ATTR_STRING, 0, false},
    {"function_call", RW_NODE_ACTION, RW_ATTR_STRING, 0, false},
    {"report_invocation", RW_NODE_ACTION, RW_ATTR_STRING, 0, false},
    {"indent", RW_NODE_ACTION, RW_ATTR_STRING, 1, false},
    {"report_reserve_lines", RW_NODE_ACTION, RW_ATTR_STRING, 2, false},
    {"action_type", RW_NODE_ACTION, RW_ATTR_INT, 0, false},
    {"area_justification", RW_NODE_ACTION, RW_ATTR_INT, 1, false},
    {"area_shrink", RW_NODE_ACTION, RW_ATTR_FLAG, 11, false},
    {"report_use_caller_layout", RW_NODE_ACTION, RW_ATTR_FLAG, 13, false},
    {"report_use_caller_groups", RW_NODE_ACTION, RW_ATTR_FLAG, 14, false},
    {"area_keep_on_page", RW_NODE_ACTION, RW_ATTR_FLAG, 16, false},
    {"report_keep_on_page", RW_NODE_ACTION, RW_ATTR_FLAG, 16, false},
};

// Both the name and the kind must match, so a setting that another kind owns is unknown here:
// break_on is found for a group and gives null for a detail.
const AttributeName *attribute_named(const std::string &name, int kind)
{
    for (const AttributeName &entry : kAttributes)
        if (entry.kind == kind && name == entry.name)
            return &entry;
    return nullptr;
}

// Base 0 lets strtoll take decimal, hexadecimal and octal, so "0x1f" gives 31 and "010" gives 8;
// the hexadecimal form is what the printer writes for flags. The whole text must be a number, so
// "12x" is refused. A number too large for long long is clamped by strtoll and then falls outside
// the ranges the callers pass. Use value only after a true result.
bool number(const std::string &text, long long low, long long high, long long &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0' && value >= low && value <= high;
}

// What a line stands under: the top of the structure, a node, or an action list.
enum FrameKind { FRAME_NODE, FRAME_LIST, FRAME_FAILED };
// An open line that later, deeper lines may stand under. node or list is set according to kind,
// and a failed frame has kept neither a list nor a promise that its node is complete.
struct Frame {
    int indent;
    FrameKind kind;
    RwNode *node;    // FRAME_NODE
    RwNode **list;   // FRAME_LIST: the list its actions join
    const char *word;
    // It is -1 until the first line under this one sets it; build_line then holds the later ones
    // to the same indentation.
    int child_indent = -1; // the indentation of the lines under it
};

// The state of one build. It owns inclusions and tree until build_structure hands them to the
// screen, while the stack and the markers merely point into them.
struct Build {
    SmScreen *screen;
    std::vector<std::string> errors;
    std::vector<Frame> stack;
    int top_indent = -1;
    RwNode *inclusions = nullptr;
    RwNode *tree = nullptr;
    int number = 0;
    // The addresses of the list fields themselves, which tell one parent's page_header from
    // another's, so that each parent may have its own.
    std::vector<RwNode **> markers; // the action lists a marker line opened

    bool fail(const std::string &message)
    {
        errors.push_back("line " + std::to_string(number) + ": " + message);
        return false;
    }
};

// Walking the next links to the end keeps the nodes in the order of their lines; an empty list
// gets the node as its head.
void append(RwNode **list, RwNode *node)
{
    while (*list)
        list = &(*list)->next;
    *list = node;
}

// The node's name (a quoted text after the word) and its settings.
bool node_settings(Build &b, RwNode *node, const std::vector<SourceToken> &tokens, const std::string &word)
{
    std::size_t at = 1;
    // Only a quoted text directly after the word is the name. An unquoted word there falls through
    // to the settings loop, which refuses it as no name=value.
    if (at < tokens.size() && tokens[at].key.empty() && tokens[at].quoted) {
        if (tokens[at].value.empty() || tokens[at].value.find('\0') != std::string::npos)
            return b.fail("a name is a text without \\x00");
        if (rw_node_set_name(node, tokens[at].value.c_str()) != 0)
            return b.fail("name too long for " + word);
        at++;
    }
    std::map<std::string, std::string> settings;
    for (; at < tokens.size(); at++) {
        if (tokens[at].key.empty())
            return b.fail("expected name=value, got " + tokens[at].value);
        if (!settings.emplace(tokens[at].key, tokens[at].value).second)
            return b.fail("repeated setting " + tokens[at].key);
    }
    const int kind = node->node_kind;
    // The flags are taken out and applied before the named settings, because they replace the
    // whole word. A named flag given on the same line is stored afterwards and so decides its own
    // bit, whatever flags said.
    if (auto found = settings.find("flags"); found != settings.end()) {
        long long value;
        if (!number(found->second, 0, 0xffffffffLL, value))
            return b.fail("bad flags " + found->second);
        node->flags = static_cast<std::uint32_t>(value);
        settings.erase(found);
    }
    // A word such as print has already fixed the type through integer 0, so action_type is
    // accepted on the plain word action and refused on the others.
    const bool generic_action = word == "action";
    std::map<RwAttrCode, std::string> set_by; // which name set each attribute
    for (const auto &[name, value] : settings) {
        const AttributeName *attribute = attribute_named(name, kind);
        if (!attribute || (name == "action_type" && !generic_action) ||
            (name == "variant" && kind != RW_NODE_DETAIL))
            return b.fail("unknown setting " + name + " of " + word);
        // Comparing codes instead of names catches two names for one attribute: sql_statement and
        // detail_root on one detail both mean its string 0. Without this the later one would
        // silently replace the earlier.
        const RwAttrCode code = rw_attr(kind, attribute->storage, attribute->index);
        if (auto earlier = set_by.find(code); earlier != set_by.end())
            return b.fail(earlier->second + " and " + name + " set the same attribute");
        set_by.emplace(code, name);
        if (attribute->storage == RW_ATTR_STRING) {
            if (value.find('\0') != std::string::npos)
                return b.fail(name + " holds no \\x00");
            if (rw_node_set_str(node, code, value.c_str()) != 0)
                return b.fail("out of memory");
            continue;
        }
        long long parsed;
        // A flag takes 0 or 1, and other integers must fit a signed 16-bit number: 32767 passes
        // and 32768 is refused.
        if (attribute->storage == RW_ATTR_FLAG ? !number(value, 0, 1, parsed) : !number(value, -32768, 32767, parsed))
            return b.fail("bad " + name + " " + value);
        // For one_detail_footer, the inverted row, a line's 1 is stored as 0 and its 0 as 1.
        // print_attributes turns the bit round in the same way.
        const int stored = attribute->inverted ? !parsed : static_cast<int>(parsed);
        rw_node_set_int(node, code, stored);
    }
    // Without this check the node would keep the 0 that node_kind_of gave it as its type.
    if (generic_action && !set_by.count(RW_ATTR_ACTION_TYPE))
        return b.fail("action needs its action_type");
    // A detail without its source kind takes the one its source names.
    if (kind == RW_NODE_DETAIL && !set_by.count(RW_ATTR_DETAIL_TYPE)) {
        // The type follows the name the source text was given under: detail_root="x" gives
        // RW_SOURCE_TM. Without a source text, a detail_bundle gives RW_SOURCE_RECEIVE, and with
        // neither the type is 0. A source text wins over a bundle when the line has both.
        auto source = set_by.find(RW_ATTR_DETAIL_SOURCE);
        int type = 0;
        if (source != set_by.end())
            type = source->second == "cursor_and_using" ? RW_SOURCE_CURSOR
                   : source->second == "detail_root"    ? RW_SOURCE_TM
                                                        : RW_SOURCE_SQL;
        else if (set_by.count(rw_attr(RW_NODE_DETAIL, RW_ATTR_STRING, 1)))
            type = RW_SOURCE_RECEIVE;
        rw_node_set_int(node, RW_ATTR_DETAIL_TYPE, type);
    }
    // A call text with a colon is expanded when it runs, as a read of the stored form marks it.
    if (kind == RW_NODE_ACTION) {
        // This runs after the settings, when the text is known. rw_source_derived_flags makes the
        // same test so that the printer can leave the bit out of the line; the two must stay
        // alike.
        const char *text = rw_node_get_str(node, RW_ATTR_ACTION_TEXT);
        if (text && std::strchr(text, ':'))
            node->flags |= RW_ACTION_COLON_BIT;
    }
    return true;
}

// The node a word makes, with its kind and fixed integer 0 (a detail's variant, an action's
// type); 0 for a word that makes none.
int node_kind_of(const std::string &word, int *fixed)
{
    *fixed = 0;
    if (word == "report")
        return RW_NODE_REPORT;
    if (word == "format")
        return RW_NODE_FORMAT;
    if (word == "detail" || word == "instance") {
        *fixed = word == "detail" ? RW_DETAIL_VARIANT_DETAIL : RW_DETAIL_VARIANT_INSTANCE;
        return RW_NODE_DETAIL;
    }
    if (word == "group")
        return RW_NODE_GROUP;
    if (word == "parameter" || word == "include")
        return RW_NODE_NAME;
    if (word == "action")
        return RW_NODE_ACTION;
    // Words left over are looked up among the action types, and a negative answer means the word
    // names no node. The plain word action is handled before this because it has no type of its
    // own in that table.
    const int type = rw_source_action_type(word.c_str());
    if (type >= 0) {
        *fixed = type;
        return RW_NODE_ACTION;
    }
    return 0;
}

// The list under the parent that a node of the word joins; null when it does not belong there.
RwNode **list_for(Build &b, const Frame *parent, const std::string &word, int kind)
{
    // The first node at the top decides the kind for the rest: after a detail at the top, another
    // detail joins it and a report is refused. Inclusions go to their own list and don't count for
    // this.
    if (!parent) {
        if (word == "include")
            return &b.inclusions;
        // The top of the structure: reports, or a copied node's kind alone (parameters at the
        // top would read back as inclusions).
        if ((b.tree && b.tree->node_kind != kind) || kind == RW_NODE_NAME)
            return nullptr;
        return &b.tree;
    }
    // Under a marker line such as page_header only actions may stand, and they join the list that
    // the marker opened.
    if (parent->kind == FRAME_LIST)
        return kind == RW_NODE_ACTION ? parent->list : nullptr;
    RwNode *node = parent->node;
    switch (node->node_kind) {
    case RW_NODE_REPORT:
        if (word == "parameter")
            return &node->entries;
        return kind == RW_NODE_FORMAT ? &node->formats : nullptr;
    case RW_NODE_FORMAT: return kind == RW_NODE_DETAIL ? &node->details : nullptr;
    // A detail keeps actions and groups in separate lists, so their lines may be mixed; the order
    // is kept within each list.
    case RW_NODE_DETAIL:
        if (kind == RW_NODE_ACTION)
            return &node->actions;
        return kind == RW_NODE_GROUP ? &node->groups : nullptr;
    default: return nullptr;
    }
}

// "page_header", "page_footer", "group_header", "group_footer": the action list of the parent.
RwNode **marker_list(const Frame *parent, const std::string &word)
{
    // Null here isn't yet an error. build_line goes on to look the word up as a node, so a
    // page_header under a group ends as "unknown page_header".
    if (!parent || parent->kind != FRAME_NODE)
        return nullptr;
    RwNode *node = parent->node;
    const bool format = node->node_kind == RW_NODE_FORMAT, group = node->node_kind == RW_NODE_GROUP;
    if ((word == "page_header" && format) || (word == "group_header" && group))
        return &node->header_actions;
    if ((word == "page_footer" && format) || (word == "group_footer" && group))
        return &node->footer_actions;
    return nullptr;
}

// Adds one edit record to the node that the line stands under. The record is made by the screen
// source code, and the rules here are which keys a report node keeps and that records of one key
// stay together.
bool add_edit(Build &b, const Frame *parent, const std::vector<SourceToken> &tokens)
{
    if (!parent || parent->kind != FRAME_NODE)
        return b.fail("edit belongs to a node of the report structure");
    std::vector<unsigned char> record;
    std::string error;
    if (!screen_source_edit_record(tokens, false, record, error))
        return b.fail(error);
    // A record begins with its length and then its key, the same layout by which the loop below
    // steps from record to record.
    const int key = record[1];
    if (!rw_node_edit_key(key))
        return b.fail("edit " + tokens[1].value + " is not kept with a report node");
    RwNode *node = parent->node;
    const unsigned char *run = edit_list_data(node->head.ext);
    // Finds the key of the last record in the run, passing over those with key NAMED. It stays -1
    // when there are none.
    int last_key = -1;
    for (const unsigned char *p = run; *p; p += *p)
        if (p[1] != NAMED)
            last_key = p[1];
    // A key already in the run may be added to only while it is still the last one. For instance,
    // keys 5, 5, 7 are accepted, and a further 5 is refused.
    if (edit_run_find_raw(run, key, -1) && last_key != key)
        return b.fail("the edits of one name go together");
    // The new run is the old one without its closing zero, then the new record, then a zero again.
    // Leaving the old zero in would end the run before the new record.
    std::vector<unsigned char> list(run, run + edit_run_length(run) - 1);
    list.insert(list.end(), record.begin(), record.end());
    list.push_back(0);
    if (edit_list_attach(node, list.data(), static_cast<long>(list.size())) != EDIT_OK)
        return b.fail("out of memory");
    return true;
}

// Gives back a literal, not the caller's text, because the frame holds the pointer after the
// tokens of the marker's line are gone.
const char *marker_word(const std::string &word)
{
    for (const char *marker : {"page_header", "page_footer", "group_header", "group_footer"})
        if (word == marker)
            return marker;
    return "?";
}

// Used for messages. The "?" of a failed frame doesn't reach one, since build_line returns before
// it asks for a list under such a frame.
const char *frame_word(const Frame *parent) { return parent ? parent->word : "the screen"; }

// Places one line: closes the frames it doesn't stand under, checks its indentation, then treats
// it as an edit, a marker or a node. Later lines depend on the frame it leaves on the stack, so
// the lines must come in their order.
bool build_line(Build &b, int indent, const std::vector<SourceToken> &tokens)
{
    // Frames indented as much or more are finished, and the one left on top is the parent. With
    // frames at 2, 4 and 6, a line at 4 closes 6 and 4 and stands under 2.
    while (!b.stack.empty() && b.stack.back().indent >= indent)
        b.stack.pop_back();
    Frame *parent = b.stack.empty() ? nullptr : &b.stack.back();
    // Lines beside each other are indented alike.
    int &beside = parent ? parent->child_indent : b.top_indent;
    // The first line under a parent sets the indentation for its siblings. After a child at 4
    // under a line at 2, a line at 3 also belongs to the line at 2 but isn't at 4, so it is
    // refused.
    if (beside < 0)
        beside = indent;
    else if (indent != beside) {
        b.stack.push_back(Frame{indent, FRAME_FAILED, nullptr, nullptr, "?"});
        return b.fail("indented unlike the lines beside it");
    }
    if (parent && parent->kind == FRAME_FAILED) {
        // A passed-over line still needs its own frame. Otherwise the lines under it would be
        // measured against its siblings and told as wrongly indented.
        b.stack.push_back(Frame{indent, FRAME_FAILED, nullptr, nullptr, "?"});
        return true; // under a line that failed
    }
    const std::string &word = tokens[0].value;
    // Tells the error and leaves a failed frame in the line's place, so that the lines under it
    // are passed over instead of joining the node above.
    auto failed = [&](const std::string &message) {
        b.stack.push_back(Frame{indent, FRAME_FAILED, nullptr, nullptr, "?"});
        return b.fail(message);
    };
    if (!tokens[0].key.empty() || tokens[0].quoted)
        return failed("a line begins with a word");
    // An edit opens no frame. A deeper line right after it is therefore compared with the edit's
    // own indentation and refused.
    if (word == "edit")
        return add_edit(b, parent, tokens);
    if (RwNode **list = marker_list(parent, word)) {
        // The field's address is compared, not what it holds, so a second marker is caught even
        // when the first had no actions under it.
        for (RwNode **seen : b.markers)
            if (seen == list)
                return failed(word + " is given twice");
        b.markers.push_back(list);
        if (tokens.size() != 1)
            return failed(word + " takes no settings");
        b.stack.push_back(Frame{indent, FRAME_LIST, nullptr, list, marker_word(word)});
        return true;
    }
    int fixed = 0;
    const int kind = node_kind_of(word, &fixed);
    if (!kind)
        return failed("unknown " + word);
    RwNode **list = list_for(b, parent, word, kind);
    if (!list)
        return failed(word + " does not belong under " + frame_word(parent));
    RwNode *node = rw_node_new(kind, b.screen);
    if (!node)
        return failed("out of memory");
    // The node joins its list before its settings are read. From here it is freed with the tree
    // when the build fails, so the error paths need not free it.
    append(list, node);
    // The word's value goes in before the settings, so that variant or action_type on the line can
    // replace it. Kinds without integers are left alone.
    if (node->integers)
        node->integers[0] = fixed;
    b.stack.push_back(Frame{indent, FRAME_NODE, node, nullptr, rw_source_word(node, word.c_str())});
    if (!node_settings(b, node, tokens, word)) {
        // The node stays linked but takes no more lines. The error just recorded keeps the tree
        // from being stored.
        b.stack.back().kind = FRAME_FAILED;
        return false;
    }
    return true;
}

// Looks at the leading blanks and tabs alone, so a tab later in the line isn't reported. Tabs add
// nothing to the count: the caller refuses the line instead of giving them a width.
int indent_of(const std::string &line, bool *tab)
{
    int indent = 0;
    *tab = false;
    for (char c : line) {
        if (c == ' ')
            indent++;
        else if (c == '\t')
            *tab = true;
        else
            break;
    }
    return indent;
}

bool build_structure(SmScreen *screen, const std::vector<std::pair<int, std::string>> &lines,
                     std::vector<std::string> &errors)
{
    // The lines are built into b first, and the screen is touched only when no line has failed.
    Build b{screen, {}, {}, -1, nullptr, nullptr, 0, {}};
    for (const auto &[number, text] : lines) {
        b.number = number;
        bool tab = false;
        const int indent = indent_of(text, &tab);
        std::vector<SourceToken> tokens;
        if (tab)
            b.fail("indent with blanks, not tabs");
        else if (!screen_source_tokenize(text, tokens))
            b.fail("unclosed or bad quoted text");
        else if (!tokens.empty())
            build_line(b, indent, tokens);
    }
    // This error is told only when the lines had none of their own, as a failed line may be the
    // very reason that there is no tree.
    if (b.errors.empty() && !b.tree) {
        b.number = lines.empty() ? 0 : lines.front().first;
        b.fail("a report structure needs more than its inclusions");
    }
    if (b.errors.empty()) {
        // Linking comes before storing, since the writer is given the tree in the state that a
        // read would leave it in.
        rw_tree_link(b.tree);
        RwScreenExt *ext = rw_screen_ext_make(screen);
        if (ext) {
            // The screen's earlier inclusions are freed before the new ones take their place.
            // Clearing b.inclusions then passes the ownership on; without it the list would be
            // freed again at the end.
            rw_tree_free(ext->inclusions);
            ext->inclusions = b.inclusions;
            b.inclusions = nullptr;
        }
        if (!ext || rw_tree_store(screen, b.tree) != 0) {
            b.number = lines.front().first;
            b.fail("the report structure cannot be stored (an attribute longer than the stored form holds)");
            if (ext) {
                rw_tree_free(ext->inclusions);
                ext->inclusions = nullptr;
            }
        } else {
            b.tree = nullptr; // the screen's now
        }
    }
    // Frees what is still owned here. After a success the tree pointer is null and the inclusions
    // have moved to the screen; after a failure this releases the partly built nodes.
    rw_tree_free(b.tree);
    rw_tree_free(b.inclusions);
    errors.insert(errors.end(), b.errors.begin(), b.errors.end());
    return b.errors.empty();
}

// Reads the settings into a placement and lets the placement writer store it. Nothing is written
// until the whole line has been read, so a bad setting leaves the object's record as it was.
bool build_placement(void *object, int line_number, const std::string &text, std::vector<std::string> &errors)
{
    auto fail = [&](const std::string &message) {
        errors.push_back("line " + std::to_string(line_number) + ": " + message);
        return false;
    };
    std::vector<SourceToken> tokens;
    if (!screen_source_tokenize(text, tokens))
        return fail("unclosed or bad quoted text");
    // The placement holds plain pointers to its texts. These strings own the characters and must
    // live until rw_placement_write returns.
    std::string source, reset, second;
    // What a line leaves out keeps these values: alignment 0, the normal role, no group link and
    // empty texts.
    RwPlacement placement{0, PV_RW_NORMAL, kRwNoGroupLink, "", "", ""};
    std::map<std::string, bool> seen;
    for (std::size_t i = 1; i < tokens.size(); i++) {
        const SourceToken &token = tokens[i];
        if (token.key.empty())
            return fail("expected name=value, got " + token.value);
        if (!seen.emplace(token.key, true).second)
            return fail("repeated setting " + token.key);
        long long value;
        if (token.key == "align" || token.key == "group") {
            if (!number(token.value, 0, 65535, value))
                return fail("bad " + token.key + " " + token.value);
            (token.key == "align" ? placement.alignment : placement.group_link) = static_cast<int>(value);
        } else if (token.key == "role") {
            // Names are tried before numbers, and a role without a name can still be given:
            // role=total gives 4 and role=7 gives 7. The printer falls back to the number in the
            // same way.
            const int role = rw_source_role(token.value.c_str());
            if (role >= 0)
                placement.role = role;
            else if (number(token.value, 0, 65535, value))
                placement.role = static_cast<int>(value);
            else
                return fail("bad role " + token.value + " (plain, counter, copy, history or total)");
        } else if (token.key == "source" || token.key == "reset" || token.key == "second") {
            if (token.value.find('\0') != std::string::npos)
                return fail(token.key + " holds no \\x00");
            (token.key == "source" ? source : token.key == "reset" ? reset : second) = token.value;
        } else {
            return fail("unknown setting " + token.key + " of placement");
        }
    }
    // Set after the loop, when the strings no longer change; a pointer taken earlier could be left
    // dangling by a later assignment.
    placement.source = source.c_str();
    placement.reset_link = reset.c_str();
    placement.second_link = second.c_str();
    if (rw_placement_write(object, &placement) != 0)
        return fail("placement longer than its record holds (255 bytes)");
    return true;
}

} // namespace

bool rw_source_build(void *object, const std::vector<std::pair<int, std::string>> &lines,
                     std::vector<std::string> &errors)
{
    // With no lines there is nothing to build, which counts as success and leaves the object's
    // records as they are.
    if (!object || lines.empty())
        return true;
    switch (obj_kind(object)) {
    case SM_OBJ_SCREEN: return build_structure(static_cast<SmScreen *>(object), lines, errors);
    case SM_OBJ_WIDGET:
    case SM_OBJ_LABEL: return build_placement(object, lines.front().first, lines.front().second, errors);
    default: return false;
    }
}

// Answers 1 with the text when a print succeeds and 0 when there is nothing to print. For a build,
// 0 means success and -1 means failure, with the errors in text.
int rw_source_request(int request, void *data)
{
    auto *source = static_cast<RwSourceText *>(data);
    if (!source || !source->object)
        return 0;
    if (request == RW_OP_SOURCE_PRINT) {
        std::string out;
        if (!rw_source_print(source->object, out))
            return 0;
        // The text is copied because out ends with this block, while the record keeps the pointer.
        source->text = sm_strdup(out.c_str());
        return source->text ? 1 : 0;
    }
    std::vector<std::pair<int, std::string>> lines;
    const char *text = source->lines ? source->lines : "";
    // Splits at each new-line and keeps empty lines, so that i stays in step with numbers, which
    // must hold an entry for each line. A new-line at the very end starts no further line:
    // "a\nb\n" gives two.
    for (int i = 0; *text; i++) {
        const char *end = std::strchr(text, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
        lines.emplace_back(source->numbers ? source->numbers[i] : i + 1, std::string(text, length));
        text += length + (end ? 1 : 0);
    }
    std::vector<std::string> errors;
    if (rw_source_build(source->object, lines, errors))
        return 0;
    // The errors go back as one text, each ended by a new-line.
    std::string joined;
    for (const std::string &error : errors)
        joined += error + "\n";
    source->text = sm_strdup(joined.c_str());
    return -1;
}

// Run this before report screens are compiled or printed: the requests come in through the hook
// set here.
void rw_source_install()
{
    sm_rw_set_ctrl_hook(rw_ctrl_callback);
    // The screen records own their trees whether or not a tree was made yet.
    rw_screen_ext_register();
}
