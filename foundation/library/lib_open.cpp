// Opening library files (module kwlib): by path, asking the transaction monitor first where one
// is installed, or over a file object already open; the file header decides the format, whose
// reader registered its open routine here. Also the layer's start-up, which registers the
// library step of the file search (kw_open_by_kind finds members of the open libraries).
//
// A file that cannot be opened for writing because of its permissions opens read-only with the
// recoverable warning 102, so an application can still read its screens from a library it may
// not change.
#include <cerrno>
#include <cstring>

#include "foundation/library/lib_internal.h"
#include "foundation/options/manager_flags.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_lib6.h"
#include "vnt/sm_lib8.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_tmhook.h"

#undef LIB_MODULE // a unity batch may hold another module's files
#define LIB_MODULE "kwlib"

namespace {

KlibOpenFn format_openers[2]; // format 6, format 8
constexpr int kKindFlagsKd = 2; // the kind flags of a file tagged "KD"

struct OpenHint {
    KFILE *file;
    int mode;
} open_hint;

void set_error(LibError *error, int code, int detail)
{
    error->code = code;
    error->detail = detail;
    error->location = LIB_MODULE;
    error->line = 0;
    kw_lib_err_break();
}

int slot_of(int format_class)
{
    return format_class == KLIB_FORMAT6 ? 0 : format_class == KLIB_FORMAT8 ? 1 : -1;
}

// The search's library step: the first open library holding a member of that name whose kind
// suits, opened for reading (or buffered writing when the flags ask for it).
KFILE *find_member(const char *name, int kind, int flags)
{
    KLITER *iterator = kw_liter_new();
    if (!iterator)
        return nullptr;
    KFILE *found = nullptr;
    while (KLIB *library = kw_liter_next(iterator)) {
        if (library->error.code)
            continue;
        // A file tagged "KD" is the screen editor's alone.
        if ((library->file_flags & kKindFlagsKd) && !sm_inxform)
            continue;
        // One lock over the look-up and the opening: the directory is checked once for both.
        // A lock that cannot be had is recorded, and the look-up then fails as it would alone.
        LibOperation hold = LIB_OPERATION_LOCK_ONLY(library, KLIB_LOCK_READ);
        LibMember *member = kw_lib_find(library, name);
        if (!member) {
            if (library->error.code >= KLIB_ERR_RECOVERABLE) {
                LibError ignored;
                kw_lib_error(library, &ignored); // not found here: look in the next library
            }
            continue;
        }
        if (!kw_bin_kind_ok(member->kind, kind))
            continue;
        found = kw_lib_open_member(library, name, flags & KF_WRITE, -1);
        if (found)
            break;
    }
    kw_liter_free(iterator);
    return found;
}

void *open_on_file(KFILE *file)
{
    LibError error;
    return kw_lib_open_file(file, &error);
}

const KwLibraryLayer layer = {find_member, open_on_file};

// The file header: tag "KW" (or "KD"), then version, kind, kind flags and format words. Read
// here without the record reader, which would leave a sticky error on a file that is no
// library at all. A file that starts with the tag but ends inside its header record cannot
// be read (error 1); one without the tag, or whose header record is no valid one, is not a
// library (error 2).
struct Header {
    int version;
    int kind;
    int kind_flags; // 2 whatever the byte holds for a file tagged "KD"
    int format;
};

int read_header(KFILE *file, Header *header, LibError *error)
{
    unsigned char bytes[KW_LONG_HEADER + 6] = {};
    long got = kw_seek(file, 0, SEEK_SET) == 0 ? kw_read(file, bytes, sizeof bytes) : -1;
    if (got < 0 || kw_error(file)) {
        set_error(error, KLIB_ERR_FILE, kw_error(file) ? kw_error(file) : KW_EIO);
        return -1;
    }
    if (got < 2 || bytes[0] != 'K' || (bytes[1] != 'W' && bytes[1] != 'D')) {
        set_error(error, KLIB_ERR_NOTLIB, 0);
        return -1;
    }
    long header_size = KW_SHORT_HEADER;
    long length = (bytes[2] << 8) | bytes[3];
    if (got >= 4 && length == 0) { // the long form
        header_size = KW_LONG_HEADER;
        length = (static_cast<long>(bytes[6]) << 24) | (bytes[7] << 16) | (bytes[8] << 8) | bytes[9];
    }
    const long body = length - header_size < 6 ? length - header_size : 6;
    if (got < header_size || (body > 0 && got < header_size + body)) {
        set_error(error, KLIB_ERR_FILE, KW_EIO); // cut inside its header record
        return -1;
    }
    if (length > 256 || body < 3) {
        set_error(error, KLIB_ERR_NOTLIB, 0);
        return -1;
    }
    const unsigned char *fields = bytes + header_size;
    header->version = (fields[0] << 8) | fields[1];
    header->kind = fields[2];
    header->kind_flags = bytes[1] == 'D' ? kKindFlagsKd : fields[3];
    header->format = body > 4 ? (fields[4] << 8) | fields[5] : 0;
    return 0;
}

} // namespace

int lib_file_mode(KFILE *file)
{
    if (file && file == open_hint.file)
        return open_hint.mode;
    return kw_mode(file) & (KF_WRITE | KF_CREATE | KF_LOCK);
}

