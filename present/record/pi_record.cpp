// The recording driver (see pi_record.h).
#include "present/record/pi_record.h"

#include "present/objects/pi_array.h"
#include "present/core/pi_ext.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"

#include "present/input/pi_inq.h"
#include "present/menus/pi_menu.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_timer.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

namespace {

// Plays the window system for the presentation layer without drawing anything. pi_record_driver
// receives each operation, writes it to the log as one line of text, and answers it from a handler
// set for that operation, else from a fixed result, else from the built-in behaviour in act. The
// state sits in one Recorder reached through rec(): sizes and positions in cells, a clock that
// moves only on request, and a script of events that the event pump runs one at a time.
// pi_record_install starts from an empty Recorder, so scripts, models and overrides must be set
// after it.
struct OpName {
    int code;
    const char *name;
};
// Searched from the top by pi_record_op_name; a code with no row is logged as hexadecimal, 31 as
// 0x1F. The text begins the log line, so changing a name here changes recorded logs.
constexpr OpName kOpNames[] = {
    {PI_OP_START, "PI_OP_START"},
    {PI_OP_QUIT, "PI_OP_QUIT"},
    {PI_OP_MOUSE_START, "PI_OP_MOUSE_START"},
    {PI_OP_MOUSE_STOP, "PI_OP_MOUSE_STOP"},
    {PI_OP_ALIAS_OPEN, "PI_OP_ALIAS_OPEN"},
    {PI_OP_ALIAS_NEXT, "PI_OP_ALIAS_NEXT"},
    {PI_OP_ALIAS_FREE, "PI_OP_ALIAS_FREE"},
    {PI_OP_ALIAS_CLOSE, "PI_OP_ALIAS_CLOSE"},
    {PI_OP_BASIC_COLORS, "PI_OP_BASIC_COLORS"},
    {PI_OP_DEFAULT_FONT, "PI_OP_DEFAULT_FONT"},
    {PI_OP_OPTIONS, "PI_OP_OPTIONS"},
    {PI_OP_DEFAULT_CHAR_SIZE, "PI_OP_DEFAULT_CHAR_SIZE"},
    {PI_OP_BASIC_RGB16, "PI_OP_BASIC_RGB16"},
    {PI_OP_KEY_NAMES, "PI_OP_KEY_NAMES"},
    {PI_OP_KEY_NAMES_WORDWRAP, "PI_OP_KEY_NAMES_WORDWRAP"},
    {PI_OP_KEY_NAMES_OPTIONMENU, "PI_OP_KEY_NAMES_OPTIONMENU"},
    {PI_OP_TOOLTIP_STYLE, "PI_OP_TOOLTIP_STYLE"},
    {PI_OP_TOOLTIP_ACTIVATE, "PI_OP_TOOLTIP_ACTIVATE"},
    {PI_OP_FRAME_TITLE, "PI_OP_FRAME_TITLE"},
    {PI_OP_EVENTS, "PI_OP_EVENTS"},
    {PI_OP_TIMER, "PI_OP_TIMER"},
    {PI_OP_TIMER_PENDING, "PI_OP_TIMER_PENDING"},
    {PI_OP_PASTE_GET, "PI_OP_PASTE_GET"},
    {PI_OP_SELECTION_FREE, "PI_OP_SELECTION_FREE"},
    {PI_OP_COPY, "PI_OP_COPY"},
    {PI_OP_SELECTION_GET, "PI_OP_SELECTION_GET"},
    {PI_OP_SELECTION_SET, "PI_OP_SELECTION_SET"},
    {PI_OP_SELECTION_CLEAR, "PI_OP_SELECTION_CLEAR"},
    {PI_OP_SELECT_ALL, "PI_OP_SELECT_ALL"},
    {PI_OP_DROP_GET, "PI_OP_DROP_GET"},
    {PI_OP_DROP_FREE, "PI_OP_DROP_FREE"},
    {PI_OP_FORM_CREATE, "PI_OP_FORM_CREATE"},
    {PI_OP_FORM_DESTROY, "PI_OP_FORM_DESTROY"},
    {PI_OP_FORM_ACTIVATE, "PI_OP_FORM_ACTIVATE"},
    {PI_OP_FORM_SHOW, "PI_OP_FORM_SHOW"},
    {PI_OP_FORM_HIDE, "PI_OP_FORM_HIDE"},
    {PI_OP_FORM_KEEP_REFUSED, "PI_OP_FORM_KEEP_REFUSED"},
    {PI_OP_FORM_HAS_WINDOW, "PI_OP_FORM_HAS_WINDOW"},
    {PI_OP_FORM_POSITION, "PI_OP_FORM_POSITION"},
    {PI_OP_FORM_CHAR_SIZE, "PI_OP_FORM_CHAR_SIZE"},
    {PI_OP_FORM_WINDOW_SIZE, "PI_OP_FORM_WINDOW_SIZE"},
    {PI_OP_FORM_STORED_SIZE, "PI_OP_FORM_STORED_SIZE"},
    {PI_OP_FORM_CLIENT_SIZE, "PI_OP_FORM_CLIENT_SIZE"},
    {PI_OP_FORM_SCROLL_OFFSET, "PI_OP_FORM_SCROLL_OFFSET"},
    {PI_OP_DISPLAY_SIZE, "PI_OP_DISPLAY_SIZE"},
    {PI_OP_DISPLAY_ORIGIN, "PI_OP_DISPLAY_ORIGIN"},
    {PI_OP_FORM_MOVE, "PI_OP_FORM_MOVE"},
    {PI_OP_FORM_SCROLL_TO, "PI_OP_FORM_SCROLL_TO"},
    {PI_OP_FORM_BATCH, "PI_OP_FORM_BATCH"},
    {PI_OP_FORM_COLORS, "PI_OP_FORM_COLORS"},
    {PI_OP_FORM_TITLE, "PI_OP_FORM_TITLE"},
    {PI_OP_FORM_STYLE, "PI_OP_FORM_STYLE"},
    {PI_OP_FORM_CURSOR, "PI_OP_FORM_CURSOR"},
    {PI_OP_FORM_FONT, "PI_OP_FORM_FONT"},
    {PI_OP_FORM_WIDGETS_PLACED, "PI_OP_FORM_WIDGETS_PLACED"},
    {PI_OP_FORM_SET_STORED_SIZE, "PI_OP_FORM_SET_STORED_SIZE"},
    {PI_OP_FORM_FIT_SIZE, "PI_OP_FORM_FIT_SIZE"},
    {PI_OP_FORM_PLACE, "PI_OP_FORM_PLACE"},
    {PI_OP_FORM_ICON, "PI_OP_FORM_ICON"},
    {PI_OP_FORM_ORIGIN_KNOWN, "PI_OP_FORM_ORIGIN_KNOWN"},
    {PI_OP_FORM_3D, "PI_OP_FORM_3D"},
    {PI_OP_FORM_PIXMAP, "PI_OP_FORM_PIXMAP"},
    {PI_OP_FORM_RESTACK, "PI_OP_FORM_RESTACK"},
    {PI_OP_FORM_PARK, "PI_OP_FORM_PARK"},
    {PI_OP_FIELD_CREATE, "PI_OP_FIELD_CREATE"},
    {PI_OP_FIELD_DESTROY, "PI_OP_FIELD_DESTROY"},
    {PI_OP_FIELD_DATA_CREATE, "PI_OP_FIELD_DATA_CREATE"},
    {PI_OP_FIELD_DATA_FREE, "PI_OP_FIELD_DATA_FREE"},
    {PI_OP_ARRAY_DATA_CREATE, "PI_OP_ARRAY_DATA_CREATE"},
    {PI_OP_ARRAY_DATA_FREE, "PI_OP_ARRAY_DATA_FREE"},
    {PI_OP_FIELD_ROWS, "PI_OP_FIELD_ROWS"},
    {PI_OP_FIELD_COMPUTE_SIZE, "PI_OP_FIELD_COMPUTE_SIZE"},
    {PI_OP_FIELD_SIZE, "PI_OP_FIELD_SIZE"},
    {PI_OP_FIELD_POSITION, "PI_OP_FIELD_POSITION"},
    {PI_OP_FIELD_SCROLL_ROWS, "PI_OP_FIELD_SCROLL_ROWS"},
    {PI_OP_FIELD_ROW_HEIGHT, "PI_OP_FIELD_ROW_HEIGHT"},
    {PI_OP_FIELD_MOVE, "PI_OP_FIELD_MOVE"},
    {PI_OP_FIELD_TEXT, "PI_OP_FIELD_TEXT"},
    {PI_OP_FIELD_SELECT, "PI_OP_FIELD_SELECT"},
    {PI_OP_FIELD_FREEZE, "PI_OP_FIELD_FREEZE"},
    {PI_OP_FIELD_TOP_ROW, "PI_OP_FIELD_TOP_ROW"},
    {PI_OP_FIELD_SHOW_ROW, "PI_OP_FIELD_SHOW_ROW"},
    {PI_OP_FIELD_COLORS, "PI_OP_FIELD_COLORS"},
    {PI_OP_FIELD_RESIZE, "PI_OP_FIELD_RESIZE"},
    {PI_OP_FIELD_KIND_UPDATE, "PI_OP_FIELD_KIND_UPDATE"},
    {PI_OP_FIELD_416, "PI_OP_FIELD_416"},
    {PI_OP_FIELD_417, "PI_OP_FIELD_417"},
    {PI_OP_FIELD_SHOW, "PI_OP_FIELD_SHOW"},
    {PI_OP_FIELD_UNHIDE, "PI_OP_FIELD_UNHIDE"},
    {PI_OP_OPTMENU_LIST, "PI_OP_OPTMENU_LIST"},
    {PI_OP_OPTMENU_SELECT, "PI_OP_OPTMENU_SELECT"},
    {PI_OP_FIELD_CHANGE_SUPPORTED, "PI_OP_FIELD_CHANGE_SUPPORTED"},
    {PI_OP_FIELD_REFRESH_TEXT, "PI_OP_FIELD_REFRESH_TEXT"},
    {PI_OP_FIELD_READONLY, "PI_OP_FIELD_READONLY"},
    {PI_OP_FIELD_ATTRS_CHANGED, "PI_OP_FIELD_ATTRS_CHANGED"},
    {PI_OP_DRIVER_DRAWS_KIND, "PI_OP_DRIVER_DRAWS_KIND"},
    {PI_OP_FIELD_FREEZE_2, "PI_OP_FIELD_FREEZE_2"},
    {PI_OP_GRID_CELL_REPAINT, "PI_OP_GRID_CELL_REPAINT"},
    {PI_OP_LIST_SELECTION, "PI_OP_LIST_SELECTION"},
    {PI_OP_WRAP_REPLACE, "PI_OP_WRAP_REPLACE"},
    {PI_OP_FIELD_SCROLL_POS, "PI_OP_FIELD_SCROLL_POS"},
    {PI_OP_LABEL_CREATE, "PI_OP_LABEL_CREATE"},
    {PI_OP_LABEL_DESTROY, "PI_OP_LABEL_DESTROY"},
    {PI_OP_LABEL_DATA_CREATE, "PI_OP_LABEL_DATA_CREATE"},
    {PI_OP_LABEL_DATA_FREE, "PI_OP_LABEL_DATA_FREE"},
    {PI_OP_LABEL_SIZE, "PI_OP_LABEL_SIZE"},
    {PI_OP_LABEL_POSITION, "PI_OP_LABEL_POSITION"},
    {PI_OP_LABEL_MOVE, "PI_OP_LABEL_MOVE"},
    {PI_OP_LABEL_UPDATE, "PI_OP_LABEL_UPDATE"},
    {PI_OP_GRAPH_CREATE, "PI_OP_GRAPH_CREATE"},
    {PI_OP_GRAPH_WINDOW, "PI_OP_GRAPH_WINDOW"},
    {PI_OP_GRAPH_DESTROY, "PI_OP_GRAPH_DESTROY"},
    {PI_OP_GRAPH_DESTROY_2, "PI_OP_GRAPH_DESTROY_2"},
    {PI_OP_GRAPH_BORDER, "PI_OP_GRAPH_BORDER"},
    {PI_OP_GRAPH_RECT, "PI_OP_GRAPH_RECT"},
    {PI_OP_GRAPH_APPLY, "PI_OP_GRAPH_APPLY"},
    {PI_OP_GRAPH_GEOMETRY, "PI_OP_GRAPH_GEOMETRY"},
    {PI_OP_CHARTS_CHANGED, "PI_OP_CHARTS_CHANGED"},
    {PI_OP_FIELD_GRAPH_CREATE, "PI_OP_FIELD_GRAPH_CREATE"},
    {PI_OP_FIELD_GRAPH_DESTROY, "PI_OP_FIELD_GRAPH_DESTROY"},
    {PI_OP_FIELD_ORIGIN, "PI_OP_FIELD_ORIGIN"},
    {PI_OP_FIELD_PLACE_QUERY, "PI_OP_FIELD_PLACE_QUERY"},
    {PI_OP_FIELD_GRAPH_RECT, "PI_OP_FIELD_GRAPH_RECT"},
    {PI_OP_POPUP_MENU, "PI_OP_POPUP_MENU"},
    {PI_OP_TOOLBAR_CREATE, "PI_OP_TOOLBAR_CREATE"},
    {PI_OP_TOOLBAR_DESTROY, "PI_OP_TOOLBAR_DESTROY"},
    {PI_OP_TOOLBAR_SET_CURRENT, "PI_OP_TOOLBAR_SET_CURRENT"},
    {PI_OP_TOOLBAR_ADD, "PI_OP_TOOLBAR_ADD"},
    {PI_OP_TOOLBAR_REMOVE, "PI_OP_TOOLBAR_REMOVE"},
    {PI_OP_TOOLBAR_UPDATE, "PI_OP_TOOLBAR_UPDATE"},
    {PI_OP_TOOLBAR_IDLE, "PI_OP_TOOLBAR_IDLE"},
    {PI_OP_MENU_DELETE_ITEM, "PI_OP_MENU_DELETE_ITEM"},
    {PI_OP_MENU_DESTROY, "PI_OP_MENU_DESTROY"},
    {PI_OP_MENU_INSERT, "PI_OP_MENU_INSERT"},
    {PI_OP_MENU_TITLE, "PI_OP_MENU_TITLE"},
    {PI_OP_MENUBAR_SET, "PI_OP_MENUBAR_SET"},
    {PI_OP_MENU_CHANGE, "PI_OP_MENU_CHANGE"},
    {PI_OP_TOOLBAR_OPTIONS, "PI_OP_TOOLBAR_OPTIONS"},
    {PI_OP_TOOLBAR_GET, "PI_OP_TOOLBAR_GET"},
    {PI_OP_TOOLBAR_SET, "PI_OP_TOOLBAR_SET"},
    {PI_OP_STATUS_TEXT, "PI_OP_STATUS_TEXT"},
    {PI_OP_STATUS_PAINT, "PI_OP_STATUS_PAINT"},
    {PI_OP_STATUS_LAYOUT, "PI_OP_STATUS_LAYOUT"},
    {PI_OP_MSGBOX, "PI_OP_MSGBOX"},
    {PI_OP_MSGBOX_END, "PI_OP_MSGBOX_END"},
    {PI_OP_MSGBOX_QUERY, "PI_OP_MSGBOX_QUERY"},
    {PI_OP_MSGBOX_REQUEST, "PI_OP_MSGBOX_REQUEST"},
    {PI_OP_CARET_RECT, "PI_OP_CARET_RECT"},
    {PI_OP_CARET_DESTROY, "PI_OP_CARET_DESTROY"},
    {PI_OP_CARET_STATE, "PI_OP_CARET_STATE"},
    {PI_OP_CARET_PLACE, "PI_OP_CARET_PLACE"},
    {PI_OP_SPAWN, "PI_OP_SPAWN"},
    {PI_OP_BELL, "PI_OP_BELL"},
    {PI_OP_FILE_BOX, "PI_OP_FILE_BOX"},
    {PI_OP_DEVICE, "PI_OP_DEVICE"},
    {PI_OP_VIDEO, "PI_OP_VIDEO"},
    {PI_OP_UNITS_TO_PIXELS, "PI_OP_UNITS_TO_PIXELS"},
    {PI_OP_WAIT_CURSOR, "PI_OP_WAIT_CURSOR"},
    {PI_OP_BUTTON_DEFAULT, "PI_OP_BUTTON_DEFAULT"},
    {PI_OP_WIDGET_ENABLE, "PI_OP_WIDGET_ENABLE"},
    {PI_OP_CLIENT_ORIGIN, "PI_OP_CLIENT_ORIGIN"},
    {PI_OP_COLOR_NAME_VALID, "PI_OP_COLOR_NAME_VALID"},
    {PI_OP_HELP_SHOW, "PI_OP_HELP_SHOW"},
    {PI_OP_C0D, "PI_OP_C0D"},
    {PI_OP_HELP_HOOK, "PI_OP_HELP_HOOK"},
    {PI_OP_POINT_TO_CELL, "PI_OP_POINT_TO_CELL"},
    {PI_OP_FONT_ENUM, "PI_OP_FONT_ENUM"},
    {PI_OP_FONT_NORMALIZE, "PI_OP_FONT_NORMALIZE"},
    {PI_OP_WRAP_LINE_BOUNDS, "PI_OP_WRAP_LINE_BOUNDS"},
    {PI_OP_WRAP_MOVE_LINES, "PI_OP_WRAP_MOVE_LINES"},
    {PI_OP_NATURAL_SIZE, "PI_OP_NATURAL_SIZE"},
    {PI_OP_CLOSE_LAST_QUERY, "PI_OP_CLOSE_LAST_QUERY"},
    {PI_OP_SYSTEM_ID, "PI_OP_SYSTEM_ID"},
    {PI_OP_TOP_FORM, "PI_OP_TOP_FORM"},
    {PI_OP_CHART_METAFILE, "PI_OP_CHART_METAFILE"},
    {PI_OP_HELP_CURSOR, "PI_OP_HELP_CURSOR"},
    {PI_OP_FOLDER_BOX, "PI_OP_FOLDER_BOX"},
    {PI_OP_GRID_ROWS, "PI_OP_GRID_ROWS"},
    {PI_OP_GRID_TOP_ROW, "PI_OP_GRID_TOP_ROW"},
    {PI_OP_GRID_EDIT, "PI_OP_GRID_EDIT"},
    {PI_OP_GRID_CELL_RECT, "PI_OP_GRID_CELL_RECT"},
    {PI_OP_CHART_DRAW, "PI_OP_CHART_DRAW"},
    {PI_OP_CHARTS_SUPPORTED, "PI_OP_CHARTS_SUPPORTED"},
    {PI_OP_CHART_PREPARE, "PI_OP_CHART_PREPARE"},
    {PI_OP_GRAPH_COLORS, "PI_OP_GRAPH_COLORS"},
    {PI_OP_TABCARD, "PI_OP_TABCARD"},
    {PI_OP_SPLITTER_PANES, "PI_OP_SPLITTER_PANES"},
    {PI_OP_SPLITTER_RELEASE, "PI_OP_SPLITTER_RELEASE"},
    {PI_OP_SPLITTER_CREATE, "PI_OP_SPLITTER_CREATE"},
    {PI_OP_SPLITTER_DESTROY, "PI_OP_SPLITTER_DESTROY"},
    {PI_OP_SPLITTER_HIT, "PI_OP_SPLITTER_HIT"},
    {PI_OP_SPLITTER_RELAYOUT, "PI_OP_SPLITTER_RELAYOUT"},
    {PI_OP_SPLITTER_SYNC, "PI_OP_SPLITTER_SYNC"},
    {PI_OP_SPLITTER_APPLY, "PI_OP_SPLITTER_APPLY"},
    {PI_OP_FORM_COLORS_DONE, "PI_OP_FORM_COLORS_DONE"},
    {PI_OP_HELP_VIEWER, "PI_OP_HELP_VIEWER"},
    {PI_NOTE_CONTROL_CREATED, "PI_NOTE_CONTROL_CREATED"},
    {PI_NOTE_FORM_PAINT, "PI_NOTE_FORM_PAINT"},
    {PI_NOTE_WIDGET_WINDOW, "PI_NOTE_WIDGET_WINDOW"},
    {PI_NOTE_FORM_WINDOW, "PI_NOTE_FORM_WINDOW"},
    {PI_NOTE_LABEL_WINDOW, "PI_NOTE_LABEL_WINDOW"},
    {PI_NOTE_SHUTDOWN, "PI_NOTE_SHUTDOWN"},
    {PI_NOTE_CHART_SHOWN, "PI_NOTE_CHART_SHOWN"},
    {PI_NOTE_GRAPH_DESTROYED, "PI_NOTE_GRAPH_DESTROYED"},
    {PI_NOTE_FILES_DROPPED, "PI_NOTE_FILES_DROPPED"},
    {PI_NOTE_GREY_QUERY, "PI_NOTE_GREY_QUERY"},
    {PI_NOTE_ICON_QUERY, "PI_NOTE_ICON_QUERY"},
    {PI_NOTE_CHART_WINDOW, "PI_NOTE_CHART_WINDOW"},
    {PI_NOTE_GRID_WINDOW, "PI_NOTE_GRID_WINDOW"},
    {PI_NOTE_SPLASH_NAME, "PI_NOTE_SPLASH_NAME"}
,
};

// Size and place counted in character cells, not pixels. The defaults, one cell at the origin, are
// also what cells_of answers for an object the model does not hold.
struct Cells {
    int columns = 1, rows = 1;
    int column = 0, row = 0;
};

// running stays true after the expiry has passed, until the timer is stopped or replaced. Whether
// the timer is pending therefore needs both tests: running, and a clock still below expiry.
struct TimerState {
    bool running = false;
    unsigned int expiry = 0;
};

// Position and size are set separately: a move fills in x and y and leaves width at -1. Readers of
// a position test x, and readers of a size test width.
struct Rect {
    int x = -1, y = -1, width = -1, height = -1; // -1: not set
};

// Uninstalling assigns a fresh Recorder over the old one, so the initial values here are also the
// reset state. The objects used as map and set keys are not owned; they serve as identities, and
// their entries must go when the object goes.
struct Recorder {
    bool installed = false;
    std::FILE *file = nullptr;
    std::vector<std::string> log;
    // Fixed results by operation. A handler for the same operation takes precedence.
    std::map<int, int> overrides;
    std::map<int, PiRecordHandler> handlers;
    // Sizes and positions set by pi_record_set_extent and pi_record_set_position. Being present
    // here is what makes an object known.
    std::map<const void *, Cells> model;
    // Where windows were moved and sized, in pixels; a window the model knows nothing of is
    // where and as large as its screen object says.
    std::map<const void *, Rect> placed;
    // Stored sizes come from PI_OP_FORM_SET_STORED_SIZE and client sizes from PI_OP_FORM_FIT_SIZE.
    // Both are read back only for forms the model does not know.
    std::map<const void *, std::pair<int, int>> stored_sizes, client_sizes;
    // The layer's records this driver was given window-layer data for: only these are read as
    // field, label or graphics records.
    std::set<const void *> fields, labels, graphs;
    // Run from the front, one event for each call of the pump.
    std::deque<std::function<void()>> script;
    // In milliseconds. It moves only through pi_record_advance or when a blocking pump jumps to
    // the timer's expiry, so no real time has to pass.
    unsigned int clock = 0;
    TimerState timer;
    // The layer is given pointers into these vectors, so replacing a table ends the life of the
    // rows handed out before.
    std::map<int, std::vector<PiKeyRow>> key_rows;
    std::map<int, std::vector<std::pair<std::string, std::string>>> aliases;
    // For each section, the entry that PI_OP_ALIAS_NEXT hands out next; PI_OP_ALIAS_OPEN sets it
    // back to 0.
    std::map<int, size_t> alias_next;
    std::set<const void *> form_windows;
    bool quit = false;
    // Raised before each use, so the first handle is 1 and a handle is not mistaken for a null
    // target.
    std::intptr_t next_handle = 0; // driver menus and toolbars
    bool ticking = false; // the clock is the runtime's tick source
    bool script_is_all_input = false; // a used-up script ends the input, timers or not
    // Meaningful only while ticking is true; uninstalling gives it back to the runtime.
    SmTickSource previous_ticks = nullptr;
    PiOptions options{};
    // Keys for coming message boxes, one used up by each box.
    std::deque<int> msgbox_answers;
};

// The recorder is created on first use and later reset by assignment, in place. A reference taken
// from here therefore stays valid across an install or uninstall, though its contents change.
Recorder &rec()
{
    static Recorder recorder;
    return recorder;
}

// The tick source given to the runtime at PI_OP_START; it makes the runtime's timers follow the
// recorder's clock.
unsigned int record_ticks() { return rec().clock; }

// Only the label's pointer is kept, so the label must outlive the row; the callers here pass
// string literals.
PiKeyRow key_row(const char *text, int key, const char *label)
{
    PiKeyRow row{};
    // At most six characters are taken. The row starts zeroed, so a shorter text is followed by
    // zeros: "F2" fills two places and leaves the other four at 0.
    for (int i = 0; i < 6 && text[i]; i++)
        row.key_text[i] = text[i];
    row.logical_key = key;
    row.label = label;
    return row;
}

// Called by pi_record_install after the reset. Rows set with pi_record_set_key_rows before the
// install are gone, and those set after it replace these.
void default_tables(Recorder &r)
{
    // Unsorted on purpose: the layer sorts what a driver hands it.
    r.key_rows[PI_OP_KEY_NAMES] = {key_row("F2", XMIT, "F2"), key_row("Esc", EXIT, "Esc"),
                                   key_row("F1", HELP, "F1")};
    r.key_rows[PI_OP_KEY_NAMES_WORDWRAP] = {key_row("Enter", NL, "Enter")};
    r.key_rows[PI_OP_KEY_NAMES_OPTIONMENU] = {};
}

// The log in memory is kept whether or not a file is open, and both receive the same lines in the
// same order.
void write_line(const std::string &line)
{
    Recorder &r = rec();
    r.log.push_back(line);
    if (r.file) {
        std::fputs(line.c_str(), r.file);
        std::fputc('\n', r.file);
        // Flushed after every line so that the file shows the last operation reached even if the
        // program stops abruptly.
        std::fflush(r.file);
    }
}

// Looks up with find, not with the index operator: that operator would insert a default entry, and
// the object would from then on count as known. The result is a copy, so changing it does not
// change the model.
Cells cells_of(const void *object)
{
    auto found = rec().model.find(object);
    return found == rec().model.end() ? Cells{} : found->second;
}

// Gives, for example, title="Hi" with a leading space. A null text prints like an empty one, and
// quotes inside the text are written as they are.
std::string text_field(const char *label, const char *text)
{
    return std::string(" ") + label + "=\"" + (text ? text : "") + "\"";
}

// A question mark stands for both a missing screen and a screen without a name.
std::string screen_name(const SmScreen *screen)
{
    return screen && screen->name ? screen->name : "?";
}

// Tests may hand the layer records of their own: only a form record is read as one.
std::string form_field(const void *data)
{
    // The common record header is read first, and both its type and its kind must match before the
    // pointer is taken for a PiForm. Anything else adds nothing to the line.
    auto *record = static_cast<const ExtRecord *>(data);
    if (record->type != EXT_PRESENTATION || record->spare != PI_REC_FORM)
        return "";
    return " form=" + screen_name(static_cast<const PiForm *>(data)->screen);
}

// Built from pointer and length, so the text need not end in a zero. A missing record, label or
// text gives an empty string.
std::string label_text(const PiLabel *record)
{
    const SmLabel *label = record ? record->label : nullptr;
    return label && label->text ? std::string(label->text, label->length) : "";
}

// The record fields worth a look, by operation.
std::string describe(int operation, intptr_t argument, const void *data)
{
    // Every line starts with the operation's name and its argument; the cases below only append to
    // it.
    std::string line = pi_record_op_name(operation) + " " + std::to_string(static_cast<long long>(argument));
    // A request without data ends here, so the cases below may read data without testing it again.
    // What type it points to depends on the operation alone, and each cast must match the one act
    // makes.
    if (!data)
        return line;
    switch (operation) {
    case PI_OP_START: {
        auto *start = static_cast<const PiStartRecord *>(data);
        line += " argc=" + std::to_string(start->argc ? *start->argc : 0);
        break;
    }
    case PI_OP_DEVICE: {
        auto *pair = static_cast<const PiDevicePair *>(data);
        line += " value=" + std::to_string(static_cast<long long>(pair->argument));
        break;
    }
    case PI_OP_SPAWN:
    case PI_OP_COLOR_NAME_VALID:
        line += text_field("text", static_cast<const char *>(data));
        break;
    case PI_OP_FRAME_TITLE:
        // Only argument 1 is taken to carry a string; for other arguments the data is not read.
        if (argument == 1)
            line += text_field("text", static_cast<const char *>(data));
        break;
    case PI_OP_HELP_SHOW: {
        auto *help = static_cast<const PiHelpRequest *>(data);
        line += text_field("book", help->book) + text_field("topic", help->topic);
        break;
    }
    case PI_OP_MSGBOX: {
        auto *box = static_cast<const PiMsgDialog *>(data);
        line += text_field("text", box->text) + text_field("title", box->title);
        if (box->extra)
            line += text_field("extra", box->extra);
        // Each button in use is written under its answer character: a button that answers y and is
        // labelled Yes appears as y="Yes".
        for (const PiMsgDialogButton &button : box->buttons)
            if (button.in_use)
                line += text_field(std::string(1, static_cast<char>(button.answer)).c_str(), button.label);
        break;
    }
    case PI_OP_TOOLBAR_GET:
    case PI_OP_TOOLBAR_SET:
        line += text_field("toolbar", static_cast<const PiToolbarSetting *>(data)->toolbar);
        break;
    case PI_OP_MENU_INSERT:
    case PI_OP_MENU_DELETE_ITEM:
    case PI_OP_MENU_CHANGE:
    case PI_OP_MENU_TITLE:
    case PI_OP_TOOLBAR_ADD:
    case PI_OP_TOOLBAR_REMOVE:
    case PI_OP_TOOLBAR_UPDATE:
    case PI_OP_TOOLBAR_CREATE: {
        auto *op = static_cast<const PiMenuOp *>(data);
        intptr_t label = 0;
        // The item's text arrives as an integer-sized property value and is read back as a string
        // pointer. Without an item the value stays 0, which prints as an empty text.
        if (op->item)
            pi_menu_prop(static_cast<PiMenuItem *>(op->item), 202, &label);
        line += text_field("item", reinterpret_cast<const char *>(label)) + " pos=" + std::to_string(op->position);
        if (operation == PI_OP_TOOLBAR_ADD || operation == PI_OP_TOOLBAR_UPDATE || operation == PI_OP_TOOLBAR_REMOVE)
            line += " count=" + std::to_string(op->non_separators) + " sep=" + std::to_string(op->last_separator) +
                    " run=" + std::to_string(op->separators);
        if (op->property)
            line += " prop=" + std::to_string(op->property);
        // The target is written as a number. Handles made by this driver are small counters, not
        // addresses, so for them the same run gives the same log.
        line += " target=" + std::to_string(reinterpret_cast<intptr_t>(op->target));
        break;
    }
    case PI_OP_MENUBAR_SET:
    case PI_OP_TOOLBAR_SET_CURRENT:
        line += " target=" + std::to_string(reinterpret_cast<intptr_t>(static_cast<const PiMenuBarSet *>(data)->target));
        break;
    // Here the data pointer is itself the target; there is no record around it.
    case PI_OP_MENU_DESTROY:
    case PI_OP_TOOLBAR_DESTROY:
        line += " target=" + std::to_string(reinterpret_cast<intptr_t>(data));
        break;
    case PI_OP_FIELD_CREATE:
    case PI_OP_FIELD_DESTROY:
    case PI_OP_FIELD_DATA_CREATE:
    case PI_OP_FIELD_DATA_FREE:
    case PI_OP_FIELD_TOP_ROW:
    case PI_OP_FIELD_UNHIDE:
    case PI_OP_FIELD_SCROLL_POS:
        line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(data)));
        break;
    case PI_OP_FIELD_FREEZE:
    case PI_OP_FIELD_FREEZE_2:
    case PI_OP_FIELD_COLORS:
    case PI_OP_FIELD_KIND_UPDATE:
    case PI_OP_FIELD_SHOW:
    case PI_OP_FIELD_REFRESH_TEXT:
    case PI_OP_FIELD_READONLY:
    case PI_OP_FIELD_ATTRS_CHANGED:
    case PI_OP_GRID_CELL_REPAINT:
    case PI_OP_BUTTON_DEFAULT:
    case PI_OP_WIDGET_ENABLE:
        line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(data)));
        break;
    case PI_OP_FIELD_TEXT: {
        auto *op = static_cast<const PiTextOp *>(data);
        line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(op->object)));
        // The range and the occurrence belong to the text, so a request without text logs the
        // field number alone.
        if (op->text)
            line += text_field("text", op->text) + " range=" + std::to_string(op->start) + ".." +
                    std::to_string(op->end) + " occ=" + std::to_string(op->occurrence);
        break;
    }
    case PI_OP_FIELD_SELECT:
    case PI_OP_FIELD_ROWS: {
        auto *op = static_cast<const PiRowOp *>(data);
        line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(op->object))) +
                " occ=" + std::to_string(op->occurrence);
        if (op->text)
            line += text_field("text", op->text);
        break;
    }
    case PI_OP_WRAP_REPLACE: {
        auto *op = static_cast<const PiWrapOp *>(data);
        line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(op->object))) +
                text_field("text", op->text) + " range=" + std::to_string(op->start) + ".." +
                std::to_string(op->end) + " inserted=" + std::to_string(op->inserted);
        break;
    }
    case PI_OP_FIELD_RESIZE: {
        auto *op = static_cast<const PiResizeOp *>(data);
        line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(op->object))) +
                " length=" + std::to_string(op->length);
        break;
    }
    case PI_OP_FORM_CREATE:
    case PI_OP_FORM_DESTROY:
    case PI_OP_FORM_ACTIVATE:
    case PI_OP_FORM_SHOW:
    case PI_OP_FORM_HIDE:
    case PI_OP_FORM_KEEP_REFUSED:
    case PI_OP_FORM_BATCH:
    case PI_OP_FORM_COLORS:
    case PI_OP_FORM_TITLE:
    case PI_OP_FORM_STYLE:
    case PI_OP_FORM_CURSOR:
    case PI_OP_FORM_FONT:
    case PI_OP_FORM_ICON:
    case PI_OP_FORM_3D:
    case PI_OP_FORM_PIXMAP:
    case PI_OP_FORM_PARK:
        line += form_field(data);
        break;
    // The data is the screen itself, not a form record, so form_field cannot be used.
    case PI_OP_FORM_RESTACK:
        line += " screen=" + screen_name(static_cast<const SmScreen *>(data));
        break;
    case PI_OP_FIELD_MOVE:
    case PI_OP_LABEL_MOVE:
    case PI_OP_FORM_MOVE:
    case PI_OP_FORM_SET_STORED_SIZE: {
        // One record type serves all four operations, but its object is a field, a label or a
        // form. The operation has to choose how it is read.
        auto *pair = static_cast<const PiPairRecord *>(data);
        if (operation == PI_OP_FIELD_MOVE)
            line += " field=" + std::to_string(pi_obj_fldno(static_cast<const PiObject *>(pair->object)));
        else if (operation == PI_OP_LABEL_MOVE)
            line += text_field("label", label_text(static_cast<const PiLabel *>(pair->object)).c_str());
        else
            line += form_field(pair->object);
        line += " at=" + std::to_string(pair->x) + "," + std::to_string(pair->y);
        break;
    }
    case PI_OP_FORM_FIT_SIZE: {
        auto *fit = static_cast<const PiFitRecord *>(data);
        line += form_field(fit->form) + " size=" + std::to_string(fit->width) + "x" + std::to_string(fit->height);
        break;
    }
    case PI_OP_GRAPH_RECT:
    case PI_OP_FIELD_GRAPH_RECT: {
        auto *rect = static_cast<const PiRectRecord *>(data);
        line += " rect=" + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                std::to_string(rect->right) + "," + std::to_string(rect->bottom);
        break;
    }
    // Creation passes a record that points to the label, while the operations in the next group
    // pass the label itself.
    case PI_OP_LABEL_DATA_CREATE:
    case PI_OP_LABEL_CREATE:
        line += text_field("label", label_text(static_cast<const PiLabelOpRecord *>(data)->label).c_str());
        break;
    case PI_OP_LABEL_DESTROY:
    case PI_OP_LABEL_DATA_FREE:
    case PI_OP_LABEL_UPDATE:
    case PI_OP_NATURAL_SIZE:
        // For the label operations the first half of the test is already true. PI_OP_NATURAL_SIZE
        // names a label only when its argument is 8; for other arguments the object is left
        // unread. The label then has to be taken out of the size record first.
        if (operation != PI_OP_NATURAL_SIZE || argument == 8)
            line += text_field("label", label_text(static_cast<const PiLabel *>(
                                            operation == PI_OP_NATURAL_SIZE ? static_cast<const PiSizeRecord *>(data)->object
                                                                            : data)).c_str());
        break;
    case PI_OP_UNITS_TO_PIXELS: {
        auto *unit = static_cast<const PiUnitRequest *>(data);
        // Two decimals keep the line short and steady, and snprintf cuts an overlong number to fit
        // the buffer.
        char value[32];
        std::snprintf(value, sizeof value, " value=%.2f unit=%d", static_cast<double>(unit->value),
                      static_cast<int>(unit->unit));
        line += value;
        break;
    }
    default:
        break;
    }
    return line;
}

