// Key validation: a field whose widget names a validation link is checked, when validated in
// NEW or UPDATE mode, by a lookup of the link's child table view against the field's value; a
// value found selects the child into the field's occurrence, one row at most (the key-validation
// flag tells the generator so), and a value not found keeps the cursor on the field.
#include "tm/commands/tm_commands.h"

#include <strings.h>

#include "screen/objects/obj_model.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"

namespace {

bool key_validation = false;

constexpr int kTableLookupMessage = 32858; // SM_TABLOOK
constexpr int kValidated = 0x20;           // VALIDED among the validation flags

struct Saved {
    std::string view;
    int parent_occurrence = 0;       // of the table view that was current
    int child_parent_occurrence = 0; // of the child before it was made current
};

// The child becomes current below its parent through the validation link.
Saved make_current(const std::string &child, SmWidget *link, int occurrence)
{
    Saved saved;
    saved.parent_occurrence = tm_item(TM_PARENT_OCC);
    sm_tm_curinfo_get(TM_TV_NAME, &saved.view, nullptr);
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, child.c_str(), 0);
    sm_tm_set_cur_link(link);
    saved.child_parent_occurrence = tm_item(TM_PARENT_OCC);
    sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, occurrence);
    return saved;
}

void restore(const std::string &child, const Saved &saved)
{
    sm_tm_curinfo_store(TM_TV_NAME, child.c_str(), 0);
    sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, saved.child_parent_occurrence);
    sm_tm_curinfo_store(TM_TV_NAME, saved.view.c_str(), 0);
    sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, saved.parent_occurrence);
}

} // namespace

void tm_set_key_validation(bool on) { key_validation = on; }
bool tm_key_validation() { return key_validation; }

int gen_validating_through_server_link()
{
    TmTransaction *t = tm_current_transaction();
    if (!key_validation || !t || !t->current || t->current->name.empty() || !t->current->link)
        return 0;
    const char *type = tm_link_tag(t->current->link, DM_LTYPE, 0);
    return type && strcasecmp(type, "seq") == 0 ? 0 : 1;
}

extern "C" int sm_fkeyval(int field, int, int occurrence, int flags)
{
    TmTransaction *t = tm_current_transaction();
    int mode = tm_current_mode();
    if (!t || mode == TM_INITIAL_MODE || mode == TM_VIEW_MODE || (flags & kValidated) || !sm_cur_screen ||
        tm_command_state().checking_rows)
        return 0;
    SmWidget *widget = field > 0 ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    const char *link_name = widget ? tm_widget_tag(widget, DM_VALIDATIONLINK, 0) : nullptr;
    if (!link_name || !*link_name || sm_o_bitop(field, occurrence, BIT_TST, SM_NBIT_VALIDED) == 1)
        return 0;
    SmWidget *link = tm_find_link(link_name);
    const char *child = link ? tm_link_tag(link, DM_CHTABLE, 0) : nullptr;
    if (!child || !*child || !tm_find_view_object(child) || !tm_member_view(widget))
        return 0;
    std::string child_name = child;
    Saved saved = make_current(child_name, link, occurrence);
    int result = sm_tm_command("validate_link");
    restore(child_name, saved);
    if (result == DM_TM_ERR_INCOMPLETE_KEY)
        return 1;
    if (result == 0) {
        saved = make_current(child_name, link, occurrence);
        key_validation = true;
        result = sm_tm_command(("select " + child_name + " validate_tv").c_str());
        key_validation = false;
        restore(child_name, saved);
        return result == 0 ? 0 : -1;
    }
    sm_o_gofield(field, occurrence);
    sm_qui_msg(sm_msg_get(kTableLookupMessage));
    return -1;
}
