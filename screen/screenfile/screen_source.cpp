// Screen sources: printing a screen as text and building a screen from that text.
//
// A source is a list of objects, one per line, in the order the screen file keeps them:
//
//   screen height=12 width=40 numflds=1 attrib=0x0007 ...
//   field 1 start_row=2 start_column=10 length=8 array_size=1 ...
//   field 2 start_row=4 start_column=10 length=8 array_size=3 fields=2,4,6 ...
//     edit name "customer"
//     value 1 "Smith"
//   group 1 flags=0x01 members=3,4
//   label start_row=2 start_column=1 attrib=0x0007 text="Name:"
//   box start_row=0 start_column=0 end_row=11 end_column=39 attrib=0x0007 flags=0x0010
//
// Indented lines belong to the object above them: edit records (`edit <name>[:<subkey>]
// "<text>"` for a text kept with its terminating zero byte, a colour name also with its mode
// byte before it, `edit <name> raw "<bytes>"` for other data), field values (`value <occurrence> "<text>"`), property list items (`item <key>
// <number> "<text>"`), card membership (`card <field>`), group selections (`selected <position>
// ...`) and box data (`data "<bytes>"`). Texts are quoted; bytes outside printable ASCII are
// written as \xHH, so sources stay plain ASCII whatever the screen holds. Every setting is
// printed, so a printed source is complete and building it gives the same screen file.
//
// A report screen's structure (after the screen's edits) and the placement line of its fields and
// display texts are the report writer's: they are handed to it, and asked of it, through its
// control hook (requests 43 and 44), and without it they are unknown words.
#include "screen/screenfile/screen_source.h"

#include "screen/objects/grid_settings.h"
#include "screen/objects/manager_slots.h"
#include "screen/rules/rules.h"

#include "screen/arrays/array_scroll.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/oprop.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source_splitter.h"
#include "screen/objects/split_model.h"
#include "screen/field/field_text.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_date.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_scroll.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// Texts show new-lines as \n; bytes (raw) show every byte outside printable ASCII as \xHH.
std::string screen_source_quote(const unsigned char *bytes, long length, bool raw)
{
    // The text is built inside its own quotes, so an empty input gives "" and the caller adds
    // none. What is written here must be undone by unquote: a change to one set of escapes needs
    // the same change in the other.
    std::string out = "\"";
    for (long i = 0; i < length; i++) {
        unsigned char c = bytes[i];
        // A bare quote would end the text for unquote and a bare backslash would begin an escape,
        // so both get a backslash before them: a"b is written "a\"b". This holds for raw bytes
        // too.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n' && !raw) {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // Backslash, x, two digits and the terminating zero fill the five bytes. The width of
            // exactly two digits matters: unquote takes two and no more, so byte 01 followed by
            // the letter A is written \x01A and reads back as those two bytes.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

namespace {

// ---- printing ----

std::string quote(const unsigned char *bytes, long length, bool raw = false)
{
    return screen_source_quote(bytes, length, raw);
}

// Goes by the string's size and not by a terminator, so a zero byte inside the text is written as
// \x00 and does not cut it short.
std::string quote(const std::string &text)
{
    return quote(reinterpret_cast<const unsigned char *>(text.data()), static_cast<long>(text.size()));
}

// Pads with zeros to at least the given digits, and a larger value simply takes more: hex(7, 4)
// gives 0x0007. The 0x is needed on reading, where number() picks the base from the prefix.
std::string hex(unsigned long value, int digits)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*lx", digits, value);
    return buffer;
}

// The colour-name edits hold a mode byte before the name: 1, a colour named; 2, the default
// colour of the object's class (no name).
constexpr unsigned char kColourByName = 1;
// The report writer's records: a report screen's structure, a widget's or display text's placement.
constexpr int kReportStructureKey = 61;
// What the report writer's hook answers when it is not installed.
constexpr int kNoReportWriter = -1000;

// Both ends count. Whatever key falls between them is treated as carrying a mode byte, in
// print_edit and in screen_source_edit_record alike, so a key of another kind must not be given a
// number inside this range.
bool colour_name_key(int key) { return key >= NB_FOREGROUND && key <= NB_BACKGROUND_BORDER; }

bool plain_number(const std::string &text, bool digits_only);

// A stored date format or limit that the compiler would refuse as source is written as bytes,
// so that every screen that reads prints to a source that builds it again. A limit is checked
// only on a widget, by its character class (-1: not a widget).
bool checked_text_fails(int key, const char *text, int char_class)
{
    // The checker wants a place for the position it stopped at; check_edit_value uses that for its
    // message, here the answer alone counts. The tests below must refuse whatever check_edit_value
    // refuses, or a printed screen would hold a quoted text that does not build.
    int position = 0;
    if (key == UDATETIME || key == SDATETIME)
        return sm_date_fmt_check(text, &position) != 0;
    // A limit with a colon passes unchecked, as it does in check_edit_value, because it may name a
    // variable whose value is not known yet.
    if ((key == RANGEL || key == RANGEH) && !std::strchr(text, ':')) {
        if (char_class == CLASS_DIGIT)
            return !plain_number(text, true);
        if (char_class == CLASS_NUMERIC)
            return !plain_number(text, false);
    }
    return false;
}

// Prints one edit record as one line. The record's first byte is its whole length, itself
// included, the second its key, and keys with a head of three bytes keep a subkey in the third.
// The data length is therefore p[0] less the head, and callers step to the next record with p +=
// *p.
void print_edit(std::string &out, const unsigned char *p, bool on_screen, const std::string &indent = "  ",
                int char_class = -1)
{
    // A transaction-manager property is shown by its name: "DM_TBLNAME "patients"".
    if (const char *tag = p[1] == 60 && p[0] >= 4 ? screen_source_tm_tag_name(p[2]) : nullptr) {
        // The test for p[0] >= 4 leaves at least one data byte, so data[length - 1] lies inside
        // the record. A 12-byte record holding "patients" has 9 data bytes, the last of them zero,
        // and prints 8 characters. Data without a closing zero, or with an earlier one, goes on to
        // the general form below, where it is written raw.
        const unsigned char *data = p + 3;
        long length = p[0] - 3;
        if (data[length - 1] == 0 && !std::memchr(data, 0, static_cast<std::size_t>(length - 1))) {
            out += indent + tag + " " + quote(data, length - 1) + "\n";
            return;
        }
    }
    {
        int key = p[1];
        // The head length decides both whether a subkey is printed and where the data starts, so
        // the two cannot disagree within a line.
        int head = edit_head_length(key);
        out += indent + "edit ";
        const char *name = screen_source_edit_name(key, on_screen);
        // A key that has no name still prints, as edit followed by its number, so the record shows
        // up in the text and is not dropped.
        out += name ? name : "edit" + std::to_string(key);
        if (head == 3)
            out += ":" + std::to_string(p[2]);
        // Texts are kept with their terminator; anything else is shown as bytes. A colour name
        // is written as its text, the mode byte before it left to the reader.
        const unsigned char *data = p + head;
        long length = p[0] - head;
        // With mode byte 1 the name starts one byte later: the data 01 R E D 00 prints as "RED",
        // and screen_source_edit_record puts the 01 back. A colour record with another mode byte,
        // such as 02 alone, is written raw, since a plain text could not say which mode it had.
        const bool named = colour_name_key(key) && length >= 1 && data[0] == kColourByName;
        const unsigned char *text = named ? data + 1 : data;
        const long text_length = named ? length - 1 : length;
        // The quoted form is used when building it again gives the same bytes: one zero, at the
        // very end, and a value the builder's checks accept. Anything else takes the raw form,
        // which build_edit stores without checking its value.
        if ((named || !colour_name_key(key)) && text_length >= 1 && text[text_length - 1] == 0 &&
            !std::memchr(text, 0, static_cast<std::size_t>(text_length - 1)) &&
            !checked_text_fails(key, reinterpret_cast<const char *>(text), char_class))
            out += " " + quote(text, text_length - 1) + "\n";
        else
            out += " raw " + quote(data, length, true) + "\n";
    }
}

void print_edits(std::string &out, ExtRecord *chain, bool on_screen = false)
{
    // A zero length byte closes the run, so an object without edits prints nothing here.
    for (const unsigned char *p = edit_list_data(chain); *p; p += *p)
        print_edit(out, p, on_screen);
}

void print_card(std::string &out, void *object)
{
    // The card is named by the number of its field's first element. That field may stand anywhere
    // in the source, as place_cards looks the numbers up after the last line has been read.
    auto *member = reinterpret_cast<CardMember *>(ext_find(obj_head(object)->ext, EXT_CARD_MEMBER));
    if (member && member->card && member->card->widget)
        out += "  card " + std::to_string(member->card->widget->first->field_no) + "\n";
}

std::string field_list(const std::vector<SmWidget *> &widgets)
{
    // An array stands in the list once, by its first element's number, which is also the one form
    // field_numbers accepts. No members give "-", since an empty value would be read as a field
    // without a number.
    std::string out;
    for (SmWidget *widget : widgets)
        out += (out.empty() ? "" : ",") + std::to_string(widget->first->field_no);
    return out.empty() ? "-" : out;
}

std::vector<SmWidget *> widgets_of(SmScreen *screen)
{
    // Gives each widget once, at its first element, in the order of the element table. Slots
    // without an element are passed over: a screen may reserve field numbers that no field uses.
    // Group positions are counted along this order, so changing it would move saved selections.
    std::vector<SmWidget *> widgets;
    for (int i = 0; i < screen->element_count; i++)
        if (screen->elements[i] && element_is_first(screen->elements[i]))
            widgets.push_back(screen->elements[i]->widget);
    return widgets;
}

void print_screen(std::string &out, SmScreen *screen)
{
    // The size and the number of elements come first in the text, and build_screen reserves the
    // elements from that number. It counts reserved numbers as well as those in use, so a gap in
    // the numbering survives printing and building.
    out += "screen height=" + std::to_string(screen->rows) + " width=" + std::to_string(screen->cols);
    out += " numflds=" + std::to_string(screen->element_count);
    out += " attrib=" + hex(screen->default_attr & 0xffff, 4);
    out += " border_attrib=" + hex(screen->border_attr & 0xffff, 4);
    // One style byte holds two settings: the top bit says whether there is a border, the lower
    // seven bits its style. A byte of 0x83 prints border=1 border_style=3, and build_screen joins
    // them again.
    out += " border=" + std::to_string((screen->style & 0x80) ? 1 : 0);
    out += " border_style=" + std::to_string(screen->style & 0x7f);
    out += " dialog=" + std::to_string((screen->flags & SCR_DIALOG) ? 1 : 0);
    // This flag and the title bar's are stored as what the screen lacks, while the source says
    // what it has, so both are turned round here and turned back in build_screen.
    out += " resizeable=" + std::to_string((screen->flags & SCR_NOT_RESIZEABLE) ? 0 : 1);
    out += " title_bar=" + std::to_string((screen->flags & SCR_NO_TITLE_BAR) ? 0 : 1);
    out += " ldb=" + std::to_string((screen->flags & SCR_LDB) ? 1 : 0);
    out += " ldb_read_only=" + std::to_string((screen->flags & SCR_LDB_READ_ONLY) ? 1 : 0);
    out += " pi_reset=" + std::to_string(screen->pi_reset);
    // Left out when zero, which is the value build_screen takes for a missing setting.
    if (screen->report_trim)
        out += " report_trim=" + std::to_string(screen->report_trim);
    out += "\n";
    // A report screen's structure prints as lines of its own after the screen's edits, when the
    // report writer reads its records back exactly; otherwise they print as they are.
    RwSourceText report{screen, nullptr, nullptr, nullptr};
    // The default answer of 0 counts as no structure. Both an answer of 1 and a text are needed;
    // otherwise the loop below prints the records as ordinary edits and nothing is lost from the
    // source.
    const bool structure = sm_rw_ctrl(RW_OP_SOURCE_PRINT, 0, &report, 0) == 1 && report.text;
    for (const unsigned char *p = edit_list_data(screen->head.ext); *p; p += *p)
        if (!structure || (p[1] != kReportStructureKey && !(p[0] == 2 && p[1] == 0)))
            print_edit(out, p, true);
    if (structure)
        out += report.text;
    // Released on both paths: the hook may have left a text while answering something other than
    // 1.
    sm_ffree(report.text);
}

// A widget's or display text's edits, its placement record (the first of key 61) as the report
// writer prints it when it reads back exactly.
void print_object_edits(std::string &out, void *object, int char_class = -1)
{
    // The flag is set before the hook is asked, so the first record of key 61 is the one offered
    // to it, whatever it answers. Later records of that key print as ordinary edits.
    bool placement_seen = false;
    for (const unsigned char *p = edit_list_data(obj_head(object)->ext); *p; p += *p) {
        if (p[1] == kReportStructureKey && !placement_seen) {
            placement_seen = true;
            RwSourceText placement{object, nullptr, nullptr, nullptr};
            const bool printed = sm_rw_ctrl(RW_OP_SOURCE_PRINT, 0, &placement, 0) == 1 && placement.text;
            if (printed)
                out += placement.text;
            // Freed before the loop goes on, so that neither path keeps it. When the hook did not
            // print the record, control falls through to print_edit and the record still appears,
            // as an edit line.
            sm_ffree(placement.text);
            if (printed)
                continue;
        }
        print_edit(out, p, false, "  ", char_class);
    }
}

void print_widget(std::string &out, SmWidget *widget)
{
    // The first element speaks for the whole array: its place, colour and bits are printed once,
    // and build_field gives the same colour and bits to every element it makes.
    SmElement *first = widget->first;
    int n = widget->element_count;
    out += "field " + std::to_string(first->field_no);
    out += " start_row=" + std::to_string(first->row) + " start_column=" + std::to_string(first->col);
    out += " length=" + std::to_string(widget->length) + " array_size=" + std::to_string(n);
    // Elements numbered other than one after another (side-by-side arrays) list their numbers.
    bool consecutive = true;
    // For elements 2, 4 and 6 the second is compared with 2 + 1 = 3 and fails, so the numbers are
    // listed. For 2, 3 and 4 the list is left out and build_field counts up from the field's own
    // number.
    for (int i = 1; i < n; i++)
        consecutive = consecutive && first[i].field_no == first->field_no + i;
    if (!consecutive) {
        out += " fields=";
        for (int i = 0; i < n; i++)
            out += (i ? "," : "") + std::to_string(first[i].field_no);
    }
    // The distance from the first element to the second stands for the spacing of the whole array;
    // a single element has none and prints 0. The steps are written even when 0, because
    // build_field moves an array down a row per element when both are left out.
    out += " row_step=" + std::to_string(n >= 2 ? first[1].row - first[0].row : 0);
    out += " column_step=" + std::to_string(n >= 2 ? first[1].col - first[0].col : 0);
    out += " attrib=" + hex((first->base_attr ? first->base_attr : first->attr) & 0xffff, 4); // the stored colour
    // A group member's selection is printed with its group.
    unsigned char third = first->bits[2];
    // The bit must be cleared here: build_field copies field_bits to every element, so a selected
    // first element would make the whole array selected when the source is built. A widget outside
    // a group has no other line to carry the bit and keeps it.
    if (ext_find(widget->head.ext, EXT_GROUP_MEMBER))
        third &= static_cast<unsigned char>(~B2_SELECTED);
    // Four bytes go into one number, the first at the top, with only the lower half of the last
    // one: bytes 12 34 56 78 in hexadecimal print as 0x12345608. The upper half of the last byte
    // belongs to the running screen, as build_field notes.
    unsigned long bits = (static_cast<unsigned long>(first->bits[0]) << 24) |
                         (static_cast<unsigned long>(first->bits[1]) << 16) |
                         (static_cast<unsigned long>(third) << 8) | (first->bits[3] & 0x0fu);
    out += " field_bits=" + hex(bits, 8);
    out += " widget_type=" + std::to_string(widget->type);
    // The shift brings the setting down to the range 0 to 3, which build_field accepts and shifts
    // up by the same 14 bits.
    out += " hidden=" + std::to_string((widget->ext_mask & WIDGET_HIDDEN_MASK) >> 14);
    if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT))) {
        out += " max_data_length=" + std::to_string(shift->shift_length);
        out += " shift_increment=" + std::to_string(shift->increment);
        out += " hor_scroll_bar=" + std::to_string(shift->flags);
    }
    // The style byte lies directly behind the extension's header. Its top bit is left out, in
    // keeping with the 127 that build_field sets as the largest value.
    if (ExtRecord *listbox = ext_find(widget->head.ext, EXT_LISTBOX_STYLE))
        out += " listbox_type=" + std::to_string(reinterpret_cast<unsigned char *>(listbox + 1)[0] & 0x7f);
    if (ScrollRecord *scroll = widget->scroll) {
        // A maximum of 32767 or more is printed as 0, since build_field takes at most 32766 and
        // passes a 0 on to the scroll reader. The presence of max_occurrences is what makes a
        // field scroll when it is built, so it is written for a scrolling field even when it is 0.
        int maximum = scroll->store.maximum;
        out += " max_occurrences=" + std::to_string(maximum >= 32767 ? 0 : maximum);
        out += " scroll_increment=" + std::to_string(scroll->increment);
        out += " scroll_flags=" + hex(scroll->store.flags & ~0x4u, 2);
    }
    out += "\n";
    // The character class goes along so that print_edit can tell whether a stored limit would be
    // refused when it is built, and write that one raw.
    print_object_edits(out, widget, widget->first->bits[0] & B0_CLASS);
    if (!edit_find_raw(widget->head.ext, SDATETIME))
        for (int k = 1, held = screen_occurrences_held(widget); k <= held; k++) {
            // Empty occurrences get no line, but they still count: with the texts A, nothing and C
            // the lines are value 1 and value 3. The number is the occurrence, not the position in
            // the list of lines.
            std::string text = screen_occurrence_text(widget, k);
            if (!text.empty())
                out += "  value " + std::to_string(k) + " " + quote(text) + "\n";
        }
    // The whole chain is walked because a widget may carry several property lists, one for each
    // key. An item is printed with its number in the list, so empty items can be left out without
    // moving the others.
    for (ExtRecord *ext = widget->head.ext; ext; ext = ext->next) {
        if (ext->type != EXT_OPROP)
            continue;
        auto *list = reinterpret_cast<OpropList *>(ext);
        char item[OPROP_ITEM_WIDTH + 1];
        for (int i = 1; i <= list->count; i++)
            if (oprop_get_text(list, i, item) == 0 && *item)
                out += "  item " + std::to_string(list->key) + " " + std::to_string(i) + " " +
                       quote(item) + "\n";
    }
    print_card(out, widget);
}

