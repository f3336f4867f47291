// Grid events and row validation. The screen keeps the grid of the last grid entry and the row
// of the last row entry; the field input loop raises the events as the cursor crosses rows and
// grids. The grids whose rows are being validated are kept in a short list, so that a row
// function that validates a cell (or triggers validation by writing one) does not validate its
// own row again.
#include "manager/grid/grid_events.h"

#include "ksl/calc/calc.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/exec/ksl_exec.h"
#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_invoke.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_install.h"
#include "vnt/sm_java.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Turns cursor movement over grids into calls of the functions the grid areas name, and offers the
// same events to the Java bridge. Grid entry stores the grid in the screen's current_grid and row
// entry stores the row in current_grid_row; the exits read these back, so row exit has to run
// before grid exit, which clears the grid. Named functions go through call_grid_function, whose
// answer codes both failure and whether the cursor moved. Row validation is a separate chain of
// checks that can nest across different grids.
constexpr int kRowEnteredEvent = 8;

// Holds a grid at most once, because sm_grid_row_validate refuses a grid already in it; several
// entries mean that validating one grid's row led to another's.
std::vector<const SmArea *> rows_under_way;

bool under_way(const SmArea *grid)
{
    return std::find(rows_under_way.begin(), rows_under_way.end(), grid) != rows_under_way.end();
}

// Takes the first column in column order, hidden ones included; null for a grid without columns or
// for no grid.
SmElement *first_cell(SmArea *area)
{
    SmWidget *column = sm_grid_column(area, 1);
    return column ? column->first : nullptr;
}

int first_field(SmArea *area)
{
    SmElement *cell = first_cell(area);
    return cell ? cell->field_no : 0;
}

bool in_editor(const SmScreen *screen) { return screen && (screen->flags & SCR_EDITING); }

// Where the cursor is, for telling whether a grid function moved it.
struct CursorSpot {
    SmScreen *screen;
    SmArea *grid;
    int index;
    int occurrence;
};

// Without with_row the index and occurrence stay 0, so two spots then differ only by screen or
// grid.
CursorSpot spot_now(bool with_row)
{
    CursorSpot spot{sm_cur_screen, nullptr, 0, 0};
    spot.grid = sm_grid_of_current_field(&spot.index, with_row ? 1 : 0);
    if (with_row && spot.screen && spot.screen->current_element)
        spot.occurrence = element_shown_occurrence(spot.screen->current_element);
    return spot;
}

int call_grid_function(SmArea *area, int edit, int field_no, int occurrence, int flags, int compare_row)
{
    const char *name = area ? edit_text_raw(area->head.ext, edit) : nullptr;
    // A missing or empty name, or a name with no installed function, counts as success with the
    // cursor unmoved.
    if (!name || !*name)
        return 0;
    FuncEntry *entry = sm_find_function(SM_LIST_GRID, name);
    if (!entry)
        return 0;
    // The spot has to be taken before the call, since the function may change the current screen
    // or field.
    CursorSpot before = spot_now(compare_row != 0);
    KslArgBlock block{};
    // word[1] keeps the zero of the block's initialisation.
    block.word[0] = field_no;
    block.word[2] = occurrence;
    block.word[3] = flags;
    int answer = invoke_installed_fn(SM_LIST_GRID, entry, 0, &block);
    CursorSpot after = spot_now(compare_row != 0);
    bool stayed = before.screen == after.screen && before.grid == after.grid &&
                  (!compare_row || (before.index == after.index && before.occurrence == after.occurrence));
    // With compare_row set, going from row 3 to row 4 of one grid counts as moved: an answer of 0
    // then gives 1 and any other gives -1. Without it the same move gives 0 or -2. Failure is
    // negative either way, so callers can test for less than 0.
    if (stayed)
        return answer == 0 ? 0 : -2;
    return answer == 0 ? 1 : -1;
}

SmArea *current_grid_of(SmScreen *screen)
{
    SmArea *area = screen ? screen->current_grid : nullptr;
    // The stored pointer counts only while the area still belongs to this screen and still has
    // grid data; otherwise callers see no current grid.
    return area && area->head.owner == screen && sm_grid_of(area) ? area : nullptr;
}

// Offers a grid event to the Java bridge; occurrence -1 is the element's shown occurrence.
int offer_java(int event, SmArea *area, SmElement *element, int occurrence, int flags)
{
    if (occurrence < 0)
        occurrence = element ? element_shown_occurrence(element) : 0;
    SmJavaEvent offered{area, element, occurrence, flags, 0};
    return sm_java_event(event, &offered);
}

} // namespace

