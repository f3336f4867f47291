// Properties of groups (kind 1), table views (kind 6) and synchronised-array groups (kind 8):
// texts of the edit list, names, tab stops, group flags, selection rules, C types and members;
// the scrolling settings of synchronised groups go through the scrolling code, which changes
// the group and every member array together.
#include "property/handlers/pr_handlers.h"

#include "screen/arrays/array_scroll.h"
#include "property/core/pr_members.h"
#include "property/core/pr_shared.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Serves property requests on groups, table views and synchronised-array groups. The class rows at
// the end pair an object kind with a descriptor table and a get/set pair; descriptors with null
// handlers belong to the edit-text pair, the others name the functions defined here. A handler
// finds the object, property number and new value in one PropRequest, leaves its answer in type
// and ival or sval, and returns 0 or a PR_E_ code. Group settings are bits in the group's flags,
// tab stops and names are edit-list texts, and synchronised settings are read from sync_words but
// written through sm_sync_group_set.
constexpr int kNextTabKey = 4;
constexpr int kPrevTabKey = 49;
constexpr int kNameKey = 1;
constexpr int kTabStopLimit = 252;
constexpr unsigned char kSelectionBits = GP_SINGLE_BIT | GP_ZERO_OR_ONE_BIT;
constexpr int kCtypeLimit = 15;
enum { kSyncElements = 0, kSyncMaximum = 1, kSyncPageStep = 2, kSyncFlags = 3 };
constexpr int kCircular = 0x20;

SmGroup *group_of(PropRequest *request) { return static_cast<SmGroup *>(request->object); }

// Returns 0, the success code, so a handler can fill in the request and finish with a single
// return.
int answer_int(PropRequest *request, int value, int type = PR_TYPE_INT)
{
    request->type = type;
    request->ival = value;
    return 0;
}

int get_member(PropRequest *r)
{
    // Members are numbered from 1, and an item past the last one gets the same error through the
    // null member below.
    if (r->item <= 0)
        return PR_E_PROP_ITEM;
    int kind = -1;
    void *member = pr_member_nth(r->kind, r->object, r->item, &kind);
    if (!member)
        return PR_E_PROP_ITEM;
    // The member's own kind goes into the answer because a bare pointer would not tell the caller
    // what sort of object it is.
    return pr_set_obj_result(r, kind, member);
}

int set_name(PropRequest *r) { return pr_name_set(r, obj_head(r->object)->owner, r->object); }

// Groups

int get_num_occurrences(PropRequest *r)
{
    // A group that must have exactly one selection answers 1 without walking the screen. The
    // comparison needs both bits: a 0-or-1 group also has GP_SINGLE_BIT set, but its masked value
    // differs, so it goes on to be counted.
    if ((group_of(r)->flags & kSelectionBits) == GP_SINGLE_BIT)
        return answer_int(r, 1);
    SmGroup *group = group_of(r);
    int count = 0;
    // The counter travels through the data pointer, since a lambda passed as a plain callback
    // cannot capture it.
    int walked = group_walk_on_screen(
        group->head.owner, group->number,
        [](int, int, void *data) {
            ++*static_cast<int *>(data);
            return 0;
        },
        &count, GW_SELECTED);
    return walked < 0 ? PR_E_PROP : answer_int(r, count);
}

bool is_alternate(int prop) { return prop == PR_ALT_NEXT_TAB_STOP || prop == PR_ALT_PREV_TAB_STOP; }
int tab_key(int prop)
{
    return prop == PR_NEXT_TAB_STOP || prop == PR_ALT_NEXT_TAB_STOP ? kNextTabKey : kPrevTabKey;
}

int get_tab_stop(PropRequest *r)
{
    // One edit-list text holds both stops as "primary|alternate". From "a|b" the primary property
    // answers "a" and the alternate one "b"; without a bar the whole text is primary and the
    // alternate is empty.
    pr_edit_text_read(r, tab_key(r->prop), 0);
    std::string text = r->sval;
    std::size_t bar = text.find('|');
    std::string part = is_alternate(r->prop) ? (bar == std::string::npos ? "" : text.substr(bar + 1))
                                             : text.substr(0, bar);
    // The answer is copied to the scratch buffer because part is destroyed on return, which would
    // leave sval dangling.
    char *buffer = sm_scratch_buf();
    std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", part.c_str());
    r->sval = buffer;
    return 0;
}

