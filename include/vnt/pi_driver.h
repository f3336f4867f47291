/* The presentation contract: the one numbering shared by the screen manager (which issues
 * control requests through the control hook), the presentation layer (which serves them and
 * issues driver operations), and every window-system driver (which serves the operations and
 * sends notifications back through the installed driver entry).
 *
 * Codes carry the object class in bits 8-15 and the operation in bits 0-7. A code that a side
 * does not handle answers 0. Results: 0 or positive is success, negative a PI_ERR_ code.
 *
 *   Table A  control requests   PI_CTL_...   pi_control_hook (request, argument, data)
 *   Table B  I/O requests       PI_IO_...    pi_io_hook, in vnt/pi_io.h
 *   Table C  driver operations  PI_OP_...    PiDriverProc (operation, argument, data)
 *   Table D  notifications      PI_NOTE_...  sent by the window-system layer to the driver entry
 *
 * A number here never changes: screen files, drivers and the screen manager agree on them.
 * Records passed with requests and operations follow; a word that holds a pointer or a handle
 * is pointer-sized, since only this program's own code reads these records in memory. */
#ifndef VNT_PI_DRIVER_H
#define VNT_PI_DRIVER_H

#include <stdint.h>

#include "vnt/pi_hooks.h"
#include "vnt/pi_io.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results */
#define PI_OK 0
#define PI_ERR_FAILED (-1)          /* general failure or no memory */
#define PI_ERR_MISSING (-2)         /* object missing or not found */
#define PI_ERR_EMPTY_EXTENT (-4)    /* empty widget geometry */
#define PI_ERR_TOOLBAR_SETTING (-6) /* menu-toolbar setting not known */
#define PI_ERR_TIMER (-7)           /* timer refused or already running */
#define PI_ERR_NO_SELECTION (-8)
#define PI_ERR_NO_EDIT_STATE (-9)
#define PI_ERR_REFUSED (-10)        /* the driver refused */
#define PI_ERR_FORM_NO_WINDOW (-12)
#define PI_ERR_UNSUPPORTED (-14)    /* not supported by this driver */
#define PI_ERR_NO_WINDOW (-17)      /* the object has no window-layer record yet */
#define PI_DRV_TOOLBAR_DONE (-18)   /* a driver's "done" for the toolbar settings */

