// The records of a loaded screen: the screen itself and the objects hanging from it (widgets
// with their on-screen elements, groups, display texts, boxes, table views, synchronised-array
// groups), and the extension records every object carries.
//
// Every object begins with the same head {kind, extension chain, owner}, so code that is handed
// an object of unknown kind reads its head first (obj_head). Records are plain: no
// constructors, zero-filled when made (obj_new), so a zeroed record is a valid empty one.
//
// Ownership: a screen owns its element table, group table, name index, control-string table
// and every object on it; every object owns its extension chain. screen_free (obj_model.h)
// releases all of it. `name` is null or an owned copy made with sm_strdup; `manager_words[2]`
// holds an owned copy exactly when `manager_word_owned` is set (a script stored a text there),
// and whoever frees the screen frees that copy (sm_pset_screen_release).
#pragma once

#include <cstdint>

#include "screen/stores/scroll_store.h"

struct SmScreen;
struct SmWidget;
struct SmGroup;
struct ScrollRecord;
using SyncGroup = struct SmGroup;

// Object kind codes, the first word of every object record.
enum SmObjKind : int {
    SM_OBJ_SCREEN = 0,
    SM_OBJ_GROUP = 1,
    SM_OBJ_WIDGET = 2,
    SM_OBJ_LABEL = 3,
    SM_OBJ_AREA = 4,
    SM_OBJ_TABLE_VIEW = 6,
    SM_OBJ_WIDGET_LIKE = 7,
    SM_OBJ_SYNC_GROUP = 8,
    SM_OBJ_REPORT = 9,
    SM_OBJ_APPLICATION = 10,
    SM_OBJ_LISTING = 12,
    // Objects of outside component systems, whose records their bridges own (their header is
    // an SmObjHead, owner null): a COM dispatch wrapper, a COM object, an object of a system
    // nothing registers, a Java object or enterprise bean.
    SM_OBJ_COM_DISPATCH = 13,
    SM_OBJ_COM_OBJECT = 14,
    SM_OBJ_FOREIGN = 15,
    SM_OBJ_JAVA = 16,
    SM_OBJ_SPLIT_FRAME = 17,
    SM_OBJ_SPLIT_PANE = 18,
};

// One extension record: a typed block linked into an object's chain. The payload follows the
// head; its size is fixed by the type.
struct ExtRecord {
    std::uint16_t type;
    std::uint16_t spare;
    ExtRecord *next;
};

struct SmObjHead {
    int kind;        // SmObjKind
    ExtRecord *ext;  // first extension record, null when none
    SmScreen *owner; // screen holding the object; a screen points to itself
};

// Screen flags
enum : std::uint32_t {
    SCR_BASE_FORM = 0x1,
    SCR_HAS_QEL_MENU = 0x2,
    SCR_MENU_WINDOW = 0x4,
    SCR_SIBLING = 0x10,
    SCR_ACTIVE = 0x40,
    SCR_NO_GROUP_INDICATORS = 0x80,
    SCR_NEWLY_OPENED = 0x100,
    SCR_ENTERED = 0x200,
    SCR_HIDDEN = 0x800,
    SCR_LDB = 0x2000,
    SCR_LDB_ACTIVE = 0x4000,
    SCR_EDITING = 0x8000,
    SCR_NOT_RESIZEABLE = 0x10000,
    SCR_DIALOG = 0x20000,
    SCR_NO_TITLE_BAR = 0x40000,
    SCR_LDB_READ_ONLY = 0x80000,
    SCR_WIDGETS_MARKED = 0x100000,
    SCR_REDRAW_ALL = 0x200000,
    SCR_RECOMPUTE_CURSOR = 0x400000,
    SCR_IN_ENTRY_EXIT = 0x1000000,
    SCR_OPENING = 0x2000000,
    SCR_COLOURED_AREAS = 0x4000000, // some shown box has a background of its own
    SCR_SYSTEM_WINDOW = 0x8000000,
    SCR_REPORT_FILE = 0x10000000,
    SCR_HAS_TAB_DECKS = 0x20000000,
    // The only bits a screen file stores.
    SCR_STORED_FLAGS = 0x2000 | 0x10000 | 0x20000 | 0x40000 | 0x80000,
};

struct SmElement;

