// Splitter windows: each presented splitter frame becomes a static splitter of the class
// library inside its form window, or inside the cell of the outer splitter for a nested frame.
// Cells hold transparent blank panes, through which the form window underneath is painted and
// receives the mouse, or the windows of the screens shown in them (pane forms). Row and column
// sizes go from the frame's stored grid units to pixels and back.
//
// Ownership: the splitter object is made by request 0x1102 and deleted by 0x1103 (or when its
// form window goes, which also clears the record's pointer, so 0x1103 never meets it twice);
// each pane object belongs to its splitter and goes with its window.
#include "mswin/win32/wc_win32.h"
#include "mswin/win32/wc_form_win32.h"

#include <windowsx.h>

#include "platform/classlib/win32/cl_splitter_wnd.h"
#include "present/input/pi_inq.h"
#include "present/layout/pi_splitter.h"
#include "present/layout/pi_splitter_facts.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_keys.h"

namespace {

// create_blank_pane makes its windows by this name, so wc_splitter_register_class must have
// registered the class first, otherwise CreateWindowExA fails and the cell stays without a pane.
constexpr char kBlankPaneClass[] = "SmSplitterBlankPane";
// The form's earlier window procedure is kept on the form window itself, because
// wc_splitter_pane_wndproc starts with nothing but a window handle. With the property present but
// no splitter among the children, messages still reach that procedure.
constexpr char kSavedProcProp[] = "VntSplitterProc";
// Present on the form window from WM_ENTERSIZEMOVE to WM_EXITSIZEMOVE. While it is there, WM_SIZE
// does not refit the splitter.
constexpr char kSizingProp[] = "VntSplitterSizing";

// Optional hooks for finding, destroying and activating form windows. Each slot is tested before
// use, and an empty one falls back to the direct window calls or, for activation, to nothing.
WcSplitterForms forms{};

class SmSplitterWnd;

// Stands for one blank cell. Its type is what tells invalidate_region to pass painting on to the
// form, and destroy_cell deletes it together with its window.
class SmPaneWnd : public ClWnd {
public:
    SmSplitterWnd *splitter;
    int row, col;
    SmPaneWnd(SmSplitterWnd *owner, int r, int c) : splitter(owner), row(r), col(c) {}
    const char *GetRuntimeClass() const override { return "SmPaneWnd"; }
};

// One object per splitter record, reachable both from the record's driver_object and from its
// window handle. The window may come and go through build_static and release_splitter while the
// object stays with the record.
class SmSplitterWnd : public ClSplitterWnd {
public:
    PiSplit *record;
    // The form window under the outermost splitter. A nested splitter copies it from its outer
    // one, so painting and mouse positions are translated to the same window at any depth.
    HWND form_window = nullptr;
    // Ownership depends on parent_is_splitter: an outer splitter belongs to its own record and is
    // left alone, while a wrapper was allocated by build_static and is deleted by
    // release_splitter.
    ClWnd *parent_object = nullptr; // the outer splitter, or the wrapper of the form window
    bool parent_is_splitter = false;
    // Set just for a splitter that took over its form's window procedure. In a nested splitter it
    // stays null, which keeps release_splitter from touching the form.
    WNDPROC saved_proc = nullptr;
    explicit SmSplitterWnd(PiSplit *split) : record(split) {}
    // The window has to go in this destructor body: virtual calls still reach this class here, so
    // the WM_DESTROY branch of WindowProc can clear the cells. In a base destructor that override
    // would no longer be called.
    ~SmSplitterWnd() override
    {
        if (m_hWnd)
            DestroyWindow(m_hWnd);
    }
    const char *GetRuntimeClass() const override { return "SmSplitterWnd"; }
    virtual bool create_blank_pane(int row, int col);
    virtual void invalidate_region(HRGN region);
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void destroy_cell(int row, int col);
};

// Looks up the object attached to the handle and answers null for blank panes, form wrappers and
// windows with no object, so callers can use it as a test for "is this a splitter".
SmSplitterWnd *splitter_of(HWND window)
{
    return window ? dynamic_cast<SmSplitterWnd *>(ClWnd::FromHandlePermanent(window)) : nullptr;
}

// The splitter among a form's children: labels and other controls share the form with it.
SmSplitterWnd *splitter_child(HWND form)
{
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (SmSplitterWnd *s = splitter_of(child))
            return s;
    return nullptr;
}

// The static_cast from void pointer holds because create_splitter stores exactly a SmSplitterWnd
// pointer there. Null means no record, or a record whose splitter is not made or already deleted.
SmSplitterWnd *driver_splitter(PiSplit *split)
{
    return split ? static_cast<SmSplitterWnd *>(split->driver_object) : nullptr;
}

// The outermost splitter at or above a window.
SmSplitterWnd *outermost_splitter(HWND window)
{
    SmSplitterWnd *found = nullptr;
    // The walk does not stop at the first splitter but overwrites the result on the way up. From a
    // pane in splitter B inside splitter A it finds B, then A, and returns A.
    for (HWND w = window; w; w = GetParent(w))
        if (SmSplitterWnd *s = splitter_of(w))
            found = s;
    return found;
}

// Passing the rectangle as two points moves both corners by the same offset. A pane at (120, 40)
// in the form turns (0, 0, 50, 20) into (120, 40, 170, 60).
void offset_into(HWND from, HWND to, RECT *rect)
{
    MapWindowPoints(from, to, reinterpret_cast<POINT *>(rect), 2);
}

// Empties one cell and leaves it empty; the caller fills it again or is tearing the splitter down.
// The object is looked up before DestroyWindow, since the handle cannot be used for that
// afterwards.
void SmSplitterWnd::destroy_cell(int row, int col)
{
    HWND pane = GetPane(row, col);
    if (!pane)
        return;
    ClWnd *object = FromHandlePermanent(pane);
    DestroyWindow(pane);
    if (object && !dynamic_cast<SmSplitterWnd *>(object))
        delete object; // nested splitters belong to their own records
}

// The cell must be empty, as the pane takes the id of that row and column. The window starts with
// no size and gets its place from the next RecalcLayout. On failure neither window nor object is
// left behind.
bool SmSplitterWnd::create_blank_pane(int row, int col)
{
    const UINT id = IdFromRowCol(row, col);
    if (!m_hWnd || !id)
        return false;
    auto *pane = new SmPaneWnd(this, row, col);
    HWND window = CreateWindowExA(WS_EX_TRANSPARENT, kBlankPaneClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), wc_instance(), nullptr);
    if (!window || !pane->Attach(window)) {
        if (window)
            DestroyWindow(window);
        delete pane;
        return false;
    }
    return true;
}

