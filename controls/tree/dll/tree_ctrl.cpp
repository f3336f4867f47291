// The document-tree control: every member of the dispatch interface by its id, the events
// fired through the connection point, the control window with its three children (the filter
// text area, the filter button and the tree), keyboard routing between them, and the window
// services in their Win32 form.
#include "controls/tree/dll/tree_ctrl.h"

#include <ctime>
#include <memory>

#include "controls/common/odbc_errors.h"
#include "controls/tree/tree_control.h"
#include "controls/tree/tree_ids.h"
#include "controls/tree/tree_module.h"
#include "controls/tree/win32/tree_doc_wnd.h"
#include "controls/tree/win32/tree_view_win32.h"
#include <atomic>
#include <commctrl.h>
#include "controls/tree/tree_window_logic.h"
#include "controls/tree/dll/tree_guids.h"
#include "platform/classlib/olectl/win32/olectl_module.h"

namespace {

// Dispatch ids of the members.
enum : DISPID {
    // Callers may keep these numbers instead of looking names up each time, so a member must keep
    // its id. The sequence has a gap at 3.
    kInit = 1, kDocumentId = 2, kSaveSelectedDocs = 4, kSetMenu = 5, kFilter = 6, kRequery = 7,
    kSelectedCount = 8, kExpandCabinet = 9, kDocMultiSelect = 10, kDocFilter = 11, kDocTooltipFields = 12,
    kGetSelectedDocIds = 13, kSqlInit = 14, kSqlAdd = 15, kDOBFormat = 16, kSetCursorToTextArea = 17,
    kSetTextAreaKeyCode = 18, kDeleteSelectedDocs = 19, kOpenDoc = 20, kPrintSQL = 21, kGetCurrentObject = 22,
    kExpandNodes = 23, kRefreshSelectedNode = 24, kLoginID = 25, kSecurity = 26, kIsAdmin = 27,
    kDefaultExpand = 28, kServerType = 29, kDebugMode = 30,
};

// The batch messages go to the control's window as WM_COMMAND; without one the run ends.
class WindowFetchSink : public FetchSink {
public:
    // Posted and compared as one WPARAM constant, whatever WPARAM's width.
    bool post(const FetchMessage &message) override
    {
        // The handle is loaded once, so the test and the post see the same value even if the
        // window's thread clears it in between. Posting does not wait for the window to handle the
        // message; false means that nothing was queued.
        HWND target = hwnd.load();
        return target && PostMessageA(target, WM_COMMAND, static_cast<WPARAM>(kFetchBatchWparam),
                                      static_cast<LPARAM>(fetch_message_lparam(message)));
    }
    bool alive() const override
    {
        // A handle can outlast its window, so the stored value alone is not enough and Windows is
        // asked as well.
        HWND target = hwnd.load();
        return target && IsWindow(target);
    }
    std::atomic<HWND> hwnd{nullptr}; // the fetch thread reads it
};

// Owns the handle it is given and closes it at the end. make_pacing_event creates it as an
// auto-reset event, so one set() releases one wait() and the event is then unset again.
class Win32PacingEvent : public PacingEvent {
public:
    explicit Win32PacingEvent(HANDLE event) : event_(event) {}
    ~Win32PacingEvent() override { CloseHandle(event_); }
    void set() override { SetEvent(event_); }
    // A negative time waits without limit. True means that the event was set; a time-out and a
    // failed wait both give false.
    bool wait(int milliseconds) override
    {
        return WaitForSingleObject(event_, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds)) ==
               WAIT_OBJECT_0;
    }

private:
    HANDLE event_;
};

class TreeCtrl;