int set_tab_stop(PropRequest *r)
{
    int key = tab_key(r->prop);
    // The old text is read through a copy of the request, as reading into r itself would overwrite
    // the new value waiting in r->sval.
    PropRequest old = *r;
    pr_edit_text_read(&old, key, 0);
    std::string text = old.sval;
    std::size_t bar = text.find('|');
    std::string primary = text.substr(0, bar);
    std::string alternate = bar == std::string::npos ? "" : text.substr(bar + 1);
    (is_alternate(r->prop) ? alternate : primary) = r->sval ? r->sval : "";
    // An alternate never stands alone: clearing the primary of "a|b" moves "b" up and stores plain
    // "b", not "|b".
    if (primary.empty()) {
        primary = alternate;
        alternate.clear();
    }
    std::string result = alternate.empty() ? primary : primary + "|" + alternate;
    // The limit applies to the joined text, bar included, and is tested before writing so that a
    // refusal leaves the old stops in place.
    if (result.size() > kTabStopLimit)
        return PR_E_ERROR;
    int answer = result.empty() ? edit_put(r->object, key, -1, 0, nullptr, 0)
                                : edit_set_str(r->object, key, result.c_str());
    return answer < 0 ? PR_E_ERROR : 0;
}

int get_group_flag(PropRequest *r)
{
    // The descriptor's param is the bit to test, so one get/set pair serves autotab, validated and
    // modified alike.
    return answer_int(r, (group_of(r)->flags & r->desc->param) != 0, PR_TYPE_FLAG);
}

int set_group_flag(PropRequest *r)
{
    auto bit = static_cast<unsigned char>(r->desc->param);
    if (r->ival)
        group_of(r)->flags |= bit;
    else
        group_of(r)->flags &= static_cast<unsigned char>(~bit);
    return 0;
}

int get_ctype(PropRequest *r) { return pr_ctype_get(r, kCtypeLimit); }
int set_ctype(PropRequest *r) { return pr_ctype_set(r, kCtypeLimit); }

int get_num_of_selections(PropRequest *r)
{
    // Both bits mean 0 or 1, GP_SINGLE_BIT alone means exactly 1, and neither means any number.
    // GP_ZERO_OR_ONE_BIT alone is also read as 0 or 1, though the setter writes that choice as
    // both bits.
    unsigned char bits = group_of(r)->flags & kSelectionBits;
    int value = bits == kSelectionBits ? PV_0_OR_1 : bits == GP_SINGLE_BIT ? PV_1
                : bits == 0                        ? PV_ANY
                                                   : PV_0_OR_1;
    return answer_int(r, value);
}

SmWidget *first_member(SmGroup *group)
{
    // The kind is required by pr_member_nth but dropped here; the result is null when there is no
    // first member.
    int kind;
    return static_cast<SmWidget *>(pr_member_nth(SM_OBJ_GROUP, group, 1, &kind));
}

int set_num_of_selections(PropRequest *r)
{
    SmGroup *group = group_of(r);
    unsigned char bits;
    switch (r->ival) {
    case PV_0_OR_1: bits = kSelectionBits; break;
    case PV_1: bits = GP_SINGLE_BIT; break;
    case PV_ANY: {
        // Radio buttons cannot take any number of selections, and the first member's type decides
        // for the whole group. An empty group passes the test.
        SmWidget *first = first_member(group);
        if (first && first->type == WT_RADIO_BUTTON)
            return PR_E_PROP_VAL;
        bits = 0;
        break;
    }
    default: return PR_E_PROP_VAL;
    }
    // Replaces just the two selection bits, so autotab, validated and modified keep their state.
    group->flags = static_cast<unsigned char>((group->flags & ~kSelectionBits) | bits);
    // The screen's group tables follow the group's kind.
    screen_refresh_tables(group->head.owner);
    return 0;
}

// Synchronised-array groups

