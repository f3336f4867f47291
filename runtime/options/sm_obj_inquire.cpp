// Inquiries about objects of the current screen by name or number: sm_gp_inquire (groups),
// sm_name (field names) and the field layout inquiry sm_finquire with its worker.
#include "vnt/sm_options.h"

#include <cstring>

#include "screen/arrays/array_scroll.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_memory.h"

namespace {

// What a code answers when the reference gives it nothing.
int unanswered(int code)
{
    // Shift and scroll figures read as zero when there is nothing to shift or scroll. The test
    // relies on these codes being numbered consecutively, so a code placed between them gets the
    // same default.
    if (code >= FD_SHLENG && code <= FD_SCINCR)
        return 0;
    // A field without a scroll record shows its first occurrence first, hence 1 for FD_FELT.
    return code == FD_FELT ? 1 : -1;
}

// Shared worker of the five public forms. A null name selects by field_no, and positions a form
// doesn't use are passed as 0.
int finquire(const char *name, int field_no, int element, int occurrence, int code)
{
    if (code < FD_LINE || code > FD_TASIZE)
        return -1;
    FieldRef ref;
    int mode = code == FD_SCATTR ? FREF_READ : FREF_INQUIRE;
    // A reference that can't be made gets the code's default, so a missing field may answer 0 or
    // 1, not just -1.
    if (!fref_make(&ref, name, field_no, element, occurrence, mode))
        return unanswered(code);
    int result = sm_widget_inquire(&ref, code);
    fref_release(&ref, 0);
    return result;
}

} // namespace

int sm_widget_inquire(FieldRef *ref, int code)
{
    if (code < FD_LINE || code > FD_TASIZE)
        return -1;
    // The LDB bit is masked off first, so such a reference is judged by its underlying kind. The
    // kinds are compared by order, here and below.
    int kind = ref ? (ref->kind & ~FREF_LDB) & FREF_KIND_MASK : -1;
    if (!ref || kind > FREF_OFFSCREEN)
        return unanswered(code);
    // Unlike the defaults above, a missing target answers -1 for every code.
    if (ref->flags & FREF_MISSING)
        return -1;
    auto *element = static_cast<SmElement *>(ref->target);
    SmWidget *widget = element->widget;
    ScrollRecord *scroll = widget->scroll;
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    bool button = widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX;
    switch (code) {
    case FD_LINE:
        if (kind <= FREF_SHOWN)
            return element->row;
        break;
    case FD_COLM:
        if (kind <= FREF_SHOWN)
            return element->col;
        break;
    case FD_ATTR: return static_cast<int>(element->attr);
    case FD_LENG:
    // The two button types report four less than the stored length: 14 stored gives 10.
    case FD_TLENG: return widget->length - (button ? 4 : 0);
    case FD_ASIZE:
    case FD_TASIZE: return widget->element_count;
    // Elements lie in one array, so the pointer distance plus one is the element number: the third
    // gives 2 + 1 = 3.
    case FD_ELT: return static_cast<int>(element - widget->first) + 1;
    case FD_SHLENG: return widget_length(widget); // the data length, as sm_length answers
    case FD_SHINCR: return shift ? shift->increment : 0;
    case FD_SHOFS: return shift ? shift->offset : 0;
    case FD_SCINCR:
        // A reference to a single element skips the scroll record and falls to the default, even
        // when the widget scrolls.
        if (kind != FREF_ELEMENT && scroll)
            return scroll->increment;
        break;
    case FD_SCFLAG:
        if (kind != FREF_ELEMENT && scroll)
            return (scroll->store.flags & 0x20) ? 1 : 0;
        break;
    case FD_SCATTR:
        // A zero run_attr means none is set, so the element's own attribute answers.
        if (kind != FREF_ELEMENT)
            return static_cast<int>(element->run_attr ? element->run_attr : element->attr);
        break;
    case FD_FELT:
        if (kind != FREF_ELEMENT && scroll)
            return scroll->store.first_displayed > 0 ? scroll->store.first_displayed : 1;
        break;
    case FD_LUID:
        if (kind != FREF_ELEMENT && scroll)
            return sm_array_last_used(scroll);
        break;
    case FD_HOFF:
        // Spacing is taken from the first two elements: columns 5 and 25 give 20. A single element
        // gives 0.
        return widget->element_count > 1 ? widget->first[1].col - widget->first[0].col : 0;
    case FD_VOFF:
        return widget->element_count > 1 ? widget->first[1].row - widget->first[0].row : 0;
    case FD_WIDGET: return widget->type;
    default: break;
    }
    return unanswered(code);
}

