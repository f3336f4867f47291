// The database-interface dialogs' functions: connecting (engine dialog "dmcheng", database file
// box, completion prompt, parameter dialog "dmconn"), the menu items that follow the number of
// connections, the trace switch and the trace box, and their installation.
//
// The dialogs hand option values to the database manager as a list of {option, value} pairs:
// no value typed into "dmconn" or chosen in a file box is pasted into statement text, so a
// value may hold quotes and blanks and cannot add options of its own. Names that do go into a
// statement (an engine chosen from the registered ones, a connection name) must be one word.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/status/dm_status.h"
#include "manager/control/qel_mode.h"
#include "manager/display/sm_display.h"
#include "manager/windows/window_open.h"
#include "vnt/dm.h"
#include "vnt/sm_field.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_tm_dbi.h"
#include "vnt/sm_tm_styles.h"
#include "tm/dbi/tm_dbi.h"

DbiState &dbi_state()
{
    static DbiState state;
    return state;
}

bool dbi_one_word(const std::string &name)
{
    if (name.empty() || name.size() > 31)
        return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '$' || c == '#' || c >= 0x80))
            return false;
    return true;
}

int dbi_connection_count()
{
    int count = 0;
    for (DmEngine *e = dm_engine_list(); e; e = e->next)
        for (DmConnection *c = e->conns; c; c = c->next)
            if (!(c->flags & DM_CONN_PARKED))
                count++;
    return count;
}

namespace {

void menu_item(const char *menu, const char *item, int active)
{
    sm_n_mnitem_change_i_app(menu, "sm_dbi_menu", item, MNI_ACTIVE, active);
}

// Makes the engine current by its statement ("with engine E" standing alone), so handlers and
// status see it.
int send_engine(const std::string &engine)
{
    if (!dbi_one_word(engine))
        return DM_BAD_ARGS;
    return dm_dbms_noexp(("with engine " + engine).c_str());
}

// Declares the remembered connection of the remembered engine with the options given.
int declare(const std::vector<DmConnOptionValue> &options)
{
    if (!dbi_one_word(dbi_state().connection))
        return DM_BAD_ARGS;
    if (int status = send_engine(dbi_state().engine))
        return status;
    return dm_declare_connection_values(dbi_state().connection.c_str(), options.data(),
                                        static_cast<int>(options.size()));
}

int connected()
{
    dm_dbi_menu_update(9);
    sm_emsg("%MtConnection successful");
    return 0;
}

int open_dialog(const char *screen)
{
    return sm_r_window(screen, 2, 21);
}

// File database: ask for the file until a choice connects or the box is left.
int connect_file_database()
{
    std::string title = dbi_state().engine + "  " + dbi_state().connection;
    for (;;) {
        char path[255] = {};
        int chosen = sm_filebox(path, static_cast<int>(sizeof path), nullptr, "*", title.c_str(), 0);
        if (chosen <= 0 || !(chosen & 1) || !path[0])
            return -1;
        DmConnOptionValue database{"DATABASE", path};
        if (declare({database}) == 0)
            return 0;
    }
}

} // namespace

int dbi_connect_remembered()
{
    DmEngine *e = dm_find_engine(dbi_state().engine.c_str());
    const char *model = e ? e->model_name : nullptr;
    int status = DM_NATIVE_NO_SUPPORT;
    if (model && sm_nistrcmp(model, "qdb", 3) == 0) {
        status = connect_file_database();
    } else if (model && sm_nistrcmp(model, "odb", 3) == 0) {
        // The engine's completion prompt, asked for through its own option: an engine that
        // cannot prompt answers DM_NATIVE_NO_SUPPORT and the parameter dialog asks instead, so
        // that answer (and a prompt given up) is not shown as an error meanwhile.
        sm_flush();
        const std::string &engine = dbi_state().engine, &connection = dbi_state().connection;
        if (!dbi_one_word(engine) || !dbi_one_word(connection)) {
            status = DM_BAD_ARGS;
        } else {
            dm_set_engine_prompting(true);
            dm_dbms_noexp(("with engine " + engine).c_str());
            dm_dbms_noexp(("with engine " + engine + " declare " + connection +
                           " connection for COMPLETION_PROMPT YES").c_str());
            dm_set_engine_prompting(false);
            status = static_cast<int>(dm_stvar_lngval(DM_SV_RETCODE, 1));
        }
    }
    if (status == DM_NATIVE_NO_SUPPORT)
        return open_dialog("dmconn");
    if (status == 0)
        connected();
    dbi_state().mode = 0;
    return status;
}