SmArea *sm_grid_of_current_field(int *index, int want)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    SmArea *area = element ? sm_widget_grid(element->widget) : nullptr;
    // A cursor on the widget's third element gives 3; 0 means no grid column or that the index was
    // not wanted.
    if (index)
        *index = area && want ? static_cast<int>(element - element->widget->first) + 1 : 0;
    return area;
}

int sm_grid_call_func(int edit, int field_no, int occurrence, int flags, int compare_row)
{
    SmArea *area = sm_grid_of_current_field(nullptr, 0);
    // With the cursor outside any grid, the grid last entered is used.
    if (!area)
        area = current_grid_of(sm_cur_screen);
    return call_grid_function(area, edit, field_no, occurrence, flags, compare_row);
}

int sm_grid_entry(int flags)
{
    SmScreen *screen = sm_cur_screen;
    SmArea *area = sm_grid_of_current_field(nullptr, 0);
    if (!screen || !area)
        return 0;
    // Set before the event is raised, so that code run by it already finds this grid as the
    // current one.
    screen->current_grid = area;
    const int java = offer_java(SM_JAVA_EV_GRID_ENTRY, area, first_cell(area), -1, flags | K_ENTRY);
    const int result = call_grid_function(area, GRID_EDIT_ENTRY, first_field(area), 0, flags | K_ENTRY, 0);
    // The function runs whatever the bridge answered; a non-zero bridge answer hides the
    // function's result.
    return java ? java : result;
}

int sm_grid_row_entry(int flags)
{
    SmScreen *screen = sm_cur_screen;
    SmArea *area = sm_grid_of_current_field(nullptr, 0);
    if (!screen || !area)
        return 0;
    const int row = element_shown_occurrence(screen->current_element);
    // Recorded even in the editor, where no event follows; a non-zero value is what lets
    // sm_grid_row_exit run.
    screen->current_grid_row = row;
    if (in_editor(screen))
        return 0;
    flags |= K_ENTRY;
    const int java = offer_java(SM_JAVA_EV_ROW_ENTRY, area, screen->current_element, row, flags);
    const char *function = edit_text_raw(area->head.ext, GRID_EDIT_ROW_ENTRY);
    if (!function || !*function)
        return java;
    // The grid's current row and the screen event are brought up to date only when a row entry
    // function is named, and before it runs.
    sm_grid_set_current_occ(area, screen->current_element->widget, row);
    sm_screen_event(kRowEnteredEvent, flags, first_field(area), row, nullptr);
    const int result = call_grid_function(area, GRID_EDIT_ROW_ENTRY, first_field(area), row, flags, 1);
    return java ? java : result;
}

int sm_grid_row_exit(int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_grid_row)
        return 0;
    const int row = screen->current_grid_row;
    // Cleared before the function runs, so a row exit raised from inside it returns at once and
    // the row is not left twice.
    screen->current_grid_row = 0;
    SmArea *area = current_grid_of(screen);
    if (!area)
        area = sm_grid_of_current_field(nullptr, 0);
    const int result = call_grid_function(area, GRID_EDIT_ROW_EXIT, first_field(area), row, flags | K_EXIT, 1);
    const int java = area ? offer_java(SM_JAVA_EV_ROW_EXIT, area, first_cell(area), row, flags | K_EXIT) : 0;
    // On exit the function comes first and its non-zero result wins over the bridge's, the reverse
    // of entry.
    return result ? result : java;
}

int sm_grid_exit_funcs(int flags)
{
    SmArea *area = current_grid_of(sm_cur_screen);
    if (!area)
        return 0;
    const int result = call_grid_function(area, GRID_EDIT_EXIT, first_field(area), 0, flags | K_EXIT, 0);
    const int java = offer_java(SM_JAVA_EV_GRID_EXIT, area, first_cell(area), -1, flags | K_EXIT);
    return result ? result : java;
}

int sm_grid_exit(int flags, int validate)
{
    SmScreen *screen = sm_cur_screen;
    SmArea *area = current_grid_of(screen);
    if (!area) {
        if (screen)
            screen->current_grid = nullptr;
        return 0;
    }
    if (in_editor(screen)) {
        screen->current_grid = nullptr;
        return 0;
    }
    int result = 0;
    if (validate && first_cell(area))
        result = sm_grid_row_validate(first_cell(area), flags);
    // The exit function runs whether or not the row passed.
    sm_grid_exit_funcs(flags);
    // The exit function may have changed the current screen; the old screen's pointer is then left
    // as it is.
    if (sm_cur_screen == screen)
        screen->current_grid = nullptr;
    // Only the validation result is returned; the exit function's answer is dropped.
    return result;
}