class Win32TreeServices : public TreeWindowServices {
public:
    // Stores the reference and nothing more: TreeCtrl builds this member while it is itself still
    // under construction, so the control must not be called from here.
    explicit Win32TreeServices(TreeCtrl &ctrl) : ctrl_(ctrl) {}
    bool has_window() const override;
    void create_child_windows() override;
    bool has_filter_button() const override;
    std::string filter_text() const override;
    int message_box(const std::string &text, const std::string &caption, unsigned type) override
    {
        return MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
    }
    // There is room for one earlier cursor, so begin and end come in pairs that do not nest: a
    // second begin would save the wait cursor as the one to restore.
    void begin_wait_cursor() override { previous_ = SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
    void end_wait_cursor() override { SetCursor(previous_); }
    void set_app_starting_cursor() override { SetCursor(LoadCursor(nullptr, IDC_APPSTARTING)); }
    void capture_mouse() override;
    void release_capture() override { ReleaseCapture(); }
    bool holds_capture() const override;
    void sleep_ms(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
    void shell_open(const std::string &path) override
    {
        ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    void fire_event(const TreeEventArgs &args) override;
    void debug_log(const std::string &text) override
    {
        tree_debug_log_write(tree_debug_log_path(olectl_module_path()), text, std::time(nullptr));
    }
    void menu_clear(TreeMenu menu) override;
    void menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator) override;
    std::unique_ptr<PacingEvent> make_pacing_event() override
    {
        // Auto-reset, initially unset and unnamed. The returned object takes over the handle; a
        // failed creation gives null, which the caller has to expect.
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        return event ? std::make_unique<Win32PacingEvent>(event) : nullptr;
    }
    // The sink is a member of the services and so lives as long as the control. A fetch run that
    // uses it has to end before the control's members are destroyed.
    FetchSink *batch_sink() override { return &sink; }

    WindowFetchSink sink;

private:
    TreeCtrl &ctrl_;
    HCURSOR previous_ = nullptr;
};

// Ties the COM side to the portable tree code. Dispatch calls enter through invoke_member, window
// messages through on_message and keys through on_pre_translate; each is passed on to data_,
// logic_ or wnd_, and events come back through services_ to fire(). The child windows exist only
// while the control has a window, so their handles may be null at any call.
class TreeCtrl : public OlectlControl {
public:
    TreeCtrl()
        : OlectlControl(CLSID_TOVRA_TreeView, DIID__DTOVRA_TreeView, DIID__DTOVRA_TreeViewEvents,
                        TREE_VERSION_MAJOR, TREE_VERSION_MINOR)
    {
        // The tree view knows nothing of the data side; this callback is the link by which an
        // expanding item gets its content. Capturing this is sound because tree_ is a member and
        // goes with the control.
        tree_.on_expanding = [this](TreeItem item) { data_.OnItemExpanding(item); };
        // Giving the focus to the control makes it its container's active object first.
        hand_over_.set_focus = [this](TreeFocus to) {
            if (to == TreeFocus::Control)
                activate_ui();
            // A window that does not exist yet leaves the focus where it is.
            if (HWND target = window_of(to))
                SetFocus(target);
        };
    }
    ~TreeCtrl() override
    {
        // Deactivation belongs here, while the members and overrides of this class still exist:
        // during the base's destructor a virtual call would no longer reach on_window_destroyed.
        // The font and the brush are deleted after it because the windows use them.
        InPlaceDeactivate();
        if (font_)
            DeleteObject(font_);
        if (background_)
            DeleteObject(background_);
    }

    void fire(const TreeEventArgs &args)
    {
        // Each entry says whether it is text, then gives the number and the text, of which one
        // counts. The order is the order of the event's arguments: a folder command sends the
        // folder's text and then the command, a document command the number and then the command.
        std::vector<OlectlEventArg> out;
        switch (args.event) {
        case TreeEvent::FolderCommand:
            out = {{true, 0, args.text}, {false, args.command, ""}};
            break;
        case TreeEvent::CabinetCommand:
        case TreeEvent::DocTypeCommand:
        case TreeEvent::DocumentCommand:
            out = {{false, args.number, ""}, {false, args.command, ""}};
            break;
        case TreeEvent::DocumentSelected:
        case TreeEvent::DocumentDblClick:
        case TreeEvent::DocumentDeselected:
            out = {{false, args.number, ""}};
            break;
        // These two carry no arguments, so the list stays empty.
        case TreeEvent::SqlRequest:
        case TreeEvent::FilterApplied:
            break;
        }
        // The values of TreeEvent serve as the dispatch ids of the event interface, so changing
        // one changes what a host receives.
        fire_event(static_cast<DISPID>(args.event), out);
    }

protected:
    HRESULT invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                          EXCEPINFO *excep) override;

private:
    HRESULT text_property(std::string &member, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                          bool marks_modified = false);
    HRESULT long_property(int &member, WORD flags, const std::vector<VARIANT> &args, VARIANT *result);

public:
    void create_children();
    void place_children(const RECT &bounds);
    HWND edit() const { return edit_; }
    HWND button() const { return button_; }
    TreeDocWnd &tree_window() { return wnd_; }
    HWND window() const { return control_window(); }

protected:
    void on_draw(HDC dc, const RECT &bounds, bool window) override;
    bool on_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result) override;
    bool on_pre_translate(const MSG &msg) override;
    const CLSID *property_page() const override;
    DWORD misc_status() const override { return TREE_MISC_STATUS; }
    void on_window_destroyed() override;

private:
    static LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                      DWORD_PTR self);
    TreeFocus focus_owner() const;
    HWND window_of(TreeFocus focus) const;

    // The order of these members matters. They are built from top to bottom, and data_ takes tree_
    // and services_, logic_ takes those and data_, and wnd_ takes tree_, data_ and logic_.
    // Destruction runs the other way, so each goes before what it refers to.
    Win32TreeView tree_;
    Win32TreeServices services_{*this};
    TreeControlData data_{tree_, services_};
    TreeWindowLogic logic_{tree_, services_, data_};
    TreeDocWnd wnd_{olectl_module_instance(), tree_, data_, logic_};
    TreeFocusHandOver hand_over_;
    HWND edit_ = nullptr;
    HWND button_ = nullptr;
    HFONT font_ = nullptr;
    HBRUSH background_ = nullptr;
    // Set by the kSetTextAreaKeyCode member and handed to tree_route_key with every key message; 0
    // until a host sets it.
    int text_area_key_ = 0;
};

