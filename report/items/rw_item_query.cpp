// What the engine asks of the records of an item table, and of the layout areas of a screen.
// Each question is answered with the record's screen current, as the field and property code
// beneath expects.
#include "report/items/rw_items.h"

#include "manager/term/term_attrs.h"
#include "report/merge/rw_merge.h"
#include "report/nodes/rw_node.h"
#include "report/props/rw_props.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/open_screens.h"
#include "screen/objects/pi_flags.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_rw.h"

namespace {

constexpr int kPictureFlag = 28; // the active_pixmap presentation attribute
constexpr int kPictureOpenFlag = 8192;
constexpr int kRightAlignment = 4;

// Only the pointer is kept, so the installed table has to outlive every text translated through
// it; null leaves texts as they are.
const unsigned char *translation = nullptr;

// Makes the object's screen current for a scope.
class OnScreen {
public:
    // A null object sets the current screen to itself, so the destructor's restore is still
    // correct. The restore runs on every return path of the scope.
    explicit OnScreen(void *object) : previous_(screen_set_current(object ? obj_head(object)->owner : sm_cur_screen)) {}
    ~OnScreen() { screen_set_current(previous_); }
    OnScreen(const OnScreen &) = delete;
    OnScreen &operator=(const OnScreen &) = delete;

private:
    SmScreen *previous_;
};

// Text, blanking and field number come from the record's own occurrence, while the length is the
// widget's and so the same for all its occurrences.
int widget_info(const RwAreaItem &record, int code, void *out)
{
    auto *widget = static_cast<SmWidget *>(record.object);
    auto *element = static_cast<SmElement *>(record.element);
    switch (code) {
    case 5: {
        int offset = 0;
        // A shifted widget's text starts at its offset: with offset 2, data "ABCDE" answers "CDE".
        // The length under code 3 does not shrink with it, which is why text_item measures the
        // text again.
        if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT)))
            offset = shift->offset;
        *static_cast<const char **>(out) = element && element->data ? element->data + offset : "";
        return 0;
    }
    case 3: return widget->length;
    case 6: return element && (element->attr & SM_ATTR_BLANK) ? 1 : 0;
    case 9: return (record.flags & RW_AREA_CONTINUATION) || !element ? 0 : element->field_no;
    default: return 0;
    }
}

int label_info(const RwAreaItem &record, int code, void *out)
{
    auto *label = static_cast<SmLabel *>(record.object);
    switch (code) {
    case 5: *static_cast<const char **>(out) = label->text ? label->text : ""; return 0;
    case 3: return label->length;
    case 6: return (label->attr & SM_ATTR_BLANK) ? 1 : 0;
    default: return 0;
    }
}

int box_info(const RwAreaItem &record, int code, void *out)
{
    auto *box = static_cast<SmArea *>(record.object);
    switch (code) {
    case 5: *static_cast<const char **>(out) = nullptr; return 0;
    // Both end columns count: a box from column 3 to column 7 answers 5.
    case 3: return box->last_col - box->first_col + 1;
    default: return 0;
    }
}

bool right_justified(void *object)
{
    if (obj_kind(object) != SM_OBJ_WIDGET)
        return false;
    const SmWidget *widget = static_cast<SmWidget *>(object);
    // Only the first occurrence's bits are read, and they decide for the whole widget.
    return widget->first && (widget->first->bits[2] & B2_RTJUST);
}

const char *placement_string(void *object, int prop)
{
    RwPlacement placement;
    rw_placement_read(object, &placement);
    switch (prop) {
    case PR_RW_VALUE_SOURCE: return placement.source;
    case PR_RW_INITIALIZE_IN: return placement.reset_link;
    default: return placement.second_link;
    }
}

} // namespace

