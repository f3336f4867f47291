// Clearing a scrolling array's occurrences (this array alone or its ring, honouring or
// overriding their protection), and the arrays of a ring (see array_scroll.h).
#include "screen/arrays/array_scroll.h"

#include <cstring>
#include <vector>

#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/stores/wrap_engine.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

// An occurrence's protection: its own (fourth attribute byte) when it has one, else the
// array-wide nibble of the third.
int occurrence_protection(const unsigned char attributes[4])
{
    return (attributes[2] & ATTR2_OPROTECT) ? attributes[3] & ATTR3_PROTECTION : attributes[2] & 0x0f;
}

} // namespace

std::vector<ScrollRecord *> scroll_ring_members(ScrollRecord *scroll)
{
    std::vector<ScrollRecord *> ring;
    ScrollRecord *member = scroll;
    do {
        ring.push_back(member);
        member = member->store.ring && static_cast<SmWidget *>(member->store.ring->widget) ? static_cast<SmWidget *>(member->store.ring->widget)->scroll : member;
    } while (member != scroll && ring.size() < 4096);
    return ring;
}

int sm_scroll_clear_array(ScrollRecord *scroll, int flags)
{
    if (!scroll || !scroll->widget)
        return -1;
    SmWidget *widget = scroll->widget;
    SmScreen *screen = widget->head.owner;
    ArrayClearShown shown(scroll);
    if (scroll->store.first_displayed != 1 && sm_array_scroll_on(screen, widget_first_field(widget), 1, -1) < 0)
        return -1;
    bool only_this = flags & 0x1;
    bool everything = flags & 0x4;
    std::vector<ScrollRecord *> ring = scroll_ring_members(scroll);
    for (ScrollRecord *member : ring)
        sm_array_last_used(member);

    // The occurrences kept: at least the elements; with protection honoured or other arrays
    // kept, as far as their data and the protected occurrences reach.
    int keep = widget->element_count;
    int mask = everything ? 0 : N_CPROTECT;
    auto cleared = [&](ScrollRecord *member) { return !only_this || member == scroll; };
    if (only_this || mask) {
        for (ScrollRecord *member : ring) {
            if (!cleared(member)) {
                if (member->store.last_used > keep)
                    keep = member->store.last_used;
                continue;
            }
            if (everything && member == scroll)
                continue;
            ScrollStoreRecord *core = array_store_of(member);
            if (core && (member->store.attributes[1] & ATTR1_WRAP)) {
                // Every line of a word-wrapped text carries the array's own protection: one test
                // answers for all of them (asking line by line is quadratic in a long text).
                if (member->store.last_used > keep && (occurrence_protection(core->attributes) & mask))
                    keep = member->store.last_used;
                continue;
            }
            // The store keeps everything up to its last clear-protected occurrence.
            if (mask && core) {
                int last = array_last_clear_protected(member);
                if (last > keep)
                    keep = last;
            }
        }
    }
    if (keep != scroll->store.count)
        sm_sync_set_count(scroll, keep);

    for (ScrollRecord *member : ring) {
        if (!cleared(member))
            continue;
        ScrollStoreRecord *core = array_store_of(member);
        if (!core)
            continue;
        if (member->store.attributes[1] & ATTR1_WRAP) {
            if (everything || !(member->store.attributes[2] & mask))
                ww_clear(core);
            continue;
        }
        std::vector<char> blank(static_cast<size_t>(core->length));
        int last_kept = 0;
        for (int k = 1; k <= member->store.count; k++) {
            ScrollOccurrence occurrence{};
            occurrence.occurrence = k;
            bool is_protected = sm_scroll_get_occ(core, &occurrence) == 0 && (occurrence_protection(occurrence.attributes) & mask);
            sm_scroll_occ_free(&occurrence);
            if (is_protected) {
                last_kept = k;
                continue;
            }
            sm_blank_occurrence(core, k, blank.data());
            ScrollOccurrence empty{};
            empty.occurrence = k;
            empty.data = blank.data();
            std::memcpy(empty.attributes, member->store.attributes, 4);
            empty.attributes[0] &= static_cast<unsigned char>(~(ATTR0_MDT | ATTR0_VALIDED));
            empty.attributes[3] &= static_cast<unsigned char>(~ATTR3_PROTECTION);
            sm_scroll_put_occ(core, &empty);
        }
        if (everything)
            member->store.attributes[3] &= static_cast<unsigned char>(~ATTR3_PROTECTION);
        member->store.last_used = last_kept;
        member->store.flags |= SCROLL_LAST_USED_VALID;
    }
    sm_ring_load_visible(scroll);
    return 0;
}
