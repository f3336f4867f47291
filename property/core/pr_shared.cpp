// Handlers shared by the classes of the built-in set (and the sets of other subsystems):
// dispatching descriptor handlers, range checks, object-id results, edit-list texts, names,
// ids, object types, C types and tab-card membership.
#include "property/core/manager_slots.h"
#include "property/core/pr_shared.h"
#include "screen/ldb/ldb.h"

#include "screen/objects/name_length.h"
#include "screen/display/display_marks.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_chart.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kNameKey = 1;
constexpr int kCommentsKey = 58;
// One record under this key holds the type, precision and sign of an object together, so
// pr_ctype_get and pr_ctype_set must agree on its byte layout.
constexpr int kCtypeKey = 16;
constexpr int kLastCtype = 13;
constexpr int kExitKey = 259;

// A message text from the message file used as a format: only the numbers are put in (in
// order, for each %d, %i, %u or %ld), so a damaged text can never read past the arguments.
std::string format_bounds(const char *format, int first, int second)
{
    // With the format "%d to %d" and the numbers 1 and 9 the result is "1 to 9". A null format
    // gives an empty text.
    std::string out;
    int used = 0;
    for (const char *p = format ? format : ""; *p; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p++;
            continue;
        }
        const char *q = p + 1;
        if (*q == 'l')
            q++;
        if (*q == 'd' || *q == 'i' || *q == 'u') {
            // The first placeholder takes the first number and each later one the second, so a
            // format with three placeholders repeats the second.
            out += std::to_string(used++ == 0 ? first : second);
            p = q;
            continue;
        }
        // An unsupported conversion loses nothing: only the percent sign is copied here and the
        // next passes copy the rest, so "%s" stays "%s".
        out += *p;
    }
    return out;
}

// Copies a stored text of at most length bytes (up to its terminator) into a scratch buffer.
char *scratch_text(const unsigned char *data, int length)
{
    char *buffer = sm_scratch_buf();
    int n = 0;
    // The length is tested before the byte is read, so a record without a terminator is not read
    // past its end. One byte of the buffer stays free for the terminator.
    while (n < length && n < SM_SCRATCH_SIZE - 1 && data[n])
        n++;
    std::memcpy(buffer, data, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return buffer;
}

} // namespace

int pr_pi_request(int request, long argument, void *data)
{
    // The hook is fetched on each call, so a change of hook counts from the next request. A 0 may
    // also be the hook's own answer; pr_pi_running tells the two apart.
    PiControlHook hook = pi_get_control_hook();
    return hook ? hook(request, argument, data) : 0;
}

bool pr_pi_running(void) { return pi_get_control_hook() != nullptr; }

int pr_no_set(PropRequest *) { return PR_E_NO_SET; }

// A missing getter makes the property unknown (PR_E_PROP), while pr_desc_set reports a missing
// setter as a refusal to write (PR_E_NO_SET).
int pr_desc_get(PropRequest *request)
{
    if (!request->desc || !request->desc->get)
        return PR_E_PROP;
    return request->desc->get(request);
}

int pr_desc_set(PropRequest *request)
{
    if (!request->desc || !request->desc->set)
        return PR_E_NO_SET;
    return request->desc->set(request);
}

// Both bounds are inclusive. Because a negative bound switches its side off, this check cannot
// express a negative limit: low 0 with high -1 accepts every value from 0 up.
int pr_range_check(PropRequest *request, int low, int high)
{
    int value = request->ival;
    if ((low < 0 || value >= low) && (high < 0 || value <= high))
        return 0;
    if (!(request->flags & PR_REQ_INTERACTIVE))
        return PR_E_RANGE;
    int message;
    // A one-sided message shows just one number, and format_bounds fills the first placeholder
    // from first. The upper bound therefore has to move there for the "at most" case.
    int first = low, second = high;
    if (low >= 0 && high >= 0) {
        message = low == high ? SM_MUSTBE : SM_BETWEEN;
    } else if (high >= 0) {
        message = SM_ATMOST;
        first = high;
    } else {
        // Only the lower bound can be set here, since two negative bounds already passed the test
        // at the top.
        message = SM_ATLEAST;
    }
    sm_quiet_err(format_bounds(sm_msg_get(message), first, second).c_str());
    if (message == SM_MUSTBE)
        manager_ungetkey(kExitKey);
    return PR_E_RANGE_ERR;
}

// A null object is a valid answer, id 0, and not an error. On a failed id lookup the request's
// type and value stay untouched.
int pr_set_obj_result(PropRequest *request, int kind, void *object)
{
    int id = object ? pr_make_id(static_cast<int>(request->flags & PR_ID_SPACE_MASK), kind, object)
                    : 0;
    if (id < 0)
        return id;
    request->type = PR_TYPE_OBJID;
    request->ival = id;
    return 0;
}