void Win32TreeServices::fire_event(const TreeEventArgs &args)
{
    // Defined down here, like the other members that reach into the control, because TreeCtrl has
    // to be complete first.
    ctrl_.fire(args);
}

bool Win32TreeServices::has_window() const
{
    return ctrl_.window() != nullptr;
}

void Win32TreeServices::create_child_windows()
{
    ctrl_.create_children();
}

bool Win32TreeServices::has_filter_button() const
{
    return ctrl_.button() != nullptr;
}

std::string Win32TreeServices::filter_text() const
{
    HWND edit = ctrl_.edit();
    if (!edit)
        return std::string();
    // Room for the text and its terminating zero. The reported length may be larger than the text,
    // so the string is then cut to the count really copied: "abc" takes a buffer of 4 and ends
    // with a size of 3.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Win32TreeServices::capture_mouse()
{
    if (HWND window = ctrl_.window())
        SetCapture(window);
}

bool Win32TreeServices::holds_capture() const
{
    // The window is tested first because GetCapture gives null when nobody holds the mouse, and
    // two nulls would compare as equal.
    return ctrl_.window() && GetCapture() == ctrl_.window();
}

void Win32TreeServices::menu_clear(TreeMenu menu)
{
    ctrl_.tree_window().menu_clear(menu);
}

void Win32TreeServices::menu_append(TreeMenu menu, std::uint32_t id, const std::string &text, bool separator)
{
    ctrl_.tree_window().menu_append(menu, id, text, separator);
}

CLSID tree_page_clsid()
{
    // The empty wide literal in front makes the joined text wide, as CLSIDFromString expects. The
    // cast only satisfies its parameter type; the text is not written to.
    CLSID clsid{};
    CLSIDFromString(const_cast<LPOLESTR>(L"" TREE_PAGE_CLSID_TEXT), &clsid);
    return clsid;
}

const CLSID *TreeCtrl::property_page() const
{
    // Static, so that the returned pointer stays valid after the call; the text is parsed once, on
    // first use.
    static const CLSID page = tree_page_clsid();
    return &page;
}

void TreeCtrl::create_children()
{
    // Can be called again and again, as on_draw does on each paint: every piece is tested by
    // itself and made only when it is not there. Without a control window there is no parent, and
    // nothing happens.
    HWND parent = window();
    if (!parent)
        return;
    // From here on fetch batches have a window to go to; on_window_destroyed takes it away again.
    services_.sink.hwnd = parent;
    HINSTANCE module = olectl_module_instance();
    if (!font_) {
        HDC dc = GetDC(parent);
        // The negative height asks for a character height, not a cell height. 8 points at 96 dots
        // per inch are 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so -11 is passed.
        font_ = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        ReleaseDC(parent, dc);
    }
    if (!edit_) {
        // The size of 10 by 10 is only a placeholder until place_children sets the real one. For a
        // child window the menu argument carries its identifier, here 1.
        edit_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", 0x50810000, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(1), module, nullptr);
        SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        // The control's address travels as the subclass's reference data, since edit_proc is
        // static and has no object of its own.
        SetWindowSubclass(edit_, edit_proc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    if (!button_) {
        button_ = CreateWindowExA(0, "BUTTON", "", 0x50010040, 0, 0, 10, 10, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeFilterButtonId)), module, nullptr);
        HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(IDI_TREE_FILTER), IMAGE_ICON, 16, 16, 0));
        SendMessageA(button_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    // The tree's handle is kept by tree_ and not by this class, so its existence is asked there.
    // Again place_children corrects the rectangle.
    if (!tree_.exists())
        wnd_.create(parent, RECT{0, 20, 10, 30});
}

void TreeCtrl::place_children(const RECT &b)
{
    // With bounds of 0, 0, 200, 300 the text area is 178 wide, the button starts at 179 and ends
    // at 200, and the tree fills 200 by 280 from y = 20. The 20 appears as both the height of the
    // top row and the offset of the tree, so the two change together. Children that do not exist
    // are skipped.
    const UINT flags = SWP_NOZORDER | SWP_SHOWWINDOW;
    if (edit_)
        SetWindowPos(edit_, nullptr, b.left, b.top, b.right - b.left - 22, 20, flags);
    if (button_)
        SetWindowPos(button_, nullptr, b.right - b.left - 21, b.top, 21, 20, flags);
    if (tree_.exists())
        SetWindowPos(tree_.hwnd(), nullptr, b.left, b.top + 20, b.right - b.left, b.bottom - b.top - 20, flags);
}

void TreeCtrl::on_draw(HDC dc, const RECT &bounds, bool window)
{
    // Made on the first draw and not in the constructor, because the ambient colour comes from the
    // host. It is kept for later draws and deleted by the destructor.
    if (!background_)
        background_ = CreateSolidBrush(ambient_back_colour());
    FillRect(dc, &bounds, background_);
    SetBkMode(dc, TRANSPARENT);
    // The parameter hides the method of the same name, hence this->. Children are made and placed
    // only for a draw into the real window; any other drawing gets the background alone.
    if (window && this->window()) {
        create_children();
        place_children(bounds);
    }
}

void TreeCtrl::on_window_destroyed()
{
    // The data side hears of the end while the sink still has its window; after that nothing more
    // can be posted. Windows destroys the children with their parent, so their handles are just
    // forgotten, and the next create_children makes new ones. The font and the brush are kept for
    // that.
    data_.OnWindowDestroyed();
    services_.sink.hwnd = nullptr;
    edit_ = nullptr;
    button_ = nullptr;
}

TreeFocus TreeCtrl::focus_owner() const
{
    HWND focus = GetFocus();
    // Has to come before the comparisons: with no focus and no text area both handles are null,
    // and the answer would wrongly be TextArea.
    if (!focus)
        return TreeFocus::None;
    if (focus == edit_)
        return TreeFocus::TextArea;
    if (focus == button_)
        return TreeFocus::FilterButton;
    if (tree_.exists() && focus == tree_.hwnd())
        return TreeFocus::Tree;
    if (focus == window())
        return TreeFocus::Control;
    return TreeFocus::None;
}

// The reverse of focus_owner. The result is null for None and for a window not created yet, so
// callers test it before use.
HWND TreeCtrl::window_of(TreeFocus focus) const
{
    switch (focus) {
    case TreeFocus::Control: return window();
    case TreeFocus::TextArea: return edit_;
    case TreeFocus::FilterButton: return button_;
    case TreeFocus::Tree: return tree_.exists() ? tree_.hwnd() : nullptr;
    default: return nullptr;
    }
}

bool TreeCtrl::on_pre_translate(const MSG &msg)
{
    // Only key presses and releases are routed. Everything else, WM_CHAR included, goes its usual
    // way.
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)
        return false;
    TreeKeyInput key;
    key.key_down = msg.message == WM_KEYDOWN;
    key.key = static_cast<unsigned>(msg.wParam);
    // The high bit says that the key is down; the low bit is a toggle state and is masked out.
    key.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    key.focus = focus_owner();
    key.text_area_key = text_area_key_;
    const TreeKeyRoute route = tree_route_key(key);
    // Taken from the focus found at the start, so the key goes to the window it was typed into
    // even when the route moves the focus first.
    HWND focused = window_of(key.focus);
    if (route.give_focus != TreeFocus::None)
        if (HWND target = window_of(route.give_focus))
            SetFocus(target);
    // Calls the window procedure directly, past the message loop's TranslateMessage, so the window
    // gets the key itself and no WM_CHAR comes of this call.
    if (route.send_to_focus && focused)
        SendMessageA(focused, msg.message, msg.wParam, msg.lParam);
    return route.consumed;
}