// Spreads a region, given in this splitter's client coordinates, over the cells. Blank panes turn
// their share into an invalid area of the form window, and nested splitters repeat the work for
// their own cells.
void SmSplitterWnd::invalidate_region(HRGN region)
{
    SmSplitterWnd *top = outermost_splitter(m_hWnd);
    HWND form = top ? top->form_window : nullptr;
    if (!form || !region)
        return;
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c) {
            HWND pane = GetPane(r, c);
            ClWnd *object = pane ? FromHandlePermanent(pane) : nullptr;
            if (!object)
                continue; // pane forms paint themselves
            // Each cell shifts its own copy, so the caller's region stays unmoved for the next
            // cell.
            HRGN copy = CreateRectRgn(0, 0, 0, 0);
            if (CombineRgn(copy, region, nullptr, RGN_COPY) == ERROR) {
                DeleteObject(copy);
                continue;
            }
            POINT origin{0, 0};
            MapWindowPoints(pane, m_hWnd, &origin, 1);
            // From splitter to pane coordinates: for a pane starting at x 120, a region spanning x
            // 100 to 200 becomes -20 to 80.
            OffsetRgn(copy, -origin.x, -origin.y);
            if (auto *nested = dynamic_cast<SmSplitterWnd *>(object)) {
                nested->invalidate_region(copy);
            } else if (dynamic_cast<SmPaneWnd *>(object)) {
                InvalidateRgn(pane, copy, FALSE);
                // Reading the update region back after InvalidateRgn gives the part that lies
                // inside the pane, so the form is not invalidated under bars or neighbouring
                // cells. The test against NULLREGION skips both an empty region and an error.
                HRGN update = CreateRectRgn(0, 0, 0, 0);
                if (GetUpdateRgn(pane, update, FALSE) > NULLREGION) {
                    POINT at{0, 0};
                    MapWindowPoints(pane, form, &at, 1);
                    OffsetRgn(update, at.x, at.y);
                    InvalidateRgn(form, update, FALSE);
                }
                DeleteObject(update);
            }
            DeleteObject(copy);
        }
}