int sm_grid_row_validate(SmElement *element, int flags)
{
    if (!element || !element->widget)
        return 0;
    SmArea *area = sm_widget_grid(element->widget);
    SmGrid *grid = sm_grid_of(area);
    if (!grid || grid->no_validation || under_way(area))
        return 0;
    int occurrence = 0;
    // For K_SVAL the checks get the first column's field and occurrence 0 instead of a particular
    // row.
    if ((flags & K_KEYS) == K_SVAL) {
        element = first_cell(area);
        if (!element)
            return 0;
    } else {
        occurrence = element_shown_occurrence(element);
    }
    const int field = element->field_no;
    // The grid's own screen is made current for the checks, and the previous one is put back on
    // success and failure alike.
    SmScreen *previous = screen_set_current(area->head.owner);
    rows_under_way.push_back(area);
    // The checks run in a fixed order, bridge, validation function, KSL text, calculation, and the
    // first failure skips the rest. The first two fail only on a negative answer, so a function
    // that moved the cursor but answered 0 gives 1 and passes; the last two fail on any non-zero
    // result.
    bool failed = offer_java(SM_JAVA_EV_ROW_VALIDATE, area, element, occurrence, flags) < 0;
    if (!failed)
        failed = call_grid_function(area, GRID_EDIT_VALIDATION, field, occurrence, flags, 0) < 0;
    if (!failed && edit_find_raw(area->head.ext, GRID_EDIT_KSL_TEXT)) {
        const unsigned char *run = edit_list_data(area->head.ext);
        failed = ksl_run_grid_text(run, static_cast<std::size_t>(edit_run_length(run)), field, occurrence, flags) != 0;
    }
    if (!failed) {
        if (const char *math = edit_text_raw(area->head.ext, GRID_EDIT_CALCULATION)) {
            std::string statements(math);
            // A resolver already set is kept; the KSL one is installed only when there is none.
            if (!calc_reference_resolver())
                calc_set_reference_resolver(ksl_reference_resolver());
            if (int message = calc_assign(field, occurrence, statements.c_str(), nullptr)) {
                sm_fquiet_err(message, nullptr);
                failed = true;
            }
        }
    }
    // Removed by value, and reached after a failed check too; a grid left in the list would never
    // be validated again.
    rows_under_way.erase(std::find(rows_under_way.begin(), rows_under_way.end(), area));
    screen_set_current(previous);
    return failed ? -1 : 0;
}

int sm_grid_fld_validate(int field_no, int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || field_no < 1 || field_no > screen->element_count)
        return 0;
    // Field numbers start at 1, so field 1 is elements[0].
    SmElement *element = screen->elements[field_no - 1];
    return element && sm_widget_grid(element->widget) ? sm_grid_row_validate(element, flags) : 0;
}

int sm_grid_no_validation(const SmElement *element)
{
    SmGrid *grid = sm_grid_of(element ? sm_widget_grid(element->widget) : nullptr);
    return grid && grid->no_validation ? 1 : 0;
}

int grid_column_exempt(const SmElement *element)
{
    if (!element || !element->widget)
        return 0;
    SmArea *grid = sm_widget_grid(element->widget);
    if (!grid)
        return 0;
    // Non-zero while this grid's row is being validated or when the grid has validation switched
    // off.
    return under_way(grid) || sm_grid_no_validation(element) ? 1 : 0;
}

bool sm_grid_last_column(const SmWidget *widget)
{
    SmArea *grid = sm_widget_grid(widget);
    // Hidden columns count, so a visible column followed by a hidden one is not the last.
    return grid && sm_grid_column(grid, sm_grid_column_count(grid)) == widget;
}

void sm_grid_area_release(SmArea *area)
{
    SmScreen *screen = area ? area->head.owner : nullptr;
    if (!screen || screen->current_grid != area)
        return;
    // The exits work on sm_cur_screen, so the area's screen has to be current while they run.
    SmScreen *previous = screen_set_current(screen);
    sm_grid_row_exit(K_OTHER);
    sm_grid_exit(K_OTHER, 0);
    // Cleared again because sm_grid_exit can leave the pointer set when the exit function changed
    // screens, and the area is about to go.
    screen->current_grid = nullptr;
    screen->current_grid_row = 0;
    screen_set_current(previous);
}
