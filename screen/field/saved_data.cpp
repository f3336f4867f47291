// Saved screen data: snapshots of the values of a range of fields of the current screen in one
// flat buffer, and putting them back.
//
// Layout after the 32-bit length word in front of the buffer, for the fields in order: a plain
// field (or an element of an array that does not scroll) gives its text and a zero byte; a
// scrolling array, at its first element only, gives a 16-bit big-endian count n of the
// occurrences its store holds, then for each occurrence its 4-byte element word, its text and a
// zero byte; then each named group with a member among the fields, once, gives its value text
// and a zero byte. An array holding more than 65535 occurrences cannot be counted in the
// layout: such a snapshot is refused (null) rather than written with a count that wraps.
//
// At most ten snapshots are alive, in ten slots. A new one takes an empty slot, else the
// oldest one's, so each lives until ten later ones exist whatever was freed before. A restore
// accepts only a buffer that is a live snapshot: a pointer to one whose slot was reused is
// refused, never read.
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/open_screens.h"
#include "vnt/sm_array.h"
#include "vnt/sm_field.h"
#include "vnt/sm_kept.h"
#include "vnt/sm_memory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = 10;
constexpr std::size_t kLengthWord = 4;

unsigned char *slots[kSlots];   // the blocks (length word first)
std::uint64_t taken_at[kSlots]; // when each block was taken, by the count below
std::uint64_t snapshots_taken;

struct Occurrence {
    int element_word;
    std::string text;
};

std::string field_text(SmScreen *screen, int field_no)
{
    char buffer[257] = {};
    screen_getfield_by_number(buffer, screen, field_no, 0);
    return buffer;
}

// The occurrences a scrolling array's store holds, with their element words.
std::vector<Occurrence> array_occurrences(SmWidget *widget)
{
    std::vector<Occurrence> out;
    ScrollRecord *scroll = widget->scroll;
    sm_array_save_visible(scroll);
    // Blank occurrences past the last one in use are not data: an empty array holds none.
    int held = sm_array_last_used(scroll);
    for (int k = 1; k <= held; k++) {
        FieldRef ref;
        fref_init(&ref);
        Occurrence occurrence{0, {}};
        if (fref_of_widget_elem(&ref, widget, k, FREF_READ)) {
            char buffer[257] = {};
            if (!(ref.flags & FREF_MISSING) && fref_get_text(buffer, &ref) > 0)
                occurrence.text = buffer;
            occurrence.element_word = ref.element_word;
            fref_release(&ref, 0);
        }
        out.push_back(std::move(occurrence));
    }
    return out;
}

// Named groups with a member among the fields, in order of first appearance.
std::vector<SmGroup *> groups_of(SmScreen *screen, int first, int last)
{
    std::vector<SmGroup *> groups;
    if (screen->group_count <= 1)
        return groups;
    for (int f = first; f <= last; f++) {
        SmElement *element = screen->elements[f - 1];
        GroupMember *member = element ? widget_group_member(element->widget) : nullptr;
        if (!member || !member->group || !obj_name(member->group))
            continue;
        bool seen = false;
        for (SmGroup *group : groups)
            seen = seen || group == member->group;
        if (!seen)
            groups.push_back(member->group);
    }
    return groups;
}

constexpr std::size_t kMaxCount = 0xffff;

