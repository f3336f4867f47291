// tm/trans/ owns the transactions: their records and the records of their table views, the
// list of started transactions and the current one (transactions.cpp), the root of a screen's
// table views (roots.cpp) and the numbered state items through which handlers and scripts read
// and set a transaction's state (state_items.cpp).
#pragma once

#include <list>
#include <string>
#include <vector>

#include "screen/objects/sm_screen.h"
#include "vnt/sm_tm.h"

struct TmTransaction;
struct TmSqlInfo;

// A run of occurrences whose rows came from the database.
struct TmFetchedRange {
    int first = 0, last = 0;
};

// The values of an occurrence before its first change (live), or of a deleted row (dead,
// status 3, occurrence = its deleted-row id).
struct TmBeforeImage {
    int status = -1; // -1 undetermined, else a comparison code
    int occurrence = 0;
    bool complete = true; // false: the capture failed, the occurrence counts as changed
    std::vector<std::string> keys, values;
};

// One entry of a table view's column lists.
struct TmColumn {
    TmColumn *next = nullptr;
    std::string column;
    int flags = 0;
    std::string value;            // widget name (flag 1) or expression or constant (flag 2)
    struct TmTableViewRec *source = nullptr;
    int value_kind = 0;           // relation entries: 0 parent row, 1 captured, 2 constant
    std::string captured;
    bool has_widget = true;       // false for key columns added to the insert list
    std::string widget;
    int type_class = 256;
};

enum TmColumnFlags {
    TM_COL_FIELD = 0x1, TM_COL_EXPRESSION = 0x2, TM_COL_RELATION = 0x4, TM_COL_EXCLUDED = 0x8,
    TM_COL_VERSION = 0x20, TM_COL_UPD_WHERE = 0x40, TM_COL_DEL_WHERE = 0x80
};

// A transaction's record of one table view.
struct TmTableViewRec {
    TmTableViewRec *next = nullptr;
    std::string name;
    std::string select_cursor;
    std::string model_name;
    std::string hook_name;
    int occurrence = 0;
    int occurrence_count = 0;
    SmWidget *link = nullptr;
    TmTableViewRec *parent = nullptr;
    int parenting_occurrence = 0;
    SmTableView *view = nullptr;
    int bi_state = 1;
    bool has_table = false;
    std::string table;
    int updatable = 0;
    TmColumn *select_list = nullptr, *insert_list = nullptr, *update_list = nullptr,
             *delete_list = nullptr, *key_list = nullptr;
    int column_flags = 0;
    int deleted_count = 0;
    std::vector<TmFetchedRange> ranges;
    std::list<TmBeforeImage> images;
    TmSqlInfo *sql_info = nullptr;
    TmTableViewRec *server_view = nullptr;
    int server_link_flag = 0;
    int current_occurrence = 1;
    TmTransaction *transaction = nullptr;
    int sv_sel_request = 0;
    int saved_bi_state = -1;
    TmModelFn model_fn = nullptr, hook_fn = nullptr;
};

struct TmTransaction {
    TmTransaction *next = nullptr;
    std::string name;
    TmTableViewRec *views = nullptr;
    std::string save_cursor;
    std::string root;
    std::string model;
    int at_or_below = 0;
    TmTableViewRec *building_sv = nullptr;
    TmTableViewRec *current = nullptr;
    int hook_level = 0; // now handling: 0x13; previous: 0x4c
    int query_action = 0, status = 0, value = 0, value2 = 0;
    std::string buffer;
    int user_value = 0;
    std::string user_buffer;
    int mode = 5;
    int current_request = 0, occ_type = 0;
    int flags = 1;
    int msg = 0;
    std::string msg_text, command_parm;
    int previous_event = 0;
    SmScreen *screen = nullptr;
    int save_count = 0, current_command = 0;
    std::string command_root;
};

enum TmTransactionFlags {
    TM_FLAG_FULL = 1, TM_FLAG_EMSG_USED = 2, TM_FLAG_SUPPRESS_MODE_CHANGE = 4,
    TM_FLAG_XA_BEGUN = 8, TM_FLAG_SV_SEL_COUNT = 16
};

// Extension type on a table-view object that points to its record.
constexpr int TM_VIEW_EXT = 7;

TmTransaction *tm_current_transaction();
void tm_set_current_transaction(TmTransaction *transaction);
TmTransaction *tm_first_transaction();

// The record of the name in the current transaction, created when missing (null on failure).
TmTableViewRec *get_tv(const char *name);
TmTableViewRec *tm_find_view(const char *name);
TmTableViewRec *tm_view_of_link(SmWidget *link);
TmTableViewRec *tm_view_rec_of(SmTableView *view);
SmWidget *sm_tm_set_cur_link(SmWidget *link);
int tm_screen_has_transaction(SmScreen *screen);
TmTransaction *sm_tm_find_transaction(const char *name);
TmTransaction *sm_tm_get_transaction(const char *text);
void tm_free_transaction(int *status, int *message, std::string *text);
int sm_tm_get_model();
// The root table view of the current screen, empty when there is none.
std::string tm_find_root();
int tm_view_bi_state(int what);
int sm_tm_set_mode_defer(int mode);

// Raw access behind the item functions; text_out may be null.
int sm_tm_curinfo_get(int item, std::string *text_out, int *value_out);
int sm_tm_curinfo_store(int item, const char *text, int value);

// Frees the columns of a list.
void tm_column_list_free(TmColumn *&list);
void tm_view_rec_contents_free(TmTableViewRec *rec);
// Forgets every transaction (tests).
void tm_transactions_reset();

// Calls into later work: the styles of a mode, the cache of walk data per table view.
int tm_apply_mode_styles(int mode);
void tm_prop_cache_forget(SmTableView *view);
int tm_fetch_directions();
