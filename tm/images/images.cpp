// Before-images: an occurrence's key and select values are captured just before its first
// change and when its row is deleted; the comparison with the current field texts, with the
// fetched ranges, tells whether the row is unchanged, updated, inserted or has a changed key.
#include "tm/images/tm_images.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "manager/windows/window_stack.h"
#include "screen/arrays/array_scroll.h"
#include "screen/field/field_array.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "tm/walks/tm_walks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"

namespace {

// Off while rows are being moved: dm_insdel turns it off for a nonzero count and on again for 0.
// dm_fld_changed does not test it, so its caller has to ask tm_capture_on.
bool capture_switch = true;
// The number of coming save_bi calls that are made to fail as if memory had run out.
int failing_captures = 0;

// The one filter for entries that own a slot in an image's keys or values. Capturing and comparing
// must both use it, since slots are matched to columns by position alone.
bool is_value_entry(const TmColumn *c) { return (c->flags & TM_COL_FIELD) && tm_field_number(c->value.c_str()) > 0; }

SmWidget *widget_of(const std::string &name)
{
    int field = tm_field_number(name.c_str());
    return field > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
}

bool wrapped(SmWidget *w) { return w && w->first && attrs_wrapped(w->first->bits); }

// A field's text at an occurrence; a word-wrap array's whole text. A capture for a record
// reads the occurrence as the record's before images see it.
bool field_value(const std::string &name, int occurrence, std::string *out, TmTableViewRec *capturing = nullptr)
{
    SmWidget *w = widget_of(name);
    if (wrapped(w)) {
        int length = sm_n_ww_length(name.c_str());
        // One byte more than the text for its terminator, so an empty text still gives a valid
        // buffer; the string is then cut at the first null.
        std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
        if (length > 0)
            sm_n_ww_read(name.c_str(), text.data(), length + 1, 0);
        text.resize(std::strlen(text.c_str()));
        *out = text;
        return true;
    }
    int most = sm_n_max_occur(name.c_str());
    // A maximum of 0 or less sets no upper limit. Wrapped arrays never get here, so their
    // occurrence is not checked.
    if (occurrence < 1 || (most > 0 && occurrence > most))
        return false;
    *out = capturing ? tm_bi_value_in_view(tm_field_number(name.c_str()), occurrence, capturing)
                     : tm_field_text(name, occurrence);
    return true;
}

// The values of a list at an occurrence, one per entry that names a field: 0, or -1 (reported).
int save_bi(TmColumn *list, int occurrence, TmTableViewRec *rec, bool empty, std::vector<std::string> *out)
{
    out->clear();
    try {
        if (failing_captures > 0) {
            failing_captures--;
            throw std::bad_alloc();
        }
        for (TmColumn *c = list; c; c = c->next) {
            if (!is_value_entry(c))
                continue;
            if (empty) {
                out->emplace_back();
            } else if ((c->flags & TM_COL_RELATION) && c->value_kind != 0) {
                out->push_back(c->captured);
            } else {
                std::string text;
                if (!field_value(c->value, occurrence, &text, rec)) {
                    std::string message = "Cannot reference occurrence " + std::to_string(occurrence) + " of field " +
                                          c->value + " in updatable tableview " + rec->name + ", which has only " +
                                          std::to_string(sm_n_max_occur(c->value.c_str())) + " occurrence(s).";
                    sm_tm_command_msgset("mkitso: save_bi", DM_TM_ERR_BAD_MEMBER, TM_EMSG, message.c_str());
                    // A partly filled list would shift later values to the wrong columns, so a
                    // failure leaves it empty.
                    out->clear();
                    return -1;
                }
                out->push_back(std::move(text));
            }
        }
    } catch (const std::bad_alloc &) {
        out->clear();
        sm_tm_msg_emsg("mkitso: save_bi", SM_MALLOC);
        return -1;
    }
    return 0;
}

bool no(const char *text) { return text && (text[0] == 'N' || text[0] == 'n'); }

// Whether a key field's current text counts as null.
bool key_null(const std::string &name, int occurrence, const std::string &text)
{
    // Example for a digits-only key: a text of "--" counts as null, "12-" does not.
    if (text.empty() || sm_i_null(name.c_str(), occurrence) == 1)
        return true;
    // A digits-only key without a digit left has been wiped, not given a new value.
    if (sm_i_bitop(name.c_str(), occurrence, BIT_TST, SM_NBIT_DIGIT) == 1)
        return std::none_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    return false;
}

// The table views of the server views right below a table view's remember the parent row
// they belong to: rows inserted before it move that row up, rows deleted before it move it
// down, and a row deleted itself leaves its children pointing at its deleted-row id (as a
// negative occurrence). d0 is the deleted count before the deletion.
void tm_adjust_parenting_occ(int n, TmTableViewRec *rec, int p, int d0)
{
    int c = n > 0 ? n : -n;
    std::vector<TmWalkEntry> below;
    if (tm_build_walk(TM_WALK_SERVER_VIEWS, rec->name, nullptr, &below) != 0)
        return;
    for (const TmWalkEntry &sv : below) {
        // Depth 1 is the level right below; deeper server views hang on rows of other table views,
        // whose numbers do not move here.
        if (sv.depth != 1)
            continue;
        std::vector<TmWalkEntry> members;
        if (tm_build_walk(TM_WALK_MEMBERS, sv.name, sv.link, &members) != 0)
            continue;
        for (const TmWalkEntry &member : members) {
            TmTableViewRec *child = tm_find_view(member.name.c_str());
            if (!child)
                continue;
            int &f = child->parenting_occurrence;
            // Children of earlier rows are unaffected, and so are those already pointing at a
            // deleted row, whose value is negative.
            if (f < p)
                continue;
            if (n > 0)
                f += c;
            else if (f >= p + c)
                f -= c;
            else
                f = f - p - d0 - c;
        }
    }
}

} // namespace

