/* The document-tree control's fixed identifiers, shared by its type library's IDL, its class
   factories and its registration: the GUIDs are fixed for the deliverable and must never change,
   or hosts that stored them lose the control. Plain macros, so that widl reads them as well. */
#ifndef VNT_TREE_IDS_H
#define VNT_TREE_IDS_H

#define TREE_LIBID_TEXT "{69FEF883-51EF-48EE-9F3B-86496704769A}"
#define TREE_DISPATCH_IID_TEXT "{0737995D-6755-44A1-9A3C-C2ABE85B036F}"
#define TREE_EVENTS_IID_TEXT "{E69018C2-E7B3-4C40-ADE7-8E0CC282DEE1}"
#define TREE_CLSID_TEXT "{F6847235-8676-4736-9761-550FBC060C9F}"
#define TREE_PAGE_CLSID_TEXT "{BB52F07C-FE3A-4FCD-91D1-F72D75F21C98}"

/* The forms without braces that IDL's uuid() takes. */
#define TREE_LIBID 69FEF883-51EF-48EE-9F3B-86496704769A
#define TREE_DISPATCH_IID 0737995D-6755-44A1-9A3C-C2ABE85B036F
#define TREE_EVENTS_IID E69018C2-E7B3-4C40-ADE7-8E0CC282DEE1
#define TREE_CLSID F6847235-8676-4736-9761-550FBC060C9F
#define TREE_PAGE_CLSID BB52F07C-FE3A-4FCD-91D1-F72D75F21C98

/* The product's own name in the program id and help strings. */
#define TREE_PROGID "VELLUMCASTTREEVIEW.VellumcastTreeViewCtrl.1"
#define TREE_PAGE_PROGID "TOVRATREEVIEW.TOVRATreeViewPropPage.1"

#define TREE_VERSION_MAJOR 1
#define TREE_VERSION_MINOR 0
/* Recompose on resize, cannot link inside, inside-out, activate when visible, set client site
   first. */
#define TREE_MISC_STATUS 0x20191

/* Resources. */
#define IDS_TREE_TYPE_NAME 1
#define IDS_TREE_PAGE_TYPE_NAME 2
#define IDS_TREE_PAGE_CAPTION 200
#define IDB_TREE_TOOLBOX 1
#define IDD_TREE_PAGE 200
#define IDB_TREE_PICTURES 201
#define IDI_TREE_FILTER 202
#define IDR_TREE_MENU_TOOLBAR 207
#define IDB_TREE_CHECK 211
#define IDB_TREE_CHECK_DOWN 212
#define RT_TREE_TOOLBAR 241

#endif
