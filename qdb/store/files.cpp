/* Database files: paths, the header, the bootstrap catalog of a new file, open (with the redo of
 * a live journal and its rotation), close, create and drop, the work database, and the lock
 * that keeps to one writer.
 *
 * Open, in order: take the lock (exclusive for a writer, shared for a reader, never waiting);
 * check the header; redo the committed images of the live journal "j1" and sync the file; then
 * rotate: "j1" becomes the backup "j0" and a new "j1" starts, and the directory is synced
 * before any commit can rely on the new journal (at the first commit that does). A reader
 * refuses a file that lacks a commit only its journal holds. A clean close leaves the journal
 * cut back to its header, so the next open reads nothing of it but the header. */
#include <cstring>
#include <string>

#include "foundation/os/os_host.h"
#include "qdb/store/store_internal.h"
#include "vnt/sm_os.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

KFILE *disk_opener(const char *path, int how)
{
    int flags = how == QDB_OPEN_READ ? 0 : how == QDB_OPEN_WRITE ? KF_WRITE : KF_WRITE | KF_CREATE;
    return kw_disk_open(path, flags);
}

QdbFileOpener opener = disk_opener;
QdbDatabase *open_list;
QdbDatabase *work_db;
int work_users;

struct LockFile {
    FILE *stream;
    std::string path;
};

// The journal and lock names: two characters before the file name.
std::string beside(const std::string &path, const char *prefix)
{
    size_t cut = path.find_last_of("/\\");
    size_t at = cut == std::string::npos ? 0 : cut + 1;
    return path.substr(0, at) + prefix + path.substr(at);
}

