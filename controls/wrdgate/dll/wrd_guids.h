// The GUIDs of the type library, its two interfaces and the control class, defined from the IDL
// by widl (wrdgate_idl_i.c), so that they come from wrd_ids.h through one path.
#pragma once

#include <windows.h>

extern "C" const IID LIBID_WRDGATELib;
extern "C" const IID DIID__DWrdgate;
extern "C" const IID DIID__DWrdgateEvents;
extern "C" const CLSID CLSID_Wrdgate;
