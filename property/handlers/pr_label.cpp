// Display-text properties (kind 3): texts of the edit list, position and length, the text
// itself, size-to-contents, name, colours and tab-card membership.
//
// A display text keeps exactly `length` characters (blank-padded) and stays in the screen's
// list in screen-position order; every change keeps both, and keeps the text on the screen.
#include "property/handlers/pr_handlers.h"
#include "property/core/manager_slots.h"

#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

// Reads and changes a display text's place, length, contents and size-to-contents setting. Setters
// validate first, mark the text for redraw, then offer length and position changes to the manager
// slots; when those decline, set_length replaces the buffer and relink restores the list order.
// The size-to-contents setting lives in the edit list and links the handlers: setting a length
// switches it off, while setting the text under it resizes the label. Changes to length, text and
// sizing are also reported to the presentation layer.
constexpr int kSizeToFitKey = 102;
constexpr int kPiFlagWidth = 14;
constexpr int kPiFlagHeight = 13;
constexpr int kPiFlagAutoSize = 28;

SmLabel *label_of(PropRequest *request) { return static_cast<SmLabel *>(request->object); }

int answer_int(PropRequest *request, int value, int type = PR_TYPE_INT)
{
    request->type = type;
    request->ival = value;
    return 0;
}

bool sizes_to_contents(SmLabel *label)
{
    // Only the exact text "1" switches sizing on; a missing entry or another text counts as off.
    const char *text = edit_text_raw(label->head.ext, kSizeToFitKey);
    return text && std::strcmp(text, "1") == 0;
}

// Gives the display text a new length, padding with blanks or cutting. 0 or PR_E_MALLOC.
int set_length(SmLabel *label, int length)
{
    // The new buffer is obtained before the old one is freed, so a failed allocation leaves the
    // label as it was. The extra byte holds the terminator, which the length does not count.
    auto *text = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length) + 1));
    if (!text)
        return PR_E_MALLOC;
    // Going from "Hello" to length 8 keeps 5 characters and adds three blanks; going to length 3
    // keeps "Hel".
    int keep = label->length < length ? label->length : length;
    if (keep > 0 && label->text)
        std::memcpy(text, label->text, static_cast<std::size_t>(keep));
    std::memset(text + keep, ' ', static_cast<std::size_t>(length - keep));
    text[length] = '\0';
    sm_ffree(label->text);
    label->text = text;
    // The length is stored in one byte, so callers must stay within 255 or it would no longer
    // match the buffer.
    label->length = static_cast<unsigned char>(length);
    return 0;
}

// Moves a display text to its new place in the screen's list.
void relink(SmLabel *label)
{
    SmScreen *screen = label->head.owner;
    if (!screen)
        return;
    // Walking the address of each link rather than the nodes lets the head of the list be unlinked
    // like any other entry.
    SmLabel **link = &screen->labels;
    while (*link && *link != label)
        link = &(*link)->next;
    // A label that is not in its screen's list is left out of it, not inserted.
    if (!*link)
        return;
    *link = label->next;
    // Columns fit in one byte, so a row always outweighs them: row 2, column 5 gives 517, after
    // row 1, column 255 at 511.
    auto position = [](const SmLabel *l) { return l->row * 256 + l->col; };
    link = &screen->labels;
    // The label goes behind others at the same position because of the <=. Its row and col must
    // already hold the new values when this runs.
    while (*link && position(*link) <= position(label))
        link = &(*link)->next;
    label->next = *link;
    *link = label;
}

int pr_label_geom_get(PropRequest *r)
{
    SmLabel *label = label_of(r);
    switch (r->prop) {
    // Rows and columns are stored from 0 but reported from 1; the length is reported as it is.
    case PR_START_ROW: return answer_int(r, label->row + 1);
    case PR_START_COLUMN: return answer_int(r, label->col + 1);
    case PR_LENGTH: return answer_int(r, label->length);
    default: return PR_E_PROP;
    }
}

