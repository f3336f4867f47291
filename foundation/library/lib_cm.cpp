// The library's side of configuration management (module kwlibcm): the stored command text, the
// CM handle built from it, whether management is active, and the reservation state of a member.
//
// Without management a member's reservation state follows its reservation stamp alone. A
// library that carries a command is under management unless it was switched off: the routine
// named by the command then answers each member's state, and the answer is mirrored into the
// member's reservation stamp, so that readers of the stamps (the reserved count, private-copy
// lookups, other processes) see what the routine decided. The steps of check-out, check-in and
// cancel are in lib_cm_steps.cpp.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_cm.h"
#include "vnt/sm_memory.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlibcm"

namespace {

constexpr size_t CM_WORD_MAX = 295;
constexpr size_t CM_TEXT_MAX = 294;
// A stamp keeps this much of a holder's name, as it keeps of the library's user name.
constexpr size_t STAMP_NAME_MAX = 8;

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

// Splits the options off the text after the routine's name: "-b" asks for binary transfer,
// "--" ends the options, any other word starting with "-" is an error. False on an error.
bool parse_options(const std::string &rest, bool *binary, std::string *arguments)
{
    *binary = false;
    size_t at = 0;
    for (;;) {
        while (at < rest.size() && is_space(rest[at]))
            at++;
        if (at >= rest.size() || rest[at] != '-')
            break;
        size_t end = at;
        while (end < rest.size() && !is_space(rest[end]))
            end++;
        const std::string word = rest.substr(at, end - at);
        at = end;
        if (word.compare(0, 2, "--") == 0)
            break;
        if (word != "-b")
            return false;
        *binary = true;
    }
    while (at < rest.size() && is_space(rest[at]))
        at++;
    *arguments = rest.substr(at);
    return true;
}

// The local judgement: the reservation stamp alone.
int stamp_state(KLIB *library, const LibMember *member)
{
    if (!member->reserved.name[0])
        return 1;
    return lib_stamp_names(&member->reserved, library->user) ? 2 : 3;
}

} // namespace

void lib_cm_release(KLIB *library)
{
    sm_cm_free(library->cm);
    library->cm = nullptr;
    library->flags &= ~KLIB_CM_BINARY; // decided again with the next handle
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
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_WRITE);
    if (!operation.ok())
        return -1;
    if (library->reserved_count > 0) {
        LIB_FAIL(library, KLIB_ERR_RESERVED);
        return -1;
    }
    std::string normal;
    if (normalise(text, normal) != 0)
        return -1;
    lib_cm_release(library);
    std::vector<char> buffer(normal.begin(), normal.end());
    buffer.push_back('\0');
    return library->ops->cm_text(library, 1, normal.empty() ? nullptr : buffer.data(), buffer.size());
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
    const std::string command = text;
    const size_t blank = command.find(' ');
    const std::string routine = command.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : command.substr(blank + 1);
    if (!library->file) {
        LIB_FAIL(library, KLIB_ERR_FILE);
        return -1;
    }
    char file_name[KW_NAME_MAX + 1];
    if (!kw_lib_info(library, 0, file_name)) {
        LIB_FAIL_FILE(library);
        return -1;
    }
    if (!sm_cm_hook_call(routine.c_str(), library->number)) {
        LIB_FAIL(library, KLIB_ERR_BADCM);
        return -1;
    }
    bool binary = false;
    std::string arguments;
    if (!parse_options(rest, &binary, &arguments)) {
        LIB_FAIL(library, KLIB_ERR_BADCM);
        return -1;
    }
    library->cm = sm_cm_new(file_name, routine.c_str(), arguments.c_str());
    if (!library->cm) {
        LIB_FAIL(library, KLIB_ERR_MEMORY);
        return -1;
    }
    if (binary)
        library->flags |= KLIB_CM_BINARY;
    else
        library->flags &= ~KLIB_CM_BINARY;
    return 0;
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
    if (kw_lib_cm_active(library)) {
        // The routine knows the member by its whole name.
        if (kw_lib_cm_load(library) != 0 || library->ops->load_full_name(library, member) != 0)
            return -1;
        char holder[CM_STATUS_SIZE] = "";
        time_t when = 0;
        const int state = sm_cm_timestamp(library->cm, library->number, member->name, holder, sizeof holder, &when);
        if (state < CM_STATE_UNKNOWN || state > CM_STATE_OTHER) {
            LIB_FAIL(library, KLIB_ERR_CANCEL);
            return -1;
        }
        if (state == CM_STATE_UNKNOWN) {
            // Not yet known to the routine: a new member, judged by its own stamp.
            if (!(member->flags & LM_NEW)) {
                member->flags |= LM_NEW;
                if (library->ops->rewrite_entry(library, member) != 0)
                    return -1;
            }
            *is_new = 1;
            return stamp_state(library, member);
        }
        const bool was_new = (member->flags & LM_NEW) != 0;
        member->flags &= ~LM_NEW;
        holder[STAMP_NAME_MAX] = '\0';
        if (state == CM_STATE_MINE && !holder[0]) {
            // The routine named nobody: the holder is this library's user.
            std::strcpy(holder, library->user);
            when = static_cast<time_t>(lib_now());
        }
        // A holder the routine did not name (another user's reservation without details)
        // leaves the stamp as it is.
        const bool named = state != CM_STATE_FREE && holder[0];
        const bool differs = named ? std::strcmp(holder, member->reserved.name) != 0
                                   : state == CM_STATE_FREE && member->reserved.name[0];
        if (differs) {
            if (library->ops->set_reservation(library, member, named ? holder : nullptr, named ? static_cast<long>(when) : 0) != 0)
                return -1;
        } else if (was_new && library->ops->rewrite_entry(library, member) != 0) {
            return -1;
        }
        return state;
    }
    *is_new = (member->flags & LM_NEW) ? 1 : 0;
    return stamp_state(library, member);
}

