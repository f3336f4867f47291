// Reading and setting tags by field number or by name, and whether a code may be set now:
// structural properties stay as they are while a transaction uses the object.
#include "tm/props/tm_props.h"

#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/objects/obj_model.h"
#include "tm/trans/tm_trans.h"
#include "vnt/sm_memory.h"

namespace {

// Gives scripts access to tags by field number or by name, and decides which codes may be set. The
// extern "C" functions first find a Target through by_field or by_name, then go through get or
// set; the forms without an item pass item 0. tm_prop_settable is shared: set asks it without an
// object, while a caller that has the object gets an answer that depends on whether a transaction
// is using it.
constexpr int kStructural[] = {10, 15, 20, 25, 30, 35, 37, 70, 75, 80, 82, 85, 95, 105, 110, 125,
                               126, 127, 128, 135, 155, 165, 170, 172, 175, 200, 205, 210, 215};

bool structural(int code)
{
    for (int c : kStructural)
        if (c == code)
            return true;
    return false;
}

// An object found by name: the screen, a table view, a link or a field's widget.
struct Target {
    // The default, kind -1 with a null object, means that nothing was found; get and set test the
    // object.
    int kind = -1;
    void *object = nullptr;
};

Target by_field(int field)
{
    SmWidget *widget = sm_cur_screen ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    return widget ? Target{SM_OBJ_WIDGET, widget} : Target{};
}

Target by_name(const char *name)
{
    if (!sm_cur_screen)
        return {};
    // An empty name means the screen itself. After that a table view wins over a link, and a link
    // over a field of the same name.
    if (!name || !*name)
        return {SM_OBJ_SCREEN, sm_cur_screen};
    if (SmTableView *view = tm_find_view_object(name))
        return {SM_OBJ_TABLE_VIEW, view};
    if (SmWidget *link = tm_find_link(name))
        return {SM_OBJ_WIDGET, link};
    return by_field(tm_field_number(name));
}

const char *answer(const char *text)
{
    // The text is copied to the scratch buffer and cut at 255 characters; null becomes an empty
    // string, so callers get a valid pointer.
    char *out = sm_scratch_buf();
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > 255)
        length = 255;
    if (length)
        std::memcpy(out, text, length);
    out[length] = 0;
    return out;
}

const char *get(const Target &target, int code, int item)
{
    if (!target.object)
        return answer(nullptr);
    // Code 47 is worked out from the target's kind and is not read from a tag; a screen or table
    // view also answers "field".
    if (code == 47)
        return answer(target.kind == SM_OBJ_WIDGET && tm_widget_is_link(static_cast<SmWidget *>(target.object))
                          ? "link" : "field");
    if (code == 43 && target.kind == SM_OBJ_TABLE_VIEW)
        return answer(nullptr);
    return answer(tm_tag_get(obj_head(target.object)->ext, code, item));
}

int set(const Target &target, int code, int item, const char *text)
{
    // No object is passed, so structural codes, child, parent and the two count codes that depend
    // on a table view are refused here whatever the target is.
    if (!tm_prop_settable(code, -1, nullptr))
        return -1;
    // A target that was not found counts as success and nothing is stored; -1 is left for refused
    // codes and failed stores.
    if (!target.object)
        return 0;
    return tm_tag_set(target.object, code, text, item) == 0 ? 0 : -1;
}

} // namespace

bool tm_prop_settable(int code, int kind, void *object)
{
    if (code == 43 || code == 47 || code == 90)
        return false;
    if (code == DM_CHTABLE || code == DM_PTABLE) {
        auto *link = static_cast<SmWidget *>(object);
        // The kind is tested before the pointer is followed, so the cast above does no harm for
        // other kinds or for null.
        return kind == SM_OBJ_WIDGET && tm_widget_is_link(link) && !tm_screen_has_transaction(link->head.owner);
    }
    if (structural(code)) {
        // A null object is treated as kind -1 and falls to the default, which refuses.
        switch (object ? kind : -1) {
        case SM_OBJ_SCREEN: return !tm_screen_has_transaction(static_cast<SmScreen *>(object));
        case SM_OBJ_TABLE_VIEW: return !tm_view_rec_of(static_cast<SmTableView *>(object));
        case SM_OBJ_WIDGET: {
            auto *widget = static_cast<SmWidget *>(object);
            if (tm_widget_is_link(widget)) {
                SmScreen *screen = widget->head.owner;
                // A link is frozen as soon as the table view at either end has a transaction
                // record. The ends are looked up by name on the link's own screen, which need not
                // be the current one.
                for (int end : {DM_CHTABLE, DM_PTABLE}) {
                    const char *name = tm_link_tag(widget, end, 0);
                    if (tm_view_rec_of(name ? tm_find_view_object(name, screen) : nullptr))
                        return false;
                }
                return true;
            }
            // For an ordinary widget, the table view it belongs to decides.
            return !tm_view_rec_of(tm_member_view(widget));
        }
        default: return false;
        }
    }
    if (code == DM_COUNT_WARNING || code == DM_COUNT_THRESHOLD) {
        // Both depend on the table view's counting properties: without a table view, no.
        if (!object || kind != SM_OBJ_TABLE_VIEW)
            return false;
        auto *view = static_cast<SmTableView *>(object);
        bool counting = tm_yes(tm_view_tag(view, DM_COUNT_SELECT, 0));
        // The threshold needs both count_select and count_warning to be on, the warning only
        // count_select.
        return code == DM_COUNT_WARNING ? counting : counting && tm_yes(tm_view_tag(view, DM_COUNT_WARNING, 0));
    }
    return true;
}

extern "C" {

const char *sm_tm_prop_get(int field, int code) { return sm_tm_prop_get_m(field, code, 0); }
const char *sm_tm_prop_get_m(int field, int code, int item) { return get(by_field(field), code, item); }
const char *sm_n_tm_prop_get(const char *name, int code) { return sm_n_tm_prop_get_m(name, code, 0); }
const char *sm_n_tm_prop_get_m(const char *name, int code, int item) { return get(by_name(name), code, item); }

int sm_tm_prop_set(int field, int code, const char *text) { return sm_tm_prop_set_m(field, code, 0, text); }
int sm_tm_prop_set_m(int field, int code, int item, const char *text)
{
    return set(by_field(field), code, item, text);
}
int sm_n_tm_prop_set(const char *name, int code, const char *text)
{
    return sm_n_tm_prop_set_m(name, code, 0, text);
}
int sm_n_tm_prop_set_m(const char *name, int code, int item, const char *text)
{
    return set(by_name(name), code, item, text);
}

} // extern "C"
