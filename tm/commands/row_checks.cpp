// The checks a save runs before it writes anything: every row it would write (changed, new or
// with a changed key) is validated as the form validates a field when the cursor leaves it, and
// a new row must carry its key. A row can reach the save without that check (an arrow key
// leaves a field without validating it, a value refused on Tab stays in the field), and the
// database would take what it is given: a date that is no day, a new patient numbered 0. The
// first failure stops the save before its first statement, with the cursor on the field; the
// field's own message (or the key's) is the one the user sees.
#include "tm/commands/tm_commands.h"

#include "screen/objects/obj_model.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"

namespace {

bool written(int status)
{
    return status == BI_UPDATED || status == BI_INSERTED || status == BI_KEY_CHANGED || status == BI_KEY_NULLED;
}

bool blank(const std::string &text) { return text.find_first_not_of(' ') == std::string::npos; }

// A key column that the insert writes from a field of the screen: a relation takes its value
// from the parent row and an expression from the database, neither is typed.
bool typed_key(const TmTableViewRec *rec, SmWidget *widget)
{
    const std::string name = tm_widget_name(widget);
    for (const TmColumn *c = rec->insert_list; c; c = c->next)
        if ((c->flags & TM_COL_FIELD) && !(c->flags & (TM_COL_EXCLUDED | TM_COL_RELATION)) && c->value == name)
            return true;
    return false;
}

// A new row whose key field is empty would be written with an empty key (a number column takes
// it as 0): refused, the cursor on the key.
int check_key(TmTableViewRec *rec, int occurrence)
{
    for (int n = 0; const char *column = tm_view_tag(rec->view, DM_PKEY, n); ++n) {
        SmWidget *widget = gen_widget_of_column(rec->view, column);
        if (!widget || !typed_key(rec, widget) || !blank(tm_field_text(tm_widget_name(widget), occurrence)))
            continue;
        sm_o_gofield(widget_first_field(widget), occurrence);
        std::string message = "Row " + std::to_string(occurrence) + ": a new row needs its key. Nothing was saved.";
        sm_fquiet_err(0, message.c_str());
        return -1;
    }
    return 0;
}

// Each field of the row as the form checks it on leaving: a failure has shown why, and the
// cursor goes to the field (a field function that refuses with 1 leaves it where it was, which
// is right when the cursor is leaving that field, not here).
int check_fields(TmTableViewRec *rec, int occurrence)
{
    for (SmWidget *w = tm_first_member(rec->view); w; w = tm_next_member(w)) {
        if (!w->first)
            continue;
        int field = widget_first_field(w);
        if (sm_o_fval(field, occurrence) < 0) {
            if (sm_cur_screen)
                sm_o_gofield(field, occurrence);
            return -1;
        }
    }
    return 0;
}

} // namespace

int do_row_checks(int, int, int)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec || !rec->view || !sm_cur_screen)
        return 0;
    std::string cursor = tm_delta_open();
    if (cursor.empty()) {
        sm_tm_command_errset("tm: do_row_checks", -1);
        return -1;
    }
    TmCommandState &state = tm_command_state();
    int result = 0;
    for (int occurrence; result == 0 && (occurrence = tm_delta_next(cursor)) > 0;) {
        sm_tm_curinfo_store(TM_OCC, nullptr, occurrence);
        int status = sm_bi_compare();
        if (!written(status))
            continue;
        // A lookup through a validation link is a command of its own, which cannot run inside
        // the save: the link's check ran when the field was left.
        state.checking_rows = true;
        result = check_fields(rec, occurrence);
        state.checking_rows = false;
        if (result == 0 && status == BI_INSERTED)
            result = check_key(rec, occurrence);
    }
    tm_delta_close(cursor);
    if (result) {
        sm_tm_iset(TM_EMSG_USED, 1);
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
    }
    return result;
}
