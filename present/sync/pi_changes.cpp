// Deferred change lists (see pi_changes.h).
//
// Invariants of a form's list: at most one node per object; the changes of a node ascend by
// occurrence; at one occurrence row deletions come first, then a new row change, then the
// rest in arrival order, word-wrap edits ordered by position; the node's last pointer names
// its final change. A failed allocation leaves the list as it was and answers -1: the window
// shows the old state until the same data changes again.
#include "present/sync/pi_changes.h"

#include "present/sync/pi_change_internal.h"
#include "present/objects/pi_grid.h"
#include "present/sync/pi_sync.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstdint>

using namespace pi_change_detail;

namespace {

// Bit 1 is set by pi_hold_list_changes and bit 2 by pi_hold_list_changes2. The two are
// independent, and the recorders test them separately or together.
unsigned hold_bits;
// -1 means no limit. A count of 2 lets two allocations succeed; it then stays at 0 and the
// following ones fail until the count is set again.
int allocations_left = -1;

void *allocate(std::size_t size)
{
    if (allocations_left == 0)
        return nullptr;
    if (allocations_left > 0)
        allocations_left--;
    return sm_zalloc(size);
}

// Where a node for an object goes: after the node of its array's first object (plain arrays),
// after another column of its grid (later grid columns), else at the head. The flush takes
// nodes from the head, so this is the order in which objects are brought up to date.
PiChangeNode **node_slot(PiForm *form, const PiObject *obj)
{
    // Working with the address of a link lets the caller insert at the head and behind a node in
    // the same way.
    auto **head = reinterpret_cast<PiChangeNode **>(&form->change_list);
    const PiObject *first = first_of(obj);
    // The new node goes directly behind the first object's node, ahead of nodes put there earlier.
    // If the first object has no node yet, the search falls through to the head.
    if (first && obj != first && !list_shown(obj))
        for (PiChangeNode *node = *head; node; node = node->next)
            if (node->object == first)
                return &node->next;
    if (grid_column(obj) && obj->array && !pi_grid_is_first_column(obj->array)) {
        PiGraph *grid = pi_array_grid(obj->array);
        for (PiChangeNode *node = *head; node; node = node->next)
            if (node->object != obj && grid_column(node->object) && node->object->array &&
                pi_array_grid(node->object->array) == grid)
                return &node->next;
    }
    return head;
}

// Walks the whole node again instead of tracking each edit. unlink_change leaves last alone, so
// code that unlinks or inserts has to come here before pi_change_find relies on last.
void fix_last(PiChangeNode *node)
{
    node->last = node->first;
    while (node->last && node->last->next)
        node->last = node->last->next;
}

// Takes the node out of the list without freeing it; the caller still owns it and its changes.
void unlink_node(PiForm *form, PiChangeNode *gone)
{
    for (auto **slot = reinterpret_cast<PiChangeNode **>(&form->change_list); *slot; slot = &(*slot)->next)
        if (*slot == gone) {
            *slot = gone->next;
            return;
        }
}

void free_node_changes(PiChangeNode *node)
{
    while (PiChange *change = node->first) {
        node->first = change->next;
        pi_change_free(change);
    }
    node->last = nullptr;
}

void forms_part_free(PiForm *form) { pi_change_lists_free(form); }


// The change after which a new one goes (null: at the head).
PiChange *pi_change_insert_point(PiChangeNode *node, const PiChange *fresh)
{
    // A new insertion that overlaps or touches a queued one must meet it, not go behind it. A
    // queued +2 at 5 covers rows 5 and 6, and a new insertion at 7 still reaches it, because 5 + 2
    // >= 7.
    const bool inserting = is_row_insert(fresh);
    auto reaches = [&](const PiChange *queued) {
        return inserting && is_row_insert(queued) && queued->occurrence + count_of(queued) >= fresh->occurrence;
    };
    // Shortcut for the common append: everything queued lies at a lower occurrence, and the last
    // change is no insertion to merge with.
    if (node->last && node->last->occurrence < fresh->occurrence && !reaches(node->last))
        return node->last;
    PiChange *after = nullptr;
    for (PiChange *c = node->first; c; c = c->next) {
        if (c->occurrence < fresh->occurrence) {
            // Stopping before the reached insertion makes it the change after the insert point,
            // which is where pi_change_add looks for one to merge with.
            if (reaches(c))
                break;
            after = c;
            continue;
        }
        if (c->occurrence > fresh->occurrence)
            break;
        // At the same occurrence a row change goes behind the deletions but ahead of texts and the
        // rest, since those belong to the row that it moves.
        if (is_row(fresh)) {
            if (is_row_delete(c)) {
                after = c;
                continue;
            }
            break;
        }
        if (fresh->kind == PI_CHG_WRAP && c->kind == PI_CHG_WRAP &&
            static_cast<std::uint32_t>(c->a) >= static_cast<std::uint32_t>(fresh->a))
            break;
        after = c;
    }
    return after;
}

// Neither frees the change nor corrects the node's last pointer; the callers do both.
void unlink_change(PiChangeNode *node, PiChange *previous, PiChange *change)
{
    if (previous)
        previous->next = change->next;
    else
        node->first = change->next;
}

// A deletion of d rows at its occurrence meets the queued changes of its range (from r on).
// Answers the first change after the range.
PiChange *pi_change_delete_rows(PiChangeNode *node, PiChange *before, PiChange *fresh)
{
    const int occurrence = fresh->occurrence;
    // Taken before the loop alters fresh->value. Deleting 3 rows at 4 gives 7, so changes at 4 to
    // 6 are in the range.
    const int end = occurrence - count_of(fresh); // first occurrence after the range
    PiChange *previous = before;
    PiChange *c = before ? before->next : node->first;
    while (c && c->occurrence < end) {
        PiChange *next = c->next;
        // Texts, selections and other changes of rows that are about to vanish have nothing left
        // to update.
        if (!is_row(c)) {
            unlink_change(node, previous, c);
            pi_change_free(c);
        } else if (is_row_delete(c)) {
            // Both counts are negative, so the deletions add up: a queued -1 at 5 met by -3 at 4
            // becomes -4 at 4.
            fresh->value += c->value;
            unlink_change(node, previous, c);
            pi_change_free(c);
        } else if (c->occurrence + count_of(c) <= end) {
            // An insertion wholly inside the range cancels against the deletion: a queued +2 at 5
            // and a new -3 at 4 leave -1 at 4, the one row the window really has.
            fresh->value += c->value;
            unlink_change(node, previous, c);
            pi_change_free(c);
        } else {
            // The insertion reaches past the range: its rows inside are deleted again.
            const int inside = end - c->occurrence;
            // With +4 queued at 5 and -3 at 4, end is 7 and two inserted rows lie inside. The
            // insertion becomes +2 at 4 and the deletion -1 at 4.
            c->value -= inside;
            c->occurrence = occurrence;
            fresh->value += inside;
            previous = c;
        }
        c = next;
    }
    return c;
}

} // namespace