// With two items stored and n = 5, items 3 and 4 are first added as empty texts and then item 5 is
// written. If a filler fails, the fillers before it remain. A null text is passed on without
// filling any gap.
int pr_edit_put_item(void *object, int key, int subkey, int n, const char *text)
{
    if (n < 1)
        n = 1;
    if (!text)
        return edit_put(object, key, subkey, n, nullptr, 0);
    int count = edit_count(obj_chain(object), key, subkey);
    // Earlier items that do not exist yet become empty, so the text keeps its position.
    for (int missing = count + 1; missing < n; missing++)
        if (int answer = edit_put(object, key, subkey, missing, "", 1))
            return answer;
    return edit_put(object, key, subkey, n, text, 0);
}

int pr_edit_text_read(PropRequest *request, int key, int item)
{
    request->type = PR_TYPE_STR;
    // Only comments have several records; for other keys the item number is ignored and the first
    // record is read.
    int n = key == kCommentsKey && item > 1 ? item : 1;
    int length = 0;
    const unsigned char *data = edit_find_nth(obj_chain(request->object), key, -1, n, &length);
    // A missing record reads as an empty text, not as an error. A found text sits in the scratch
    // buffer, so it holds only until that buffer is used again.
    request->sval = data ? scratch_text(data, length) : "";
    return 0;
}

int pr_edit_text_store(PropRequest *request, int key, int item)
{
    const char *text = request->sval ? request->sval : "";
    bool multi = key == kCommentsKey;
    int n = multi ? (item > 1 ? item : 1) : 0;
    int answer;
    if (!*text) {
        // Empty text is passed on as null instead of being stored as an empty record; the empty
        // fillers of pr_edit_put_item are the exception.
        answer = edit_put(request->object, key, -1, n, nullptr, 0);
    } else {
        // The record {length, key, [subkey,] text, terminator} must stay below 256 bytes.
        std::size_t size = std::strlen(text) + static_cast<std::size_t>(edit_head_length(key)) + 1;
        // With a head of 3 bytes the longest text is 251 characters, as 251 + 3 + 1 = 255. The
        // test runs before any filler item is added, so a text that is too long leaves the list
        // unchanged.
        if (size >= 256)
            return PR_E_RANGE;
        answer = multi ? pr_edit_put_item(request->object, key, -1, n, text)
                       : edit_put(request->object, key, -1, n, text, 0);
    }
    // This code is tested ahead of the general failure test so that an oversized text is reported
    // as a range error and not as lack of memory.
    if (answer == EDIT_TOO_LONG)
        return PR_E_RANGE;
    return answer < 0 ? PR_E_MALLOC : 0;
}

int pr_edit_text_get(PropRequest *request)
{
    return pr_edit_text_read(request, request->desc->param, request->item);
}

int pr_edit_text_set(PropRequest *request)
{
    return pr_edit_text_store(request, request->desc->param, request->item);
}

int pr_name_get(PropRequest *request)
{
    request->type = PR_TYPE_STR;
    const char *name = obj_name(request->object);
    request->sval = name ? name : "";
    return 0;
}

bool pr_name_acceptable(const char *text, SmScreen *screen)
{
    if (!text || !*text)
        return true;
    // The scan must end exactly at the terminator, so a valid name followed by a blank or other
    // text is refused. Without a screen only the form is checked, not whether the name is taken.
    int length = ksl_name_length(text);
    if (length == 0 || length > 31 || text[length] != '\0')
        return false;
    return !(screen && screen_has_object(text, screen));
}

int pr_name_set(PropRequest *request, SmScreen *screen, void *object)
{
    const char *text = request->sval ? request->sval : "";
    if (!pr_name_acceptable(text, screen))
        return PR_E_PROP_VAL;
    // The rename notice goes out while the edit record still holds the old name; a null new name
    // means the name is being removed.
    RwRename rename{object, *text ? text : nullptr};
    sm_rw_ctrl(RW_OP_RENAME, 0, &rename, 0);
    int answer = *text ? edit_set_str(object, kNameKey, text)
                       : edit_put(object, kNameKey, -1, 0, nullptr, 0);
    if (answer < 0)
        return PR_E_ERROR;
    if (screen) {
        // The index is rebuilt only after the record has changed, otherwise it would still list
        // the old name.
        screen_drop_name_index(screen);
        screen_build_name_index(screen);
    }
    if (obj_kind(object) == SM_OBJ_WIDGET) {
        ldb_widget_renamed(static_cast<SmWidget *>(object));
        // Charts whose sources name the widget are drawn again.
        if (sm_chart_rename_hook)
            sm_chart_rename_hook(2, 1, object);
    }
    return 0;
}