/* ---- Table A: control requests ---- */
/* post-process a key: act on argument packets, refresh caret and menu state */
#define PI_CTL_KEY_FILTER              0x100
#define PI_CTL_PASTE_SKIP              0x101  /* during a paste, skip the rest of the pasted line */
#define PI_CTL_MOUSE_SET_FIELD         0x102  /* remember the field the mouse acted on */
#define PI_CTL_MOUSE_SAME_FIELD        0x103  /* is this the remembered field */
#define PI_CTL_QUIT                    0x200  /* driver PI_OP_QUIT with argument 0 and no data */
/* bring the display up to date and pump window-system events until none is left */
#define PI_CTL_SYNC                    0x201
/* look a measuring-unit name up in the unit table; the table stays constant */
#define PI_CTL_DEFAULT_UNIT            0x203
#define PI_CTL_HELP_CURSOR             0x204  /* driver PI_OP_HELP_CURSOR */
#define PI_CTL_LOAD_KEY_TABLES         0x206  /* fetch and register the driver's key tables */
#define PI_CTL_TOOLTIP_STYLE           0x207  /* driver PI_OP_TOOLTIP_STYLE with argument 0 */
#define PI_CTL_TOOLTIP_ACTIVATE        0x208  /* driver PI_OP_TOOLTIP_ACTIVATE without data */
#define PI_CTL_FRAME_TITLE             0x209  /* driver PI_OP_FRAME_TITLE */
#define PI_CTL_SCREEN_OPENED           0x300  /* a screen was opened: create its form presentation */
#define PI_CTL_SCREEN_CLOSED           0x301  /* a screen was closed: hide and keep, or drop its window */
#define PI_CTL_FORM_PLACEMENT          0x302  /* queue a placement for a form window */
#define PI_CTL_SCREEN_HAS_WINDOW       0x303  /* does the screen's form have a window */
#define PI_CTL_FORM_COLORS             0x304  /* re-read a form's colours */
/* set the form's relayout bit and set its designed client width and height to 0xffff */
#define PI_CTL_FORM_VIEWPORT_CHANGED   0x305
#define PI_CTL_VIEW_GET                0x306  /* a form window's viewport */
#define PI_CTL_VIEW_SET                0x307  /* store a viewport */
#define PI_CTL_VIEW_FREE               0x308  /* release a record the presentation layer handed out */
#define PI_CTL_FORM_LAYOUT             0x309  /* size and place a form window from its widgets */
#define PI_CTL_FORM_PLACE_WIDGETS      0x30A  /* re-place a form's widgets */
/* request hiding; only when the options flag for hiding hidden windows is set, else nothing */
#define PI_CTL_FORM_HIDE               0x30B
#define PI_CTL_FORM_SHOW               0x30C  /* request showing */
#define PI_CTL_FORM_PROPS_CHANGED      0x30D  /* a form's properties changed */
#define PI_CTL_PROP_CHANGED            0x30E  /* a property of an object changed (object kind 0) */
#define PI_CTL_SCREEN_EXTENT           0x30F  /* extent of a screen's widgets in grid cells */
/* data word 0: the next created form is not a dialog; any other value clears that */
#define PI_CTL_NEXT_FORM_NOT_DIALOG    0x310
#define PI_CTL_FORM_CHANGED_4          0x311  /* register a form for an update with flag 4 */
#define PI_CTL_FORM_CHANGED_400        0x312  /* register a form for an update with flag 0x400 */
/* the next created form is centred on its first placement (form flag 0x4000) */
#define PI_CTL_NEXT_FORM_CENTRED       0x313
#define PI_CTL_FORM_KEEP_VISIBLE       0x314  /* keep-visible flag of a form */
#define PI_CTL_ACTIVATION_RESET        0x315  /* forget the active form window */
#define PI_CTL_PLACEMENT_MARK          0x316  /* mark a form's queued placement */
#define PI_CTL_SCREEN_HAS_WINDOW_2     0x317  /* as 0x303 */
/* the status line changed: argument 0 the current screen's line, else the frame's */
#define PI_CTL_STATUS_SET              0x400
#define PI_CTL_UPDATE_NOW              0x401  /* flush status texts and paint the status line at once */
/* write an object's position and size readout for the status line (PiStatusReadout) */
#define PI_CTL_STATUS_TEXT             0x402
#define PI_CTL_STATUS_LAYOUT           0x403  /* driver PI_OP_STATUS_LAYOUT */
#define PI_CTL_MENU_TITLE_CHANGED      0x502  /* a menu title changed */
#define PI_CTL_MENUBAR_INSTALL         0x503  /* queue the installation of a menu tree */
#define PI_CTL_MENU_NOP                0x504  /* accepted, nothing done */
#define PI_CTL_MENU_INSTANCE_FREED     0x505  /* a menu instance is being freed */
#define PI_CTL_MENU_ITEM_REMOVED       0x506  /* take an item out of menus and toolbars */
#define PI_CTL_MENU_ITEM_PROP          0x507  /* record a changed item property */
#define PI_CTL_MENU_FREED              0x508  /* a menu is being freed */
#define PI_CTL_MENU_ITEM_INSERTED      0x509  /* insert an item into menus and toolbars */
#define PI_CTL_POPUP_MENU              0x50A  /* open the popup menu in force at the mouse position */
#define PI_CTL_MENUBAR_NODE_FREED      0x50B  /* a top menu node is being freed */
/* behaviour option 84 (TOOLBAR_DISPLAY) was changed: remember it */
#define PI_CTL_TOOLBAR_DISPLAY         0x50C
/* behaviour option 85 (TOOLTIP_DISPLAY) was changed: driver PI_OP_TOOLBAR_OPTIONS without data */
#define PI_CTL_TOOLBAR_OPTIONS         0x50D
#define PI_CTL_TOOLBAR_GET             0x50E  /* driver PI_OP_TOOLBAR_GET; result mapped as below */
#define PI_CTL_TOOLBAR_SET             0x50F  /* driver PI_OP_TOOLBAR_SET; result mapped as below */
#define PI_CTL_MSGBOX                  0x600  /* show a message box */
#define PI_CTL_MSGBOX_END              0x601  /* end the message box */
#define PI_CTL_MSGBOX_DRIVER           0x602  /* driver PI_OP_MSGBOX_REQUEST */
#define PI_CTL_FIELD_CHANGED           0x700  /* an element's value changed */
#define PI_CTL_HOLD_LIST_CHANGES       0x701  /* hold bit 0 of list changes */
#define PI_CTL_ROWS_COUNT_CHANGED      0x702  /* an array's number of occurrences changed */
#define PI_CTL_ELEM_STATE_CHANGED      0x703  /* selection or current flag of an element changed */
#define PI_CTL_ROWS_INSERTED           0x704  /* occurrences inserted or deleted */
#define PI_CTL_HOLD_LIST_CHANGES_2     0x705  /* hold bit 1 of list changes */
#define PI_CTL_VALUE_WORD_CHANGED      0x706  /* record a change carrying a value word */
#define PI_CTL_LIST_SCROLL             0x707  /* scroll a list or grid to an occurrence */
#define PI_CTL_ATTR_CHANGED            0x708  /* an element's display attribute changed */
#define PI_CTL_ELEM_FLAGS_CHANGED      0x709  /* current and selection flags changed */
#define PI_CTL_OPTMENU_LIST            0x70A  /* open or close an option menu's list */
#define PI_CTL_OPTMENU_SELECT          0x70B  /* select an option-menu item */
#define PI_CTL_ELEM_TEXT_CHANGED       0x70C  /* record the element's display text */
#define PI_CTL_ELEM_CHANGED_15         0x70D  /* record a change of kind 15 */
#define PI_CTL_WRAP_RANGE_CHANGED      0x70E  /* a range of word-wrapped text was replaced */
#define PI_CTL_OPTMENU_REFILL          0x710  /* mark an option menu's list for refilling */
#define PI_CTL_CARET_ON                0x800  /* caret state request */
#define PI_CTL_CARET_INSERT            0x801  /* caret insert-mode request */
#define PI_CTL_CARET_EVENT             0x802  /* caret update for an object */
/* driver PI_OP_FILE_BOX, with the modal-box depth raised by one during the call */
#define PI_CTL_FILE_BOX                0x900
/* driver PI_OP_FOLDER_BOX, with the modal-box depth raised by one during the call */
#define PI_CTL_FOLDER_BOX              0x901
/* bring the screen manager up to date with the field's edit control (field number taken from the element) */
#define PI_CTL_EDIT_SYNC               0xA00
/* edit-control state of a field (the hook passes field number minus 1) */
#define PI_CTL_EDIT_QUERY              0xA01
#define PI_CTL_EDIT_REQUEST            0xA02  /* edit request on a field (field number minus 1) */
#define PI_CTL_EDIT_KEY                0xA03  /* act on an editing key */
#define PI_CTL_EDIT_MOVE               0xA04  /* act on a cursor-motion key */
/* record a scroll-into-view request, carried out at the end of the next synchronisation */
#define PI_CTL_SCROLL_REQUEST          0xB00
#define PI_CTL_PROP_CHANGED_KIND       0xC09  /* a property of an object changed, object kind given */
#define PI_CTL_HELP_VIEWER             0xC0D  /* switch the help-viewer hook on or off */
#define PI_CTL_FONT_ENUM               0xC19  /* driver PI_OP_FONT_ENUM */
#define PI_CTL_ARRAY_REGISTER          0xD00  /* put an array on its form's list to create */
/* take it off and destroy its presentation; with argument 1 register it again */
#define PI_CTL_ARRAY_UNREGISTER        0xD01
#define PI_CTL_ARRAY_FORM_CHANGED      0xD02  /* register the owning form for an update */
/* record a size change (kind 7) on the array's first object */
#define PI_CTL_ARRAY_SIZE_CHANGED      0xD03
/* record a length change (kind 8) on the array's first object */
#define PI_CTL_ARRAY_LENGTH_CHANGED    0xD04
#define PI_CTL_ARRAY_REBUILD           0xD05  /* unregister and register again */
#define PI_CTL_ARRAY_FIT_ROWS          0xD06  /* occurrences that fit into n rows */
#define PI_CTL_ARRAY_FIT_COLUMNS       0xD07  /* characters that fit into n columns */
#define PI_CTL_ARRAY_CHANGED_10        0xD08  /* record a change of kind 10 */
#define PI_CTL_ARRAY_CHANGED_11        0xD09  /* record a change of kind 11 */
#define PI_CTL_ARRAY_CHANGED_12        0xD0A  /* record a change of kind 12 once per flush */
/* record a read-only change (kind 14) on the array's first object */
#define PI_CTL_ARRAY_READONLY_CHANGED  0xD0B
/* record a cell repaint (kind 16) on the array's first object */
#define PI_CTL_ARRAY_CELL_REPAINT      0xD0C
#define PI_CTL_LABEL_SHOW              0xE00  /* create or refresh a label's presentation */
#define PI_CTL_LABEL_DROP              0xE01  /* drop a label's presentation, optionally re-create it */
#define PI_CTL_LABEL_CHANGED           0xE02  /* a label's text or attributes changed */
#define PI_CTL_LABEL_CHANGED_2         0xE03  /* register a label change (flag 2) */
#define PI_CTL_LABEL_CHANGED_4         0xE04  /* register a label change (flag 4) */
#define PI_CTL_LABEL_FORM_CHANGED      0xE05  /* register the owning form for an update */
#define PI_CTL_GRAPH_SHOW              0xF00  /* create or refresh a graphics object's presentation */
#define PI_CTL_GRAPH_DROP              0xF01  /* drop its presentation, optionally re-create it */
#define PI_CTL_GRAPH_DIRTY_1           0xF02  /* mark for a deferred update, bit 1 */
#define PI_CTL_GRAPH_FORM_CHANGED      0xF03  /* register the owning form for an update */
#define PI_CTL_GRAPH_FORM_CHANGED_2    0xF04  /* as 0xF03 */
#define PI_CTL_GRAPH_DIRTY_2           0xF05  /* mark, bit 2 */
#define PI_CTL_GRAPH_DIRTY_4           0xF06  /* mark, bit 4 */
#define PI_CTL_GRAPH_DIRTY_8           0xF07  /* mark, bit 8 */
#define PI_CTL_GRAPH_DIRTY_20          0xF08  /* mark, bit 0x20 */
#define PI_CTL_GRAPH_DIRTY_10          0xF09  /* mark, bit 0x10 */
#define PI_CTL_GRAPH_DIRTY_800         0xF0A  /* mark, bit 0x800 */
#define PI_CTL_GRAPH_DIRTY_1000        0xF0B  /* mark, bit 0x1000 */
#define PI_CTL_CHARTS_CHANGED          0xF0C  /* driver PI_OP_CHARTS_CHANGED */
/* a graphics-wide limit kept by the graphics module, initially 9999 */
#define PI_CTL_GRAPH_LIMIT             0xF0D
#define PI_CTL_KEY_CUT                 0x1000 /* editing key on the current field */
#define PI_CTL_KEY_COPY                0x1001 /* editing key on the current field */
#define PI_CTL_KEY_PASTE               0x1002 /* paste into the current field */
#define PI_CTL_KEY_SYNC                0x1003 /* edit sync of the current field */
#define PI_CTL_KEY_EDIT_4              0x1004 /* editing key on the current field */
#define PI_CTL_KEY_EDIT_5              0x1005 /* editing key on the current field */
#define PI_CTL_WAIT_CURSOR             0x1100 /* hourglass cursor state */
#define PI_CTL_DRIVER_C0D              0x1200 /* driver operation 0xC0D */
#define PI_CTL_FONT_NORMALIZE          0x1201 /* driver PI_OP_FONT_NORMALIZE */
#define PI_CTL_WRAP_LINE_BOUNDS        0x1202 /* driver PI_OP_WRAP_LINE_BOUNDS */
#define PI_CTL_WRAP_MOVE_LINES         0x1203 /* driver PI_OP_WRAP_MOVE_LINES */
/* driver PI_OP_CLOSE_LAST_QUERY: nonzero objects to ending the application with its last window */
#define PI_CTL_CLOSE_LAST_QUERY        0x1204
#define PI_CTL_SYSTEM_ID               0x1205 /* driver PI_OP_SYSTEM_ID with no argument and no data */
/* true when the key is the packet code 4131 (PI_PKT_GOTO, put among others by list selections) */
#define PI_CTL_IS_LIST_PACKET          0x1206
#define PI_CTL_BASIC_RGB16             0x1207 /* driver PI_OP_BASIC_RGB16 */
#define PI_CTL_CHART_METAFILE          0x1208 /* driver PI_OP_CHART_METAFILE */
#define PI_CTL_GRAPH_COLORS            0x1400 /* driver PI_OP_GRAPH_COLORS */
#define PI_CTL_WIDGET_EXTENT           0x1401 /* extent of a widget in grid cells (below) */
#define PI_CTL_WIDGET_MOVE             0x1402 /* move a widget to a grid position */
#define PI_CTL_TABCARD                 0x1500 /* driver PI_OP_TABCARD */

