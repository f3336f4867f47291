// tm/walks/ owns the walks over a transaction's table views: the walk lists in the orders the
// commands need (server views in tree order, the members of a server view, and the delete,
// update and insert orders the links give) and the stepping through them (walk_lists.cpp); running events and steps over them by the
// command's scope (walk_steps.cpp).
#pragma once

#include <string>
#include <vector>

#include "tm/trans/tm_trans.h"

enum TmWalkKind {
    TM_WALK_SERVER_VIEWS = 1, TM_WALK_SERVER_VIEWS_AND_MEMBERS = 2, TM_WALK_MEMBERS = 3,
    TM_WALK_DELETE_ORDER = 4, TM_WALK_UPDATE_ORDER = 5, TM_WALK_INSERT_ORDER = 6
};

struct TmWalkEntry {
    std::string name;
    SmWidget *link = nullptr; // the link through which the table view was reached
    int depth = 0;            // server views above it (kinds 1 and 2)
};

struct TmWalk {
    int kind = 0;
    std::vector<TmWalkEntry> entries;
    std::size_t next = 0;
};

// The walk list of a kind from a table view reached through a link (none for a start of its
// own): 0, or a message number (DM_MAX_DEPTH when links nest deeper than 80); -1 for a kind
// outside 1 to 6 (reported).
int tm_build_walk(int kind, const std::string &start, SmWidget *link, std::vector<TmWalkEntry> *out);

// Scopes of a command (kept in TM_AT_OR_BELOW).
enum TmScope {
    TM_SCOPE_TV_ONLY = 1, TM_SCOPE_TV_AND_BELOW = 2, TM_SCOPE_BELOW_TV = 3, TM_SCOPE_FETCH_SIMPLE = 4,
    TM_SCOPE_FETCH_SPECIAL = 5, TM_SCOPE_VALIDATE_TV = 6, TM_SCOPE_SV_ONLY = 7
};

// A step of a command for one table view: (event, walk kind, server-view depth) -> 0 or a
// failure code.
typedef int (*TmStep)(int event, int kind, int depth);
// One event raised on every table view of a walk from the current table view, by the scope:
// failed events do not stop it (TM_STATUS keeps them); 0, or a failure to build the list.
int do_request(int event, int kind);
// One step for each table view of the walk while TM_STATUS is 0: 0 or the first failure.
int do_general(int event, int kind, TmStep step);

// A walk over the current transaction from its current table view and link.
int do_traverse_init(TmWalk *walk, int kind);
// Makes the next entry the current table view with its link: its depth, or -1 at the end (the
// current table view, and for kinds 1 and 2 the server view, then become none).
int do_traverse_next(TmWalk *walk);
void do_traverse_end(TmWalk *walk);

// Synchronised scrolling (sync_array.cpp): the class of a column for synchronisation (5 DM_SYNC
// yes, 4 no, 3 updated, 2 inserted, 1 selected, 0 none).
int tm_column_sync_class(SmWidget *widget, bool updatable);
// Collects the arrays of a table view for the server view's group: their count, or -1 on a
// conflict (reported when strict) or a failed collection. Null resets and drops what is pending.
int sync_array(TmTableViewRec *rec, bool strict);
// The command whose walk collects arrays (0 none); the walk of server views reads it.
void tm_sync_set_command(int command);
int tm_sync_command();
// Whether a clearing has cleared whole synchronised groups since the flag was reset.
bool tm_sync_group_cleared();
void tm_sync_set_group_cleared(bool cleared);
void tm_sync_reset();
extern "C" int sm_tm_synchronization(int on);

// Fetched rows and their styles (restyle.cpp). tm_copy_images: in UPDATE mode, occurrences
// first .. first + count - 1 of the current table view (count -1: up to its occupied count) are
// recorded as fetched, its fields get the UPDATE style and those occurrences UPDATE_OLD_OCC.
// tm_restyle_walk: the same styles again for the fetched ranges of the table views of a walk
// from the current one (members too for kind 2). tm_sv_walk over the current table view's server
// view: -1 saves each member's before-image state and stops tracking, -2 restores it, TM_FETCH
// records and styles each member's rows from its own TM_OCC and TM_OCC_COUNT. tm_restyle_all:
// the current mode's styles, and in UPDATE mode those of every record's fetched ranges. Each
// answers 0 or the first failure.
int tm_copy_images(int first, int count);
// The UPDATE style for a table view's fields, then UPDATE_OLD_OCC for each fetched range: the
// first failure of the ranges (the fields' own is not looked at).
int tm_restyle_view(TmTableViewRec *rec);
int tm_restyle_walk(int kind);
int tm_sv_walk(int what);
int tm_restyle_all();