// The direction matters only for units counted in cells, which use the cell's width when vertical
// is 0 and its height otherwise. Inches and millimetres are converted at 96 pixels to the inch in
// both directions.
int pixels_of_unit(int vertical, PiUnitRequest &request)
{
    const double cell = vertical == 0 ? PI_RECORD_CELL_WIDTH : PI_RECORD_CELL_HEIGHT;
    double pixels;
    switch (request.unit) {
    case PI_UNIT_PIXELS: pixels = request.value; break;
    case PI_UNIT_INCHES: pixels = request.value * 96.0; break;
    case PI_UNIT_MILLIMETRES: pixels = request.value * 96.0 / 25.4; break;
    default: pixels = request.value * cell; break; // characters and grid cells
    }
    // Rounds to the nearest pixel, with halves away from zero, because the cast alone cuts toward
    // zero. 10 mm is 37.8 pixels and becomes 38; -10 mm becomes -38.
    request.pixels = static_cast<int>(pixels + (pixels < 0 ? -0.5 : 0.5));
    return 0;
}

// Fills in the answer and leaves the record's object as it was. The values are narrowed to 16
// bits, so sizes and positions must stay within -32768 to 32767 pixels.
void set_pair(void *data, int x, int y)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    pair->x = static_cast<int16_t>(x);
    pair->y = static_cast<int16_t>(y);
}