bool tm_capture_on() { return capture_switch; }
void tm_set_capture(bool on) { capture_switch = on; }
void tm_bi_fail_captures(int n) { failing_captures = n; }

// Decides whether changes to a widget are recorded. The table view must be updatable and in state
// 0, the transaction in new or update mode, and the widget a column that takes part in inserts or
// updates; a missing tag counts as not taking part. With own set, the mode of the record's
// transaction counts, not that of the current one.
TmTableViewRec *tm_tracked_view_of_widget(SmWidget *widget, bool own)
{
    SmTableView *view = tm_member_view(widget);
    TmTableViewRec *rec = view ? tm_view_rec_of(view) : nullptr;
    if (!rec || !rec->updatable || rec->bi_state != 0 || !tm_widget_tag(widget, DM_COLUMN, 0))
        return nullptr;
    TmTransaction *t = own ? rec->transaction : tm_current_transaction();
    if (!t || (t->mode != TM_NEW_MODE && t->mode != TM_UPDATE_MODE))
        return nullptr;
    const char *insert = tm_widget_tag(widget, DM_ININSERT, 0);
    const char *update = tm_widget_tag(widget, DM_INUPDATE, 0);
    if (!((insert && !no(insert)) || (update && !no(update))))
        return nullptr;
    return rec;
}

// Live images are numbered by occurrence and deleted ones by id, so live row 2 and deleted row 2
// can exist side by side; the status has to be tested along with the number. The pointer stays
// valid while other images are added, as the images are a list.
TmBeforeImage *tm_live_image(TmTableViewRec *rec, int occurrence)
{
    for (TmBeforeImage &i : rec->images)
        if (i.status != BI_DELETED && i.occurrence == occurrence)
            return &i;
    return nullptr;
}

TmBeforeImage *tm_dead_image(TmTableViewRec *rec, int id)
{
    for (TmBeforeImage &i : rec->images)
        if (i.status == BI_DELETED && i.occurrence == id)
            return &i;
    return nullptr;
}

bool tm_fetched(const TmTableViewRec *rec, int occurrence)
{
    for (const TmFetchedRange &r : rec->ranges)
        if (occurrence >= r.first && occurrence <= r.last)
            return true;
    return false;
}

