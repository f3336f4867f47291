// Live export and import of a transaction: the state of each table-view record gathered into
// the stream's records and written, or a stream read whole and then rebuilt into the records
// and fields of the current transaction (see tm_export_stream.h for what reading refuses).
#include <algorithm>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "tm/export/tm_export_stream.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_field.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_tm_export.h"

namespace {

// The first element's bits decide for the whole widget; a null widget or one without elements is
// not wrapped.
bool wrapped(SmWidget *w) { return w && w->first && attrs_wrapped(w->first->bits); }

// Picks the columns that have a value in before images. Export and import both use this test, so
// the nth value of an image belongs to the nth column that passes it.
bool value_entry(const TmColumn *c) { return (c->flags & TM_COL_FIELD) && tm_field_number(c->value.c_str()) > 0; }
bool relation_entry(const TmColumn *c)
{
    return (c->flags & TM_COL_RELATION) && (c->flags & TM_COL_FIELD) && c->value_kind != 0;
}

SmWidget *screen_widget(const std::string &name)
{
    int field = tm_field_number(name.c_str());
    return field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
}

std::string whole_wrap_text(const std::string &name)
{
    int length = sm_n_ww_length(name.c_str());
    // One byte more than the text for its terminator: length 5 needs 6. A length of zero or less
    // leaves just the terminator and so gives an empty text.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    if (length > 0)
        sm_n_ww_read(name.c_str(), text.data(), length + 1, 0);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Takes the largest end over the ranges, which need not be in order; 0 when nothing was fetched.
int highest_fetched(const TmTableViewRec *rec)
{
    int most = 0;
    for (const TmFetchedRange &r : rec->ranges)
        most = std::max(most, r.last);
    return most;
}

// The screen of a transaction made current for the time of one record's export or import.
class ScreenScope {
public:
    // A transaction without a screen leaves the current one in place. The destructor restores the
    // saved screen on every way out of the function.
    explicit ScreenScope(TmTransaction *t) : saved_(sm_cur_screen)
    {
        if (t && t->screen)
            sm_cur_screen = t->screen;
    }
    ~ScreenScope() { sm_cur_screen = saved_; }

private:
    SmScreen *saved_;
};

constexpr int kExportedMarkType = 24;

// The mark is one byte stored directly behind the extension record, hence the size of the record
// plus 1. sm_tm_ap_exported reads the same byte.
void mark_exported(SmWidget *widget)
{
    if (ExtRecord *record = ext_get_or_add(widget, kExportedMarkType, sizeof(ExtRecord) + 1))
        reinterpret_cast<unsigned char *>(record + 1)[0] = 1;
}

} // namespace

// Collects the record's state in the order the import rebuilds it: occurrences, relations, ranges,
// before images, then rows of cells. The block is replaced, so earlier content is lost, and the
// record stays the transaction's current one afterwards.
int tm_export_gather_block(TmTableViewRec *rec, bool all, TmExportBlock *block)
{
    TmTransaction *t = rec->transaction ? rec->transaction : tm_current_transaction();
    ScreenScope scope(t);
    if (t)
        t->current = rec;
    bool web = sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) == 1;
    *block = TmExportBlock();
    block->current_occurrence = rec->current_occurrence;
    block->parenting_occurrence = rec->parenting_occurrence;
    for (TmColumn *c = rec->key_list; c; c = c->next)
        if (relation_entry(c))
            block->key_relations.push_back({c->value, c->captured});
    for (TmColumn *c = rec->insert_list; c; c = c->next)
        if (relation_entry(c))
            block->insert_relations.push_back({c->value, c->captured});
    for (const TmFetchedRange &r : rec->ranges)
        block->ranges.push_back({r.first, r.last});
    // These counts fix the width of every image below, so each one has exactly one entry for each
    // column named in the block, even when its own values are missing.
    std::size_t key_count = 0, select_count = 0;
    for (TmColumn *c = rec->key_list; c; c = c->next)
        if (value_entry(c)) {
            key_count++;
            block->key_columns.push_back(c->value);
        }
    for (TmColumn *c = rec->select_list; c; c = c->next)
        if (value_entry(c)) {
            select_count++;
            block->select_columns.push_back(c->value);
        }
    for (const TmBeforeImage &image : rec->images) {
        TmExportImage &out = block->images.emplace_back();
        out.status = image.status;
        out.occurrence = image.occurrence;
        // An image whose capture failed has no values: each written as no text at all.
        for (std::size_t i = 0; i < key_count; i++)
            out.keys.push_back(image.complete && i < image.keys.size() ? std::optional(image.keys[i]) : std::nullopt);
        for (std::size_t i = 0; i < select_count; i++)
            out.values.push_back(image.complete && i < image.values.size() ? std::optional(image.values[i])
                                                                           : std::nullopt);
    }
    // The widgets and the names in the block are filled in step, so index m means the same column
    // in both and in each row's cells.
    std::vector<SmWidget *> members;
    for (SmWidget *w = tm_first_member(rec->view); w; w = tm_next_member(w)) {
        if (web)
            mark_exported(w);
        members.push_back(w);
        block->members.push_back(tm_widget_name(w));
    }
    // Takes the larger of the view's occurrence count and the last fetched row, so that neither
    // kind of row is left out.
    int rows = std::max(tm_view_occ_count(rec->view, 2), highest_fetched(rec));
    // Without a transaction, in initial or view mode, or for a record that is not updatable, no
    // row can count as changed.
    bool nothing_changes = !t || t->mode == TM_INITIAL_MODE || t->mode == TM_VIEW_MODE || !rec->updatable;
    long long skipped = 0;
    for (int j = 1; j <= rows; j++) {
        // A row is unchanged when it was fetched and has no live before image. A row that was not
        // fetched, such as a newly entered one, therefore counts as changed.
        bool unchanged = nothing_changes || (tm_fetched(rec, j) && !tm_live_image(rec, j));
        if (unchanged && !all) {
            skipped++;
            continue;
        }
        if (skipped) {
            // A run of left-out rows becomes one row with a count and no cells. If rows 1 to 3 and
            // 5 are unchanged and 4 is changed, the block gets a run of 3, row 4 and a run of 1.
            block->rows.push_back({skipped, {}});
            skipped = 0;
        }
        TmExportRow &row = block->rows.emplace_back();
        for (std::size_t m = 0; m < members.size(); m++) {
            const std::string &name = *block->members[m];
            // Wrapped text belongs to the whole array, so it is stored once in the first row;
            // later rows hold a 'w' cell that keeps the columns aligned.
            if (wrapped(members[m])) {
                if (j == 1)
                    row.cells.push_back({'d', whole_wrap_text(name)});
                else
                    row.cells.push_back({'w', std::nullopt});
                continue;
            }
            std::string text = tm_field_text(name, j);
            std::optional<std::string> before = tm_bi_lookup(name, j, "");
            // An 'i' cell says the text equals its before image and can be taken from there on
            // import. An unchanged row, or a field without an image, must carry its text in a 'd'
            // cell.
            if (unchanged || !before || *before != text)
                row.cells.push_back({'d', text});
            else
                row.cells.push_back({'i', std::nullopt});
        }
    }
    // Unchanged rows at the end have no later row to flush them, so their run is added here.
    if (skipped)
        block->rows.push_back({skipped, {}});
    return 0;
}