int get_sync_setting(PropRequest *r)
{
    SyncGroup *group = group_of(r);
    switch (r->prop) {
    case PR_ARRAY_SIZE: return answer_int(r, group->sync_words[kSyncElements]);
    case PR_MAX_OCCURRENCES: return answer_int(r, group->sync_words[kSyncMaximum]);
    case PR_SCROLL_INCREMENT: return answer_int(r, group->sync_words[kSyncPageStep]);
    case PR_CIRCULAR:
        return answer_int(r, (group->sync_words[kSyncFlags] & kCircular) != 0, PR_TYPE_FLAG);
    default: return PR_E_PROP;
    }
}

int set_sync_setting(PropRequest *r)
{
    SyncGroup *group = group_of(r);
    // The codes for sm_sync_group_set run one above the sync_words indexes: array size is word 0
    // but code 1, circular is word 3 but code 4.
    int code;
    int value = r->ival;
    switch (r->prop) {
    case PR_ARRAY_SIZE: {
        // The array size is bounded by what sm_sync_group_min finds for the group; its INT_MAX
        // answer is turned into -1 before it goes to the range check as upper bound.
        int least = sm_sync_group_min(group);
        if (int error = pr_range_check(r, 1, least == INT_MAX ? -1 : least))
            return error;
        code = 1;
        break;
    }
    case PR_MAX_OCCURRENCES:
        code = 2;
        // A maximum of 0 is handed on as INT_MAX, so zero does not reach the scrolling code as a
        // limit of no occurrences.
        if (value == 0)
            value = INT_MAX;
        break;
    case PR_SCROLL_INCREMENT: code = 3; break;
    case PR_CIRCULAR: code = 4; break;
    default: return PR_E_PROP;
    }
    // The maximum, scroll increment and circular settings have no check here, so a refusal by the
    // scrolling code is what turns a bad value into PR_E_PROP_VAL.
    return sm_sync_group_set(group, code, value) < 0 ? PR_E_PROP_VAL : 0;
}

int get_sync_occurrences(PropRequest *r)
{
    int most = 0;
    int kind;
    // Walks the members by number until one is missing and keeps the largest last-used occurrence:
    // members using 3, 7 and 0 answer 7. A member without scrolling counts as 0, and so does a
    // group with no members.
    for (int n = 1;; n++) {
        auto *widget =
            static_cast<SmWidget *>(pr_member_nth(SM_OBJ_SYNC_GROUP, r->object, n, &kind));
        if (!widget)
            break;
        int used = widget->scroll ? sm_array_last_used(widget->scroll) : 0;
        if (used > most)
            most = used;
    }
    return answer_int(r, most);
}

int set_sync_name(PropRequest *r)
{
    const char *text = r->sval ? r->sval : "";
    // The name is checked before the edit list is touched, so a refused name leaves the old one.
    // Unlike the set_name used for groups and table views, this writes the text itself under
    // kNameKey.
    if (!pr_name_acceptable(text, obj_head(r->object)->owner))
        return PR_E_PROP_VAL;
    int answer = *text ? edit_set_str(r->object, kNameKey, text)
                       : edit_put(r->object, kNameKey, -1, 0, nullptr, 0);
    return answer < 0 ? PR_E_ERROR : 0;
}

// The second number in each row is the edit-list key of the text. The last row has no trailing
// comma, so the place of use supplies it.
#define MEMO_ROWS                                                                                  \
    {PR_MEMO1, 27, 0, nullptr, nullptr}, {PR_MEMO2, 28, 0, nullptr, nullptr},                      \
        {PR_MEMO3, 29, 0, nullptr, nullptr}, {PR_MEMO4, 30, 0, nullptr, nullptr},                  \
        {PR_MEMO5, 31, 0, nullptr, nullptr}, {PR_MEMO6, 32, 0, nullptr, nullptr},                  \
        {PR_MEMO7, 33, 0, nullptr, nullptr}, {PR_MEMO8, 34, 0, nullptr, nullptr},                  \
        {PR_MEMO9, 35, 0, nullptr, nullptr}, {PR_COMMENTS, 58, 0, nullptr, nullptr}