int kw_lib_member_state(KLIB *library, const char *name)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_WRITE);
    if (!operation.ok())
        return -1;
    LibMember *member = kw_lib_find_member(library, name, nullptr);
    return member ? kw_lib_cm_member_state(library, member, nullptr) : -1;
}

int kw_lib_member_is_new(KLIB *library, LibMember *member)
{
    if (!member)
        return 0;
    LibOperation operation = LIB_OPERATION_LOCK_ONLY(library, KLIB_LOCK_WRITE);
    if (!operation.ok())
        return 0;
    int is_new = 0;
    kw_lib_cm_member_state(library, member, &is_new);
    return is_new;
}

int kw_lib_reserved_count(KLIB *library, int resynchronise)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_READ);
    if (!operation.ok())
        return -1;
    if (resynchronise && kw_lib_cm_active(library)) {
        // The states are mirrored into the stamps, which needs the write lock; it is dropped
        // again before the stamps are counted.
        if (kw_lib_cm_load(library) != 0)
            return -1;
        LibOperation writing = LIB_OPERATION_LOCK_ONLY(library, KLIB_LOCK_WRITE);
        if (!writing.ok())
            return -1;
        for (unsigned int i = 0; i < library->members->size; i++)
            if (kw_lib_cm_member_state(library, static_cast<LibMember **>(library->members->data)[i], nullptr) < 0)
                break;
    }
    int count = 0;
    for (unsigned int i = 0; i < library->members->size; i++)
        if (static_cast<LibMember **>(library->members->data)[i]->reserved.name[0])
            count++;
    library->reserved_count = count;
    return count;
}

int kw_lib_cm_get_all(KLIB *library)
{
    LibOperation operation = LIB_OPERATION(library, KLIB_LOCK_WRITE);
    if (!operation.ok())
        return -1;
    int answer = kw_lib_cm_active(library) ? kw_lib_cm_load(library) : 0;
    if (answer == 0 && library->cm) {
        // Names are copied first: fetching rewrites members, and nothing of a record is used
        // after the request that may change it.
        std::vector<std::string> names;
        for (unsigned int i = 0; i < library->members->size; i++) {
            LibMember *member = static_cast<LibMember **>(library->members->data)[i];
            if (library->ops->load_full_name(library, member) != 0) {
                answer = -1;
                break;
            }
            if (!(member->flags & LM_MARKS))
                names.emplace_back(member->name);
        }
        for (const std::string &name : names) {
            if (answer != 0)
                break;
            LibMember *member = kw_lib_find_member(library, name.c_str(), nullptr);
            if (!member || (member->flags & LM_MARKS))
                continue;
            int is_new = 0;
            const int state = kw_lib_cm_member_state(library, member, &is_new);
            if (state < 0) {
                answer = -1;
                break;
            }
            if (state == CM_STATE_FREE && !is_new) {
                const int fetched = sm_cm_req4(library->cm, library->number, name.c_str());
                if (fetched < 0) {
                    answer = fetched;
                    break;
                }
            }
        }
    }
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