LRESULT SmSplitterWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The base class handles the new size first; only then does the splitter's update region show
    // what has to be repainted through the blank panes.
    if (message == WM_SIZE) {
        const LRESULT answer = ClSplitterWnd::WindowProc(message, wparam, lparam);
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        if (GetUpdateRgn(m_hWnd, update, FALSE) > NULLREGION)
            invalidate_region(update);
        DeleteObject(update);
        return answer;
    }
    // A parent receives WM_DESTROY while its children still exist, so the cells can still be found
    // here. This is where the pane objects are deleted; a nested splitter loses its window but its
    // object remains with its record.
    if (message == WM_DESTROY) {
        for (int r = 0; r < GetRowCount(); ++r)
            for (int c = 0; c < GetColumnCount(); ++c)
                destroy_cell(r, c);
    }
    return ClSplitterWnd::WindowProc(message, wparam, lparam);
}

// Stored sizes into the splitter's rows and columns (none or negative: 0).
void apply_stored_sizes(SmSplitterWnd *s)
{
    for (int r = 0; r < s->GetRowCount(); ++r) {
        // The second argument chooses the axis in the stored sizes: 1 for rows, 0 for columns.
        // sync_sizes uses the same numbering in the other direction.
        const int32_t pixels = pi_split_stored_pixels(s->record, 1, r);
        s->SetRowInfo(r, pixels < 0 ? 0 : pixels, 0);
    }
    for (int c = 0; c < s->GetColumnCount(); ++c) {
        const int32_t pixels = pi_split_stored_pixels(s->record, 0, c);
        s->SetColumnInfo(c, pixels < 0 ? 0 : pixels, 0);
    }
}

// A client rectangle starts at (0, 0), so its right and bottom are the width and height the
// splitter needs to cover the whole parent.
void fit_to_parent(HWND splitter)
{
    RECT client{};
    GetClientRect(GetParent(splitter), &client);
    SetWindowPos(splitter, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void activate_form(HWND window)
{
    if (forms.activate_form)
        forms.activate_form(window);
}

// MDI children need DefMDIChildProcA for activation and system commands, so the choice is made
// from the window's own style for each message.
LRESULT default_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD)
               ? DefMDIChildProcA(window, message, wparam, lparam)
               : DefWindowProcA(window, message, wparam, lparam);
}

// Takes the splitter out of its parent: a nested one gives its cell back to a blank pane.
void release_splitter(SmSplitterWnd *s)
{
    if (!s || !s->m_hWnd)
        return;
    // A nested splitter never changed the form's window procedure, so it just frees its cell. The
    // top-level one has to undo what build_static did to the form.
    if (s->parent_is_splitter) {
        auto *outer = static_cast<SmSplitterWnd *>(s->parent_object);
        int row = 0, col = 0;
        // Row and column are decoded from the control id before DestroyWindow, because the id
        // cannot be read from a destroyed window.
        const bool in_cell = cl_splitter_pane_cell(static_cast<uint32_t>(GetDlgCtrlID(s->m_hWnd)), &row, &col);
        DestroyWindow(s->m_hWnd);
        // The outer splitter may have lost its own window already; then there is no cell to
        // refill.
        if (outer && in_cell && outer->m_hWnd) {
            outer->create_blank_pane(row, col);
            outer->RecalcLayout();
        }
    } else {
        // The form window outlives the splitter here, so it gets its earlier procedure back and
        // the property goes with it.
        if (s->form_window && s->saved_proc) {
            SetWindowLongPtrA(s->form_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->saved_proc));
            RemovePropA(s->form_window, kSavedProcProp);
        }
        if (s->parent_object) {
            // The wrapper gives up the handle before it is deleted, because the form window is not
            // its to destroy.
            s->parent_object->Detach();
            delete s->parent_object;
        }
        DestroyWindow(s->m_hWnd);
    }
    // With both pointers cleared, the object no longer refers to a deleted wrapper or to a
    // procedure that has been put back.
    s->parent_object = nullptr;
    s->saved_proc = nullptr;
}