// Setting either the extent or the position makes an object known for both; the half that was not
// set then has its default from Cells.
bool known(const void *object) { return rec().model.count(object) != 0; }

// The natural size of a window the model does not know: a field n columns wide is n cells,
// a list or a text that shows every occurrence as many rows high; a label its length.
std::pair<int, int> natural_size(int operation, const void *object)
{
    // A size given by a rectangle request comes before the model. An entry made by a move alone
    // has width -1 and falls through to the cases below.
    if (auto found = rec().placed.find(object); found != rec().placed.end() && found->second.width >= 0)
        return {found->second.width, found->second.height};
    // A null object is treated like a modelled one and normally gets the default of one cell.
    if (known(object) || !object) {
        Cells cells = cells_of(object);
        return {cells.columns * PI_RECORD_CELL_WIDTH, cells.rows * PI_RECORD_CELL_HEIGHT};
    }
    // The pointer is read as a PiObject only if PI_OP_FIELD_DATA_CREATE registered it. An object
    // that is merely an address, such as a test might pass, gets a size of 0 by 0.
    if (operation == PI_OP_FIELD_SIZE && rec().fields.count(object)) {
        const auto *obj = static_cast<const PiObject *>(object);
        const SmWidget *widget = obj->element ? obj->element->widget : nullptr;
        if (!widget)
            return {0, 0};
        // A field of length 20 whose array has 5 elements is 20 cells wide and 5 high if it shows
        // the array, and 1 high if it does not.
        const int rows = pi_obj_shows_array(obj) ? widget->element_count : 1;
        return {widget->length * PI_RECORD_CELL_WIDTH, rows * PI_RECORD_CELL_HEIGHT};
    }
    if (operation == PI_OP_LABEL_SIZE && rec().labels.count(object)) {
        const auto *record = static_cast<const PiLabel *>(object);
        return {record->label ? record->label->length * PI_RECORD_CELL_WIDTH : 0, PI_RECORD_CELL_HEIGHT};
    }
    return {0, 0};
}

