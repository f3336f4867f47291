// The table of COM objects: one entry per interface the runtime holds, under an object id of
// its own range, so that scripts pass objects around as numbers. Each entry holds a reference
// of its own (AddRef on Windows, where the interfaces are real COM; elsewhere the interfaces are
// the test servers' own records and need none).
#include "vnt/sm_comobj.h"

#include <new>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <oaidl.h>
#endif

namespace {

// COM object ids: their own range, clear of widget, screen and application ids.
constexpr int kFirstComId = 0x30000000;

struct ComObject {
    int id;
    void *unknown;
};

std::vector<ComObject> objects;
int next_id = kFirstComId;

ComObject *find(int id)
{
    for (ComObject &object : objects)
        if (object.id == id)
            return &object;
    return nullptr;
}

} // namespace

extern "C" int sm_com_query_dispatch(int object_id, void **dispatch)
{
    ComObject *object = find(object_id);
    if (!object || !dispatch)
        return -1;
#ifdef _WIN32
    IDispatch *found = nullptr;
    if (FAILED(static_cast<IUnknown *>(object->unknown)->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&found))))
        return -2;
    found->Release(); // the caller borrows the object's own reference
    *dispatch = found;
#else
    *dispatch = object->unknown;
#endif
    return 0;
}

extern "C" int sm_com_obj_wrap(void *unknown, int *object_id)
{
    if (!unknown || !object_id)
        return -1;
    try {
        objects.push_back({next_id, unknown});
    } catch (const std::bad_alloc &) {
        return -1;
    }
#ifdef _WIN32
    static_cast<IUnknown *>(unknown)->AddRef();
#endif
    *object_id = next_id;
    next_id += 4; // the low bits of an id name its id space
    return 0;
}

extern "C" int sm_com_obj_release(int object_id)
{
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->id != object_id)
            continue;
#ifdef _WIN32
    static_cast<IUnknown *>(it->unknown)->Release();
#endif
        objects.erase(it);
        return 0;
    }
    return -1;
}
