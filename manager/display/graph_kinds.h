// The graphics-kind table: the names a box, line or area may give as its kind (its border
// style), and the number the window system knows each by.
#pragma once

// The number of a kind name, compared without regard to case; -1 when the name is unknown.
int sm_graph_kind_lookup(const char *name);
