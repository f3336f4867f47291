// The members of container objects, as the member property (128) reads them: the objects of a
// screen in walk order, a group's or table view's widgets, the arrays of a synchronised group,
// the objects on a tab card, a grid's columns, a deck's cards and a splitter frame's panes.
#pragma once

#include "screen/objects/sm_screen.h"

// The number of members; -1 for objects that have none.
int pr_member_count(int kind, void *object);
// The n-th member (from 1) and its kind; null when there is none.
void *pr_member_nth(int kind, void *object, int n, int *member_kind);