/* Requests that callers issue and the presentation layer accepts and answers 0. */
#define PI_CTL_SCREEN_WRITTEN          0xC0A  /* a shown screen was written to its file */
#define PI_CTL_LABEL_LENGTH            0xC0F  /* a label's length changed */
#define PI_CTL_ACCEPTED_C12            0xC12
#define PI_CTL_ACCEPTED_C13            0xC13
#define PI_CTL_ACCEPTED_C15            0xC15
#define PI_CTL_ACCEPTED_C16            0xC16
#define PI_CTL_ACCEPTED_C17            0xC17
#define PI_CTL_ACCEPTED_C1E            0xC1E
#define PI_CTL_ACCEPTED_C26            0xC26

/* Sub-codes of PI_CTL_TABCARD and PI_OP_TABCARD (the argument) */
#define PI_TAB_INSERT 0      /* insert a tab for a card */
#define PI_TAB_DELETE 1      /* delete a tab */
#define PI_TAB_SELECT 2      /* select a card's tab */
#define PI_TAB_MOVE 3        /* move a tab to another index */
#define PI_TAB_HIT 4         /* index of the tab under the mouse (the result) */
#define PI_TAB_CARD_STATE 5  /* give the card's objects its shown or hidden state, then as 6 */
#define PI_TAB_CARD_DIRTY 6  /* mark the card's graphics object changed */
#define PI_TAB_CARD_SHOW 7   /* show the windows of a card's widgets */

/* ---- Table C: driver operations ----
 * "answers 0": the MS-Windows driver does nothing for the operation and returns 0. */
