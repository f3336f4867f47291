// The GUIDs of the type library, its two interfaces and the control class, defined from the
// IDL by widl (tree_control_idl_i.c), so that they come from tree_ids.h through one path. widl
// makes no header of this IDL (it stops on the dispinterfaces), hence these declarations.
#pragma once

#include <windows.h>

extern "C" const IID LIBID_TOVRA_TREEVIEWLib;
extern "C" const IID DIID__DTOVRA_TreeView;
extern "C" const IID DIID__DTOVRA_TreeViewEvents;
extern "C" const CLSID CLSID_TOVRA_TreeView;