// Uses the same order of sources as natural_size, but tests x instead of width, so a plain move is
// enough to decide the answer.
std::pair<int, int> position_of(int operation, const void *object)
{
    if (auto found = rec().placed.find(object); found != rec().placed.end() && found->second.x >= 0)
        return {found->second.x, found->second.y};
    // A form that was neither moved nor modelled is at 0,0: form records are not read for a
    // position.
    if (known(object) || !object || operation == PI_OP_FORM_POSITION) {
        Cells cells = cells_of(object);
        return {cells.column * PI_RECORD_CELL_WIDTH, cells.row * PI_RECORD_CELL_HEIGHT};
    }
    if (operation == PI_OP_FIELD_POSITION && rec().fields.count(object)) {
        // Field and label columns and rows are counted in cells and scaled to pixels here.
        const auto *obj = static_cast<const PiObject *>(object);
        return obj->element ? std::pair<int, int>{obj->element->col * PI_RECORD_CELL_WIDTH,
                                                  obj->element->row * PI_RECORD_CELL_HEIGHT}
                            : std::pair<int, int>{0, 0};
    }
    if (!rec().labels.count(object))
        return {0, 0};
    const auto *record = static_cast<const PiLabel *>(object);
    return record->label ? std::pair<int, int>{record->label->col * PI_RECORD_CELL_WIDTH,
                                               record->label->row * PI_RECORD_CELL_HEIGHT}
                         : std::pair<int, int>{0, 0};
}

