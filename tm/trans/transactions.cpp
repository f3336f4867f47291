// The list of started transactions and the current one, the records of their table views, the
// transaction model, the mode store and the switches kept beside them.
#include "tm/trans/tm_trans.h"

#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "tm/props/tm_props.h"
#include "tm/sqlgen/tm_sqlgen.h"
#include "vnt/sm_calc.h"
#include "vnt/sm_install.h"

namespace {

// Keeps started transactions in a linked list, each owning a list of table view records, and one
// pointer to the current transaction on which most functions here work. sm_tm_get_transaction
// starts or finds a transaction but does not make it current; tm_set_current_transaction does
// that. get_tv then adds view records on demand and ties each to its screen object through an
// extension, which tm_view_rec_of follows back. Teardown runs the other way: tm_free_transaction
// releases the view records, unlinks the transaction and clears the current pointer.
TmTransaction *first_transaction = nullptr;
TmTransaction *current_transaction = nullptr;
int update_pkey = 0;

// The extension on a table-view object that points to its record.
struct TmViewExt {
    // Must stay the first member, because the extension functions hand out a pointer to this part
    // and it is cast to the whole structure.
    ExtRecord ext;
    TmTableViewRec *rec;
    TmTableViewRec *server_view;
};

// A name of up to 31 characters, or empty.
std::string short_name(const char *text)
{
    // An overlong name becomes empty instead of being cut, so it cannot match a different, shorter
    // name by accident.
    if (!text || std::strlen(text) > DM_NAME_MAX)
        return "";
    return text;
}

// The caller must already have taken the record out of its transaction's list, since nothing here
// repairs the links.
void free_rec(TmTableViewRec *rec)
{
    tm_sql_info_free(rec->sql_info);
    // The cursor is closed only if it is still known under that name, so no close command is sent
    // for one that has gone.
    if (!rec->select_cursor.empty() && dm_is_cursor(rec->select_cursor.c_str())) {
        std::string close = "WITH CURSOR " + rec->select_cursor + " CLOSE CURSOR";
        dm_dbms(close.c_str());
    }
    if (rec->view) {
        tm_prop_cache_forget(rec->view);
        auto *ext = reinterpret_cast<TmViewExt *>(ext_find(rec->view->head.ext, TM_VIEW_EXT));
        // Another transaction's get_tv may have replaced the extension on the same view object.
        // Removing it without this test would cut the link to that newer record.
        if (ext && ext->rec == rec)
            ext_unlink(&rec->view->head.ext, TM_VIEW_EXT, true);
    }
    tm_view_rec_contents_free(rec);
    delete rec;
}

} // namespace

TmTransaction *tm_current_transaction() { return current_transaction; }
void tm_set_current_transaction(TmTransaction *transaction) { current_transaction = transaction; }
TmTransaction *tm_first_transaction() { return first_transaction; }

// The list head is passed by reference and ends as null, so a freed list can be freed again or
// refilled.
void tm_column_list_free(TmColumn *&list)
{
    while (list) {
        TmColumn *next = list->next;
        delete list;
        list = next;
    }
}

// Clears what describes the database table but keeps the record, its names and its place in the
// list, so it can be filled again.
void tm_view_rec_contents_free(TmTableViewRec *rec)
{
    rec->has_table = false;
    rec->table.clear();
    for (TmColumn **list : {&rec->select_list, &rec->insert_list, &rec->update_list, &rec->delete_list,
                            &rec->key_list})
        tm_column_list_free(*list);
    rec->column_flags = 0;
}

TmTableViewRec *tm_find_view(const char *name)
{
    TmTransaction *t = current_transaction;
    if (!t || !name)
        return nullptr;
    for (TmTableViewRec *rec = t->views; rec; rec = rec->next)
        if (rec->name == name)
            return rec;
    return nullptr;
}

// Does not look at the current transaction: the answer is the record that get_tv attached last,
// which may belong to another transaction.
TmTableViewRec *tm_view_rec_of(SmTableView *view)
{
    auto *ext = view ? reinterpret_cast<TmViewExt *>(ext_find(view->head.ext, TM_VIEW_EXT)) : nullptr;
    return ext ? ext->rec : nullptr;
}

