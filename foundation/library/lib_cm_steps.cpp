// The library's steps within the configuration-management requests (module kwlibcm): taking a
// checked-out member into the library, writing a member out for check-in and finishing the
// check-in, cancelling a private copy, and taking a version fetched from the routine. They run
// inside a member operation, which holds the library's write lock; the library is named by
// number and the member by name, as the member the library's user sees.
//
// Private copies: a check-out in private-copy mode leaves the original as it is and adds a copy
// of the same name beside it (original marked 0x04 and reserved by the user, copy marked 0x08
// and created by him). The writes are ordered so that a process stopping at any point leaves a
// library whose loading (which repairs broken pairs) gives back either the state before the
// operation or the one after it:
// - check-out: the copy is written complete with its mark before the original is marked; a
//   copy without a marked original before it is dropped when loaded;
// - check-in: the copy loses its mark before the original is deleted; an original followed by
//   an unmarked member of its name is dropped when loaded;
// - cancel: the copy is deleted before the original loses its mark; an original without its
//   copy loses its mark and reservation when loaded.
//
// Work files handed to a step are removed by the step on every path.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/library/lib_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_cm.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlibcm"

namespace {

// The open library of a number and the member its user sees under the name.
bool resolve(int library_number, const char *name, KLIB **library, LibMember **member, int *index = nullptr)
{
    *library = kw_lib_by_number(library_number);
    *member = nullptr;
    if (!lib_valid(*library) || lib_in_error(*library) || !name)
        return false;
    int ignored = 0;
    *member = kw_lib_find_member(*library, name, index ? index : &ignored);
    return *member != nullptr;
}

LibMember *member_at(KLIB *library, int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= library->members->size)
        return nullptr;
    return static_cast<LibMember **>(library->members->data)[index];
}

// The original of a private copy: the member before it, of the same name, marked 0x04.
LibMember *original_of(KLIB *library, LibMember *copy, int index)
{
    LibMember *before = member_at(library, index - 1);
    if (!before || !(before->flags & LM_ORIGINAL) || kw_lib_member_cmp(before->name, copy->name) != 0)
        return nullptr;
    return before;
}

// A work file as the caller named it, converted into the member's binary form unless members
// travel in binary. False when the conversion fails (the file is then removed).
bool to_binary(KLIB *library, const char *name, int kind, char *path, size_t size, const char *file)
{
    if (std::strlen(file) + 1 > size) {
        std::remove(file);
        return false;
    }
    std::strcpy(path, file);
    if ((library->flags & KLIB_CM_BINARY) || sm_cm_from_ascii(name, path, size, kind) == 0)
        return true;
    std::remove(path);
    return false;
}

// The library and member a work file comes back for, and the file in the member's binary form.
// False when either is missing or the conversion fails; the work file is then removed.
bool incoming_member(const char *file, int library_number, const char *name, KLIB **library,
                     LibMember **member, char *path, size_t size)
{
    if (!file)
        return false;
    if (!resolve(library_number, name, library, member)) {
        std::remove(file);
        return false;
    }
    return to_binary(*library, name, (*member)->kind, path, size, file);
}

// The check-out in private-copy mode: a marked copy holding the file beside the original.
int make_private_copy(KLIB *library, LibMember *original, const char *path)
{
    const std::string name = original->name;
    LibMember *copy = library->ops->new_member(library, name.c_str());
    if (!copy)
        return -1;
    // Both marks in memory at once: the member order (original, then copy) holds throughout.
    copy->flags |= LM_COPY;
    kw_lib_owner_set(&copy->created, library->user, lib_now());
    original->flags |= LM_ORIGINAL;
    const LibOwnerStamp before = original->reserved;
    if (kw_lib_copy_member(library, copy, path, 1) == 0 &&
        library->ops->set_reservation(library, original, library->user, lib_now()) == 0)
        return 0;
    original->flags &= ~LM_ORIGINAL;
    if (!lib_in_error(library)) {
        library->ops->delete_member(library, copy);
        library->ops->set_reservation(library, original, before.name[0] ? before.name : nullptr, before.time);
    }
    return -1;
}

} // namespace