/* start the window system; may replace the argument count and vector */
#define PI_OP_START                    0x000
#define PI_OP_QUIT                     0x001  /* ask the application to quit */
#define PI_OP_MOUSE_START              0x002  /* mouse support starts (answers 0) */
#define PI_OP_MOUSE_STOP               0x003  /* mouse support stops (answers 0) */
#define PI_OP_ALIAS_OPEN               0x004  /* open an alias section of the configuration */
#define PI_OP_ALIAS_NEXT               0x005  /* next alias entry */
#define PI_OP_ALIAS_FREE               0x006  /* release an entry's value */
#define PI_OP_ALIAS_CLOSE              0x007  /* close the section */
#define PI_OP_BASIC_COLORS             0x008  /* the basic colour definitions */
#define PI_OP_DEFAULT_FONT             0x009  /* choose the default widget font */
#define PI_OP_OPTIONS                  0x00A  /* fill the presentation options */
/* width and height of a character of the default font (no issuer) */
#define PI_OP_DEFAULT_CHAR_SIZE        0x00B
#define PI_OP_BASIC_RGB16              0x00C  /* the basic colours as 16-bit components */
#define PI_OP_KEY_NAMES                0x00D  /* the driver's key-name table */
#define PI_OP_KEY_NAMES_WORDWRAP       0x00E  /* key table of word-wrapped text */
#define PI_OP_KEY_NAMES_OPTIONMENU     0x00F  /* key table of option menus (answers 0) */
#define PI_OP_TOOLTIP_STYLE            0x010  /* style bits of the tooltip control */
#define PI_OP_TOOLTIP_ACTIVATE         0x011  /* activate or deactivate tooltips */
#define PI_OP_FRAME_TITLE              0x012  /* set or read the frame window's title */
#define PI_OP_EVENTS                   0x100  /* handle waiting window-system events */
#define PI_OP_TIMER                    0x101  /* start or stop the application timer */
#define PI_OP_TIMER_PENDING            0x102  /* has the application timer not yet expired */
#define PI_OP_PASTE_GET                0x200  /* clipboard text for pasting into a field */
#define PI_OP_SELECTION_FREE           0x201  /* release the text of a selection record */
/* put the selected text of the current field on the clipboard */
#define PI_OP_COPY                     0x202
#define PI_OP_SELECTION_GET            0x203  /* selection of a field's edit control */
#define PI_OP_SELECTION_SET            0x204  /* set a selection and scroll it into view */
#define PI_OP_SELECTION_CLEAR          0x205  /* collapse the selection */
#define PI_OP_SELECT_ALL               0x206  /* select the whole text (no issuer) */
#define PI_OP_DROP_GET                 0x209  /* dropped text for inserting into a field */
#define PI_OP_DROP_FREE                0x20A  /* release the dropped text */
#define PI_OP_FORM_CREATE              0x300  /* create the form's window-layer record and its window */
#define PI_OP_FORM_DESTROY             0x301  /* destroy the form's window and window-layer record */
#define PI_OP_FORM_ACTIVATE            0x302  /* activate a form window */
#define PI_OP_FORM_SHOW                0x303  /* show a form window */
#define PI_OP_FORM_HIDE                0x304  /* hide a form window */
/* may a closed screen's window be hidden and kept (answers 0: it may) */
#define PI_OP_FORM_KEEP_REFUSED        0x305
#define PI_OP_FORM_HAS_WINDOW          0x306  /* does the form have a window */
#define PI_OP_FORM_POSITION            0x307  /* position of a form window */
#define PI_OP_FORM_CHAR_SIZE           0x308  /* character cell of the form's font */
#define PI_OP_FORM_WINDOW_SIZE         0x309  /* outer size of a form window */
#define PI_OP_FORM_STORED_SIZE         0x30A  /* the form's stored logical size */
#define PI_OP_FORM_CLIENT_SIZE         0x30B  /* client size of a form window */
#define PI_OP_FORM_SCROLL_OFFSET       0x30C  /* scroll offset of a form */
/* size of the display area (-1, -1 without a frame client area) */
#define PI_OP_DISPLAY_SIZE             0x30D
#define PI_OP_DISPLAY_ORIGIN           0x30E  /* origin of the display area */
#define PI_OP_FORM_MOVE                0x30F  /* move a form window */
/* show the form window when it is hidden, scroll its contents to the new origin and keep that origin */
#define PI_OP_FORM_SCROLL_TO           0x310
#define PI_OP_FORM_BATCH               0x311  /* bracket a batch of updates of one form (answers 0) */
#define PI_OP_FORM_COLORS              0x312  /* rebuild the form's colours and repaint */
#define PI_OP_FORM_TITLE               0x313  /* set the window title from the title attribute */
#define PI_OP_FORM_STYLE               0x314  /* recompute the window style from the attributes */
#define PI_OP_FORM_CURSOR              0x315  /* reload the form's mouse cursor */
#define PI_OP_FORM_FONT                0x316  /* rebuild the form's font and character size */
#define PI_OP_FORM_WIDGETS_PLACED      0x317  /* the widgets of a form were placed (answers 0) */
#define PI_OP_FORM_SET_STORED_SIZE     0x318  /* store the form's logical size */
#define PI_OP_FORM_FIT_SIZE            0x319  /* fit a requested size into the display area */
#define PI_OP_FORM_PLACE               0x31A  /* size and place the window from the stored size */
#define PI_OP_FORM_ICON                0x31B  /* reload the form's icon */
/* asked while recomputing a screen's origin on the character display (answers 1) */
#define PI_OP_FORM_ORIGIN_KNOWN        0x31C
#define PI_OP_FORM_3D                  0x31D  /* switch the form's 3-D look */
#define PI_OP_FORM_PIXMAP              0x31E  /* reload the form's background picture */
#define PI_OP_FORM_RESTACK             0x31F  /* put the widgets of a form or tab card into z-order */
#define PI_OP_FORM_PARK                0x320  /* hide a closed form's window and keep it */
#define PI_OP_FIELD_CREATE             0x400  /* create an element's window */
#define PI_OP_FIELD_DESTROY            0x401  /* destroy an element's window */
#define PI_OP_FIELD_DATA_CREATE        0x402  /* create an element's window-layer record */
#define PI_OP_FIELD_DATA_FREE          0x403  /* free it */
#define PI_OP_ARRAY_DATA_CREATE        0x404  /* create an array's window-layer record */
#define PI_OP_ARRAY_DATA_FREE          0x405  /* free it */
/* insert or delete rows of a list or lines of multi-line text */
#define PI_OP_FIELD_ROWS               0x406
#define PI_OP_FIELD_COMPUTE_SIZE       0x407  /* compute a widget's size from font, text and kind */
#define PI_OP_FIELD_SIZE               0x408  /* size of an element's window */
#define PI_OP_FIELD_POSITION           0x409  /* position of an element's window */
#define PI_OP_FIELD_SCROLL_ROWS        0x40A  /* first visible row and number of visible rows */
#define PI_OP_FIELD_ROW_HEIGHT         0x40C  /* row height of a list or line height of text */
#define PI_OP_FIELD_MOVE               0x40D  /* move an element's window */
#define PI_OP_FIELD_TEXT               0x40E  /* write text into an element's control */
#define PI_OP_FIELD_SELECT             0x40F  /* checked state, list selection or current grid cell */
#define PI_OP_FIELD_FREEZE             0x410  /* suspend or resume redrawing of a list (nesting) */
#define PI_OP_FIELD_TOP_ROW            0x411  /* scroll so that a row is at the top */
#define PI_OP_FIELD_SHOW_ROW           0x412  /* scroll an occurrence into view (no issuer) */
#define PI_OP_FIELD_COLORS             0x413  /* rebuild an element's colours and repaint */
#define PI_OP_FIELD_RESIZE             0x414  /* resize an element's window to its computed size */
#define PI_OP_FIELD_KIND_UPDATE        0x415  /* run the widget kind's update routine */
#define PI_OP_FIELD_416                0x416  /* not supported by the MS-Windows driver */
#define PI_OP_FIELD_417                0x417  /* not supported by the MS-Windows driver */
#define PI_OP_FIELD_SHOW               0x418  /* show or hide an element's window */
#define PI_OP_FIELD_UNHIDE             0x419  /* show it unless the field is hidden */
#define PI_OP_OPTMENU_LIST             0x41A  /* drop-down list of an option menu */
#define PI_OP_OPTMENU_SELECT           0x41B  /* select an option-menu item */
/* may kind-10 and kind-11 changes be sent (answers 0: the array is rebuilt) */
#define PI_OP_FIELD_CHANGE_SUPPORTED   0x41C
#define PI_OP_FIELD_REFRESH_TEXT       0x41D  /* re-read a field's text into its window */
#define PI_OP_FIELD_READONLY           0x41E  /* switch read-only style */
#define PI_OP_FIELD_ATTRS_CHANGED      0x41F  /* run the kind's update routine after an attribute change */
#define PI_OP_DRIVER_DRAWS_KIND        0x420  /* (no issuer) */
#define PI_OP_FIELD_FREEZE_2           0x421  /* as 0x410 */
#define PI_OP_GRID_CELL_REPAINT        0x422  /* repaint a grid cell */
#define PI_OP_LIST_SELECTION           0x423  /* selected item numbers of a list */
#define PI_OP_WRAP_REPLACE             0x424  /* replace a range of word-wrapped text */
#define PI_OP_FIELD_SCROLL_POS         0x425  /* report the top line or grid scroll state back */
#define PI_OP_LABEL_CREATE             0x500  /* create a label's window */
#define PI_OP_LABEL_DESTROY            0x501  /* destroy a label's window */
#define PI_OP_LABEL_DATA_CREATE        0x502  /* create a label's window-layer record */
#define PI_OP_LABEL_DATA_FREE          0x503  /* free it */
#define PI_OP_LABEL_SIZE               0x504  /* size of a label's window */
#define PI_OP_LABEL_POSITION           0x505  /* position of a label's window */
#define PI_OP_LABEL_MOVE               0x506  /* move and show a label's window */
#define PI_OP_LABEL_UPDATE             0x507  /* update colours, text and size, repaint */
#define PI_OP_GRAPH_CREATE             0x600  /* create a graphics object's window-layer record */
/* create its window by kind (grid, chart, tab control, drawn) */
#define PI_OP_GRAPH_WINDOW             0x601
#define PI_OP_GRAPH_DESTROY            0x602  /* destroy it */
#define PI_OP_GRAPH_DESTROY_2          0x603  /* second step of destroying a graphics object (answers 0) */
#define PI_OP_GRAPH_BORDER             0x604  /* border width of a graphics object */
#define PI_OP_GRAPH_RECT               0x605  /* set a graphics object's rectangle */
#define PI_OP_GRAPH_APPLY              0x606  /* apply its pending change bits */
#define PI_OP_GRAPH_GEOMETRY           0x607  /* position, size and margins of a graphics object */
#define PI_OP_CHARTS_CHANGED           0x608  /* mark every chart of a form for redrawing */
#define PI_OP_FIELD_GRAPH_CREATE       0x700  /* graphics record of a field's frame or group box */
#define PI_OP_FIELD_GRAPH_DESTROY      0x701  /* destroy it */
#define PI_OP_FIELD_ORIGIN             0x702  /* offset of an element's contents in its window */
#define PI_OP_FIELD_PLACE_QUERY        0x703  /* asked before an element's window is placed (answers 0) */
#define PI_OP_FIELD_GRAPH_RECT         0x704  /* set a field graphics record's rectangle */
#define PI_OP_POPUP_MENU               0x800  /* build and track a popup menu at the mouse position */
#define PI_OP_TOOLBAR_CREATE           0x801  /* create a toolbar and hand it back */
#define PI_OP_TOOLBAR_DESTROY          0x802  /* destroy a toolbar and its chained toolbars */
#define PI_OP_TOOLBAR_SET_CURRENT      0x803  /* make a toolbar set current */
#define PI_OP_TOOLBAR_ADD              0x804  /* add a button for a menu item */
#define PI_OP_TOOLBAR_REMOVE           0x805  /* remove a button */
#define PI_OP_TOOLBAR_UPDATE           0x806  /* apply one changed item property to its button */
/* bring every toolbar up to date (end of every synchronisation) */
#define PI_OP_TOOLBAR_IDLE             0x807
#define PI_OP_MENU_DELETE_ITEM         0x808  /* delete a menu item */
#define PI_OP_MENU_DESTROY             0x80B  /* destroy a menu */
#define PI_OP_MENU_INSERT              0x80C  /* insert a menu item (or create a menu) */
#define PI_OP_MENU_TITLE               0x80D  /* a menu title changed (answers 0) */
#define PI_OP_MENUBAR_SET              0x80E  /* make a menu the menu bar (or remove it) */
#define PI_OP_MENU_CHANGE              0x80F  /* change one property of a menu item */
#define PI_OP_TOOLBAR_OPTIONS          0x810  /* store the toolbar option word */
#define PI_OP_TOOLBAR_GET              0x811  /* read a setting of a named toolbar */
#define PI_OP_TOOLBAR_SET              0x812  /* set a setting of a named toolbar */
#define PI_OP_STATUS_TEXT              0x900  /* put a status-line text */
/* paint a status line now (the MS-Windows driver paints the global status line and does nothing for a form) */
#define PI_OP_STATUS_PAINT             0x901
#define PI_OP_STATUS_LAYOUT            0x902  /* lay the status line out again */
/* modal message box; the user's answer arrives later as a key */
#define PI_OP_MSGBOX                   0xA00
#define PI_OP_MSGBOX_END               0xA01  /* end of a message box (answers 0) */
/* asked by form placement and scrolling before they move a window (answers 0) */
#define PI_OP_MSGBOX_QUERY             0xA02
#define PI_OP_MSGBOX_REQUEST           0xA03  /* answers 0 */
#define PI_OP_CARET_RECT               0xB00  /* rectangle of the caret or current item */
#define PI_OP_CARET_DESTROY            0xB01  /* destroy the caret */
/* caret state note; a nonzero answer stops the caret update (answers 0) */
#define PI_OP_CARET_STATE              0xB02
#define PI_OP_CARET_PLACE              0xB03  /* place the caret and the in-place edit state */
#define PI_OP_SPAWN                    0xC00  /* run a command line and wait for the program to end */
#define PI_OP_BELL                     0xC01  /* sound the bell */
#define PI_OP_FILE_BOX                 0xC02  /* open or save file box */
#define PI_OP_DEVICE                   0xC03  /* device requests of the I/O hook (answers 0) */
#define PI_OP_VIDEO                    0xC04  /* video requests other than the bell (answers 0) */
#define PI_OP_UNITS_TO_PIXELS          0xC05  /* convert a length into pixels */
#define PI_OP_WAIT_CURSOR              0xC06  /* hourglass cursor */
#define PI_OP_BUTTON_DEFAULT           0xC07  /* default-button look */
#define PI_OP_WIDGET_ENABLE            0xC08  /* enable or disable a widget's window */
#define PI_OP_CLIENT_ORIGIN            0xC09  /* screen position of the frame's client area */
#define PI_OP_COLOR_NAME_VALID         0xC0B  /* is a text a colour triple or a known colour name */
#define PI_OP_HELP_SHOW                0xC0C  /* show help for a book and topic */
#define PI_OP_C0D                      0xC0D  /* answers 0 */
#define PI_OP_HELP_HOOK                0xC0E  /* fill the help-hook entry */
/* pixel position inside a field, list or grid to row and column */
#define PI_OP_POINT_TO_CELL            0xC10
#define PI_OP_FONT_ENUM                0xC11  /* enumerate fonts through a callback */
#define PI_OP_FONT_NORMALIZE           0xC12  /* complete a font description and its canonical name */
#define PI_OP_WRAP_LINE_BOUNDS         0xC13  /* bounds of the wrapped line holding an offset */
#define PI_OP_WRAP_MOVE_LINES          0xC14  /* offset some lines up or down at the same pixel column */
/* natural size of a widget from its text and font; other arguments answer 0 */
#define PI_OP_NATURAL_SIZE             0xC15
/* does the driver object to ending with the last window (answers 0) */
#define PI_OP_CLOSE_LAST_QUERY         0xC16
#define PI_OP_SYSTEM_ID                0xC17  /* identifies the window system */
#define PI_OP_TOP_FORM                 0xC18  /* the top form before a synchronising pump (answers 0) */
#define PI_OP_CHART_METAFILE           0xC19  /* export a chart to a metafile */
#define PI_OP_HELP_CURSOR              0xC1A  /* context-help cursor */
#define PI_OP_FOLDER_BOX               0xC1B  /* folder chooser */
#define PI_OP_GRID_ROWS                0xD00  /* insert or delete grid rows */
#define PI_OP_GRID_TOP_ROW             0xD01  /* scroll a grid so that a row is at the top */
#define PI_OP_GRID_EDIT                0xD02  /* start in-place editing of the current cell */
#define PI_OP_GRID_CELL_RECT           0xD03  /* screen rectangle of a grid cell */
#define PI_OP_CHART_DRAW               0xE00  /* build or refresh a chart */
#define PI_OP_CHARTS_SUPPORTED         0xE01  /* are charts supported */
#define PI_OP_CHART_PREPARE            0xE02  /* first step of drawing a chart (answers 0) */
/* pen and fill colours of a graphics object; -14 for kinds other than 4 */
#define PI_OP_GRAPH_COLORS             0xF00
#define PI_OP_TABCARD                  0x1000 /* tab-card sub-operations (below) */
#define PI_OP_SPLITTER_PANES           0x1100 /* create a splitter's rows, columns and panes */
#define PI_OP_SPLITTER_RELEASE         0x1101 /* detach the pane windows of a splitter */
#define PI_OP_SPLITTER_CREATE          0x1102 /* create the splitter window object */
#define PI_OP_SPLITTER_DESTROY         0x1103 /* delete the splitter window object */
#define PI_OP_SPLITTER_HIT             0x1106 /* pane row and column at a position */
#define PI_OP_SPLITTER_RELAYOUT        0x1107 /* recalculate the outermost splitter's layout */
#define PI_OP_SPLITTER_SYNC            0x1108 /* compare pane sizes with the stored proportions */
#define PI_OP_SPLITTER_APPLY           0x1109 /* apply the stored proportions */
#define PI_OP_FORM_COLORS_DONE         0x8001 /* a form's colours or fonts were refreshed (answers 0) */
#define PI_OP_HELP_VIEWER              0x8006 /* the help-viewer hook was switched (answers 0) */