std::vector<SmWidget *> group_members(SmScreen *screen, SmGroup *group)
{
    // Members come in the order of the fields on the screen, which may differ from the order in
    // which they joined the group. print_group and build_selected both count positions along this
    // list and must keep using the same one.
    std::vector<SmWidget *> members;
    for (SmWidget *widget : widgets_of(screen)) {
        auto *member = reinterpret_cast<GroupMember *>(ext_find(widget->head.ext, EXT_GROUP_MEMBER));
        if (member && member->group == group)
            members.push_back(widget);
    }
    return members;
}

void print_group(std::string &out, SmScreen *screen, SmGroup *group)
{
    std::vector<SmWidget *> members = group_members(screen, group);
    // Bits 0x20 and 0x40 are left out here and cleared again in build_group, so a source that sets
    // them gives the same group as one that does not.
    out += "group " + std::to_string(group->number) + " flags=" + hex(group->flags & ~0x60u, 2);
    out += " members=" + field_list(members) + "\n";
    print_edits(out, group->head.ext);
    std::string selected;
    int position = 0;
    for (SmWidget *widget : members)
        for (int k = 1, n = screen_selection_occurrences(widget); k <= n; k++) {
            // The position counts every occurrence, selected or not, across all the members. With
            // members of 3 and 2 occurrences, the second occurrence of the second member is
            // position 5. build_selected takes the number apart by the same counts.
            position++;
            if (screen_occurrence_selected(widget, k))
                selected += " " + std::to_string(position);
        }
    if (!selected.empty())
        out += "  selected" + selected + "\n";
}

void print_table_view(std::string &out, SmTableView *view)
{
    // Members are followed from link to link, so the list keeps the view's own order. A widget
    // without a link ends it, and the limit on the count ends a chain that would otherwise run in
    // a circle.
    std::vector<SmWidget *> members;
    for (SmWidget *widget = view->first_member; widget && members.size() < 65535;) {
        members.push_back(widget);
        auto *link = reinterpret_cast<TableViewMember *>(ext_find(widget->head.ext, EXT_TABLE_VIEW));
        widget = link ? link->next_member : nullptr;
    }
    out += "table_view members=" + field_list(members) + "\n";
    print_edits(out, view->head.ext);
}

void print_sync_group(std::string &out, SyncGroup *sync)
{
    // The ring joins the store parts of the scroll records, not the records themselves, so
    // offsetof is taken off each address to get back to the record and its widget. The do loop
    // adds the first member before comparing with it; a plain while loop would stop at once.
    std::vector<SmWidget *> members;
    if (ScrollRecord *first = sync->first_member) {
        ScrollStoreRecord *at = &first->store;
        do {
            auto *scroll = reinterpret_cast<ScrollRecord *>(reinterpret_cast<char *>(at) -
                                                            offsetof(ScrollRecord, store));
            members.push_back(scroll->widget);
            at = at->ring;
        } while (at && at != &first->store && members.size() < 65535);
    }
    out += "sync_group members=" + field_list(members) + "\n";
    print_edits(out, sync->head.ext);
}

void print_label(std::string &out, SmLabel *label)
{
    // The text is written by its stored length, so what follows it in memory has no part in the
    // line.
    out += "label start_row=" + std::to_string(label->row) + " start_column=" + std::to_string(label->col);
    out += " attrib=" + hex(label->attr & 0xffff, 4) + " text=";
    out += quote(reinterpret_cast<const unsigned char *>(label->text), label->length) + "\n";
    print_object_edits(out, label);
    print_card(out, label);
}

void print_box(std::string &out, SmArea *area)
{
    out += "box start_row=" + std::to_string(area->first_row) + " start_column=" + std::to_string(area->first_col);
    out += " end_row=" + std::to_string(area->last_row) + " end_column=" + std::to_string(area->last_col);
    out += " attrib=" + hex(area->attr & 0xffff, 4) + " flags=" + hex(area->flags & 0xffff, 4);
    // Style 1 is what build_box assumes for a missing line_style, so a box with it prints without
    // the setting.
    if (area->style != 1)
        out += " line_style=" + std::to_string(area->style);
    out += "\n";
    // A box gets at most one data line. A chart's serialized record is tried first, then a grid's
    // columns or a deck's cards, then the bytes kept with the box. A chart record of two bytes or
    // fewer gives no data line of its own, and build_box makes a chart's starting record without
    // one.
    int chart_length = 0;
    unsigned char *chart = (area->flags & AREA_CHART) ? manager_chart_serialize(area, &chart_length) : nullptr;
    std::vector<unsigned char> columns;
    if (chart && chart_length > 2)
        out += "  data " + quote(chart, chart_length, true) + "\n";
    else if (screen_grid_columns(area, columns) || screen_deck_cards(area, columns)) // as the writer does
        out += "  data " + quote(columns.data(), static_cast<long>(columns.size()), true) + "\n";
    else if (const BoxData *data = box_data_of(area))
        out += "  data " + quote(data->bytes, data->length, true) + "\n";
    // The serialized chart is a separate buffer and is released once its bytes are in the text.
    sm_ffree(chart);
    print_edits(out, area->head.ext);
    // A grid keeps its settings in its record while the screen is loaded.
    unsigned char settings[GRID_SETTINGS_SIZE];
    // The settings come back laid out as an edit record, length and key first, so they print
    // through print_edit like the edits that the box still has in its list.
    if (manager_grid_settings_edit(area, settings))
        print_edit(out, settings, false);
    print_card(out, area);
}