void *pi_change_alloc(std::size_t size) { return allocate(size); }

int pi_change_flush_step(void *form)
{
    pi_flush_changes(static_cast<PiForm *>(form));
    return 0;
}

void pi_change_node_release(PiForm *form, PiChangeNode *node)
{
    // A node that still has changes is left alone, so this can be called after each flush step. An
    // emptied node is gone afterwards and must not be read again.
    if (node && !node->first) {
        unlink_node(form, node);
        sm_ffree(node);
    }
}

// ---- Hold bits ----------------------------------------------------------------------------

void pi_hold_list_changes(int flag) { hold_bits = (hold_bits & ~1u) | (flag & 1 ? 1u : 0u); }
void pi_hold_list_changes2(int flag) { hold_bits = (hold_bits & ~2u) | (flag & 1 ? 2u : 0u); }
int pi_hold_bits() { return static_cast<int>(hold_bits); }
// Clears the holds and the allocation limit and takes the hooks out, so pi_changes_install has to
// run again before changes are recorded through them.
void pi_changes_reset()
{
    hold_bits = 0;
    allocations_left = -1;
    pi_changes_uninstall();
}
void pi_changes_fail_alloc_after(int successes) { allocations_left = successes; }

// ---- List operations ----------------------------------------------------------------------

PiChange *pi_change_new(int occurrence, int kind)
{
    // Only occurrence and kind are set here. The recorders rely on the other fields coming zeroed
    // from sm_zalloc.
    auto *change = static_cast<PiChange *>(allocate(sizeof(PiChange)));
    if (change) {
        change->occurrence = occurrence;
        change->kind = kind;
    }
    return change;
}