// Empties the cell that will hold the nested splitter and records the outer one as its parent. The
// caller must create the window under the returned id, or the outer splitter will not find it as
// the pane of that cell.
bool place_in_cell(SmSplitterWnd *s, PiSplit *outer_record, int index, UINT *id)
{
    SmSplitterWnd *outer = driver_splitter(outer_record);
    if (!outer || !outer->m_hWnd || outer->GetColumnCount() <= 0)
        return false;
    // Cells are numbered row by row. With 3 columns, index 5 gives row 1, column 2, and so id
    // 0xE912.
    const int row = index / outer->GetColumnCount(), col = index % outer->GetColumnCount();
    *id = ClSplitterWnd::IdFromRowCol(row, col);
    outer->destroy_cell(row, col);
    s->parent_object = outer;
    s->parent_is_splitter = true;
    s->form_window = outer->form_window;
    return *id != 0;
}

// Creates the splitter's window in one of three places: the cell of an outer splitter, the cell in
// which its form is shown, or the form window itself. It returns 0 on success and -1 when shape,
// parent or window is not to be had.
int build_static(PiSplit *split)
{
    SmSplitterWnd *s = driver_splitter(split);
    int rows = 0, cols = 0;
    if (!s || !pi_split_shape(split, &rows, &cols))
        return -1;
    // More rows or columns than the pane ids allow would give two panes one id.
    if (rows < 1 || cols < 1 || rows > CL_SPLITTER_MAX || cols > CL_SPLITTER_MAX)
        return -1;
    // A top-level splitter keeps this id; place_in_cell replaces it with the id of the cell for a
    // nested one.
    UINT id = CL_SPLITTER_PANE_FIRST;
    HWND parent = nullptr;
    int index = 0;
    if (PiSplit *outer = pi_split_outer(split, &index)) {
        if (!place_in_cell(s, outer, index, &id))
            return -1;
        parent = s->parent_object->m_hWnd;
    } else {
        HWND form = forms.form_window ? forms.form_window(split->form)
                                      : wc_form_hwnd(wc_form_rec(static_cast<PiForm *>(split->form)));
        if (!form)
            return -1;
        // The holder's cell index is fetched before the form window is destroyed, and the handle
        // in form is not used again on that path.
        PiSplit *holder = pi_split_holding_screen(pi_form_screen(static_cast<PiForm *>(split->form)), &index);
        if (holder) {
            // The form is itself shown in a cell: its own window gives way to the splitter.
            if (forms.destroy_form_window)
                forms.destroy_form_window(split->form);
            else
                DestroyWindow(form);
            if (!place_in_cell(s, holder, index, &id))
                return -1;
            parent = s->parent_object->m_hWnd;
        } else {
            const bool mdi_child = (GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
            ClWnd *wrapper = mdi_child ? new ClWnd : new ClFrameWnd;
            if (!wrapper->Attach(form)) {
                delete wrapper;
                return -1;
            }
            s->parent_object = wrapper;
            s->parent_is_splitter = false;
            s->form_window = form;
            // From here on the form's messages go through wc_splitter_pane_wndproc. The old
            // procedure is kept twice: in the object for release_splitter, and as a property for
            // the window procedure.
            s->saved_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(form, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_splitter_pane_wndproc)));
            SetPropA(form, kSavedProcProp, reinterpret_cast<HANDLE>(s->saved_proc));
            parent = form;
        }
    }
    if (!s->CreateStatic(parent, rows, cols, WS_CHILD | WS_VISIBLE, id))
        return -1;
    SetWindowLongA(s->m_hWnd, GWL_EXSTYLE, GetWindowLongA(s->m_hWnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    // Sizes and panes both have to be in place before RecalcLayout, which positions the panes from
    // them. Fitting the splitter to its parent comes before it for the same reason.
    apply_stored_sizes(s);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            s->create_blank_pane(r, c);
    fit_to_parent(s->m_hWnd);
    s->RecalcLayout();
    return 0;
}

// The row or column under a position of the splitter's client area, walking the current sizes.
int index_at(SmSplitterWnd *s, int vertical, int position)
{
    if (position < 0)
        return -1;
    const int count = vertical ? s->GetRowCount() : s->GetColumnCount();
    for (int i = 0; i < count; ++i) {
        int current = 0, min = 0;
        if (vertical)
            s->GetRowInfo(i, &current, &min);
        else
            s->GetColumnInfo(i, &current, &min);
        // A bar counts with the row or column before it. With sizes 100 and 50 and a gap of 4,
        // positions 0 to 104 give index 0, 105 to 158 give index 1, and 159 gives -1.
        position -= current + s->SplitterGap();
        if (position < 1)
            return i;
    }
    return -1;
}

// One corner of the hit test: row, column and the point inside its pane in grid cells.
bool hit_corner(SmSplitterWnd *s, HWND form, POINT p, int cell_width, int cell_height, int32_t *row, float *y,
                int32_t *col, float *x)
{
    // The point arrives in form coordinates and is moved twice: into the splitter to find the
    // cell, then into the pane. An x of 20 inside the pane with cells 8 wide gives 2.5.
    MapWindowPoints(form, s->m_hWnd, &p, 1);
    const int r = index_at(s, 1, p.y), c = index_at(s, 0, p.x);
    if (r < 0 || c < 0)
        return false;
    HWND pane = s->GetPane(r, c);
    if (pane)
        MapWindowPoints(s->m_hWnd, pane, &p, 1);
    *row = r;
    *col = c;
    *y = static_cast<float>(p.y) / static_cast<float>(cell_height);
    *x = static_cast<float>(p.x) / static_cast<float>(cell_width);
    return true;
}

BOOL CALLBACK relayout_child(HWND window, LPARAM)
{
    if (SmSplitterWnd *s = splitter_of(window))
        s->RecalcLayout();
    return TRUE;
}

// Makes just the object, with no window yet; build_panes adds that later and fails without this
// step.
int create_splitter(void *data)
{
    auto *split = static_cast<PiSplit *>(data);
    if (!split)
        return -1;
    auto *s = new (std::nothrow) SmSplitterWnd(split);
    if (!s)
        return -1;
    split->driver_object = s;
    wc_splitter_log_install();
    return 0;
}

int destroy_splitter(void *data)
{
    auto *split = static_cast<PiSplit *>(data);
    if (SmSplitterWnd *s = driver_splitter(split)) {
        // The record lets go of the object before it is deleted, so messages sent while the window
        // goes down cannot reach it through the record.
        split->driver_object = nullptr;
        delete s;
    }
    return 0;
}

int build_panes(void *data)
{
    auto *split = static_cast<PiSplit *>(data);
    if (!split || !driver_splitter(split))
        return -1;
    return build_static(split);
}

// A nonzero flag leaves the splitter as it is. Otherwise the window goes but the object stays in
// the record until destroy_splitter.
int release_panes(intptr_t flag, void *data)
{
    auto *split = static_cast<PiSplit *>(data);
    SmSplitterWnd *s = driver_splitter(split);
    if (s && !flag)
        release_splitter(s);
    return 0;
}

int hit_pane(void *data)
{
    auto *hit = static_cast<PiSplitHit *>(data);
    int32_t rect[4];
    PiForm *form = nullptr;
    if (!hit || !pi_split_hit_rect(hit, rect, &form))
        return 0;
    uint16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(form, &cell_width, &cell_height);
    // A cell size of zero becomes 1, so the divisions below cannot divide by zero.
    const int cw = cell_width ? cell_width : 1, ch = cell_height ? cell_height : 1;
    // Without a splitter the whole form counts as cell (0, 0). The corners are shifted by 2 pixels
    // and then converted: x 18 with cells 8 wide gives 2.0.
    if (!hit->splitter) {
        hit->row1 = hit->row2 = hit->col1 = hit->col2 = 0;
        hit->y1 = static_cast<float>(rect[1] - 2) / static_cast<float>(ch);
        hit->x1 = static_cast<float>(rect[0] - 2) / static_cast<float>(cw);
        hit->y2 = static_cast<float>(rect[3] - 2) / static_cast<float>(ch);
        hit->x2 = static_cast<float>(rect[2] - 2) / static_cast<float>(cw);
        return 1;
    }
    SmSplitterWnd *s = driver_splitter(pi_split_of_hit(hit));
    SmSplitterWnd *top = s ? outermost_splitter(s->m_hWnd) : nullptr;
    if (!s || !s->m_hWnd || !top || !top->form_window)
        return 0;
    if (!hit_corner(s, top->form_window, POINT{rect[0], rect[1]}, cw, ch, &hit->row1, &hit->y1, &hit->col1, &hit->x1))
        return 0;
    if (!hit_corner(s, top->form_window, POINT{rect[2], rect[3]}, cw, ch, &hit->row2, &hit->y2, &hit->col2, &hit->x2))
        return 0;
    return 1;
}

int relayout_all(void *data)
{
    SmSplitterWnd *s = driver_splitter(pi_split_first_of_form(data));
    if (!s || !s->m_hWnd)
        return -1;
    SmSplitterWnd *top = outermost_splitter(s->m_hWnd);
    // The outermost splitter is laid out first, since that settles the sizes of the cells in which
    // nested splitters lie. EnumChildWindows then visits descendants at all depths.
    top->RecalcLayout();
    EnumChildWindows(top->m_hWnd, relayout_child, 0);
    return 0;
}

int sync_sizes(void *data)
{
    auto *split = static_cast<PiSplit *>(data);
    SmSplitterWnd *s = driver_splitter(split);
    if (!s)
        return -1;
    for (int axis = 1; axis >= 0; --axis) {
        const int count = axis ? s->GetRowCount() : s->GetColumnCount();
        for (int i = 0; i < count; ++i) {
            int current = 0, min = 0;
            if (axis ? !s->GetRowInfo(i, &current, &min) : !s->GetColumnInfo(i, &current, &min))
                continue;
            // Unchanged sizes are not written back, so converting pixels to grid units cannot
            // alter a stored size that the user did not move.
            if (pi_split_stored_pixels(split, axis, i) != current)
                pi_split_store_pixels(split, axis, i, current);
        }
    }
    return 0;
}

int apply_sizes(void *data)
{
    SmSplitterWnd *s = driver_splitter(static_cast<PiSplit *>(data));
    if (!s)
        return -1;
    apply_stored_sizes(s);
    s->RecalcLayout();
    return 0;
}

} // namespace