// A blocking pump with nothing scripted: the timer's expiry comes next, else nothing can.
int pump(bool block)
{
    // Answers 1 when something happened, 0 when a non-blocking call found nothing, and -1 when the
    // input has ended. The waiting loops of the I/O hook stop at 0 or below.
    Recorder &r = rec();
    if (!r.script.empty()) {
        // The event is moved out and removed before it runs, because it may add to the script or
        // reset the recorder. Running it in place would leave it inside a container that changes
        // under it.
        std::function<void()> event = std::move(r.script.front());
        r.script.pop_front();
        event();
        return 1;
    }
    if (!block)
        return 0;
    // A whole session's input: once it is used up nothing more can come, and a timer that
    // re-arms itself would otherwise keep the session going for ever.
    if (r.script_is_all_input)
        return -1;
    // Instead of waiting, the clock jumps: at 500 with an expiry of 800 it becomes 800. The timer
    // is then no longer pending, which lets the caller's loop finish.
    if (r.timer.running && r.clock < r.timer.expiry) {
        r.clock = r.timer.expiry;
        return 1;
    }
    return -1; // the input has ended
}

// The built-in answers, used when neither a handler nor a fixed result exists. Results go into the
// record behind data, and operations without a case succeed with 0. Some cases also keep state
// that later queries depend on, such as which forms have windows.
int act(int operation, intptr_t argument, void *data)
{
    Recorder &r = rec();
    switch (operation) {
    case PI_OP_START:
        // Only the first start saves the previous tick source. A second one would save
        // record_ticks itself, and uninstalling could no longer restore the original.
        if (!r.ticking)
            r.previous_ticks = sm_timer_tick_source(record_ticks);
        r.ticking = true;
        return 0;
    case PI_OP_QUIT:
        r.quit = true;
        return 0;
    case PI_OP_ALIAS_OPEN:
        // Opening a section again starts its listing from the first entry.
        r.alias_next[static_cast<int>(argument)] = 0;
        if (data)
            *static_cast<void **>(data) = &r.aliases[static_cast<int>(argument)];
        return 0;
    case PI_OP_ALIAS_NEXT: {
        // Indexing creates an empty section when none was set, so an unknown section simply ends
        // at once. A result of 1 means there is no further entry.
        const auto &entries = r.aliases[static_cast<int>(argument)];
        size_t &next = r.alias_next[static_cast<int>(argument)];
        if (!data || next >= entries.size())
            return 1;
        auto *entry = static_cast<PiAliasEntry *>(data);
        // The name points into the driver's own table and must not be freed. The value is a copy
        // that PI_OP_ALIAS_FREE releases.
        entry->name = entries[next].first.c_str();
        entry->value = sm_strdup(entries[next].second.c_str());
        next++;
        return entry->value ? 0 : 1;
    }
    case PI_OP_ALIAS_FREE:
        if (data) {
            auto *entry = static_cast<PiAliasEntry *>(data);
            sm_ffree(entry->value);
            // Cleared so that the entry does not keep a pointer to released memory.
            entry->value = nullptr;
        }
        return 0;
    case PI_OP_OPTIONS:
        if (data) {
            auto *options = static_cast<PiOptions *>(data);
            *options = PiOptions{};
            // All other options keep the zero values of a fresh PiOptions.
            options->move_threshold = 10;
        }
        return 0;
    case PI_OP_DEFAULT_CHAR_SIZE:
        if (data)
            *static_cast<PiShortPair *>(data) = PiShortPair{PI_RECORD_CELL_WIDTH, PI_RECORD_CELL_HEIGHT};
        return 0;
    case PI_OP_KEY_NAMES:
    case PI_OP_KEY_NAMES_WORDWRAP:
    case PI_OP_KEY_NAMES_OPTIONMENU: {
        // The result is the number of rows, and the pointer stored leads to the driver's own
        // vector. An empty table stores null and returns 0.
        std::vector<PiKeyRow> &rows = r.key_rows[operation];
        if (data)
            *static_cast<PiKeyRow **>(data) = rows.empty() ? nullptr : rows.data();
        return static_cast<int>(rows.size());
    }
    case PI_OP_EVENTS:
        return pump(argument != 0);
    case PI_OP_TIMER: {
        if (argument < 0)
            return PI_ERR_MISSING;
        auto *word = static_cast<PiTimerWord *>(data);
        // An argument of 0 stops the timer, whether or not it has expired, and clears the caller's
        // id.
        if (argument == 0) {
            r.timer.running = false;
            if (word)
                word->id = 0;
            return 0;
        }
        // There is one timer, so a start is refused while it is pending. One that has expired but
        // was never stopped can be replaced.
        if (r.timer.running && r.clock < r.timer.expiry)
            return PI_ERR_TIMER;
        // The argument is in tenths of a second and the clock in milliseconds: at clock 200, an
        // argument of 5 gives an expiry of 700.
        r.timer = TimerState{true, r.clock + static_cast<unsigned int>(argument) * 100};
        if (word)
            word->id = 1;
        return 0;
    }
    case PI_OP_TIMER_PENDING:
        // Once the clock equals the expiry the timer counts as run out.
        return r.timer.running && r.clock < r.timer.expiry ? 1 : 0;
    case PI_OP_FORM_CREATE:
        r.form_windows.insert(data);
        return 0;
    case PI_OP_FORM_DESTROY:
        r.form_windows.erase(data);
        return 0;
    // True between the create and destroy requests for the same pointer; showing and hiding do not
    // change it.
    case PI_OP_FORM_HAS_WINDOW:
        return r.form_windows.count(data) ? 1 : 0;
    case PI_OP_FORM_POSITION:
    case PI_OP_FIELD_POSITION:
    case PI_OP_LABEL_POSITION:
        if (data) {
            auto at = position_of(operation, static_cast<PiPairRecord *>(data)->object);
            set_pair(data, at.first, at.second);
        }
        return 0;
    case PI_OP_FIELD_MOVE:
    case PI_OP_LABEL_MOVE:
    case PI_OP_FORM_MOVE:
        if (data) {
            auto *to = static_cast<PiPairRecord *>(data);
            // A first move creates an entry whose size is still unset. A later move changes the
            // position and keeps any size already there.
            Rect &rect = r.placed[to->object];
            rect.x = to->x;
            rect.y = to->y;
        }
        return 0;
    case PI_OP_GRAPH_RECT:
    case PI_OP_FIELD_GRAPH_RECT:
        if (data) {
            auto *to = static_cast<PiRectRecord *>(data);
            // Right and bottom lie just outside the rectangle: left 10 and right 110 give a width
            // of 100. This differs from the coordinates of PiGraph, where the last pixel is
            // included.
            r.placed[to->object] = Rect{to->left, to->top, to->right - to->left, to->bottom - to->top};
        }
        return 0;
    case PI_OP_FORM_SET_STORED_SIZE:
        if (data) {
            auto *size = static_cast<PiPairRecord *>(data);
            r.stored_sizes[size->object] = {size->x, size->y};
        }
        return 0;
    case PI_OP_POINT_TO_CELL:
        if (data) {
            auto *fit = static_cast<PiCellFitRecord *>(data);
            // Whole cells only: the division drops a partly covered column or row.
            fit->columns = fit->width / PI_RECORD_CELL_WIDTH;
            fit->rows = fit->height / PI_RECORD_CELL_HEIGHT;
        }
        return 0;
    case PI_OP_BASIC_COLORS: {
        // Names a window system would resolve: the eight colours, then their bright forms.
        static const char *const kNames[] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "white",
                                             "gray", "light blue", "light green", "light cyan", "light red",
                                             "light magenta", "yellow", "bright white"};
        auto **table = static_cast<char **>(data);
        // Bounded both by the number of places the caller has and by the 16 names here. Each place
        // gets a copy of its own from sm_strdup.
        for (int i = 0; table && i < argument && i < 16; i++)
            table[i] = sm_strdup(kNames[i]);
        return 0;
    }
    case PI_OP_FORM_CHAR_SIZE:
        if (data)
            set_pair(data, PI_RECORD_CELL_WIDTH, PI_RECORD_CELL_HEIGHT);
        return 0;
    case PI_OP_FORM_WINDOW_SIZE:
        if (data) {
            // The outer window is the modelled client area plus a border on each of two opposite
            // sides. Sizes remembered from earlier requests are not consulted here.
            Cells cells = cells_of(static_cast<PiPairRecord *>(data)->object);
            set_pair(data, cells.columns * PI_RECORD_CELL_WIDTH + 2 * PI_RECORD_BORDER,
                     cells.rows * PI_RECORD_CELL_HEIGHT + 2 * PI_RECORD_BORDER);
        }
        return 0;
    case PI_OP_FORM_STORED_SIZE:
    case PI_OP_FORM_CLIENT_SIZE: {
        if (!data)
            return 0;
        const void *form = static_cast<PiPairRecord *>(data)->object;
        auto &sizes = operation == PI_OP_FORM_STORED_SIZE ? r.stored_sizes : r.client_sizes;
        // The model wins over a remembered size, so a test can fix a form's size whatever the
        // layer has asked for. A form with neither is one cell in size.
        if (auto found = sizes.find(form); found != sizes.end() && !known(form)) {
            set_pair(data, found->second.first, found->second.second);
        } else {
            Cells cells = cells_of(form);
            set_pair(data, cells.columns * PI_RECORD_CELL_WIDTH, cells.rows * PI_RECORD_CELL_HEIGHT);
        }
        return 0;
    }
    case PI_OP_FIELD_SIZE:
    case PI_OP_LABEL_SIZE:
        if (data) {
            auto size = natural_size(operation, static_cast<PiPairRecord *>(data)->object);
            set_pair(data, size.first, size.second);
        }
        return 0;
    case PI_OP_FIELD_ROW_HEIGHT: // a list row or a text line: one cell high
        // Only arguments 3 and 4 have rows; others are answered with an error, not with a height.
        return argument == 3 || argument == 4 ? PI_RECORD_CELL_HEIGHT : PI_ERR_MISSING;
    case PI_OP_FIELD_COMPUTE_SIZE:
        if (data) {
            auto *size = static_cast<PiSizeRecord *>(data);
            // Computed from the model alone; an object it does not know gets one cell, even if
            // natural_size would give another answer.
            Cells cells = cells_of(size->object);
            size->width = cells.columns * PI_RECORD_CELL_WIDTH;
            size->height = cells.rows * PI_RECORD_CELL_HEIGHT;
        }
        return 0;
    case PI_OP_DISPLAY_SIZE:
        if (data)
            *static_cast<PiDisplaySize *>(data) = PiDisplaySize{PI_RECORD_DISPLAY_WIDTH, PI_RECORD_DISPLAY_HEIGHT};
        return 0;
    case PI_OP_DISPLAY_ORIGIN:
        if (data)
            *static_cast<PiShortPair *>(data) = PiShortPair{0, 0};
        return 0;
    case PI_OP_FORM_FIT_SIZE:
        if (data) {
            auto *fit = static_cast<PiFitRecord *>(data);
            // The size is limited before the position, because the position's upper limit depends
            // on it. The limit then cannot fall below 0, as clamp requires. A window 100 pixels
            // narrower than the display may start at x 100 at most.
            fit->width = std::clamp(fit->width, 0, PI_RECORD_DISPLAY_WIDTH);
            fit->height = std::clamp(fit->height, 0, PI_RECORD_DISPLAY_HEIGHT);
            fit->x = std::clamp(fit->x, 0, PI_RECORD_DISPLAY_WIDTH - fit->width);
            fit->y = std::clamp(fit->y, 0, PI_RECORD_DISPLAY_HEIGHT - fit->height);
            // Remembered so that a later PI_OP_FORM_CLIENT_SIZE reports the fitted size.
            r.client_sizes[fit->form] = {fit->width, fit->height};
        }
        return 0;
    case PI_OP_GRAPH_BORDER:
        return PI_RECORD_BORDER;
    case PI_OP_GRAPH_GEOMETRY:
        if (data) {
            auto *geometry = static_cast<PiGeometryRecord *>(data);
            // The model's figures are written first as a fallback; the two branches below replace
            // them when something better is recorded.
            Cells cells = cells_of(geometry->object);
            geometry->x = cells.column * PI_RECORD_CELL_WIDTH;
            geometry->y = cells.row * PI_RECORD_CELL_HEIGHT;
            geometry->width = cells.columns * PI_RECORD_CELL_WIDTH;
            geometry->height = cells.rows * PI_RECORD_CELL_HEIGHT;
            // A graphics object set by PI_OP_GRAPH_RECT, or unknown to the model, is where its
            // record says.
            if (auto found = r.placed.find(geometry->object); found != r.placed.end() && found->second.width >= 0) {
                const Rect &rect = found->second;
                // The rectangle replaces the model's figures as a whole, since a rectangle request
                // sets position and size together.
                geometry->x = rect.x, geometry->y = rect.y, geometry->width = rect.width, geometry->height = rect.height;
            } else if (!known(geometry->object) && r.graphs.count(geometry->object)) {
                const auto *graph = static_cast<const PiGraph *>(geometry->object);
                geometry->x = graph->x;
                geometry->y = graph->y;
                // x2 and y2 are the last pixels inside the object, hence the added 1: x 10 and x2
                // 19 give a width of 10.
                geometry->width = graph->x2 - graph->x + 1;
                geometry->height = graph->y2 - graph->y + 1;
            }
            geometry->margin_left = geometry->margin_top = geometry->margin_right = geometry->margin_bottom =
                PI_RECORD_BORDER;
        }
        return 0;
    case PI_OP_CLIENT_ORIGIN:
        if (data)
            *static_cast<PiRectRecord *>(data) = PiRectRecord{nullptr, 0, 0, 0, 0};
        return 0;
    case PI_OP_UNITS_TO_PIXELS:
        return data ? pixels_of_unit(static_cast<int>(argument), *static_cast<PiUnitRequest *>(data)) : 0;
    case PI_OP_MENU_INSERT: {
        // As a window system does: a new top menu, or a submenu item's menu, is filled by the
        // layer at once.
        auto *op = static_cast<PiMenuOp *>(data);
        // No target means a new top menu, and a target with a link means an item that opens a
        // submenu. A plain item has a target but no link, and needs no menu built.
        if (!op || (op->target && !op->link))
            return 0;
        // The number is taken before the build starts, so an insert made during the build gets a
        // later one. It is only an identity and is never used as an address here.
        void *menu = reinterpret_cast<void *>(++r.next_handle);
        return pi_menu_build(static_cast<PiMenuLink *>(op->link), menu);
    }
    case PI_OP_TOOLBAR_CREATE: {
        auto *op = static_cast<PiMenuOp *>(data);
        // The new toolbar gets its handle and is filled during the create call, and the result of
        // the filling is the answer. Without a record no handle is used up.
        return op ? pi_toolbar_fill(static_cast<PiMenuLink *>(op->link), reinterpret_cast<void *>(++r.next_handle)) : 0;
    }
    case PI_OP_POPUP_MENU:
        // Only argument 1 asks for the menu to be built; other arguments succeed without effect.
        return argument == 1 ? pi_popup_menu_build(reinterpret_cast<void *>(++r.next_handle)) : 0;
    case PI_OP_MSGBOX:
        // The user's choice arrives as a key, as from a real dialog.
        if (!r.msgbox_answers.empty()) {
            // The key goes into the ordinary input queue and is read from there like a typed one.
            // If no answer was prepared nothing is queued, and the input must come from the
            // script.
            pi_inq_put(r.msgbox_answers.front());
            r.msgbox_answers.pop_front();
        }
        return 0;
    case PI_OP_SPAWN:
        // The same answer the headless driver gives for a command.
        return -1; // nothing is run under the recording driver
    case PI_OP_SYSTEM_ID:
        return PI_SYSTEM_RECORDING;
    case PI_OP_CHARTS_SUPPORTED:
    case PI_OP_FORM_ORIGIN_KNOWN:
    case PI_OP_FRAME_TITLE:
        return 1;
    case PI_OP_DRIVER_DRAWS_KIND:
        // The driver claims only kind 4 as its own to draw.
        return argument == 4 ? 1 : 0;
    // Window-layer records: the record itself stands for the driver's own.
    case PI_OP_FIELD_DATA_CREATE:
        // Registering the record is what later allows natural_size and position_of to read it as a
        // field.
        pi_obj_set_drvobj(static_cast<PiObject *>(data), data);
        r.fields.insert(data);
        return 0;
    case PI_OP_FIELD_DATA_FREE:
        pi_obj_set_drvobj(static_cast<PiObject *>(data), nullptr);
        // Both entries are removed together, because a later record may be created at the same
        // address and would otherwise inherit the old type and place.
        r.fields.erase(data);
        r.placed.erase(data);
        return 0;
    case PI_OP_LABEL_DATA_CREATE:
        if (data)
            r.labels.insert(static_cast<PiLabelOpRecord *>(data)->label);
        return 0;
    case PI_OP_LABEL_DATA_FREE:
        r.labels.erase(data);
        r.placed.erase(data);
        return 0;
    case PI_OP_ARRAY_DATA_CREATE:
        // Arrays are not put in a set, since no query here reads an array record.
        pi_ext_set_drvobj(data, data);
        return 0;
    case PI_OP_ARRAY_DATA_FREE:
        pi_ext_set_drvobj(data, nullptr);
        return 0;
    case PI_OP_GRAPH_CREATE:
        pi_graph_set_drvobj(static_cast<PiGraph *>(data), data);
        // Lets PI_OP_GRAPH_GEOMETRY read the coordinates in the record until PI_OP_GRAPH_DESTROY_2
        // withdraws it.
        r.graphs.insert(data);
        return 0;
    case PI_OP_GRAPH_DESTROY_2:
        pi_graph_set_drvobj(static_cast<PiGraph *>(data), nullptr);
        r.graphs.erase(data);
        r.placed.erase(data);
        return 0;
    case PI_OP_FIELD_GRAPH_CREATE:
        pi_frame_set_drvobj(static_cast<PiFrame *>(data), data);
        return 0;
    case PI_OP_FIELD_416:
    case PI_OP_FIELD_417:
        return PI_ERR_UNSUPPORTED;
    default:
        return 0;
    }
}

} // namespace