// Must run before the new text is stored, as it reads the old one from the field. Returns 0 when
// the occurrence has its image, and 1 when the widget is not tracked or its values could not be
// captured.
int dm_fld_changed(int field, int occurrence, int own)
{
    SmWidget *widget = sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    TmTableViewRec *rec = widget ? tm_tracked_view_of_widget(widget, own != 0) : nullptr;
    if (!rec)
        return 1;
    TmTransaction *previous = tm_current_transaction();
    // Capturing reads through the current transaction, so the record's own one is made current for
    // its duration and put back below.
    if (own)
        tm_set_current_transaction(rec->transaction);
    // A wrapped array is one text, so a change in whichever line belongs to the image of
    // occurrence 1.
    if (wrapped(widget))
        occurrence = 1;
    int result = 0;
    if (TmBeforeImage *image = tm_live_image(rec, occurrence)) {
        // The first captured values are kept and just the verdict is dropped. A text going from A
        // to B and back to A therefore compares as unchanged.
        image->status = BI_UNDETERMINED;
    } else {
        TmBeforeImage made;
        made.occurrence = occurrence;
        if (save_bi(rec->key_list, occurrence, rec, false, &made.keys) != 0 ||
            save_bi(rec->select_list, occurrence, rec, false, &made.values) != 0) {
            // Without its values the occurrence still counts as changed: the save writes it or
            // fails, it never skips it.
            made.complete = false;
            made.keys.clear();
            made.values.clear();
            result = 1;
        }
        rec->images.push_back(std::move(made));
    }
    if (own)
        tm_set_current_transaction(previous);
    return result;
}

// Settles an undetermined image by comparing it with the present texts and stores the verdict,
// which then stands until dm_fld_changed makes it undetermined again. No image means the row was
// not changed.
int tm_bi_status(TmTableViewRec *rec, TmBeforeImage *image, int occurrence)
{
    if (!image)
        return BI_UNCHANGED;
    if (image->status != BI_UNDETERMINED)
        return image->status;
    // With no values to compare, the row counts as changed, and the ranges alone choose between
    // update and insert.
    if (!image->complete) {
        image->status = tm_fetched(rec, occurrence) ? BI_UPDATED : BI_INSERTED;
        return image->status;
    }
    bool differs = false;
    std::size_t n = 0;
    for (TmColumn *c = rec->select_list; c && !differs; c = c->next) {
        if (!is_value_entry(c))
            continue;
        std::string text;
        // An occurrence that cannot be read or a value missing from the image counts as a
        // difference, so doubt leads to a write and not to a skipped row.
        differs = !field_value(c->value, occurrence, &text) || n >= image->values.size() ||
                  text != image->values[n];
        n++;
    }
    int status = BI_UNCHANGED;
    // A row outside the fetched ranges is new, so its keys need no comparison.
    if (differs && !tm_fetched(rec, occurrence)) {
        status = BI_INSERTED;
    } else if (differs) {
        status = BI_UPDATED;
        n = 0;
        for (TmColumn *c = rec->key_list; c; c = c->next) {
            if (!is_value_entry(c))
                continue;
            // The slot is counted before relation columns are passed over, because they own one
            // too; skipping first would pair later keys with the wrong values.
            std::size_t at = n++;
            if (c->flags & TM_COL_RELATION)
                continue;
            std::string text;
            bool has = field_value(c->value, occurrence, &text);
            if (!has || at >= image->keys.size() || text != image->keys[at]) {
                // The first differing key decides: emptied gives BI_KEY_NULLED, replaced by
                // another value gives BI_KEY_CHANGED.
                status = !has || key_null(c->value, occurrence, text) ? BI_KEY_NULLED : BI_KEY_CHANGED;
                break;
            }
        }
    }
    image->status = status;
    return status;
}

// Sorts the ranges and joins those that overlap: 1-10 and 5-12 become 1-12. Ranges that merely
// touch, such as 1-5 and 6-9, stay apart, which tm_fetched does not mind.
void tm_ranges_normalise(std::vector<TmFetchedRange> &ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TmFetchedRange &a, const TmFetchedRange &b) { return a.first < b.first; });
    std::vector<TmFetchedRange> merged;
    for (const TmFetchedRange &r : ranges) {
        if (!merged.empty() && r.first >= merged.back().first && r.first <= merged.back().last)
            merged.back().last = std::max(merged.back().last, r.last);
        else
            merged.push_back(r);
    }
    ranges.swap(merged);
}

