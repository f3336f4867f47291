// The selection of a field's own edit control (requests 0x201, 0x203-0x206): read, set, cleared
// and made whole. The presentation layer takes any odd answer of 0x203 for a selection, so a
// field without an edit window answers 0, never a failure: a typed key would otherwise be
// taken for the replacement of a selection and put back on the queue for ever.
#include "mswin/win32/wc_form_win32.h"

#include <utility>

#include "mswin/core/text/wc_mltext.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "vnt/sm_memory.h"

namespace {

// The values of pi_obj_kind handled here. They decide which messages a window gets: the multiline
// control has its own, edit and spin fields take EM_ messages, combo boxes CB_ messages.
constexpr int kMultilineText = 4;
constexpr int kEdit = 9;
constexpr int kCombo = 14;
constexpr int kSpin = 15;

// The edit window of the record's widget and its kind; null when the field has none.
HWND edit_window(const PiEditState *state, int *kind)
{
    // Any link from the state to the window may be missing; each null is carried on to the single
    // test of the window. IsWindow also turns away a handle whose window has already been
    // destroyed.
    auto *object = state ? static_cast<PiObject *>(state->object) : nullptr;
    const auto *field = object ? static_cast<const WcFieldRec *>(object->driver_object) : nullptr;
    HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
    if (!window || !IsWindow(window))
        return nullptr;
    *kind = pi_obj_kind(object);
    return window;
}

int occurrence_line(const PiEditState *state)
{
    SmElement *element = pi_obj_elem(static_cast<PiObject *>(state->object));
    return element ? qi_elem_occ_no(element) - 1 : 0;
}

// Answers 1 only for a selection that is not empty, and only then writes to the state. Start and
// end are stored in text order.
int get_selection(void *data)
{
    auto *state = static_cast<PiEditState *>(data);
    int kind = 0;
    HWND window = edit_window(state, &kind);
    if (!window)
        return 0;
    if (kind == kMultilineText) {
        int32_t anchor_line = 0, caret_line = 0;
        int32_t anchor = static_cast<int32_t>(SendMessageA(window, WC_MLM_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&anchor_line)));
        int32_t caret = static_cast<int32_t>(SendMessageA(window, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&caret_line)));
        if (anchor_line > caret_line || (anchor_line == caret_line && anchor > caret)) {
            std::swap(anchor, caret);
            std::swap(anchor_line, caret_line);
        }
        // Both ends in one place are just a caret, not a selection.
        if (anchor == caret && anchor_line == caret_line)
            return 0;
        SmElement *element = pi_obj_elem(static_cast<PiObject *>(state->object));
        if (element && qi_elem_is_wordwrap(element)) {
            // Raw offsets into the wrapped text, and each as line and column.
            state->wrap_start = anchor;
            state->wrap_end = caret;
            // The offset goes in by value and the same variable receives the column, so the raw
            // offsets have to be saved before these two calls.
            qi_ww_offset_to_line(element, anchor, &anchor_line, &anchor);
            qi_ww_offset_to_line(element, caret, &caret_line, &caret);
        }
        state->start_occurrence = anchor_line;
        state->start_offset = anchor;
        state->end_occurrence = caret_line;
        state->end_offset = caret;
        return 1;
    }
    DWORD start = 0, end = 0;
    if (kind == kEdit || kind == kSpin) {
        SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    } else if (kind == kCombo) {
        // Both ends come packed in one answer: 0x00050002 is a selection from 2 to 5.
        const LRESULT both = SendMessageA(window, CB_GETEDITSEL, 0, 0);
        start = LOWORD(both);
        end = HIWORD(both);
    } else {
        return 0;
    }
    if (start == end)
        return 0;
    // These controls hold one occurrence, so both ends share its line and only the offsets differ.
    state->start_occurrence = state->end_occurrence = occurrence_line(state);
    state->start_offset = static_cast<int32_t>(start);
    state->end_offset = static_cast<int32_t>(end);
    return 1;
}