// Also names the notifications, which share the table with the operations. Unknown codes are
// turned into hexadecimal and do not fail.
std::string pi_record_op_name(int operation)
{
    for (const OpName &row : kOpNames)
        if (row.code == operation)
            return row.name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(operation));
    return hex;
}

// A handler or a fixed result replaces act completely, including the state act keeps. With a fixed
// result for PI_OP_FORM_CREATE, for example, PI_OP_FORM_HAS_WINDOW goes on answering 0 for that
// form.
int pi_record_driver(int operation, intptr_t argument, void *data)
{
    Recorder &r = rec();
    // Written before the operation is carried out, so the line shows the record as the caller sent
    // it. Operations caused by this one, such as the inserts of a submenu, are logged after it.
    write_line(describe(operation, argument, data));
    if (auto handler = r.handlers.find(operation); handler != r.handlers.end())
        return handler->second(argument, data);
    if (auto fixed = r.overrides.find(operation); fixed != r.overrides.end())
        return fixed->second;
    return act(operation, argument, data);
}

// False only when the log file cannot be opened. By then an earlier recording has already been
// ended and its state dropped.
bool pi_record_install(const char *log_path)
{
    Recorder &r = rec();
    // Comes first so that an earlier log file is closed and the recorder is empty before anything
    // new is stored in it.
    pi_record_uninstall();
    if (log_path) {
        r.file = std::fopen(log_path, "wb"); // the same lines on every host
        if (!r.file)
            return false;
    }
    // Must follow the reset above, which empties the key tables.
    default_tables(r);
    r.installed = true;
    pi_set_driver(pi_record_driver);
    return true;
}

