// Opening and closing screen libraries: sm_l_open, sm_l_open_syslib, sm_l_open_memlib, sm_l_close
// and sm_l_close_all, with the lookup of open libraries by their stored name.
//
// A library is stored under the name it was asked for (passed through the file-name builder),
// and found again by that name. Asked for again in the same role, the open library answers; in
// the other role the request is refused and the open library stays open: whoever opened it
// first still holds its number. A library made during an open that then fails is closed again,
// so a failed open leaves no library behind.
//
// The libraries that the setup variable SMFLIBS names are opened through the setup's library
// opener; this module installs sm_l_open there when the program starts, so the setup finds it
// whenever the start-up applies the setup.
#include <cerrno>
#include <string>

#include "manager/libraries/screen_lib_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_library.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"
#include "vnt/sm_tmhook.h"

namespace {

// The name a library is stored and found under.
std::string normalised_name(const char *name)
{
    char *built = fname_make(name, nullptr, nullptr, 0);
    std::string out = built ? built : (name ? name : "");
    sm_ffree(built);
    return out;
}

bool is_system(KLIB *library) { return (kw_lib_state(library, 2, 0) & SM_L_SYSTEM) != 0; }

// The library error of a failed open, or of a library, as text.
std::string library_error_text(KLIB *library)
{
    LibError error{};
    kw_lib_error(library, &error);
    return screen_lib_error_text(error);
}

// Whether the library's directory reads without damage; a recoverable error (the lock is busy)
// does not count and is cleared.
bool directory_readable(KLIB *library)
{
    LibStats stats{};
    if (kw_lib_stats(library, &stats) == 0)
        return true;
    const int code = kw_lib_error(library, nullptr);
    if (code == KLIB_ERR_NONE || code >= KLIB_ERR_RECOVERABLE) {
        LibError cleared{};
        kw_lib_error(library, &cleared);
        return true;
    }
    return false;
}

// Step 6 of an open: a library that opened with a warning stays open; the warning is reported.
void report_warning(KLIB *library, const char *name, const LibError &warning)
{
    std::string text = screen_lib_heading(SM_WARNLIB, name);
    if (warning.code == KLIB_ERR_OLDVERSION) {
        const bool older = warning.detail == 1;
        kw_lib_state(library, 4, SM_L_DOWNGRADED | (older ? SM_L_OLDER : 0));
        text += screen_lib_format(SM_LIB_DOWNGRADE, sm_msg_get(older ? SM_OLDER : SM_NEWER));
        if (older)
            text += std::string("  ") + sm_msg_get(SM_UPGRADE);
    } else {
        text += screen_lib_error_text(warning);
    }
    screen_lib_report(false, name, text);
}

// Step 7: a library that opened without a warning. False when it had to be closed again.
bool settle_without_warning(KLIB *library, const char *name, bool locked, bool locking_given_up)
{
    if (locked) {
        if (kw_lib_lock(library, "sm_l_open", __LINE__, KLIB_LOCK_READ) != 0) {
            const std::string text = "Could not get read lock on library%N" + screen_lib_escaped(name) + "%N" +
                                     library_error_text(library);
            screen_lib_report(true, name, text);
            kw_lib_close(library);
            return false;
        }
        kw_lib_lock(library, "sm_l_open", __LINE__, KLIB_LOCK_RELEASE);
    }
    if (!locking_given_up)
        return true;
    const std::string text = screen_lib_heading(SM_WARNLIB, name) + sm_msg_get(SM_LIB_READONLY);
    if (kw_lib_state(library, 2, 0) & (SM_L_DOWNGRADED | SM_L_MARKED_RO)) {
        screen_lib_report(false, name, text);
        return true;
    }
    screen_lib_report(true, name, text);
    kw_lib_close(library);
    return false;
}

int open_core(const char *name, bool system)
{
    if (!name || !*name) {
        char text[SM_L_TEXT_SIZE];
        screen_lib_report(true, "", sm_l_error_text("", text));
        return -1;
    }
    const std::string stored = normalised_name(name);
    // 1. Open already: the same role answers its number, the other role is refused.
    if (KLIB *open = sm_l_find_open(stored.c_str())) {
        if (is_system(open) == system)
            return kw_lib_number(open);
        screen_lib_report(true, name, screen_lib_format(system ? SM_REOPEN_AS_SLIB : SM_REOPEN_THE_SLIB, name));
        return -1;
    }

    // 2-4. The file: from the transaction monitor, or along the search path, with locking when
    // it can be had.
    int mode = KF_LOCK;
    KFILE *file = nullptr;
    if (SmTmHook monitor = sm_tm_get_hook()) {
        SmTmOpenLibrary request = {name, mode, system ? 1 : 0, &file};
        const int answer = monitor(SM_TM_OPEN_LIBRARY, &request);
        if (answer == -1) {
            char text[SM_L_TEXT_SIZE];
            screen_lib_report(true, name, sm_l_error_text(name, text));
            return -1;
        }
        if (answer == 1)
            return -6;
        if (answer != 0)
            file = nullptr;
    }
    bool locking_given_up = false;
    if (!file) {
        file = sm_find_file_path(name, KW_KIND_LIBRARY, mode);
        const bool absent = !file && errno == ENOENT; // no file of that name along the path
        if (!file && !absent) {
            mode = 0;
            locking_given_up = true;
            file = sm_find_file_path(name, KW_KIND_LIBRARY, mode);
        }
        if (!file) {
            // A file that is there but is no library is reported as such, not as missing; it
            // answers as a library not found all the same.
            if (KFILE *other = absent ? nullptr : sm_find_file_path(name, KW_KIND_ANY, 0)) {
                kw_close(other, 0);
                screen_lib_report(true, name, screen_lib_heading(SM_ERRLIB, name) + sm_msg_get(SM_LIB_LERR_NOTLIB));
                return -1;
            }
            char text[SM_L_TEXT_SIZE];
            screen_lib_report(true, name, sm_l_error_text(name, text));
            return -1;
        }
    }
    const bool locked = (kw_mode(file) & KF_LOCK) != 0;

    // 5. The library.
    LibError error{};
    KLIB *library = kw_lib_open_file(file, &error);
    if (!library) {
        kw_close(file, 0);
        screen_lib_report(true, name, screen_lib_heading(SM_ERRLIB, name) + screen_lib_error_text(error));
        return -3;
    }

    // 5b. The directory is read at once: a damaged library (cut short by a copy or a full
    // disk, say) is reported here by name, rather than as a screen not found later. Reading
    // takes the read lock and writes nothing; a lock that cannot be had now is left to step 7.
    if (!directory_readable(library)) {
        const std::string text = screen_lib_heading(SM_ERRLIB, name) + library_error_text(library);
        kw_lib_close(library);
        screen_lib_report(true, name, text);
        return -3;
    }

    // 6, 7. Warnings, locks, read-only fall-backs.
    if (error.code >= KLIB_ERR_RECOVERABLE)
        report_warning(library, name, error);
    else if (!settle_without_warning(library, name, locked, locking_given_up))
        return -1;

    // 9. Success.
    std::string copy = stored;
    kw_lib_info(library, 3, copy.data());
    if (system)
        kw_lib_state(library, 4, SM_L_SYSTEM);
    sm_l_sync_flags(library);
    if (screen_lib_check_after_open())
        sm_l_check(library);
    return kw_lib_number(library);
}

int setup_opener(const char *name) { return sm_l_open(name); }

} // namespace