struct SmScreen {
    SmObjHead head; // kind 0, owner = itself
    char *name;     // screen name under which it was opened, null when built without one
    // viewport: first and last visible row and column of the screen
    unsigned char view_first_row, view_first_col, view_last_row, view_last_col;
    unsigned char rows, cols;             // size of the screen, 1 to 254 each
    unsigned char cursor_row, cursor_col; // cursor position on the screen
    short display_row_offset;             // display row of the viewport's first row
    short display_col_offset;             // display column of the viewport's first column
    int element_count;                    // number of field numbers
    int group_count;                      // one more than the number of groups (slot 0 unused)
    SmElement **elements;                 // element_count entries, by field number - 1
    SmGroup **groups;                     // group_count entries, by group number (slot 0 null)
    SmElement *current_element;           // element holding the cursor, null when none
    SmGroup *current_group;               // group being worked on, null when none
    std::uint32_t flags;                  // SCR_ bits
    unsigned char style;                  // style byte; 0x80 a bordered window
    unsigned int default_attr;            // default display attribute
    unsigned int border_attr;             // border display attribute
    int name_index_count;                 // -1 no index (linear search), 0 no named widget
    void *name_index;                     // owned {widget, name} pairs sorted by name
    void *ctrl_strings;                   // owned control-string table of record 32
    // Three pointer words: [1] the script module, [0] and [2] kept by the screen manager;
    // [2] is the word that sm_pset code 512 stores and sm_pinquire hands back.
    void *manager_words[3];
    bool manager_word_owned; // manager_words[2] is a runtime-owned copy of a script's text
    int window_id;           // unique to this opening of the screen
    int window_group_id;     // window group the window belongs to
    SmScreen *below, *above; // window-stack links
    int current_field;       // current field number, 0 when none
    int current_group_no;    // current group number, 0 when none
    long manager_more[4];    // kept by the screen manager and the presentation interface
    struct SmLabel *labels;  // display texts in screen-position order
    struct SmArea *areas;    // boxes in screen-position order
    int default_button_field, default_button_occ; // edit 13, 0 when none
    int cancel_button_field, cancel_button_occ;   // edit 21, 0 when none
    unsigned char pi_reset;  // 1: presentation flags are cleared after loading and before saving
    // 1: the report writer takes out an empty first line and column when it builds the screen's
    // report structure, and clears this (byte 15 of the screen record).
    unsigned char report_trim;
    unsigned char other_bytes[15];
    SmWidget *pi_last_widget; // widget last handled by the presentation interface
    int other_word;
    struct SmArea *current_grid; // grid of the last grid entry, null after grid exit
    int current_grid_row;        // occurrence of the last grid-row entry, 0 after row exit
    struct TabCard *current_card; // card of the last card entry, null when the cursor left cards
    // The push button that took the default button's look away (field number of the element
    // that showed it, and that occurrence), to be given back at the next field entry; 0 none.
    int tracked_button_field, tracked_button_occ;
};

// Widget extension-mask bits of the hidden state, stored in the screen file.
enum : std::uint16_t {
    WIDGET_HIDDEN = 0x8000,
    WIDGET_HIDDEN_SECOND = 0x4000,
    WIDGET_HIDDEN_MASK = 0xc000,
};

// Widget types that this subsystem tests.
enum : unsigned char {
    WT_FIELD = 0,
    WT_DYNAMIC_LABEL = 1,
    WT_SINGLE_LINE_TEXT = 2,
    WT_MULTILINE_TEXT = 3,
    WT_PUSH_BUTTON = 4,
    WT_TOGGLE_BUTTON = 5,
    WT_RADIO_BUTTON = 6,
    WT_CHECK_BOX = 7,
    WT_OPTION_MENU = 8,
    WT_LIST_BOX = 9,
    WT_HORIZONTAL_SCALE = 10,
    WT_VERTICAL_SCALE = 11,
    WT_COMBO_BOX = 12,
    WT_TAB_CARD = 15,
    WT_ACTIVEX = 20,
    WT_NO_POSITION = 21,
};