/* ---- Table D: notifications the window-system layer sends to the installed driver entry ---- */
#define PI_NOTE_CONTROL_CREATED    0x800E     /* an ActiveX control was created for a widget */
#define PI_NOTE_FORM_PAINT         0xC001     /* before the graphics of a form window are drawn */
#define PI_NOTE_WIDGET_WINDOW      0xC002     /* a native window of a widget or tab control was created */
#define PI_NOTE_FORM_WINDOW        0xC003     /* a form window was created */
#define PI_NOTE_LABEL_WINDOW       0xC004     /* a label window was created */
#define PI_NOTE_SHUTDOWN           0xC005     /* the MS-Windows layer shuts down */
#define PI_NOTE_CHART_SHOWN        0xC006     /* a chart window was built or drawn */
#define PI_NOTE_GRAPH_DESTROYED    0xC007     /* a graphics record's window is being destroyed */
#define PI_NOTE_FILES_DROPPED      0xC009     /* files were dropped on the frame window */
/* should a widget draw greyed (nonzero: grey text and brush) */
#define PI_NOTE_GREY_QUERY         0xC00A
/* icon for a form window (0: the form's own icon, else the default) */
#define PI_NOTE_ICON_QUERY         0xC00B
#define PI_NOTE_CHART_WINDOW       0xC00C     /* a chart window was created */
#define PI_NOTE_GRID_WINDOW        0xC00F     /* a grid control was created */
/* asks for the splash picture's name; wc_driver answers with the configured name */
#define PI_NOTE_SPLASH_NAME        0xC010