// Splitters: kept as their records where no splitter module read them, else as the frames it
// made (extension 30). A pane is printed only when it has edits.
void print_split_line(std::string &out, int subtype, int first, int second, const unsigned char *run)
{
    // A splitter line is written whether or not it has edits, because the panes below are counted
    // within its rows and columns. For a pane, a zero at the start of the run means no edits, so
    // neither this line nor the loop prints anything.
    if (subtype == SPLIT_RECORD_FRAME)
        out += "splitter rows=" + std::to_string(first) + " cols=" + std::to_string(second) + "\n";
    else if (*run)
        out += "pane row=" + std::to_string(first) + " col=" + std::to_string(second) + "\n";
    for (const unsigned char *p = run; *p; p += *p)
        print_edit(out, p, false);
}

bool print_split_record(std::string &out, const KeptRecord *kept)
{
    // Answers false, with nothing written, when the record does not come apart as a splitter or a
    // pane. screen_source_print then writes it as a kept line, so the bytes reach the source
    // either way.
    int subtype = 0, first = 0, second = 0;
    const unsigned char *run = nullptr;
    long length = 0;
    if (!screen_source_splitter_parts(kept->bytes, kept->length, &subtype, &first, &second, &run, &length))
        return false;
    print_split_line(out, subtype, first, second, run);
    return true;
}

void print_split_frames(std::string &out, SmScreen *screen)
{
    // Each frame goes before its panes, the order build_split_line needs. Panes are stored row by
    // row: with 3 columns, the pane in row 1, column 2 is number 1 * 3 + 2 = 5.
    auto *list = reinterpret_cast<SplitList *>(ext_find(screen->head.ext, EXT_SPLIT_LIST));
    for (SplitFrame *frame = list ? list->first : nullptr; frame; frame = frame->next) {
        print_split_line(out, SPLIT_RECORD_FRAME, frame->rows, frame->cols, edit_list_data(frame->head.ext));
        for (int row = 0; row < frame->rows; row++)
            for (int col = 0; col < frame->cols; col++)
                print_split_line(out, SPLIT_RECORD_PANE, row, col,
                                 edit_list_data(frame->panes[row * frame->cols + col].head.ext));
    }
}

// ---- building ----

using Token = SourceToken;

bool number(const std::string &text, long long &value);

// One source line after splitting. Whether it was indented decides if build_line starts an object
// with it or gives it to the current one. The text as written is kept because report lines are
// handed on whole, not as tokens.
struct Line {
    int number;
    bool indented;
    std::vector<Token> tokens;
    std::string text; // as written
};

// On entry the position is at the opening quote; after success it is just past the closing one,
// ready for the next token. The result is added to what the string already holds. A text that ends
// before its quote, a lone backslash at the end or a malformed \x gives false.
bool unquote(const std::string &text, std::size_t &at, std::string &out)
{
    at++; // opening quote
    while (at < text.size() && text[at] != '"') {
        char c = text[at++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at >= text.size())
            return false;
        char e = text[at++];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'x') {
            // The length is tested first, so neither digit is looked for past the end of the line.
            // Both are required: \x41 gives the letter A, while \x4 followed by a quote is
            // refused.
            if (at + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])) ||
                !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
                return false;
            out += static_cast<char>(std::strtol(text.substr(at, 2).c_str(), nullptr, 16));
            at += 2;
        } else {
            // Another character after a backslash stands for itself. That covers \" and \\, the
            // two that screen_source_quote writes this way.
            out += e;
        }
    }
    if (at >= text.size())
        return false;
    at++; // closing quote
    return true;
}

bool tokenize(const std::string &text, Line &line)
{
    return screen_source_tokenize(text, line.tokens);
}

} // namespace

bool screen_source_tokenize(const std::string &text, std::vector<SourceToken> &tokens)
{
    // Splits a line into three kinds of token: a bare word, a quoted text, and name=value with the
    // value bare or quoted. So text="Name:" becomes the key text with the value Name: and its
    // quoted mark set. On false, the tokens read before the bad quote are still in the list.
    std::size_t at = 0;
    while (at < text.size()) {
        // A carriage return counts as a blank, so lines ended by carriage return and new-line
        // split the same as those ended by a new-line alone.
        if (text[at] == ' ' || text[at] == '\t' || text[at] == '\r') {
            at++;
            continue;
        }
        Token token;
        if (text[at] == '"') {
            token.quoted = true;
            if (!unquote(text, at, token.value))
                return false;
        } else {
            std::size_t end = at;
            // A bare word also ends at an equals sign, which turns it into a key. The value after
            // that ends at a blank alone, so a=b=c gives the key a and the value b=c.
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '=' &&
                   text[end] != '\r')
                end++;
            token.value = text.substr(at, end - at);
            at = end;
            if (at < text.size() && text[at] == '=') {
                token.key = token.value;
                token.value.clear();
                at++;
                if (at < text.size() && text[at] == '"') {
                    token.quoted = true;
                    if (!unquote(text, at, token.value))
                        return false;
                } else {
                    end = at;
                    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r')
                        end++;
                    token.value = text.substr(at, end - at);
                    at = end;
                }
            }
        }
        tokens.push_back(token);
    }
    return true;
}

bool screen_source_edit_record(const std::vector<SourceToken> &tokens, bool on_screen, std::vector<unsigned char> &record,
                               std::string &error)
{
    // The word raw has its special meaning when it is unquoted and a fourth token follows it. In
    // both forms the last token must be quoted, so a bare word is never taken for the data.
    bool raw = tokens.size() == 4 && tokens[2].value == "raw" && !tokens[2].quoted;
    if (tokens.size() != (raw ? 4u : 3u) || !tokens.back().quoted) {
        error = "edit needs a name and a quoted text, or raw and quoted bytes";
        return false;
    }
    std::string name = tokens[1].value;
    int subkey = -1;
    // A name such as name:5 is cut at its first colon. The part behind it must fit the single byte
    // that the record has for a subkey; -1 stands for none, as 0 is a usable subkey.
    std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        long long value;
        if (!number(name.substr(colon + 1), value) || value < 0 || value > 255) {
            error = "bad subkey in " + name;
            return false;
        }
        subkey = static_cast<int>(value);
        name.erase(colon);
    }
    int key = screen_source_edit_key(name, on_screen);
    if (key < 0) {
        error = "unknown edit " + name;
        return false;
    }
    // Both mismatches are refused. The key alone tells a later reader how long the head is, so a
    // subkey too many or too few would shift the data by a byte.
    if ((subkey >= 0) != edit_key_has_subkey(key)) {
        error = "edit " + name + (subkey >= 0 ? " takes no subkey" : " needs a subkey");
        return false;
    }
    std::string data = tokens.back().value;
    if (!raw) {
        // A zero inside the text would end it early for whoever reads it as a string, and
        // print_edit would no longer show it as text. The closing zero is added here, after the
        // test, so a source does not write it.
        if (data.find('\0') != std::string::npos) {
            error = "a text holds no \\x00; give such data raw";
            return false;
        }
        data += '\0';
        if (colour_name_key(key))
            data.insert(data.begin(), static_cast<char>(kColourByName));
    }
    const std::size_t head = subkey >= 0 ? 3 : 2;
    // The length must be checked before the push below narrows it to one byte. It counts the head,
    // the data and the closing zero: "customer" under a key without a subkey takes 2 + 8 + 1 = 11
    // bytes.
    if (head + data.size() > EDIT_RECORD_MAX) {
        error = "edit " + name + " is longer than an edit record holds";
        return false;
    }
    record.clear();
    record.push_back(static_cast<unsigned char>(head + data.size()));
    record.push_back(static_cast<unsigned char>(key));
    if (subkey >= 0)
        record.push_back(static_cast<unsigned char>(subkey));
    record.insert(record.end(), data.begin(), data.end());
    return true;
}

std::string screen_source_edit_line(const unsigned char *record, bool on_screen, const std::string &indent)
{
    // Gives a single record as a finished line with its new-line. No character class is passed, so
    // a limit is not checked against one and prints as text when it is one.
    std::string out;
    print_edit(out, record, on_screen, indent);
    return out;
}

namespace {

// A splitter or pane line whose edits are still coming: kept as its record once they end.
struct SplitLine {
    // Having an object head lets append_edit attach edits to this line as it does to a real
    // object. The two numbers are rows and columns for a splitter, row and column for a pane. The
    // edit chain is not released with the struct, so whoever drops it frees the chain first.
    SmObjHead head;
    int subtype, first, second;
};

// The state of one build, passed through every build function. An object line sets the current
// object and the indented lines after it add to that. Wrapped values, a splitter with its edits,
// report lines and cards are gathered here first and stored later, since they need lines that have
// not been read yet.
struct Builder {
    std::vector<std::string> errors; // every error, each naming its line
    std::unique_ptr<SplitLine> split;   // the splitter or pane line the edits belong to
    int split_rows = 0, split_cols = 0; // of the last splitter line, for its panes
    int line_number = 0;
    SmScreen *screen = nullptr;
    // Null after an object that takes no indented lines, such as a control string, and after an
    // object line that failed.
    void *current = nullptr; // object the indented lines belong to
    int current_kind = -1;
    std::vector<std::pair<void *, int>> cards; // members and their card's field number
    // A word-wrapped array's values: stored as one text when its lines end, as the reader
    // stores an initial-data record, so that each value does not wrap into the next.
    std::vector<unsigned char> wrapped_values;
    int wrapped_count = 0;
    std::vector<std::pair<int, std::string>> report; // the report structure's lines, with their numbers
    long long declared_fields = -1;            // numflds as written; -1 when left out
    int highest_field = 0;                     // the highest field number the field lines use
    std::map<int, int> field_lines;            // each field's line, for the warnings
    // A field line in error still has its indented lines checked, against a stand-in field on a
    // screen of its own: while they are read, `screen` is the stand-in's and `real_screen` the
    // source's.
    SmScreen *stand_in_screen = nullptr;
    SmScreen *real_screen = nullptr;
    std::size_t cards_before_stand_in = 0;

