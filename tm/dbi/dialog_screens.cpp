// The screen and field functions of the database-interface dialogs: "dmcheng" (engine and
// connection name), "dmconn" (connection options; a PASSWORD value is never shown) and
// "dmconold" (the engine and connection to close or make current), with their OK, cancel and
// browse functions. Lists of names are shown in protected arrays beside the field the name is
// typed or chosen into.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/engine/dm_engine_internal.h"
#include "manager/display/sm_display.h"
#include "manager/input/input_loop.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_stack.h"
#include "screen/rules/rules.h"
#include "tm/dbi/tm_dbi.h"
#include "vnt/dm.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_tm_dbi.h"

namespace {

// Fills the fields of three dialogs and keeps them in step, through functions that
// dbi_install_dialog_functions registers under script names. A screen function fills the lists
// when its dialog opens, and field functions refresh the dependent rows as the cursor enters or
// leaves a field. Names and values are read from the engine and connection chains at each fill,
// while the shared DbiState carries the chosen engine, the connection, the mode and the browse row
// between calls. For a new connection, ok_dmcheng stores both names there before
// dbi_connect_remembered runs, and scr_dmconn reads them back.
constexpr int kBlankAttribute = 8;  // the display attribute that shows nothing of the text
constexpr const char *kPassword = "PASSWORD";

// The standard options in the order the dialogs list them.
constexpr int kStandardOrder[] = {DM_CONN_OPT_USER, DM_CONN_OPT_INTERFACES, DM_CONN_OPT_SERVER,
                                  DM_CONN_OPT_DATABASE, DM_CONN_OPT_DICTIONARY, DM_CONN_OPT_PASSWORD,
                                  DM_CONN_OPT_CURSORS, DM_CONN_OPT_TIMEOUT};
// Indexed by the DM_CONN_OPT_ constants, so the order here must follow their values and not the
// display order of kStandardOrder. dbi_option_filter uses the same index into an engine's standard
// filters.
constexpr const char *kStandardNames[DM_CONN_STD_OPTIONS] = {"CURSORS", "DATABASE", "DICTIONARY", "INTERFACES",
                                                             "PASSWORD", "SERVER",  "TIMEOUT",    "USER"};

bool same_text(const std::string &a, const char *b) { return sm_nistrcmp(a.c_str(), b, 0x7fff) == 0; }

// An entry that also carries K_EXPOSE is turned away, so a dialog that is uncovered again keeps
// what was typed instead of being refilled.
bool entry_not_exposure(int flags) { return (flags & K_ENTRY) && !(flags & K_EXPOSE); }

void put_list(const char *field, const std::vector<std::string> &items)
{
    // Clearing first matters when the new list is shorter: going from three names to one would
    // otherwise leave rows 2 and 3 of the old list standing.
    sm_n_clear_array(field);
    for (std::size_t i = 0; i < items.size(); i++)
        sm_i_putfield(field, static_cast<int>(i) + 1, items[i].c_str());
}

std::vector<std::string> engines_with_model()
{
    std::vector<std::string> names;
    // Engines lacking a model name or a name are passed over, so the result can be empty although
    // engines are installed; scr_dmcheng allows for that.
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        if (e->model_name && e->name)
            names.push_back(e->name);
    return names;
}

std::vector<std::string> connections_of(DmEngine *e)
{
    std::vector<std::string> names;
    // A null engine gives an empty list, which get_eng_names relies on when it has no engine to
    // show.
    for (DmConnection *c = e ? e->conns : nullptr; c; c = c->next)
        if (!(c->flags & DM_CONN_PARKED) && c->name)
            names.push_back(c->name);
    return names;
}

DmConnection *connection_of(DmEngine *e, const std::string &name)
{
    // Unlike connections_of, this does not skip parked connections, so it can find a name that the
    // lists leave out. The first match in chain order wins.
    for (DmConnection *c = e ? e->conns : nullptr; c; c = c->next)
        if (c->name && same_text(name, c->name))
            return c;
    return nullptr;
}

void propose_name(const char *engine, const char *field)
{
    sm_n_putfield(field, dm_dbi_propose_name(engine));
}

// Writes an engine's option names from occurrence 1 of names_field and readies the value rows:
// the rows in use open, the others protected, the password row blank.
// The password row of "dmconn" is the one named exactly "PASSWORD"; "dmconold" takes the name
// in any case.
void fill_options(DmEngine *e, const char *names_field, const char *values_field, bool values_open)
{
    bool exact = std::strcmp(values_field, "conn_values") == 0;
    auto blank_row = [exact](const std::string &name) {
        return exact ? name == kPassword : same_text(name, kPassword);
    };
    std::vector<std::string> options = dbi_option_names(e);
    sm_n_clear_array(names_field);
    sm_n_clear_array(values_field);
    // All value rows are protected first and only those with an option are opened below. With 5
    // options and 8 rows, rows 6 to 8 stay protected, so nothing can be typed beside an empty
    // name.
    int rows = sm_n_max_occur(values_field);
    for (int o = 1; o <= rows; o++)
        sm_i_bitop(values_field, o, BIT_SET, SM_NBIT_ALLPROTECT);
    sm_n_edit_set(values_field, PWDCHAR, "*");
    for (std::size_t i = 0; i < options.size() && static_cast<int>(i) < rows; i++) {
        int o = static_cast<int>(i) + 1;
        sm_i_putfield(names_field, o, options[i].c_str());
        sm_i_bitop(values_field, o, BIT_CLR, SM_NBIT_ALLPROTECT);
        // Has to follow the clearing of SM_NBIT_ALLPROTECT, which would take the tab protection
        // away again.
        if (!values_open)
            sm_i_bitop(values_field, o, BIT_SET, SM_NBIT_TPROTECT);
        // The field's own attribute is the base for each row, and the blank bit is set or cleared
        // explicitly: a base of 7 gives 15 on the password row and 7 elsewhere. A row that was
        // blank for one engine thus becomes readable when another engine puts a different option
        // there.
        int attribute = sm_n_finquire(values_field, FD_ATTR);
        attribute = blank_row(options[i]) ? attribute | kBlankAttribute : attribute & ~kBlankAttribute;
        sm_i_fset(values_field, o, FD_SCATTR, attribute);
    }
}

// The option values of a declared connection, the password never among them.
void show_connection_values(DmEngine *e, const std::string &connection)
{
    DmConnection *c = connection_of(e, connection);
    // The rows are matched to the names already standing in dbi_con_text, so fill_options must
    // have run for the same engine first.
    int rows = sm_n_num_occurs("dbi_con_text");
    for (int o = 1; o <= rows; o++) {
        std::string option = sm_i_fptr("dbi_con_text", o) ? sm_i_fptr("dbi_con_text", o) : "";
        const char *value = nullptr;
        if (c && !option.empty() && !same_text(option, kPassword)) {
            // The engine's own options are asked only when this first lookup gives null, so a
            // value found here takes precedence.
            value = dm_conn_option_value(c, option.c_str());
            if (!value)
                value = dm_conn_engine_option_value(c, option.c_str());
        }
        // Written even when there is no value, so that an unknown connection or an unset option
        // ends up empty and does not keep the text of the connection shown before.
        sm_i_putfield("dm_con_values", o, value ? value : "");
    }
}

void browse_button(bool on)
{
    // The selection runs opposite to the argument: on passes 0 and off passes 1. A screen without
    // the button is left alone.
    int field = sm_n_fldno("browse_button");
    if (field > 0)
        sm_fld_select_occ(sm_cur_screen, field, 1, on ? 0 : 1);
}

// The file box for the browse row of values_field: the chosen path written into it. 0 when a
// path was chosen or the box left, -1 when it failed.
int browse_into(const char *values_field, const char *names_field)
{
    DbiState &state = dbi_state();
    // With no browse row set there is nothing to fill, and that counts as success.
    if (state.browse_occurrence < 1)
        return 0;
    sm_i_gofield(values_field, state.browse_occurrence);
    std::string title = sm_i_fptr(names_field, state.browse_occurrence) ? sm_i_fptr(names_field, state.browse_occurrence) : "";
    char path[255] = {};
    int chosen = sm_filebox(path, static_cast<int>(sizeof path), nullptr, state.browse_filter.c_str(), title.c_str(), 0);
    if (chosen < 0)
        return -1;
    // A box left without a choice skips this, so the row keeps its old value.
    if (chosen > 0 && path[0])
        sm_i_putfield(values_field, state.browse_occurrence, path);
    return 0;
}

// A values row entered: its option's file filter opens the browse button.
void values_row_entered(DmEngine *e, const char *names_field, int occurrence)
{
    DbiState &state = dbi_state();
    const char *name = sm_i_fptr(names_field, occurrence);
    std::string filter;
    // A null engine has no filters and so takes the other branch. ff_dmconn uses this to switch
    // browsing off when a field other than conn_values is entered.
    if (name && dbi_option_filter(e, name, &filter)) {
        state.browse_occurrence = occurrence;
        state.browse_filter = filter;
        browse_button(true);
    } else {
        state.browse_occurrence = -1;
        browse_button(false);
    }
}

bool field_is(int field, const char *name) { return field > 0 && field == sm_n_fldno(name); }

// --- "dmcheng" ---------------------------------------------------------------------------------

int scr_dmcheng(const char *, int flags)
{
    if (!entry_not_exposure(flags))
        return 0;
    std::vector<std::string> engines = engines_with_model();
    put_list("eng_list", engines);
    sm_n_putfield("eng_opt", engines.empty() ? "" : engines[0].c_str());
    return 0;
}

// Ignores the flags, so entry and exit are treated alike. The field savedengine holds the engine
// the last proposal was made for: changing from A to B replaces the connection name, even a typed
// one, while passing through again with B keeps it and proposes a name only if conn_slt is empty.
int ff_dmcheng(int, const char *contents, int, int)
{
    std::string engine = contents ? contents : "";
    if (dbi_field_text("savedengine") != engine) {
        sm_n_putfield("savedengine", engine.c_str());
        propose_name(engine.c_str(), "conn_slt");
    } else if (dbi_field_text("conn_slt").empty()) {
        propose_name(engine.c_str(), "conn_slt");
    }
    return 0;
}

int ok_dmcheng(const char *)
{
    // Exit processing comes before the fields are read, because ff_dmcheng can still change
    // conn_slt. If either name is then empty, the result is -1 and the dialog stays open.
    field_run_exit(5, 0);
    std::string engine = dbi_field_text("eng_opt"), connection = dbi_field_text("conn_slt");
    if (engine.empty() || connection.empty())
        return -1;
    // dbi_field_text reads the current screen, so both names are taken and stored before the
    // window closes.
    dbi_state().engine = engine;
    dbi_state().connection = connection;
    dbi_close_dialog_window();
    return dbi_connect_remembered();
}

// --- "dmconn" ----------------------------------------------------------------------------------

int scr_dmconn(const char *, int flags)
{
    if (!entry_not_exposure(flags))
        return 0;
    DbiState &state = dbi_state();
    sm_n_putfield("eng_slt", state.engine.c_str());
    sm_n_putfield("conn_slt", state.connection.c_str());
    fill_options(dm_find_engine(state.engine.c_str()), "conn_texts", "conn_values", true);
    // The state outlives the dialog, so a browse row left by an earlier one must be dropped here.
    state.browse_occurrence = -1;
    browse_button(false);
    return 0;
}

int ff_dmconn(int field, const char *, int occurrence, int flags)
{
    // Exits are ignored, so the browse row stays set until the next entry handled here.
    if (!(flags & K_ENTRY))
        return 0;
    if (field_is(field, "conn_values"))
        values_row_entered(dm_find_engine(dbi_field_text("eng_slt").c_str()), "conn_texts", occurrence);
    else
        values_row_entered(nullptr, "conn_texts", 0);
    return 0;
}

int browse_dmconn(const char *) { return browse_into("conn_values", "conn_texts"); }

// --- "dmconold" --------------------------------------------------------------------------------

void show_engine_connections(DmEngine *e)
{
    std::vector<std::string> connections = connections_of(e);
    put_list("conn_list", connections);
    // The engine's current connection is preferred, then the first one listed; with neither, the
    // field is emptied.
    std::string shown = e && e->cur_conn && e->cur_conn->name ? e->cur_conn->name
                      : connections.empty() ? "" : connections[0];
    sm_n_putfield("disconnection_name", shown.c_str());
}

// Hiding also sets the tab protection, so that the cursor does not tab into a field that cannot be
// seen. Showing lifts both, and a field the screen lacks is skipped.
void hide(const char *field, bool hidden)
{
    int number = sm_n_fldno(field);
    if (number > 0) {
        sm_n_bitop(field, hidden ? BIT_SET : BIT_CLR, SM_NBIT_TPROTECT);
        sm_fld_hidden(number, hidden ? 1 : 0);
    }
}

int get_eng_names(const char *, int flags)
{
    if (flags & K_EXPOSE)
        return 0;
    if (!dm_engine_list()) {
        sm_emsg("No dbi engine installed ");
        return -1;
    }
    DbiState &state = dbi_state();
    static const char *const kTitles[] = {"Connect to Database", "Connect to Database", "Close connection",
                                          "Import to Repository", "Set default connection"};
    // A mode outside 0 to 4 falls back to 0, which keeps the index inside kTitles.
    int mode = state.mode >= 0 && state.mode <= 4 ? state.mode : 0;
    sm_prop_set_str(PR_CURSCREEN, PR_TITLE, kTitles[mode]);
    // Connecting needs a new name and the other modes an existing one, so one of these two fields
    // is hidden whenever the other is shown.
    hide("connection_name", mode != 1);
    hide("disconnection_name", mode == 1);
    bool checks = mode == 2;
    hide("all_engines_check", !checks);
    hide("all_connections_check", !checks);
    std::vector<std::string> engines;
    DmEngine *shown = nullptr;
    for (DmEngine *e = dm_engine_list(); e; e = e->next) {
        // Outside connect mode an engine without a listed connection offers nothing to act on and
        // is left out.
        if (!e->name || (mode != 1 && connections_of(e).empty()))
            continue;
        engines.push_back(e->name);
        // The first listed engine is the default and the current engine overrides it. With A, B
        // and C listed and B current, shown goes from A to B and C leaves it there; if the current
        // engine was skipped above, A remains.
        if (!shown || e == dm_current_engine())
            shown = e;
    }
    put_list("eng_list", engines);
    sm_n_putfield("dbi_eng_name", shown && shown->name ? shown->name : "");
    if (mode == 1) {
        hide("browse_button", false);
    } else {
        // The order matters: this sets disconnection_name, fill_options then writes the option
        // names, and show_connection_values needs both to find the values. In connect mode the
        // option rows are filled by get_con_info instead.
        show_engine_connections(shown);
        fill_options(shown, "dbi_con_text", "dm_con_values", false);
        show_connection_values(shown, dbi_field_text("disconnection_name"));
    }
    sm_n_gofield("dbi_eng_name");
    sm_flush();
    return 0;
}

// Only entries count, so leaving a field with TAB or the mouse is still processed by the callers.
bool entered_by_tab_or_mouse(int flags)
{
    int key = sm_input_last_key();
    return (flags & K_ENTRY) && (key == TAB || key == MOUS);
}

int get_con_info(int, const char *contents, int, int flags)
{
    if (!(flags & (K_ENTRY | K_EXIT)))
        return 0;
    DbiState &state = dbi_state();
    std::string engine = dbi_field_text("dbi_eng_name");
    // Must be worked out before the entry below overwrites entered_engine. Entering with A and
    // leaving with B makes it true on the exit and refreshes the rows; leaving with A makes it
    // false and they stay.
    bool changed = engine != state.entered_engine;
    if (flags & K_ENTRY)
        state.entered_engine = engine;
    if (entered_by_tab_or_mouse(flags))
        return 0;
    DmEngine *e = dm_find_engine(engine.c_str());
    // Goes on only when the calling field's contents equal dbi_eng_name, so a field holding other
    // text refreshes nothing.
    if (!e || engine != (contents ? contents : ""))
        return 0;
    if (state.mode == 1) {
        propose_name(engine.c_str(), "connection_name");
        fill_options(e, "dbi_con_text", "dm_con_values", true);
    } else if ((flags & K_ENTRY) || changed) {
        fill_options(e, "dbi_con_text", "dm_con_values", false);
        show_engine_connections(e);
        show_connection_values(e, dbi_field_text("disconnection_name"));
    }
    return 0;
}

int update_connection_elements(int, const char *, int, int flags)
{
    if (!(flags & (K_ENTRY | K_EXIT)) || entered_by_tab_or_mouse(flags))
        return 0;
    DmEngine *e = dm_find_engine(dbi_field_text("dbi_eng_name").c_str());
    // While the text names no connection of the engine, as with a half-typed name, the values on
    // show stay; show_connection_values would blank them.
    if (e && connection_of(e, dbi_field_text("disconnection_name")))
        show_connection_values(e, dbi_field_text("disconnection_name"));
    return 0;
}

int valid_connect(int field, const char *, int, int)
{
    // Only a box that is now selected clears the other. Clearing a box does nothing more, so both
    // can be off.
    if (sm_bitop(field, BIT_TST, SM_NBIT_SELECTED) != 1)
        return 0;
    // The two check boxes exclude each other.
    const char *other = field_is(field, "all_engines_check") ? "all_connections_check" : "all_engines_check";
    int number = sm_n_fldno(other);
    if (number > 0)
        sm_fld_select_occ(sm_cur_screen, number, 1, 0);
    return 0;
}

} // namespace

