// The document-tree control's automation: every member of the dispatch interface by its id, the
// events fired through the connection point, and the window services in their Win32 form. The
// tree is kept in memory until the control has its windows.
#include "controls/tree/dll/tree_ctrl.h"

#include <ctime>
#include <memory>

#include "controls/common/odbc_errors.h"
#include "controls/tree/tree_control.h"
#include "controls/tree/tree_ids.h"
#include "controls/tree/tree_module.h"
#include "controls/tree/tree_view_memory.h"
#include "controls/tree/tree_window_logic.h"
#include "controls/tree/dll/tree_guids.h"
#include "platform/classlib/olectl/win32/olectl_module.h"

namespace {

// Dispatch ids of the members.
enum : DISPID {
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
    bool post(const FetchMessage &message) override
    {
        return hwnd && PostMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(kFetchBatchWparam),
                                    static_cast<LPARAM>(fetch_message_lparam(message)));
    }
    bool alive() const override { return hwnd && IsWindow(hwnd); }
    HWND hwnd = nullptr;
};

class Win32PacingEvent : public PacingEvent {
public:
    explicit Win32PacingEvent(HANDLE event) : event_(event) {}
    ~Win32PacingEvent() override { CloseHandle(event_); }
    void set() override { SetEvent(event_); }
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
    explicit Win32TreeServices(TreeCtrl &ctrl) : ctrl_(ctrl) {}
    bool has_window() const override { return false; }
    void create_child_windows() override {}
    bool has_filter_button() const override { return false; }
    std::string filter_text() const override { return std::string(); }
    int message_box(const std::string &text, const std::string &caption, unsigned type) override
    {
        return MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
    }
    void begin_wait_cursor() override { previous_ = SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
    void end_wait_cursor() override { SetCursor(previous_); }
    void set_app_starting_cursor() override { SetCursor(LoadCursor(nullptr, IDC_APPSTARTING)); }
    void capture_mouse() override {}
    void release_capture() override { ReleaseCapture(); }
    bool holds_capture() const override { return false; }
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
    void menu_clear(TreeMenu) override {}
    void menu_append(TreeMenu, std::uint32_t, const std::string &, bool) override {}
    std::unique_ptr<PacingEvent> make_pacing_event() override
    {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        return event ? std::make_unique<Win32PacingEvent>(event) : nullptr;
    }
    FetchSink *batch_sink() override { return &sink_; }

private:
    TreeCtrl &ctrl_;
    WindowFetchSink sink_;
    HCURSOR previous_ = nullptr;
};

class TreeCtrl : public OlectlControl {
public:
    TreeCtrl()
        : OlectlControl(CLSID_TOVRA_TreeView, DIID__DTOVRA_TreeView, DIID__DTOVRA_TreeViewEvents,
                        TREE_VERSION_MAJOR, TREE_VERSION_MINOR)
    {
    }
    ~TreeCtrl() override = default;

    void fire(const TreeEventArgs &args)
    {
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
        case TreeEvent::SqlRequest:
        case TreeEvent::FilterApplied:
            break;
        }
        fire_event(static_cast<DISPID>(args.event), out);
    }

protected:
    HRESULT invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                          EXCEPINFO *excep) override;

private:
    HRESULT text_property(std::string &member, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                          bool marks_modified = false);
    HRESULT long_property(int &member, WORD flags, const std::vector<VARIANT> &args, VARIANT *result);

    MemoryTreeView tree_;
    Win32TreeServices services_{*this};
    TreeControlData data_{tree_, services_};
    TreeWindowLogic logic_{tree_, services_, data_};
    int text_area_key_ = 0;
};

void Win32TreeServices::fire_event(const TreeEventArgs &args)
{
    ctrl_.fire(args);
}

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;

bool is_get(WORD flags)
{
    return (flags & kGet) != 0;
}

HRESULT TreeCtrl::text_property(std::string &member, WORD flags, const std::vector<VARIANT> &args,
                                VARIANT *result, bool marks_modified)
{
    if (flags == kPut) {
        if (args.size() != 1 || !olectl_arg_text(args[0], &member))
            return args.size() != 1 ? DISP_E_BADPARAMCOUNT : DISP_E_TYPEMISMATCH;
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

HRESULT TreeCtrl::invoke_member(DISPID id, WORD flags, const std::vector<VARIANT> &args, VARIANT *result,
                                EXCEPINFO *excep)
{
    // Method arguments, converted as their declared types; a wrong count or type is the
    // caller's error, reported before anything runs.
    std::vector<long> numbers(args.size());
    std::vector<std::string> texts(args.size());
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
            std::string ignored;
            return text_property(ignored, flags, args, result);
        }
        case kSelectedCount:
            if (flags == kPut)
                return olectl_set_not_supported(excep);
            olectl_result_long(result, logic_.get_SelectedCount());
            return S_OK;
        case kDocMultiSelect:
            if (flags == kPut) {
                if (FAILED(hr = want({'n'})))
                    return hr;
                logic_.set_DocMultiSelect(static_cast<int>(numbers[0]));
                return S_OK;
            }
            olectl_result_long(result, logic_.DocMultiSelect);
            return S_OK;
        case kDocFilter: return text_property(data_.DocFilter, flags, args, result);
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
            if (FAILED(hr = want({'n', 's'})))
                return hr;
            olectl_result_long(result, id == kSqlInit ? data_.SqlInit(static_cast<int>(numbers[0]), texts[1])
                                                      : data_.SqlAdd(static_cast<int>(numbers[0]), texts[1]));
            return S_OK;
        case kSetCursorToTextArea:
            return want({'n'});
        case kSetTextAreaKeyCode:
            if (FAILED(hr = want({'n'})))
                return hr;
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
            ZeroMemory(excep, sizeof *excep);
            excep->scode = E_FAIL;
            const std::string text = error.what();
            excep->bstrDescription = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
            for (size_t i = 0; i < text.size(); i++)
                excep->bstrDescription[i] = static_cast<unsigned char>(text[i]);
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
    const HRESULT hr = ctrl->QueryInterface(iid, out);
    ctrl->Release();
    return hr;
}