LockFile *take_lock(const std::string &path, int state)
{
    std::string name = beside(path, "jl");
    FILE *stream = sm_fopen(name.c_str(), SM_FM_APB);
    if (!stream)
        return nullptr;
    if (os_range_lock(fileno(stream), 0, state) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return new LockFile{stream, name};
}

void drop_lock(void *handle)
{
    auto *lock = static_cast<LockFile *>(handle);
    if (!lock)
        return;
    std::fclose(lock->stream);
    delete lock;
}

void append_name(std::string &out, const char *name)
{
    std::string field(QDB_NAME_LEN, '\0');
    field.replace(0, std::min<size_t>(std::strlen(name), QDB_NAME_LEN), name, std::min<size_t>(std::strlen(name), QDB_NAME_LEN));
    out += field;
    qdb_append_int16(out, 0);
}

struct BootColumn {
    const char *table;
    const char *column;
    int type;
    int length;
};
const BootColumn boot_columns[] = {
    {"systabs", "tname", 106, 32}, {"systabs", "ttype", 101, 2}, {"systabs", "ncols", 101, 2},
    {"systabs", "seek", 102, 4}, {"syscols", "tname", 106, 32}, {"syscols", "cname", 106, 32},
    {"syscols", "ctype", 101, 2}, {"syscols", "length", 101, 2}, {"syskeys", "tname", 106, 32},
    {"syskeys", "keyno", 102, 4}, {"syskeys", "resolved", 106, 1}, {"syskeys", "hasreflist", 106, 1},
    {"syskeys", "rtname", 106, 32}, {"syskeys", "keytype", 106, 1}, {"syskeycols", "tname", 106, 32},
    {"syskeycols", "keyno", 102, 4}, {"syskeycols", "position", 102, 4}, {"syskeycols", "cname", 106, 32},
    {"sysrkeycols", "tname", 106, 32}, {"sysrkeycols", "keyno", 102, 4}, {"sysrkeycols", "position", 102, 4},
    {"sysrkeycols", "cname", 106, 32},
};

void put_syscols_row(std::string &out, const BootColumn &c)
{
    out += '\0';
    append_name(out, c.table);
    append_name(out, c.column);
    qdb_append_int16(out, c.type);
    qdb_append_int16(out, 0);
    qdb_append_int16(out, c.length);
    qdb_append_int16(out, 0);
}

// The 3072 bytes of a new database: header, five systabs rows, 22 syscols rows.
std::string bootstrap_image()
{
    std::string image(3 * QDB_BLOCK_SIZE, '\0');
    std::string header = "QDB ";
    qdb_append_int16(header, 1);
    qdb_append_int16(header, 1);
    qdb_append_int16(header, 0);
    qdb_append_int16(header, QDB_BLOCK_SIZE);
    qdb_append_int32(header, 0);
    qdb_append_int32(header, 64);
    image.replace(0, header.size(), header);
    struct Tab {
        const char *name;
        int ncols;
        long seek;
    } tabs[] = {{"systabs", 4, 64}, {"syscols", 4, 1024}, {"syskeys", 6, 0}, {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0}};
    std::string block;
    qdb_append_int32(block, 0);
    qdb_append_int16(block, 5);
    for (const Tab &t : tabs) {
        block += '\0';
        append_name(block, t.name);
        qdb_append_int16(block, 0);
        qdb_append_int16(block, 0);
        qdb_append_int16(block, t.ncols);
        qdb_append_int16(block, 0);
        qdb_append_int32(block, t.seek);
        qdb_append_int16(block, 0);
    }
    image.replace(64, block.size(), block);
    for (int b = 0; b < 2; ++b) {
        int first = b == 0 ? 0 : 13, count = b == 0 ? 13 : 9;
        block.clear();
        qdb_append_int32(block, b == 0 ? 2048 : 0);
        qdb_append_int16(block, count);
        for (int i = first; i < first + count; ++i)
            put_syscols_row(block, boot_columns[i]);
        image.replace(static_cast<size_t>((b + 1) * QDB_BLOCK_SIZE), block.size(), block);
    }
    return image;
}

// A new database reaches the disk before CREATE DATABASE answers; the work database, which
// no crash needs, does not wait for it.
int write_new_file(KFILE *file, bool sync)
{
    std::string image = bootstrap_image();
    long n = static_cast<long>(image.size());
    if (kw_seek(file, 0, SEEK_SET) < 0 || kw_write(file, image.data(), n) != n || (sync && qdb_sync_file(file) != 0))
        return -1;
    return 0;
}

bool file_exists(const std::string &path)
{
    KFILE *file = opener(path.c_str(), QDB_OPEN_READ);
    if (!file)
        return false;
    kw_close(file, 0);
    return true;
}

void close_handle(QdbDatabase *db)
{
    if (db->journal)
        kw_close(db->journal, 0);
    if (db->file)
        kw_close(db->file, 0);
    drop_lock(db->lock);
    qdb_images_free(db);
    delete db->jbuf;
    qdb_free(db->path);
    qdb_free(db);
}

QdbDatabase *new_handle(const char *path)
{
    qdb_pool_push(qdb_engine_pool());
    auto *db = static_cast<QdbDatabase *>(qdb_alloc(sizeof(QdbDatabase)));
    if (db && !(db->path = qdb_dup_text(path))) {
        qdb_free(db);
        db = nullptr;
    }
    qdb_pool_pop();
    return db;
}

int ensure_work_state()
{
    if (work_db)
        return 0;
    char *name = qdb_temp_name(nullptr);
    if (!name)
        return qdb_set_error(QDB_EWORKDB);
    KFILE *file = kw_disk_open(name, KF_WRITE | KF_CREATE);
    if (!file || write_new_file(file, false) != 0) {
        if (file)
            kw_close(file, 1);
        return qdb_set_error(QDB_EWORKDB);
    }
    work_db = new_handle(name);
    if (!work_db) {
        kw_close(file, 1);
        return qdb_set_error(QDB_EWORKDB);
    }
    work_db->file = file;
    work_db->is_work = 1;
    return 0;
}

void release_work_state()
{
    if (!work_db)
        return;
    qdb_release_database_tables(work_db);
    kw_close(work_db->file, std::getenv("QDB_DEBUG") ? 0 : 1);
    work_db->file = nullptr;
    close_handle(work_db);
    work_db = nullptr;
}

// A name for CREATE and DROP DATABASE: a plain file name, never a path of its own.
bool plain_name(const char *name)
{
    return name && *name && !std::strpbrk(name, "/\\:") && std::strcmp(name, ".") != 0 && !std::strstr(name, "..");
}

} // namespace