std::vector<std::string> dbi_option_names(DmEngine *e)
{
    std::vector<std::string> names;
    if (!e)
        return names;
    // Bit n of the mask stands for kStandardNames[n], but kStandardOrder decides the sequence:
    // with only the CURSORS and USER bits set, the result begins USER, CURSORS.
    for (int n : kStandardOrder)
        if (e->conn_opt_mask & (1 << n))
            names.push_back(kStandardNames[n]);
    const auto *filters = static_cast<const DmOptionFilters *>(e->option_filters);
    // An engine's own order replaces the table order completely: table entries it does not mention
    // are not listed, and indexes outside the table are skipped.
    if (filters && filters->own_order) {
        for (int k = 0; k < filters->own_order_count; k++) {
            int i = filters->own_order[k];
            if (i >= 0 && i < e->conn_opt_count && e->conn_opt_table && e->conn_opt_table[i].name)
                names.push_back(e->conn_opt_table[i].name);
        }
        return names;
    }
    for (int i = 0; i < e->conn_opt_count && e->conn_opt_table; i++)
        if (e->conn_opt_table[i].name)
            names.push_back(e->conn_opt_table[i].name);
    return names;
}

bool dbi_option_filter(DmEngine *e, const std::string &option, std::string *filter)
{
    const auto *filters = e ? static_cast<const DmOptionFilters *>(e->option_filters) : nullptr;
    if (!filters)
        return false;
    const char *found = nullptr;
    bool known = false;
    // Standard names are tried first, and a match ends the search even without a filter, so an
    // engine option of the same name is not consulted.
    for (int n = 0; n < DM_CONN_STD_OPTIONS && !known; n++)
        if (same_text(option, kStandardNames[n])) {
            known = true;
            found = filters->standard ? filters->standard[n] : nullptr;
        }
    for (int i = 0; !known && i < e->conn_opt_count && e->conn_opt_table; i++)
        if (e->conn_opt_table[i].name && same_text(option, e->conn_opt_table[i].name)) {
            known = true;
            found = filters->own ? filters->own[i] : nullptr;
        }
    // Null means that the option takes no file, and the caller's string is then left untouched. A
    // filter that is present but empty becomes "*".
    if (!found)
        return false;
    *filter = *found ? found : "*";
    return true;
}

