// The scopes of export and import (a transaction, its table views of one server view, one table
// view, a screen's transactions), their file forms on "export.dat" and their script functions.
// An import reads its whole stream first: a stream cut short or refused changes nothing.
#include <cstdio>
#include <cstring>
#include <functional>

#include "manager/windows/window_stack.h"
#include "tm/export/tm_export_stream.h"
#include "tm/images/tm_images.h"
#include "tm/props/tm_props.h"
#include "tm/trans/tm_trans.h"
#include "vnt/sm_install.h"
#include "vnt/sm_os.h"
#include "vnt/sm_tm.h"
#include "vnt/sm_tm_export.h"

namespace {

constexpr const char *kExportFile = "export.dat";

using Wanted = std::function<bool(TmTableViewRec *)>;

// Gathers the wanted records of a transaction (its screen and current table view restored).
TmExportTransaction gather(TmTransaction *t, bool all, const Wanted &wanted)
{
    TmExportTransaction out;
    TmTableViewRec *current = t->current;
    for (TmTableViewRec *rec = t->views; rec; rec = rec->next)
        if (wanted(rec)) {
            TmExportView &view = out.views.emplace_back();
            view.name = rec->name;
            tm_export_gather_block(rec, all, &view.block);
        }
    t->current = current;
    return out;
}

// Gathering is finished before the writer's first byte, since gather runs as an argument of the
// write call. A missing current transaction or routine answers -1 with nothing written.
int export_transaction(void *stream, SmTmStreamFn write, int all, const Wanted &wanted)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !write)
        return -1;
    TmStreamWriter out(stream, write);
    return tm_export_transaction_write(out, gather(t, all != 0, wanted));
}

// Occurrences named by the stream must lie in the arrays: fetched ranges, and the occurrences
// of live images (a deleted row's image holds its id instead, a positive number).
bool block_fits(const TmExportBlock &block, long long limit)
{
    // Occurrences count from 1 and both ends must lie in the array: with a limit of 10, 1 to 10
    // passes, while 0 to 3, 5 to 4 and 8 to 11 are refused.
    for (const auto &[first, last] : block.ranges)
        if (first < 1 || last < first || last > limit)
            return false;
    for (const TmExportImage &image : block.images)
        if (image.occurrence < 1 || image.occurrence > (image.status == BI_DELETED ? 0x7fffffffLL : limit))
            return false;
    return true;
}

// Rebuilds the records the stream names, in order; an unknown or unwanted one ends the import
// with -1 and leaves the records before it imported.
int apply_transaction(TmTransaction *t, const TmExportTransaction &in, const Wanted &wanted)
{
    // All blocks are checked before the first one is applied, so a range that does not fit leaves
    // every record as it was. Name lookup happens only in the second loop, which is why an unknown
    // view can stop the work half way.
    long long limit = tm_export_row_limit();
    for (const TmExportView &view : in.views)
        if (!block_fits(view.block, limit))
            return -1;
    // Applying a block leaves the capture switch off, so the switch and the current view are saved
    // here and put back after the loop; a refused view leaves by break, not return, to reach that
    // code.
    TmTableViewRec *current = t->current;
    bool capture = tm_capture_on();
    int result = 0;
    for (const TmExportView &view : in.views) {
        TmTableViewRec *rec = tm_find_view(view.name.c_str());
        if (!rec || !wanted(rec)) {
            result = -1;
            break;
        }
        tm_export_apply_block(rec, view.block);
    }
    t->current = current;
    tm_set_capture(capture);
    return result;
}

int import_transaction(void *stream, SmTmStreamFn read, const Wanted &wanted, const char *only = nullptr)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !read)
        return -1;
    TmStreamReader in(stream, read);
    TmExportTransaction transaction;
    if (tm_export_transaction_read(in, tm_export_row_limit(), &transaction) != 0)
        return -1;
    // The filter alone would let an empty stream pass as a success and would meet a foreign view
    // only while applying. This test refuses both, and a view given twice, before any record is
    // touched.
    if (only && (transaction.views.size() != 1 || transaction.views[0].name != only))
        return -1;
    return apply_transaction(t, transaction, wanted);
}

