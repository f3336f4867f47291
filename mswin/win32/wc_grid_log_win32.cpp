// The window log's lines of grids and charts (vntrun32 --gui-log). For each grid control of a
// visible form: "grid.N" (the window, its area's rectangle in the form, rows, the current cell,
// the cell being edited, the column of the last heading click, and where the cells of the title row and first rows are on the screen,
// "r<row>c<column>", the title row, the first three rows and the rows in view), "gridcells.N" (the texts the control was given for its title row and first
// rows as it asked for them, rows separated by ";") and "gridvalues.N" (the occurrences of each
// bound column as the screen holds them, columns separated by ";"), and "gridedit.N" (the open
// in-place editor). For each chart window:
// "chart.N" (the window, its area's rectangle in the form, whether it was drawn) with the name
// of a PPM picture the chart library draws of the same chart at the window's size, written into
// the working folder when the chart was rendered again, so that a test compares the two.
#include "mswin/win32/wc_chart_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "mswin/win32/wc_win32.h"

#include "mswin/core/forms/wc_grid_cells.h"
#include "platform/chartlib/chartlib_model.h"
#include "platform/grid/grido32.h"
#include "present/objects/pi_graph.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const int32_t kValueRows = 24; // a log line keeps to the first rows

struct GridLog {
    std::string *out;
    int grids, charts;
};

std::map<int, HBITMAP> pictured; // chart number -> the rendering its PPM shows

// The graphics record of the area: its rectangle in the form as the layout placed it.
const WcGraphRec *area_record(PiGraph *graph) { return graph ? wc_graph_rec(graph) : nullptr; }

std::string class_of(HWND window)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string words(int a, int b, int c, int d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", a, b, c, d);
    return text;
}

// wc_gui_log_window's line without its end, so that more words follow.
std::string window_words(const char *what, HWND window)
{
    std::string line;
    wc_gui_log_window(line, what, window);
    const auto text_at = line.rfind(" text=\"");
    return text_at == std::string::npos ? line : line.substr(0, text_at);
}

void log_grid(GridLog &log, HWND grid)
{
    SmArea *area = wc_grid_area(grid);
    if (!area)
        return;
    const std::string n = std::to_string(log.grids++);
    std::string line = window_words(("grid." + n).c_str(), grid);
    if (const WcGraphRec *r = area_record(const_cast<PiGraph *>(wc_grid_graph_of(grid))))
        line += " area=" + words(r->x, r->y, r->width, r->height);
    int32_t edit_row = 0, edit_column = 0;
    const int edit = wc_grid_edit_cell(grid, &edit_row, &edit_column);
    line += " rows=" + std::to_string(GRIDOGetRows(grid)) + " top=" + std::to_string(GRIDOGetTopRow(grid)) +
            " current=" + std::to_string(GRIDOGetCurrentRow(grid)) + "," + std::to_string(GRIDOGetCurrentColumn(grid)) +
            " edit=" + (edit ? std::to_string(edit_row) + "," + std::to_string(edit_column) : std::string("none")) +
            " heading=" + std::to_string(wc_grid_last_heading_click(grid));
    const int32_t columns = GRIDOGetColumns(grid);
    // Where the title cells, the first rows' cells and those of the rows in view lie on the
    // screen ("r<row>c<column>").
    std::vector<int32_t> rows_logged{0, 1, 2, 3};
    const int32_t top = GRIDOGetTopRow(grid);
    for (int32_t row = std::max(top, 4); row < top + GRIDOGetVisibleRows(grid) && row <= GRIDOGetRows(grid); row++)
        rows_logged.push_back(row);
    for (int32_t row : rows_logged)
        for (int32_t c = 1; c <= columns; c++) {
            RECT cell{};
            if (!GRIDOGetCellRect(grid, row, c, &cell))
                continue;
            MapWindowPoints(grid, nullptr, reinterpret_cast<POINT *>(&cell), 2);
            line += " r" + std::to_string(row) + "c" + std::to_string(c) + "=" +
                    words(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
        }
    *log.out += line + " text=\"\"\n";
    std::string cells, values;
    for (int32_t row = 0; row <= 3; row++) {
        cells += row ? ";" : "";
        for (int32_t c = 1; c <= columns; c++)
            cells += (c > 1 ? "|" : "") + wc_grid_asked_text(grid, row, c);
    }
    const int32_t rows = std::min(GRIDOGetRows(grid), kValueRows);
    for (int32_t c = 1; c <= columns; c++) {
        if (!GRIDOGetQelColumnPointer(grid, c))
            continue;
        values += values.empty() ? "" : ";";
        for (int32_t row = 1; row <= rows; row++) {
            char text[WC_GRID_TEXT_SIZE] = {};
            const char *shown = wc_grid_cell_text(area, row, c, text);
            std::string value = shown ? shown : "";
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            values += (row > 1 ? "|" : "") + value;
        }
    }
    *log.out += "gridcells." + n + " class=cells text=\"" + cells + "\"\n";
    if (HWND editor = GRIDOGetEditHandle(grid))
        wc_gui_log_window(*log.out, ("gridedit." + n).c_str(), editor);
    *log.out += "gridvalues." + n + " class=values text=\"" + values + "\"\n";
}

void log_chart(GridLog &log, HWND chart)
{
    WcChartRec *rec = wc_chart_window_record(chart);
    if (!rec)
        return;
    const int number = log.charts++;
    const std::string n = std::to_string(number);
    std::string line = window_words(("chart." + n).c_str(), chart);
    if (const WcGraphRec *r = area_record(rec->graph))
        line += " area=" + words(r->x, r->y, r->width, r->height);
    line += " drawn=" + std::to_string(rec->drawn);
    RECT client{};
    GetClientRect(chart, &client);
    if (rec->drawn && rec->bitmap && client.right > 0 && client.bottom > 0) {
        const std::string file = "chart-" + n + ".ppm";
        if (pictured[number] != rec->bitmap &&
            chartlib_ppm(chartlib_model(), file, client.right, client.bottom) == 0)
            pictured[number] = rec->bitmap;
        if (pictured[number] == rec->bitmap)
            line += " ppm=" + file;
    }
    *log.out += line + " text=\"\"\n";
}

void log_form(GridLog &log, HWND window)
{
    if (!wc_form_rec_of_window(window) || !IsWindowVisible(window))
        return;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string name = class_of(child);
        if (name == GRIDO32_CLASS)
            log_grid(log, child);
        else if (name == WC_CHART_CLASS)
            log_chart(log, child);
    }
}

void log_grids_and_charts(std::string &out)
{
    GridLog log{&out, 0, 0};
    HWND client = wc_client_hwnd();
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        log_form(log, child);
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            log_form(*reinterpret_cast<GridLog *>(data), window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&log));
}

} // namespace

void wc_grid_log_install(void)
{
    static bool installed = false;
    if (!installed)
        installed = wc_gui_log_add_source(log_grids_and_charts) == 0;
}
