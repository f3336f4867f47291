// The common transaction model: the last level of the event chain, shared by every engine. It
// names a select cursor per server view and a save cursor per transaction, splits requests into
// model events queued for itself (cursors, generation, execution, checks, commit, rollback) and
// runs the generated statements through the database manager.
#include "tm/model/tm_model.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tm/commands/tm_commands.h"
#include "tm/errors/tm_errors.h"
#include "tm/images/tm_images.h"
#include "tm/props/tm_props.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "vnt/dm.h"
#include "vnt/sm_field.h"
#include "vnt/sm_msgbox.h"

namespace {

// Answers one transaction event at a time and breaks the larger ones into smaller steps that it
// queues for itself. dm_common_model loads the two cursor names from the transaction, lets handle
// choose the work and stores the names again, while the model object carries the save bookkeeping
// from one event to the next. An empty cursor name is the signal between steps: once give_up has
// cleared the select cursor's name, the generate and perform steps still queued return without
// touching the database. A save is settled by the first post event after it began, through commit
// or rollback.
struct ModelState {
    // Starts as true, so the first cursors get generated names; "default_cursor" is handed out
    // only after give_up has released it.
    bool default_in_use = true;
    // Where the search for a free generated name starts, one past the last number used.
    int counter = 0;
    // save_begun holds from the pre event to the first post event; save_ended says the occurrence
    // images may be reset; declared says the save cursor's statement can still be relied on.
    bool save_begun = false, save_ended = false, declared = false;
    int last_operation = 0;
    std::string last_view;
};
ModelState model;

std::string sel_cursor, save_cursor;

int item(int number)
{
    // Zero, like the empty string in text_item, is the answer when the inquiry stores nothing.
    int value = 0;
    sm_tm_curinfo_get(number, nullptr, &value);
    return value;
}

std::string text_item(int number)
{
    std::string text;
    sm_tm_curinfo_get(number, &text, nullptr);
    return text;
}

// Queues events to run in the order given.
void run_list(const std::vector<int> &events)
{
    // Pushed from last to first, because the event pushed last runs first: {A, B, C} goes in as C,
    // B, A. A step that calls run therefore puts its events ahead of those already waiting.
    for (auto e = events.rbegin(); e != events.rend(); ++e)
        sm_tm_push_model_event(*e);
}

void run(std::initializer_list<int> events) { run_list(std::vector<int>(events)); }

// True only for the table view that gives its server view its name. Selects and continuations act
// there, so the other table views of the same server view don't repeat the work.
bool own_server_view()
{
    std::string tv = text_item(TM_TV_NAME);
    return !tv.empty() && tv == text_item(TM_SV_NAME);
}

std::string new_cursor_name(const char *caller)
{
    if (!model.default_in_use) {
        model.default_in_use = true;
        return "default_cursor";
    }
    for (int tries = 0; tries < 32767; ++tries) {
        // The modulo lets the search wrap: with counter at 32767 the first try is number 0 again.
        // Names still held by a cursor are passed over, and after 32767 tries the caller gets an
        // empty string.
        int n = (model.counter + tries) % 32767;
        std::string name = "dm_common_" + std::to_string(n);
        if (!dm_is_cursor(name.c_str())) {
            model.counter = n + 1;
            return name;
        }
    }
    sm_tm_msg_emsg(caller, DM_MANY_CURSORS);
    return "";
}

// Takes the name by reference and clears it even when the close fails, so later steps treat the
// cursor as gone. The default cursor is only marked free, not closed. TM_CHECK is returned only
// when a close statement ran and its status was proposed; otherwise the answer is 0.
int give_up(std::string &name)
{
    int answer = 0;
    if (name == "default_cursor") {
        model.default_in_use = false;
    } else if (!name.empty() && dm_is_cursor(name.c_str())) {
        std::string statement = "with cursor " + name + " close cursor";
        sm_tm_iset(TM_PROPOSE_STATUS, sm_tm_dbms(statement.c_str()));
        answer = TM_CHECK;
    }
    name.clear();
    return answer;
}

// Chooses a name but declares nothing; prepare_continue declares the cursor. A consistent cursor
// from an earlier select keeps its name and is used again.
int get_sel_cursor()
{
    if (!sel_cursor.empty() && !dm_cursor_consistent(sel_cursor.c_str())) {
        int answer = give_up(sel_cursor);
        if (answer)
            return answer;
    }
    if (sel_cursor.empty()) {
        sel_cursor = new_cursor_name("tmcommon: get_sel_cursor");
        if (sel_cursor.empty())
            return TM_FAILURE;
    }
    return 0;
}

int get_save_cursor()
{
    if (save_cursor.empty()) {
        save_cursor = new_cursor_name("tmcommon: get_save_cursor");
        if (save_cursor.empty())
            return TM_FAILURE;
    }
    // Queued on top, so TM_SAVE_BEGIN runs before the declare and execute steps that write_row has
    // waiting. Link validation outside a save leaves save_begun false and gets no such event.
    if (model.save_begun)
        run({TM_SAVE_BEGIN});
    return 0;
}

// Issues the delete, insert or update statement on the save cursor, and answers 0 without issuing
// it when the same kind of statement for the same table view is still declared.
int nsel_declare(int operation)
{
    TmTransaction *t = tm_current_transaction();
    if (!t || !t->current || save_cursor.empty()) {
        sm_tm_msg_emsg("tmcommon: nsel_declare", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    // Operations 9 and 10 are the two delete forms and count as the same statement; 3 and 4 match
    // only themselves.
    auto same = [](int a, int b) { return a == b || (a >= 9 && b >= 9); };
    bool was_declared = model.declared;
    model.declared = true;
    if (was_declared && model.last_view == t->current->name && same(model.last_operation, operation))
        return 0;
    model.last_operation = operation;
    model.last_view = t->current->name;
    if (dm_exec_sql(operation, save_cursor.c_str()) != 0) {
        // Both marks are dropped on failure, so that the next declare can't mistake the failed
        // statement for a usable one.
        model.declared = false;
        model.last_view.clear();
        return TM_FAILURE;
    }
    return TM_CHECK;
}

int nsel_exec(int operation)
{
    // An earlier step has already failed, so the statement isn't executed and the standing status
    // is left as it is.
    if (item(TM_STATUS) != 0)
        return 0;
    if (save_cursor.empty()) {
        sm_tm_msg_emsg("tmcommon: nsel_exec", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    int result = dm_exec_sql(operation, save_cursor.c_str());
    if (result != 0) {
        sm_tm_msg_count_error("tmcommon: nsel_exec", DM_TM_CANNOT_EXEC_SQL, result);
        return TM_FAILURE;
    }
    return TM_CHECK_ONE_ROW;
}

int select_gen()
{
    if (sel_cursor.empty())
        return 0;
    int result = dm_gen_sql_info(1, sel_cursor.c_str());
    // During the count pass the generated select is rewritten: its order-by is changed and its
    // list becomes count(*), delivered to the count_result of the server view. For a server view
    // named orders the target is "orders->count_result", which count_check reads later.
    if (result == 0 && item(TM_SV_SEL_COUNT)) {
        dm_gen_change_select_order_by("", "", 3, 1);
        std::string target = text_item(TM_SV_NAME) + "->count_result";
        dm_gen_change_select_list("", "count(*)", target.c_str(), 1);
    }
    if (result != 0) {
        sm_tm_msg_count_error("tmcommon: select_gen", DM_TM_CANNOT_GEN_SQL, result);
        // Clearing the cursor name cancels the rest of the select: select_build_perform returns at
        // once when it finds the name empty.
        run({TM_GIVE_UP_SEL_CURSOR});
        return TM_FAILURE;
    }
    return 0;
}

int select_build_perform()
{
    if (sel_cursor.empty())
        return 0;
    int result = dm_exec_sql(11, sel_cursor.c_str());
    // A cursor kept for continuation keeps the OCCUR its last FETCH gave it (the occurrence it
    // fetched into): a select delivers from the first occurrence again.
    if (result == 0)
        tm_sql_statement_insert(1, "dbms with cursor " + sel_cursor + " occur 1");
    if (result == 0)
        result = dm_exec_sql(12, sel_cursor.c_str());
    // Runs after success and failure alike, and releases what select_gen made under the same
    // number, 1. The count pass and the row pass each generate their own.
    dm_free_sql_info(1);
    if (result != 0) {
        sm_tm_msg_count_error("tmcommon: select_build_perform", DM_TM_CANNOT_EXEC_SQL, result);
        return TM_FAILURE;
    }
    return TM_CHECK;
}

// Where continuation is allowed the select cursor keeps its rows in a store file, so CONTINUE
// can go back as well as on; otherwise a store it had is closed.
int prepare_continue()
{
    if (sel_cursor.empty())
        return 0;
    int result = 0;
    // A cursor kept from an earlier select is already declared, so only its store setting is
    // renewed.
    if (!dm_is_cursor(sel_cursor.c_str()))
        result = sm_tm_dbms(("declare cursor " + sel_cursor).c_str());
    if (result == 0) {
        // With an empty store name the statement ends in "store", which closes a store file left
        // from an earlier select.
        std::string store = sm_tm_continuation_validity(0) == 0 ? "file" : "";
        result = sm_tm_dbms(("with cursor " + sel_cursor + " store " + store).c_str());
    }
    if (result != 0) {
        sm_tm_iset(TM_PROPOSE_STATUS, result);
        run({TM_GIVE_UP_SEL_CURSOR});
    }
    return TM_CHECK;
}

// Closes the select after an error; otherwise it publishes the number of rows fetched in
// TM_OCC_COUNT. Zero rows with continuation allowed leave the cursor open.
int sel_check()
{
    if (item(TM_STATUS) != 0) {
        run({TM_GIVE_UP_SEL_CURSOR});
        return 0;
    }
    if (!sel_cursor.empty()) {
        int rows = sm_n_intval("@dmrowcount");
        sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, rows);
        // Without continuation a select that found nothing closes its cursor.
        if (rows == 0 && sm_tm_continuation_validity(0) != 0) {
            run({TM_GIVE_UP_SEL_CURSOR});
            return TM_CHECK;
        }
    }
    return 0;
}

int continuation(int event)
{
    // TM_OCC_COUNT serves both ways: it brings in the number of rows wanted and later takes the
    // number fetched. It has to be read before the next line clears it.
    int requested = item(TM_OCC_COUNT);
    sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 0);
    if (!own_server_view())
        return 0;
    int handled = sm_tm_handling(DM_CONTINUE_FUNC_NAME);
    // -2 means that no handler took the work over, so the model goes on itself; any other value is
    // the handler's answer and is passed back unchanged. The select, write and save events follow
    // the same rule.
    if (handled != -2)
        return handled;
    if (sel_cursor.empty())
        return 0;
    // The comparison relies on the four directional events being numbered together from
    // TM_CONTINUE_BOTTOM to TM_CONTINUE_UP. TM_CONTINUE and TM_FETCH go past it and get no suffix.
    if (event >= TM_CONTINUE_BOTTOM && event <= TM_CONTINUE_UP && sm_tm_continuation_validity(1) != 0)
        return TM_FAILURE;
    const char *suffix = event == TM_CONTINUE_BOTTOM ? "_bottom"
                         : event == TM_CONTINUE_DOWN ? "_down"
                         : event == TM_CONTINUE_TOP  ? "_top"
                         : event == TM_CONTINUE_UP   ? "_up"
                                                     : "";
    int occurrence = item(TM_OCC);
    if (occurrence == 0)
        occurrence = 1;
    // For cursor dm_common_4 with TM_OCC 0 and 10 rows requested this gives "with cursor
    // dm_common_4 occur 1 max 10". With no positive request the max clause is left out.
    std::string occur = "with cursor " + sel_cursor + " occur " + std::to_string(occurrence);
    if (requested > 0)
        occur += " max " + std::to_string(requested);
    int result = sm_tm_dbms(occur.c_str());
    if (result == 0)
        result = sm_tm_dbms(("with cursor " + sel_cursor + " continue" + suffix).c_str());
    // Queued even when the statement failed, because sel_check is the step that gives up the
    // cursor when TM_STATUS isn't 0.
    run({TM_SEL_CHECK});
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    return TM_CHECK;
}

// Brings the before-images into line with what was saved or discarded: initialized in new mode,
// reinitialized in update mode. In another mode the result stays -1 and is reported as an error.
int post_save2()
{
    if (!model.save_ended)
        return 0;
    int mode = tm_current_mode();
    int result = mode == TM_NEW_MODE ? sm_bi_initialize() : mode == TM_UPDATE_MODE ? sm_bi_reinitialize() : -1;
    if (result != 0) {
        sm_tm_msg_count_error("tmcommon: post_save2", DM_TM_INTERNAL, result);
        return TM_FAILURE;
    }
    return 0;
}

int commit()
{
    // A command that doesn't cover the full transaction commits nothing here and keeps the save
    // cursor; only the image reset is queued.
    if (!(item(TM_FULL))) {
        run({TM_POST_SAVE2});
        model.save_ended = true;
        return 0;
    }
    int result = dm_dbms("commit");
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    if (result != 0) {
        run({TM_SAVE_ROLLBACK});
        return TM_FAILURE;
    }
    // Set only once the commit has succeeded, since post_save2 does nothing without it. That step
    // is queued ahead of TM_SAVE_SET_MODE because it depends on the current mode.
    model.save_ended = true;
    run({TM_GIVE_UP_SAVE_CURSOR, TM_POST_SAVE2, TM_SAVE_SET_MODE});
    return TM_CHECK;
}

// Leaves save_ended alone and queues no TM_POST_SAVE2, so a rollback doesn't reset the images and
// unsaved changes still compare as changes.
int rollback()
{
    sm_tm_iset(TM_PROPOSE_STATUS, dm_dbms("rollback"));
    run({TM_GIVE_UP_SAVE_CURSOR, TM_SAVE_SET_MODE});
    return TM_CHECK;
}

int discard_query()
{
    std::string message = tm_msg_text(item(TM_FULL) ? DM_TM_DISCARD_ALL : DM_TM_DISCARD_LATEST);
    // The second button, Cancel, is the default, so pressing Enter by habit doesn't discard
    // anything.
    int reply = sm_message_box(message.c_str(), " ", SM_MB_OKCANCEL | SM_MB_ICONQUESTION | SM_MB_DEFBUTTON2, nullptr);
    // OK or Yes becomes action 1, No 2 and Cancel 3. Zero stands for an unexpected reply and fails
    // the event.
    int action = reply == SM_IDOK || reply == SM_IDYES ? 1 : reply == SM_IDNO ? 2 : reply == SM_IDCANCEL ? 3 : 0;
    if (!action) {
        sm_tm_msg_emsg("tmcommon: discard_query", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    sm_tm_iset(TM_QUERY_ACTION, action);
    return 0;
}

// A message text with the first "%d" or "%ld" in it replaced by the number (a message file is
// outside input: it is never used as a format as such).
std::string with_number(std::string text, long number)
{
    // "%ld" is looked for first, so it is the one replaced when a text holds both marks. "Fetch %d
    // rows?" with 1500 becomes "Fetch 1500 rows?", and a text with no mark gets the number added
    // at its end.
    for (const char *mark : {"%ld", "%d"})
        if (std::size_t at = text.find(mark); at != std::string::npos)
            return text.replace(at, std::strlen(mark), std::to_string(number));
    return text + " " + std::to_string(number);
}

// After the count select of a server view: its count (the table view's count_result) decides
// whether the rows are selected. Nothing to select skips the select; a count above the
// threshold asks first when the warning is on, and No skips it too.
int count_check()
{
    SmTableView *view = tm_find_view_object(text_item(TM_SV_NAME).c_str());
    const char *result = view ? tm_view_tag(view, DM_COUNT_RESULT, 0) : nullptr;
    // Without a count there is nothing to decide on, and the row select goes ahead.
    if (!result)
        return 0;
    long count = std::strtol(result, nullptr, 10);
    std::string text;
    int warning = 0, threshold = 0;
    tm_prop_get_stored(SM_OBJ_TABLE_VIEW, view, DM_COUNT_WARNING, 0, &text, &warning);
    tm_prop_get_stored(SM_OBJ_TABLE_VIEW, view, DM_COUNT_THRESHOLD, 0, &text, &threshold);
    // With the warning on, a threshold of 200 and a count of 500, the user is asked; a count of
    // exactly 200 passes without a question. Only No stops the select.
    if (warning == 1 && count > threshold) {
        std::string question = with_number(tm_msg_text(DM_THRESHOLD_EXCEEDED_MSG), count);
        std::string title = tm_msg_text(DM_THRESHOLD_EXCEEDED_TITLE);
        int reply = sm_message_box(question.c_str(), title.c_str(),
                                   SM_MB_YESNO | SM_MB_ICONWARNING | SM_MB_DEFBUTTON2, nullptr);
        if (reply == SM_IDNO)
            run({TM_GIVE_UP_SEL_CURSOR});
    } else if (count == 0) {
        // The give-up runs before the queued row select, which then finds no cursor name.
        // TM_CLEAR_SEL_COUNT_FLAG still runs, so the flag doesn't stay on.
        run({TM_GIVE_UP_SEL_CURSOR});
    }
    return 0;
}

// The comparison of the current occurrence decides which of delete, update and insert write it.
int write_row(int event)
{
    if (!model.declared)
        model.last_view.clear();
    // Cleared so that the next declare issues its statement again.
    model.declared = false;
    int status = sm_bi_compare();
    // Decides how a changed key is written. If key updates are allowed, TM_UPDATE alone writes the
    // row; if not, TM_DELETE and TM_INSERT both do, and TM_UPDATE skips it.
    bool pkey = sm_tm_update_pkey() != 0;
    bool writes = false;
    int handling = 0, declare = 0, exec = 0;
    switch (event) {
    case TM_DELETE:
        writes = status == BI_DELETED || status == BI_KEY_NULLED || (!pkey && status == BI_KEY_CHANGED);
        handling = DM_DEL_FUNC_NAME, declare = TM_DELETE_DECLARE, exec = TM_DELETE_EXEC;
        break;
    case TM_UPDATE:
        writes = status == BI_UPDATED || (pkey && status == BI_KEY_CHANGED);
        handling = DM_UPD_FUNC_NAME, declare = TM_UPDATE_DECLARE, exec = TM_UPDATE_EXEC;
        break;
    default:
        writes = status == BI_INSERTED || (!pkey && status == BI_KEY_CHANGED);
        handling = DM_INS_FUNC_NAME, declare = TM_INSERT_DECLARE, exec = TM_INSERT_EXEC;
        break;
    }
    if (!writes)
        return 0;
    int handled = sm_tm_handling(handling);
    if (handled != -2)
        return handled;
    run({TM_GET_SAVE_CURSOR, declare, exec});
    return 0;
}

int handle(int event)
{
    switch (event) {
    case TM_SELECT:
    case TM_VIEW: {
        // Reset for every table view, before the server view test, so no count or flag from an
        // earlier select survives.
        sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 0);
        sm_tm_curinfo_store(TM_SV_SEL_COUNT, nullptr, 0);
        if (!own_server_view())
            return 0;
        int handled = sm_tm_handling(DM_SEL_FUNC_NAME);
        if (handled != -2)
            return handled;
        SmTableView *view = tm_find_view_object(text_item(TM_SV_NAME).c_str());
        const char *count = view ? tm_view_tag(view, DM_COUNT_SELECT, 0) : nullptr;
        std::vector<int> events = {TM_GET_SEL_CURSOR, TM_PREPARE_CONTINUE};
        // An optional count pass runs first on the same cursor. Its flag must be cleared before
        // the second TM_SEL_GEN, or that one would generate the count again instead of the rows.
        if (count && (count[0] == 'Y' || count[0] == 'y'))
            events.insert(events.end(), {TM_SET_SEL_COUNT_FLAG, TM_SEL_GEN, TM_SEL_BUILD_PERFORM,
                                         TM_SEL_COUNT_CHECK, TM_CLEAR_SEL_COUNT_FLAG});
        events.insert(events.end(), {TM_SEL_GEN, TM_SEL_BUILD_PERFORM, TM_SEL_CHECK});
        if (item(TM_CONTINUATION) == PV_CONT_NONE)
            events.push_back(TM_GIVE_UP_SEL_CURSOR);
        run_list(events);
        sm_tm_iset(TM_SV_SEL_REQUEST, event);
        return 0;
    }
    case TM_PRE_SAVE:
    case TM_PRE_CLOSE:
        // Opens the bookkeeping for a new save or close, so nothing left from the previous one can
        // trigger an image reset.
        model.save_begun = true;
        model.save_ended = false;
        model.declared = false;
        return 0;
    case TM_POST_SAVE:
    case TM_POST_CLOSE:
        // The first post event settles the save through TM_POST_SAVE1. Later ones find save_begun
        // off and queue only the image reset, provided the save or discard went through.
        if (model.save_begun) {
            model.save_begun = false;
            run({TM_POST_SAVE1});
        } else if (model.save_ended) {
            run({TM_POST_SAVE2});
        }
        return 0;
    case TM_QUERY: return discard_query();
    case TM_DISCARD: model.save_ended = true; return 0;
    case TM_FETCH: case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP:
    case TM_CONTINUE_UP:
        return continuation(event);
    case TM_SAVE_ENDING: {
        int handled = sm_tm_handling(DM_SAVE_FUNC_NAME);
        return handled == -2 ? 0 : handled;
    }
    case TM_DELETE: case TM_UPDATE: case TM_INSERT: return write_row(event);
    case TM_FINISH: run({TM_GIVE_UP_SEL_CURSOR, TM_GIVE_UP_SAVE_CURSOR}); return 0;
    // Validation borrows the save cursor for its own select and gives it up at the end.
    case TM_VAL_LINK: run({TM_GET_SAVE_CURSOR, TM_VAL_GEN, TM_VAL_BUILD_PERFORM, TM_VAL_CHECK, TM_GIVE_UP_SAVE_CURSOR}); return 0;
    case TM_RELEASE: run({TM_GIVE_UP_SEL_CURSOR}); return 0;
    case TM_TEST_ERROR: case TM_TEST_ONE_ROW: case TM_TEST_SOME_ROWS: return sm_tm_dbi_checker(event);
    case TM_NOTE_FAILURE: case TM_NOTE_UNSUPPORTED: sm_tm_failure_message(event, nullptr, nullptr); return 0;
    case TM_GET_SEL_CURSOR: return get_sel_cursor();
    case TM_GIVE_UP_SEL_CURSOR: return give_up(sel_cursor);
    case TM_GET_SAVE_CURSOR: return get_save_cursor();
    case TM_GIVE_UP_SAVE_CURSOR: model.declared = false; return give_up(save_cursor);
    // TM_DELETE_EXEC makes the same test on TM_OCC, pairing 9 with 5 and 10 with 6; the two must
    // stay in step.
    case TM_DELETE_DECLARE: return nsel_declare(item(TM_OCC) < 0 ? 9 : 10);
    case TM_INSERT_DECLARE: return nsel_declare(3);
    case TM_UPDATE_DECLARE: return nsel_declare(4);
    case TM_DELETE_EXEC: return nsel_exec(item(TM_OCC) < 0 ? 5 : 6);
    case TM_INSERT_EXEC: return nsel_exec(7);
    case TM_UPDATE_EXEC: return nsel_exec(8);
    case TM_SEL_GEN: return select_gen();
    case TM_SEL_CHECK: return sel_check();
    case TM_VAL_GEN: {
        if (save_cursor.empty()) {
            sm_tm_msg_emsg("tmcommon: val_gen", DM_TM_MODEL_INTERNAL);
            return TM_FAILURE;
        }
        int result = dm_gen_sql_info(13, save_cursor.c_str());
        if (result != 0) {
            sm_tm_iset(TM_PROPOSE_STATUS, result);
            sm_tm_msg_count_error("tmcommon: val_gen", DM_TM_CANNOT_GEN_SQL, result);
            run({TM_GIVE_UP_SAVE_CURSOR});
            return TM_FAILURE;
        }
        return 0;
    }
    case TM_VAL_CHECK:
        if (item(TM_STATUS) == 0)
            dm_val_relative();
        if (!save_cursor.empty())
            dm_free_sql_info(13);
        return 0;
    case TM_POST_SAVE1:
        // A save cursor still named here means the model had statements to run, so they are
        // committed or rolled back according to TM_STATUS. Without one there is no transaction to
        // end.
        if (!save_cursor.empty())
            run({item(TM_STATUS) == 0 ? TM_SAVE_COMMIT : TM_SAVE_ROLLBACK});
        else if (model.save_ended)
            run({TM_POST_SAVE2});
        return 0;
    case TM_POST_SAVE2: return post_save2();
    case TM_SEL_BUILD_PERFORM: return select_build_perform();
    case TM_VAL_BUILD_PERFORM: {
        if (save_cursor.empty())
            return 0;
        int result = dm_exec_sql(14, save_cursor.c_str());
        if (result == 0)
            result = dm_exec_sql(15, save_cursor.c_str());
        if (result != 0) {
            sm_tm_msg_count_error("tmcommon: val_build_perform", DM_TM_CANNOT_EXEC_SQL, result);
            return TM_FAILURE;
        }
        return TM_CHECK_ONE_ROW;
    }
    case TM_PREPARE_CONTINUE: return prepare_continue();
    case TM_SAVE_COMMIT: return commit();
    case TM_SAVE_ROLLBACK: return rollback();
    case TM_SET_SEL_COUNT_FLAG: sm_tm_curinfo_store(TM_SV_SEL_COUNT, nullptr, 1); return 0;
    case TM_SEL_COUNT_CHECK: return count_check();
    case TM_CLEAR_SEL_COUNT_FLAG: sm_tm_curinfo_store(TM_SV_SEL_COUNT, nullptr, 0); return 0;
    case TM_PRE_SELECT: case TM_POST_SELECT: case TM_PRE_VIEW: case TM_POST_VIEW: case TM_SAVE: case TM_CLOSE:
    case TM_START: case TM_SAVE_BEGIN: case TM_SAVE_SET_MODE:
        return 0;
    default:
        // These tests depend on the numeric order of the event constants: an event added inside
        // one of the ranges is accepted silently, while one outside is answered as unsupported.
        if ((event >= TM_NEW && event <= TM_POST_CLEAR) || (event >= TM_PRE_VAL_LINK && event <= TM_POST_COPY_FOR_VIEW) ||
            (event >= TM_WALK_DELETE && event <= TM_WALK_UPDATE) || event == TM_PRE_RELEASE || event == TM_POST_RELEASE)
            return 0;
        return TM_UNSUPPORTED;
    }
}

} // namespace

void tm_model_reset()
{
    // Restores the starting values, with the default cursor in use and numbering from 0. Only the
    // names are forgotten; no cursor is closed.
    model = ModelState{};
    sel_cursor.clear();
    save_cursor.clear();
}

extern "C" int dm_common_model(int event)
{
    sel_cursor = text_item(TM_SV_SELECT_CURSOR);
    save_cursor = text_item(TM_SAVE_CURSOR);
    // A name may have at most 31 characters. A longer one fails the event before any work, and
    // nothing is stored back.
    if (sel_cursor.size() >= 32 || save_cursor.size() >= 32) {
        sm_tm_msg_emsg("tmcommon: dm_common_model", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    // With no save cursor there is no declared statement to match, so the remembered view is
    // dropped.
    if (save_cursor.empty())
        model.last_view.clear();
    int answer = handle(event);
    // Stored after failures too, because this is how a new name or a cleared one reaches the next
    // event.
    sm_tm_pset(TM_SV_SELECT_CURSOR, sel_cursor.c_str());
    sm_tm_pset(TM_SAVE_CURSOR, save_cursor.c_str());
    return answer;
}