    // Returns false so that a build function can report and leave in one statement. The recorded
    // error is what makes the whole build fail, so a failure that is not to be lost must come
    // through here or be added to the list directly.
    bool fail(const std::string &message)
    {
        errors.push_back("line " + std::to_string(line_number) + ": " + message);
        return false;
    }
};

// Numbers are read as 64-bit, so that 32-bit settings parse the same where long is 32 bits.
bool number(const std::string &text, long long &value)
{
    // Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8. An empty text and one with something
    // after the number, such as 12a, are refused. A number too large for 64 bits comes back as the
    // type's limit, so the range is left for the caller to check.
    if (text.empty())
        return false;
    char *end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0';
}

// The settings of an object line, checked against the names the object takes.
struct Settings {
    // Each setting is taken out of the map as it is read, so what remains at the end is a name the
    // object does not know. done() must therefore come after the last get.
    std::map<std::string, std::string> values;
    bool get(Builder &b, const char *name, long long &value, long long low, long long high, bool required = true)
    {
        // A missing optional setting leaves the value as the caller set it, which is how defaults
        // work. Both limits are allowed values: with a range of 1 to 254, a height of 254 passes
        // and 255 is reported as bad.
        auto found = values.find(name);
        if (found == values.end()) {
            if (required)
                return b.fail(std::string("missing ") + name);
            return true;
        }
        if (!number(found->second, value) || value < low || value > high)
            return b.fail(std::string("bad ") + name + " " + found->second);
        values.erase(found);
        return true;
    }
    bool has(const char *name) const { return values.count(name) != 0; }
    bool text(Builder &b, const char *name, std::string &value)
    {
        auto found = values.find(name);
        if (found == values.end())
            return b.fail(std::string("missing ") + name);
        value = found->second;
        values.erase(found);
        return true;
    }
    bool done(Builder &b)
    {
        if (!values.empty())
            return b.fail("unknown setting " + values.begin()->first);
        return true;
    }
};

bool settings_of(Builder &b, const Line &line, std::size_t from, Settings &settings)
{
    // Starts behind the words that are not settings: at 1 for most objects, at 2 where a number
    // follows the object's name. A name given twice is an error, not a choice of the last value.
    // Quotes are not looked at, so length="8" reads like length=8.
    for (std::size_t i = from; i < line.tokens.size(); i++) {
        const Token &token = line.tokens[i];
        if (token.key.empty())
            return b.fail("expected name=value, got " + token.value);
        if (!settings.values.emplace(token.key, token.value).second)
            return b.fail("repeated setting " + token.key);
    }
    return true;
}

bool field_numbers(Builder &b, const std::string &text, std::vector<SmWidget *> &widgets)
{
    // The dash is what field_list writes for no members, and it leaves the list empty.
    if (text == "-")
        return true;
    std::size_t at = 0;
    // The test includes the end of the text, so a trailing comma is caught: "3," gives field 3 and
    // then an empty part, which is no number. Fields must have been built before a line that names
    // them.
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        long long field = 0;
        SmWidget *widget = number(part, field) && field >= 1 && field <= b.screen->element_count
                               ? screen_widget_of_field(b.screen, static_cast<int>(field))
                               : nullptr;
        // A number in the middle of an array finds its widget too, but does not match the first
        // element's number and is refused. An array is named by its first number alone.
        if (!widget || widget->first->field_no != field)
            return b.fail("no field " + part);
        widgets.push_back(widget);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return true;
}

void be16(std::vector<unsigned char> &out, long value)
{
    // High byte first, the order of the screen file's records: 300 is written as 01 2c. Bits above
    // the lowest sixteen are dropped, so callers check the range beforehand.
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

bool build_screen(Builder &b, const Line &line)
{
    if (b.screen)
        return b.fail("a second screen line");
    Settings s;
    // Everything but the size has a default (docs/screen-source.md lists them).
    long long height, width, fields = -1, attrib = 0x0007, border_attrib = 0x0007, border = 0, style = 0,
                                 dialog = 0, resizeable = 1, title_bar = 1, ldb = 0, ldb_read_only = 0, pi_reset = 0,
                                 report_trim = 0;
    // The checks stop at the first that fails, so a line reports one error at a time. The size has
    // no default and must be given.
    if (!settings_of(b, line, 1, s) || !s.get(b, "height", height, 1, 254) ||
        !s.get(b, "width", width, 1, 254) || !s.get(b, "numflds", fields, 0, 65535, false) ||
        !s.get(b, "attrib", attrib, 0, 0xffff, false) ||
        !s.get(b, "border_attrib", border_attrib, 0, 0xffff, false) || !s.get(b, "border", border, 0, 1, false) ||
        !s.get(b, "border_style", style, 0, 0x7f, false) || !s.get(b, "dialog", dialog, 0, 1, false) ||
        !s.get(b, "resizeable", resizeable, 0, 1, false) || !s.get(b, "title_bar", title_bar, 0, 1, false) ||
        !s.get(b, "ldb", ldb, 0, 1, false) || !s.get(b, "ldb_read_only", ldb_read_only, 0, 1, false) ||
        !s.get(b, "pi_reset", pi_reset, 0, 255, false) || !s.get(b, "report_trim", report_trim, 0, 255, false) ||
        !s.done(b))
        return false;
    // A numflds below the fields written is raised to them (and warned of); a larger one is
    // kept, as a screen may reserve numbers.
    b.declared_fields = fields;
    // The highest number was found by reading the field lines ahead of the build. With numflds=1
    // and fields numbered to 6 the screen gets 6 elements; with numflds left out the value here is
    // -1 and the highest number is taken as it is.
    fields = std::max<long long>(fields, b.highest_field);
    // From here on the screen belongs to the builder. screen_source_build_all frees it when an
    // error has been recorded and otherwise hands it to its caller.
    b.screen = screen_new(nullptr, static_cast<int>(height), static_cast<int>(width));
    if (!b.screen)
        return b.fail("out of memory");
    SmScreen *screen = b.screen;
    // All elements are reserved before the first field is built, because build_field and
    // field_numbers test numbers against the element count.
    if (screen_elements_reserve(screen, static_cast<int>(fields)) != 0)
        return b.fail("out of memory");
    screen->default_attr = static_cast<unsigned>(attrib);
    screen->border_attr = static_cast<unsigned>(border_attrib);
    screen->style = static_cast<unsigned char>(style | (border ? 0x80 : 0));
    std::uint32_t flags = SCR_NEWLY_OPENED;
    flags |= dialog ? std::uint32_t{SCR_DIALOG} : 0u;
    flags |= resizeable ? 0u : std::uint32_t{SCR_NOT_RESIZEABLE};
    flags |= title_bar ? 0u : std::uint32_t{SCR_NO_TITLE_BAR};
    flags |= ldb ? std::uint32_t{SCR_LDB} : 0u;
    flags |= ldb_read_only ? std::uint32_t{SCR_LDB_READ_ONLY} : 0u;
    screen->flags = flags;
    screen->pi_reset = static_cast<unsigned char>(pi_reset);
    screen->report_trim = static_cast<unsigned char>(report_trim);
    b.current = screen;
    b.current_kind = SM_OBJ_SCREEN;
    return true;
}

bool build_field(Builder &b, const Line &line)
{
    long long field;
    if (line.tokens.size() < 2 || !line.tokens[1].key.empty() || !number(line.tokens[1].value, field) ||
        field < 1 || field > 65535)
        return b.fail("field needs its field number");
    Settings s;
    // The row step starts at -1 so that a step left out can be told from a step of 0. With
    // array_size=3 and no steps it becomes 1, while with column_step=10 it becomes 0 and the array
    // runs sideways.
    long long row, col, length, n = 1, row_step = -1, col_step = 0, attrib = 0x0007, bits = 0, type = 0, hidden = 0;
    if (!settings_of(b, line, 2, s) || !s.get(b, "start_row", row, 0, 255) ||
        !s.get(b, "start_column", col, 0, 255) || !s.get(b, "length", length, 1, 255) ||
        !s.get(b, "array_size", n, 1, 255, false) || !s.get(b, "row_step", row_step, 0, 255, false) ||
        !s.get(b, "column_step", col_step, 0, 255, false) || !s.get(b, "attrib", attrib, 0, 0xffff, false) ||
        !s.get(b, "field_bits", bits, 0, 0xffffffffLL, false) || !s.get(b, "widget_type", type, 0, 255, false) ||
        !s.get(b, "hidden", hidden, 0, 3, false))
        return false;
    // An array left without steps goes down a row per occurrence.
    if (row_step < 0)
        row_step = n > 1 && col_step == 0 ? 1 : 0;
    b.field_lines[static_cast<int>(field)] = b.line_number;
    long long shift_length = 0, shift_increment = 0, shift_flags = 0, listbox = -1;
    long long maximum = 0, increment = 0, scroll_flags = 0;
    // This has to be asked before the setting is read, as reading takes it out of the map. Once
    // max_occurrences is given, scroll_increment and scroll_flags must be given too.
    bool scrolling = s.has("max_occurrences");
    // A scale's data is its value's text, which may be shorter than its bar.
    const bool scale = type == WT_HORIZONTAL_SCALE || type == WT_VERTICAL_SCALE;
    // The data may not be shorter than the part that shows, so the field's length is the lower
    // limit, except for a scale. When the setting is missing the value stays 0, and no shift
    // record is made further down.
    if (!s.get(b, "max_data_length", shift_length, scale ? 1 : length, 255, false) ||
        !s.get(b, "shift_increment", shift_increment, 0, 255, false) ||
        !s.get(b, "hor_scroll_bar", shift_flags, 0, 255, false) ||
        !s.get(b, "listbox_type", listbox, 0, 127, false) ||
        !s.get(b, "max_occurrences", maximum, 0, 32766, false) ||
        !s.get(b, "scroll_increment", increment, 0, 255, scrolling) ||
        !s.get(b, "scroll_flags", scroll_flags, 0, 255, scrolling))
        return false;
    SmScreen *screen = b.screen;
    std::vector<int> numbers;
    if (s.has("fields")) {
        std::string list;
        s.text(b, "fields", list);
        std::size_t at = 0;
        for (;;) {
            std::size_t comma = list.find(',', at);
            long long number_of = 0;
            if (!number(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at), number_of) ||
                number_of < 1 || number_of > screen->element_count)
                return b.fail("bad fields " + list);
            numbers.push_back(static_cast<int>(number_of));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        // The list must have one number for each element and begin with the number the line itself
        // gives: field 2 with array_size=3 takes fields=2,4,6 but not 4,6,2.
        if (static_cast<long long>(numbers.size()) != n || numbers[0] != field)
            return b.fail("fields must list array_size numbers from the field's own");
    } else {
        // Without a list the last element is field + n - 1, so field 4 with three elements needs
        // number 6 to exist. The elements were reserved by the screen line and are not extended
        // here.
        if (field + n - 1 > screen->element_count)
            return b.fail("field numbers past numflds");
        for (int i = 0; i < n; i++)
            numbers.push_back(static_cast<int>(field) + i);
    }
    if (!s.done(b))
        return false;
    SmWidget *widget = widget_new_fields(screen, numbers.data(), static_cast<int>(n), static_cast<int>(row),
                                         static_cast<int>(col), static_cast<int>(row_step),
                                         static_cast<int>(col_step), static_cast<int>(length),
                                         static_cast<int>(type));
    if (!widget)
        return b.fail("field numbers taken or out of memory");
    widget->ext_mask |= static_cast<std::uint16_t>(hidden << 14);
    widget->state |= 0x1;
    // All elements get the same bits and colour. The bytes are taken apart as print_widget joined
    // them: 0x12345608 gives 12, 34, 56 and 08. Attr and base_attr start equal, so the printer
    // finds the same colour in either.
    for (int i = 0; i < n; i++) {
        SmElement &element = widget->first[i];
        element.bits[0] = static_cast<unsigned char>(bits >> 24);
        element.bits[1] = static_cast<unsigned char>(bits >> 16);
        element.bits[2] = static_cast<unsigned char>(bits >> 8);
        element.bits[3] = static_cast<unsigned char>(bits & 0x0f); // the protection; the rest is kept at run time
        element.attr = element.base_attr = static_cast<unsigned>(attrib);
    }
    // The shift record has to be attached before the scroll entry is made below, which reads the
    // data length and the shift increment from the widget.
    if (shift_length && widget_attach_shift(widget, static_cast<int>(shift_length), static_cast<int>(shift_increment),
                                            static_cast<int>(shift_flags)) != 0)
        return b.fail("out of memory");
    // The value -1 means the setting was left out; 0 is a style of its own and still gets its
    // record.
    if (listbox >= 0) {
        ExtRecord *marker = ext_get_or_add(widget, EXT_LISTBOX_STYLE, sizeof(ExtRecord) + 4);
        if (!marker)
            return b.fail("out of memory");
        reinterpret_cast<unsigned char *>(marker + 1)[0] = static_cast<unsigned char>(listbox);
    }
    if (scrolling) {
        // Scrolling is set up by the reader of the shift and scroll record, as a file does.
        std::vector<unsigned char> entry;
        // The entry is eight bytes: field number, maximum, scroll increment, flags, data length
        // and shift increment, the first two in two bytes each. Field 3 with a maximum of 100,
        // increment 1, no flags, 20 bytes of data and no shift gives 00 03 00 64 01 00 14 00.
        be16(entry, field);
        be16(entry, maximum);
        entry.push_back(static_cast<unsigned char>(increment));
        entry.push_back(static_cast<unsigned char>(scroll_flags));
        entry.push_back(static_cast<unsigned char>(widget_data_length(widget)));
        auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
        entry.push_back(shift ? shift->increment : 0);
        if (screen_read_lengths(screen, entry.data(), static_cast<long>(entry.size()), 1) != 0)
            return b.fail("cannot make the field scroll");
        // The reader can accept the entry and still leave the field without a scroll record. That
        // is reported here, since the source asked for a scrolling field and its later occurrences
        // would have no place.
        if (!widget->scroll)
            return b.fail("scroll_increment 0 on a field that does not wrap");
    }
    b.current = widget;
    b.current_kind = SM_OBJ_WIDGET;
    return true;
}

bool build_group(Builder &b, const Line &line)
{
    long long number_given;
    if (line.tokens.size() < 2 || !line.tokens[1].key.empty() || !number(line.tokens[1].value, number_given))
        return b.fail("group needs its number");
    // The group count is one more than the highest number in use, as the loop in
    // screen_source_print also shows, so it is the number the next group gets. The number in the
    // line is a check and does not choose a slot.
    if (number_given != b.screen->group_count)
        return b.fail("groups are numbered from 1 in order");
    Settings s;
    long long flags;
    std::string members;
    std::vector<SmWidget *> widgets;
    // The members are looked up before the group is made, so a wrong field number leaves no
    // half-built group behind. The table view and sync group lines keep the same order of steps.
    if (!settings_of(b, line, 2, s) || !s.get(b, "flags", flags, 0, 255) || !s.text(b, "members", members) ||
        !s.done(b) || !field_numbers(b, members, widgets))
        return false;
    SmGroup *group = group_new(b.screen, static_cast<unsigned char>(flags & ~0x60));
    if (!group)
        return b.fail("out of memory");
    for (SmWidget *widget : widgets)
        if (group_add_member(group, widget) != 0)
            return b.fail("field " + std::to_string(widget->first->field_no) + " is in a group already");
    b.current = group;
    b.current_kind = SM_OBJ_GROUP;
    return true;
}

bool build_table_view(Builder &b, const Line &line)
{
    Settings s;
    std::string members;
    std::vector<SmWidget *> widgets;
    if (!settings_of(b, line, 1, s) || !s.text(b, "members", members) || !s.done(b) ||
        !field_numbers(b, members, widgets))
        return false;
    // Reached once the whole member list has been resolved. A field that already belongs to a
    // table view is refused by the call below and named in the error.
    SmTableView *view = table_view_new(b.screen);
    if (!view)
        return b.fail("out of memory");
    for (SmWidget *widget : widgets)
        if (table_view_add_member(view, widget) != 0)
            return b.fail("field " + std::to_string(widget->first->field_no) + " is in a table view already");
    b.current = view;
    b.current_kind = SM_OBJ_TABLE_VIEW;
    return true;
}

bool build_sync_group(Builder &b, const Line &line)
{
    Settings s;
    std::string members;
    std::vector<SmWidget *> widgets;
    if (!settings_of(b, line, 1, s) || !s.text(b, "members", members) || !s.done(b) ||
        !field_numbers(b, members, widgets))
        return false;
    SyncGroup *sync = sync_group_new(b.screen);
    if (!sync)
        return b.fail("out of memory");
    // Members join as the reader adds them, so the ring keeps the file's order.
    for (SmWidget *widget : widgets)
        if (sm_sync_add_array(sync, widget) != 0)
            return b.fail("field " + std::to_string(widget->first->field_no) + " cannot join the group");
    b.current = sync;
    b.current_kind = SM_OBJ_SYNC_GROUP;
    return true;
}

bool build_label(Builder &b, const Line &line)
{
    Settings s;
    long long row, col, attrib = 0x0007;
    std::string text;
    if (!settings_of(b, line, 1, s) || !s.get(b, "start_row", row, 0, 255) ||
        !s.get(b, "start_column", col, 0, 255) || !s.get(b, "attrib", attrib, 0, 0xffff, false) ||
        !s.text(b, "text", text) || !s.done(b))
        return false;
    // The text is handed on as a C string, where a zero byte would silently cut it, so it is
    // refused together with texts longer than 255 bytes.
    if (text.size() > 255 || text.find('\0') != std::string::npos)
        return b.fail("a display text holds at most 255 characters and no \\x00");
    SmLabel *label = label_insert(b.screen, static_cast<int>(row), static_cast<int>(col), text.c_str(),
                                  static_cast<unsigned>(attrib));
    if (!label)
        return b.fail("out of memory");
    b.current = label;
    b.current_kind = SM_OBJ_LABEL;
    return true;
}

bool build_box(Builder &b, const Line &line)
{
    Settings s;
    long long first_row, first_col, last_row, last_col, attrib = 0x0007, flags = AREA_BOX, style = 1;
    if (!settings_of(b, line, 1, s) || !s.get(b, "start_row", first_row, 0, 255) ||
        !s.get(b, "start_column", first_col, 0, 255) || !s.get(b, "end_row", last_row, 0, 255) ||
        !s.get(b, "end_column", last_col, 0, 255) || !s.get(b, "attrib", attrib, 0, 0xffff, false) ||
        !s.get(b, "flags", flags, 0, 0xffff, false) || !s.get(b, "line_style", style, 1, 9, false) ||
        !s.done(b))
        return false;
    SmArea *area = area_insert(b.screen, static_cast<int>(first_row), static_cast<int>(first_col),
                               static_cast<int>(last_row), static_cast<int>(last_col), static_cast<unsigned>(attrib));
    if (!area)
        return b.fail("out of memory");
    // The flags must be in place before the chart test below, which depends on them; the insert
    // call is not given them.
    area->flags = static_cast<std::uint32_t>(flags);
    area->style = static_cast<unsigned char>(style);
    // A chart has its record from the start, as when read from a file; a data line replaces it.
    if ((area->flags & AREA_CHART) && screen_box_data_read(area, nullptr, 0) != 0)
        return b.fail("out of memory");
    b.current = area;
    b.current_kind = SM_OBJ_AREA;
    return true;
}

bool build_control_string(Builder &b, const Line &line)
{
    Settings s;
    long long key;
    std::string text, label;
    bool has_label = false;
    if (!settings_of(b, line, 1, s) || !s.get(b, "key", key, 1, 65535) || !s.text(b, "text", text))
        return false;
    if (s.has("label")) {
        has_label = true;
        if (!s.text(b, "label", label))
            return false;
    }
    if (!s.done(b))
        return false;
    // The table is set as a whole, so the entries already there are gathered and passed again with
    // the new one at the end. The three lists run in parallel, and a null label means none was
    // given, which is not the same as an empty label.
    int count = screen_ctrl_strings_count(b.screen);
    auto *table = static_cast<ControlStringTable *>(b.screen->ctrl_strings);
    std::vector<int> keys;
    std::vector<const char *> controls, labels;
    for (int i = 0; i < count; i++) {
        keys.push_back(table->entries[i].key);
        controls.push_back(table->entries[i].control);
        labels.push_back(table->entries[i].label);
    }
    keys.push_back(static_cast<int>(key));
    controls.push_back(text.c_str());
    labels.push_back(has_label ? label.c_str() : nullptr);
    if (screen_ctrl_strings_set(b.screen, count + 1, keys.data(), controls.data(), labels.data()) != 0)
        return b.fail("control string and label take at most 254 bytes");
    // A control string takes no indented lines; one that follows is reported as belonging to no
    // object.
    b.current = nullptr;
    return true;
}

// The pending splitter or pane line becomes its record, kept with the screen.
bool store_split_line(Builder &b)
{
    if (!b.split)
        return true;
    // The line is moved out of the builder first, so a second call finds nothing pending even if
    // storing fails, and the struct is released on return.
    std::unique_ptr<SplitLine> line = std::move(b.split);
    const unsigned char *run = edit_list_data(line->head.ext);
    // The record is put together before the chain is freed, because the run of edits points into
    // that chain.
    const std::vector<unsigned char> record =
        screen_source_splitter_record(line->subtype, line->first, line->second, run, edit_run_length(run));
    ext_free_chain(&line->head.ext);
    if (b.current == line.get())
        b.current = nullptr;
    if (record.empty() || screen_keep_record(b.screen, record.data(), static_cast<long>(record.size())) != 0)
        return b.fail("out of memory");
    return true;
}

// `splitter rows=R cols=C`: a frame of 1-255 rows and columns (a window system shows at most 16
// of each); `pane row=R col=C`: a pane of the splitter above, counted from 0.
bool build_split_line(Builder &b, const Line &line, int subtype)
{
    Settings settings;
    if (!settings_of(b, line, 1, settings))
        return false;
    long long first = 0, second = 0;
    if (subtype == SPLIT_RECORD_FRAME) {
        if (!settings.get(b, "rows", first, 1, 255) || !settings.get(b, "cols", second, 1, 255) || !settings.done(b))
            return false;
        // Kept for the pane lines that follow and replaced by the next splitter line. Zero rows
        // mean that no splitter has been read yet.
        b.split_rows = static_cast<int>(first);
        b.split_cols = static_cast<int>(second);
    } else {
        if (!b.split_rows)
            return b.fail("a pane follows its splitter");
        // Panes are counted from 0, so a splitter with 2 rows and 3 columns takes rows 0 to 1 and
        // columns 0 to 2.
        if (!settings.get(b, "row", first, 0, b.split_rows - 1) || !settings.get(b, "col", second, 0, b.split_cols - 1) ||
            !settings.done(b))
            return false;
    }
    // Replacing the pending line drops nothing: build_line has already stored an earlier one
    // before it gets here. The new line is stored in the same way, when the next object line or
    // the end of the source shows that its edits are complete.
    b.split.reset(new SplitLine{{subtype == SPLIT_RECORD_FRAME ? SM_OBJ_SPLIT_FRAME : SM_OBJ_SPLIT_PANE, nullptr, b.screen},
                                subtype, static_cast<int>(first), static_cast<int>(second)});
    b.current = b.split.get();
    return true;
}

bool build_kept(Builder &b, const Line &line)
{
    if (line.tokens.size() != 2 || !line.tokens[1].quoted)
        return b.fail("kept needs the record's bytes");
    // The bytes go by their count, so zero bytes written as \x00 are part of the record.
    const std::string &bytes = line.tokens[1].value;
    if (screen_keep_record(b.screen, reinterpret_cast<const unsigned char *>(bytes.data()),
                           static_cast<long>(bytes.size())) != 0)
        return b.fail("out of memory");
    b.current = nullptr;
    return true;
}

bool append_edit(Builder &b, const std::string &name, int key, int subkey, const std::string &data);

// A limit of a digits or number field compares as a number: a text that is none would accept or
// refuse every value in silence. Limits that name a variable (":name") are known only at run time.
bool plain_number(const std::string &text, bool digits_only)
{
    // Blanks on either side are ignored, so " 12 " passes. A number field also takes a sign and
    // one point or comma: -5 and 1,5 pass, 1.2.3 does not. At least one digit is needed, which
    // refuses a lone sign or point, and a blank text is refused at once.
    std::size_t at = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (at == std::string::npos)
        return false;
    if (!digits_only && (text[at] == '-' || text[at] == '+'))
        at++;
    bool digit = false, point = false;
    for (; at <= end; at++) {
        const char c = text[at];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '.' || c == ',') && !digits_only && !point) // the decimal point of the run
            point = true;
        else
            return false;
    }
    return digit;
}

