// Continuation: whether the rows of the current server view may be fetched further after its
// SELECT (the fetch directions of the table view or the screen, and no key validation
// selecting through a server link).
#include "tm/commands/tm_commands.h"

#include "tm/errors/tm_errors.h"
#include "tm/props/tm_props.h"

int tm_fetch_directions()
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *rec = t ? t->current : nullptr;
    int directions = 0;
    if (rec && rec->view) {
        const char *text = tm_view_tag(rec->view, DM_FETCH_DIRECTIONS, 0);
        directions = text ? tm_value_of(TM_VT_FETCH, text) : 0;
    }
    SmScreen *screen = t && t->screen ? t->screen : tm_screen();
    if (directions == 0 && screen) {
        const char *text = tm_tag_get(screen->head.ext, DM_FETCH_DIRECTIONS, 0);
        directions = text ? tm_value_of(TM_VT_FETCH, text) : 0;
    }
    return directions;
}

extern "C" int sm_tm_continuation_validity(int report)
{
    if (gen_validating_through_server_link())
        return -1;
    int directions = tm_fetch_directions();
    if (directions == PV_CONT_ALWAYS || (directions == PV_CONT_VIEW_ONLY && tm_item(TM_SV_SEL_REQUEST) == TM_VIEW))
        return 0;
    if (report) {
        std::string line;
        sm_tm_curinfo_get(TM_COMMAND_PARM, &line, nullptr);
        std::string text = tm_msg_text(DM_TM_BAD_CONTINUE) + " " + line;
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    }
    return -1;
}
