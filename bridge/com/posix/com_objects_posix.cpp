// COM objects where there is no COM: the automation conversions of the script engine still
// pass objects as ids, so that they are built and tested here. One entry per interface, under
// an object id of its own range; the interfaces are the tests' own records and are counted by
// nobody. On Windows the records of the object-id registry take their place
// (bridge/win32/com_object_win32.cpp).
#include "vnt/sm_comobj.h"

#include <new>
#include <vector>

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
    *dispatch = object->unknown;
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
    *object_id = next_id;
    next_id += 4; // the low bits of an id name its id space
    return 0;
}

extern "C" int sm_com_obj_release(int object_id)
{
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->id != object_id)
            continue;
        objects.erase(it);
        return 0;
    }
    return -1;
}