// The values whose form the screen's own language defines are checked as they are compiled:
// a bad one would otherwise show only at run time, as a field that refuses everything.
bool check_edit_value(Builder &b, const std::string &name, int key, const std::string &value)
{
    // Called for quoted texts and not for raw data. That is what lets print_edit write a stored
    // value that would fail here as raw bytes and have it build again.
    if (key == UDATETIME || key == SDATETIME) {
        int position = 0;
        switch (sm_date_fmt_check(value.c_str(), &position)) {
        case 0:
            return true;
        case SM_DATE_FMT_BAD_CLOCK:
            return b.fail("edit " + name + " " + quote(value) +
                          ": a date format begins with n (24-hour clock) or y (12-hour clock)");
        case SM_DATE_FMT_BAD_TOKEN:
        {
            // The message quotes from where the checker stopped up to the next letter. If it stops
            // at position 1 of n%3Q, the letter found is Q at 3 and the quoted part is %3Q.
            // Without a letter the rest of the text is shown.
            const std::size_t start = static_cast<std::size_t>(position);
            std::size_t letter = start + 1;
            while (letter < value.size() && !std::isalpha(static_cast<unsigned char>(value[letter])))
                letter++;
            return b.fail("edit " + name + " " + quote(value) + ": " + quote(value.substr(start, letter + 1 - start)) +
                          " is no date format code (docs/screen-source.md lists them)");
        }
        default:
            return b.fail("edit " + name + " " + quote(value) + ": the format has no date or time code");
        }
    }
    if ((key == RANGEL || key == RANGEH) && b.current_kind == SM_OBJ_WIDGET &&
        value.find(':') == std::string::npos) {
        // The class comes from the field_bits of the field line, which build_field has already put
        // into the elements. Limits on objects other than fields have no class and are not
        // checked.
        const int char_class = static_cast<SmWidget *>(b.current)->first->bits[0] & B0_CLASS;
        if (char_class == CLASS_DIGIT && !plain_number(value, true))
            return b.fail("edit " + name + " " + quote(value) + ": a digits field's limit is digits");
        if (char_class == CLASS_NUMERIC && !plain_number(value, false))
            return b.fail("edit " + name + " " + quote(value) + ": a number field's limit is a number");
    }
    return true;
}