void put_u16(std::vector<unsigned char> &out, std::size_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void put_u32(std::vector<unsigned char> &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_text(std::vector<unsigned char> &out, const std::string &text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

bool valid_range(SmScreen *screen, int first, int last)
{
    return screen && first >= 1 && first <= last && last <= screen->element_count;
}

int live_slot(const char *buffer)
{
    if (!buffer)
        return -1;
    for (int i = 0; i < kSlots; i++)
        if (slots[i] && reinterpret_cast<const char *>(slots[i] + kLengthWord) == buffer)
            return i;
    return -1;
}

// A reader over the snapshot's content that never passes its end.
struct Reader {
    const unsigned char *at;
    const unsigned char *end;
    bool ok = true;

    bool u16(std::uint32_t *value)
    {
        if (end - at < 2) {
            ok = false;
            return false;
        }
        *value = static_cast<std::uint32_t>(at[0]) << 8 | at[1];
        at += 2;
        return true;
    }
    bool u32(std::uint32_t *value)
    {
        if (end - at < 4) {
            ok = false;
            return false;
        }
        *value = static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
                 static_cast<std::uint32_t>(at[2]) << 8 | at[3];
        at += 4;
        return true;
    }
    bool text(std::string *out)
    {
        const void *zero = std::memchr(at, 0, static_cast<std::size_t>(end - at));
        if (!zero) {
            ok = false;
            return false;
        }
        auto *stop = static_cast<const unsigned char *>(zero);
        out->assign(reinterpret_cast<const char *>(at), static_cast<std::size_t>(stop - at));
        at = stop + 1;
        return true;
    }
};

// Whether every other array synchronised with this one lies inside the range after it, so
// clearing the array (and with it the ring) loses nothing the snapshot does not bring back.
bool ring_inside(SmWidget *widget, int last)
{
    int own = widget_first_field(widget);
    for (ScrollRecord *member : scroll_ring_members(widget->scroll)) {
        if (member->widget == widget)
            continue;
        int field = widget_first_field(member->widget);
        if (field <= own || field > last)
            return false;
    }
    return true;
}

int restore(SmScreen *screen, int first, int last, const unsigned char *content, std::uint32_t length)
{
    Reader reader{content, content + length};
    int result = 0;
    for (int f = first; f <= last && reader.ok; f++) {
        SmElement *element = screen->elements[f - 1];
        if (!element)
            continue;
        SmWidget *widget = element->widget;
        if (!widget->scroll) {
            std::string text;
            if (!reader.text(&text))
                break;
            if (screen_putfield_by_number(screen, f, 0, text.c_str()) < 0)
                result = -1;
            continue;
        }
        if (!element_is_first(element))
            continue;
        std::uint32_t count = 0;
        if (!reader.u16(&count))
            break;
        if (ring_inside(widget, last)) {
            if (sm_clear_array(f) < 0)
                return -1;
        }
        for (std::uint32_t k = 1; k <= count && reader.ok; k++) {
            std::uint32_t word = 0;
            std::string text;
            if (!reader.u32(&word) || !reader.text(&text))
                break;
            FieldRef ref;
            fref_init(&ref);
            if (!fref_of_widget_elem(&ref, widget, static_cast<int>(k), FREF_WRITE)) {
                result = -1;
                continue;
            }
            int kind = fref_kind(&ref);
            if ((kind == FREF_SHOWN || kind == FREF_OFFSCREEN) && !text.empty())
                ref.element_word = static_cast<int>(word);
            if (fref_put_text(&ref, text.c_str()) < 0)
                result = -1;
            fref_release(&ref, 0);
        }
    }
    if (!reader.ok)
        return -1;
    if (reader.at < reader.end) {
        for (SmGroup *group : groups_of(screen, first, last)) {
            std::string text;
            if (!reader.text(&text))
                break;
            if (sm_n_putfield(obj_name(group), text.c_str()) < 0)
                result = -1;
        }
    }
    return result;
}

} // namespace

extern "C" {

char *sm_sv_data(int first, int last)
{
    SmScreen *screen = sm_cur_screen;
    if (!valid_range(screen, first, last))
        return nullptr;
    std::vector<unsigned char> content;
    for (int f = first; f <= last; f++) {
        SmElement *element = screen->elements[f - 1];
        if (!element) {
            content.push_back(0);
            continue;
        }
        SmWidget *widget = element->widget;
        if (!widget->scroll) {
            put_text(content, field_text(screen, f));
            continue;
        }
        if (!element_is_first(element))
            continue;
        std::vector<Occurrence> occurrences = array_occurrences(widget);
        if (occurrences.size() > kMaxCount)
            return nullptr;
        put_u16(content, occurrences.size());
        for (const Occurrence &occurrence : occurrences) {
            put_u32(content, static_cast<std::uint32_t>(occurrence.element_word));
            put_text(content, occurrence.text);
        }
    }
    for (SmGroup *group : groups_of(screen, first, last)) {
        char buffer[257] = {};
        screen_getfield_by_name(buffer, screen, obj_name(group), 0);
        put_text(content, buffer);
    }
    if (content.size() > 0xffffffffu - kLengthWord)
        return nullptr;
    // An empty slot, else the oldest snapshot's: freed slots break no ring order this way.
    int slot = 0;
    for (int i = 0; i < kSlots; i++) {
        if (!slots[i]) {
            slot = i;
            break;
        }
        if (taken_at[i] < taken_at[slot])
            slot = i;
    }
    auto *block = static_cast<unsigned char *>(sm_fmalloc(kLengthWord + content.size() + 1));
    if (!block)
        return nullptr;
    sm_ffree(slots[slot]);
    slots[slot] = block;
    taken_at[slot] = ++snapshots_taken;
    auto length = static_cast<std::uint32_t>(content.size());
    std::memcpy(block, &length, kLengthWord);
    if (!content.empty())
        std::memcpy(block + kLengthWord, content.data(), content.size());
    block[kLengthWord + content.size()] = 0;
    return reinterpret_cast<char *>(block + kLengthWord);
}

char *sm_save_data(void)
{
    SmScreen *screen = sm_cur_screen;
    return screen ? sm_sv_data(1, screen->element_count) : nullptr;
}

int sm_rs_data(int first, int last, const char *buffer)
{
    if (!buffer)
        return 0;
    SmScreen *screen = sm_cur_screen;
    if (!valid_range(screen, first, last))
        return -1;
    int slot = live_slot(buffer);
    if (slot < 0)
        return -1;
    std::uint32_t length = 0;
    std::memcpy(&length, slots[slot], kLengthWord);
    return restore(screen, first, last, slots[slot] + kLengthWord, length);
}

int sm_restore_data(const char *buffer)
{
    if (!buffer)
        return 0;
    SmScreen *screen = sm_cur_screen;
    return screen ? sm_rs_data(1, screen->element_count, buffer) : -1;
}

void sm_sv_free(char *buffer)
{
    int slot = live_slot(buffer);
    if (slot < 0)
        return;
    sm_ffree(slots[slot]);
    slots[slot] = nullptr;
}

} // extern "C"