int pr_label_geom_set(PropRequest *r)
{
    SmLabel *label = label_of(r);
    SmScreen *screen = label->head.owner;
    // One range covers row, column and length, and it keeps the stored values within their single
    // bytes: 0 to 254 for a position, 1 to 255 for a length.
    if (int error = pr_range_check(r, 1, 255))
        return error;
    pr_call_ext_hook(PR_HOOK_GEOMETRY, r);
    // The change is tried on local copies, so the screen check sees the complete new geometry
    // while the label is still untouched.
    int row = label->row, col = label->col, length = label->length;
    if (r->prop == PR_START_ROW)
        row = r->ival - 1;
    else if (r->prop == PR_START_COLUMN)
        col = r->ival - 1;
    else
        length = r->ival;
    // An interactive request under a running presentation layer may go past the screen's edge.
    // Otherwise column 75 (counted from 0) with length 6 is refused on an 80-column screen, since
    // 81 exceeds 80.
    bool checked = !((r->flags & PR_REQ_INTERACTIVE) && pr_pi_running());
    if (checked && screen && (row >= screen->rows || col + length > screen->cols))
        return PR_E_BEYOND_SCREEN;
    // Marked before the change, while the label still has its old place and extent.
    pr_obj_mark_redraw(label);
    if (r->prop == PR_LENGTH) {
        // An explicit length ends size-to-contents. The entry goes first, so a failure here leaves
        // the length unchanged.
        if (sizes_to_contents(label) && edit_put(label, kSizeToFitKey, -1, 0, nullptr, 0) < 0)
            return PR_E_MALLOC;
        // A true answer means the manager took the change over, so the stored length is compared
        // to learn whether it succeeded; set_length runs only when it declined.
        if (!manager_label_set_length(label, length)) {
            if (int error = set_length(label, length))
                return error;
        } else if (label->length != length) {
            return PR_E_MALLOC; // the text could not grow: the length stays
        }
        // The presentation layer hears of the new length, and the width flag is set to 0 and
        // announced as changed as well.
        if (pr_pi_running()) {
            pr_pi_request(PI_CTL_LABEL_LENGTH, 127, label);
            pi_flag_set(label, kPiFlagWidth, 0, nullptr);
            PiKindObject which{SM_OBJ_LABEL, label};
            pr_pi_request(PI_CTL_PROP_CHANGED_KIND, kPiFlagWidth, &which);
        }
        return 0;
    }
    // When the manager declines the move, the position is stored before relink, which sorts by it.
    if (!manager_label_move(label, row, col)) {
        label->row = static_cast<unsigned char>(row);
        label->col = static_cast<unsigned char>(col);
        relink(label);
    }
    return 0;
}

int get_size_to_contents(PropRequest *r)
{
    return answer_int(r, sizes_to_contents(label_of(r)), PR_TYPE_FLAG);
}

// Pairs the kind with the untyped pointer, so that a single argument to pr_pi_request identifies
// the object.
struct KindObject {
    int kind;
    void *object;
};

int set_size_to_contents(PropRequest *r)
{
    SmLabel *label = label_of(r);
    if (r->ival) {
        // With the presentation layer running and the auto-size flag already present, the request
        // ends here without trimming the text again.
        bool set = pi_flag_get(label->head.ext, kPiFlagAutoSize, nullptr) != nullptr;
        if (pr_pi_running() && set)
            return 0;
        int length = label->length;
        // Trailing blanks are dropped but at least one character stays: "OK" padded to 5 shrinks
        // to 2, and an all-blank text shrinks to 1.
        while (length > 1 && label->text[length - 1] == ' ')
            length--;
        if (length != label->length && set_length(label, length) < 0)
            return PR_E_MALLOC;
        if (edit_set_str(label, kSizeToFitKey, "1") < 0)
            return PR_E_MALLOC;
        if (pr_pi_running()) {
            pi_flag_set(label, kPiFlagWidth, 0, nullptr);
            pi_flag_set(label, kPiFlagHeight, 0, nullptr);
        }
    } else {
        if (edit_put(label, kSizeToFitKey, -1, 0, nullptr, 0) < 0)
            return PR_E_MALLOC;
        // Both its sizes set by the presentation layer: nothing of it changes there.
        int width = 0, height = 0;
        pi_flag_get(label->head.ext, kPiFlagWidth, &width);
        pi_flag_get(label->head.ext, kPiFlagHeight, &height);
        if (width && height)
            return 0;
    }
    // Reached after switching on or off, except where a branch above returned early; it reports
    // the object with 0 in place of a particular flag.
    KindObject which{SM_OBJ_LABEL, label};
    pr_pi_request(PI_CTL_PROP_CHANGED_KIND, 0, &which);
    return 0;
}

int pr_label_text_get(PropRequest *r)
{
    SmLabel *label = label_of(r);
    char *text = sm_scratch_buf();
    // The copy includes the padding blanks and is cut if needed to leave room for the terminator
    // in the scratch buffer.
    int length = label->length < SM_SCRATCH_SIZE - 1 ? label->length : SM_SCRATCH_SIZE - 1;
    if (length && label->text)
        std::memcpy(text, label->text, static_cast<std::size_t>(length));
    text[length] = '\0';
    r->type = PR_TYPE_STR;
    r->sval = text;
    return 0;
}

