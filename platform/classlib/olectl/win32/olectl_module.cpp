// Module, class factories and self-registration of the control base. The registry is written
// from the key lists of olectl_registry.h, so what is written is what the native tests check.
#include "platform/classlib/olectl/win32/olectl_module.h"

#include <olectl.h>

#include <atomic>

namespace {

// Serves COM class factories from a table the control library supplies, and writes or removes its
// registry entries. olectl_module_set must run first, because the class lookups and registration
// walk that table and the path, string and type library calls use the stored instance. A class
// request finds its table row, wraps it in a ClassFactory, and the factory calls the row's create
// function. Factories and objects add to live_objects and LockServer to server_locks;
// olectl_can_unload_now reads both.
HINSTANCE module_instance = nullptr;
const OlectlClass *module_classes = nullptr;
size_t module_class_count = 0;
std::atomic<long> live_objects{0};
std::atomic<long> server_locks{0};
ITypeLib *type_library = nullptr;

class ClassFactory : public IClassFactory {
public:
    // The factory counts itself live, so a client holding just a factory keeps the library loaded.
    // It refers to its table row without copying it, so the table must outlive the factory.
    explicit ClassFactory(const OlectlClass &cls) : class_(cls) { olectl_object_live(true); }
    virtual ~ClassFactory() { olectl_object_live(false); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because refs_ no longer exists once the object has
        // deleted itself.
        const long left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return class_.create(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            ++server_locks;
        else
            --server_locks;
        return S_OK;
    }

private:
    const OlectlClass &class_;
    std::atomic<long> refs_{1};
};

std::wstring wide(const std::string &text)
{
    // Passing -1 makes the reported length include the terminator: "abc" gives 4, and the pop_back
    // below trims the string to 3. A failed conversion reports 0 and yields an empty string.
    std::wstring out(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    if (!out.empty())
        out.pop_back();
    return out;
}

bool write_value(const OleRegValue &value)
{
    HKEY key = nullptr;
    // Opens the key if it exists and otherwise creates it with its missing parents, so registering
    // again overwrites the old values.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, value.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG status = ERROR_SUCCESS;
    // Without has_value just the key is made. An empty name selects the key's default value, and
    // the size counts the terminator, as REG_SZ expects.
    if (value.has_value)
        status = RegSetValueExA(key, value.name.empty() ? nullptr : value.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE *>(value.text.c_str()),
                                static_cast<DWORD>(value.text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

// Stores the table pointer, not a copy, so the table must stay in place while the module is in
// use.
void olectl_module_set(HINSTANCE instance, const OlectlClass *classes, size_t count)
{
    module_instance = instance;
    module_classes = classes;
    module_class_count = count;
}

HINSTANCE olectl_module_instance()
{
    return module_instance;
}

std::string olectl_module_path()
{
    char path[MAX_PATH * 2] = "";
    const DWORD n = GetModuleFileNameA(module_instance, path, sizeof path);
    // A full buffer means the path was cut off. Up to 519 characters are returned; a result of
    // 520, like a failure's 0, gives an empty string.
    return std::string(path, n < sizeof path ? n : 0);
}

std::string olectl_load_string(UINT id)
{
    char text[512] = "";
    const int n = LoadStringA(module_instance, id, text, sizeof text);
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

void olectl_object_live(bool created)
{
    if (created)
        ++live_objects;
    else
        --live_objects;
}

HRESULT olectl_get_class_object(REFCLSID clsid, REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (size_t i = 0; i < module_class_count; i++) {
        if (!IsEqualCLSID(clsid, *module_classes[i].clsid))
            continue;
        // The factory starts with one reference. A successful QueryInterface adds the client's,
        // and Release drops the first; if the interface is refused, that Release deletes the
        // factory.
        ClassFactory *factory = new ClassFactory(module_classes[i]);
        const HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT olectl_can_unload_now()
{
    return live_objects == 0 && server_locks == 0 ? S_OK : S_FALSE;
}

ITypeLib *olectl_type_library()
{
    // The pointer is returned without an AddRef, so callers must not release it. A failed load
    // leaves it null and the next call tries again. REGKIND_NONE keeps loading from registering
    // anything.
    if (!type_library) {
        const std::wstring path = wide(olectl_module_path());
        if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &type_library)))
            type_library = nullptr;
    }
    return type_library;
}

HRESULT olectl_register_server()
{
    ITypeLib *lib = olectl_type_library();
    const std::wstring path = wide(olectl_module_path());
    if (!lib || FAILED(RegisterTypeLib(lib, const_cast<OLECHAR *>(path.c_str()), nullptr)))
        return SELFREG_E_TYPELIB;
    // Stops at the first key that fails; the type library and the keys written before it stay
    // registered.
    for (size_t i = 0; i < module_class_count; i++)
        for (const OleRegValue &value : module_classes[i].keys(olectl_module_path()))
            if (!write_value(value))
                return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT olectl_unregister_server(const GUID &libid, WORD major, WORD minor)
{
    // The locale the library was registered for is its own.
    LCID lcid = 0;
    if (ITypeLib *lib = olectl_type_library()) {
        TLIBATTR *attr = nullptr;
        if (SUCCEEDED(lib->GetLibAttr(&attr))) {
            // Copied out first, because the attribute block goes back to the library on the next
            // line.
            lcid = attr->lcid;
            lib->ReleaseTLibAttr(attr);
        }
    }
    if (FAILED(UnRegisterTypeLib(libid, major, minor, lcid, SYS_WIN64)))
        return SELFREG_E_TYPELIB;
    HRESULT result = S_OK;
    for (size_t i = 0; i < module_class_count; i++) {
        const std::string clsid = olectl_guid_text(*module_classes[i].clsid);
        for (const std::string &tree : olectl_class_trees(clsid, module_classes[i].progid ? module_classes[i].progid : "")) {
            const LONG status = RegDeleteTreeA(HKEY_CLASSES_ROOT, tree.c_str());
            // A tree that is already gone counts as removed. Another error is remembered while the
            // loop goes on to the remaining trees.
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                result = SELFREG_E_CLASS;
        }
    }
    return result;
}

// Gives the braced registry form, such as {00000000-0000-0000-C000-000000000046} for IUnknown: 38
// characters and a terminator, within the 40 of the buffer.
std::string olectl_guid_text(const GUID &guid)
{
    char text[40];
    snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
             guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}
