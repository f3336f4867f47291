// tm/walks/ owns the walks over a transaction's table views: the walk lists in the orders the
// commands need (server views in tree order, the members of a server view, and the delete,
// update and insert orders the links give) and the stepping through them (walk_lists.cpp).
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

// A walk over the current transaction from its current table view and link.
int do_traverse_init(TmWalk *walk, int kind);
// Makes the next entry the current table view with its link: its depth, or -1 at the end (the
// current table view, and for kinds 1 and 2 the server view, then become none).
int do_traverse_next(TmWalk *walk);
void do_traverse_end(TmWalk *walk);
