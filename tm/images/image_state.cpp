// The before-image state of a table view as commands and saves reset it, the delta cursors the
// save walks changed occurrences with, and the status of an occurrence.
#include "tm/images/tm_images.h"

#include <algorithm>
#include <new>

#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/obj_model.h"
#include "tm/commands/tm_commands.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_field.h"

namespace {

// A save's place in a record's image list. The position is a list iterator: adding images or
// erasing others leaves it valid, erasing the image it stands on does not. It points at the image
// to look at next, not at the one last returned.
struct DeltaCursor {
    TmTableViewRec *rec = nullptr;
    std::list<TmBeforeImage>::iterator position;
    bool at_end = false;
    std::string name;
};

std::list<DeltaCursor> cursors; // newest first
// Numbers the cursor names and wraps from 255 to 0, so a name can come round again; a search then
// meets the newest cursor of that name, because cursors are added at the front.
unsigned char cursor_counter = 0;
// Read when a cursor opens and again at each step, so it has to stay the same while a cursor is in
// use.
int save_backward = 0;
int protect_elements = 0;

// The current table view's object and record.
bool current(SmTableView **view, TmTableViewRec **rec)
{
    TmTransaction *t = tm_current_transaction();
    *rec = t ? t->current : nullptr;
    *view = *rec ? (*rec)->view : nullptr;
    if (!*view && *rec)
        *view = tm_find_view_object((*rec)->name.c_str());
    return *view && *rec;
}

// Rebuilds the lists in a before-image state.
int rebuild(TmTableViewRec *rec, int state)
{
    tm_view_rec_contents_free(rec);
    if (int failed = tm_view_bi_state(state))
        return failed;
    return rd_nonselect_info(rec->name.c_str(), rec, rec->link);
}

// Rebuilds the lists and forgets every image, deletion and fetched range.
int start_over(TmTableViewRec *rec, int state)
{
    // The rebuild comes first: when it fails, the deleted count, ranges and images are still as
    // they were.
    if (int failed = rebuild(rec, state))
        return failed;
    rec->deleted_count = 0;
    rec->ranges.clear();
    rec->images.clear();
    return 0;
}

// The highest occupied occurrence count among a list's field entries; a word-wrap array's is 1.
int occupied(TmColumn *list, bool skip_relations)
{
    int most = 0;
    for (TmColumn *c = list; c; c = c->next) {
        if (!(c->flags & TM_COL_FIELD) || (skip_relations && (c->flags & TM_COL_RELATION)))
            continue;
        int field = tm_field_number(c->value.c_str());
        SmWidget *w = field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
        if (!w)
            continue;
        if (w->first && (w->first->bits[1] & 0x40) && most > 0)
            return 1;
        most = std::max(most, sm_n_num_occurs(c->value.c_str()));
    }
    return most;
}

// After a save the version columns on the screen take the values the save wrote.
int refresh_after_save(TmTableViewRec *rec)
{
    if (!tm_command_state().save_in_progress || rec->column_flags == 0)
        return 0;
    return tm_refresh_version_columns(rec);
}

} // namespace

// Starts tracking afresh in state 0: with the ranges gone, no row counts as fetched until a range
// is recorded again. The version columns are refreshed first, while images and ranges can still
// tell inserted rows from updated ones.
extern "C" int sm_bi_initialize(void)
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    if (int failed = refresh_after_save(rec))
        return failed;
    return start_over(rec, 0);
}

// Makes the present contents the new baseline. Unlike sm_bi_initialize it keeps the fetched ranges
// and adds the inserted rows to them, so a later change to such a row compares as an update: with
// range 1-10 and row 11 inserted, the range becomes 1-11.
extern "C" int sm_bi_reinitialize(void)
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    // Before inserted rows count as fetched: the refresh tells inserted rows from updated ones.
    if (int failed = refresh_after_save(rec))
        return failed;
    // set_status relies on the ranges being in ascending order.
    tm_ranges_normalise(rec->ranges);
    for (TmBeforeImage &i : rec->images)
        if (i.status != BI_DELETED && tm_bi_status(rec, &i, i.occurrence) == BI_INSERTED)
            set_status(rec, i.occurrence);
    if (int failed = rebuild(rec, 0))
        return failed;
    // Deleted rows can be forgotten here because tm_view_insdel has already taken them out of the
    // ranges.
    rec->deleted_count = 0;
    rec->images.clear();
    return 0;
}