TmTableViewRec *get_tv(const char *name)
{
    TmTransaction *t = current_transaction;
    if (!t || !name || !*name)
        return nullptr;
    // Looking up first keeps names unique within a transaction and makes repeated calls return the
    // same record.
    if (TmTableViewRec *rec = tm_find_view(name))
        return rec;
    auto *rec = new (std::nothrow) TmTableViewRec;
    if (!rec) {
        sm_tm_command_emsgset("tmsubs: get_tv", DM_TM_ERR_MALLOC);
        return nullptr;
    }
    rec->name = short_name(name);
    rec->transaction = t;
    // A name with no object on the transaction's screen still gets a record; it has a null view
    // and takes the transaction's model.
    rec->view = tm_find_view_object(name, t->screen);
    const char *model = rec->view ? tm_view_tag(rec->view, DM_TRAN_MODEL, 0) : nullptr;
    // A model tag on the view wins over the transaction's model. That model is copied now, so
    // sm_tm_get_model has to run before the first record is made, and later changes do not reach
    // existing records.
    rec->model_name = model ? short_name(model) : t->model;
    const char *hook = rec->view ? tm_view_tag(rec->view, DM_HOOK_FN, 0) : nullptr;
    rec->hook_name = short_name(hook);
    rec->model_fn = rec->model_name.empty() ? nullptr : sm_c_function_of(rec->model_name.c_str());
    rec->hook_fn = rec->hook_name.empty() ? nullptr : sm_c_function_of(rec->hook_name.c_str());
    if (rec->view) {
        // A view object carries one such extension, so an older one goes before the new one is
        // pushed.
        ext_unlink(&rec->view->head.ext, TM_VIEW_EXT, true);
        auto *ext = reinterpret_cast<TmViewExt *>(ext_new(TM_VIEW_EXT, sizeof(TmViewExt)));
        if (ext) {
            ext->rec = rec;
            // Read before the assignment below, so it is null for the record that itself becomes
            // the server view being built.
            ext->server_view = t->building_sv;
            ext_push(&rec->view->head.ext, &ext->ext);
        }
    }
    if (!t->building_sv)
        t->building_sv = rec;
    // Appending at the tail keeps the list in order of creation, the order in which the views are
    // later walked.
    TmTableViewRec **tail = &t->views;
    while (*tail)
        tail = &(*tail)->next;
    *tail = rec;
    return rec;
}

// Goes through get_tv, so asking for a link's parent creates the parent's record if it is missing.
TmTableViewRec *tm_view_of_link(SmWidget *link)
{
    const char *parent = tm_link_tag(link, DM_PTABLE, 0);
    return parent ? get_tv(parent) : nullptr;
}

SmWidget *sm_tm_set_cur_link(SmWidget *link)
{
    TmTransaction *t = current_transaction;
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec || !link)
        return nullptr;
    rec->link = link;
    rec->parent = tm_view_of_link(link);
    // The flag is a comparison result: 0 means a server link, in any letter case, and nonzero
    // another type. With no type tag an error is reported, but the link and parent set above
    // remain, the flag keeps its old value and the link is returned.
    if (const char *type = tm_link_tag(link, DM_LTYPE, 0))
        rec->server_link_flag = strcasecmp(type, "srv");
    else
        sm_tm_msg_error("tmsubs: sm_tm_set_cur_link", DM_TM_BAD_LINK);
    return link;
}

int tm_screen_has_transaction(SmScreen *screen)
{
    if (!screen)
        return 0;
    for (TmTransaction *t = first_transaction; t; t = t->next)
        if (t->screen == screen)
            return 1;
    return 0;
}

TmTransaction *sm_tm_find_transaction(const char *name)
{
    if (!name || !*name) {
        sm_tm_msg_error("tmsubs: sm_tm_find_transaction", DM_NO_NAME);
        return nullptr;
    }
    for (TmTransaction *t = first_transaction; t; t = t->next)
        if (t->name == name)
            return t;
    return nullptr;
}

