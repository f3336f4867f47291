// The control hook: every request of the screen manager to the presentation layer. Requests
// that name a driver operation are forwarded with their argument and data (a few with less);
// the rest are served here or by the modules of the layer. Any other code is accepted and
// answered 0, which is also the answer of requests whose module does not serve them yet.
#include "present/core/pi_control.h"

#include "manager/term/keysets.h"
#include "present/objects/pi_array.h"
#include "present/sync/pi_changes.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/input/pi_input_requests.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "present/input/pi_keys.h"
#include "present/menus/pi_menu.h"
#include "present/menus/pi_msgdlg.h"
#include "present/menus/pi_status.h"
#include "present/sync/pi_sync.h"
#include "present/core/pi_units.h"
#include "present/layout/pi_viewport.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Forwarding rows: the request, its operation, and what of the caller's words goes along.
enum Pass : unsigned char { kBoth, kNoData, kNoArgument, kNeither };
// Answers a control request by trying handlers in a fixed order. pi_control_hook first searches
// the forwarding table and sends a match to the driver, then gives three ranges of request codes
// to the array, change and graph modules, then serves single requests in its switch. The switch's
// default offers what is left to the geometry, form, input and menu modules in turn, and the first
// to claim it decides the answer. The other functions translate unit names and toolbar results and
// turn the driver's key tables into key sets.
struct Forward {
    int request;
    int operation;
    Pass pass;
};

constexpr Forward kForwards[] = {
    {PI_CTL_QUIT, PI_OP_QUIT, kNeither},
    {PI_CTL_HELP_CURSOR, PI_OP_HELP_CURSOR, kBoth},
    {PI_CTL_TOOLTIP_STYLE, PI_OP_TOOLTIP_STYLE, kNoArgument},
    {PI_CTL_TOOLTIP_ACTIVATE, PI_OP_TOOLTIP_ACTIVATE, kNoData},
    {PI_CTL_FRAME_TITLE, PI_OP_FRAME_TITLE, kBoth},
    {PI_CTL_STATUS_LAYOUT, PI_OP_STATUS_LAYOUT, kBoth},
    {PI_CTL_TOOLBAR_OPTIONS, PI_OP_TOOLBAR_OPTIONS, kNoData},
    {PI_CTL_MSGBOX_DRIVER, PI_OP_MSGBOX_REQUEST, kBoth},
    {PI_CTL_FILE_BOX, PI_OP_FILE_BOX, kBoth},
    {PI_CTL_FOLDER_BOX, PI_OP_FOLDER_BOX, kBoth},
    {PI_CTL_FONT_ENUM, PI_OP_FONT_ENUM, kBoth},
    {PI_CTL_CHARTS_CHANGED, PI_OP_CHARTS_CHANGED, kBoth},
    {PI_CTL_DRIVER_C0D, PI_OP_C0D, kBoth},
    {PI_CTL_FONT_NORMALIZE, PI_OP_FONT_NORMALIZE, kBoth},
    {PI_CTL_WRAP_LINE_BOUNDS, PI_OP_WRAP_LINE_BOUNDS, kBoth},
    {PI_CTL_WRAP_MOVE_LINES, PI_OP_WRAP_MOVE_LINES, kBoth},
    {PI_CTL_CLOSE_LAST_QUERY, PI_OP_CLOSE_LAST_QUERY, kBoth},
    {PI_CTL_SYSTEM_ID, PI_OP_SYSTEM_ID, kNeither},
    {PI_CTL_BASIC_RGB16, PI_OP_BASIC_RGB16, kBoth},
    {PI_CTL_CHART_METAFILE, PI_OP_CHART_METAFILE, kBoth},
    {PI_CTL_GRAPH_COLORS, PI_OP_GRAPH_COLORS, kBoth},
    {PI_CTL_TABCARD, PI_OP_TABCARD, kBoth},
};

const Forward *forward_of(int request)
{
    for (const Forward &row : kForwards)
        if (row.request == request)
            return &row;
    return nullptr;
}