/* The driver entry. The argument is pointer-sized: notifications carry window handles in it. */
typedef int (*PiDriverProc)(int operation, intptr_t argument, void *data);

/* PI_OP_SYSTEM_ID answers of the known drivers */
#define PI_SYSTEM_MSWINDOWS 3
#define PI_SYSTEM_RECORDING 99

/* ---- Records ---- */

/* PI_OP_START: the caller's argument count and vector. The driver may point either word at
 * its own replacement (its options removed); sm_pi_setup copies both back to its caller. */
typedef struct PiStartRecord {
    int *argc;
    char ***argv;
} PiStartRecord;

/* PI_OP_DEVICE: the I/O hook's own argument and data, for codes 0-3 and 6 */
typedef struct PiDevicePair {
    intptr_t argument;
    void *data;
} PiDevicePair;

/* PI_OP_ALIAS_NEXT fills one entry; the value belongs to the driver until PI_OP_ALIAS_FREE.
 * The caller sets section to the handle PI_OP_ALIAS_OPEN gave before asking; PI_OP_ALIAS_CLOSE
 * takes the place that holds the handle and nulls it. */
typedef struct PiAliasEntry {
    const char *name;
    char *value;
    void *section;
} PiAliasEntry;

/* Sections of PI_OP_ALIAS_OPEN */
#define PI_ALIAS_COLOURS 0
#define PI_ALIAS_FONTS 1
#define PI_ALIAS_DDE 2

/* PI_OP_KEY_NAMES...: the driver stores a pointer to its rows in the data word and answers
 * their count. The first six bytes are the key text and the sort key (NUL padded). The row is
 * laid out as the screen manager's key translations, so the rows are used where they lie. */
typedef struct PiKeyRow {
    char key_text[6];
    char spare[2];
    int logical_key;
    const char *label; /* null when the key has no label */
} PiKeyRow;

/* PI_OP_HELP_SHOW */
typedef struct PiHelpRequest {
    const char *directory;
    const char *book;
    const char *topic;
} PiHelpRequest;

/* Units of PI_OP_UNITS_TO_PIXELS and of the measuring-unit table */
#define PI_UNIT_PIXELS 1
#define PI_UNIT_CHARACTERS 2
#define PI_UNIT_CELLS 3
#define PI_UNIT_INCHES 4
#define PI_UNIT_MILLIMETRES 5
#define PI_UNIT_DEFAULT PI_UNIT_CELLS

/* PI_OP_UNITS_TO_PIXELS (argument: 1 vertical, 0 horizontal): a length in a unit, measured on
 * a form (null: the default font) for a widget or a label record (either may be null). The
 * driver answers 0 and fills the pixels, or answers a failure. */
typedef struct PiUnitRequest {
    void *form;
    void *widget;
    void *label;
    float value;
    int32_t unit; /* PI_UNIT_... */
    int32_t pixels;
} PiUnitRequest;

/* Pair record: a presentation record and two 16-bit values (x and y, or width and height)
 * that the operation reads or writes. */
typedef struct PiPairRecord {
    void *object;
    int16_t x;
    int16_t y;
} PiPairRecord;

/* PI_OP_DISPLAY_SIZE: two 32-bit values (-1, -1 without a frame client area) */
typedef struct PiDisplaySize {
    int32_t width;
    int32_t height;
} PiDisplaySize;

/* PI_OP_DISPLAY_ORIGIN, PI_OP_DEFAULT_CHAR_SIZE: two 16-bit values */
typedef struct PiShortPair {
    int16_t x;
    int16_t y;
} PiShortPair;

/* PI_OP_FORM_SCROLL_TO */
typedef struct PiScrollTo {
    void *form;
    int32_t x;
    int32_t y;
} PiScrollTo;

/* PI_OP_FIELD_COMPUTE_SIZE: the widget's size from its font, text and kind (the argument) */
typedef struct PiSizeRecord {
    void *object;
    int32_t width;  /* pixels, written */
    int32_t height; /* pixels, written */
} PiSizeRecord;

