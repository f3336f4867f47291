// The enumerators the control base hands to hosts that list its connection points and the
// connections of its event point: each holds a copy of the list as it was when it was made
// (with a reference on every interface in it), so a sink advised or unadvised meanwhile does
// not move an enumeration under way. Next, Skip, Reset and Clone keep the COM contract: a
// count that could not be given whole answers S_FALSE, and what Next hands out carries a
// reference of the caller's.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <vector>

// A new enumerator, with one reference, over the points given (each gets a reference).
IEnumConnectionPoints *olectl_enum_points_new(const std::vector<IConnectionPoint *> &points);
// A new enumerator, with one reference, over the connections given (each sink gets a reference).
IEnumConnections *olectl_enum_connections_new(const std::vector<CONNECTDATA> &connections);