bool build_edit(Builder &b, const Line &line)
{
    std::vector<unsigned char> record;
    std::string error;
    // Edit names are looked up differently for the screen and for its objects, so the builder says
    // which of the two the line belongs to.
    if (!screen_source_edit_record(line.tokens, b.current && b.current == b.screen, record, error))
        return b.fail(error);
    const int key = record[1];
    const std::size_t head = static_cast<std::size_t>(edit_head_length(key));
    std::string name = line.tokens[1].value;
    // Without a colon, find gives npos and the smaller value is the name's size, so nothing is
    // erased. With one, name:5 is shortened to name for the messages.
    name.erase(std::min(name.find(':'), name.size()));
    const bool raw = line.tokens.size() == 4;
    if (!raw && !check_edit_value(b, name, key, line.tokens.back().value))
        return false;
    // Only the data goes on, without the head, because append_edit writes the length, key and
    // subkey itself.
    return append_edit(b, line.tokens[1].value, key, head == 3 ? record[2] : -1,
                       std::string(record.begin() + static_cast<long>(head), record.end()));
}

// A transaction-manager property line: its name and a quoted text, kept as an edit record of
// key 60 whose subkey is the property's code.
bool build_tm_tag(Builder &b, const Line &line)
{
    int code = screen_source_tm_tag_code(line.tokens[0].value);
    if (code < 0)
        return b.fail("unknown " + line.tokens[0].value);
    if (line.tokens.size() != 2 || !line.tokens[1].quoted)
        return b.fail(line.tokens[0].value + " needs a quoted text");
    // Stored with a closing zero, the form print_edit needs to show the property by its name
    // again. A zero inside the text is refused for the same reason.
    std::string data = line.tokens[1].value;
    if (data.find('\0') != std::string::npos)
        return b.fail("a text holds no \\x00");
    return append_edit(b, line.tokens[0].value, 60, code, data + '\0');
}

bool append_edit(Builder &b, const std::string &name, int key, int subkey, const std::string &data)
{
    std::size_t head = subkey >= 0 ? 3 : 2;
    // Checked again here because build_tm_tag comes straight to this function, without passing
    // through screen_source_edit_record. The sum has to fit the one length byte.
    if (head + data.size() > EDIT_RECORD_MAX)
        return b.fail("edit " + name + " is longer than an edit record holds");
    // The new record goes after the object's existing ones, so the run keeps the source order.
    const unsigned char *old = edit_list_data(obj_head(b.current)->ext);
    long old_length = edit_run_length(old);
    // The closing zero of the old run is left off and added again behind the new record. The copy
    // must be made before the detach below, since the old pointer leads into the list that is
    // being taken off.
    std::vector<unsigned char> run(old, old + old_length - 1);
    run.push_back(static_cast<unsigned char>(head + data.size()));
    run.push_back(static_cast<unsigned char>(key));
    if (subkey >= 0)
        run.push_back(static_cast<unsigned char>(subkey));
    run.insert(run.end(), data.begin(), data.end());
    run.push_back(0);
    ext_detach(b.current, EXT_EDITS, true);
    // The whole run is attached anew for each added line. It is refused when records of one key
    // are separated by another key, so such edits must stand next to each other in the source.
    if (edit_list_attach(b.current, run.data(), static_cast<long>(run.size())) != 0)
        return b.fail("edit records of one key must lie together");
    return true;
}

bool build_value(Builder &b, const Line &line)
{
    long long k;
    if (b.current_kind != SM_OBJ_WIDGET || line.tokens.size() != 3 || !number(line.tokens[1].value, k) ||
        !line.tokens[2].quoted)
        return b.fail("value needs a field, an occurrence and a quoted text");
    auto *widget = static_cast<SmWidget *>(b.current);
    const std::string &text = line.tokens[2].value;
    // A scrolling field takes occurrences up to its store's maximum, a plain one as many as it has
    // elements.
    int maximum = widget->scroll ? widget->scroll->store.maximum : widget->element_count;
    if (k < 1 || k > maximum || k > 65535 || text.size() > 65000)
        return b.fail("occurrence outside the field");
    std::vector<unsigned char> entry;
    // The entry's length counts itself, the field number, the occurrence and the closing zero,
    // seven bytes besides the text. "Smith" as occurrence 1 of field 2 is 00 0c 00 02 00 01, the
    // five letters and 00. The limit of 65000 on the text keeps this length within its two bytes.
    be16(entry, static_cast<long>(text.size()) + 7);
    be16(entry, widget->first->field_no);
    be16(entry, k);
    entry.insert(entry.end(), text.begin(), text.end());
    entry.push_back(0);
    // Wrapped text is put aside, entry after entry, and counts as built; an error in storing it
    // shows when the next object line or the end of the source calls store_wrapped_values.
    if (widget->first->bits[1] & ATTR1_WRAP) {
        b.wrapped_values.insert(b.wrapped_values.end(), entry.begin(), entry.end());
        b.wrapped_count++;
        return true;
    }
    if (screen_read_long_values(b.screen, entry.data(), static_cast<long>(entry.size()), 1) != 0)
        return b.fail("cannot store the value");
    return true;
}

bool store_wrapped_values(Builder &b)
{
    // Must run while b.screen is still the screen the values were read for, which is why
    // end_stand_in calls it before it switches back. The list is emptied even after a failure, so
    // the same values are not tried and reported again at the next object.
    if (!b.wrapped_count)
        return true;
    const int result = screen_read_long_values(b.screen, b.wrapped_values.data(),
                                               static_cast<long>(b.wrapped_values.size()), b.wrapped_count);
    b.wrapped_values.clear();
    b.wrapped_count = 0;
    return result == 0 ? true : b.fail("cannot store the value");
}

bool build_item(Builder &b, const Line &line)
{
    long long key, n;
    if (b.current_kind != SM_OBJ_WIDGET || line.tokens.size() != 4 || !number(line.tokens[1].value, key) ||
        !number(line.tokens[2].value, n) || !line.tokens[3].quoted)
        return b.fail("item needs a field, a list key, a number and a quoted text");
    auto *widget = static_cast<SmWidget *>(b.current);
    if (n < 1 || n > 32767 || key < 0 || key > 65535 || line.tokens[3].value.size() > 249)
        return b.fail("bad item");
    // The first item of a key makes the list, and later items with that key join it. Items carry
    // their own numbers, so gaps between them are allowed.
    OpropList *list = oprop_find(widget, static_cast<int>(key));
    if (!list && !(list = oprop_new(widget, static_cast<int>(key))))
        return b.fail("out of memory");
    if (oprop_set_text(list, static_cast<int>(n), line.tokens[3].value.c_str()) != 0)
        return b.fail("cannot store the item");
    return true;
}

bool build_selected(Builder &b, const Line &line)
{
    if (b.current_kind != SM_OBJ_GROUP)
        return b.fail("selected belongs to a group");
    auto *group = static_cast<SmGroup *>(b.current);
    // Positions are counted over the occurrences that hold saved data, so the members' values must
    // be in place first. They are: groups name fields built earlier, and build_line stores a
    // field's wrapped values before it starts the group.
    std::vector<SmWidget *> members = group_members(b.screen, group);
    for (std::size_t i = 1; i < line.tokens.size(); i++) {
        long long position;
        if (!number(line.tokens[i].value, position) || position < 1)
            return b.fail("bad position " + line.tokens[i].value);
        // The position is reduced by each member's count until it falls inside one. With members
        // of 3 and 2 occurrences, position 5 becomes 2 and selects occurrence 2 of the second
        // member. What is left of the position is the occurrence.
        SmWidget *target = nullptr;
        for (SmWidget *widget : members) {
            const int count = screen_selection_occurrences(widget);
            if (position <= count) {
                target = widget;
                break;
            }
            position -= count;
        }
        if (!target)
            return b.fail("position past the group");
        screen_select_occurrence(target, static_cast<int>(position));
    }
    return true;
}

bool build_data(Builder &b, const Line &line)
{
    if (b.current_kind != SM_OBJ_AREA || line.tokens.size() != 2 || !line.tokens[1].quoted)
        return b.fail("data belongs to a box and is quoted");
    // Passed by its byte count, as box data may hold zero bytes.
    const std::string &bytes = line.tokens[1].value;
    int result = screen_box_data_read(static_cast<SmArea *>(b.current),
                                      reinterpret_cast<const unsigned char *>(bytes.data()),
                                      static_cast<long>(bytes.size()));
    return result == 0 ? true : b.fail("box data names fields that are not there");
}

bool build_card(Builder &b, const Line &line)
{
    long long field;
    if (line.tokens.size() != 2 || !number(line.tokens[1].value, field) ||
        (b.current_kind != SM_OBJ_WIDGET && b.current_kind != SM_OBJ_LABEL && b.current_kind != SM_OBJ_AREA))
        return b.fail("card needs the card's field number");
    // The number is noted without being looked up, because the card's own field may come further
    // down. place_cards checks it once the source has been read.
    b.cards.emplace_back(b.current, static_cast<int>(field));
    return true;
}