bool TreeCtrl::on_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT *result)
{
    switch (message) {
    case WM_DESTROY: // also when the host's window goes without deactivating the control
        // The same notice can follow from on_window_destroyed, so OnWindowDestroyed has to bear
        // being called twice for one window.
        data_.OnWindowDestroyed();
        return false;
    case WM_SETFOCUS:
        // Tells the hand-over whether there is a text area that could take the focus; before the
        // first draw there may be none.
        hand_over_.on_control_focus(edit_ != nullptr);
        return true;
    case WM_SIZE: {
        RECT client;
        GetClientRect(window(), &client);
        // A size message can arrive before any child exists; place_children then moves nothing,
        // and the first draw does the placing.
        place_children(client);
        return false;
    }
    case WM_NOTIFY:
        return wnd_.on_notify(reinterpret_cast<const NMHDR *>(lparam), result);
    case WM_COMMAND: {
        TreeCommand command;
        // Widened to fixed 64-bit types, so the portable code sees the same fields in 32-bit and
        // 64-bit builds. The signed type keeps the sign of lparam.
        command.wparam = static_cast<std::uint64_t>(wparam);
        command.lparam = static_cast<std::int64_t>(lparam);
        // For a child's notification this is its window handle, but for a fetch batch it is the
        // packed message. It is therefore only compared and not used as a window. The null tests
        // matter because a menu command has an lparam of 0, which would equal a button_ not
        // created yet.
        HWND from = reinterpret_cast<HWND>(lparam);
        command.source = from && from == button_ ? TreeCommand::FilterButton
                         : from && from == edit_ ? TreeCommand::TextArea
                                                 : TreeCommand::Other;
        command.enter_down = (GetKeyState(VK_RETURN) & 0x8000) != 0;
        // An exception must not travel out of a window procedure through Windows' own frames. A
        // command that fails this way counts as handled.
        try {
            return data_.OnCommand(command);
        } catch (const std::exception &) {
            return true;
        }
    }
    default:
        return false;
    }
}