// The null handlers leave the work to the pr_edit_text_get and pr_edit_text_set pair named in the
// class row; the zero row closes the table.
const PropDescriptor group_edit_rows[] = {
    MEMO_ROWS,
    {PR_ENTRY_FUNCTION, 37, 0, nullptr, nullptr},
    {PR_EXIT_FUNCTION, 50, 0, nullptr, nullptr},
    {PR_VALIDATION_FUNC, 7, 0, nullptr, nullptr},
    {PR_JAVA_TAG, 109, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// In the flag rows the second value is the bit mask that get_group_flag and set_group_flag apply.
// Rows without a set handler, such as PR_MEMBER, offer reading alone.
const PropDescriptor group_props[] = {
    {PR_NUM_OCCURRENCES, 0, 0, get_num_occurrences, nullptr},
    {PR_NAME, 0, 0, pr_name_get, set_name},
    {PR_NEXT_TAB_STOP, 0, 0, get_tab_stop, set_tab_stop},
    {PR_ALT_NEXT_TAB_STOP, 0, 0, get_tab_stop, set_tab_stop},
    {PR_PREV_TAB_STOP, 0, 0, get_tab_stop, set_tab_stop},
    {PR_ALT_PREV_TAB_STOP, 0, 0, get_tab_stop, set_tab_stop},
    {PR_AUTOTAB, GP_AUTOTAB_BIT, 0, get_group_flag, set_group_flag},
    {PR_VALIDED, GP_VALIDATED_BIT, 0, get_group_flag, set_group_flag},
    {PR_MDT, GP_MODIFIED_BIT, 0, get_group_flag, set_group_flag},
    {PR_C_TYPE, 0, 0, get_ctype, set_ctype},
    {PR_PRECISION, 0, 0, get_ctype, set_ctype},
    {PR_SIGN, 0, 0, get_ctype, set_ctype},
    {PR_ID, 0, 0, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, 0, pr_widget_type_get, nullptr},
    {PR_NUM_OF_SELECTIONS, 0, 0, get_num_of_selections, set_num_of_selections},
    {PR_MEMBER, 0, 0, get_member, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Shared by table views and synchronised groups, so a row added here appears on both kinds.
const PropDescriptor memo_rows[] = {
    MEMO_ROWS,
    {0, 0, 0, nullptr, nullptr},
};

const PropDescriptor table_view_props[] = {
    {PR_NAME, 0, 0, pr_name_get, set_name},
    {PR_ID, 0, 0, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, 0, pr_widget_type_get, nullptr},
    {PR_MEMBER, 0, 0, get_member, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// The four scrolling settings share one get/set pair that switches on the property number, so a
// new setting needs a case in both functions as well as a row.
const PropDescriptor sync_group_props[] = {
    {PR_NAME, 0, 0, pr_name_get, set_sync_name},
    {PR_ID, 0, 0, pr_id_get, nullptr},
    {PR_WIDGET_TYPE, 0, 0, pr_widget_type_get, nullptr},
    {PR_ARRAY_SIZE, 0, 0, get_sync_setting, set_sync_setting},
    {PR_MAX_OCCURRENCES, 0, 0, get_sync_setting, set_sync_setting},
    {PR_SCROLL_INCREMENT, 0, 0, get_sync_setting, set_sync_setting},
    {PR_CIRCULAR, 0, 0, get_sync_setting, set_sync_setting},
    {PR_NUM_OCCURRENCES, 0, 0, get_sync_occurrences, nullptr},
    {PR_MEMBER, 0, 0, get_member, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

} // namespace

// A const array has internal linkage by default in C++; extern keeps it visible to other files.
// The bound of 2 is declared in pr_handlers.h and must change along with the number of rows.
extern const PropClassRow pr_group_rows[] = {
    {SM_OBJ_GROUP, group_edit_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_GROUP, group_props, 16, pr_desc_get, pr_desc_set},
};

extern const PropClassRow pr_table_view_rows[] = {
    {SM_OBJ_TABLE_VIEW, memo_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_TABLE_VIEW, table_view_props, 16, pr_desc_get, pr_desc_set},
};

extern const PropClassRow pr_sync_group_rows[] = {
    {SM_OBJ_SYNC_GROUP, memo_rows, 8, pr_edit_text_get, pr_edit_text_set},
    {SM_OBJ_SYNC_GROUP, sync_group_props, 16, pr_desc_get, pr_desc_set},
};
