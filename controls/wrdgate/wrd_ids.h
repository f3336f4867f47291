/* The word-processor control's fixed identifiers, shared by its type library's IDL, its class
   factories and its registration: hosts store the GUIDs, so they never change. Plain macros, so
   that widl reads them as well. */
#ifndef VNT_WRD_IDS_H
#define VNT_WRD_IDS_H

#define WRD_LIBID_TEXT "{3F93D1D4-E53A-41E5-ADF9-E3F342D1E457}"
#define WRD_DISPATCH_IID_TEXT "{E94F3081-A235-4749-818F-56085916429B}"
#define WRD_EVENTS_IID_TEXT "{A8259DA4-FA9C-4467-8472-A5F9F5B358FA}"
#define WRD_CLSID_TEXT "{462F2FCE-A59C-44D3-B736-959A4B133BD3}"
#define WRD_PAGE_CLSID_TEXT "{0ECEFAC4-5B83-462A-9A88-1D359E76CA39}"

/* The forms without braces that IDL's uuid() takes. */
#define WRD_LIBID 3F93D1D4-E53A-41E5-ADF9-E3F342D1E457
#define WRD_DISPATCH_IID E94F3081-A235-4749-818F-56085916429B
#define WRD_EVENTS_IID A8259DA4-FA9C-4467-8472-A5F9F5B358FA
#define WRD_CLSID 462F2FCE-A59C-44D3-B736-959A4B133BD3
#define WRD_PAGE_CLSID 0ECEFAC4-5B83-462A-9A88-1D359E76CA39

#define WRD_PROGID "WRDGATE.WrdgateCtrl.1"
#define WRD_PAGE_PROGID "WRDGATE.WrdgatePropPage.1"
#define WRD_VERSION_MAJOR 1
#define WRD_VERSION_MINOR 0
/* Recompose on resize, cannot link inside, inside-out, invisible at run time, set client site
   first. */
#define WRD_MISC_STATUS 0x20491

/* The word processor the control drives. */
#define WRD_WORD_PROGID "Word.Application"

/* Dispatch ids of the control's members. */
#define WRD_DISPID_MAKE_NEW_DOC 1
#define WRD_DISPID_SQL_INIT 2
#define WRD_DISPID_SQL_ADD 3
#define WRD_DISPID_EDIT_PICTURE 4
#define WRD_DISPID_SET_DEBUG_MODE 5
#define WRD_DISPID_MAKE_NEW_DOC_ODBC 6
#define WRD_DISPID_SELECT_INIT 7
#define WRD_DISPID_SELECT_ADD 8

/* Resources. */
#define IDS_WRD_TYPE_NAME 1
#define IDS_WRD_PAGE_TYPE_NAME 2
#define IDS_WRD_PAGE_CAPTION 200
#define IDB_WRD_TOOLBOX 1
#define IDD_WRD_PAGE 200
#define IDD_WRD_TEMPLATES 201
#define IDC_WRD_TEMPLATE_LIST 201
#define IDI_WRD_ICON 202
#define IDB_WRD_TEMPLATE 203

#endif
