// controls/ holds the code of the two document controls that lies outside the runtime: static
// libraries of their own, linked into the control libraries and their tests, never into vntrt.
// Its rooms, each with the header that says what it owns:
//   common/  how both controls read the practice database: an ODBC session with its recordsets
//            (odbc_session.h, odbc_recordset.h), the background fetch that hands rows to a window
//            in paced batches (odbc_fetch.h, fetch_signals.h), connect-text values
//            (odbc_connect.h)
//   tree/    the document tree's data side: connecting, the host's statement slots, filling
//            cabinets and folders, loading documents with labels and tooltips, opening and
//            finding a document (tree_control.h), over the tree and window-service interfaces
//            (tree_view.h, tree_services.h) that the Windows control gives their Win32 form;
//            the window's decisions on selection, menus, keys and focus (tree_window_logic.h),
//            the owner-drawn menus' records and mnemonics (tree_menu_model.h), and the
//            module's identifiers, registration data and debug log (tree_ids.h, tree_module.h)
// Everything here is portable: the driver manager is unixODBC natively and odbc32 on Windows.
// This header declares nothing; include the header of the room you need.
#pragma once