// The low four bits of the first byte are the type, the high four the precision: 0x29 is type 9
// with precision 2. The second byte is the sign. The limit matters only when setting, so it is
// ignored here.
int pr_ctype_get(PropRequest *request, int)
{
    int length = 0;
    const unsigned char *data =
        edit_find_nth(obj_chain(request->object), kCtypeKey, -1, 1, &length);
    // A missing or short record reads as zero bytes, and type 0 is then answered as PV_DEFAULT.
    int type_byte = data && length >= 1 ? data[0] : 0;
    int sign_byte = data && length >= 2 ? data[1] : 0;
    int type = type_byte & 0x0f;
    if (type == 0)
        type = PV_DEFAULT;
    request->type = PR_TYPE_INT;
    switch (request->prop) {
    case PR_C_TYPE:
        request->ival = type;
        return 0;
    case PR_PRECISION:
        if (type < 7 || type == 13)
            return PR_E_PROP;
        request->ival = type_byte >> 4;
        return 0;
    case PR_SIGN:
        if (type < 9 || type == 13)
            return PR_E_PROP;
        request->type = PR_TYPE_FLAG;
        // The stored byte and the flag value run in opposite directions: stored 1 answers 1,
        // stored 0 answers 2. The setter applies the same subtraction to get back.
        request->ival = 2 - sign_byte;
        return 0;
    default:
        return PR_E_PROP;
    }
}

int pr_ctype_set(PropRequest *request, int limit)
{
    int length = 0;
    const unsigned char *data =
        edit_find_nth(obj_chain(request->object), kCtypeKey, -1, 1, &length);
    unsigned char type_byte = data && length >= 1 ? data[0] : 0;
    unsigned char sign_byte = data && length >= 2 ? data[1] : 0;
    int value = request->ival;
    switch (request->prop) {
    case PR_C_TYPE:
        if (value == PV_DEFAULT)
            return edit_put(request->object, kCtypeKey, -1, 0, nullptr, 0) < 0 ? PR_E_MALLOC : 0;
        // The type has four bits: a code outside 1..13 would be stored as another type.
        if (value < 1 || value > kLastCtype)
            return PR_E_RANGE;
        // Choosing a type resets the other two properties. Types 9 to 12 start with precision 2
        // and sign byte 1, so type 10 is stored as 0x2A; the rest start with zeros. Precision and
        // sign must therefore be set after the type.
        if (value < 9 || value == 13) {
            type_byte = static_cast<unsigned char>(value);
            sign_byte = 0;
        } else {
            type_byte = static_cast<unsigned char>(value | 0x20);
            sign_byte = 1;
        }
        break;
    case PR_PRECISION: {
        // Precision has four bits, hence the cap of 15. A negative limit is raised to 0 because
        // pr_range_check would take a negative upper bound as no bound at all.
        int high = limit < 15 ? limit : 15;
        if (int error = pr_range_check(request, 0, high < 0 ? 0 : high))
            return error;
        // Only the high four bits change: precision 3 on 0x29 gives 0x39.
        type_byte = static_cast<unsigned char>((type_byte & 0x0f) | (value << 4));
        break;
    }
    case PR_SIGN:
        sign_byte = static_cast<unsigned char>(2 - value);
        break;
    default:
        return PR_E_PROP;
    }
    // The whole record is written each time, so the parts not being set are carried over from the
    // bytes read at the start.
    const unsigned char records[] = {4, kCtypeKey, type_byte, sign_byte, 0};
    return edit_set_paired(request->object, kCtypeKey, records) < 0 ? PR_E_MALLOC : 0;
}

int pr_id_get(PropRequest *request)
{
    // Space 0 of the same flavour: an element id answers the element id.
    int id = pr_id_convert(static_cast<int>(request->flags & PR_ID_ELEMENT),
                           static_cast<int>(request->flags & PR_ID_SPACE_MASK), request->object_id);
    if (id < 0)
        return id;
    request->type = PR_TYPE_INT;
    request->ival = id;
    return 0;
}

int pr_widget_type_of(int kind, void *object)
{
    switch (kind) {
    case SM_OBJ_APPLICATION: return PV_APPLICATION;
    case SM_OBJ_SCREEN: return PV_SCREEN;
    case SM_OBJ_GROUP: return PV_GROUP;
    case SM_OBJ_TABLE_VIEW: return PV_TABLE_VIEW;
    case SM_OBJ_SYNC_GROUP: return PV_SYNC_GROUP;
    case SM_OBJ_LABEL: return PV_STATIC_LABEL;
    case SM_OBJ_SPLIT_FRAME: return PV_SPLITTER;
    case SM_OBJ_SPLIT_PANE: return PV_PANE;
    case SM_OBJ_WIDGET: {
        int type = static_cast<SmWidget *>(object)->type;
        // Two widget types are translated; the others are answered unchanged, so their codes must
        // equal the property values.
        return type == 13 ? 19 : type == WT_TAB_CARD ? PV_CARD : type;
    }
    case SM_OBJ_AREA: {
        // The flags are tested in order and the first match decides. An area with none of them
        // counts as a horizontal line.
        std::uint32_t flags = static_cast<SmArea *>(object)->flags;
        if (flags & AREA_BOX)
            return PV_BOX;
        if (flags & AREA_CHART)
            return PV_GRAPH;
        if (flags & AREA_GRID)
            return PV_GRID_FRAME;
        if (flags & AREA_LAYOUT)
            return PV_REPORT_AREA;
        if (flags & AREA_TAB_DECK)
            return PV_DECK;
        if (flags & AREA_VLINE)
            return PV_VERTICAL_LINE;
        return PV_HORIZONTAL_LINE;
    }
    default: return PR_E_PROP;
    }
}

