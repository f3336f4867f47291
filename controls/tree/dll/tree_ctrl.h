// CTOVRA_TreeViewCtrl: the document-tree ActiveX control on the control base. It holds the data
// side (TreeControlData) and the window's decisions (TreeWindowLogic) and maps the dispatch
// interface's members and the control's events onto them.
#pragma once

#include "platform/classlib/olectl/win32/olectl_control.h"

HRESULT tree_ctrl_create(REFIID iid, void **out);