int pr_label_text_set(PropRequest *r)
{
    SmLabel *label = label_of(r);
    const char *text = r->sval ? r->sval : "";
    int length = static_cast<int>(std::strlen(text));
    // 255 is the longest length the label's one-byte field can hold; the rest of the text is
    // dropped.
    if (length > 255)
        length = 255;
    pr_obj_mark_redraw(label);
    // A self-sizing label takes the length of its new text. An empty text skips this, so the label
    // keeps its length and is simply blanked below.
    if (sizes_to_contents(label) && length > 0) {
        SmScreen *screen = label->head.owner;
        // Tested before set_length, so a text that would run past the last column leaves the old
        // contents intact.
        if (!pr_pi_running() && screen && label->col + length > screen->cols)
            return PR_E_BEYOND_SCREEN;
        if (int error = set_length(label, length))
            return error;
    }
    // The label's length rules here: with length 10, "Hi" gets eight blanks and a 12-character
    // text loses its last two. After a resize both lengths agree and the whole text is copied.
    int keep = length < label->length ? length : label->length;
    std::memcpy(label->text, text, static_cast<std::size_t>(keep));
    std::memset(label->text + keep, ' ', static_cast<std::size_t>(label->length - keep));
    pr_pi_request(PI_CTL_LABEL_CHANGED_4, 0, label);
    return 0;
}

int set_name(PropRequest *r) { return pr_name_set(r, label_of(r)->head.owner, r->object); }

// Fonts belong to the display layer, which keeps none yet.

const PropDescriptor edit_rows[] = {
    {PR_MEMO1, 27, 0, nullptr, nullptr}, {PR_MEMO2, 28, 0, nullptr, nullptr},
    {PR_MEMO3, 29, 0, nullptr, nullptr}, {PR_MEMO4, 30, 0, nullptr, nullptr},
    {PR_MEMO5, 31, 0, nullptr, nullptr}, {PR_MEMO6, 32, 0, nullptr, nullptr},
    {PR_MEMO7, 33, 0, nullptr, nullptr}, {PR_MEMO8, 34, 0, nullptr, nullptr},
    {PR_MEMO9, 35, 0, nullptr, nullptr}, {PR_JAVA_TAG, 109, 0, nullptr, nullptr},
    {PR_COMMENTS, 58, 0, nullptr, nullptr}, {PR_TOOLTIP, 119, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// For the attribute rows the second value is the set of bits concerned. PR_ATTRIB covers the
// others together: 0x87, 0xC700, 0x20, 0x40, 0x1000 and 0x10 combine to 0xD7F7.
const PropDescriptor label_props[] = {
    {PR_FG_COLOR_TYPE, 83, 0, pr_color_type_get, pr_color_type_set},
    {PR_FG_COLOR_NAME, 83, 0, pr_color_name_get, pr_color_name_set},
    {PR_FG_COLOR_NUM, 0x87, 0, pr_attr_get, pr_attr_set},
    {PR_BG_COLOR_TYPE, 84, 0, pr_color_type_get, pr_color_type_set},
    {PR_BG_COLOR_NAME, 84, 0, pr_color_name_get, pr_color_name_set},
    {PR_BG_COLOR_NUM, 0xC700, 0, pr_attr_get, pr_attr_set},
    {PR_UNDERLINE, 0x20, 0, pr_attr_get, pr_attr_set},
    {PR_BLINK, 0x40, 0, pr_attr_get, pr_attr_set},
    {PR_DIM, 0x1000, 0, pr_attr_get, pr_attr_set},
    {PR_REVERSE, 0x10, 0, pr_attr_get, pr_attr_set},
    {PR_ATTRIB, 0xD7F7, 0, pr_attr_get, pr_attr_set},
    {PR_START_ROW, 0, 0, pr_label_geom_get, pr_label_geom_set},
    {PR_START_COLUMN, 0, 0, pr_label_geom_get, pr_label_geom_set},
    {PR_LENGTH, 0, 0, pr_label_geom_get, pr_label_geom_set},
    {PR_SIZE_TO_CONTENTS, 0, 0, get_size_to_contents, set_size_to_contents},
    {PR_NAME, 0, 0, pr_name_get, set_name},
    {PR_FONT_NAME, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_POINT_SIZE, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_BOLD, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_ITALIC, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_UNDERLINED, 0, 0, manager_font_prop_get, manager_font_prop_set},
    {PR_ID, 0, 0, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, 0, pr_widget_type_get, nullptr},
    {PR_LABEL, 0, 0, pr_label_text_get, pr_label_text_set},
    {PR_CARD, 0, 0, pr_card_get, pr_card_set},
    {0, 0, 0, nullptr, nullptr},
};

} // namespace

// Edit-list texts and typed properties need different get/set pairs, hence two rows; their number
// must match the bound in pr_handlers.h.
extern const PropClassRow pr_label_rows[] = {
    {SM_OBJ_LABEL, edit_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_LABEL, label_props, 16, pr_desc_get, pr_desc_set},
};