struct SmWidget {
    SmObjHead head;          // kind 2
    SmElement *first;        // elements, contiguous, element_count of them
    std::uint16_t ext_mask;  // bit (type - 256) per attached extension 256+; hidden state
    unsigned char length;    // on-screen length of each element
    unsigned char element_count;
    unsigned char type;      // widget type
    unsigned char spare[3];
    int ldb_binding[2];      // local-data-block binding, 0 when unbound
    std::uint16_t state;     // redraw marks and states kept by the screen manager
    int further_word;
    ScrollRecord *scroll;    // extension 257 of a scrolling array, else null
    void *manager_ptrs[2];   // [1] is owned and freed with the widget
    int last_word;
    // Cursor offset inside the field, relative to the start of the on-screen window of a
    // shifted field; kept by cursor motion, read when the display places the cursor.
    short cursor_offset;
    // The occurrence a list selection of the window system extends from (0 none).
    int selection_anchor;
};

struct SmElement {
    unsigned char row, col; // position on the screen, 0-based
    unsigned char spare[2];
    unsigned int attr;      // colour attribute: the stored colour, then the computed one
    char *data;             // owned, widget data length, blank-filled, not terminated
    unsigned char bits[4];  // character class and field bits
    int field_no;           // 1-based index in the screen's element table
    unsigned int base_attr; // display attribute stored for the element
    int spare_word;
    SmWidget *widget;
    // Display marks kept by the screen manager: 0x80 attribute overlays (display texts of kind
    // 3) lie over the element and go when it is drawn again.
    unsigned char display_marks;
    // The attribute a field attribute change put on the occurrence shown (0 none); it travels
    // with the occurrence when the array scrolls.
    unsigned int run_attr;
    unsigned int drawn_attr; // what the element was last drawn with (see sm_elem_draw)
};

struct SmLabel {
    SmObjHead head; // kind 3
    SmLabel *next;
    unsigned char flags; // non-zero: not saved, skipped by walks
    unsigned char row, col, length;
    char *text;          // owned, length bytes
    unsigned int attr;
    unsigned char kind;  // 0 display text, 4 background rectangle (sm_bkrect), 3 and 5 overlays
};

// Area flags
enum : std::uint32_t {
    AREA_UNSAVED = 0x1,
    AREA_VLINE = 0x8,
    AREA_BOX = 0x10,
    AREA_LAYOUT = 0x20,
    AREA_GRID = 0x40,
    AREA_CHART = 0x80,
    AREA_TAB_DECK = 0x100,
    AREA_HIDDEN = 0x8000,
    AREA_HIDDEN_SECOND = 0x4000,
};

struct SmArea {
    SmObjHead head; // kind 4
    SmArea *next;
    std::uint32_t flags;
    unsigned char style; // area style code 1 to 9
    unsigned char first_row, first_col, last_row, last_col;
    unsigned int attr;
};

// Group flags
enum : unsigned char {
    GP_SINGLE_BIT = 0x1,
    GP_BOX_BIT = 0x4,
    GP_AUTOTAB_BIT = 0x8,
    GP_ZERO_OR_ONE_BIT = 0x10,
    GP_VALIDATED_BIT = 0x20,
    GP_MODIFIED_BIT = 0x40,
    GP_MARK_BIT = 0x80,
};

// Groups (kind 1) and synchronised-array groups (kind 8) share this layout.
struct SmGroup {
    SmObjHead head;
    int first_index;  // 0-based element-table index of the first member element
    int last_index;   // 0-based element-table index of the last member element
    int number;       // slot in the group table
    unsigned char flags;
    int member_count;
    int total_occurrences;
    SmGroup *next;              // synchronised-array groups: the next group of the screen
    ScrollRecord *first_member; // synchronised-array groups: first member's scroll record
    int sync_words[4];          // kept by the scrolling code
};

struct SmTableView {
    SmObjHead head; // kind 6; edit record 1 holds the name
    SmTableView *next;
    SmWidget *first_member;
};

// Extension types
enum : std::uint16_t {
    EXT_PRESENTATION = 4,
    EXT_MENU_SCRIPTS = 9,
    EXT_GRID = 14,
    EXT_CHART = 15,
    EXT_SYNC_GROUPS = 16,
    EXT_REPORT = 17,
    EXT_MENU_POPUP = 18,
    EXT_KEPT_RECORDS = 19,
    EXT_TAB_DECK = 20,
    EXT_CALLBACKS = 21,
    EXT_TAB_CARD = 22,
    EXT_SPLIT_PLACE = 23,
    EXT_OPROP = 25,
    EXT_FONT = 26,
    EXT_JAVA_PEER = 27,
    EXT_SHIFT = 256,
    EXT_SCROLL = 257,
    EXT_GROUP_MEMBER = 258,
    EXT_EDITS = 259,
    EXT_TABLE_VIEW = 261,
    EXT_ITEM_LIST = 262,
    EXT_GRID_COLUMN = 263,
    EXT_LISTBOX_STYLE = 264,
    EXT_CARD_MEMBER = 266,
};

