// Moving members between the open screen libraries and files: a member copied into a new
// temporary file (for readers that need a file of their own, such as pictures stored in
// libraries), and a file stored as a member.
//
// A temporary file is created empty (mode 0600) before anything is copied into it, and removed
// again on every failure, so a failure leaves no file behind; on success the caller owns the
// file and its name.
#include <string>

#include "manager/libraries/screen_lib_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

// The first open library holding a member of that name whose kind suits.
KLIB *library_with_member(const char *name, int kind)
{
    KLITER *iterator = kw_liter_new();
    if (!iterator)
        return nullptr;
    KLIB *found = nullptr;
    while (KLIB *library = kw_liter_next(iterator)) {
        if (kw_lib_error(library, nullptr) != 0)
            continue;
        LibMember *member = kw_lib_find(library, name);
        if (member && kw_bin_kind_ok(member->kind, kind)) {
            found = library;
            break;
        }
        LibError ignored;
        if (!member && kw_lib_error(library, nullptr) >= KLIB_ERR_RECOVERABLE)
            kw_lib_error(library, &ignored); // not here (a lock that timed out): on to the next
    }
    kw_liter_free(iterator);
    return found;
}

} // namespace

std::string screen_lib_holder_name(const char *member, int kind)
{
    KLIB *library = member && *member ? library_with_member(member, kind) : nullptr;
    return library ? screen_lib_stored_name(library) : std::string();
}

extern "C" {

char *sm_l_member_to_tmpfile(const char *name, int kind)
{
    if (!name || !*name)
        return nullptr;
    KLIB *library = library_with_member(name, kind);
    if (!library)
        return nullptr;
    const char *made = sm_tmpnam();
    char *temporary = made ? sm_strdup(made) : nullptr; // sm_tmpnam's answer lasts one call
    if (!temporary) {
        if (made)
            sm_file_remove(made);
        return nullptr;
    }
    KFILE *file = kw_disk_open(temporary, KF_WRITE | KF_CREATE);
    if (!file) {
        sm_file_remove(temporary);
        sm_ffree(temporary);
        return nullptr;
    }
    if (kw_lib_get_file(library, name, file) == 0 && kw_flush(file) == 0) {
        kw_close(file, 0);
        return temporary;
    }
    std::string text = screen_lib_format(SM_LIB_ISOLATE, temporary);
    LibError error{};
    if (kw_lib_error(library, &error) != 0)
        text += "%N" + screen_lib_error_text(error);
    screen_lib_box(SM_LIB_ERR, text);
    kw_close(file, 1); // removes it
    sm_ffree(temporary);
    return nullptr;
}

char *sm_l_tmpfile_of_member(const char *name) { return sm_l_member_to_tmpfile(name, LM_KIND_OTHER); }

int sm_l_put_member(int number, const char *member, const char *file_name, int kind)
{
    KLIB *library = number < 0 ? nullptr : kw_lib_by_number(number);
    if (!library)
        return -4;
    KFILE *file = kw_open_by_kind(file_name, kind, 0);
    if (!file)
        return -1;
    const int stored = kw_lib_put_file(library, member, file);
    kw_close(file, 0);
    if (stored == 0 && kw_lib_release(library, member) == 0)
        return 0;
    LibError error{};
    if (kw_lib_error(library, &error) != KLIB_ERR_READONLY)
        return -4;
    const int state = kw_lib_state(library, 2, 0);
    return (state & SM_L_DOWNGRADED) && (state & SM_L_OLDER) ? -2 : -3;
}

} // extern "C"