int forward(const Forward &row, long argument, void *data)
{
    // The driver gets 0 or null for a word the row withholds. A kNoData row, for example, passes
    // the argument with a null pointer, whatever the caller gave as data.
    const bool with_argument = row.pass == kBoth || row.pass == kNoData;
    const bool with_data = row.pass == kBoth || row.pass == kNoArgument;
    const bool modal = row.request == PI_CTL_FILE_BOX || row.request == PI_CTL_FOLDER_BOX;
    PiCaretState *caret = pi_globals()->caret;
    // The depth is raised before the driver call and lowered after it, so it is above zero for as
    // long as the box call runs. As a count, it would stay above zero after an inner box returned
    // within an outer one.
    if (modal)
        caret->modal_box_depth++;
    int result = pi_driver_call(row.operation, with_argument ? argument : 0, with_data ? data : nullptr);
    if (modal)
        caret->modal_box_depth--;
    return result;
}

// The measuring units by name; constant: looking a name up never changes the default.
struct UnitName {
    const char *name;
    int unit;
};
constexpr UnitName kUnits[] = {
    {"p", PI_UNIT_PIXELS}, {"c", PI_UNIT_CHARACTERS}, {"g", PI_UNIT_CELLS},
    {"in", PI_UNIT_INCHES}, {"mm", PI_UNIT_MILLIMETRES},
};

// Key tables of the driver, by operation, with the context name each is registered under.
struct DriverKeyTable {
    int operation;
    const char *context;
};
constexpr DriverKeyTable kKeyTables[] = {
    {PI_OP_KEY_NAMES, nullptr},
    {PI_OP_KEY_NAMES_WORDWRAP, "wordwrap"},
    {PI_OP_KEY_NAMES_OPTIONMENU, "optionmenu"},
};

// Compares the whole fixed-size sequence as unsigned bytes. A zero byte does not end the
// comparison, so bytes behind it count too.
bool key_row_less(const KeyTranslation &a, const KeyTranslation &b)
{
    return std::memcmp(a.sequence, b.sequence, sizeof a.sequence) < 0;
}

} // namespace

static_assert(sizeof(PiKeyRow) == sizeof(KeyTranslation) &&
                  offsetof(PiKeyRow, logical_key) == offsetof(KeyTranslation, key) &&
                  offsetof(PiKeyRow, label) == offsetof(KeyTranslation, label),
              "driver key rows are used as key translations where they lie");

int pi_unit_lookup(const char *name)
{
    // The length test demands the whole name: "inch" has four characters and "in" two, so "inch"
    // ends at the default unit. A null name gets the default as well.
    if (name)
        for (const UnitName &unit : kUnits)
            if (sm_nistrcmp(unit.name, name, 3) == 0 && std::strlen(name) == std::strlen(unit.name))
                return unit.unit;
    return PI_UNIT_DEFAULT;
}

int pi_toolbar_result(int driver_result)
{
    // The driver's codes are not the caller's: its 0 means an error here, and its PI_ERR_FAILED
    // becomes PI_ERR_MISSING, while PI_ERR_FAILED is answered for codes not listed. Passing a
    // result through untranslated would report that 0 as success.
    switch (driver_result) {
    case PI_DRV_TOOLBAR_DONE: return 0;
    case PI_ERR_FAILED: return PI_ERR_MISSING;
    case 0: return PI_ERR_TOOLBAR_SETTING;
    default: return PI_ERR_FAILED;
    }
}

int pi_load_key_tables()
{
    int registered = 0;
    for (const DriverKeyTable &table : kKeyTables) {
        PiKeyRow *rows = nullptr;
        int count = pi_driver_call(table.operation, 0, &rows);
        if (count <= 0 || !rows)
            continue; // an empty table is not registered
        auto *entries = reinterpret_cast<KeyTranslation *>(rows);
        // Sorts the driver's own array in place. Being stable, it keeps rows with equal sequences
        // in the order the driver gave them.
        std::stable_sort(entries, entries + count, key_row_less);
        auto *set = static_cast<KeySet *>(sm_zalloc(sizeof(KeySet)));
        // Without memory this table is skipped and left uncounted, and the remaining tables are
        // still tried.
        if (!set)
            continue;
        // The context is a string literal or null, so the name must be neither written through nor
        // freed.
        set->name = const_cast<char *>(table.context);
        set->flags = KEYSET_ACTIVE; // the rows stay the driver's
        set->count = set->capacity = count;
        set->entries = entries;
        // The set keeps pointing at the driver's rows after this function returns, so they must
        // outlive it.
        sm_keyset_link_first(set);
        registered++;
    }
    // With no table registered, the mark is left as it was.
    if (registered)
        pi_mark_keys_set_up(1);
    return registered;
}

