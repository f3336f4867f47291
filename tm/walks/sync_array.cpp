// Synchronised scrolling of a server view's arrays: before the first SELECT-like command the
// walk collects the arrays of each server view and its members, so that their rows scroll
// together; a server view whose arrays cannot scroll as one group (a word-wrapped text beside
// arrays of several rows, arrays of different sizes) is refused when the command would change
// rows, since a save would then pair values of different rows.
#include "tm/walks/tm_walks.h"

#include <cctype>

#include "screen/arrays/array_scroll.h"
#include "tm/errors/tm_errors.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_field.h"

namespace {

struct SyncState {
    int synchronization = 1;   // sm_tm_synchronization
    int command = 0;           // the command while the collecting walk runs, else 0
    bool word_wrap = false;    // the server view holds word-wrapped columns
    bool multi_member = false; // ... and columns of several rows
    bool group_cleared = false;
} sync_state;

int first_upper(const char *text) { return text ? std::toupper(static_cast<unsigned char>(text[0])) : 0; }

bool word_wrapped(SmWidget *widget) { return widget->first && (widget->first[0].bits[1] & 0x40); }

int report(const char *text)
{
    sm_tm_command_msgset("tm: sync_array", -1, 400, text);
    return -1;
}

} // namespace

int tm_column_sync_class(SmWidget *widget, bool updatable)
{
    int sync = first_upper(tm_widget_tag(widget, DM_SYNC, 0));
    if (sync == 'Y')
        return 5;
    if (sync == 'N')
        return 4;
    if (updatable && first_upper(tm_widget_tag(widget, DM_INUPDATE, 0)) == 'Y')
        return 3;
    if (updatable && first_upper(tm_widget_tag(widget, DM_ININSERT, 0)) == 'Y')
        return 2;
    if (first_upper(tm_widget_tag(widget, DM_INSELECT, 0)) == 'Y')
        return 1;
    return 0;
}

int sync_array(TmTableViewRec *rec, bool strict)
{
    if (!rec || !rec->view) {
        sync_state.word_wrap = sync_state.multi_member = false;
        sm_sync_commit(1);
        return 0;
    }
    bool updatable = tm_view_updatable(rec->view);
    int collected = 0, last_class = 0;
    bool conflict = false;
    for (SmWidget *w = tm_first_member(rec->view); w && !conflict; w = tm_next_member(w)) {
        if (word_wrapped(w)) {
            sync_state.word_wrap = true;
            conflict = sync_state.multi_member;
            continue;
        }
        last_class = tm_column_sync_class(w, updatable);
        if (last_class == 0 || last_class == 4)
            continue;
        if (w->element_count > 1) {
            sync_state.multi_member = true;
            if (sync_state.word_wrap) {
                conflict = true;
                break;
            }
        }
        int result = sm_sync_collect(w);
        if (result == -2) {
            conflict = true;
        } else if (result < 0) {
            return report(tm_msg_text(SM_MALLOC).c_str());
        } else {
            collected++;
        }
    }
    if (!conflict)
        return collected;
    // A view that only shows rows may scroll its arrays apart without harm.
    if (strict && !(last_class == 1 && !updatable)) {
        std::string text = tm_msg_text(DM_TM_SYNCH_SV);
        if (text.size() < 240)
            text += ": " + rec->name;
        if (text.size() > 252)
            text.resize(252);
        return report(text.c_str());
    }
    return -1;
}

void tm_sync_set_command(int command) { sync_state.command = command; }
int tm_sync_command() { return sync_state.synchronization ? sync_state.command : 0; }
bool tm_sync_group_cleared() { return sync_state.group_cleared; }
void tm_sync_set_group_cleared(bool cleared) { sync_state.group_cleared = cleared; }
void tm_sync_reset() { sync_state = SyncState(); }

extern "C" int sm_tm_synchronization(int on)
{
    if (on == 0 || on == 1)
        sync_state.synchronization = on;
    return sync_state.synchronization;
}