// Hands lines to the report writer: 0 when it took them, else its errors (or, without the
// writer, that nobody reads them) are the source's errors.
bool report_lines(Builder &b, void *object, const std::vector<std::pair<int, std::string>> &lines)
{
    // Expects at least one line, as the messages name the first. The rows are joined with
    // new-lines and their numbers passed beside them in the same order, so the writer can tell
    // which source line each row came from.
    std::string text;
    std::vector<int> numbers;
    for (const auto &[number, row] : lines) {
        text += row + "\n";
        numbers.push_back(number);
    }
    RwSourceText request{object, text.c_str(), numbers.data(), nullptr};
    const int answer = sm_rw_ctrl(RW_OP_SOURCE_BUILD, 0, &request, kNoReportWriter);
    if (answer == kNoReportWriter) {
        std::vector<SourceToken> tokens;
        screen_source_tokenize(lines.front().second, tokens);
        b.errors.push_back("line " + std::to_string(lines.front().first) + ": unknown " +
                           (tokens.empty() ? std::string("line") : tokens.front().value) +
                           " (report lines need the report writer)");
        return false;
    }
    if (answer != 0) {
        // On failure the request's text holds the writer's messages, one to a line. They are
        // copied as they stand, without a line number added, and empty lines are skipped.
        const std::string errors = request.text ? request.text : "";
        std::size_t at = 0;
        while (at < errors.size()) {
            std::size_t end = errors.find('\n', at);
            if (end == std::string::npos)
                end = errors.size();
            if (end > at)
                b.errors.push_back(errors.substr(at, end - at));
            at = end + 1;
        }
        // A refusal without a message must still leave an error, because the list of errors, and
        // not this return value, decides whether the build succeeds.
        if (errors.empty())
            b.errors.push_back("line " + std::to_string(lines.front().first) + ": the report structure cannot be stored");
    }
    sm_ffree(request.text);
    return answer == 0;
}

// The report structure's lines under the screen are built once they end.
bool store_report(Builder &b)
{
    if (b.report.empty())
        return true;
    // The lines are taken out of the builder before they are handed over, so they go to the writer
    // once, whatever it answers.
    std::vector<std::pair<int, std::string>> lines;
    lines.swap(b.report);
    return report_lines(b, b.screen, lines);
}

bool build_line(Builder &b, const Line &line)
{
    // There is a first token, as blank lines and comments are passed over before this is called.
    const std::string &word = line.tokens[0].value;
    if (!line.tokens[0].key.empty() || line.tokens[0].quoted)
        return b.fail("a line begins with a word");
    // An object line ends the one before it, so what that one gathered is stored first. If that
    // fails, the new line is not built.
    if (!line.indented && (!store_wrapped_values(b) || !store_split_line(b)))
        return false;
    // The report structure's errors are its own lines': the object line after it is built.
    if (!line.indented)
        store_report(b);
    if (line.indented) {
        if (!b.current)
            return b.fail(word + " belongs to no object");
        // After the screen's edits come the lines of its report structure, edits of its nodes
        // among them.
        if (b.current == b.screen && (!b.report.empty() || (word != "edit" && word.compare(0, 3, "DM_") != 0))) {
            // The line number goes with the text, since these lines are built together later and
            // their errors must still name the right line.
            b.report.emplace_back(line.number, line.text);
            return true;
        }
        if (word == "placement") {
            if (b.current_kind != SM_OBJ_WIDGET && b.current_kind != SM_OBJ_LABEL)
                return b.fail("placement belongs to a field or display text");
            return report_lines(b, b.current, {{line.number, line.text}});
        }
        if (word == "edit")
            return build_edit(b, line);
        if (word.compare(0, 3, "DM_") == 0)
            return build_tm_tag(b, line);
        if (word == "value")
            return build_value(b, line);
        if (word == "item")
            return build_item(b, line);
        if (word == "selected")
            return build_selected(b, line);
        if (word == "data")
            return build_data(b, line);
        if (word == "card")
            return build_card(b, line);
        return b.fail("unknown " + word);
    }
    if (word == "screen")
        return build_screen(b, line);
    // Every other object is placed on a screen and checked against its element count, so none can
    // be built before it.
    if (!b.screen)
        return b.fail("the screen line comes first");
    if (word == "field")
        return build_field(b, line);
    if (word == "group")
        return build_group(b, line);
    if (word == "table_view")
        return build_table_view(b, line);
    if (word == "sync_group")
        return build_sync_group(b, line);
    if (word == "label")
        return build_label(b, line);
    if (word == "box")
        return build_box(b, line);
    if (word == "control_string")
        return build_control_string(b, line);
    if (word == "splitter")
        return build_split_line(b, line, SPLIT_RECORD_FRAME);
    if (word == "pane")
        return build_split_line(b, line, SPLIT_RECORD_PANE);
    if (word == "kept")
        return build_kept(b, line);
    return b.fail("unknown object " + word);
}

// The settings a stand-in field keeps from a field line in error: those that shape what its
// indented lines may say (its kind, class, occurrences), each only when it is in its range.
struct StandInSetting {
    const char *name;
    long long low, high;
};
constexpr StandInSetting kStandInSettings[] = {
    {"length", 1, 255},          {"array_size", 1, 255},       {"field_bits", 0, 0xffffffffLL},
    {"widget_type", 0, 255},     {"max_occurrences", 0, 32766}, {"scroll_increment", 0, 255},
    {"scroll_flags", 0, 255},    {"max_data_length", 1, 255}};

// Builds the stand-in of a field line in error on a scratch screen: the line's settings that
// read, else the least field. False when not even that builds (its lines are then passed over).
bool stand_in_field(Builder &b, const Line &failed)
{
    // A builder of its own keeps the errors apart: whatever fails here is dropped with it, as the
    // field line's own error has been reported already.
    Builder scratch;
    Line screen_line{0, false, {}, {}};
    screen_line.tokens.push_back(Token{"", "screen", false});
    screen_line.tokens.push_back(Token{"height", "254", false});
    screen_line.tokens.push_back(Token{"width", "254", false});
    screen_line.tokens.push_back(Token{"numflds", "255", false});
    if (!build_screen(scratch, screen_line))
        return false;
    Line field{0, false, {{"", "field", false}, {"", "1", false}, {"start_row", "0", false}, {"start_column", "0", false}}, {}};
    Line least = field;
    least.tokens.push_back(Token{"length", "1", false});
    bool has_length = false;
    for (const Token &token : failed.tokens) {
        long long value = 0;
        const auto *setting = std::find_if(std::begin(kStandInSettings), std::end(kStandInSettings),
                                           [&](const StandInSetting &known) { return token.key == known.name; });
        // A setting that is unknown, no number or out of its range is left out, so a bad length
        // falls back to 1 while a good array_size is kept and the occurrences of value lines are
        // still judged by it.
        if (setting == std::end(kStandInSettings) || !number(token.value, value) || value < setting->low ||
            value > setting->high)
            continue;
        field.tokens.push_back(token);
        has_length = has_length || token.key == "length";
    }
    if (!has_length)
        field.tokens.push_back(Token{"length", "1", false});
    if (!build_field(scratch, field) && !build_field(scratch, least)) {
        screen_free(scratch.screen);
        return false;
    }
    // The scratch screen now belongs to the main builder, and end_stand_in frees it. The source's
    // own screen is kept aside and must be put back before the next object line is built.
    b.stand_in_screen = scratch.screen;
    b.real_screen = b.screen;
    b.screen = scratch.screen;
    b.current = scratch.current;
    b.current_kind = SM_OBJ_WIDGET;
    b.cards_before_stand_in = b.cards.size();
    return true;
}

// Ends a stand-in's lines: what they left pending is checked on the stand-in, then it goes.
void end_stand_in(Builder &b)
{
    if (!b.stand_in_screen)
        return;
    store_wrapped_values(b);
    b.cards.resize(b.cards_before_stand_in);
    b.screen = b.real_screen;
    b.real_screen = nullptr;
    screen_free(b.stand_in_screen);
    b.stand_in_screen = nullptr;
    b.current = nullptr;
}

bool place_cards(Builder &b)
{
    // Runs when all fields exist and no error has been recorded. The number must lead to a field
    // with a tab card record, and an object that would be a member of its own card is refused.
    for (auto &[object, field] : b.cards) {
        SmWidget *widget = field >= 1 && field <= b.screen->element_count
                               ? screen_widget_of_field(b.screen, field)
                               : nullptr;
        auto *card = widget ? reinterpret_cast<TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD)) : nullptr;
        if (!card || object == widget)
            return b.fail("field " + std::to_string(field) + " is no tab card");
        auto *link = reinterpret_cast<CardMember *>(ext_get_or_add(object, EXT_CARD_MEMBER, sizeof(CardMember)));
        if (!link)
            return b.fail("out of memory");
        link->card = card;
    }
    return true;
}

// The highest field number the field lines of a source use (numflds' default).
int highest_field_of(const std::string &text)
{
    // This reading ahead is needed because the screen line comes first and reserves the elements
    // there. Lines that do not split or have no usable number are passed over without a message;
    // the build itself reports them.
    int highest = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string row = text.substr(at, end - at);
        at = end + 1;
        Line line{0, false, {}, row};
        if (row.rfind("field ", 0) != 0 || !tokenize(row, line) || line.tokens.size() < 2)
            continue;
        long long field = 0, size = 1;
        if (!number(line.tokens[1].value, field) || field < 1 || field > 65535)
            continue;
        // Elements follow the field's own number, unless listed (a listed array may number
        // its other elements below the first).
        long long last = field, listed_last = field;
        bool listed_numbers = false;
        for (const Token &token : line.tokens) {
            // Field 4 with array_size=3 reaches number 6. When the line also lists its numbers,
            // this result is set aside and the list counts: fields=2,4,6 gives 6, where counting
            // from 2 would give 4.
            if (token.key == "array_size" && number(token.value, size) && size >= 1 && size <= 255)
                last = std::max(last, field + size - 1);
            if (token.key == "fields") {
                listed_numbers = true;
                // Each round reads one number and moves behind the next comma; when there is none,
                // npos ends the loop after the last part has been read.
                for (std::size_t comma = 0; comma != std::string::npos;) {
                    long long listed = 0;
                    std::size_t next = token.value.find(',', comma);
                    if (number(token.value.substr(comma, next == std::string::npos ? next : next - comma), listed) &&
                        listed <= 65535)
                        listed_last = std::max(listed_last, listed);
                    comma = next == std::string::npos ? next : next + 1;
                }
            }
        }
        highest = std::max(highest, static_cast<int>(listed_numbers ? listed_last : last));
    }
    return highest;
}

} // namespace

std::string screen_source_print(SmScreen *screen)
{
    std::string out;
    if (!screen)
        return out;
    // The order of printing is also an order the builder can read: the screen, then the fields,
    // then the groups, views and boxes that name fields by number.
    print_screen(out, screen);
    for (SmWidget *widget : widgets_of(screen))
        print_widget(out, widget);
    // Groups are numbered from 1, and the count is one past the last, so slot 0 is not visited.
    for (int g = 1; g < screen->group_count; g++)
        if (screen->groups[g])
            print_group(out, screen, screen->groups[g]);
    for (SmTableView *view = screen_table_views(screen); view; view = view->next)
        print_table_view(out, view);
    for (SyncGroup *sync = screen_sync_groups(screen); sync; sync = sync->next)
        print_sync_group(out, sync);
    // A label with flags set, and further down an area marked as unsaved, get no line in the
    // source.
    for (SmLabel *label = screen->labels; label; label = label->next)
        if (!label->flags)
            print_label(out, label);
    for (SmArea *area = screen->areas; area; area = area->next)
        if (!(area->flags & AREA_UNSAVED))
            print_box(out, area);
    if (int count = screen_ctrl_strings_count(screen)) {
        auto *table = static_cast<ControlStringTable *>(screen->ctrl_strings);
        for (int i = 0; i < count; i++) {
            const ControlStringEntry &entry = table->entries[i];
            out += "control_string key=" + std::to_string(entry.key) + " text=" + quote(entry.control);
            if (entry.label)
                out += " label=" + quote(entry.label);
            out += "\n";
        }
    }
    print_split_frames(out, screen);
    // These are records the screen holds as plain bytes. One that comes apart as a splitter or
    // pane is written in that readable form, the rest byte by byte as kept lines.
    for (ExtRecord *ext = screen->head.ext; ext; ext = ext->next)
        if (ext->type == EXT_KEPT_RECORDS) {
            auto *kept = reinterpret_cast<KeptRecord *>(ext);
            if (!print_split_record(out, kept))
                out += "kept " + quote(kept->bytes, kept->length, true) + "\n";
        }
    return out;
}