namespace {

// The values of the parameter dialog: one pair per occurrence of "conn_texts" whose
// "conn_values" is not empty.
std::vector<std::string> occurrences(const char *field)
{
    std::vector<std::string> texts;
    int count = sm_n_num_occurs(field);
    for (int i = 1; i <= count; i++) {
        const char *text = sm_i_fptr(field, i);
        texts.push_back(text ? text : "");
    }
    return texts;
}

} // namespace

std::string dbi_field_text(const char *field)
{
    const char *text = sm_n_fptr(field);
    return text ? text : "";
}

void dbi_close_dialog_window()
{
    int previous = sm_option(CLOSELAST_OPT, 1);
    qm_exit();
    sm_option(CLOSELAST_OPT, previous);
}

namespace {

int ok_dmconn(const char *)
{
    dbi_state().engine = dbi_field_text("eng_slt");
    dbi_state().connection = dbi_field_text("conn_slt");
    if (dbi_state().engine.empty() || dbi_state().connection.empty())
        return -1;  // SM_RENTRY: the dialog stays open
    std::vector<std::string> names = occurrences("conn_texts");
    std::vector<std::string> values = occurrences("conn_values");
    std::vector<DmConnOptionValue> options;
    for (size_t i = 0; i < names.size() && i < values.size(); i++)
        if (!values[i].empty())
            options.push_back({names[i].c_str(), values[i].c_str()});
    if (declare(options) != 0)
        return -1;
    if (dm_dbms_noexp(("with connection " + dbi_state().connection).c_str()) != 0)
        return -1;
    connected();
    sm_n_clear_array("conn_values");  // the typed password stays nowhere once connected
    dbi_close_dialog_window();
    dbi_state().mode = 0;
    return 0;
}

int cancel_dialog(const char *)
{
    if (sm_n_fldno("conn_values") > 0)
        sm_n_clear_array("conn_values");  // a password typed and then given up is dropped too
    dbi_close_dialog_window();
    dbi_state().mode = 0;
    return 0;
}

int trace_box(const char *text, const char *engine, int context) { return dm_trace(text, engine, context); }

bool selected(const char *check_box) { return sm_i_bitop(check_box, 1, BIT_TST, SM_NBIT_SELECTED) == 1; }

// Closing from "dmconold" (or without it when one connection is left): every engine's
// connections, one engine's, or the one chosen.
int close_chosen(const std::string &engine, const std::string &connection, bool single)
{
    int count = dbi_connection_count();
    if (count == 0)
        return 0;
    if (count == 1 || single || selected("all_engines_check")) {
        std::vector<std::string> engines;
        for (DmEngine *e = dm_engine_list(); e; e = e->next)
            if (e->conns && dbi_one_word(e->name))
                engines.push_back(e->name);
        for (const std::string &name : engines)
            dm_dbms_noexp(("with engine " + name + " close_all_connections").c_str());
    } else {
        if (!dbi_one_word(engine) || (!connection.empty() && !dbi_one_word(connection)))
            return 0;
        std::string statement = selected("all_connections_check")
                                    ? "with engine " + engine + " close_all_connections"
                                    : "with engine " + engine + " close connection " + connection;
        if (dm_dbms_noexp(statement.c_str()) != 0)
            return 0;
    }
    dm_dbi_menu_update(10);
    return 0;
}

int make_current(const std::string &engine, const std::string &connection)
{
    if (dbi_one_word(engine) && dbi_one_word(connection) && send_engine(engine) == 0)
        dm_dbms_noexp(("with connection " + connection).c_str());
    return 0;
}

} // namespace

extern "C" const char *dm_dbi_propose_name(const char *engine)
{
    static char name[64];
    for (int n = 0;; n++) {
        std::snprintf(name, sizeof name, "dm_%.3s%d_conn", engine ? engine : "", n);
        if (!dm_is_connection(name))
            return name;
    }
}

extern "C" int dm_dbi_menu_update(int reason)
{
    DmEngine *first = dm_engine_list();
    if (!first || !first->model_name)
        return 0;
    int count = dbi_connection_count();
    if (reason == 0) {
        menu_item("smsysmen", "sm_db_connect", 1);
        sm_n_mnitem_change_i_app("semain", "sm_se_open_menu", "sm_se_op_db", MNI_ACTIVE, 1);
    }
    menu_item("smsysmen", "sm_db_disconnect", count == 0 && reason != 9 ? 0 : 1);
    return 0;
}

extern "C" int sm_tm_trace(int on)
{
    dm_set_trace_flag(on);
    menu_item("smsysmen", "sm_db_trace_on", on ? 0 : 1);
    menu_item("smsysmen", "sm_db_trace_off", on ? 1 : 0);
    return 0;
}