extern "C" {

QdbFileOpener qdb_set_file_opener(QdbFileOpener new_opener)
{
    QdbFileOpener old = opener;
    opener = new_opener ? new_opener : disk_opener;
    return old;
}

int qdb_sync_file(KFILE *file)
{
    if (kw_class(file) == KW_CLASS_DISK)
        return kw_disk_commit(file);
    return kw_flush(file);
}

char *qdb_database_path(const char *name, const char *directory)
{
    // An absolute name (a connection gives the full path it found) takes no prefix.
    const char *n = name ? name : "";
    bool absolute = n[0] == '/' || n[0] == '\\' || (n[0] && n[1] == ':');
    std::string path = directory && !absolute ? directory : "";
    path += n;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    return qdb_dup_text(path.c_str());
}

char *qdb_journal_name(const char *path, char character)
{
    const char prefix[3] = {'j', character, 0};
    return qdb_dup_text(beside(path ? path : "", prefix).c_str());
}

QdbDatabase *qdb_work_database(void) { return work_db; }
QdbDatabase *qdb_open_databases(void) { return open_list; }

int qdb_check_header(KFILE *stream)
{
    unsigned char head[12];
    if (kw_seek(stream, 0, SEEK_SET) < 0 || kw_read(stream, head, 12) != 12)
        return 1;
    if (std::memcmp(head, "QDB ", 4) != 0 || qdb_decode_int16(head + 10) != QDB_BLOCK_SIZE)
        return 1;
    // The file must hold at least the bootstrap catalog's blocks.
    return kw_size(stream) < 3 * QDB_BLOCK_SIZE ? 1 : 0;
}

QdbDatabase *qdb_open_database_files(const char *name, const char *directory)
{
    if (ensure_work_state() != 0)
        return nullptr;
    ++work_users;
    char *path_text = qdb_database_path(name, directory);
    if (!path_text) {
        if (--work_users == 0)
            release_work_state();
        return nullptr;
    }
    std::string path = path_text;
    qdb_free(path_text);
    auto fail = [&](QdbDatabase *db, int code) -> QdbDatabase * {
        qdb_set_error(code);
        qdb_set_context(name);
        if (db)
            close_handle(db);
        if (--work_users == 0)
            release_work_state();
        return nullptr;
    };
    for (QdbDatabase *open = open_list; open; open = open->next)
        if (path == open->path)
            return fail(nullptr, QDB_EOPEN); // two handles would keep two sets of blocks
    QdbDatabase *db = new_handle(path.c_str());
    if (!db)
        return fail(nullptr, QDB_ENOMEM);
    db->file = opener(path.c_str(), QDB_OPEN_WRITE);
    if (db->file) {
        db->lock = take_lock(path, 2);
        if (!db->lock)
            return fail(db, QDB_EOPEN);
    } else {
        db->file = opener(path.c_str(), QDB_OPEN_READ);
        if (!db->file)
            return fail(db, QDB_EOPEN);
        db->read_only = 1;
        db->lock = take_lock(path, 1);
        if (!db->lock && file_exists(beside(path, "jl")))
            return fail(db, QDB_EOPEN);
    }
    if (qdb_check_header(db->file) != 0)
        return fail(db, QDB_EBADFILE);
    std::string live = beside(path, "j1"), backup = beside(path, "j0");
    if (KFILE *old = opener(live.c_str(), QDB_OPEN_READ)) {
        bool differs = false;
        int result = qdb_journal_recover(old, db->file, !db->read_only, &differs);
        kw_close(old, 0);
        if (result != 0)
            return fail(db, QDB_EBADFILE);
        // A reader cannot redo: the file would lack committed rows.
        if (db->read_only && differs)
            return fail(db, QDB_EOPEN);
    }
    if (qdb_check_header(db->file) != 0)
        return fail(db, QDB_EBADFILE);
    if (!db->read_only) {
        if (file_exists(live)) {
            std::remove(backup.c_str());
            sm_rename(live.c_str(), backup.c_str());
        }
        // Its name reaches the disk before the first commit that relies on it (images.cpp).
        db->journal = opener(live.c_str(), QDB_OPEN_CREATE);
        if (!db->journal) {
            // Without a journal nothing may change: read-only, as the engine always did.
            kw_close(db->file, 0);
            db->file = opener(path.c_str(), QDB_OPEN_READ);
            if (!db->file)
                return fail(db, QDB_ENOJOURNAL);
            db->read_only = 1;
        } else {
            db->jbuf = new (std::nothrow) QdbJournalBuffer;
            if (!db->jbuf || qdb_images_init(db) != 0)
                return fail(db, QDB_ENOMEM);
            std::string header = "QDBJ";
            header += std::string("\0\1\0\1", 4);
            qdb_journal_append(db, header);
        }
    }
    if (db->read_only)
        qdb_set_warning(QDB_EREADONLY);
    db->next = open_list;
    open_list = db;
    return db;
}

int qdb_close_database_files(QdbDatabase *db)
{
    if (!db)
        return qdb_set_error(QDB_ENOFILE);
    int result = 0;
    qdb_release_database_tables(db);
    if (db->jbuf && qdb_journal_write_out(db) != 0)
        result = -1;
    // Closed cleanly, the database leaves a journal with nothing to redo.
    if (db->jbuf && result == 0)
        qdb_journal_checkpoint(db);
    if (!db->file)
        result = qdb_set_error(QDB_ENOFILE);
    for (QdbDatabase **link = &open_list; *link; link = &(*link)->next)
        if (*link == db) {
            *link = db->next;
            break;
        }
    close_handle(db);
    if (--work_users <= 0) {
        work_users = 0;
        release_work_state();
    }
    return result;
}

int qdb_create_database(const char *name, const char *directory)
{
    if (!plain_name(name)) {
        qdb_set_context(name);
        return qdb_set_error(QDB_EOPEN);
    }
    char *path_text = qdb_database_path(name, directory);
    if (!path_text)
        return -1;
    std::string path = path_text;
    qdb_free(path_text);
    if (file_exists(path)) {
        qdb_set_context(name);
        return qdb_set_error(QDB_EDBEXISTS);
    }
    // A journal left by an earlier file of this name must never be redone over the new one.
    std::remove(beside(path, "j1").c_str());
    std::remove(beside(path, "j0").c_str());
    KFILE *file = opener(path.c_str(), QDB_OPEN_CREATE);
    if (!file) {
        qdb_set_context(name);
        return qdb_set_error(QDB_EOPEN);
    }
    int result = write_new_file(file, true);
    kw_close(file, 0);
    qdb_sync_directory(path.c_str());
    return result == 0 ? 0 : qdb_set_error(QDB_EOPEN);
}

int qdb_drop_database(const char *name, const char *directory)
{
    qdb_set_context(name);
    if (!plain_name(name))
        return qdb_set_error(QDB_EOPEN);
    char *path_text = qdb_database_path(name, directory);
    if (!path_text)
        return -1;
    std::string path = path_text;
    qdb_free(path_text);
    for (QdbDatabase *open = open_list; open; open = open->next)
        if (path == open->path)
            return qdb_set_error(QDB_EDBOPEN);
    KFILE *file = opener(path.c_str(), QDB_OPEN_READ);
    if (!file)
        return 0; // a missing file is not an error
    int bad = qdb_check_header(file);
    kw_close(file, 0);
    if (bad)
        return qdb_set_error(QDB_EBADFILE); // not a database: left alone
    // Another process's handle holds the lock.
    LockFile *lock = take_lock(path, 2);
    if (!lock && file_exists(beside(path, "jl")))
        return qdb_set_error(QDB_EDBOPEN);
    int result = std::remove(path.c_str());
    std::remove(beside(path, "j1").c_str());
    std::remove(beside(path, "j0").c_str());
    std::remove(beside(path, "jl").c_str());
    drop_lock(lock);
    return result;
}

} // extern "C"

void qdb_sync_directory(const char *path)
{
#ifndef _WIN32
    std::string dir = path;
    size_t cut = dir.find_last_of('/');
    dir = cut == std::string::npos ? "." : cut == 0 ? "/" : dir.substr(0, cut);
    int fd = ::open(os_host_path(dir.c_str()).c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)path;
#endif
}