extern "C" {

// The slots are copied, so the caller's structure need not outlive the call. Null clears all
// hooks.
void wc_splitter_set_forms(const WcSplitterForms *slots)
{
    forms = slots ? *slots : WcSplitterForms{};
}

// The blank pane: painting and the mouse go to the form window underneath.
LRESULT CALLBACK wc_splitter_child_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Mouse messages above 0x0209 are not forwarded and take the default handling.
    const bool mouse = message >= WM_MOUSEFIRST && message <= 0x0209;
    if (message == WM_SIZE || message == WM_ERASEBKGND || mouse) {
        SmSplitterWnd *top = outermost_splitter(window);
        HWND form = top ? top->form_window : nullptr;
        if (form && IsWindow(form)) {
            if (message == WM_SIZE) {
                RECT update{};
                if (GetUpdateRect(window, &update, FALSE)) {
                    offset_into(window, form, &update);
                    InvalidateRect(form, &update, FALSE);
                }
            } else if (mouse) {
                POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
                // Positions in lparam are relative to the pane. For a pane at (120, 40) in the
                // form, a click at (5, 6) is sent on as (125, 46), and the form's answer becomes
                // the pane's.
                MapWindowPoints(window, form, &p, 1);
                return SendMessageA(form, message, wparam, MAKELPARAM(p.x, p.y));
            } else {
                RECT clip{};
                GetClipBox(reinterpret_cast<HDC>(wparam), &clip);
                offset_into(window, form, &clip);
                RedrawWindow(form, &clip, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_VALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
            }
        }
    }
    // A plain child: the MDI child's default handling is not for it.
    return DefWindowProcA(window, message, wparam, lparam);
}

// The form window that holds a top-level splitter (its first child).
LRESULT CALLBACK wc_splitter_pane_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Read once at the start: the WM_DESTROY branch removes the property through release_splitter
    // but still needs the procedure for its last call.
    auto saved = reinterpret_cast<WNDPROC>(GetPropA(window, kSavedProcProp));
    SmSplitterWnd *s = splitter_child(window);
    if (!s || !saved)
        return saved ? CallWindowProcA(saved, window, message, wparam, lparam)
                     : default_proc(window, message, wparam, lparam);
    switch (message) {
    case WM_MDIACTIVATE:
        if (reinterpret_cast<HWND>(lparam) == window && !(wc_globals()->flags & 0x1000)) {
            activate_form(window);
            return 0;
        }
        break;
    case WM_ENTERSIZEMOVE:
        SetPropA(window, kSizingProp, reinterpret_cast<HANDLE>(1));
        break;
    case WM_EXITSIZEMOVE:
        RemovePropA(window, kSizingProp);
        fit_to_parent(s->m_hWnd);
        break;
    case WM_SIZE:
        // During a drag of the border the splitter keeps its size and is fitted once when the drag
        // ends. Size changes outside a drag are followed at once.
        if (!GetPropA(window, kSizingProp))
            fit_to_parent(s->m_hWnd);
        break;
    case WM_NCACTIVATE:
        if (wparam == 1 && !(wc_globals()->flags & 0x1000))
            activate_form(window);
        // This message bypasses the saved procedure and goes straight to the default handling.
        return default_proc(window, message, wparam, lparam);
    case WM_SYSCOMMAND:
        // Closing is turned into a CLWIN key for the form's input; the window itself is not closed
        // here.
        if (wparam == SC_CLOSE) {
            activate_form(window);
            pi_inq_put(CLWIN);
            return 0;
        }
        break;
    case WM_DESTROY: {
        // The record pointer is taken out of the object before it is deleted. It is cleared only
        // if it still names this object, and destroy_splitter then finds nothing left to delete.
        PiSplit *record = s->record;
        release_splitter(s);
        if (record && record->driver_object == s)
            record->driver_object = nullptr;
        delete s;
        return CallWindowProcA(saved, window, message, wparam, lparam);
    }
    default:
        break;
    }
    return CallWindowProcA(saved, window, message, wparam, lparam);
}