// Adds one occurrence to the fetched ranges, which must be in ascending order, and keeps that
// order. An occurrence already covered changes nothing.
int set_status(TmTableViewRec *rec, int o)
{
    try {
        auto &ranges = rec->ranges;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            TmFetchedRange &r = ranges[i];
            if (o >= r.first && o <= r.last)
                return 0;
            // No check against the previous range is needed: had it ended right before o, the
            // previous pass would have extended it and returned.
            if (o == r.first - 1) {
                r.first = o;
                return 0;
            }
            if (o == r.last + 1) {
                r.last = o;
                // Filling a one-row gap joins both neighbours: 1-3 and 5-8 with o = 4 become 1-8.
                if (i + 1 < ranges.size() && ranges[i + 1].first == o + 1) {
                    r.last = ranges[i + 1].last;
                    ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i + 1));
                }
                return 0;
            }
            if (r.first > o) {
                ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(i), TmFetchedRange{o, o});
                return 0;
            }
        }
        ranges.push_back({o, o});
    } catch (const std::bad_alloc &) {
        sm_tm_msg_emsg("mkitso: set_status", SM_MALLOC);
        return -1;
    }
    return 0;
}

// Keeps a record in step with rows moved in its arrays: a positive n inserts n rows before p, a
// negative one deletes -n rows from p on. For a deletion it must run while the rows still hold
// their texts, since images may be captured from them.
int tm_view_insdel(int n, SmTableView *view, int p)
{
    TmTableViewRec *rec = tm_view_rec_of(view);
    if (!rec || !rec->updatable || rec->bi_state != 0 || n == 0)
        return 0;
    int c = n > 0 ? n : -n;
    try {
        if (n > 0) {
            for (TmBeforeImage &i : rec->images)
                if (i.status != BI_DELETED && i.occurrence >= p)
                    i.occurrence += c;
            std::vector<TmFetchedRange> moved;
            for (TmFetchedRange r : rec->ranges) {
                // A range the new rows fall into is split so that they stay unfetched: 1-10 with
                // two rows inserted at 4 splits into 1-3 and 4-10, and the second part then moves
                // to 6-12.
                if (p > r.first && p <= r.last) {
                    moved.push_back({r.first, p - 1});
                    r.first = p;
                }
                moved.push_back(r);
            }
            for (TmFetchedRange &r : moved)
                if (r.last >= p) {
                    r.first += r.first >= p ? c : 0;
                    r.last += c;
                }
            rec->ranges.swap(moved);
            tm_adjust_parenting_occ(n, rec, p, 0);
            return 0;
        }
        // Taken before the loop gives out ids, because tm_adjust_parenting_occ works them out from
        // the earlier count.
        int deleted_before = rec->deleted_count;
        for (int k = c - 1; k >= 0; --k) {
            int o = p + k;
            // A row that was never fetched needs no deleted image; its live image, if there is
            // one, is removed after the loop.
            if (!tm_fetched(rec, o))
                continue;
            // An image made by an earlier change is reused, since it holds the values from before
            // that change and the field texts no longer do.
            TmBeforeImage *image = tm_live_image(rec, o);
            if (!image) {
                TmBeforeImage made;
                made.occurrence = o;
                if (save_bi(rec->key_list, o, rec, false, &made.keys) != 0 ||
                    save_bi(rec->select_list, o, rec, false, &made.values) != 0) {
                    sm_tm_msg_emsg("mkitso: dm_insdel", SM_MALLOC);
                    return -1;
                }
                rec->images.push_back(std::move(made));
                image = &rec->images.back();
            }
            // From here on the image's number is a deletion id, counted on from earlier deletions.
            image->status = BI_DELETED;
            image->occurrence = ++rec->deleted_count;
        }
        // Must come before the shift below: rows moved down land on occurrences from p on and
        // would be removed as well.
        rec->images.remove_if([&](const TmBeforeImage &i) {
            return i.status != BI_DELETED && i.occurrence >= p && i.occurrence < p + c;
        });
        for (TmBeforeImage &i : rec->images)
            if (i.status != BI_DELETED && i.occurrence >= p + c)
                i.occurrence -= c;
        std::vector<TmFetchedRange> kept;
        for (TmFetchedRange r : rec->ranges) {
            // Occurrences p .. p + c - 1 leave; later ones move down by c.
            int first = r.first, last = r.last;
            auto shift = [&](int o) { return o >= p + c ? o - c : o; };
            // How many rows of the range lie before and after the deleted ones; zero or less means
            // none. Range 1-10 losing rows 4-6 keeps 3 and 4 and becomes 1-7, range 5-10 becomes
            // 4-7, and range 4-6 disappears.
            int kept_before = std::min(last, p - 1) - first + 1;
            int kept_after = last - std::max(first, p + c) + 1;
            if (kept_before > 0 && kept_after > 0) {
                kept.push_back({first, shift(last)});
            } else if (kept_before > 0) {
                kept.push_back({first, std::min(last, p - 1)});
            } else if (kept_after > 0) {
                kept.push_back({shift(std::max(first, p + c)), shift(last)});
            }
        }
        rec->ranges.swap(kept);
        tm_adjust_parenting_occ(n, rec, p, deleted_before);
    } catch (const std::bad_alloc &) {
        sm_tm_msg_emsg("mkitso: dm_insdel", SM_MALLOC);
        return -1;
    }
    return 0;
}