/* PI_OP_FORM_FIT_SIZE: a requested outer size, fitted into the display area */
typedef struct PiFitRecord {
    void *form;
    int32_t x, y;          /* requested origin, written back fitted */
    int32_t width, height; /* requested size, written back fitted */
} PiFitRecord;

/* PI_CTL_PROP_CHANGED_KIND: the object whose attribute (the argument) changed, and its kind */
typedef struct PiKindObject {
    int32_t kind; /* SmObjKind: 0 screen, 2 widget, 3 display label, 4 box */
    void *object;
} PiKindObject;

/* PI_CTL_WIDGET_EXTENT and PI_CTL_WIDGET_MOVE: rows and columns are 1-based grid cells */
typedef struct PiWidgetGeometry {
    int16_t object_class;
    void *object;
    int16_t first_row, first_column;
    int16_t last_row, last_column; /* written by PI_CTL_WIDGET_EXTENT */
    int32_t status;
} PiWidgetGeometry;

/* PI_OP_GRAPH_GEOMETRY, PI_OP_FIELD_PLACE_QUERY: position, size and margins in pixels */
typedef struct PiGeometryRecord {
    void *object;
    int32_t x, y, width, height;
    int32_t margin_left, margin_top, margin_right, margin_bottom;
} PiGeometryRecord;

/* PI_OP_POINT_TO_CELL: how many character cells (or grid columns) and rows of an object fit
   into a pixel width and height; the driver writes columns and rows, 0 when it cannot tell.
   The reference kind says what the object is: a widget's first PiObject, a PiLabel or the
   PiGraph of an area. */
#define PI_FIT_WIDGET 2
#define PI_FIT_LABEL 3
#define PI_FIT_AREA 4
typedef struct PiCellFitRecord {
    void *object;
    int32_t width, height;
    int32_t columns, rows;
    int32_t reference_kind; /* PI_FIT_... */
} PiCellFitRecord;

/* PI_OP_GRAPH_RECT, PI_OP_FIELD_GRAPH_RECT, PI_OP_GRID_CELL_RECT, PI_OP_CLIENT_ORIGIN */
/* (PI_OP_GRAPH_RECT, PI_OP_FIELD_GRAPH_RECT: right and bottom are the first pixel after it) */
typedef struct PiRectRecord {
    void *object;
    int32_t left, top, right, bottom;
} PiRectRecord;

/* PI_OP_GRAPH_COLORS: a box's or line's colours as the display shows them, each channel a
   16-bit value (the 8-bit value times 256) */
typedef struct PiGraphColorsRecord {
    void *object; /* the box or line (object kind 4) */
    uint16_t fill[3];
    uint16_t pen[3];
} PiGraphColorsRecord;

/* PI_OP_CARET_PLACE (argument: the widget kind of the current field's object) */
#define PI_CARET_PLACE_ONE_WINDOW 0x3     /* the field's one window shows every occurrence */
#define PI_CARET_PLACE_BUTTON_DOWN 0x4    /* a mouse button is down */
#define PI_CARET_PLACE_SHOW_CHANGE 0x8    /* a show/hide change came with this placement */
#define PI_CARET_PLACE_SHOWN 0x10
#define PI_CARET_PLACE_INSERT_CHANGE 0x20 /* an insert-mode change came with it */
#define PI_CARET_PLACE_INSERT 0x40
typedef struct PiCaretPlacement {
    int32_t flags;
    void *object;        /* PiObject: of the array when one window shows every occurrence */
    int32_t occurrence;  /* lists: the current occurrence; else 0 */
    int32_t offset;      /* cursor offset in the field (+1 right-justified in insert mode) */
    int32_t wrap_offset; /* word-wrapped lists: the offset in the wrapped text; else 0 */
} PiCaretPlacement;

/* PI_OP_CARET_RECT */
typedef struct PiCaretRecord {
    void *object;
    int32_t occurrence;
    int32_t x, y, width, height;
    int32_t flags;
} PiCaretRecord;

/* Selection record of the clipboard and selection operations (0x200-0x20A). The text of
 * PI_OP_PASTE_GET and PI_OP_DROP_GET belongs to the driver until the matching free. */
typedef struct PiSelectionRecord {
    void *object;
    int32_t occurrence;
    int32_t start, end; /* character offsets, end exclusive */
    char *text;
    int32_t length;
} PiSelectionRecord;

/* PiEditState: the record of the editing operations 0x200-0x205, 0x209 and 0x20A, zeroed
 * before use. PI_OP_SELECTION_GET fills the selection (answer bit 0: there is one);
 * PI_OP_SELECTION_SET sets it from the same words; PI_OP_PASTE_GET and PI_OP_DROP_GET fill the
 * text and the separators, which belong to the driver until PI_OP_SELECTION_FREE or
 * PI_OP_DROP_FREE. Occurrences are 0-based. */
#define PI_EDIT_ONE_WINDOW 0x1  /* the field's array is shown in one window (not a grid column) */
#define PI_EDIT_SELECTION 0x2   /* the control holds a selection */
#define PI_EDIT_SELECT_ALL 0x4  /* a select-all request */
#define PI_EDIT_AS_ELEMENT 0x8  /* a multi-line text that does not wrap, selected as one element */
#define PI_EDIT_WRAPPED 0x10    /* the selection is kept as offsets into a word-wrapped text */
typedef struct PiEditState {
    int32_t flags;
    void *object;          /* PiObject of the element, or of the array's first element */
    char *text;            /* pasted or dropped text */
    char separators[8];    /* at most 7 characters that split the text into lines */
    int32_t start_occurrence, start_offset;
    int32_t end_occurrence, end_offset; /* end exclusive */
    int32_t deletion_occurrence, deletion_offset;
    int32_t wrap_start, wrap_end;
} PiEditState;

/* PI_OP_TIMER and PI_OP_TIMER_PENDING: the timer word */
typedef struct PiTimerWord {
    intptr_t id; /* the driver's timer, 0 when none runs */
} PiTimerWord;

/* PI_OP_STATUS_TEXT (argument 1 a form's line, 0 the global one): the form, null for the
 * global line, and the status range: its first two words are the first position that changed
 * and the number of positions changed, the third the snapshot of the line, read with the
 * layer's qi_status_ accessors. A driver that answers 0 has shown the change; the layer then
 * clears both words. */
typedef struct PiStatusTextRequest {
    void *form;
    void *status;
} PiStatusTextRequest;

/* PI_CTL_TOOLBAR_GET / _SET and PI_OP_TOOLBAR_GET / _SET (the setting code is the argument) */
typedef struct PiToolbarSetting {
    const char *toolbar;
    intptr_t value; /* in for _SET, out for _GET */
} PiToolbarSetting;

/* PI_CTL_TABCARD and PI_OP_TABCARD (the sub-code is the argument) */
typedef struct PiTabCardRecord {
    int32_t tab_index;
    void *card;
} PiTabCardRecord;

/* Operations of the menus and toolbars (0x800-0x812). Items are shown under the identifier
 * 1000 plus the item record's index; the driver reads their properties and builds submenus and
 * toolbars through the layer's callbacks. */
