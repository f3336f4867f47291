// Engine and model libraries for the loader's tests, one source built several ways:
//   TEST_REFUSE      dm_dll_set_globals answers 1 (a library built for another layout)
//   TEST_NO_GLOBALS  no dm_dll_set_globals at all
//   TEST_NO_SUPPORT  no dm_dllsup
//   TEST_MODEL       a model library: dm_dll1 answers its event times ten
//   TEST_INIT_FAILS  the engine refuses request 0
// The engine answers request 0 by setting its model name "tst" and telling, in its is_null_text,
// what it read in the globals block: the words that are 0 and those that are -1
// ("zero:;minus:4,5" with nothing 0), and a value quoted through the block's word 23 ("quoted:'O''Neil'");
// it reaches its record through the globals block.
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "vnt/dm_dll.h"

#ifdef _WIN32
#define TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
const DmDllWord *globals = nullptr;
[[maybe_unused]] char report[512];

// Appends ",n" (or "n" first) to a list kept in a fixed buffer: the library links nothing of
// the C++ library, which a Windows program would have to find beside it.
[[maybe_unused]] void append_number(char *list, std::size_t size, int number)
{
    char item[16];
    std::snprintf(item, sizeof item, list[0] ? ",%d" : "%d", number);
    std::strncat(list, item, size - std::strlen(list) - 1);
}

// What the library finds in the block, for the loader's test to read back.
[[maybe_unused]] void report_block()
{
    char zero[256] = "", minus[64] = "";
    for (int word = DM_DLLW_TP_FORWARD_3; word < DM_DLL_ENGINE_WORDS; word++) {
        if (word == DM_DLLW_NULL)
            continue;
        if (globals[word] == 0)
            append_number(zero, sizeof zero, word);
        else if (globals[word] == -1)
            append_number(minus, sizeof minus, word);
    }
    char quoted[64] = "";
    int size = sizeof quoted;
    auto quote = reinterpret_cast<int (*)(const char *, char *, int *)>(globals[DM_DLLW_QUOTED_TEXT]);
    if (quote)
        quote("O'Neil", quoted, &size);
    std::snprintf(report, sizeof report, "zero:%s;minus:%s;quoted:%s", zero, minus, quoted);
}
} // namespace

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
#ifdef TEST_INIT_FAILS
    if (request == DM_REQ_INIT)
        return -1;
#endif
    if (request == DM_REQ_INIT && e) {
        e->model_name = "tst";
        e->caps = DM_CAP_EXEC_IMMEDIATE;
        report_block();
        e->is_null_text = report;
    }
    return 0;
}
#endif
