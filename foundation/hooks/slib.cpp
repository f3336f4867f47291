// Registry of outside libraries and installation of their functions as script-callable
// functions.
//
// The registry is a list, newest (or most recently re-loaded) library first; symbol searches
// follow that order. A library is registered only after it has been opened and its registry
// entry allocated; when the entry cannot be had the library is closed again, so no handle is
// ever held without an entry. Prototype texts of installed functions are private copies that
// stay as long as the process, like the list entries that name them.
#include <cstring>
#include <string>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/slib_os.h"
#include "vnt/sm_memory.h"

namespace {

struct SlibLibrary {
    SlibLibrary *next;
    void *module;
    char *name; // stored in the same block, after the record
};

SlibLibrary *registry;
int last_load_error;
const SlibOs *os_override;

// Prototype copies named by list-20 entries, chained so that they stay reachable for the life
// of the process; the text follows its link in the same block.
struct PrototypeCopy {
    PrototypeCopy *next;
};
PrototypeCopy *prototype_copies;

const SlibOs &os()
{
    return os_override ? *os_override : *slib_os_platform();
}

bool is_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

unsigned char slib_options(int convention, int result_kind)
{
    static const unsigned char kResultOptions[] = {
        SM_FN_EVAL_ARGS,                      // SLIB_INTFNC
        SM_FN_EVAL_ARGS | SM_FN_STRING,       // SLIB_STRFNC
        SM_FN_EVAL_ARGS | SM_FN_DOUBLE,       // SLIB_DBLFNC
        SM_FN_EVAL_ARGS | SM_FN_VOID,         // SLIB_ZROFNC
    };
    unsigned char options = kResultOptions[result_kind];
    if (convention == SLIB_PASCAL)
        options |= SM_FN_LEFT_TO_RIGHT;
    return options;
}

} // namespace

const SlibOs *slib_os_use(const SlibOs *ops)
{
    const SlibOs *previous = os_override ? os_override : slib_os_platform();
    os_override = ops;
    return previous;
}

void *slib_os_symbol(void *module, const char *name)
{
    return module && name ? os().symbol(module, name) : nullptr;
}

extern "C" {

int sm_slib_load(const char *file_name)
{
    if (!file_name) {
        last_load_error = -1;
        return -1;
    }
    for (SlibLibrary **link = &registry; *link; link = &(*link)->next) {
        SlibLibrary *library = *link;
        if (sm_name_cmp(library->name, file_name) == 0) {
            *link = library->next;
            library->next = registry;
            registry = library;
            return 0;
        }
    }
    int error = 0;
    void *module = os().open(file_name, &error);
    if (!module) {
        last_load_error = error;
        return -1;
    }
    std::size_t length = std::strlen(file_name);
    auto *library =
        static_cast<SlibLibrary *>(hooks_alloc(sizeof(SlibLibrary) + length + 1, true));
    if (!library) {
        os().close(module);
        last_load_error = -1;
        return -1;
    }
    library->module = module;
    library->name = reinterpret_cast<char *>(library + 1);
    std::memcpy(library->name, file_name, length + 1);
    library->next = registry;
    registry = library;
    last_load_error = 0;
    return 0;
}

int sm_slib_error(void)
{
    return last_load_error;
}

void *sm_slib_proc(const char *name)
{
    if (!name)
        return nullptr;
    for (SlibLibrary *library = registry; library; library = library->next) {
        if (void *address = os().symbol(library->module, name))
            return address;
    }
    return nullptr;
}

void *sm_slib_each(SmSlibVisitor visitor, void *data)
{
    if (!visitor)
        return nullptr;
    for (SlibLibrary *library = registry; library; library = library->next) {
        if (void *result = visitor(library->name, library->module, 0, data))
            return result;
    }
    return nullptr;
}

int sm_slib_install(const char *prototype, int convention, int result_kind)
{
    const char *paren = prototype ? std::strchr(prototype, '(') : nullptr;
    if (!paren)
        return -2;
    if (convention != SLIB_PASCAL && convention != SLIB_C)
        return -2;
    if (result_kind < SLIB_INTFNC || result_kind > SLIB_ZROFNC)
        return -2;

    const char *begin = prototype;
    const char *end = paren;
    while (begin < end && is_blank(*begin))
        begin++;
    while (end > begin && is_blank(end[-1]))
        end--;
    void *address = sm_slib_proc(std::string(begin, end).c_str());
    if (!address)
        return -1;

    std::size_t size = std::strlen(prototype) + 1;
    auto *block = static_cast<PrototypeCopy *>(hooks_alloc(sizeof(PrototypeCopy) + size, false));
    if (!block)
        return -2;
    char *copy = reinterpret_cast<char *>(block + 1);
    std::memcpy(copy, prototype, size);

    FuncEntry entry{};
    entry.name = copy;
    entry.function = reinterpret_cast<SmFunc>(address);
    entry.language = SM_LANG_C;
    entry.options = slib_options(convention, result_kind);
    int count = 1;
    if (!sm_install(SM_LIST_PROTO, &entry, &count)) {
        sm_ffree(block);
        return -2;
    }
    block->next = prototype_copies;
    prototype_copies = block;
    return 0;
}

void sm_slib_load_builtin(void)
{
    for (const char *const *name = os().builtin_names; name && *name; name++)
        sm_slib_load(*name);
}

void sm_slib_unload_all(void)
{
    while (registry) {
        SlibLibrary *library = registry;
        registry = library->next;
        os().close(library->module);
        sm_ffree(library);
    }
}

} // extern "C"