typedef struct PiMenuOp {
    void *item;             /* the item record, null for a whole menu */
    void *link;             /* of the item's submenu (menus) or of the tree's top (toolbars) */
    int32_t position;       /* among the shown items of the menu, or the toolbar entries */
    int32_t non_separators; /* toolbar: entries before the item that are no separators */
    int32_t last_separator; /* toolbar: position of the last separator before it, -2 none */
    int32_t separators;     /* toolbar: separators directly before it */
    int32_t property;       /* the changed property (0x806, 0x80D, 0x80F) */
    void *form;             /* owning form when a tree's top menu is created, else null */
    void *target;           /* driver menu or toolbar; null: create a new top menu */
} PiMenuOp;

/* PI_OP_TOOLBAR_SET_CURRENT and PI_OP_MENUBAR_SET: a form (null: the frame) and a driver
 * toolbar or menu (null: none) */
typedef struct PiMenuBarSet {
    void *form;
    void *target;
} PiMenuBarSet;

/* PI_CTL_MSGBOX. The runtime's messages fill kind 0 with their window type
 * letter, title and text; sm_message_box fills kind 1 with its style and buttons. Every field
 * not filled is zero. The texts belong to the caller and are valid only during the request. */
typedef struct PiMessageBoxButton {
    int in_use;       /* 1 when the button is shown */
    int code_char;    /* '0' plus the button code */
    int mnemonic_pos; /* position in the label after the "&", label length + 1 without one */
    char label[32];
} PiMessageBoxButton;

typedef struct PiMessageBoxRecord {
    int kind;          /* 0 a message of the runtime, 1 sm_message_box */
    int type_letter;   /* window type letter of a message ('e' for quiet messages, ')' titled) */
    const char *title; /* null for the default title */
    const char *text;  /* lines separated by "\n" or a blank */
    const char *extra; /* sm_message_box's fourth argument */
    int style;
    int default_button;
    int system_modal;
    int icon;
    PiMessageBoxButton buttons[5];
} PiMessageBoxRecord;

/* PI_OP_MSGBOX (argument: the kind below): the dialog the layer prepared from a
 * PiMessageBoxRecord. Texts are the layer's own copies, passed through display character
 * table 1, valid until PI_OP_MSGBOX_END. The driver shows the dialog modally and queues the
 * answer as a key: '0' plus the chosen button's answer for own buttons. */
#define PI_MSGDLG_PLAIN 1
#define PI_MSGDLG_ERROR 2
#define PI_MSGDLG_INFORMATION 3
#define PI_MSGDLG_WARNING 4
#define PI_MSGDLG_QUESTION 5
#define PI_MSGDLG_T 6        /* kind letter 't' */
#define PI_MSGDLG_DETAILS 9  /* the text ends in a part in parentheses, given as the extra text */
#define PI_MSGDLG_SHOWN 10   /* the driver shows it */
typedef struct PiMsgDialogButton {
    int32_t in_use;       /* nonzero when shown; the first unused entry ends the list */
    int32_t answer;       /* '0' plus the button code: the key queued when it is chosen */
    int32_t mnemonic_pos; /* as in PiMessageBoxButton */
    char *label;          /* null when the button has none */
} PiMsgDialogButton;

typedef struct PiMsgDialog {
    int32_t own_buttons; /* 0 a standard message box, 1 a dialog with the caller's buttons */
    int32_t kind;        /* PI_MSGDLG_; 0 when no dialog waits */
    char *text;          /* never null while a dialog waits */
    char *title;         /* never null while a dialog waits; empty: the default caption */
    int32_t style;       /* own buttons: the message-box style bits */
    char *extra;         /* the details of kind 9, or the caller's extra text; null when none */
    int32_t default_button; /* own buttons: index of the default button */
    int32_t system_modal;   /* own buttons */
    PiMsgDialogButton buttons[5];
} PiMsgDialog;

/* PI_CTL_STATUS_TEXT: the object (a widget, display text or box) and the grid range it covers;
 * the layer writes " (x,y) WxH " or " (x,y) (x2,y2) " into the text, always terminated. Other
 * objects leave the text as it is. */
typedef struct PiStatusReadout {
    void *object;
    char text[256];
    int32_t first_column, last_column, first_row, last_row;
} PiStatusReadout;

/* PiOptions: filled by PI_OP_OPTIONS at start-up */
#define PI_OPT_FORM_STATUS_LINE 0x1 /* every form has its own status line */
#define PI_OPT_FORM_MENU_BAR 0x2    /* every form has its own menu bar */
#define PI_OPT_STACKED_DIALOGS 0x4  /* stacked windows open as dialogs */
#define PI_OPT_HIDE_HIDDEN 0x8      /* hide hidden windows: only then does PI_CTL_FORM_HIDE act */
typedef struct PiOptions {
    uint32_t flags;
    int32_t move_threshold;       /* pixels a window must move before a move counts */
    const char *editor_help_path; /* slashes, not backslashes */
    intptr_t spare;
} PiOptions;

/* The driver's own slots in the presentation globals */
void pi_set_driver(PiDriverProc driver);
PiDriverProc pi_get_driver(void);
void pi_set_driver_state(void *state);
void *pi_get_driver_state(void);

/* Starts the presentation layer on the installed driver: 0, -1 without a driver (nothing is
 * installed then), or the driver's failure of PI_OP_START. */
int sm_pi_setup(int *argc, char ***argv);
/* A grid position of the current screen in pixels: 0, or -1 (outputs untouched) without a
 * form, for a negative position, or beyond the screen's column or line count. */
int sm_translatecoords(int column, int row, int *x, int *y);

#ifdef __cplusplus
} /* extern "C" */

/* The numbers are fixed: drivers built apart from this program rely on them. */
static_assert(PI_CTL_SYNC == 513 && PI_CTL_LOAD_KEY_TABLES == 518 && PI_CTL_QUIT == 512);
static_assert(PI_CTL_DEFAULT_UNIT == 515 && PI_CTL_MSGBOX == 1536 && PI_CTL_TABCARD == 5376);
static_assert(PI_CTL_IS_LIST_PACKET == 4614 && PI_CTL_WIDGET_EXTENT == 5121);
static_assert(PI_OP_START == 0 && PI_OP_EVENTS == 0x100 && PI_OP_TIMER == 0x101);
static_assert(PI_OP_FORM_CREATE == 0x300 && PI_OP_FIELD_CREATE == 0x400 && PI_OP_MENU_INSERT == 0x80C);
static_assert(PI_OP_SPAWN == 0xC00 && PI_OP_DEVICE == 0xC03 && PI_OP_SYSTEM_ID == 0xC17);
static_assert(PI_OP_TABCARD == 0x1000 && PI_OP_SPLITTER_APPLY == 0x1109 && PI_OP_HELP_VIEWER == 0x8006);
static_assert(PI_NOTE_CONTROL_CREATED == 0x800E && PI_NOTE_FORM_PAINT == 0xC001);
static_assert(PI_NOTE_SPLASH_NAME == 0xC010);
static_assert(sizeof(PiKeyRow) == (sizeof(void *) == 4 ? 16 : 24), "16-byte rows on 32-bit hosts");
static_assert(sizeof(PiPairRecord) == 2 * sizeof(void *), "a pointer and two 16-bit values");
static_assert(sizeof(PiDevicePair) == 2 * sizeof(void *));
static_assert(sizeof(PiStartRecord) == 2 * sizeof(void *));
#endif

#endif