void dbi_dmcheng_opened()
{
    // K_ENTRY alone is passed because scr_dmcheng does nothing on an exposure. It has to set
    // eng_opt before that text goes to ff_dmcheng, which proposes the connection name from it.
    scr_dmcheng("dmcheng", K_ENTRY);
    sm_n_gofield("eng_opt");
    std::string engine = dbi_field_text("eng_opt");
    ff_dmcheng(sm_n_fldno("eng_opt"), engine.c_str(), 1, K_ENTRY);
}

int dbi_dmconold_item_select()
{
    // Works on the browse row in the shared state and returns 0 at once when none is set.
    return browse_into("dm_con_values", "dbi_con_text");
}

void dbi_install_dialog_functions()
{
    constexpr unsigned char kEval = SM_FN_EVAL_ARGS;
    const FuncEntry scripts[] = {
        {"dm_ok_dmcheng(s)", SM_FUNC(ok_dmcheng), SM_LANG_C, kEval, 0, 0},
        {"dm_browse_dmconn(s)", SM_FUNC(browse_dmconn), SM_LANG_C, kEval, 0, 0},
    };
    // The count is passed by address, so it is set afresh before each of the three calls.
    int count = static_cast<int>(sizeof scripts / sizeof scripts[0]);
    sm_install(SM_LIST_PROTO, scripts, &count);
    // Screen functions take a name and flags, while field functions take a field number, contents,
    // occurrence and flags, so a function must be entered in the table of its own kind.
    const FuncEntry screens[] = {
        {"dm_get_eng_names", SM_FUNC(get_eng_names), SM_LANG_C, 0, 0, 0},
        {"dm_scr_dmcheng", SM_FUNC(scr_dmcheng), SM_LANG_C, 0, 0, 0},
        {"dm_scr_dmconn", SM_FUNC(scr_dmconn), SM_LANG_C, 0, 0, 0},
    };
    count = static_cast<int>(sizeof screens / sizeof screens[0]);
    sm_install(SM_LIST_SCREEN, screens, &count);
    const FuncEntry fields[] = {
        {"dm_ff_dmcheng", SM_FUNC(ff_dmcheng), SM_LANG_C, 0, 0, 0},
        {"dm_ff_dmconn", SM_FUNC(ff_dmconn), SM_LANG_C, 0, 0, 0},
        {"dm_get_con_info", SM_FUNC(get_con_info), SM_LANG_C, 0, 0, 0},
        {"dm_valid_connect", SM_FUNC(valid_connect), SM_LANG_C, 0, 0, 0},
        {"dm_update_connection_elements", SM_FUNC(update_connection_elements), SM_LANG_C, 0, 0, 0},
    };
    count = static_cast<int>(sizeof fields / sizeof fields[0]);
    sm_install(SM_LIST_FIELD, fields, &count);
}
