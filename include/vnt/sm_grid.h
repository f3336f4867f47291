/* Grid queries other subsystems and applications ask: a grid is the box of a grid area, its
 * columns are widgets. Each is exported under both the name the grid code uses and the name
 * other parts of the system call it by. */
#ifndef VNT_SM_GRID_H
#define VNT_SM_GRID_H

#ifdef __cplusplus
extern "C" {
#endif

struct SmArea;
struct SmWidget;
struct SmElement;
struct SmGroup;

/* The widget of the n-th (1-based) shown data column, null when none. */
struct SmWidget *sm_grid_shown_column(struct SmArea *grid, int n);
struct SmWidget *sm_grid_column_at(struct SmArea *grid, int n);
/* A widget's 1-based place among its grid's shown data columns; -1 when it is none. */
int sm_grid_column_visible_index(const struct SmWidget *widget);
int sm_grid_column_index(const struct SmWidget *widget);
/* Non-zero when the element is a column of a grid that skips field validation. */
int sm_grid_no_validation(const struct SmElement *element);
/* Non-zero when field validation of the element passes at once: its grid skips validation or
 * is validating its row. */
int grid_column_exempt(const struct SmElement *element);
/* Whether the grid may join the synchronised group: 0 when the group's arrays differ from the
 * grid in rows, maximum, increment or circular flag, or the grid is in another group. */
int sm_grid_sync_compatible(struct SmArea *grid, struct SmGroup *group);
int sm_grid_sync_ok(struct SmArea *grid, struct SmGroup *group);
/* Hands the grid's rows, maximum, increment and circular flag to the group. */
void sm_grid_push_sync(struct SmArea *grid, struct SmGroup *group);
/* What the grid draws: a border box, a rule under its titles, scroll bars. */
int sm_grid_has_border(struct SmArea *grid);
int sm_grid_title_rule(struct SmArea *grid);
int sm_grid_hscroll(struct SmArea *grid);
int sm_grid_vscroll(struct SmArea *grid);
/* The width in characters of the columns the grid shows. */
int sm_grid_shown_chars(struct SmArea *grid);
/* The column holding the cursor when it is in the grid, else null. */
struct SmWidget *sm_grid_current_column(struct SmArea *grid);
/* The text of a row's title (its number, or the first column's value) into buffer when given;
 * its length, negative on failure. */
int sm_grid_row_title(struct SmArea *grid, int row, char *buffer);

#ifdef __cplusplus
}
#endif

#endif