TmTableViewRec *named(const char *name) { return name && *name ? tm_find_view(name) : nullptr; }

// The lambda keeps the record's address, so the filter must not outlive that record. It accepts
// the server view itself and the views whose server_view points at it.
Wanted in_server_view(TmTableViewRec *server)
{
    return [server](TmTableViewRec *rec) { return rec == server || rec->server_view == server; };
}

const Wanted kEvery = [](TmTableViewRec *) { return true; };

// A short count is passed on as it is: at end of file fread gives 0, which the reader takes as the
// end of the stream.
int file_read(void *stream, char *bytes, int count)
{
    return static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(count), static_cast<FILE *>(stream)));
}

int file_write(void *stream, char *bytes, int count)
{
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), static_cast<FILE *>(stream)));
}

// Runs an export into a new "export.dat" or an import from it: -1 when it cannot be opened,
// else what the export or import answered.
int on_file(bool writing, const std::function<int(void *, SmTmStreamFn)> &run, const char *path = kExportFile)
{
    // The old file goes first, so an open that fails leaves no earlier export to be mistaken for
    // this one. The result is ignored, as there may be no file to remove.
    if (writing)
        std::remove(path);
    FILE *file = sm_fopen(path, writing ? SM_FM_WB : SM_FM_RB);
    if (!file)
        return -1;
    int result = run(file, writing ? file_write : file_read);
    // sm_fclose stands first in the test so that the file is closed whatever run answered.
    // Buffered bytes may be written out only at the close, so a failure there turns 0 into -1; an
    // earlier error number is kept.
    if (sm_fclose(file) != 0 && result == 0)
        result = -1;  // an export not wholly written is no export
    return result;
}

// The stream forms as scripts call them: a script has no stream or routine of its own, so the
// stream is the file its first argument names and the routine the runtime's file routine,
// which is all the second may name ("" or "file"); anything else is refused with -1.
bool script_routine(const char *routine) { return !routine || !*routine || std::strcmp(routine, "file") == 0; }

// Arguments are checked before on_file, which removes the named file at once: a refused routine
// name leaves an existing file alone.
int script_export(const char *path, const char *routine, int all)
{
    if (!path || !*path || !script_routine(routine))
        return -1;
    return on_file(true, [all](void *f, SmTmStreamFn fn) { return sm_tm_export_data(f, fn, all); }, path);
}
// The third argument is accepted and ignored, because the prototype registered for imports also
// has (s,s,i).
int script_import(const char *path, const char *routine, int)
{
    if (!path || !*path || !script_routine(routine))
        return -1;
    return on_file(false, sm_tm_import_data, path);
}
int script_export_screen(const char *path, const char *routine, int all)
{
    if (!path || !*path || !script_routine(routine))
        return -1;
    return on_file(true, [all](void *f, SmTmStreamFn fn) { return sm_tm_export_screen_data(f, fn, all); }, path);
}
int script_import_screen(const char *path, const char *routine, int)
{
    if (!path || !*path || !script_routine(routine))
        return -1;
    return on_file(false, sm_tm_import_screen_data, path);
}

} // namespace

