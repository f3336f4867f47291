/* The database-interface dialogs and the script utilities installed with them: the dialogs that
 * choose an engine and connect ("dmcheng", "dmconn", "dmconold"), the statement trace of the
 * system menu, and a numbered table of text files for scripts. */
#ifndef VNT_SM_TM_DBI_H
#define VNT_SM_TM_DBI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Installs the script functions of the dialogs and utilities (once, from dm_dbi6_init), then
 * updates the menu with reason 0. */
int dm_dbi_init_screens(void);

/* The numbered file table (10 slots). fopen: the slot number, -1 when the mode is not r, w or a
 * (with an optional b and +) or the open failed, -2 when every slot is in use. fclose and
 * fputs: 0; -1 a number outside 0-9; -2 a free slot; -3 the close or write failed (a line feed
 * follows the text written). fgetline: the next line with its line feed, at most 253
 * characters (a longer line comes in pieces), in a buffer the next call overwrites; the empty
 * text for a bad number, a free slot or the end of the file. */
int dm_ksl_fopen(const char *name, const char *mode);
int dm_ksl_fclose(int number);
int dm_ksl_fputs(int number, const char *text);
const char *dm_ksl_fgetline(int number);

/* "dm_filebox(s,s,s,i)": the chosen path (a buffer the next call overwrites), the empty text
 * when the box was left; an empty directory counts as none. "dm_editor(s)": edits the array in
 * the external editor, with a message when there is none. 0. */
const char *dm_filebox(const char *directory, const char *filter, const char *title, int flags);
int dm_editor(const char *field);

/* The trace switch of the system menu: sets the database manager's trace flag and the two
 * menu items. 0. */
int sm_tm_trace(int on);
/* The handler form "dm_trace(s,s,i)": shows the statement now running (its password masked)
 * in a message box "Transaction Trace", unless the text is "ONENTRY". 0. */
int dm_trace(const char *text, const char *engine, int context);
/* Keeps the system menu's connect and disconnect items in step with the connections: reason 0
 * at start-up, 9 after a declaration, 10 after a close. 0. */
int dm_dbi_menu_update(int reason);

/* The connection name proposed for an engine: "dm_%.3s%d_conn" with the smallest number from 0
 * not yet a declared connection. */
const char *dm_dbi_propose_name(const char *engine);

/* "dm_connect(s,s)": connects to an engine under a connection name, asking for what is missing
 * (engine dialog, database file, parameter dialog). A connection of that name is closed first. */
int dm_connect_dialog(const char *engine, const char *connection);

/* "dm_handle_connect(i)": mode 1 connects (dm_connect_dialog); 2 closes, 3 and 4 make a
 * connection current, asking with "dmconold" unless one connection is all there is (2, 3).
 * 0, or -1 when the dialog was left or could not be opened. */
int dm_handle_connect(int mode);

#ifdef __cplusplus
}
#endif

#endif