int pr_widget_type_get(PropRequest *request)
{
    int type = pr_widget_type_of(request->kind, request->object);
    // Kinds without a type come back as a negative error code, which is passed on before the
    // request is touched.
    if (type < 0)
        return type;
    request->type = PR_TYPE_INT;
    request->ival = type;
    return 0;
}

int pr_card_get(PropRequest *request)
{
    TabCard *card = obj_card(request->object);
    return pr_set_obj_result(request, SM_OBJ_WIDGET, card ? card->widget : nullptr);
}

// Value 0 takes the object off its card, and any other value is the id of the new card. All checks
// come before the membership record is touched, so a refused card leaves the old membership in
// place.
int pr_card_set(PropRequest *request)
{
    void *object = request->object;
    if (request->kind == SM_OBJ_WIDGET) {
        auto *widget = static_cast<SmWidget *>(object);
        if (widget->type == WT_TAB_CARD || widget->type == WT_NO_POSITION || (widget->state & 0x80))
            return PR_E_NO_SET;
    }
    // The old card is looked up before the detach because the membership record that leads to it
    // is removed there, and its widget is still needed for the notice.
    TabCard *old_card = obj_card(object);
    if (request->ival == 0) {
        if (!old_card)
            return 0;
        ext_detach(object, EXT_CARD_MEMBER, true);
        pr_obj_mark_redraw(object);
        pr_pi_request(PI_CTL_TABCARD, PI_TAB_CARD_DIRTY, old_card->widget);
        pr_pi_request(PI_CTL_TABCARD, PI_TAB_CARD_SHOW, object);
        return 0;
    }
    ObjIdNode *node = pr_id_lookup(static_cast<int>(request->flags & PR_ID_SPACE_MASK),
                                   request->ival);
    // The kind is tested first, since the object may be cast to a widget only when the id names
    // one.
    if (!node || node->kind != SM_OBJ_WIDGET)
        return PR_E_OBJ_TYPE;
    auto *card_widget = static_cast<SmWidget *>(node->object);
    if (card_widget->type != WT_TAB_CARD)
        return PR_E_OBJ_TYPE;
    if (card_widget->head.owner != obj_head(object)->owner)
        return PR_E_BEYOND_SCREEN;
    auto *card = reinterpret_cast<TabCard *>(ext_find(card_widget->head.ext, EXT_TAB_CARD));
    if (!card)
        return PR_E_OBJ_TYPE;
    // Membership requires that the card already encloses the object, so the object must be
    // positioned before it is assigned.
    if (!obj_encloses(card_widget, object))
        return PR_E_PROP_VAL;
    // An object that already has a membership record keeps that record and just gets the new card
    // pointer, so it belongs to one card at a time.
    auto *member = reinterpret_cast<CardMember *>(
        ext_get_or_add(object, EXT_CARD_MEMBER, sizeof(CardMember)));
    if (!member)
        return PR_E_MALLOC;
    member->card = card;
    pr_obj_mark_redraw(object);
    pr_pi_request(PI_CTL_TABCARD, PI_TAB_CARD_DIRTY, card_widget);
    return 0;
}

void pr_obj_mark_redraw(void *object)
{
    if (!object)
        return;
    SmScreen *screen = obj_head(object)->owner;
    // Only an open window is on the display.
    bool open = false;
    // The walk goes from the top window downwards and stops at the object's screen; a screen not
    // in the chain is left unmarked.
    for (SmScreen *window = sm_top_window; window && !open; window = window->below)
        open = window == screen;
    ObjRect rect{};
    if (!open || !obj_rect(object, &rect))
        return;
    // The object's rectangle is relative to its screen, so the screen's display offset is added:
    // row 2 on a screen with row offset 5 marks display row 7.
    display_mark_rect(screen->display_row_offset + rect.first_row,
                      screen->display_col_offset + rect.first_col,
                      screen->display_row_offset + rect.last_row,
                      screen->display_col_offset + rect.last_col);
}