void pi_change_free(PiChange *change)
{
    if (!change)
        return;
    // In a text change value is an owned pointer, while in other kinds it is a plain number that
    // must not be freed. The kind of a change must therefore not be altered once it holds a
    // snapshot.
    if (change->kind == PI_CHG_TEXT)
        sm_ffree(reinterpret_cast<char *>(change->value));
    sm_ffree(change);
}

PiChangeNode *pi_change_node(PiForm *form, const PiObject *object)
{
    if (!form)
        return nullptr;
    for (auto *node = static_cast<PiChangeNode *>(form->change_list); node; node = node->next)
        if (node->object == object)
            return node;
    return nullptr;
}

PiChange *pi_change_find(PiForm *form, const PiObject *object, int occurrence, int kind)
{
    PiChangeNode *node = pi_change_node(form, object);
    // The last change has the highest occurrence, so a larger one cannot be in the node. Both this
    // exit and the loop's condition rely on the ascending order.
    if (!node || !node->last || node->last->occurrence < occurrence)
        return nullptr;
    for (PiChange *c = node->first; c && c->occurrence <= occurrence; c = c->next)
        if (c->occurrence == occurrence && c->kind == kind)
            return c;
    return nullptr;
}

// Serves the changes that concern an object as a whole, kept under occurrence 0. The recorders use
// it for kinds that pi_change_add links without dropping; otherwise the returned pointer could
// name a freed change.
PiChange *pi_change_get_or_add(PiObject *object, int kind)
{
    PiForm *form = form_of(object);
    if (!form)
        return nullptr;
    if (PiChange *queued = pi_change_find(form, object, 0, kind))
        return queued;
    PiChange *change = pi_change_new(0, kind);
    if (!change)
        return nullptr;
    if (!register_form(form) || pi_change_add(form, object, change) != 0) {
        pi_change_free(change);
        return nullptr;
    }
    return change;
}

// Takes ownership of the change on success, whether it is linked, merged into a queued one or
// dropped. The failing exits come before the list is touched and leave the change with the caller.
int pi_change_add(PiForm *form, PiObject *object, PiChange *change)
{
    if (!form || !object || !change)
        return PI_ERR_FAILED;
    // A form whose lists fill is flushed by its update, however the layer was started.
    if (!pi_sync_steps().update[PI_UPD_CHANGE_LISTS])
        pi_sync_steps().update[PI_UPD_CHANGE_LISTS] = pi_change_flush_step;
    pi_form_part_free_register(PI_FORM_PART_CHANGES, forms_part_free);
    PiChangeNode *node = pi_change_node(form, object);
    if (!node) {
        node = static_cast<PiChangeNode *>(allocate(sizeof(PiChangeNode)));
        if (!node)
            return PI_ERR_FAILED;
        node->object = object;
        PiChangeNode **slot = node_slot(form, object);
        node->next = *slot;
        *slot = node;
    }
    // For an insertion, r is the first change that may have to move; for the other kinds, the
    // change before the new one decides whether it is needed at all.
    PiChange *after = pi_change_insert_point(node, change);
    PiChange *r = after ? after->next : node->first;
    bool dropped = false;
    switch (change->kind) {
    case PI_CHG_TEXT:
    case PI_CHG_SELECTION:
    case PI_CHG_ATTR:
        // Inserted rows are sent with their texts anyway.
        if (is_row_insert(after) && change->occurrence < after->occurrence + count_of(after))
            dropped = true;
        break;
    case PI_CHG_ROWS:
        if (change->value >= 0) {
            if (!r)
                r = after;
            // A queued +2 at 5 and a new +3 at 6 become +5 at 5. The merged insertion keeps its
            // place, so the shift below starts behind it.
            if (r && is_row_insert(r) && r->occurrence <= change->occurrence &&
                change->occurrence <= r->occurrence + count_of(r)) {
                r->value += change->value;
                dropped = true;
                // An r taken from `after` lies before the new rows. Unless it was merged it must
                // not be shifted, and nothing follows it.
                r = r->next;
            } else if (r == after) {
                r = nullptr;
            }
            // Changes behind the insertion are renumbered to the rows they now belong to: a text
            // queued for row 7 goes to row 10 after 3 rows are inserted above it.
            for (PiChange *c = r; c; c = c->next)
                c->occurrence += count_of(change);
        } else {
            // Saved first, because pi_change_delete_rows and the steps below reduce or enlarge
            // change->value, while later rows move up by the number of rows in the request.
            const int deleted = -count_of(change);
            PiChange *beyond = pi_change_delete_rows(node, after, change);
            if (change->value < 0 && is_row(after)) {
                // Handles an insertion that starts earlier and covers the deleted place. With +5
                // at 3, rows 3 to 7, and -4 at 5, three of the inserted rows go: the insertion
                // becomes +2 and the deletion -1 at 5.
                if (is_row_insert(after) && after->occurrence + count_of(after) > change->occurrence) {
                    const int given = std::min(-count_of(change), after->occurrence + count_of(after) - change->occurrence);
                    after->value -= given;
                    change->value += given;
                } else if (is_row_delete(after) && after->occurrence == change->occurrence) {
                    after->value += change->value;
                    change->value = 0;
                }
            }
            // The deletion was used up by queued insertions or joined to an earlier deletion, so
            // there is nothing of it left to link.
            if (change->value >= 0)
                dropped = true;
            for (PiChange *c = beyond; c; c = c->next)
                c->occurrence -= deleted;
        }
        break;
    default:
        break;
    }
    if (dropped) {
        pi_change_free(change);
    } else if (after) {
        change->next = after->next;
        after->next = change;
    } else {
        change->next = node->first;
        node->first = change;
    }
    fix_last(node);
    // A deletion can cancel the queued insertions completely and be dropped itself, which leaves a
    // node without changes; empty nodes are not kept in the list.
    if (!node->first) {
        unlink_node(form, node);
        sm_ffree(node);
    }
    return 0;
}