extern "C" int sm_finquire(int n, int code) { return finquire(nullptr, n, 0, 0, code); }
extern "C" int sm_o_finquire(int n, int k, int code) { return finquire(nullptr, n, 0, k, code); }
extern "C" int sm_n_finquire(const char *s, int code) { return finquire(s, 0, 0, 0, code); }
extern "C" int sm_e_finquire(const char *s, int k, int code) { return finquire(s, 0, k, 0, code); }
extern "C" int sm_i_finquire(const char *s, int k, int code) { return finquire(s, 0, 0, k, code); }

namespace {

// Codes map to edit numbers by subtracting the first one, so 770 asks for edit 2.
constexpr int kEditCodeFirst = 768;
constexpr int kEditCodeLast = 827;

const char *edit_inquire(const char *name, int field_no, int element, int occurrence, int code)
{
    if (code < kEditCodeFirst || code > kEditCodeLast)
        return nullptr;
    FieldRef ref;
    if (!fref_make(&ref, name, field_no, element, occurrence, FREF_INQUIRE))
        return nullptr;
    const char *answer = nullptr;
    // Other kinds, such as groups, leave target null and the answer null, yet still pass through
    // the release below.
    const SmElement *target = fref_kind(&ref) <= FREF_OFFSCREEN ? fref_element(&ref) : nullptr;
    int length = 0;
    const unsigned char *data =
        target ? edit_find_any_sub(target->widget->head.ext, code - kEditCodeFirst, &length) : nullptr;
    if (data) {
        char *text = sm_scratch_buf();
        const auto *bytes = reinterpret_cast<const char *>(data);
        // The data need not be zero-terminated, so the scan is bounded by its length, with a
        // negative length taken as 0.
        std::size_t size = strnlen(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
        if (size > SM_SCRATCH_SIZE - 1)
            size = SM_SCRATCH_SIZE - 1;
        // Copied before the reference is released, so the answer doesn't depend on it.
        std::memcpy(text, bytes, size);
        text[size] = '\0';
        answer = text;
    }
    fref_release(&ref, 0);
    return answer;
}

} // namespace

extern "C" const char *sm_edit_inquire(int n, int code) { return edit_inquire(nullptr, n, 0, 0, code); }
extern "C" const char *sm_o_edit_inquire(int n, int k, int code) { return edit_inquire(nullptr, n, 0, k, code); }
// Null is refused here because the worker would read it as a request by field number.
extern "C" const char *sm_n_edit_inquire(const char *s, int code) { return s ? edit_inquire(s, 0, 0, 0, code) : nullptr; }
extern "C" const char *sm_e_edit_inquire(const char *s, int e, int code)
{
    return s ? edit_inquire(s, 0, e, 0, code) : nullptr;
}
extern "C" const char *sm_i_edit_inquire(const char *s, int k, int code)
{
    return s ? edit_inquire(s, 0, 0, k, code) : nullptr;
}

extern "C" const char *sm_screen_edit_inquire(SmScreen *screen, int n, int code)
{
    if (!screen)
        return nullptr;
    // The worker takes no screen, so the current one is swapped for the call and must be put back
    // whatever the answer.
    SmScreen *previous = sm_cur_screen;
    sm_cur_screen = screen;
    const char *answer = edit_inquire(nullptr, n, 0, 0, code);
    sm_cur_screen = previous;
    return answer;
}

int fref_gp_inquire(const FieldRef *ref, int code)
{
    if (!ref || fref_kind(ref) != FREF_GROUP)
        return -1;
    auto *group = static_cast<SmGroup *>(ref->target);
    if (code == GP_FLAGS)
        return group->flags;
    if (code == GP_NOCCS)
        return group->total_occurrences;
    return -1;
}

extern "C" int sm_gp_inquire(const char *group, int code)
{
    if (!sm_cur_screen || !group)
        return -1;
    void *object = screen_find_object(group, sm_cur_screen);
    // The name may belong to another kind of object, which is not a group and answers -1.
    if (!object || obj_kind(object) != SM_OBJ_GROUP)
        return -1;
    FieldRef ref;
    fref_init(&ref);
    if (!fref_of_object(&ref, object, 0, FREF_INQUIRE, 0))
        return -1;
    return fref_gp_inquire(&ref, code);
}

extern "C" const char *sm_name(int field)
{
    char *name = sm_scratch_buf();
    name[0] = '\0';
    SmWidget *widget = screen_widget_of_field(sm_cur_screen, field);
    if (const char *found = widget ? obj_name(widget) : nullptr) {
        // A name of 255 characters or more gets no terminator from strncpy, so the next line adds
        // it.
        std::strncpy(name, found, 255);
        name[255] = '\0';
    }
    return name;
}
