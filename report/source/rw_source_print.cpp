// Printing report structure as screen-source lines. Each node is a line, its word its kind
// ("report", "format", "detail", "instance", "group", "print", ...), then its name in quotes and
// its attributes by the report property names; the lists it heads follow, indented two more
// (a format's and a group's action lists under "page_header", "group_footer", ...). A screen's
// records print this way only when the lines would build them again byte for byte: the tree
// read from them, written back, must give the same edit list. Anything else (a stream of an
// older writer, a damaged one) prints as the edit records it is, so nothing is lost.
#include "report/source/rw_source.h"

#include <cstdio>
#include <cstring>

#include "report/props/rw_props.h"
#include "report/source/rw_source_names.h"
#include "report/tree/rw_tree.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_rw.h"

namespace {

// The same key marks a screen's tree records and the placement record of a widget or display text.
constexpr int kTreeKey = 61;

// The text must not be null, as its length is taken with strlen.
std::string quoted(const char *text)
{
    return screen_source_quote(reinterpret_cast<const unsigned char *>(text), static_cast<long>(std::strlen(text)));
}

// Eight digits after the 0x: bit 11 alone gives 0x00000800. The builder reads this form through
// strtoll with base 0.
std::string hex_word(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Collects a line's settings, each with a blank before it. A null text adds nothing, while an
// empty one is printed as an empty quoted text, so the two stay apart.
struct Line {
    std::string text;
    void add(const char *name, int value) { text += std::string(" ") + name + "=" + std::to_string(value); }
    void add(const char *name, const char *value)
    {
        if (value)
            text += std::string(" ") + name + "=" + quoted(value);
    }
};

// Writes the attributes that belong to the kind, then the whole flags word when the named settings
// can't account for it. Settings that are usual for a word are printed even when 0, others when
// they are set.
void print_attributes(Line &line, const RwNode *node)
{
    const std::uint32_t flags = node->flags;
    auto bit = [&](int n) { return (flags >> n) & 1u ? 1 : 0; };
    switch (node->node_kind) {
    case RW_NODE_FORMAT:
        for (int i = 0; i < node->string_count; i++)
            line.add(rw_source_format_string(i), node->strings[i]);
        line.add("layout_fixedlength", node->integers[0]);
        line.add("layout_orientation", node->integers[1]);
        line.add("floating_foooter", bit(0));
        break;
    case RW_NODE_DETAIL: {
        const bool detail = node->integers[0] == RW_DETAIL_VARIANT_DETAIL;
        const int type = node->integers[1];
        // The word instance stands for other variants too, so the number is added for them; the
        // builder lets it replace the one the word gave.
        if (node->integers[0] != RW_DETAIL_VARIANT_DETAIL && node->integers[0] != RW_DETAIL_VARIANT_INSTANCE)
            line.add("variant", node->integers[0]);
        line.add("detail_type", type);
        line.add(rw_source_detail_source_name(type), node->strings[0]);
        line.add("detail_bundle", node->strings[1]);
        line.add("pre_break_call", node->strings[2]);
        if (detail || bit(0))
            line.add("one_per_page", bit(0));
        if ((detail && type == RW_SOURCE_SQL) || bit(1))
            line.add("use_default_cursor", bit(1));
        break;
    }
    case RW_NODE_GROUP:
        line.add("break_on", node->strings[0]);
        line.add("group_custom_space", node->strings[1]);
        line.add("group_repeat", node->integers[0]);
        line.add("one_per_page", bit(0));
        line.add("group_keep_on_page", bit(5));
        line.add("group_running_header", bit(6));
        // The name says the reverse of the bit: with bit 8 set the line has one_detail_footer=0.
        line.add("one_detail_footer", bit(8) ? 0 : 1);
        break;
    case RW_NODE_ACTION: {
        const int type = node->integers[0];
        const bool print = type == RW_ACTION_PRINT, subreport = type == RW_ACTION_SUBREPORT;
        // A type without a word prints as action, which the builder accepts only with this
        // setting.
        if (!rw_source_action_word(type))
            line.add("action_type", type);
        line.add(rw_source_action_text_name(type), node->strings[0]);
        line.add("indent", node->strings[1]);
        line.add("report_reserve_lines", node->strings[2]);
        if (print || node->integers[1])
            line.add("area_justification", node->integers[1]);
        if (print || bit(11))
            line.add("area_shrink", bit(11));
        // Bit 16 has two names, of which one is printed according to the type; the builder refuses
        // a line with both.
        if (print || subreport || bit(16))
            line.add(subreport ? "report_keep_on_page" : "area_keep_on_page", bit(16));
        if (subreport || bit(13))
            line.add("report_use_caller_layout", bit(13));
        if (subreport || bit(14))
            line.add("report_use_caller_groups", bit(14));
        break;
    }
    default: break;
    }
    // The bits no name stands for, and a colon bit that does not follow from the text.
    const std::uint32_t unnamed = flags & ~rw_source_named_flags(node->node_kind);
    // The whole word is printed, named bits included, because flags replaces them all when read.
    // An action with bits 3 and 11 and no colon in its text has 0x8 left over and prints
    // flags=0x00000808; with bit 11 alone nothing is left and flags is omitted.
    if (unnamed != rw_source_derived_flags(node))
        line.text += " flags=" + hex_word(flags);
}

// Declared ahead because print_node and print_list call each other down the tree.
void print_list(std::string &out, RwNode *list, int depth, const char *entry_word);

void print_node(std::string &out, RwNode *node, int depth, const char *entry_word)
{
    // Depth 0 is indented by two blanks, depth 1 by four.
    const std::string indent(static_cast<std::size_t>(2 + 2 * depth), ' ');
    Line line{indent + rw_source_word(node, entry_word)};
    if (node->name)
        line.text += " " + quoted(node->name);
    print_attributes(line, node);
    out += line.text + "\n";
    // Edits stand at the indentation of the node's children, as the builder demands one
    // indentation for everything under a line. The key test is the one add_edit makes, so the
    // edits printed here are of kinds it accepts.
    for (const unsigned char *p = edit_list_data(node->head.ext); *p; p += *p)
        if (rw_node_edit_key(p[1]))
            out += screen_source_edit_line(p, false, indent + "  ");
    const std::string inner = indent + "  ";
    // The marker takes a level of its own, so its actions go two levels below the node: for a node
    // at 4 blanks the marker is at 6 and the actions at 8.
    auto action_list = [&](const char *marker, RwNode *actions) {
        if (!actions)
            return;
        out += inner + marker + "\n";
        print_list(out, actions, depth + 2, nullptr);
    };
    switch (node->node_kind) {
    case RW_NODE_REPORT:
        // The entry word is passed down because a name node doesn't tell by itself whether it is a
        // parameter or an inclusion.
        print_list(out, node->entries, depth + 1, "parameter");
        print_list(out, node->formats, depth + 1, nullptr);
        break;
    case RW_NODE_FORMAT:
        action_list("page_header", node->header_actions);
        action_list("page_footer", node->footer_actions);
        print_list(out, node->details, depth + 1, nullptr);
        break;
    case RW_NODE_DETAIL:
        print_list(out, node->actions, depth + 1, nullptr);
        print_list(out, node->groups, depth + 1, nullptr);
        break;
    case RW_NODE_GROUP:
        action_list("group_header", node->header_actions);
        action_list("group_footer", node->footer_actions);
        break;
    default: break;
    }
}

void print_list(std::string &out, RwNode *list, int depth, const char *entry_word)
{
    for (RwNode *node = list; node; node = node->next)
        print_node(out, node, depth, entry_word);
}

// The screen's records, when they read into a tree that writes back exactly the same.
bool print_screen(SmScreen *screen, std::string &out)
{
    const unsigned char *run = edit_list_data(screen->head.ext);
    if (!edit_run_find_raw(run, kTreeKey, -1))
        return false;
    // Joins the contents of the tree records into one stream. Of each record the length, the key
    // and the last byte are left out, so a record of 10 bytes gives 7.
    RwItemStream stream;
    stream.owner = screen;
    for (const unsigned char *p = run; *p; p += *p)
        if (p[1] == kTreeKey && p[0] >= 3)
            stream.bytes.insert(stream.bytes.end(), p + 2, p + p[0] - 1);
    RwNode *inclusions = nullptr, *tree = nullptr;
    // The inclusions are read before the tree, from the same stream, and written back in that
    // order below.
    bool exact = rw_tree_read_inclusions(&inclusions, &stream) > 0 && rw_tree_io(0, &tree, &stream) > 0 && tree;
    if (exact) {
        RwItemStream written;
        exact = (!inclusions || rw_tree_io(1, &inclusions, &written) == 0) && rw_tree_io(1, &tree, &written) == 0;
        // The edit list that storing the tree would give: the other records in their order, then
        // the tree records, then the closing record 2, 0. That closing record is skipped in the
        // loop because it must come after the tree records.
        std::vector<unsigned char> expected;
        for (const unsigned char *p = run; *p; p += *p)
            if (p[1] != kTreeKey && !(p[0] == 2 && p[1] == 0))
                expected.insert(expected.end(), p, p + *p);
        const std::vector<unsigned char> records = rw_tree_records(written.bytes);
        expected.insert(expected.end(), records.begin(), records.end());
        expected.push_back(2);
        expected.push_back(0);
        const long length = edit_run_length(run) - 1;
        // The sizes are compared first so that memcmp doesn't read past the shorter list. Tree
        // records standing before other records also fail here, though the tree itself may read
        // well.
        exact = exact && static_cast<long>(expected.size()) == length &&
                std::memcmp(expected.data(), run, expected.size()) == 0;
    }
    // Nothing is added to out before the check has passed, so a false result leaves the caller's
    // text unchanged.
    if (exact) {
        print_list(out, inclusions, 0, "include");
        print_list(out, tree, 0, "parameter");
    }
    // Both are freed whatever the outcome, as a failed read may have left part of a tree.
    rw_tree_free(inclusions);
    rw_tree_free(tree);
    return exact;
}

// A placement record prints when writing what it reads gives it again.
bool print_placement(void *object, std::string &out)
{
    const unsigned char *record = edit_find_raw(obj_head(object)->ext, kTreeKey);
    if (!record)
        return false;
    RwPlacement placement;
    rw_placement_read(object, &placement);
    const std::vector<unsigned char> again = rw_placement_bytes(&placement);
    // The record's first byte is its whole length, itself included, so it is compared with the
    // size of the bytes written again.
    if (again.size() != record[0] || std::memcmp(again.data(), record, again.size()) != 0)
        return false;
    Line line{"  placement"};
    line.add("align", placement.alignment);
    const char *role = rw_source_role_name(placement.role);
    // A role without a name prints as its number, which the builder also takes: 7 gives role=7.
    line.text += std::string(" role=") + (role ? role : std::to_string(placement.role));
    line.add("source", placement.source);
    line.add("reset", placement.reset_link);
    line.add("second", placement.second_link);
    line.add("group", placement.group_link);
    out += line.text + "\n";
    return true;
}

} // namespace

bool rw_source_print(void *object, std::string &out)
{
    if (!object)
        return false;
    // The object's kind decides the cast, so it is asked before the pointer is used as a screen.
    switch (obj_kind(object)) {
    case SM_OBJ_SCREEN: return print_screen(static_cast<SmScreen *>(object), out);
    case SM_OBJ_WIDGET:
    case SM_OBJ_LABEL: return print_placement(object, out);
    default: return false;
    }
}