extern "C" int dm_trace(const char *text, const char *, int)
{
    if (text && std::strcmp(text, "ONENTRY") == 0)
        return 0;
    // The statement text the database manager keeps has a connection's password masked.
    sm_message_box(dm_getdbitext(), "Transaction Trace", 0, "");
    return 0;
}

extern "C" int dm_connect_dialog(const char *engine, const char *connection)
{
    dbi_state().mode = 1;
    dbi_state().engine.clear();
    dbi_state().connection.clear();
    if (engine && *engine && connection && *connection) {
        dbi_state().engine = engine;
        dbi_state().connection = connection;
        if (!dbi_one_word(dbi_state().connection))
            return DM_BAD_ARGS;
        if (dm_is_connection(connection))
            dm_dbms_noexp(("close connection " + dbi_state().connection).c_str());
        return dbi_connect_remembered();
    }
    int opened = open_dialog("dmcheng");
    if (opened == 0)
        dbi_dmcheng_opened();
    return opened;
}

extern "C" int dm_handle_connect(int mode)
{
    if (mode == 1)
        return dm_connect_dialog("", "");
    dbi_state().mode = mode;
    if (dbi_connection_count() == 1 && (mode == 2 || mode == 3)) {
        // The one connection there is: no need to ask which.
        for (DmEngine *e = dm_engine_list(); e; e = e->next)
            for (DmConnection *c = e->conns; c; c = c->next)
                if (!(c->flags & DM_CONN_PARKED)) {
                    std::string engine = e->name ? e->name : "", connection = c->name ? c->name : "";
                    dbi_state().mode = 0;
                    return mode == 2 ? close_chosen(engine, connection, true) : make_current(engine, connection);
                }
    }
    if (open_dialog("dmconold") != 0) {
        dbi_state().mode = 0;
        return -1;
    }
    int result = -1;
    for (;;) {
        int key = sm_input(0);
        if (key <= 0 || key == EXIT || key == CLWIN)
            break;
        if (key == ITSEL) {
            dbi_dmconold_item_select();
            continue;
        }
        if (key == XMIT) {
            std::string engine = dbi_field_text("dbi_eng_name"), connection = dbi_field_text("disconnection_name");
            if (mode == 2)
                close_chosen(engine, connection, false);
            else if (mode == 3 || mode == 4)
                make_current(engine, connection);
            result = 0;
            break;
        }
    }
    sm_close_screen();
    dbi_state().mode = 0;
    return result;
}

extern "C" int dm_dbi_init_screens(void)
{
    constexpr unsigned char kEval = SM_FN_EVAL_ARGS;
    const FuncEntry functions[] = {
        {"dm_connect(s,s)", SM_FUNC(dm_connect_dialog), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_trace(i)", SM_FUNC(sm_tm_trace), SM_LANG_C, kEval, 0, 0},
        {"dm_trace(s,s,i)", SM_FUNC(trace_box), SM_LANG_C, kEval, 0, 0},
        {"dm_handle_connect(i)", SM_FUNC(dm_handle_connect), SM_LANG_C, kEval, 0, 0},
        {"dm_ok_dmconn(s)", SM_FUNC(ok_dmconn), SM_LANG_C, kEval, 0, 0},
        {"dm_cancel_dmconn(s)", SM_FUNC(cancel_dialog), SM_LANG_C, kEval, 0, 0},
        {"dm_cancel_dmcheng(s)", SM_FUNC(cancel_dialog), SM_LANG_C, kEval, 0, 0},
        {"dm_filebox(s,s,s,i)", SM_FUNC(dm_filebox), SM_LANG_C, kEval | SM_FN_STRING, 0, 0},
        {"dm_editor(s)", SM_FUNC(dm_editor), SM_LANG_C, kEval, 0, 0},
        {"dm_ksl_fopen(s,s)", SM_FUNC(dm_ksl_fopen), SM_LANG_C, kEval, 0, 0},
        {"dm_ksl_fclose(i)", SM_FUNC(dm_ksl_fclose), SM_LANG_C, kEval, 0, 0},
        {"dm_ksl_fgetline(i)", SM_FUNC(dm_ksl_fgetline), SM_LANG_C, kEval | SM_FN_STRING, 0, 0},
        {"dm_ksl_fputs(i,s)", SM_FUNC(dm_ksl_fputs), SM_LANG_C, kEval, 0, 0},
        {"dm_disable_styles()", SM_FUNC(dm_disable_styles), SM_LANG_C, kEval, 0, 0},
        {"dm_enable_styles()", SM_FUNC(dm_enable_styles), SM_LANG_C, kEval, 0, 0},
    };
    int count = static_cast<int>(sizeof functions / sizeof functions[0]);
    sm_install(SM_LIST_PROTO, functions, &count);
    dbi_install_dialog_functions();
    return dm_dbi_menu_update(0);
}