// May be called when nothing is installed: it then only empties the recorder, together with
// whatever was scripted or modelled.
void pi_record_uninstall()
{
    Recorder &r = rec();
    if (r.installed) {
        // Another driver may have been set in the meantime; it is left in place.
        if (pi_get_driver() == pi_record_driver)
            pi_set_driver(nullptr);
        // Only if a start took the tick source over; otherwise previous_ticks was never filled in.
        if (r.ticking)
            sm_timer_tick_source(r.previous_ticks);
    }
    // The file has to be closed before the reset below, which would merely forget the pointer.
    if (r.file)
        std::fclose(r.file);
    r = Recorder{};
}

// The reference stays valid after a reset, but the lines are gone; copy them to keep them.
const std::vector<std::string> &pi_record_log() { return rec().log; }
void pi_record_clear_log() { rec().log.clear(); }
// Holds for every later call of the operation until the overrides are cleared or the recorder is
// reset. The call is still logged.
void pi_record_override(int operation, int result) { rec().overrides[operation] = result; }
// Handlers set with pi_record_on are kept.
void pi_record_clear_overrides() { rec().overrides.clear(); }

// An empty handler removes the one that was set, after which a fixed result or act answers again.
// Setting a second handler replaces the first.
void pi_record_on(int operation, PiRecordHandler handler)
{
    if (handler)
        rec().handlers[operation] = std::move(handler);
    else
        rec().handlers.erase(operation);
}