int tm_bi_view_init()
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    return start_over(rec, 2);
}

// Turns the rows now on the screen into new ones: no range is left and each occupied occurrence
// gets an image already marked inserted, so three rows give images 1, 2 and 3, which a delta
// cursor then returns.
int tm_bi_copy_init()
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    if (int failed = start_over(rec, 0))
        return failed;
    if (!rec->updatable)
        return 0;
    try {
        for (int o = 1, n = occupied(rec->select_list, false); o <= n; ++o) {
            TmBeforeImage made;
            made.status = BI_INSERTED;
            made.occurrence = o;
            // The values are empty, but one is made per field entry as in save_bi, because
            // tm_bi_status matches values to columns by position once a further change makes the
            // status undetermined again.
            for (TmColumn *list : {rec->key_list, rec->select_list})
                for (TmColumn *c = list; c; c = c->next)
                    if ((c->flags & TM_COL_FIELD) && tm_field_number(c->value.c_str()) > 0)
                        (list == rec->key_list ? made.keys : made.values).emplace_back();
            rec->images.push_back(std::move(made));
        }
    } catch (const std::bad_alloc &) {
        return -3;
    }
    return 0;
}

int tm_bi_stop()
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    // From state 0 the record goes to 1, which ends capturing; another state is kept.
    if (rec->bi_state == 0)
        if (int failed = tm_view_bi_state(1))
            return failed;
    rec->deleted_count = 0;
    rec->ranges.clear();
    rec->images.clear();
    return 0;
}

// The fetched ranges stay, so a row changed after this still compares as updated, not inserted.
int tm_bi_forget()
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    rec->images.clear();
    rec->deleted_count = 0;
    return 0;
}

int tm_bi_deleted_count()
{
    TmTransaction *t = tm_current_transaction();
    return t && t->current ? t->current->deleted_count : -1;
}

int tm_occupied_count()
{
    TmTransaction *t = tm_current_transaction();
    return t && t->current ? occupied(t->current->insert_list, true) : 0;
}

extern "C" int sm_bi_copy(void)
{
    SmTableView *view;
    TmTableViewRec *rec;
    if (!current(&view, &rec))
        return -1;
    if (!rec->updatable)
        return 0;
    int first = 0, count = 0;
    sm_tm_curinfo_get(TM_OCC, nullptr, &first);
    sm_tm_curinfo_get(TM_OCC_COUNT, nullptr, &count);
    // A count of -1 reaches to the last occupied occurrence. Otherwise first 11 with count 10
    // gives last 20, and count 0 gives last 10, which leaves nothing to record.
    int last = count == -1 ? tm_occupied_count() : first + count - 1;
    if (last < first)
        return 0;
    // Fetched rows are the new baseline for these occurrences, so earlier live images must not be
    // compared with them. Images of deleted rows stay, as their numbers are ids and not
    // occurrences.
    rec->images.remove_if([&](const TmBeforeImage &i) {
        return i.status != BI_DELETED && i.occurrence >= first && i.occurrence <= last;
    });
    try {
        rec->ranges.insert(rec->ranges.begin(), TmFetchedRange{first, last});
    } catch (const std::bad_alloc &) {
        return -3;
    }
    tm_ranges_normalise(rec->ranges);
    return 0;
}

std::string tm_delta_open()
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec)
        return "";
    DeltaCursor c;
    c.rec = rec;
    // Pads the number to four digits: 7 gives Delta0007.
    c.name = "Delta" + std::string(4 - std::min<std::size_t>(4, std::to_string(cursor_counter).size()), '0') +
             std::to_string(cursor_counter);
    cursor_counter++;
    if (rec->images.empty()) {
        c.at_end = true;
    } else if (save_backward) {
        c.position = std::prev(rec->images.end());
    } else {
        c.position = rec->images.begin();
    }
    cursors.push_front(c);
    return cursors.front().name;
}

// Returns the next live image's occurrence, 0 at the end and -1 for an unknown name. Images whose
// row turns out unchanged are returned too; tm_bi_status tells them apart.
int tm_delta_next(const std::string &name)
{
    auto c = std::find_if(cursors.begin(), cursors.end(), [&](const DeltaCursor &d) { return d.name == name; });
    if (c == cursors.end())
        return -1;
    while (!c->at_end) {
        // The cursor steps on before the image is returned. At the last image it sets at_end
        // instead, so images added after that are not visited.
        TmBeforeImage &image = *c->position;
        if (save_backward) {
            if (c->position == c->rec->images.begin())
                c->at_end = true;
            else
                --c->position;
        } else if (++c->position == c->rec->images.end()) {
            c->at_end = true;
        }
        if (image.status != BI_DELETED)
            return image.occurrence;
    }
    return 0;
}

