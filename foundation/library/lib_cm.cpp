// The library's side of configuration management (module kwlibcm): the stored command text,
// whether management is active, and the reservation state of a member.
//
// Without management a member's reservation state follows its reservation stamp alone. A
// library that carries a command is under management unless it was switched off; the
// configuration-management layer (the routine's requests, check-out and check-in) plugs in
// where the handle is built (kw_lib_cm_load). Until that layer exists here, building the
// handle is refused with error 106, so a managed library never silently bypasses its routine.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_memory.h"

#define LIB_MODULE "kwlibcm"

namespace {

constexpr size_t CM_WORD_MAX = 295;
constexpr size_t CM_TEXT_MAX = 294;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks dropped, one blank after the routine's name, no trailing blanks. -1 when too
// long; 0 with an empty text when nothing but blanks was given.
int normalise(const char *text, std::string &out)
{
    out.clear();
    if (!text)
        return 0;
    const char *p = text;
    while (*p && is_space(*p))
        p++;
    const char *word = p;
    while (*p && !is_space(*p))
        p++;
    out.assign(word, static_cast<size_t>(p - word));
    if (out.size() > CM_WORD_MAX)
        return -1;
    while (*p && is_space(*p))
        p++;
    std::string rest = p;
    while (!rest.empty() && is_space(rest.back()))
        rest.pop_back();
    if (!rest.empty()) {
        out += ' ';
        out += rest;
        if (out.size() > CM_TEXT_MAX)
            return -1;
    }
    return 0;
}

} // namespace

void lib_cm_release(KLIB *library)
{
    // Handles are made by the configuration-management layer and freed by it; none can exist
    // without that layer.
    library->cm = nullptr;
}

extern "C" {

int kw_lib_cm_active(KLIB *library)
{
    if (!lib_valid(library) || !library->file || (library->flags & KLIB_CM_OFF))
        return 0;
    return (library->ops->capabilities(library) & KLIB_CAP_CM) ? 1 : 0;
}

int kw_lib_set_cm(KLIB *library, const char *text)
{
    if (!lib_valid(library) || lib_in_error(library))
        return -1;
    bool taken = false;
    if (LIB_LOCK(library, KLIB_LOCK_WRITE, &taken) != 0)
        return -1;
    int answer = -1;
    std::string normal;
    if (lib_refresh(library) != 0) {
        // error recorded
    } else if (library->reserved_count > 0) {
        LIB_FAIL(library, KLIB_ERR_RESERVED);
    } else if (normalise(text, normal) == 0) {
        lib_cm_release(library);
        std::vector<char> buffer(normal.begin(), normal.end());
        buffer.push_back('\0');
        answer = library->ops->cm_text(library, 1, normal.empty() ? nullptr : buffer.data(), buffer.size());
    }
    LIB_UNLOCK(library, taken);
    return answer;
}

int kw_lib_cm_load(KLIB *library)
{
    if (!lib_valid(library) || lib_in_error(library))
        return -1;
    if (library->cm)
        return 0;
    char text[KLIB_CM_TEXT_MAX + 1] = "";
    int found = library->ops->cm_text(library, 0, text, sizeof text);
    if (found <= 0)
        return found;
    // The routine named by the command is attached by the configuration-management layer.
    LIB_FAIL(library, KLIB_ERR_BADCM);
    return -1;
}

CM *kw_lib_cm(KLIB *library) { return lib_valid(library) ? library->cm : nullptr; }

void kw_lib_cm_disable(KLIB *library, int off)
{
    if (!lib_valid(library))
        return;
    lib_cm_release(library);
    if (off)
        library->flags |= KLIB_CM_OFF;
    else
        library->flags &= ~KLIB_CM_OFF;
}

int kw_lib_cm_member_state(KLIB *library, LibMember *member, int *is_new)
{
    int ignored;
    if (!is_new)
        is_new = &ignored;
    *is_new = 0;
    if (!lib_valid(library) || !member)
        return -1;
    *is_new = (member->flags & LM_NEW) ? 1 : 0;
    if (kw_lib_cm_active(library) && kw_lib_cm_load(library) != 0)
        return -1;
    if (!member->reserved.name[0])
        return 1;
    return lib_stamp_names(&member->reserved, library->user) ? 2 : 3;
}

int kw_lib_member_state(KLIB *library, const char *name)
{
    if (!lib_valid(library) || lib_in_error(library))
        return -1;
    bool taken = false;
    if (LIB_LOCK(library, KLIB_LOCK_WRITE, &taken) != 0)
        return -1;
    int answer = -1;
    if (lib_refresh(library) == 0)
        if (LibMember *member = kw_lib_find_member(library, name, nullptr))
            answer = kw_lib_cm_member_state(library, member, nullptr);
    LIB_UNLOCK(library, taken);
    return answer;
}

int kw_lib_member_is_new(KLIB *library, LibMember *member)
{
    if (!lib_valid(library) || lib_in_error(library) || !member)
        return 0;
    bool taken = false;
    if (LIB_LOCK(library, KLIB_LOCK_WRITE, &taken) != 0)
        return 0;
    int is_new = 0;
    kw_lib_cm_member_state(library, member, &is_new);
    LIB_UNLOCK(library, taken);
    return is_new;
}

int kw_lib_reserved_count(KLIB *library, int resynchronise)
{
    if (!lib_valid(library) || lib_in_error(library))
        return -1;
    bool taken = false;
    if (LIB_LOCK(library, KLIB_LOCK_READ, &taken) != 0)
        return -1;
    int answer = -1;
    if (lib_refresh(library) == 0 && !(resynchronise && kw_lib_cm_active(library) && kw_lib_cm_load(library) != 0)) {
        int count = 0;
        for (unsigned int i = 0; i < library->members->size; i++)
            if (static_cast<LibMember **>(library->members->data)[i]->reserved.name[0])
                count++;
        library->reserved_count = count;
        answer = count;
    }
    LIB_UNLOCK(library, taken);
    return answer;
}

int kw_lib_cm_get_all(KLIB *library)
{
    if (!lib_valid(library) || lib_in_error(library))
        return -1;
    bool taken = false;
    if (LIB_LOCK(library, KLIB_LOCK_WRITE, &taken) != 0)
        return -1;
    int answer = lib_refresh(library);
    if (answer == 0 && kw_lib_cm_active(library))
        answer = kw_lib_cm_load(library); // refuses without the configuration-management layer
    LIB_UNLOCK(library, taken);
    return answer;
}

int kw_lib_member_marked(int number, const char *name)
{
    KLIB *library = kw_lib_by_number(number);
    if (!library || lib_refresh(library) != 0 || !(library->flags & KLIB_PRIVATE_COPIES))
        return 0;
    if (!name)
        return 1;
    LibMember *member = kw_lib_find_member(library, name, nullptr);
    return member && (member->flags & LM_COPY) ? 1 : 0;
}

} // extern "C"
