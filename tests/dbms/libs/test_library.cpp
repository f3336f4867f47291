// Engine and model libraries for the loader's tests, one source built several ways:
//   TEST_REFUSE      dm_dll_set_globals answers 1 (a library built for another layout)
//   TEST_NO_GLOBALS  no dm_dll_set_globals at all
//   TEST_NO_SUPPORT  no dm_dllsup
//   TEST_MODEL       a model library: dm_dll1 answers its event times ten
// The engine answers request 0 by setting its model name "tst" and recording, in the engine's
// first argument word, what it was given; it reaches its record through the globals block.
#include <cstdint>
#include <cstring>

#include "vnt/dm_dll.h"

#ifdef _WIN32
#define TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
const DmDllWord *globals = nullptr;
}

#ifndef TEST_NO_GLOBALS
TEST_EXPORT int dm_dll_set_globals(const DmDllWord *block)
{
#ifdef TEST_REFUSE
    (void)block;
    return 1;
#else
    if (!block || block[DM_DLLW_KIND] != DM_DLL_KIND || block[DM_DLLW_VERSION] != DM_DLL_VERSION)
        return 1;
    globals = block;
    return 0;
#endif
}
#endif

#ifdef TEST_MODEL
TEST_EXPORT int dm_dll1(int event)
{
    return event * 10;
}
#elif !defined(TEST_NO_SUPPORT)
TEST_EXPORT int dm_dllsup(int request)
{
    if (!globals || !globals[DM_DLLW_FIND_ENGINE])
        return -1;
    auto find = reinterpret_cast<DmEngine *(*)(const char *)>(globals[DM_DLLW_FIND_ENGINE]);
    DmEngine *e = find(nullptr);
    if (request == DM_REQ_INIT && e) {
        e->model_name = "tst";
        e->caps = DM_CAP_EXEC_IMMEDIATE;
    }
    return 0;
}
#endif