// Puts a form window into the cell that holds the screen, and answers null if the screen lies in
// no built splitter. The 100 by 100 size is provisional, as RecalcLayout gives the window its
// cell's size.
HWND wc_splitter_create_pane_form(void *screen)
{
    int index = 0;
    PiSplit *split = pi_split_holding_screen(screen, &index);
    SmSplitterWnd *s = driver_splitter(split);
    if (!s || !s->m_hWnd || s->GetColumnCount() <= 0)
        return nullptr;
    const int row = index / s->GetColumnCount(), col = index % s->GetColumnCount();
    s->destroy_cell(row, col);
    HWND window = CreateWindowExA(0, "vntform", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, s->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ClSplitterWnd::IdFromRowCol(row, col))),
                                  wc_instance(), nullptr);
    if (!window)
        return nullptr;
    pi_split_form_placed(split);
    s->RecalcLayout();
    return window;
}

int wc_splitter_remove_pane_form(HWND window)
{
    SmSplitterWnd *s = window ? splitter_of(GetParent(window)) : nullptr;
    int row = 0, col = 0;
    if (!s || !cl_splitter_pane_cell(static_cast<uint32_t>(GetDlgCtrlID(window)), &row, &col))
        return 0;
    // Row and column were decoded beforehand, because this call destroys the window whose id they
    // came from. The blank pane then takes over the same cell.
    s->destroy_cell(row, col);
    s->create_blank_pane(row, col);
    s->RecalcLayout();
    return 1;
}