// Removes the changes of one kind, or all of them for -1, and leaves the occurrences of the others
// as they are, even when row changes are dropped.
void pi_change_drop(PiObject *object, int kind)
{
    PiForm *form = form_of(object);
    PiChangeNode *node = pi_change_node(form, object);
    if (!node)
        return;
    PiChange *previous = nullptr;
    for (PiChange *c = node->first; c;) {
        PiChange *next = c->next;
        if (kind == -1 || c->kind == kind) {
            unlink_change(node, previous, c);
            pi_change_free(c);
        } else {
            previous = c;
        }
        c = next;
    }
    fix_last(node);
    if (!node->first) {
        unlink_node(form, node);
        sm_ffree(node);
    }
}

void pi_change_lists_free(PiForm *form)
{
    if (!form)
        return;
    while (auto *node = static_cast<PiChangeNode *>(form->change_list)) {
        // The head is moved on before the node is freed, so the form's list does not name freed
        // memory at any point of the loop.
        form->change_list = node->next;
        free_node_changes(node);
        sm_ffree(node);
    }
}

// ---- Word-wrap ranges -------------------------------------------------------------------

namespace {

enum : int { kAbsorbed = 1, kRemoveQueued = 2, kGoOn = 4, kStop = 8 };

int pi_wrap_merge_one(PiChange *fresh, PiChange *queued, std::uint32_t &removed)
{
    // P and L are the position and length of the new edit, Q and M those of the queued one. They
    // are written back at the end, so each branch just alters the copies.
    std::uint32_t P = static_cast<std::uint32_t>(fresh->a), L = static_cast<std::uint32_t>(fresh->value);
    std::uint32_t Q = static_cast<std::uint32_t>(queued->a), M = static_cast<std::uint32_t>(queued->value);
    int answer = 0;
    if (fresh->b == PI_WRAP_INSERT && queued->b == PI_WRAP_DELETE) {
        answer = P > Q ? kGoOn : kStop;
    } else if (fresh->b == PI_WRAP_INSERT && queued->b == PI_WRAP_INSERT) {
        if (P < Q)
            answer = kStop;
        else if (P > Q + M)
            answer = kGoOn;
        else {
            // The new text starts inside the queued insertion or at one of its ends: 3 characters
            // at 12 join a queued 4 at 10, giving 7 at 10.
            M += L;
            answer = kAbsorbed;
        }
    } else if (fresh->b == PI_WRAP_DELETE && queued->b == PI_WRAP_DELETE) {
        if (Q < P)
            answer = kGoOn;
        else if (P + removed + L == Q) {
            Q = P;
            M += L;
            answer = kAbsorbed;
        } else
            answer = kStop;
    } else if (fresh->b == PI_WRAP_DELETE && queued->b == PI_WRAP_INSERT) {
        // Queued positions still count the characters of insertions already cancelled, so the
        // deletion's start is moved by `removed` to compare in the same numbering.
        const std::uint32_t start = P + removed;
        if (P >= Q + M)
            answer = kGoOn;
        else if (start + L <= Q)
            answer = kStop;
        else if (start <= Q && start + L >= Q + M) {
            // The deletion covers the queued insertion: both go, the rest is deleted.
            L -= M;
            // Deleting 6 at 4 over a queued insertion of 2 at 5 leaves 4 to delete and sets
            // removed to 2, so the next queued change is compared with a start of 6.
            removed += M;
            M = 0;
            answer = kRemoveQueued;
        } else if (Q <= start && Q + M >= start + L) {
            // The deleted text lies within text not yet sent, so only the insertion shrinks:
            // deleting 2 at 12 from a queued 6 at 10 leaves 4 at 10.
            M -= L;
            answer = kAbsorbed;
        } else if (start < Q) {
            const std::uint32_t overlap = start + L - Q;
            L -= overlap;
            removed += overlap;
            M -= overlap;
            answer = kStop;
        } else {
            const std::uint32_t overlap = Q + M - start;
            L -= overlap;
            M -= overlap;
            answer = kGoOn;
        }
    }
    fresh->a = static_cast<std::int32_t>(P);
    fresh->value = static_cast<std::int32_t>(L);
    queued->a = static_cast<std::int32_t>(Q);
    queued->value = static_cast<std::int32_t>(M);
    return answer;
}

// 1 when the new change was absorbed by the queued ones.
} // namespace