int set_selection(void *data)
{
    auto *state = static_cast<PiEditState *>(data);
    int kind = 0;
    HWND window = edit_window(state, &kind);
    if (!window)
        return 0;
    if (kind == kMultilineText) {
        if (state->flags & PI_EDIT_WRAPPED) {
            SendMessageA(window, WC_MLM_SET_ANCHOR, static_cast<WPARAM>(state->wrap_start), 0);
            SendMessageA(window, WC_MLM_SET_CARET, static_cast<WPARAM>(state->wrap_end), 0);
        } else {
            SendMessageA(window, WC_MLM_SET_ANCHOR, static_cast<WPARAM>(state->start_offset), state->start_occurrence);
            SendMessageA(window, WC_MLM_SET_CARET, static_cast<WPARAM>(state->end_offset), state->end_occurrence);
        }
        // Setting the ends does not by itself bring the caret into view, hence the separate
        // scroll, as for the edit control below.
        SendMessageA(window, WC_MLM_SCROLL_CARET, 0, 0);
    } else if (kind == kEdit || kind == kSpin) {
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(state->start_offset), state->end_offset);
        SendMessageA(window, EM_SCROLLCARET, 0, 0);
    } else if (kind == kCombo) {
        // The ends are packed into 16 bits each, start in the low word: 2 and 5 give 0x00050002.
        SendMessageA(window, CB_SETEDITSEL, 0, MAKELPARAM(state->start_offset, state->end_offset));
        InvalidateRect(window, nullptr, TRUE);
    }
    return 0;
}

int clear_selection(void *data)
{
    auto *state = static_cast<PiEditState *>(data);
    int kind = 0;
    HWND window = edit_window(state, &kind);
    // Without the selection flag in the state the control is left untouched, so its caret does not
    // jump to the start.
    if (!window || !(state->flags & PI_EDIT_SELECTION))
        return 0;
    // An empty range at 0 drops the selection and leaves the caret at the start of the text.
    if (kind == kMultilineText || kind == kEdit || kind == kSpin)
        SendMessageA(window, EM_SETSEL, 0, 0);
    else if (kind == kCombo)
        SendMessageA(window, CB_SETEDITSEL, 0, 0);
    else
        return 0;
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

int select_all(void *data)
{
    auto *state = static_cast<PiEditState *>(data);
    int kind = 0;
    HWND window = edit_window(state, &kind);
    if (!window)
        return 0;
    if (kind == kMultilineText || kind == kEdit) {
        // To an edit control, a start of 0 with an end of -1 means the whole text, whatever its
        // length.
        SendMessageA(window, EM_SETSEL, 0, -1);
        SendMessageA(window, EM_SCROLLCARET, 0, 0);
    } else if (kind == kCombo) {
        // Here the -1 becomes the high word, 0xFFFF0000 in all, which a combo box reads as up to
        // the end of the text.
        SendMessageA(window, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        InvalidateRect(window, nullptr, TRUE);
    }
    return 0;
}

// Frees the text held by the state, not the selection in the control. The pointer is cleared so
// that a repeated call frees nothing twice; a null state is accepted.
int free_selection(void *data)
{
    auto *state = static_cast<PiEditState *>(data);
    if (state && state->text) {
        sm_ffree(state->text);
        state->text = nullptr;
    }
    return 0;
}

} // namespace

// The handlers above are reached only through these slots. Each takes its argument as a plain
// pointer and casts it to PiEditState, so the caller must pass exactly that type.
extern "C" void wc_driver_fill_edit_selection(WcDriverRoutines *r)
{
    r->wc_edit_free_selection = free_selection;
    r->wc_edit_get_selection = get_selection;
    r->wc_edit_set_selection = set_selection;
    r->wc_edit_clear_selection = clear_selection;
    r->wc_edit_select_all = select_all;
}
