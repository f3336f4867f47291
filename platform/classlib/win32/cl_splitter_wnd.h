// The class library's static splitter on Win32: a window of class "AfxSplitter" holding a grid
// of pane windows (child ids 0xE900 + row x 16 + column) with splitter bars between them that
// the user drags. Sizes follow the portable arithmetic of cl_splitter.h; a derived class sees
// every message through WindowProc and may take the panes' destruction into its own hands.
#pragma once

#include <windows.h>

#include "platform/classlib/cl_splitter.h"
#include "platform/classlib/win32/cl_window.h"

class ClSplitterWnd : public ClWnd {
public:
    ClSplitter layout;
    const char *GetRuntimeClass() const override { return "CSplitterWnd"; }
    // Makes the splitter window in `parent` (rows and columns 1 to 16): false when refused or
    // when the window cannot be made (nothing made then).
    bool CreateStatic(HWND parent, int rows, int cols, DWORD style, UINT id);
    int GetRowCount() const { return layout.rows; }
    int GetColumnCount() const { return layout.cols; }
    void SetRowInfo(int row, int ideal, int min) { cl_splitter_set_info(layout, 1, row, ideal, min); }
    void SetColumnInfo(int col, int ideal, int min) { cl_splitter_set_info(layout, 0, col, ideal, min); }
    // The current size and the minimum: false out of range.
    bool GetRowInfo(int row, int *current, int *min) const
    {
        return cl_splitter_get_info(layout, 1, row, current, min) == 0;
    }
    bool GetColumnInfo(int col, int *current, int *min) const
    {
        return cl_splitter_get_info(layout, 0, col, current, min) == 0;
    }
    static UINT IdFromRowCol(int row, int col) { return cl_splitter_pane_id(row, col); }
    // The window in a cell (null when none).
    HWND GetPane(int row, int col) const;
    // Sizes the rows and columns to the client area and moves every pane to its cell.
    virtual void RecalcLayout();
    // The gaps between panes: the splitter bar's width.
    int SplitterGap() const { return layout.gap; }
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

protected:
    LRESULT Default(UINT message, WPARAM wparam, LPARAM lparam)
    {
        return DefWindowProcA(m_hWnd, message, wparam, lparam);
    }

private:
    // A drag of a splitter bar: the axis (0 a column's right edge, 1 a row's bottom edge), the
    // row or column before the bar, where the drag started and that size then.
    struct Drag {
        int axis = -1;
        int index = -1;
        int start = 0;
        int start_size = 0;
    } drag;
    // The bar under a client point: the axis and the row or column before it; false when none.
    bool HitBar(int x, int y, int *axis, int *index) const;
    void OnPaint();
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};
