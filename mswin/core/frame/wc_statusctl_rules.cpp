// The status control's attribute ranges and text arithmetic (see wc_statusctl_rules.h).
//
// The range block: a header {count, capacity} of 16-bit words, then the entries. Its offsets and
// count are 16-bit because the block's layout is the control's: a start past 65,535 is refused
// rather than cut, and a full list takes no more, so nothing ever wraps.
#include "mswin/core/frame/wc_statusctl_rules.h"

#include <cstring>

namespace {

// Keeps the attribute ranges of a status text in one global memory block and does the offset
// arithmetic for its panes. Each range function locks the block through Locked, works on the
// entries behind this header and unlocks at scope end, so no entry pointer may outlive its scope.
// Entries stay in strictly ascending start order and the first one starts at 0: creation sets it,
// adding keeps what lies before the new start, and removal restores a default at 0 when nothing is
// left. The text, pane and frame functions keep no state.
struct RangeHeader {
    uint16_t count;
    uint16_t capacity;
};

constexpr uint32_t kCountLimit = 0xFFFF;
// Spare entries gained per reallocation, so that a run of additions does not move the block each
// time.
constexpr uint32_t kGrowth = 5;

size_t block_bytes(uint32_t capacity) { return sizeof(RangeHeader) + capacity * sizeof(WcStatusRange); }

// The entries follow the header directly, which block_bytes has to match.
WcStatusRange *entries_of(RangeHeader *header) { return reinterpret_cast<WcStatusRange *>(header + 1); }

// The block locked for one access; unlocked when the scope ends.
class Locked {
public:
    explicit Locked(MwGlobal block) : block_(block), header_(static_cast<RangeHeader *>(mw_global_lock(block))) {}
    ~Locked()
    {
        if (header_)
            mw_global_unlock(block_);
    }
    // A copy would unlock the same block twice.
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
    RangeHeader *operator->() const { return header_; }
    explicit operator bool() const { return header_ != nullptr; }
    WcStatusRange *entries() const { return entries_of(header_); }

private:
    MwGlobal block_;
    RangeHeader *header_;
};

bool valid_mode(uint16_t mode) { return mode == WC_STATUS_TRANSPARENT || mode == WC_STATUS_OPAQUE; }

} // namespace