int wc_splitter_is_pane_form(HWND window)
{
    int row = 0, col = 0;
    return window && splitter_of(GetParent(window)) &&
                   cl_splitter_pane_cell(static_cast<uint32_t>(GetDlgCtrlID(window)), &row, &col)
               ? 1
               : 0;
}

void wc_splitter_register_class(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = wc_splitter_child_wndproc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kBlankPaneClass;
    RegisterClassA(&wc); // already there from an earlier start: kept
    pi_splitter_install();
}

// The pointer must be the record's driver_object, a SmSplitterWnd, and the position is in that
// splitter's client area. A null splitter or a position past the last row gives -1.
int wc_splitter_row_at(void *splitter, int y)
{
    auto *s = static_cast<SmSplitterWnd *>(splitter);
    return s ? index_at(s, 1, y) : -1;
}

int wc_splitter_col_at(void *splitter, int x)
{
    auto *s = static_cast<SmSplitterWnd *>(splitter);
    return s ? index_at(s, 0, x) : -1;
}

HWND wc_splitter_window(void *splitter)
{
    auto *s = static_cast<SmSplitterWnd *>(splitter);
    return s ? s->m_hWnd : nullptr;
}

void wc_splitter_fill_win32(WcDriverRoutines *r)
{
    static bool class_added = false;
    // The flag is set only when the registration routine was accepted, so a later call tries again
    // after a failure.
    if (!class_added)
        class_added = wc_register_class_add(wc_splitter_register_class) == 0;
    r->wc_splitter_create = create_splitter;
    r->wc_splitter_destroy = destroy_splitter;
    r->wc_splitter_build_panes = build_panes;
    r->wc_splitter_release_panes = release_panes;
    r->wc_splitter_hit_pane = hit_pane;
    r->wc_splitter_relayout_all = relayout_all;
    r->wc_splitter_sync_sizes = sync_sizes;
    r->wc_splitter_apply_sizes = apply_sizes;
}

} // extern "C"