void tm_delta_close(const std::string &name)
{
    auto c = std::find_if(cursors.begin(), cursors.end(), [&](const DeltaCursor &d) { return d.name == name; });
    if (c != cursors.end())
        cursors.erase(c);
}

// Gives a highest occurrence, not a number of rows: kind 1 for fetched, 2 for occupied, 3 for
// updated rows, 4 for the arrays' maximum. Ranges 1-5 and 9-12 give 12 for kind 1. Outside state
// 0, kind 1 is answered from the screen like kind 2.
int tm_view_occ_count(SmTableView *view, int kind)
{
    if (!view)
        return -1;
    TmTableViewRec *rec = tm_view_rec_of(view);
    if ((kind == 1 || kind == 3) && !rec)
        return -1;
    if (kind == 1 && rec->bi_state == 0) {
        int most = 0;
        for (const TmFetchedRange &r : rec->ranges)
            most = std::max(most, r.last);
        return most;
    }
    if (kind == 3) {
        int most = 0;
        for (TmBeforeImage &i : rec->images)
            if (i.status != BI_DELETED && tm_bi_status(rec, &i, i.occurrence) == BI_UPDATED)
                most = std::max(most, i.occurrence);
        return most;
    }
    if (kind != 1 && kind != 2 && kind != 4)
        return -2;
    int most = 0;
    for (SmWidget *w = tm_first_member(view); w; w = tm_next_member(w)) {
        std::string name = tm_widget_name(w);
        most = std::max(most, kind == 4 ? sm_n_max_occur(name.c_str()) : sm_n_num_occurs(name.c_str()));
    }
    return most;
}

int tm_bi_occ_status(SmTableView *view, TmTableViewRec *rec, int o)
{
    if (!view || !rec)
        return -1;
    if (o < 0)
        return -2;
    int bits = 0;
    if (rec->bi_state == 0 ? tm_fetched(rec, o) : o <= tm_view_occ_count(view, 2))
        bits |= PV_BI_FETCHED;
    bool holds = false;
    // One member with a value is enough, so the walk stops at the first; a member that cannot be
    // asked ends the whole call with -3.
    for (SmWidget *w = tm_first_member(view); w && !holds; w = tm_next_member(w)) {
        std::string name = tm_widget_name(w);
        // A field with a null text holds a value unless it is null; any other when not empty.
        FieldRef ref;
        fref_init(&ref);
        bool null_text = fref_make(&ref, name.c_str(), 0, 0, o > 0 ? o : 1, 0) && fref_null_text(&ref);
        fref_release(&ref, 0);
        int answer = null_text ? sm_i_null(name.c_str(), o) : sm_i_dlength(name.c_str(), o);
        if (answer < 0)
            return -3;
        holds = null_text ? answer == 0 : answer > 0;
    }
    if (!holds)
        bits |= PV_BI_EMPTY;
    // Only BI_UPDATED sets this bit; inserted rows and changed keys do not.
    if (TmBeforeImage *image = tm_live_image(rec, o); image && tm_bi_status(rec, image, o) == BI_UPDATED)
        bits |= PV_BI_CHANGED;
    return bits;
}

int tm_bi_occ_status_by_name(const std::string &name, int occurrence)
{
    SmTableView *view = tm_find_view_object(name.c_str());
    TmTableViewRec *rec = view ? tm_view_rec_of(view) : nullptr;
    return rec ? tm_bi_occ_status(view, rec, occurrence) : -1;
}

void tm_images_reset()
{
    cursors.clear();
    cursor_counter = 0;
    save_backward = 0;
    protect_elements = 0;
    tm_set_capture(true);
    tm_bi_fail_captures(0);
}

extern "C" {

int sm_tm_set_save_backward(int on)
{
    int previous = save_backward;
    save_backward = on != 0;
    return previous;
}

// Returns the setting now in force, where sm_tm_set_save_backward returns the previous one; a
// value other than 0 or 1 just asks.
int dm_set_tm_protect_elements(int on)
{
    if (on == 0 || on == 1)
        protect_elements = on;
    return protect_elements;
}

} // extern "C"
