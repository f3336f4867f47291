// OLE start-up and shut-down, the COM hook and the COM component system (com_win32.h).
//
// OLE starts once, from the window layer's start-up (mw_ole_init); the runtime's reset ends it
// through the hook's operation 8, after which the hook is gone and every COM entry point fails
// with status -1.
#include "bridge/win32/com_win32.h"

#include "bridge/com/com_ole.h"
#include "vnt/sm_axhook.h"
#include "vnt/sm_com.h"
#include "vnt/sm_objsys.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Starts OLE once its build version is accepted, then installs sm_com_hook, which routes operation
// codes to the object, call and event functions with a ComHookRequest as their argument. The
// installed hook doubles as the sign that COM is up: sm_com_ole_exit does nothing without it. The
// text conversions share two module buffers, so a result has to be used or copied before the next
// conversion in the same direction.
ComOleVersionSource version_source;
bool ole_started;

std::vector<OLECHAR> wide_buffer;  // 2 characters of byte length, then the text
std::vector<char> narrow_buffer;

// Filled by position, so the entries must keep the order of ObjectServiceOps's fields, with
// nullptr holding the place of an operation not provided here.
const ObjectServiceOps kComOps = {
    sm_com_call,         // 0 call
    sm_com_obj_create,   // 1 create
    com_svc_destroy,     // 2 destroy
    nullptr,             // 3 receive_args
    nullptr,             // 4 return_args
    nullptr,             // 5 log
    sm_com_get_property, // 6 get_property
    sm_com_set_property, // 7 set_property
    nullptr,             // 8 raise_exception
};

} // namespace

ComOleVersionSource com_set_ole_version_source(ComOleVersionSource source)
{
    ComOleVersionSource previous = version_source;
    version_source = source;
    return previous;
}

// Answers 0 on success and 2 on either failure; a refused version leaves the COM status untouched,
// while a failed OleInitialize records its HRESULT there.
extern "C" int sm_com_ole_init(void)
{
    DWORD version = version_source ? version_source() : OleBuildVersion();
    if (!com_ole_version_accepted(version))
        return 2;
    HRESULT hr = OleInitialize(nullptr);
    // S_FALSE, OLE already initialized on this thread, passes as success and still needs its own
    // OleUninitialize.
    if (FAILED(hr)) {
        sm_com_set_status(hr);
        return 2;
    }
    ole_started = true;
    sm_set_com_hook(sm_com_hook);
    sm_obj_register_service(SM_OBJSYS_COM, &kComOps);
    return 0;
}

void sm_com_ole_exit()
{
    if (!sm_get_com_hook())
        return;
    // The container lets go of the drop target and the clipboard while OLE still runs.
    sm_ax_hook_call(SM_AX_SHUTDOWN, nullptr);
    sm_set_ax_hook(nullptr);
    // Has to come before OleUninitialize, because the wrappers and objects still hold interface
    // pointers.
    sm_com_release_all();
    if (ole_started)
        OleUninitialize();
    ole_started = false;
    // Cleared last, so that a second call returns at the top.
    sm_set_com_hook(nullptr);
}

int sm_com_hook(int operation, long, void *data)
{
    auto *request = static_cast<ComHookRequest *>(data);
    switch (operation) {
    case SM_COM_CREATE_CLSID:
    case SM_COM_CREATE_PROGID:
        return request ? sm_com_create_object(operation, request) : -1;
    case SM_COM_DESTROY:
        return request ? sm_com_destroy_wrappers(request->object_id) : -1;
    case SM_COM_FREE:
        return request ? sm_com_free_node(request->header) : -1;
    case SM_COM_SHUTDOWN:
        sm_com_ole_exit();
        return 0;
    case SM_COM_STATUS_TEXT:
        // For this operation object_id carries the status code, not an object; without a buffer
        // nothing is written and the answer is still 0.
        if (request && request->buffer)
            sm_com_error_text(request->object_id, request->buffer);
        return 0;
    case SM_COM_RELEASE_ALL:
        sm_com_release_all();
        return 0;
    case SM_COM_GET_PROPERTY:
    case SM_COM_SET_PROPERTY:
    case SM_COM_CALL:
        return request ? sm_com_invoke_member(operation, request) : -1;
    case SM_COM_BIND_EVENT:
        return request ? sm_com_bind_handler(request) : -1;
    default:
        return -1;
    }
}

// For "abc" need is 6, so an empty buffer grows to 12 characters; the text starts at index 2,
// behind a prefix of 6 bytes. Growing may move the buffer, which invalidates earlier results.
const OLECHAR *com_to_wide(const char *text, int length)
{
    if (!text)
        return nullptr;
    if (length <= 0)
        length = static_cast<int>(std::strlen(text));
    std::size_t need = static_cast<std::size_t>(length) + 3; // length prefix (2) and terminator
    if (wide_buffer.size() < need)
        wide_buffer.resize(static_cast<std::size_t>(length) * 2 + 6);
    OLECHAR *out = wide_buffer.data() + 2;
    // Given an explicit length, the call writes no terminator, so it is added below; a zero length
    // would be an error to it and is skipped. A failed conversion gives an empty text.
    int made = length ? MultiByteToWideChar(CP_ACP, 0, text, length, out, length + 1) : 0;
    if (made < 0)
        made = 0;
    out[made] = 0;
    DWORD bytes = static_cast<DWORD>(made) * sizeof(OLECHAR);
    std::memcpy(wide_buffer.data(), &bytes, sizeof bytes);
    return out;
}

const char *com_to_narrow(const OLECHAR *wide, int count)
{
    if (!wide)
        return nullptr;
    // With -1 the size includes the terminator, with a count it does not: "abc" needs 4 or 3
    // bytes. The extra byte in the buffer leaves room for a terminator in both cases.
    int in = count > 0 ? count : -1;
    int need = WideCharToMultiByte(CP_ACP, 0, wide, in, nullptr, 0, nullptr, nullptr);
    if (need < 0)
        need = 0;
    narrow_buffer.resize(static_cast<std::size_t>(need) + 1);
    int made = need ? WideCharToMultiByte(CP_ACP, 0, wide, in, narrow_buffer.data(), need, nullptr, nullptr) : 0;
    narrow_buffer[static_cast<std::size_t>(made > 0 ? made : 0)] = '\0';
    return narrow_buffer.data();
}

const char *sm_com_error_text(int status, char *buffer)
{
    static char own[SM_COM_TEXT_SIZE];
    if (!buffer)
        buffer = own;
    static char unknown[] = "???";
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(unknown), reinterpret_cast<DWORD_PTR>(unknown),
                           reinterpret_cast<DWORD_PTR>(unknown)};
    DWORD made = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                                static_cast<DWORD>(status), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
                                SM_COM_TEXT_SIZE, reinterpret_cast<va_list *>(inserts));
    if (made == 0) {
        std::snprintf(buffer, SM_COM_TEXT_SIZE, "Unknown error 0x%X", static_cast<unsigned>(status));
        return buffer;
    }
    std::size_t length = std::strlen(buffer);
    // Strips the line break that system messages end with. The unsigned cast keeps accented
    // letters, which a signed char would make negative and so trim.
    while (length && static_cast<unsigned char>(buffer[length - 1]) <= ' ')
        buffer[--length] = '\0';
    return buffer;
}