LRESULT CALLBACK TreeCtrl::edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                     DWORD_PTR self)
{
    if (message == WM_SETFOCUS) {
        // The edit box handles the focus first, so its own work is done before the hand-over runs,
        // which may move the focus elsewhere.
        const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
        reinterpret_cast<TreeCtrl *>(self)->hand_over_.on_text_area_focus();
        return result;
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

// A bit test, because callers may combine the get flag with the method flag. A put is compared for
// equality instead, so a put by reference is neither and ends as DISP_E_MEMBERNOTFOUND in the
// property helpers.
bool is_get(WORD flags)
{
    return (flags & kGet) != 0;
}

HRESULT TreeCtrl::text_property(std::string &member, WORD flags, const std::vector<VARIANT> &args,
                                VARIANT *result, bool marks_modified)
{
    if (flags == kPut) {
        // The count is checked before args[0] is touched. The second test then tells which of the
        // two failed: a wrong number of arguments or a value that cannot be turned into text.
        if (args.size() != 1 || !olectl_arg_text(args[0], &member))
            return args.size() != 1 ? DISP_E_BADPARAMCOUNT : DISP_E_TYPEMISMATCH;
        // Reached only after the new text was accepted, so a refused put does not mark the control
        // as changed.
        if (marks_modified)
            set_modified();
        return S_OK;
    }
    if (!is_get(flags))
        return DISP_E_MEMBERNOTFOUND;
    olectl_result_text(result, member);
    return S_OK;
}

HRESULT TreeCtrl::long_property(int &member, WORD flags, const std::vector<VARIANT> &args, VARIANT *result)
{
    if (flags == kPut) {
        // Converted into a local first, so a value that is no number leaves the member as it was.
        long value = 0;
        if (args.size() != 1 || !olectl_arg_long(args[0], &value))
            return args.size() != 1 ? DISP_E_BADPARAMCOUNT : DISP_E_TYPEMISMATCH;
        member = static_cast<int>(value);
        return S_OK;
    }
    if (!is_get(flags))
        return DISP_E_MEMBERNOTFOUND;
    olectl_result_long(result, member);
    return S_OK;
}

// Works in two passes over the id. The first switch serves the properties, which can be read and
// mostly set; what it does not know falls through to the second, which serves the methods.
// Database errors from either become an automation error at the end, so they do not cross the COM
// boundary as C++ exceptions.
HRESULT TreeCtrl::invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                                EXCEPINFO *excep)
{
    // Method arguments, converted as their declared types; a wrong count or type is the
    // caller's error, reported before anything runs.
    std::vector<long> numbers(args.size());
    std::vector<std::string> texts(args.size());
    // Checks the arguments against one letter each, 'n' for a number and anything else for text,
    // and stores each at its own position in the matching list. For SqlInit the kinds are 'n',
    // 's', so the values are in numbers[0] and texts[1], while texts[0] stays empty. An empty list
    // demands that there are no arguments.
    const auto want = [&](std::initializer_list<char> kinds) -> HRESULT {
        if (args.size() != kinds.size())
            return DISP_E_BADPARAMCOUNT;
        size_t i = 0;
        for (char kind : kinds) {
            const bool ok = kind == 'n' ? olectl_arg_long(args[i], &numbers[i]) : olectl_arg_text(args[i], &texts[i]);
            if (!ok)
                return DISP_E_TYPEMISMATCH;
            i++;
        }
        return S_OK;
    };
    // Scripts read the text-giving methods as properties too.
    const bool method = (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0;
    HRESULT hr = S_OK;
    try {
        switch (id) {
        case kDocumentId:
            if (flags == kPut) {
                if (FAILED(hr = want({'n'})))
                    return hr;
                data_.set_document_id(static_cast<int>(numbers[0]));
                return S_OK;
            }
            olectl_result_long(result, logic_.get_document_id());
            return S_OK;
        case kFilter: {
            // Without the text area's window the text is empty and a set does nothing.
            std::string text = services_.filter_text();
            // Works on a local copy of the window's text: a get returns it, a put overwrites it,
            // and only a put that succeeded is written back to the window.
            const HRESULT done = text_property(text, flags, args, result);
            if (flags == kPut && SUCCEEDED(done) && edit_)
                SetWindowTextA(edit_, text.c_str());
            return done;
        }
        case kSelectedCount:
            // This property can only be read; a put is answered with an automation error.
            if (flags == kPut)
                return olectl_set_not_supported(excep);
            olectl_result_long(result, logic_.get_SelectedCount());
            return S_OK;
        case kDocMultiSelect:
            if (flags == kPut) {
                if (FAILED(hr = want({'n'})))
                    return hr;
                // Goes through the setter and not straight to the member, unlike the read below,
                // so that the selection logic learns of the change.
                logic_.set_DocMultiSelect(static_cast<int>(numbers[0]));
                return S_OK;
            }
            olectl_result_long(result, logic_.DocMultiSelect);
            return S_OK;
        case kDocFilter: return text_property(data_.DocFilter, flags, args, result);
        // The only property that passes true, so a successful put on it also calls set_modified.
        case kDocTooltipFields: return text_property(data_.DocTooltipFields, flags, args, result, true);
        case kDOBFormat: return text_property(data_.DOBFormat, flags, args, result);
        case kLoginID: return text_property(data_.LoginID, flags, args, result);
        case kSecurity: return long_property(data_.Security, flags, args, result);
        case kIsAdmin: return long_property(data_.IsAdmin, flags, args, result);
        case kDefaultExpand: return text_property(data_.DefaultExpand, flags, args, result);
        case kServerType: return text_property(data_.ServerType, flags, args, result);
        case kDebugMode: return long_property(data_.DebugMode, flags, args, result);
        default:
            break;
        }
        // The properties are dealt with above, so a put that gets here names a method or an
        // unknown id.
        if (!method)
            return DISP_E_MEMBERNOTFOUND;
        switch (id) {
        case kInit:
            if (FAILED(hr = want({'s', 's', 's', 's'})))
                return hr;
            data_.Init(texts[0], texts[1], texts[2], texts[3]);
            return S_OK;
        case kSaveSelectedDocs:
            if (FAILED(hr = want({'s'})))
                return hr;
            logic_.SaveSelectedDocs(texts[0]);
            return S_OK;
        case kSetMenu:
            if (FAILED(hr = want({'n'})))
                return hr;
            data_.SetMenu(static_cast<int>(numbers[0]));
            return S_OK;
        case kRequery:
            if (FAILED(hr = want({})))
                return hr;
            data_.Requery();
            return S_OK;
        case kExpandCabinet:
            if (FAILED(hr = want({'n', 'n'})))
                return hr;
            data_.ExpandCabinet(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]));
            return S_OK;
        case kGetSelectedDocIds:
            if (FAILED(hr = want({})))
                return hr;
            olectl_result_text(result, logic_.GetSelectedDocIds());
            return S_OK;
        case kSqlInit:
        case kSqlAdd:
            // Both calls take a number and a text and return a number; they differ only in the
            // method that runs.
            if (FAILED(hr = want({'n', 's'})))
                return hr;
            olectl_result_long(result, id == kSqlInit ? data_.SqlInit(static_cast<int>(numbers[0]), texts[1])
                                                      : data_.SqlAdd(static_cast<int>(numbers[0]), texts[1]));
            return S_OK;
        case kSetCursorToTextArea:
            if (FAILED(hr = want({'n'})))
                return hr;
            // The control becomes the container's active object before its text area takes the
            // focus, the same order as in the focus hand-over. This happens even when the text
            // area does not exist.
            activate_ui();
            if (edit_) {
                SetFocus(edit_);
                // A value of 1 also selects the whole text, from 0 to -1, and scrolls to the
                // caret. Any other value leaves the selection alone.
                if (numbers[0] == 1) {
                    SendMessageA(edit_, EM_SETSEL, 0, -1);
                    SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
                }
            }
            return S_OK;
        case kSetTextAreaKeyCode:
            if (FAILED(hr = want({'n'})))
                return hr;
            // Takes effect with the next key that on_pre_translate routes.
            text_area_key_ = static_cast<int>(numbers[0]);
            return S_OK;
        case kDeleteSelectedDocs:
            if (FAILED(hr = want({})))
                return hr;
            logic_.DeleteSelectedDocs();
            return S_OK;
        case kOpenDoc:
            if (FAILED(hr = want({'n'})))
                return hr;
            data_.OpenDoc(static_cast<int>(numbers[0]));
            return S_OK;
        case kPrintSQL:
            if (FAILED(hr = want({'s'})))
                return hr;
            data_.PrintSQL(texts[0]);
            return S_OK;
        case kGetCurrentObject:
            if (FAILED(hr = want({'n'})))
                return hr;
            olectl_result_text(result, logic_.GetCurrentObject(static_cast<int>(numbers[0])));
            return S_OK;
        case kExpandNodes:
            if (FAILED(hr = want({})))
                return hr;
            logic_.ExpandNodes();
            return S_OK;
        case kRefreshSelectedNode:
            if (FAILED(hr = want({})))
                return hr;
            data_.RefreshSelectedNode();
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    } catch (const OdbcError &error) {
        // The control's own queries failing: an automation error with the database's text.
        if (excep) {
            // Zeroed first, so the fields not set below read as null and not as leftovers. The
            // description string passes to the caller, who frees it.
            ZeroMemory(excep, sizeof *excep);
            excep->scode = E_FAIL;
            const std::string text = error.what();
            excep->bstrDescription = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
            // Each byte becomes one wide character of the same value: 0xE9 turns into 0x00E9.
            // Without the unsigned cast a signed char would be extended to 0xFFE9.
            for (size_t i = 0; i < text.size(); i++)
                excep->bstrDescription[i] = static_cast<unsigned char>(text[i]);
            // This code tells the caller to look into excep. A caller that passed none gets the
            // plain E_FAIL below.
            return DISP_E_EXCEPTION;
        }
        return E_FAIL;
    }
}

} // namespace

HRESULT tree_ctrl_create(REFIID iid, void **out)
{
    TreeCtrl *ctrl = new (std::nothrow) TreeCtrl;
    if (!ctrl)
        return E_OUTOFMEMORY;
    // The caller's reference comes from QueryInterface, and Release then gives up the creator's
    // own. If the interface is not supported, that Release is what destroys the new object, so it
    // runs on both outcomes.
    const HRESULT hr = ctrl->QueryInterface(iid, out);
    ctrl->Release();
    return hr;
}