void lib_set_open_hint(KFILE *file, int mode)
{
    open_hint.file = file;
    open_hint.mode = mode;
}

extern "C" {

int kw_lib_format_install(int format_class, KlibOpenFn open)
{
    int slot = slot_of(format_class);
    if (slot < 0)
        return -1;
    format_openers[slot] = open;
    return 0;
}

void kw_lib_install(void)
{
    kw_lib6_install();
    kw_lib8_install();
    kw_library_layer(&layer);
}

KLIB *kw_lib_open_file(KFILE *file, LibError *error)
{
    LibError local;
    if (!error)
        error = &local;
    *error = LibError{};
    if (!file || file->magic != KFILE_MAGIC) {
        set_error(error, KLIB_ERR_FILE, KW_EINVAL);
        return nullptr;
    }
    if (!format_openers[1])
        kw_lib8_install(); // the runtime's own format is always there
    const int mode = lib_file_mode(file);
    if (kw_class(file) == KW_CLASS_DISK && (mode & KF_WRITE) && !sm_user_name()) {
        set_error(error, KLIB_ERR_READONLY, 0); // writers stamp their name into the library
        return nullptr;
    }
    if ((mode & KF_CREATE) && kw_size(file) == 0)
        return format_openers[1](file, error);
    Header header{};
    if (read_header(file, &header, error) != 0)
        return nullptr;
    if (header.kind != KW_KIND_LIBRARY) {
        set_error(error, KLIB_ERR_NOTLIB, 0);
        return nullptr;
    }
    int format_class;
    switch (header.version >> 8) {
    case 5:
    case 6:
        format_class = KLIB_FORMAT6;
        break;
    case 7:
        format_class = (header.format >> 8) != 0 ? KLIB_FORMAT8 : KLIB_FORMAT6;
        break;
    default:
        set_error(error, KLIB_ERR_VERSION, header.version);
        return nullptr;
    }
    KlibOpenFn opener = format_openers[slot_of(format_class)];
    if (!opener) {
        set_error(error, KLIB_ERR_VERSION, header.version); // no reader for this format here
        return nullptr;
    }
    KLIB *library = opener(file, error);
    if (library)
        library->file_flags = header.kind_flags;
    return library;
}

KLIB *kw_lib_open(const char *path, int mode, LibError *error)
{
    LibError local;
    if (!error)
        error = &local;
    *error = LibError{};
    if (!(mode & KF_WRITE))
        mode &= ~KF_CREATE;
    if (!(mode & KF_LOCK))
        mode &= ~KF_EXTLOCK;
    mode = (mode & (KF_WRITE | KF_CREATE | KF_EXTLOCK)) | KF_LOCK;

    KFILE *file = nullptr;
    bool downgraded = false, opened_here = false;
    if (SmTmHook monitor = sm_tm_get_hook()) {
        SmTmOpenLibrary request = {path, mode, 0, &file};
        int answer = monitor(SM_TM_OPEN_LIBRARY, &request);
        if (answer == -1) {
            set_error(error, KLIB_ERR_FILE, KW_EIO);
            return nullptr;
        }
        if (answer == 1)
            return nullptr;
        if (answer != 0)
            file = nullptr;
        if (file && (mode & KF_WRITE) && !(kw_mode(file) & KF_WRITE))
            downgraded = true;
    }
    if (!file) {
        if (!path || !*path) {
            set_error(error, KLIB_ERR_FILE, KW_ENOENT);
            return nullptr;
        }
        errno = 0;
        file = kw_disk_open(path, mode);
        if (!file && errno == EACCES && (mode & KF_WRITE) && !(mode & KF_CREATE)) {
            mode &= ~KF_WRITE;
            file = kw_disk_open(path, mode);
            downgraded = file != nullptr;
        }
        if (!file) {
            set_error(error, KLIB_ERR_FILE, errno ? errno : KW_EIO);
            return nullptr;
        }
        opened_here = true;
    }
    lib_set_open_hint(file, opened_here ? mode : lib_file_mode(file));
    KLIB *library = kw_lib_open_file(file, error);
    lib_set_open_hint(nullptr, 0);
    if (!library) {
        kw_close(file, opened_here && (mode & KF_CREATE) ? 1 : 0);
        return nullptr;
    }
    if (path && *path) {
        char name[KW_NAME_MAX + 1];
        std::strncpy(name, path, KW_NAME_MAX);
        name[KW_NAME_MAX] = '\0';
        kw_lib_info(library, 3, name);
    }
    if (downgraded && library->error.code == 0) {
        lib_record(library, KLIB_ERR_READONLY, 0, LIB_MODULE, __LINE__);
        *error = library->error;
    }
    return library;
}

int kw_lib_make_readonly(KLIB *library)
{
    if (!lib_valid(library) || !library->file)
        return -1;
    if (library->open_members > 0 || library->batch || kw_lock(library->file, LOCK_QUERY) != 0) {
        LIB_FAIL(library, KLIB_ERR_BUSY); // a reopen would drop locks that others rely on
        return -1;
    }
    int mode = library->file_mode & ~(KF_WRITE | KF_CREATE);
    if (kw_reopen(library->file, mode) != 0) {
        LIB_FAIL_FILE(library);
        return -1;
    }
    library->file_mode = mode;
    library->flags &= ~KLIB_DIR_VALID;
    return 0;
}

} // extern "C"
