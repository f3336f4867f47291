// The occurrence save queue and the saving and restoring of a widget's occurrences through it.
//
// A change of an array's buffers (a new data length, a new store) first copies every occurrence
// in use into the queue; only when that succeeded does anything irreversible happen, so a
// failure leaves the field's data where it was.
#include "property/fset/fset.h"

#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/field/field_text.h"
#include "screen/field/field_wrap.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Named, not anonymous: the queue record outside holds these, and a unity batch would warn.
namespace fset_queue_blocks {
// Holds a field's occurrences in a growing chain of byte blocks while the field's buffers are
// replaced, then writes them back. Saving reads through field references and appends to the queue;
// restoring consumes the same bytes in the same order and frees the queue. The bytes carry no mark
// of their layout: a wrapped scrolling field is one run of text, any other field a header and text
// per occurrence. The field must therefore have the same wrap bit and scrolling state at restore
// as at save. The queue reads forward only, so one save serves one restore.
struct QueueBlock {
    QueueBlock *next;
    long capacity;
    long used;
    unsigned char bytes[1];
};
} // namespace fset_queue_blocks
using fset_queue_blocks::QueueBlock;

namespace {

// Zero lets allocations through. Set to 3, two calls of fset_alloc succeed, the third answers
// null, and later ones succeed again because the count has reached zero.
int allocations_until_failure = 0;

// Saved state bits: 0x20 and 0x40 of the first attribute byte, 0x10 and 0x80 of the third,
// the protection nibble of the fourth.
constexpr unsigned char kSavedBits0 = 0x60;
constexpr unsigned char kSavedBits2 = 0x90;
constexpr unsigned char kSavedBits3 = 0x0f;

// Precedes each occurrence's text in the queue. All members are single bytes, so there is no
// padding and the record can be copied to any offset of a block.
struct OccHeader {
    unsigned char attribute[4]; // display attribute, big-endian
    unsigned char length[2];    // text length, big-endian
    unsigned char bits0;        // saved bits of the first attribute byte
    unsigned char bits23;       // saved bits of the third and fourth (they do not overlap)
};
static_assert(sizeof(OccHeader) == 8);

// A scrolling array answers its last used occurrence; without scrolling every element counts,
// empty or not.
int occurrences_in_use(SmWidget *widget)
{
    if (widget->scroll)
        return sm_array_last_used(widget->scroll);
    return widget->element_count;
}

} // namespace

// A negative limit means none. The limit is held against written, the total ever put in, so
// reading makes no room for more. Blocks already read stay in the chain until the queue is freed.
struct OccQueue {
    long limit;
    long written;
    long read;
    QueueBlock *first;
    QueueBlock *last;
    QueueBlock *reading;
    long read_in_block;
};

void fset_fail_allocation(int nth) { allocations_until_failure = nth; }

// A size of zero becomes one byte, so a null answer can be taken as failure.
void *fset_alloc(std::size_t size)
{
    if (allocations_until_failure > 0 && --allocations_until_failure == 0)
        return nullptr;
    return sm_fmalloc(size ? size : 1);
}

// No block is made here; the first write that has bytes makes it.
OccQueue *occ_queue_new(long limit)
{
    auto *queue = static_cast<OccQueue *>(fset_alloc(sizeof(OccQueue)));
    if (!queue)
        return nullptr;
    *queue = OccQueue{limit, 0, 0, nullptr, nullptr, nullptr, 0};
    return queue;
}

void occ_queue_free(OccQueue *queue)
{
    if (!queue)
        return;
    for (QueueBlock *block = queue->first; block;) {
        QueueBlock *next = block->next;
        sm_ffree(block);
        block = next;
    }
    sm_ffree(queue);
}