int screen_source_build_all(const std::string &text, SmScreen **out, std::vector<std::string> *errors,
                            std::vector<std::string> *warnings)
{
    if (out)
        *out = nullptr;
    Builder b;
    // Must be known before the first line is built, since build_screen raises the element count to
    // it.
    b.highest_field = highest_field_of(text);
    std::size_t at = 0;
    int number = 0;
    // After a bad object line its indented lines are passed over: they would only repeat that
    // it failed. A field's are checked against a stand-in, so that one run tells their errors
    // too. Without a screen nothing else can be built.
    bool object_failed = false;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string row = text.substr(at, end - at);
        at = end + 1;
        // Blank lines and comments count too, so the number in a message is the one an editor
        // shows.
        b.line_number = ++number;
        std::size_t first = row.find_first_not_of(" \t\r");
        // Passed over before anything else is decided, so a comment between an object and its
        // indented lines does not part them.
        if (first == std::string::npos || row[first] == '#')
            continue;
        Line line{number, first > 0, {}, row};
        if (!line.indented)
            end_stand_in(b);
        if (line.indented && object_failed)
            continue;
        if (!tokenize(row, line)) {
            b.fail("unclosed or bad quoted text");
            // A bad quote in an indented line costs that line alone. In an object line it means
            // there is no object, so the indented lines below are skipped.
            object_failed = object_failed || !line.indented;
            continue;
        }
        const bool built = build_line(b, line);
        if (!line.indented) {
            object_failed = !built;
            if (!built)
                b.current = nullptr;
            if (!built && b.screen && line.tokens[0].value == "field" && line.tokens[0].key.empty())
                object_failed = !stand_in_field(b, line);
        }
        // Stops at the first failed line as long as there is no screen, since each later object
        // would repeat that the screen line is missing.
        if (!built && !b.screen)
            break;
    }
    end_stand_in(b);
    if (!b.screen && b.errors.empty())
        b.fail("no screen line");
    // The last object has no line after it to store what it gathered, so that is done here. With
    // errors already recorded the screen will be freed anyway, and nothing more is stored. Cards
    // come last because they need all the fields.
    if (b.errors.empty() && store_wrapped_values(b) && store_split_line(b) && store_report(b))
        place_cards(b);
    // A splitter line is still pending when errors kept the store above from running. Its edit
    // chain has to be freed by hand before the builder goes.
    if (b.split)
        ext_free_chain(&b.split->head.ext);
    if (b.screen && warnings) {
        // A numflds left out gives no warning. With fields numbered to 6, numflds=2 is warned of
        // as raised and numflds=10 is warned of and kept. Warnings are given for a source with
        // errors as well.
        if (b.declared_fields >= 0 && b.declared_fields != b.highest_field)
            warnings->push_back("numflds=" + std::to_string(b.declared_fields) + " but the fields are numbered to " +
                                std::to_string(b.highest_field) +
                                (b.declared_fields < b.highest_field ? " (numflds raised)" : ""));
        screen_source_layout_warnings(b.screen, b.field_lines, *warnings);
    }
    // The errors decide: with one or more the screen is freed and the answer is -1, otherwise the
    // caller receives the screen and has to free it.
    if (!b.errors.empty()) {
        if (errors)
            errors->insert(errors->end(), b.errors.begin(), b.errors.end());
        screen_free(b.screen);
        return -1;
    }
    *out = b.screen;
    return 0;
}

int screen_source_build(const std::string &text, SmScreen **out, std::string *error)
{
    // Passes on the first error alone and touches the caller's text only when the build fails.
    // Warnings are not asked for.
    std::vector<std::string> errors;
    int result = screen_source_build_all(text, out, &errors, nullptr);
    if (result != 0 && error)
        *error = errors.empty() ? std::string() : errors.front();
    return result;
}

int screen_source_compile_all(const std::string &text, KFILE *file, std::vector<std::string> *errors,
                              std::vector<std::string> *warnings)
{
    SmScreen *screen = nullptr;
    if (screen_source_build_all(text, &screen, errors, warnings) != 0)
        return -1;
    // The screen is needed just for the writing and is freed whether or not that worked. The
    // writer's answer is returned as it is, so a failure here may differ from the -1 of a source
    // that does not build.
    int result = screen_write(screen, file, 0);
    screen_free(screen);
    if (result != 0 && errors)
        errors->push_back("the screen file could not be written");
    return result;
}

int screen_source_compile(const std::string &text, KFILE *file, std::string *error)
{
    std::vector<std::string> errors;
    int result = screen_source_compile_all(text, file, &errors, nullptr);
    if (result != 0 && error)
        *error = errors.empty() ? std::string() : errors.front();
    return result;
}

int screen_source_dump(KFILE *file, std::string *text)
{
    SmScreen *screen = nullptr;
    // Starts from the beginning of the file, wherever its position was, so a file that was just
    // written can be read back directly. A failure to load returns the loader's own answer.
    if (kw_seek(file, 0, SEEK_SET) != 0)
        return -1;
    int result = screen_file_load(file, &screen);
    if (result != 0)
        return result;
    if (text)
        *text = screen_source_print(screen);
    screen_free(screen);
    return 0;
}

std::string screen_source_without_comments(const std::string &text)
{
    // Drops whole lines whose first character after blanks is #, with their new-lines; a # further
    // along a line is text and stays. Line numbers of the result therefore differ from those of
    // the source.
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        // For a last line of blanks without a new-line nothing is found and first is npos. The
        // comparison with end comes first, so the text is not read at that place.
        std::size_t first = text.find_first_not_of(" \t", at);
        if (first >= end || text[first] != '#')
            out.append(text, at, end - at);
        at = end;
    }
    return out;
}

namespace {

struct SourceLine {
    int number; // counted from 1 in the text as written, comment lines included
    std::string text;
};

std::vector<SourceLine> lines_of(const std::string &text, bool skip_comments)
{
    // The number goes up for skipped lines as well, so messages name lines of the source as
    // written. A new-line at the very end does not add an empty line after it.
    std::vector<SourceLine> lines;
    std::size_t at = 0;
    for (int number = 1; at < text.size(); number++) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::size_t first = line.find_first_not_of(" \t");
        if (!skip_comments || first == std::string::npos || line[first] != '#')
            lines.push_back(SourceLine{number, line});
    }
    return lines;
}

// A field value line ("  value <occurrence> \"<text>\"") split into its head and text.
bool value_line(const std::string &line, std::string *head, std::string *text)
{
    // Matches the exact form print_widget writes, two blanks included. From '  value 1 "Smith"'
    // the head is everything before the quote and the text is Smith, still with its escapes. The
    // length test keeps a lone quote from serving as both the opening and the closing one.
    const std::string start = "  value ";
    std::size_t quote = line.find('"');
    if (line.compare(0, start.size(), start) != 0 || quote == std::string::npos || line.size() < quote + 2 ||
        line.back() != '"')
        return false;
    *head = line.substr(0, quote);
    *text = line.substr(quote + 1, line.size() - quote - 2);
    return true;
}

} // namespace

int screen_source_check(const std::string &text, KFILE *file, std::string *message)
{
    std::string printed;
    int result = screen_source_dump(file, &printed);
    if (result != 0) {
        if (message)
            *message = "the compiled screen cannot be read back (reader answered " + std::to_string(result) + ")";
        return -1;
    }
    // The source without its comments must equal the printed screen line by line, so a setting
    // left to its default or written in another form counts as a difference. The printed text is
    // taken whole.
    const std::vector<SourceLine> source = lines_of(text, true);
    const std::vector<SourceLine> read_back = lines_of(printed, false);
    // A source ending without its last new-line prints the same lines.
    const bool same_end = text.empty() || text.back() == '\n' || printed.empty();
    // Afterwards i is the first line that differs, or the end of the shorter list. The messages
    // below are chosen by which of the two lists ended there.
    std::size_t i = 0;
    while (i < source.size() && i < read_back.size() && source[i].text == read_back[i].text)
        i++;
    if (i == source.size() && i == read_back.size() && same_end)
        return 0;
    if (!message)
        return -1;
    // All lines agree, so what is left is the missing new-line at the end of the source.
    if (i == source.size() && i == read_back.size()) {
        *message = "line " + std::to_string(source.empty() ? 1 : source.back().number) + ": the last line needs its new-line";
        return -1;
    }
    // The source matched as far as it goes, but the screen prints more. The message points one
    // line past the last source line and shows what is expected there.
    if (i == source.size()) {
        *message = "line " + std::to_string(source.empty() ? 1 : source.back().number + 1) +
                   ": the source ends where it reads back as: " + read_back[i].text;
        return -1;
    }
    const SourceLine &line = source[i];
    std::string where = "line " + std::to_string(line.number) + ": ";
    std::string head, value, printed_head, printed_value;
    if (value_line(line.text, &head, &value)) {
        // For "Smith" with two blanks behind it, kept is 4 and 5 is less than 7, so the value is
        // padded and should read back as its first five characters. A value without a character
        // other than blanks gives npos.
        std::size_t kept = value.find_last_not_of(' ');
        bool padded = kept + 1 < value.size() || kept == std::string::npos;
        // The blanks are blamed when the printed line is for the same occurrence and differs by
        // nothing but them. For another difference the general message at the end is used.
        bool read_as_trimmed = i < read_back.size() && value_line(read_back[i].text, &printed_head, &printed_value) &&
                               printed_head == head && kept != std::string::npos &&
                               printed_value == value.substr(0, kept + 1);
        if (padded && (read_as_trimmed || kept == std::string::npos)) {
            // A field holds its data blank-padded: blanks at the end are not data.
            *message = where + (kept == std::string::npos
                                    ? "a value of blanks only is an empty field and is not kept: leave the line out"
                                    : "blanks at the end of a value are the field's padding and are not kept: write " +
                                          head + "\"" + value.substr(0, kept + 1) + "\"");
            return -1;
        }
    }
    // The builder passes over empty lines, so such a source builds, yet the printer does not write
    // them and the comparison fails here.
    if (line.text.find_first_not_of(" \t") == std::string::npos) {
        *message = where + "an empty line is not printed: leave it out or make it a comment";
        return -1;
    }
    *message = where + (i < read_back.size() ? "reads back as: " + read_back[i].text
                                              : "reads back as nothing: the screen ends before this line");
    return -1;
}

void screen_source_hooks_install(void)
{
    // Gives the screen reader its handlers for control strings and, as the default, for records to
    // be kept as they are. To be called before screens are loaded for printing, so that their
    // control_string and kept lines have something to come from.
    screen_read_hook_set(screen_ctrl_strings_hook, SCREEN_HOOK_CTRLSTR);
    screen_read_hook_set(screen_record_keep_hook, SCREEN_HOOK_DEFAULT);
}