int dm_insdel(int n, int field, int p)
{
    // Set before the checks, so that a call with n = 0 turns capturing back on even without a
    // transaction.
    capture_switch = n == 0;
    TmTransaction *t = tm_current_transaction();
    if (n == 0 || !t || (t->mode != TM_UPDATE_MODE && t->mode != TM_NEW_MODE))
        return 0;
    SmWidget *widget = sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    if (!widget)
        return 0;
    // A row taken out of synchronised single arrays leaves the server view's word-wrapped texts
    // without the rows they were wrapped beside: they are cleared.
    if (sm_tm_synchronization(-1) == 1 && n < 0 && !wrapped(widget) && widget->element_count == 1)
        tm_sync_clear_wrapped(widget);
    // The arrays scrolled with this one move with it: each table view they belong to, once.
    std::vector<SmTableView *> moved;
    auto *scroll = reinterpret_cast<ScrollRecord *>(ext_find(widget->head.ext, EXT_SCROLL));
    std::vector<SmWidget *> arrays;
    if (scroll) {
        for (ScrollRecord *member : scroll_ring_members(scroll))
            if (member && member->widget)
                arrays.push_back(member->widget);
    }
    // Puts the widget's own table view first and covers an array that is not scrolled with others;
    // a repeated array does no harm, as its table view is already in the list of moved ones.
    if (arrays.empty() || arrays.front() != widget)
        arrays.insert(arrays.begin(), widget);
    for (SmWidget *array : arrays) {
        SmTableView *view = tm_member_view(array);
        // Several arrays can belong to one table view, and a second call would move its images and
        // ranges twice.
        if (!view || std::find(moved.begin(), moved.end(), view) != moved.end())
            continue;
        moved.push_back(view);
        if (int result = tm_view_insdel(n, view, p))
            return result;
    }
    return 0;
}

void tm_sync_clear_wrapped(SmWidget *widget)
{
    SmTableView *view = tm_member_view(widget);
    TmTableViewRec *rec = view ? tm_view_rec_of(view) : nullptr;
    TmTableViewRec *sv = rec ? rec->server_view : nullptr;
    if (!sv)
        return;
    // Widgets of class 0 or 4 neither cause clearing here nor are cleared below.
    int sync_class = tm_column_sync_class(widget, tm_view_updatable(view));
    if (sync_class == 0 || sync_class == 4)
        return;
    std::vector<TmWalkEntry> members;
    if (tm_build_walk(TM_WALK_MEMBERS, sv->name, sv->link, &members) != 0)
        return;
    for (const TmWalkEntry &member : members) {
        SmTableView *member_view = tm_find_view_object(member.name.c_str());
        bool updatable = member_view && tm_view_updatable(member_view);
        for (SmWidget *w = member_view ? tm_first_member(member_view) : nullptr; w; w = tm_next_member(w)) {
            int member_class = wrapped(w) ? tm_column_sync_class(w, updatable) : 0;
            if (member_class != 0 && member_class != 4)
                sm_clear_array(widget_first_field(w));
        }
    }
}