// All or nothing: the limit is checked before any byte is copied, and a failed allocation midway
// undoes what was copied. With limit 100 and 90 written, a write of 11 is refused whole.
int occ_queue_write(OccQueue *queue, const void *bytes, long length)
{
    if (!queue || length < 0 || (length > 0 && !bytes))
        return -1;
    if (queue->limit >= 0 && length > queue->limit - queue->written)
        return -1;
    // The tail block and its fill are the point to which a failed write returns.
    QueueBlock *last_before = queue->last;
    long used_before = last_before ? last_before->used : 0;
    const auto *source = static_cast<const unsigned char *>(bytes);
    long left = length;
    while (left > 0) {
        QueueBlock *block = queue->last;
        if (!block || block->used == block->capacity) {
            // Since written grows only at the end, the bytes this call has already copied are
            // taken off as well. A 6000-byte write under a limit of 6000 makes a block of 4070,
            // then one of 1930.
            long remaining = queue->limit >= 0 ? queue->limit - queue->written - (length - left) : 5088;
            long capacity = remaining > 5087 ? 4070 : remaining;
            // The floor may give a block more room than the limit allows; the check at the top
            // still holds the limit.
            capacity = std::max(capacity, 248L);
            auto *made = static_cast<QueueBlock *>(fset_alloc(offsetof(QueueBlock, bytes) + static_cast<std::size_t>(capacity)));
            if (!made) {
                // Nothing of this write stays: blocks added for it go, the last keeps its fill.
                QueueBlock *drop = last_before ? last_before->next : queue->first;
                while (drop) {
                    QueueBlock *next = drop->next;
                    sm_ffree(drop);
                    drop = next;
                }
                // This write may have topped up the old tail before needing a new block: with 4000
                // of 4070 used, a write of 200 puts 70 there, and the fill goes back to 4000.
                if (last_before) {
                    last_before->next = nullptr;
                    last_before->used = used_before;
                } else {
                    queue->first = nullptr;
                }
                queue->last = last_before;
                return -1;
            }
            made->next = nullptr;
            made->capacity = capacity;
            made->used = 0;
            if (queue->last)
                queue->last->next = made;
            else
                queue->first = made;
            queue->last = made;
            block = made;
        }
        long take = std::min(left, block->capacity - block->used);
        std::memcpy(block->bytes + block->used, source, static_cast<std::size_t>(take));
        block->used += take;
        source += take;
        left -= take;
    }
    queue->written += length;
    return 0;
}

// Answers the bytes delivered, fewer than asked when the queue runs out; they count as consumed
// either way.
long occ_queue_read(OccQueue *queue, void *bytes, long length)
{
    if (!queue || length <= 0)
        return 0;
    auto *target = static_cast<unsigned char *>(bytes);
    long done = 0;
    if (!queue->reading)
        queue->reading = queue->first;
    while (done < length && queue->reading) {
        QueueBlock *block = queue->reading;
        long available = block->used - queue->read_in_block;
        // A used-up last block stays the current one, so bytes appended later are still found from
        // the same place.
        if (available <= 0) {
            if (!block->next)
                break;
            queue->reading = block->next;
            queue->read_in_block = 0;
            continue;
        }
        long take = std::min(available, length - done);
        std::memcpy(target + done, block->bytes + queue->read_in_block, static_cast<std::size_t>(take));
        queue->read_in_block += take;
        done += take;
    }
    queue->read += done;
    return done;
}

long occ_queue_size(const OccQueue *queue) { return queue ? queue->written - queue->read : 0; }

// Null means failure, with the partial queue freed; a field with nothing in use gives an empty
// queue instead.
OccQueue *widget_save_occurrences(SmWidget *widget)
{
    if (!widget || !widget->first)
        return nullptr;
    OccQueue *queue = occ_queue_new(-1);
    if (!queue)
        return nullptr;
    FieldRef ref;
    fref_init(&ref);
    bool wrapped = widget->first->bits[1] & ATTR1_WRAP;
    // Wrapped text is read as a whole through a reference to the first occurrence, at a growing
    // offset, so its layout over the lines is not saved.
    if (wrapped && widget->scroll) {
        if (!fref_of_widget_elem(&ref, widget, 1, FREF_READ)) {
            occ_queue_free(queue);
            return nullptr;
        }
        char piece[256];
        int offset = 0;
        bool ok = true;
        for (;;) {
            int got = fref_ww_read(&ref, piece, 255, offset);
            if (got <= 0)
                break;
            if (occ_queue_write(queue, piece, got) != 0) {
                ok = false;
                break;
            }
            offset += got;
        }
        fref_release(&ref, 0);
        if (!ok) {
            occ_queue_free(queue);
            return nullptr;
        }
        return queue;
    }
    int last = occurrences_in_use(widget);
    for (int k = 1; k <= last; k++) {
        fref_init(&ref);
        if (!fref_of_widget_elem(&ref, widget, k, FREF_READ)) {
            occ_queue_free(queue);
            return nullptr;
        }
        char text[257];
        int length = fref_get_text(text, &ref);
        if (length < 0)
            length = 0;
        // Keeps the two states apart: with the null text N/A, an occurrence showing N/A is queued
        // with length 0 and an empty one with length 1. Equal lengths are required, so a mere
        // beginning of the null text does not match.
        if (fref_null_text(&ref)) {
            // An occurrence showing the null text goes back empty; an empty one as one blank.
            if (length == 0) {
                text[0] = ' ';
                length = 1;
            } else if (std::strlen(fref_null_text(&ref) + 1) == static_cast<std::size_t>(length) &&
                       std::strncmp(text, fref_null_text(&ref) + 1, static_cast<std::size_t>(length)) == 0) {
                length = 0;
            }
        }
        SmElement *element = fref_element(&ref);
        // An occurrence with no element behind it is saved with attribute 0.
        unsigned attribute = element ? element->attr : 0;
        OccHeader header{};
        for (int b = 0; b < 4; b++)
            header.attribute[b] = static_cast<unsigned char>(attribute >> (24 - 8 * b));
        header.length[0] = static_cast<unsigned char>(length >> 8);
        header.length[1] = static_cast<unsigned char>(length);
        header.bits0 = ref.attrs[0] & kSavedBits0;
        // Third byte 0xB5 and fourth 0x23 give 0x90 | 0x03 = 0x93; the same masks separate them
        // again at restore.
        header.bits23 = static_cast<unsigned char>((ref.attrs[2] & kSavedBits2) | (ref.attrs[3] & kSavedBits3));
        fref_release(&ref, 0);
        if (occ_queue_write(queue, &header, sizeof header) != 0 || occ_queue_write(queue, text, length) != 0) {
            occ_queue_free(queue);
            return nullptr;
        }
    }
    return queue;
}