// The order counts: relations, ranges and before images are rebuilt before the rows, because 'i'
// cells take their text from the images.
int tm_export_apply_block(TmTableViewRec *rec, const TmExportBlock &block)
{
    TmTransaction *t = rec->transaction ? rec->transaction : tm_current_transaction();
    ScreenScope scope(t);
    // Capture is off before the fields are cleared and written, so that the rebuilding is not
    // recorded as edits; it is still off on return.
    tm_set_capture(false);
    rec->current_occurrence = static_cast<int>(block.current_occurrence);
    rec->parenting_occurrence = static_cast<int>(block.parenting_occurrence);
    if (t)
        t->current = rec;
    // Counted anew from the imported images below.
    rec->deleted_count = 0;
    // Matches by name, so the file's order need not be the record's. A line whose column is
    // unknown is passed over, and a relation the file does not mention keeps its captured value.
    auto relations = [](TmColumn *list, const std::vector<TmExportRelation> &lines) {
        for (const TmExportRelation &line : lines)
            for (TmColumn *c = list; c; c = c->next)
                if ((c->flags & TM_COL_FIELD) && line.value_text && c->value == *line.value_text) {
                    if (relation_entry(c))
                        c->captured = line.captured.value_or("");
                    break;
                }
    };
    relations(rec->key_list, block.key_relations);
    relations(rec->insert_list, block.insert_relations);
    rec->ranges.clear();
    for (const auto &[first, last] : block.ranges)
        rec->ranges.push_back({static_cast<int>(first), static_cast<int>(last)});
    // Which value of a D block each image column takes: the file's column of its name, or none.
    auto column_map = [](TmColumn *list, const std::vector<std::optional<std::string>> &named) {
        // If the file names A, B, C and the record's columns are C, A, D, the map is 2, 0, -1.
        std::vector<int> map;
        for (TmColumn *c = list; c; c = c->next) {
            if (!value_entry(c))
                continue;
            int at = -1;
            for (std::size_t i = 0; i < named.size() && at < 0; i++)
                if (named[i] && *named[i] == c->value)
                    at = static_cast<int>(i);
            map.push_back(at);
        }
        return map;
    };
    std::vector<int> key_map = column_map(rec->key_list, block.key_columns);
    std::vector<int> select_map = column_map(rec->select_list, block.select_columns);
    rec->images.clear();
    for (const TmExportImage &in : block.images) {
        TmBeforeImage image;
        image.status = static_cast<int>(in.status);
        image.occurrence = static_cast<int>(in.occurrence);
        bool complete = true;
        auto values = [&](const std::vector<int> &map, const std::vector<std::optional<std::string>> &from,
                          std::vector<std::string> *to) {
            // Three cases: a column the file lacks gets an empty text and the image stays
            // complete; a value written as no text makes the image incomplete; other values are
            // copied.
            for (int at : map) {
                // The map indexes the image's values directly, so each image must hold as many
                // values as the block names columns, as tm_export_gather_block writes them.
                const std::optional<std::string> *value = at >= 0 ? &from[static_cast<std::size_t>(at)] : nullptr;
                if (value && !*value)
                    complete = false;
                to->push_back(value && *value ? **value : std::string());
            }
        };
        values(key_map, in.keys, &image.keys);
        values(select_map, in.values, &image.values);
        image.complete = complete;
        // An incomplete image keeps its status and occurrence but no values, so a failed capture
        // does not come back as a set of empty texts.
        if (!complete) {
            image.keys.clear();
            image.values.clear();
        }
        if (image.status == BI_DELETED)
            rec->deleted_count++;
        rec->images.push_back(std::move(image));
    }
    // The row columns: members of this table view are cleared and written; others read past.
    struct Column {
        std::string name;
        bool screen_field = false;
        bool member = false;
        bool wrap = false;
    };
    std::vector<Column> columns;
    // Unknown names get an entry too, because cells are matched to columns by position.
    for (const std::optional<std::string> &name : block.members) {
        Column &column = columns.emplace_back();
        column.name = name.value_or("");
        SmWidget *widget = column.name.empty() ? nullptr : screen_widget(column.name);
        column.screen_field = widget != nullptr;
        // A field of the same name may now belong to another table view; its cells are then
        // skipped and its contents left alone.
        column.member = widget && rec->view && tm_member_view(widget) == rec->view;
        column.wrap = column.member && wrapped(widget);
        // The arrays are emptied before any row is written, so occurrences the file does not fill
        // do not keep old text.
        if (column.member)
            sm_1clear_array(tm_field_number(column.name.c_str()));
    }
    int occurrence = 1;
    for (const TmExportRow &row : block.rows) {
        // No cells means a run of left-out rows. From occurrence 1 a run of 3 marks occurrences 1
        // to 3 as validated and goes on at 4. The marking covers every named field on the screen,
        // including those of other table views.
        if (row.cells.empty()) {
            for (const Column &column : columns)
                if (column.screen_field)
                    for (long long i = 0; i < row.skipped; i++)
                        sm_o_bitop(tm_field_number(column.name.c_str()), occurrence + static_cast<int>(i), BIT_SET,
                                   SM_NBIT_VALIDED);
            occurrence += static_cast<int>(row.skipped);
            continue;
        }
        // Stops at the shorter of the two, so extra cells or missing ones do no harm to the other
        // columns.
        for (std::size_t m = 0; m < row.cells.size() && m < columns.size(); m++) {
            const Column &column = columns[m];
            const TmExportCell &cell = row.cells[m];
            if (!column.member)
                continue;
            int field = tm_field_number(column.name.c_str());
            // Cells of kind 'w', and 'd' cells without a text, write nothing.
            if (cell.kind == 'd' && cell.text) {
                // A wrapped field takes its whole text in one call without an occurrence; other
                // fields are written one occurrence at a time.
                if (column.wrap)
                    sm_pwrap(field, cell.text->c_str());
                else
                    sm_o_putfield(field, occurrence, cell.text->c_str());
            } else if (cell.kind == 'i') {
                sm_o_putfield(field, occurrence, tm_bi_value(column.name, occurrence).c_str());
            }
        }
        occurrence++;
    }
    return 0;
}

// The largest occurrence limit among the current screen's fields, and at least 1 even without a
// screen or fields.
int tm_export_row_limit()
{
    int most = 1;
    if (SmScreen *screen = sm_cur_screen)
        for (int n = 1; n <= screen->element_count; n++)
            most = std::max(most, sm_max_occur(n));
    return most;
}

// Gives 0 for an invalid field number, a missing screen or a widget that was not marked.
extern "C" int sm_tm_ap_exported(int field)
{
    SmWidget *widget = field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    ExtRecord *record = widget ? ext_find(obj_chain(widget), kExportedMarkType) : nullptr;
    return record ? reinterpret_cast<unsigned char *>(record + 1)[0] : 0;
}

// Clears the marks on the current screen alone; widgets on other screens keep theirs.
void tm_export_marks_clear()
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return;
    for (int n = 1; n <= screen->element_count; n++)
        if (SmWidget *widget = screen_widget_of_field(screen, n))
            ext_detach(widget, kExportedMarkType, true);
}