// Position and placement codes are answered here for any kind of object; the rest go to the helper
// for the object's kind. A bad index answers 0, which a caller cannot tell from a real 0.
int rw_item_info(RwItemTable *table, int index, int code, void *out)
{
    if (!table || !table->items || index < 0 || index >= table->count)
        return 0;
    const RwAreaItem &record = table->items[index];
    OnScreen current(record.object);
    switch (code) {
    // Division truncates toward zero, so x of -50 and x of 50 both give column 0, and -150 gives
    // -1.
    case 1: return record.x / 100;
    case 2: return record.y / 100;
    case 12:
        if (out)
            *static_cast<int *>(out) = (record.flags & RW_AREA_CONTINUATION) ? 0 : record.y % 100 + record.height;
        return 0;
    case PR_RW_PLACEMENT:
    case PR_RW_CONTEXT:
    case PR_RW_VALUE: {
        RwPlacement placement;
        rw_placement_read(record.object, &placement);
        if (code == PR_RW_VALUE)
            return placement.role;
        if (code == PR_RW_CONTEXT)
            return placement.group_link;
        // A right-justified field prints flush right, whatever alignment its placement gives.
        return right_justified(record.object) ? kRightAlignment : placement.alignment;
    }
    case PR_RW_VALUE_SOURCE:
    case PR_RW_INITIALIZE_IN:
    case PR_RW_UPDATE_IN:
        if (out)
            *static_cast<const char **>(out) = placement_string(record.object, code);
        return 0;
    default: break;
    }
    // The helpers write the text pointer through out unchecked, so a null must stop here. Their
    // other codes leave out alone and may come with null.
    if (!out && code == 5)
        return 0;
    switch (obj_kind(record.object)) {
    case SM_OBJ_WIDGET: return widget_info(record, code, out);
    case SM_OBJ_LABEL: return label_info(record, code, out);
    case SM_OBJ_AREA: return box_info(record, code, out);
    default: return 0;
    }
}

const char *rw_item_string(const RwAreaItem *record, int prop)
{
    if (!record || !record->object)
        return nullptr;
    // The range test relies on the three placement string codes being consecutive.
    if (prop >= PR_RW_VALUE_SOURCE && prop <= PR_RW_UPDATE_IN)
        return placement_string(record->object, prop);
    const int id = pr_obj_id(0, record->object);
    return id > 0 ? sm_prop_get_str(id, prop) : nullptr;
}

void *rw_item_object(const RwAreaItem *record) { return record ? record->object : nullptr; }

// Unlike OnScreen, nothing is restored here: the caller passes the answer back to
// screen_set_current when done. An empty table changes nothing and answers the current screen, so
// the same restore still works.
SmScreen *rw_item_screen(RwItemTable *table)
{
    if (!table || !table->items || table->count <= 0)
        return sm_cur_screen;
    return screen_set_current(obj_head(table->items[0].object)->owner);
}

SmArea *rw_first_layout_area() { return rw_next_layout_area(nullptr); }

// Null starts at the current screen's first area; otherwise the search follows the given area's
// own list. Null is also the answer after the last one, so a loop must stop there or it starts
// over.
SmArea *rw_next_layout_area(SmArea *area)
{
    SmArea *at = area ? area->next : (sm_cur_screen ? sm_cur_screen->areas : nullptr);
    while (at && !(at->flags & AREA_LAYOUT))
        at = at->next;
    return at;
}

int rw_layout_area_line(SmArea *area, int code, int *out)
{
    if (!area || (code != 2 && code != 11))
        return -1;
    int hundredths = area->first_row * 100;
    const int top = rw_geom_get_int(area, RW_GEOM_TOP);
    if (rw_pixel_screens() && top >= 0) {
        int cell_height = rw_geom_get_int(area->head.owner, RW_GEOM_CELL_HEIGHT);
        if (cell_height <= 0)
            cell_height = 1;
        hundredths = static_cast<int>(static_cast<long long>(top) * 100 / cell_height);
    }
    if (code == 2)
        return hundredths / 100;
    if (out)
        *out = hundredths;
    return 0;
}

const char *rw_layout_area_name(SmArea *area) { return area ? edit_text_raw(area->head.ext, NAMED) : nullptr; }

void rw_translate_table_set(const unsigned char *table) { translation = table; }

void rw_translate_text(char *text, long length)
{
    if (!translation || !text)
        return;
    // The cast to unsigned keeps bytes above 127 from becoming negative indexes. The text is
    // changed in place, so text_item passes its own copy, not the object's data.
    for (long i = 0; i < length; i++)
        text[i] = static_cast<char>(translation[static_cast<unsigned char>(text[i])]);
}

// The table build calls this to choose each record's type, so a later change of the open flags
// does not alter records already built.
int rw_item_is_picture(void *object)
{
    if (!object)
        return 0;
    const char *picture = pi_flag_get(obj_head(object)->ext, kPictureFlag, nullptr);
    if (!picture || !*picture)
        return 0;
    if (rw_pixel_screens())
        return 1;
    RwScreenExt *ext = rw_screen_ext(obj_head(object)->owner);
    return ext && (ext->open_flags & kPictureOpenFlag) ? 1 : 0;
}