// Takes over the queue and frees it on success and failure alike. An occurrence that fails makes
// the answer -1, but the following ones are still restored.
int widget_restore_occurrences(SmWidget *widget, OccQueue *queue)
{
    if (!queue)
        return -1;
    if (!widget || !widget->first) {
        occ_queue_free(queue);
        return -1;
    }
    int result = 0;
    FieldRef ref;
    fref_init(&ref);
    bool wrapped = widget->first->bits[1] & ATTR1_WRAP;
    if (wrapped && widget->scroll) {
        // The extra zero byte ends the text, as the queue holds none.
        std::vector<char> text(static_cast<std::size_t>(occ_queue_size(queue)) + 1, '\0');
        occ_queue_read(queue, text.data(), static_cast<long>(text.size()) - 1);
        if (fref_of_widget_elem(&ref, widget, 1, FREF_WRITE)) {
            if (fref_ww_put(&ref, text.data()) < 0)
                result = -1;
            fref_release(&ref, 0);
        } else {
            result = -1;
        }
        occ_queue_free(queue);
        return result;
    }
    // No count is stored; the loop ends when a whole header can no longer be read.
    for (int k = 1;; k++) {
        OccHeader header;
        if (occ_queue_read(queue, &header, sizeof header) != sizeof header)
            break;
        int length = header.length[0] << 8 | header.length[1];
        std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
        char *buffer = text.data();
        // The text is taken out before the reference is made, so skipping a failed occurrence
        // leaves the queue at the next header.
        occ_queue_read(queue, buffer, length);
        fref_init(&ref);
        if (!fref_of_widget_elem(&ref, widget, k, FREF_WRITE)) {
            result = -1;
            continue;
        }
        if (fref_put_text(&ref, buffer) < 0)
            result = -1;
        // Done after the text is put, so the saved bits have the last word, while bits outside the
        // masks keep their present value: 0x25 now with 0x40 saved gives 0x45.
        unsigned char bits[4];
        std::memcpy(bits, ref.attrs, 4);
        bits[0] = static_cast<unsigned char>((bits[0] & ~kSavedBits0) | header.bits0);
        bits[2] = static_cast<unsigned char>((bits[2] & ~kSavedBits2) | (header.bits23 & kSavedBits2));
        bits[3] = static_cast<unsigned char>((bits[3] & ~kSavedBits3) | (header.bits23 & kSavedBits3));
        if (std::memcmp(bits, ref.attrs, 4) != 0) {
            std::memcpy(ref.attrs, bits, 4);
            if (fref_store(&ref, 0) < 0)
                result = -1;
        }
        unsigned attribute = 0;
        for (int b = 0; b < 4; b++)
            attribute = attribute << 8 | header.attribute[b];
        // The display attribute is set only where the reference stands on an element itself.
        if (SmElement *element = fref_element(&ref); element && fref_kind(&ref) == FREF_ELEMENT)
            manager_elem_set_attr(element, attribute);
        fref_release(&ref, 0);
    }
    occ_queue_free(queue);
    return result;
}
