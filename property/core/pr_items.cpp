// Item counts of multi-item properties: the largest item a property accepts on an object, and
// the number of items in use. The database interface and the extension hook chain (the web
// set) answer first for their own properties.
#include "property/core/manager_slots.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_index.h"
#include "property/core/pr_members.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"

namespace {

// Works out how many items a property can take and how many are filled. Both questions first build
// a bare request and offer it to the hooks; a negative hook answer falls back to the rules here.
// The filled count takes its bound from pr_max_items and then reads item after item through
// pr_get_str.
constexpr int kAll = 2147483647;
constexpr int kOtherProps = 3145;
constexpr int kCommentsKey = 58;
constexpr int kSeriesLimit = 12;

bool chart_series(int prop)
{
    return prop == PR_X_VALUE_SOURCE || prop == PR_Y_VALUE_SOURCE ||
           (prop >= PR_LEGEND && prop <= PR_Y_AXIS) || prop == PR_DATA_VALUE_LOCATION ||
           prop == PR_DATA_BASIC_COLOR;
}

// The request carries no descriptor or value, only the address of the property and, when the id is
// known, the object. The database hook is asked even for an unknown id, so it can meet a null
// object.
int ask_hooks(int dbi_request, int ext_request, unsigned flags, int id, int occurrence, int prop)
{
    PropRequest request{};
    request.flags = flags;
    request.object_id = id;
    request.occurrence = occurrence;
    request.prop = prop;
    ObjIdNode *node = pr_id_lookup(static_cast<int>(flags & PR_ID_SPACE_MASK), id);
    if (node) {
        request.kind = node->kind;
        request.object = node->object;
    }
    int answer = pr_call_dbi_hook(dbi_request, &request);
    if (answer >= 0)
        return answer;
    // The web set answers only for objects it can address.
    return node ? pr_call_ext_hook(ext_request, &request) : -1;
}

int frame_panes(unsigned flags, int id)
{
    int rows = pr_get_int(flags, id, 0, PR_SPLITTER_ROWS, 0);
    int cols = pr_get_int(flags, id, 0, PR_SPLITTER_COLS, 0);
    // Two rows by three columns give 6. A failed read comes back negative and so ends as -1, like
    // an empty frame.
    return rows > 0 && cols > 0 ? rows * cols : -1;
}

} // namespace

int pr_max_items(unsigned flags, int id, int prop)
{
    int answer = ask_hooks(PR_HOOK_MAX_ITEMS, PR_HOOK_MAX_ITEMS, flags, id, 0, prop);
    if (answer >= 0)
        return answer;
    ObjIdNode *node = pr_id_lookup(static_cast<int>(flags & PR_ID_SPACE_MASK), id);
    // An unknown id is not an error here: kind -1 matches no object kind, so the general limits
    // apply.
    int kind = node ? node->kind : -1;
    switch (prop) {
    case PR_CONTROL_STRING: return kind == SM_OBJ_WIDGET ? 1 : 32767;
    case PR_MEMBER: return kind == SM_OBJ_SPLIT_FRAME ? frame_panes(flags, id) : kAll;
    case PR_DROP_DOWN_DATA:
    case PR_MESSAGE:
    case PR_COMMENTS:
    case kOtherProps: return kAll;
    case PR_SPLITTER_ROW_HEIGHT: return pr_get_int(flags, id, 0, PR_SPLITTER_ROWS, 0);
    case PR_SPLITTER_COL_WIDTH: return pr_get_int(flags, id, 0, PR_SPLITTER_COLS, 0);
    default: break;
    }
    if (chart_series(prop))
        return kSeriesLimit;
    // Everything else counts as a single-item property.
    return 1;
}

int pr_num_items(unsigned flags, int id, int occurrence, int prop)
{
    int answer = ask_hooks(PR_HOOK_NUM_ITEMS_DBI, PR_HOOK_NUM_ITEMS, flags, id, occurrence, prop);
    if (answer >= 0)
        return answer;
    ObjIdNode *node = pr_id_lookup(static_cast<int>(flags & PR_ID_SPACE_MASK), id);
    if (!node)
        return PR_E_OBJID;
    switch (prop) {
    case PR_MESSAGE: return kAll;
    case PR_CONTROL_STRING:
        if (node->kind == SM_OBJ_SCREEN)
            return manager_ctrl_largest_key(static_cast<SmScreen *>(node->object));
        // Null stands in for the screen when the application is asked; other kinds have no control
        // strings to count.
        return node->kind == SM_OBJ_APPLICATION ? manager_ctrl_largest_key(nullptr) : 0;
    case PR_MEMBER: return pr_member_count(node->kind, node->object);
    case PR_COMMENTS:
        return node->kind == SM_OBJ_APPLICATION
                   ? 0
                   : edit_count_nonblank(obj_chain(node->object), kCommentsKey, -1);
    default: break;
    }
    int limit = pr_max_items(flags, id, prop);
    // A property without a bound of its own is asked no further than a key table reaches.
    if (limit > 32767)
        limit = 32767;
    int last = 0;
    // Answers the position of the last filled item, not the number of filled ones: "a", "", "c"
    // gives 3. A null text means the request failed and ends the probe, while an empty one is
    // passed over. A limit of 0 or less skips the loop and answers 0.
    for (int item = 1; item <= limit && item > 0; item++) {
        const char *text = pr_get_str(flags, id, occurrence, prop, item);
        if (!text)
            break;
        if (*text)
            last = item;
    }
    return last;
}