extern "C" {

int sm_tm_export_data(void *stream, SmTmStreamFn write, int all)
{
    return export_transaction(stream, write, all, kEvery);
}

int sm_tm_import_data(void *stream, SmTmStreamFn read) { return import_transaction(stream, read, kEvery); }

int tm_export_sv(void *stream, SmTmStreamFn write, int all, const char *server_view)
{
    TmTableViewRec *server = named(server_view);
    return server ? export_transaction(stream, write, all, in_server_view(server)) : -1;
}

int tm_import_sv(void *stream, SmTmStreamFn read, const char *server_view)
{
    TmTableViewRec *server = named(server_view);
    return server ? import_transaction(stream, read, in_server_view(server)) : -1;
}

int tm_export_tv(void *stream, SmTmStreamFn write, int all, const char *table_view)
{
    TmTableViewRec *one = named(table_view);
    return one ? export_transaction(stream, write, all, [one](TmTableViewRec *rec) { return rec == one; }) : -1;
}

int tm_import_tv(void *stream, SmTmStreamFn read, const char *table_view)
{
    TmTableViewRec *one = named(table_view);
    return one ? import_transaction(stream, read, [one](TmTableViewRec *rec) { return rec == one; }, table_view) : -1;
}

int sm_tm_export_screen_data(void *stream, SmTmStreamFn write, int all)
{
    if (!tm_first_transaction() || !write)
        return -1;
    SmScreen *screen = sm_cur_screen;
    tm_export_marks_clear();
    std::string default_name = tm_screen_tran_name(screen);
    TmTransaction *previous = tm_current_transaction();
    TmExportScreen out;
    for (TmTransaction *t = tm_first_transaction(); t; t = t->next) {
        if (t->screen != screen)
            continue;
        TmExportScreenEntry &entry = out.transactions.emplace_back();
        entry.mode = t->mode;
        // The default transaction is stored without a name, so the stream can be imported on a
        // screen whose default has another name.
        entry.name = t->name == default_name ? "" : t->name;
        tm_set_current_transaction(t);
        entry.transaction = gather(t, all != 0, kEvery);
    }
    // current stays empty when there was no current transaction, when it belonged to another
    // screen or when it was the default; an import treats all three alike and changes to the
    // default.
    if (previous && previous->screen == screen && previous->name != default_name)
        out.current = previous->name;
    // Gathering made each transaction of the screen current in turn. The earlier one is put back
    // before writing, so that a failing write cannot leave another one current.
    tm_set_current_transaction(previous);
    TmStreamWriter writer(stream, write);
    return tm_export_screen_write(writer, out);
}

int sm_tm_import_screen_data(void *stream, SmTmStreamFn read)
{
    if (!read)
        return -1;
    TmStreamReader in(stream, read);
    TmExportScreen screen;
    if (tm_export_screen_read(in, tm_export_row_limit(), &screen) != 0)
        return -1;
    std::string default_name = tm_screen_tran_name(sm_cur_screen);
    TmTransaction *start = tm_current_transaction();
    // The commands sent below may end the starting transaction, so its pointer is only compared
    // with the live list and never followed. A null start is not found either, as the loop visits
    // only real entries.
    auto still_there = [](TmTransaction *t) {
        for (TmTransaction *each = tm_first_transaction(); each; each = each->next)
            if (each == t)
                return true;
        return false;
    };
    // Each entry begins from the starting transaction while that still exists. An error returns at
    // once with the command's own number, which need not be -1, and the entries before it stay
    // imported.
    for (const TmExportScreenEntry &entry : screen.transactions) {
        if (still_there(start))
            tm_set_current_transaction(start);
        // Names were read as one word each: a START line cannot gain a root from the file.
        std::string begin = entry.name.empty() ? "change " + default_name : "start " + entry.name;
        if (int error = sm_tm_command(begin.c_str()))
            return error;
        // The mode saved in the Z line picks the command sent before the blocks are applied: 2,
        // for instance, sends copy_for_view.
        const char *copy = entry.mode == 0 ? "close" : entry.mode == 1 ? "copy" : entry.mode == 2 ? "copy_for_view"
                         : entry.mode == 4 ? "copy_for_update" : "";
        if (int error = sm_tm_command(copy))
            return error;
        // Looked up anew, because the commands above decide which transaction is current.
        TmTransaction *t = tm_current_transaction();
        if (!t)
            return -1;
        if (int error = apply_transaction(t, entry.transaction, kEvery))
            return error;
    }
    if (still_there(start))
        tm_set_current_transaction(start);
    // With at least one entry the import ends by changing to the transaction named in the z line,
    // or to the default if that name is empty; a stream without entries sends no command and
    // answers 0.
    if (!screen.transactions.empty()) {
        std::string change = "change " + (screen.current.empty() ? default_name : screen.current);
        return sm_tm_command(change.c_str());
    }
    return 0;
}

int sm_tm_export_data_fp(void)
{
    return on_file(true, [](void *f, SmTmStreamFn fn) { return sm_tm_export_data(f, fn, 0); });
}
int sm_tm_import_data_fp(void) { return on_file(false, sm_tm_import_data); }
// Writes every row (all is 1), unlike the transaction, server-view and table-view file forms,
// which pass 0.
int sm_tm_export_screen_data_fp(void)
{
    return on_file(true, [](void *f, SmTmStreamFn fn) { return sm_tm_export_screen_data(f, fn, 1); });
}
int sm_tm_import_screen_data_fp(void) { return on_file(false, sm_tm_import_screen_data); }
// Capturing the bare pointer is enough, since on_file calls the lambda before it returns.
int sm_tm_export_sv_data_fp(const char *name)
{
    return on_file(true, [name](void *f, SmTmStreamFn fn) { return tm_export_sv(f, fn, 0, name); });
}
int sm_tm_import_sv_data_fp(const char *name)
{
    return on_file(false, [name](void *f, SmTmStreamFn fn) { return tm_import_sv(f, fn, name); });
}
int sm_tm_export_tv_data_fp(const char *name)
{
    return on_file(true, [name](void *f, SmTmStreamFn fn) { return tm_export_tv(f, fn, 0, name); });
}
int sm_tm_import_tv_data_fp(const char *name)
{
    return on_file(false, [name](void *f, SmTmStreamFn fn) { return tm_import_tv(f, fn, name); });
}

void tm_export_install(void)
{
    constexpr unsigned char kEval = SM_FN_EVAL_ARGS;
    constexpr unsigned char kText = SM_FN_EVAL_ARGS | SM_FN_STRING;
    // The letters in each prototype must match the C parameters, s for a string and i for an int.
    // The first four names lead to the script_ wrappers and not to the C functions of the same
    // name, whose stream and routine pointers a script cannot supply.
    const FuncEntry functions[] = {
        {"sm_tm_export_data(s,s,i)", SM_FUNC(script_export), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_import_data(s,s,i)", SM_FUNC(script_import), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_export_screen_data(s,s,i)", SM_FUNC(script_export_screen), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_import_screen_data(s,s,i)", SM_FUNC(script_import_screen), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_export_data_fp()", SM_FUNC(sm_tm_export_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_import_data_fp()", SM_FUNC(sm_tm_import_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_export_screen_data_fp()", SM_FUNC(sm_tm_export_screen_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_import_screen_data_fp()", SM_FUNC(sm_tm_import_screen_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_export_sv_data_fp(s)", SM_FUNC(sm_tm_export_sv_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_import_sv_data_fp(s)", SM_FUNC(sm_tm_import_sv_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_export_tv_data_fp(s)", SM_FUNC(sm_tm_export_tv_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_import_tv_data_fp(s)", SM_FUNC(sm_tm_import_tv_data_fp), SM_LANG_C, kEval, 0, 0},
        {"sm_bi_compare()", SM_FUNC(sm_bi_compare), SM_LANG_C, kEval, 0, 0},
        {"sm_bi_getval(s)", SM_FUNC(sm_bi_getval), SM_LANG_C, kText, 0, 0},
        {"sm_i_get_bi_data(s,i)", SM_FUNC(sm_i_get_bi_data), SM_LANG_C, kText, 0, 0},
        {"sm_o_get_bi_data(i,i)", SM_FUNC(sm_o_get_bi_data), SM_LANG_C, kText, 0, 0},
        {"sm_i_get_tv_bi_data(s,i,s)", SM_FUNC(sm_i_get_tv_bi_data), SM_LANG_C, kText, 0, 0},
        {"sm_o_get_tv_bi_data(i,i,s)", SM_FUNC(sm_o_get_tv_bi_data), SM_LANG_C, kText, 0, 0},
        {"sm_tm_set_save_backward(i)", SM_FUNC(sm_tm_set_save_backward), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_ap_exported(i)", SM_FUNC(sm_tm_ap_exported), SM_LANG_C, kEval, 0, 0},
        {"sm_tm_old_bi_context(i)", SM_FUNC(sm_tm_old_bi_context), SM_LANG_C, kEval, 0, 0},
    };
    int count = static_cast<int>(sizeof functions / sizeof functions[0]);
    sm_install(SM_LIST_PROTO, functions, &count);
}

} // extern "C"