extern "C" {

MwGlobal wc_status_ranges_create(const WcStatusRange *default_range)
{
    MwGlobal block = mw_global_alloc(block_bytes(1), 1);
    Locked header(block);
    if (!header)
        return block;
    header->capacity = 1;
    header->count = 1;
    if (default_range)
        header.entries()[0] = *default_range;
    // Overrides the caller's start, since text from offset 0 on must belong to some range.
    header.entries()[0].start = 0;
    return block;
}

int32_t wc_status_ranges_count(MwGlobal block)
{
    Locked header(block);
    return header ? header->count : 0;
}

int32_t wc_status_range_at(MwGlobal block, int32_t index, WcStatusRange *out)
{
    Locked header(block);
    if (!header || !out || index < 0 || index >= header->count)
        return 0;
    *out = header.entries()[index];
    return 1;
}

// With starts 0, 10, 20, adding at 15 keeps two entries and gives 0, 10, 15; adding at 10 keeps
// one and gives 0, 10, replacing the old range there.
int32_t wc_status_ranges_add(MwGlobal *block, const WcStatusRange *range, uint32_t start)
{
    if (!block || !*block || !range || !valid_mode(range->background_mode) || start > 0xFFFF)
        return -1;
    uint32_t keep = 0, capacity = 0;
    {
        // This scope releases the lock before the block may be replaced and freed below.
        Locked header(*block);
        if (!header)
            return -1;
        capacity = header->capacity;
        while (keep < header->count && header.entries()[keep].start < start)
            keep++;
    }
    if (keep >= kCountLimit)
        return -1;
    if (keep + 1 > capacity) {
        // A fresh block, so that a failed allocation leaves the old list whole.
        const uint32_t grown = capacity + kGrowth > kCountLimit ? kCountLimit : capacity + kGrowth;
        MwGlobal bigger = mw_global_alloc(block_bytes(grown), 1);
        if (!bigger)
            return -1;
        {
            Locked from(*block), to(bigger);
            if (!from || !to) {
                mw_global_free(bigger);
                return -1;
            }
            // Copies only the entries that stay; those from the new start on are dropped anyway.
            std::memcpy(to.entries(), from.entries(), keep * sizeof(WcStatusRange));
            to->capacity = static_cast<uint16_t>(grown);
        }
        mw_global_free(*block);
        *block = bigger;
    }
    Locked header(*block);
    WcStatusRange entry = *range;
    entry.start = static_cast<uint16_t>(start);
    header.entries()[keep] = entry;
    // Setting the count to keep + 1 is what drops the later entries when the block was not
    // replaced. The limit check above ensures it fits 16 bits.
    header->count = static_cast<uint16_t>(keep + 1);
    return 0;
}

// With starts 0, 10, 20 and offset 5, the ranges at 10 and 20 go and 10 is returned; offset 21
// finds nothing and gives -1. The capacity is left as it is.
int32_t wc_status_ranges_remove(MwGlobal block, uint32_t offset, const WcStatusRange *default_range)
{
    Locked header(block);
    if (!header)
        return -1;
    uint32_t first = 0;
    while (first < header->count && header.entries()[first].start < offset)
        first++;
    if (first >= header->count)
        return -1;
    const int32_t from = header.entries()[first].start;
    header->count = static_cast<uint16_t>(first);
    if (header->count == 0) {
        WcStatusRange entry{};
        if (default_range)
            entry = *default_range;
        entry.start = 0;
        header.entries()[0] = entry;
        header->count = 1;
        return 0;
    }
    return from;
}

int32_t wc_status_first_difference(const char *old_text, const char *new_text)
{
    const char *a = old_text ? old_text : "";
    const char *b = new_text ? new_text : "";
    int32_t i = 0;
    while (a[i] != '\0' && a[i] == b[i])
        i++;
    // The loop also stops at the end of the old text, so equal characters here mean both texts
    // ended. "ab" against "abc" stops at 2 and returns 2.
    return a[i] == b[i] ? -1 : i;
}

// With previous_last 4, last 9 and a text of 8 characters, the pane starts at 5, is capped at 7
// and shows 3. *first is written even when the count is 0.
int32_t wc_status_pane_slice(int32_t previous_last, int32_t last, int32_t text_length, int32_t *first)
{
    int32_t from = previous_last + 1;
    if (from < 0)
        from = 0;
    if (first)
        *first = from;
    if (last > text_length - 1)
        last = text_length - 1;
    return last >= from ? last - from + 1 : 0;
}

int32_t wc_status_mouse_offset(int32_t char_index, int32_t pane_length, int32_t pane_first)
{
    int32_t index = char_index;
    if (pane_length <= 0 || index < 0)
        index = 0;
    else if (index > pane_length - 1)
        index = pane_length - 1;
    // Index 7 in a pane of 5 characters starting at 10 is clamped to 4 and gives 14.
    return index + pane_first;
}

int32_t wc_status_frame_width(int32_t configured, int32_t current, int32_t client_width, int32_t client_height)
{
    const int32_t smaller = client_width < client_height ? client_width : client_height;
    const int32_t half = smaller / 2;
    return half < current ? half : configured;
}

WcRect wc_status_pane_rect(const WcRect *client, int32_t frame_width, const int32_t *edges, int32_t count,
                           int32_t pane, int32_t gap)
{
    WcRect r{0, 0, 0, 0};
    if (!client || !edges || pane < 0 || pane >= count)
        return r;
    r.top = client->top + frame_width;
    r.bottom = client->bottom - frame_width;
    // A negative edge means the pane runs to the client's right side, less the frame.
    r.right = edges[pane] < 0 ? client->right - frame_width : edges[pane];
    r.left = pane == 0 ? frame_width : edges[pane - 1] + gap;
    return r;
}

} // extern "C"