// Goes to whichever driver is current, and answers 0 if there is none. While the recorder is
// current, the notification is logged and can be answered by a handler like any operation.
int pi_record_notify(int code, intptr_t argument, void *data)
{
    PiDriverProc driver = pi_get_driver();
    return driver ? driver(code, argument, data) : 0;
}

// Also makes the position known, as 0,0, unless it was set before. Position queries for a field
// then stop using its own row and column.
void pi_record_set_extent(void *object, int columns, int rows)
{
    Cells &cells = rec().model[object];
    cells.columns = columns;
    cells.rows = rows;
}

// Likewise makes the size known, as one cell by one, unless an extent was set before.
void pi_record_set_position(void *object, int column, int row)
{
    Cells &cells = rec().model[object];
    cells.column = column;
    cells.row = row;
}

unsigned int pi_record_clock() { return rec().clock; }
// Runs no event: an expired timer is noticed only when the layer next asks whether it is pending.
void pi_record_advance(unsigned int milliseconds) { rec().clock += milliseconds; }

// The event runs inside a later PI_OP_EVENTS request, so it may call the layer and the recorder.
void pi_record_script(std::function<void()> event) { rec().script.push_back(std::move(event)); }

// Has to be queued before the box is shown, because the answer is taken while PI_OP_MSGBOX is
// handled.
void pi_record_msgbox_answer(int key) { rec().msgbox_answers.push_back(key); }

// The key enters the input queue only when the pump reaches this event, so it keeps its place
// among the scripted waits and other events.
void pi_record_script_key(int key)
{
    pi_record_script([key] { pi_inq_put(key); });
}

// Lets time pass at this point of the script: a wait of 500 runs out a timer of 3 tenths started
// just before it.
void pi_record_script_wait(unsigned int milliseconds)
{
    pi_record_script([milliseconds] { pi_record_advance(milliseconds); });
}

// Counts events not yet run; 0 shows that the whole script was used.
int pi_record_script_left() { return static_cast<int>(rec().script.size()); }

// With true, a blocking pump on an empty script ends the input even while a timer is running; with
// false it lets the timer expire first.
void pi_record_script_is_all_input(bool all) { rec().script_is_all_input = all; }

// Replaces the whole table for the operation, so rows from default_tables that are still wanted
// must be included.
void pi_record_set_key_rows(int operation, std::vector<PiKeyRow> rows) { rec().key_rows[operation] = std::move(rows); }

// Replaces the section's entries but not the place reached in its listing, so set them before the
// section is opened. Names handed out earlier point into the old entries.
void pi_record_set_aliases(int section, std::vector<std::pair<std::string, std::string>> entries)
{
    rec().aliases[section] = std::move(entries);
}

// Set by PI_OP_QUIT and kept until the next install or uninstall.
bool pi_record_quit_asked() { return rec().quit; }