// Splits the text at blanks and tabs into a name and a root: "  t1  orders " gives "t1" and
// "orders". A missing root is taken from the screen. The checks come before any change, so a
// refused call leaves existing transactions as they were.
TmTransaction *sm_tm_get_transaction(const char *text)
{
    const char *caller = "tmsubs: sm_tm_get_transaction";
    const char *p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    while (*p && *p != ' ' && *p != '\t')
        p++;
    std::string name(start, p);
    if (name.empty() || name.size() > DM_NAME_MAX) {
        sm_tm_msg_emsg(caller, DM_TM_NO_TRANSACTION);
        return nullptr;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    std::string root = *p ? std::string(p) : tm_find_root();
    // Only trailing blanks need trimming, because the loop above has already skipped those before
    // the root.
    while (!root.empty() && (root.back() == ' ' || root.back() == '\t'))
        root.pop_back();
    if (root.size() > DM_NAME_MAX) {
        sm_tm_msg_emsg(caller, DM_TM_FLD_NAM_LEN);
        return nullptr;
    }
    if (root.empty() || !tm_find_view_object(root.c_str())) {
        sm_tm_msg_emsg(caller, DM_TM_NO_ROOT);
        return nullptr;
    }
    for (TmTransaction *t = first_transaction; t; t = t->next)
        if (t->name == name) {
            // Starting a known name again changes only its root; its screen, view records and
            // status stay.
            t->root = root;
            return t;
        }
    auto *t = new (std::nothrow) TmTransaction;
    if (!t) {
        sm_tm_msg_emsg(caller, SM_MALLOC);
        return nullptr;
    }
    t->name = name;
    t->root = root;
    t->screen = sm_cur_screen;
    t->next = first_transaction;
    first_transaction = t;
    return t;
}

int sm_tm_rm_tvlist(void)
{
    TmTransaction *t = current_transaction;
    if (!t)
        return 0;
    // Each record leaves the list before it is freed, so the head does not point to released
    // memory.
    while (TmTableViewRec *rec = t->views) {
        t->views = rec->next;
        free_rec(rec);
    }
    // Both pointers refer to records just freed and would dangle if they were kept.
    t->current = nullptr;
    t->building_sv = nullptr;
    return 0;
}

// Hands the final status, message and text to the caller first, since they vanish with the
// transaction. Any of the three pointers may be null.
void tm_free_transaction(int *status, int *message, std::string *text)
{
    TmTransaction *t = current_transaction;
    if (!t)
        return;
    if (status)
        *status = t->status;
    if (message)
        *message = t->msg;
    if (text)
        *text = t->msg_text;
    // Must run while the transaction is still current, because it empties the list of the current
    // one.
    sm_tm_rm_tvlist();
    // Walking the address of each link lets the first entry be removed like any other.
    for (TmTransaction **at = &first_transaction; *at; at = &(*at)->next)
        if (*at == t) {
            *at = t->next;
            break;
        }
    delete t;
    current_transaction = nullptr;
}

void tm_transactions_reset()
{
    while (first_transaction) {
        // tm_free_transaction works on the current transaction, so the head is made current each
        // time; its removal there is what ends the loop.
        current_transaction = first_transaction;
        tm_free_transaction(nullptr, nullptr, nullptr);
    }
    current_transaction = nullptr;
    update_pkey = 0;
}

int sm_tm_get_model()
{
    TmTransaction *t = current_transaction;
    SmScreen *screen = t && t->screen ? t->screen : sm_cur_screen;
    std::string model;
    // A tag on the screen settles the choice even if its name is too long. The model is then empty
    // and the call fails without trying the engine's model.
    if (screen && tm_tag_count(screen->head.ext, DM_TRAN_MODEL) > 0) {
        model = short_name(tm_tag_get(screen->head.ext, DM_TRAN_MODEL, 0));
    } else {
        DmEngine *engine = dm_current_engine();
        const char *name = engine ? dm_model_name(engine->name) : nullptr;
        model = short_name(name);
    }
    // Stored before the test for empty, so a failed call also clears the transaction's earlier
    // model.
    if (t)
        t->model = model;
    if (model.empty()) {
        sm_tm_command_errset("tmsubs: sm_tm_get_model", DM_TM_ERR_GENERAL);
        return -1;
    }
    return 0;
}

// Stores the mode without applying styles or checking its range; sm_tm_set_mode does both around
// this call.
int sm_tm_set_mode_defer(int mode)
{
    if (!current_transaction) {
        sm_tm_command_errset("tmsubs: sm_tm_set_mode_defer", DM_TM_ERR_NO_TRANSACTION);
        return -6;
    }
    current_transaction->mode = mode;
    return 0;
}

// Saves (-1), restores (-2) or sets (0 to 2) the before-image state of the current view. A saved
// value of -1 means nothing is saved, so a second save or an unmatched restore is refused with -1.
int tm_view_bi_state(int what)
{
    TmTransaction *t = current_transaction;
    TmTableViewRec *rec = t ? t->current : nullptr;
    if (!rec)
        return 0;
    switch (what) {
    case -1:
        if (rec->saved_bi_state != -1)
            return -1;
        rec->saved_bi_state = rec->bi_state;
        rec->bi_state = 1;
        return 0;
    case -2:
        if (rec->saved_bi_state == -1)
            return -1;
        rec->bi_state = rec->saved_bi_state;
        rec->saved_bi_state = -1;
        return 0;
    case 0: case 1: case 2:
        rec->bi_state = what;
        // While a state is saved, a new one replaces the saved one too, or the restore would undo
        // it. From 2, a save gives state 1 with 2 saved, setting 0 makes both 0, and the restore
        // leaves 0.
        if (rec->saved_bi_state != -1)
            rec->saved_bi_state = what;
        return 0;
    default: return -1;
    }
}

// Styles come with their own work; until then applying a mode's styles changes nothing.


extern "C" {

int sm_tm_set_mode(int mode)
{
    if (mode < 0 || mode > 4) {
        sm_tm_command_errset("tmsubs: sm_tm_set_mode", DM_TM_ERR_MODE);
        return -7;
    }
    // A new transaction starts with mode 5, outside the accepted range, so its first valid mode is
    // not skipped here and gets its styles.
    if (current_transaction && current_transaction->mode == mode)
        return 0;
    if (int result = sm_tm_set_mode_defer(mode))
        return result;
    return sm_tm_modalities_check(tm_apply_mode_styles(mode));
}

// The 0 given without a transaction is also a valid mode, so callers that must tell them apart
// have to test for a transaction.
int tm_current_mode(void) { return current_transaction ? current_transaction->mode : 0; }

int sm_tm_update_pkey(void) { return update_pkey; }

// Values other than 0 and 1 change nothing, so passing -1, for example, just reads the switch.
int tm_set_update_pkey(int on)
{
    if (on == 0 || on == 1)
        update_pkey = on;
    return update_pkey;
}

// Carries an occurrence of a field over to its table view's record, but only when bit 0x80 of
// flags is set; fields outside the transaction's views are ignored.
int dm_set_ptocc(int field, int, int occurrence, int flags)
{
    TmTransaction *t = current_transaction;
    if (!(flags & 0x80) || !t || !t->screen)
        return 0;
    SmWidget *widget = screen_widget_of_field(t->screen, field);
    SmTableView *view = tm_member_view(widget);
    TmTableViewRec *rec = nullptr;
    for (TmTableViewRec *r = t->views; r; r = r->next)
        if (view && r->view == view)
            rec = r;
    if (!rec)
        return 0;
    SmElement *element = widget->first;
    // A wrapped element counts as a single occurrence, so its view is put on 1 whatever occurrence
    // was passed.
    int occ = element && attrs_wrapped(element->bits) ? 1 : occurrence;
    for (TmTableViewRec *r = t->views; r; r = r->next)
        if (r == rec || (rec->server_view && r->server_view == rec->server_view))
            r->current_occurrence = occ;
    return 0;
}

} // extern "C"