// Moves images and fetched ranges along with sorted rows. The sort's order array points into its
// records, which lie in the old occurrence order, size bytes apart.
int tm_bi_reorder(SmWidget *widget, int size, int direction, int count, const SmSortEvent *sort)
{
    if (count < 2 || !widget || !sort || !sort->order || !sort->records || size <= 0)
        return 0;
    TmTableViewRec *rec = tm_tracked_view_of_widget(widget, true);
    if (!rec)
        return 0;
    // Only the sort of the table view's first selected widget moves the rows' images, once.
    for (TmColumn *c = rec->select_list; c; c = c->next) {
        if (!is_value_entry(c))
            continue;
        // The table view's other arrays may report the same sort; acting on them too would permute
        // the images again.
        if (c->value != tm_widget_name(widget))
            return 0;
        break;
    }
    // New occurrence j holds the row that was at the record's place in occurrence order.
    std::vector<int> new_of_old(static_cast<std::size_t>(count) + 1, 0);
    for (int j = 1; j <= count; j++) {
        // Example with count 3, size 8 and order pointing at offsets 16, 0 and 8: with a
        // direction, old rows 3, 1 and 2 become 1, 2 and 3. Without one the order is read from its
        // end, so old row 2 comes first.
        const unsigned char *record = sort->order[direction ? j - 1 : count - j];
        long old = (record - sort->records) / size + 1;
        // The map is finished before an image is touched, so a record outside the range leaves the
        // tracking as it was.
        if (old < 1 || old > count)
            return 0;
        new_of_old[static_cast<std::size_t>(old)] = j;
    }
    for (TmBeforeImage &image : rec->images)
        if (image.status != BI_DELETED && image.occurrence >= 1 && image.occurrence <= count)
            image.occurrence = new_of_old[static_cast<std::size_t>(image.occurrence)];
    // A single range over exactly the sorted rows covers the same occurrences in whatever order
    // they stand.
    if (rec->ranges.size() == 1 && rec->ranges[0].first == 1 && rec->ranges[0].last == count)
        return 0;
    try {
        std::vector<bool> fetched(static_cast<std::size_t>(count) + 2, false);
        std::vector<TmFetchedRange> beyond;
        for (const TmFetchedRange &range : rec->ranges) {
            for (int o = std::max(range.first, 1); o <= std::min(range.last, count); o++)
                fetched[static_cast<std::size_t>(new_of_old[static_cast<std::size_t>(o)])] = true;
            // The part behind the sorted rows did not move and is put back unchanged: with count
            // 4, range 4-8 leaves 5-8 here.
            if (range.last > count)
                beyond.push_back({std::max(range.first, count + 1), range.last});
        }
        std::vector<TmFetchedRange> runs;
        for (int o = 1; o <= count; o++) {
            if (!fetched[static_cast<std::size_t>(o)])
                continue;
            // Neighbouring fetched rows are gathered into one run, which also leaves the ranges in
            // the ascending order set_status needs.
            if (!runs.empty() && runs.back().last == o - 1)
                runs.back().last = o;
            else
                runs.push_back({o, o});
        }
        runs.insert(runs.end(), beyond.begin(), beyond.end());
        rec->ranges.swap(runs);
    } catch (const std::bad_alloc &) {
        sm_tm_msg_emsg("mkitso: set_status", SM_MALLOC);
        return -1;
    }
    return 0;
}

// Answers for the current occurrence of the current table view. A negative occurrence names a
// deleted row by its id, so -2 looks for deleted row 2; without an image the answer is
// BI_UNCHANGED.
extern "C" int sm_bi_compare(void)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec)
        return BI_UNCHANGED;
    int occurrence = 0;
    // A listing of the statements runs without changes of its own: it answers what it was told.
    if (dm_tm_listing_sql()) {
        sm_tm_curinfo_get(TM_OCC_TYPE, nullptr, &occurrence);
        return occurrence;
    }
    sm_tm_curinfo_get(TM_OCC, nullptr, &occurrence);
    TmBeforeImage *image = occurrence < 0 ? tm_dead_image(rec, -occurrence) : tm_live_image(rec, occurrence);
    return tm_bi_status(rec, image, occurrence);
}