extern "C" {

char *kw_cm_tmp_name(char *buffer, size_t size) { return kw_bin_tmp_name(buffer, size, KW_KIND_TEXT); }

int kw_cm_checkout(const char *file, int library_number, const char *name)
{
    KLIB *library;
    LibMember *member;
    char path[CM_PATH_SIZE];
    if (!incoming_member(file, library_number, name, &library, &member, path, sizeof path))
        return -1;
    // The routine must hold the member for this user before anything in the library changes.
    int state = sm_cm_timestamp(library->cm, library_number, name, nullptr, 0, nullptr);
    int result = -1;
    LibMember *holder = member;
    if (state == CM_STATE_MINE) {
        if (library->flags & KLIB_PRIVATE_COPIES) {
            result = make_private_copy(library, member, path);
            holder = result == 0 ? kw_lib_find_member(library, name, nullptr) : nullptr;
        } else {
            result = kw_lib_copy_member(library, member, path, 1);
        }
    }
    std::remove(path);
    if (result != 0 || !holder)
        return -1;
    // Mirrors the routine's holder into the stamps of the member now holding the content.
    return kw_lib_cm_member_state(library, holder, nullptr) == CM_STATE_MINE ? 0 : -1;
}

int kw_cm_extract(char *file, size_t file_size, int library_number, const char *name)
{
    if (!file || file_size == 0)
        return -1;
    *file = '\0';
    KLIB *library;
    LibMember *member;
    if (!resolve(library_number, name, &library, &member))
        return -1;
    const int kind = member->kind;
    if (!kw_bin_tmp_name(file, file_size, kind))
        return -1;
    if (kw_lib_copy_member(library, member, file, 0) != 0) {
        std::remove(file);
        return -1;
    }
    if ((library->flags & KLIB_CM_BINARY) || sm_cm_to_ascii(name, file, file_size, kind) == 0)
        return 0;
    std::remove(file);
    return -1;
}

int kw_cm_finish(const char *file, int library_number, const char *name, int status)
{
    if (file)
        std::remove(file);
    if (status != 0)
        return status;
    KLIB *library;
    LibMember *member;
    int index = 0;
    if (!resolve(library_number, name, &library, &member, &index))
        return -1;
    if (kw_lib_cm_member_state(library, member, nullptr) != CM_STATE_FREE)
        return -1;
    if (!(member->flags & LM_COPY))
        return 0;
    // The copy becomes the member: first it loses its mark, then the original goes.
    LibMember *original = original_of(library, member, index);
    member->flags &= ~LM_COPY;
    if (library->ops->rewrite_entry(library, member) != 0)
        return -1;
    if (original && library->ops->delete_member(library, original) != 0)
        return -1;
    return 0;
}

int kw_cm_cancel_copy(int library_number, const char *name)
{
    KLIB *library;
    LibMember *copy;
    int index = 0;
    if (!resolve(library_number, name, &library, &copy, &index))
        return -1;
    LibMember *original = original_of(library, copy, index);
    if (!original) {
        copy->flags &= ~LM_COPY;
        return library->ops->rewrite_entry(library, copy) == 0 ? 0 : -1;
    }
    // The original must be free again before the copy is given up; otherwise both stay.
    if (kw_lib_cm_member_state(library, original, nullptr) != CM_STATE_FREE)
        return -1;
    if (library->ops->delete_member(library, copy) != 0)
        return -1;
    original->flags &= ~LM_ORIGINAL;
    return library->ops->rewrite_entry(library, original) == 0 ? 0 : -1;
}

int kw_cm_checkin(int mode, const char *file, int library_number, const char *name)
{
    KLIB *library;
    LibMember *member;
    char path[CM_PATH_SIZE];
    if (!incoming_member(file, library_number, name, &library, &member, path, sizeof path))
        return -1;
    int result = kw_lib_cm_member_state(library, member, nullptr) == CM_STATE_FREE
                     ? kw_lib_copy_member(library, member, path, 1)
                     : -1;
    std::remove(path);
    if (result != 0)
        return -1;
    if (mode == CM_REQ_CANCEL)
        return library->ops->set_reservation(library, member, nullptr, 0) == 0 ? 0 : -1;
    return 0;
}

} // extern "C"