extern "C" int pi_control_hook(int request, long argument, void *data)
{
    // The table comes before the range tests, so a request with a forwarding row goes to the
    // driver even if its code also lies within one of the ranges below.
    if (const Forward *row = forward_of(request))
        return forward(*row, argument, data);
    // The excluded request skips the array module and goes on to the later handlers. For the
    // others, data must point to a widget, as the cast checks nothing.
    if (request >= PI_CTL_ARRAY_REGISTER && request <= PI_CTL_ARRAY_CELL_REPAINT && request != PI_CTL_ARRAY_FORM_CHANGED)
        return pi_array_request(request, argument, static_cast<SmWidget *>(data));
    // The two option menu requests are left out of the range and also fall through to the handlers
    // further down.
    if (request >= PI_CTL_FIELD_CHANGED && request <= PI_CTL_WRAP_RANGE_CHANGED && request != PI_CTL_OPTMENU_LIST &&
        request != PI_CTL_OPTMENU_SELECT)
        return pi_change_request(request, argument, data);
    if (request >= PI_CTL_GRAPH_SHOW && request <= PI_CTL_GRAPH_LIMIT && request != PI_CTL_GRAPH_FORM_CHANGED &&
        request != PI_CTL_GRAPH_FORM_CHANGED_2)
        return pi_graph_request(request, argument, data);
    switch (request) {
    case PI_CTL_KEY_FILTER:
        return pi_key_filter(static_cast<int>(argument));
    case PI_CTL_PASTE_SKIP:
        return pi_paste_skip();
    case PI_CTL_SYNC:
        pi_sync_and_pump();
        return 0;
    case PI_CTL_UPDATE_NOW:
        return pi_update_now();
    case PI_CTL_STATUS_SET:
        return pi_status_changed(argument);
    case PI_CTL_STATUS_TEXT:
        return pi_status_readout(static_cast<PiStatusReadout *>(data));
    case PI_CTL_MSGBOX:
        return pi_msgdlg_prepare(static_cast<const PiMessageBoxRecord *>(data));
    case PI_CTL_MSGBOX_END:
        return pi_msgdlg_done();
    case PI_CTL_DEFAULT_UNIT:
        // A known name leaves the default as it is: the unit table is constant data.
        pi_unit_lookup(static_cast<const char *>(data));
        return 0;
    case PI_CTL_LOAD_KEY_TABLES:
        pi_load_key_tables();
        return 0;
    case PI_CTL_NEXT_FORM_NOT_DIALOG:
        // The flag is the inverse of the caller's int: a pointed-to 0 sets it to 1, while any
        // other value, or null data, clears it.
        pi_globals()->next_form_not_dialog = data && *static_cast<int *>(data) == 0 ? 1 : 0;
        return 0;
    case PI_CTL_NEXT_FORM_CENTRED:
        pi_globals()->next_form_centred = 1;
        return 0;
    case PI_CTL_TOOLBAR_GET:
        // Both toolbar requests stay out of the forwarding table because their results need
        // translating first.
        return pi_toolbar_result(pi_driver_call(PI_OP_TOOLBAR_GET, argument, data));
    case PI_CTL_TOOLBAR_SET:
        return pi_toolbar_result(pi_driver_call(PI_OP_TOOLBAR_SET, argument, data));
    case PI_CTL_HELP_VIEWER:
        return pi_help_viewer_switch(argument != 0 ? 1 : 0);
    case PI_CTL_IS_LIST_PACKET:
        return argument == PI_PKT_GOTO ? 1 : 0;
    default:
        // 0 can be a real answer, so a module declines with a value of its own, and only that lets
        // the next one try.
        if (const int answer = pi_geometry_request(request, argument, data); answer != PI_GEOMETRY_NOT_MINE)
            return answer;
        if (const int answer = pi_form_request(request, argument, data); answer != PI_FORM_NOT_MINE)
            return answer;
        // The input module reports separately whether it took the request, which leaves its answer
        // free to be any number.
        if (int answer = 0; pi_input_request(request, argument, data, &answer))
            return answer;
        if (const int answer = pi_menu_request(request, argument, data); answer != PI_MENU_NOT_MINE)
            return answer;
        return 0;
    }
}