extern "C" {

// Called by the runtime's start-up before the setup is read, so that SMFLIBS opens libraries.
void sm_l_install(void) { sm_setup_library_opener(setup_opener); }

KLIB *sm_l_find_open(const char *name)
{
    if (!name)
        return nullptr;
    KLITER *iterator = kw_liter_new();
    if (!iterator)
        return nullptr;
    KLIB *found = nullptr;
    char stored[256];
    while (KLIB *library = kw_liter_next(iterator)) {
        if (kw_lib_info(library, 4, stored) && *stored && std::string(stored) == name) {
            found = library;
            break;
        }
    }
    kw_liter_free(iterator);
    return found;
}

int sm_l_number_of(const char *name)
{
    KLIB *library = sm_l_find_open(name ? normalised_name(name).c_str() : nullptr);
    return library ? kw_lib_number(library) : -1;
}

void sm_l_sync_flags(KLIB *library)
{
    static const struct {
        int library_state;
        int user_state;
    } translation[] = {{KLIB_CAP_WRITABLE, SM_L_WRITABLE}, {KLIB_CAP_CM, SM_L_MANAGED}};
    const int state = kw_lib_state(library, 0, 0);
    for (const auto &pair : translation) {
        if (state & pair.library_state)
            kw_lib_state(library, 4, pair.user_state);
        else
            kw_lib_state(library, 3, ~pair.user_state);
    }
}

int sm_l_apply_flags(int number)
{
    KLIB *library = kw_lib_by_number(number);
    if (!library)
        return -2;
    sm_l_sync_flags(library);
    return 0;
}

int sm_l_open_core(const char *name, int system) { return open_core(name, system != 0); }

int sm_l_open(const char *name) { return open_core(name, false); }

int sm_l_open_syslib(const char *name) { return open_core(name, true); }

int sm_l_open_memlib(const void *address, long length, int system)
{
    KFILE *file = address && length > 0 ? kw_mem_open_buffer(address, length) : nullptr;
    if (!file) {
        screen_lib_box(SM_LOPEN_ERR, sm_msg_get(SM_MLOPEN_CREAT));
        return -1;
    }
    LibError error{};
    KLIB *library = kw_lib_open_file(file, &error);
    if (!library) {
        kw_close(file, 0);
        screen_lib_box(SM_LOPEN_ERR, std::string(sm_msg_get(SM_MLOPEN_INIT)) + " " + screen_lib_error_text(error));
        return -1;
    }
    if (system)
        kw_lib_state(library, 4, SM_L_SYSTEM);
    sm_l_sync_flags(library);
    return kw_lib_number(library);
}

int sm_l_close(int number)
{
    KLIB *library = kw_lib_by_number(number);
    if (!library)
        return -2;
    kw_lib_close(library);
    return 0;
}

int sm_l_close_all(void)
{
    if (KLITER *iterator = kw_liter_new()) {
        while (KLIB *library = kw_liter_next(iterator))
            kw_lib_close(library); // takes effect when the walk ends
        kw_liter_free(iterator);
    }
    return 0;
}

} // extern "C"