int pi_wrap_merge(PiChangeNode *node, PiChange *fresh)
{
    // Computed before the loop, since pi_wrap_merge_one may shorten fresh->value while later
    // positions move by the full length of the edit.
    const std::int32_t delta = fresh->b == PI_WRAP_INSERT ? static_cast<std::int32_t>(fresh->value)
                                                          : -static_cast<std::int32_t>(fresh->value);
    std::uint32_t removed = 0;
    PiChange *previous = nullptr;
    PiChange *stop = nullptr;
    int absorbed = 0;
    for (PiChange *c = node->first; c;) {
        PiChange *next = c->next;
        if (c->kind != PI_CHG_WRAP) {
            previous = c;
            c = next;
            continue;
        }
        const int answer = pi_wrap_merge_one(fresh, c, removed);
        if (answer == kStop) {
            stop = c;
            break;
        }
        if (answer == kRemoveQueued) {
            unlink_change(node, previous, c);
            pi_change_free(c);
            c = next;
            continue;
        }
        if (answer == kAbsorbed) {
            absorbed = 1;
            // The absorbing change keeps its position, so shifting begins with the one after it.
            stop = next;
            break;
        }
        previous = c;
        c = next;
    }
    // An insertion of 3 at 2 moves a queued edit at 10 to 13. When the loop ran through without a
    // stop, there is nothing behind the new edit to move.
    for (PiChange *c = stop; c; c = c->next)
        if (c->kind == PI_CHG_WRAP)
            c->a += delta;
    fix_last(node);
    return absorbed;
}

int pi_wrap_change_add(PiObject *object, int operation, int position, int length)
{
    PiForm *form = form_of(object);
    // Word-wrap changes share occurrence 1, so within a node their order comes from the position
    // in a, as pi_change_insert_point arranges it.
    PiChange *change = pi_change_new(1, PI_CHG_WRAP);
    if (!change)
        return PI_ERR_FAILED;
    change->a = position;
    change->value = length;
    change->b = operation;
    PiChangeNode *node = pi_change_node(form, object);
    // Merging has to come before the add, because it also moves the queued edits behind the new
    // one. An answer of 1 means the edit now lives in a queued change and the new one can be
    // freed.
    if (node && pi_wrap_merge(node, change)) {
        pi_change_free(change);
        if (!node->first) {
            unlink_node(form, node);
            sm_ffree(node);
        }
        return 0;
    }
    if (!register_form(form) || pi_change_add(form, object, change) != 0) {
        pi_change_free(change);
        return PI_ERR_FAILED;
    }
    return 0;
}