// Extension 23: where the splitter code placed an object; four words copied with the object.
struct SplitPlacement {
    ExtRecord ext;
    int words[4];
};

// Extension 256: the shift record of a shifting field.
struct ShiftRecord {
    ExtRecord ext;
    unsigned char shift_length; // buffer length of each element
    unsigned char offset;       // current shift offset
    unsigned char increment;    // also the indicator switch: 0 shows no shift indicators
    unsigned char flags; // 0x1 horizontal scroll bar
    unsigned char thumb; // thumb of that bar, 255 none
    // One per element; the record is sized for the element count. 0x10/0x20 the cell left/right
    // of the element may take a marker, 0x1/0x2 more-left/more-right is shown there.
    unsigned char indicator[1];
};

// Extension 257: the scroll record of a scrolling array. The store part (ring of the
// synchronised group, store function and data, counts, first occurrence shown, maximum, the
// first element's attribute bytes, scroll flags) is what the scrolling stores keep.
struct ScrollRecord {
    ExtRecord ext;
    ScrollStoreRecord store;
    SyncGroup *sync; // null when none
    SmWidget *widget;
    int further_word;
    unsigned char increment; // occurrences moved per scroll step
    unsigned char thumb;     // thumb of the bar beside the array, 255 none
    // One per on-screen column of the field: 0x10/0x20 the cell above the first/below the last
    // element may take a marker, 0x1/0x2 more-above/more-below is shown there.
    unsigned char column_marks[256];
    unsigned char per_element[1]; // element count + 52 bytes; the record is sized for them
};

// Extension 258: group membership of a widget.
struct GroupMember {
    ExtRecord ext;
    SmGroup *group;
    int words[2];
    int occurrences; // the member's occurrence count
};

// Extension 261 on a screen: head of its table-view list.
struct TableViewList {
    ExtRecord ext;
    SmTableView *first;
};

// Extension 261 on a widget: its table view and the next member widget.
struct TableViewMember {
    ExtRecord ext;
    SmTableView *view;
    SmWidget *next_member;
};

// Extension 16 on a screen: head of its synchronised-array groups.
struct SyncGroupList {
    ExtRecord ext;
    SyncGroup *first;
};

// The compound-widget records this subsystem reads; the grid and tab-deck code fills them.
// Extension 263: a widget that is a grid column.
struct GridColumnMember {
    ExtRecord ext;
    SmArea *grid;
    int first_cell_col; // first and last character column of the column's cells
    int last_cell_col;
    int order;          // place in the grid's column order (0: after the numbered ones)
    int start;          // layout: first character inside the grid, and width (0: hidden)
    int width;
};

struct TabCard;
// Extension 20 on a box: a tab deck.
struct TabDeck {
    ExtRecord ext;
    std::uint32_t flags; // 0x1 tabs concealed
    SmWidget **cards;    // owned by the tab-deck code
    int card_count;
    int current;         // index of the current card
    SmArea *area;        // the deck's box
    // Card processing (kept by the tab-card code); each an index + 1, 0 for none.
    int previous_card;   // the card that was current before the last switch
    int exposed_card;    // the card whose expose function ran last; its hide function is due
    int entered_card;    // the card whose entry function ran last; its exit function is due
};

// Extension 22 on a tab-card widget.
struct TabCard {
    ExtRecord ext;
    TabDeck *deck;
    void *members; // kept by the tab-deck code
    std::uint32_t flags;
    SmWidget *widget; // the card widget
    int tab_position; // the tab's index among the shown tabs + 1; 0 while its tab is not shown
};

// Extension 266: the card an object lies on.
struct CardMember {
    ExtRecord ext;
    TabCard *card;
};

// An object listing (kind 12): ids of the objects inside a container, handed out in turn.
struct ObjListing {
    SmObjHead head; // kind 12, owner = the screen walked
    SmScreen *screen;
    void *container;
    int *ids;
    int count;
    int next_index;
};
