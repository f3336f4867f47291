// The local data block's entries: loading screens as entries, unloading them, their states
// and handles, lookups by name, and the stack of saved entry lists.
//
// An entry is opened the way a window is (memory-resident images, libraries, the search path)
// but as a hidden system window: display updates are suppressed and the internal-open switch is
// on while it opens, so nothing is shown and no entry processing runs; it is then taken off the
// window stack again, and every window, the current one included, is as before. Unloading puts
// the entry on top for a moment and closes it the same way (no exit processing). The list is
// linked through the screens' `below` links, newest first.
#include "screen/ldb/ldb.h"

#include <cstring>
#include <string>
#include <vector>

#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "screen/display/display_marks.h"
#include "foundation/hooks/pi_hooks.h"
#include "foundation/messages/msg_state.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_fname.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_library.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

SmScreen *ldb_first = nullptr;
int ldb_change_count = 0;

namespace {

constexpr int kScreenKind = KW_KIND_SCREEN;

struct LdbStackNode {
    SmScreen *saved;
    LdbStackNode *next;
};

LdbStackNode *ldb_stack = nullptr;
bool lookup_on = true;
bool registered = false;

SmScreen *nth_entry(int index)
{
    SmScreen *s = ldb_first;
    for (int i = 0; s && i < index; i++)
        s = s->below;
    return s;
}

int block_active() { return ldb_lookup_enabled() ? 1 : 0; }

// The object-id registry lists the entries for names qualified as local-data-block names.
void register_with_ids()
{
    if (registered)
        return;
    registered = true;
    pr_set_ldb_screens(nth_entry);
    pr_set_ldb_active(block_active);
}

// The name with the screen-file extension added (the form the screen file is found under);
// empty when it cannot be made.
std::string file_name_form(const char *name)
{
    if (!name || std::strlen(name) > 256)
        return {};
    char *made = fname_make(name, nullptr, kw_bin_kind_ext(KW_KIND_SCREEN), FN_DEFAULT_EXT);
    std::string result = made ? made : "";
    sm_ffree(made);
    return result;
}

bool entry_named(const SmScreen *entry, const char *name, const std::string &file_form)
{
    if (!entry->name)
        return false;
    return sm_name_cmp(entry->name, name) == 0 ||
           (!file_form.empty() && sm_name_cmp(entry->name, file_form.c_str()) == 0);
}

bool widget_kept(const SmWidget *widget)
{
    if (edit_text_raw(widget->head.ext, NAMED))
        return true;
    for (const ExtRecord *e = widget->head.ext; e; e = e->next)
        if (e->type == EXT_GROUP_MEMBER)
            return true;
    return false;
}

// Whether a screen designed as a plain screen has anything an entry can offer: a named widget
// or a group member.
bool has_entry_fields(SmScreen *screen)
{
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (element && element->widget && widget_kept(element->widget))
            return true;
    }
    return false;
}

} // namespace

void ldb_widget_renamed(SmWidget *widget)
{
    if (!widget)
        return;
    widget->ldb_binding[0] = widget->ldb_binding[1] = 0;
    if (widget->head.owner && (widget->head.owner->flags & SCR_LDB))
        ++ldb_change_count;
}

namespace {

// A screen designed as a plain screen keeps only what an entry offers: named widgets and group
// members, each with only the edits the block uses (first record of each key, in a fixed
// order). False when nothing is left.
bool prune_for_block(SmScreen *screen)
{
    if (!has_entry_fields(screen))
        return false;
    std::vector<SmWidget *> gone, kept;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element))
            continue;
        (widget_kept(element->widget) ? kept : gone).push_back(element->widget);
    }
    for (SmWidget *widget : gone)
        widget_remove(widget);
    static const int kBlockEdits[] = {SDATETIME, CURRED, NULLFLD, EDITMASK, FTYPE, 51,
                                      MEMO1, MEMO1 + 1, MEMO1 + 2, MEMO1 + 3, MEMO1 + 4,
                                      MEMO1 + 5, MEMO1 + 6, MEMO1 + 7, MEMO1 + 8, NAMED};
    for (SmWidget *widget : kept) {
        std::vector<unsigned char> run;
        for (int key : kBlockEdits) {
            const unsigned char *record = edit_find_raw(widget->head.ext, key);
            if (!record && key == SDATETIME)
                record = edit_find_raw(widget->head.ext, UDATETIME);
            if (record)
                run.insert(run.end(), record, record + record[0]);
        }
        run.push_back(0);
        edit_list_attach(widget, run.data(), static_cast<long>(run.size()));
    }
    screen_refresh_tables(screen);
    return screen->element_count > 0;
}

void link_entry(SmScreen *screen, const char *name, bool active)
{
    register_with_ids();
    if (name) {
        char *copy = sm_strdup(name);
        if (copy) {
            sm_ffree(screen->name);
            screen->name = copy;
        }
    }
    screen->flags |= SCR_LDB;
    if (active)
        screen->flags |= SCR_LDB_ACTIVE;
    else
        screen->flags &= ~SCR_LDB_ACTIVE;
    screen->above = nullptr;
    screen->below = ldb_first;
    ldb_first = screen;
    ++ldb_change_count;
    screen->window_id = pr_obj_id(0, screen);
}

// What opening or closing a hidden window must leave as it was: the current screen, the
// emphasis of the current and the top window, and the display switch, which is held on
// meanwhile.
// Entries being loaded (opened hidden) just now.
int loading_depth = 0;

struct HiddenWindowScope {
    SmScreen *current = sm_cur_screen;
    SmScreen *top = sm_top_window;
    std::uint32_t current_active = active_bit(sm_cur_screen);
    std::uint32_t top_active = active_bit(sm_top_window);
    int display = manager_display_suppress(1);
    // Nobody sees this opening: a message box its processing raises takes its default button.
    int interaction = msg_set_no_interaction(1);
    static std::uint32_t active_bit(const SmScreen *screen) { return screen ? screen->flags & SCR_ACTIVE : 0; }
    ~HiddenWindowScope()
    {
        msg_set_no_interaction(interaction);
        manager_display_suppress(display);
        if (top)
            top->flags = (top->flags & ~SCR_ACTIVE) | top_active;
        if (current)
            current->flags = (current->flags & ~SCR_ACTIVE) | current_active;
        sm_cur_screen = current;
    }
};

// Frees an entry as a window is closed: on top of the stack for a moment, closed with display
// suppressed; as a system window it runs no exit processing.
void close_hidden(SmScreen *entry)
{
    HiddenWindowScope scope;
    // A memory-resident screen of the same name must not keep this pruned record for its next
    // opening as a window.
    sm_ffree(entry->name);
    entry->name = nullptr;
    entry->flags |= SCR_SYSTEM_WINDOW;
    entry->flags &= ~SCR_MENU_WINDOW; // closing a menu window would count a submenu closed
    manager_window_push(entry);
    manager_close_top_window(1);
    if (scope.current == entry) { // never left pointing at the freed record
        scope.current = sm_top_window;
        scope.current_active = HiddenWindowScope::active_bit(sm_top_window);
    }
}

// Opens a screen by `open` (an opening at row 0, column 0 over whatever is open) as a hidden
// system window and takes it off the stack again; null when it could not be opened.
template <typename Open>
SmScreen *open_hidden(Open open)
{
    SmScreen *opened = nullptr;
    int result = -1;
    struct Loading {
        Loading() { loading_depth++; }
        ~Loading() { loading_depth--; }
    } loading;
    {
        HiddenWindowScope scope;
        bool internal = manager_window_internal_open(true);
        result = open();
        manager_window_internal_open(internal);
        opened = sm_top_window != scope.top ? sm_top_window : nullptr;
        if (!opened)
            return nullptr;
        manager_window_pop(opened);
        // Opened on an empty stack it was the base form for a moment.
        opened->flags &= ~(SCR_BASE_FORM | SCR_ACTIVE);
        // Its opening took the marks of the cells it covered (a window's clear would have
        // blanked them); what lies below is drawn there again, as after a closing.
        if (!pi_control_installed())
            display_mark_window_rect(opened);
    }
    if (result != 0) {
        close_hidden(opened);
        return nullptr;
    }
    return opened;
}

// Registers an opened screen as an entry; -1 when it offers no fields (it is then freed).
int register_entry(SmScreen *screen, const char *name, bool active)
{
    if (!screen)
        return -1;
    if (!(screen->flags & SCR_LDB) && !prune_for_block(screen)) {
        close_hidden(screen);
        return -1;
    }
    link_entry(screen, name, active);
    return screen->window_id;
}

void unlink_entry(SmScreen *entry)
{
    for (SmScreen **link = &ldb_first; *link; link = &(*link)->below) {
        if (*link == entry) {
            *link = entry->below;
            entry->below = nullptr;
            ++ldb_change_count;
            return;
        }
    }
}

void unload_entry(SmScreen *entry)
{
    unlink_entry(entry);
    close_hidden(entry);
}

void unload_all()
{
    while (ldb_first)
        unload_entry(ldb_first);
}

// Names of a setup list ("a|b;c" in each of its strings).
std::vector<std::string> names_of(const char *list)
{
    std::vector<std::string> names;
    for (const char *s = list; s && *s; s += std::strlen(s) + 1) {
        std::string current;
        for (const char *p = s;; ++p) {
            if (*p == '|' || *p == ';' || *p == '\0') {
                if (!current.empty())
                    names.push_back(current);
                current.clear();
                if (!*p)
                    break;
            } else if (*p != ' ' || !current.empty()) {
                current += *p;
            }
        }
    }
    return names;
}

// Every screen of a library becomes an active entry; -1 when it cannot be opened.
int load_library(const char *name)
{
    int number = manager_l_open(name);
    if (number <= 0)
        return -1;
    KLIB *library = kw_lib_by_number(number);
    KEITER *members = library ? kw_eiter_new(library, kScreenKind) : nullptr;
    if (!members) {
        manager_l_close(number);
        return -1;
    }
    std::vector<std::string> member_names;
    while (LibMember *member = kw_eiter_next(members))
        if (member->name)
            member_names.emplace_back(member->name);
    kw_eiter_free(members);
    for (const std::string &member : member_names) {
        SmScreen *screen = open_hidden([&] { return manager_l_window(number, member.c_str(), 0, 0); });
        if (!screen)
            break; // the first member that cannot be opened ends the library
        register_entry(screen, member.c_str(), true);
    }
    manager_l_close(number);
    return 0;
}

int state_bit(int state)
{
    if (state == LDB_ACTIVE)
        return static_cast<int>(SCR_LDB_ACTIVE);
    return state == LDB_READ_ONLY ? static_cast<int>(SCR_LDB_READ_ONLY) : 0;
}

int state_get(SmScreen *entry, int state)
{
    int bit = state_bit(state);
    if (!entry || !bit)
        return -1;
    return (entry->flags & static_cast<std::uint32_t>(bit)) ? 1 : 0;
}

int state_set(SmScreen *entry, int state, int value)
{
    int bit = state_bit(state);
    if (!entry || !bit)
        return -1;
    auto mask = static_cast<std::uint32_t>(bit);
    bool now = entry->flags & mask;
    if (now == (value != 0))
        return 1;
    entry->flags ^= mask;
    if (state == LDB_ACTIVE)
        ++ldb_change_count;
    return 0;
}

int next_with_state(SmScreen *from, bool active)
{
    for (SmScreen *s = from; s; s = s->below)
        if (ldb_is_active(s) == active)
            return s->window_id;
    return -1;
}

} // namespace

bool ldb_lookup_enabled() { return lookup_on && ldb_first; }

bool ldb_loading() { return loading_depth > 0; }

bool ldb_is_active(const SmScreen *entry) { return entry && (entry->flags & SCR_LDB_ACTIVE); }

int ldb_handle_of(SmScreen *entry) { return entry ? entry->window_id : -1; }

SmScreen *ldb_entry_of_handle(int handle)
{
    if (handle <= 0)
        return nullptr;
    for (SmScreen *s = ldb_first; s; s = s->below)
        if (s->window_id == handle)
            return s;
    return nullptr;
}

SmScreen *ldb_entry_of_name(const char *name)
{
    if (!name)
        return nullptr;
    std::string file_form = file_name_form(name);
    for (SmScreen *s = ldb_first; s; s = s->below)
        if (entry_named(s, name, file_form))
            return s;
    return nullptr;
}

extern "C" {

int sm_ldb_load(const char *name)
{
    if (!name || !*name)
        name = "ldb";
    std::string kept_name = name; // the caller's text may live in a buffer the opening reuses
    return register_entry(open_hidden([&] { return manager_r_window(kept_name.c_str(), 0, 0); }),
                          kept_name.c_str(), false);
}

int sm_ldb_init(void)
{
    unload_all();
    rules_tell_debugger(2, 5, nullptr);
    // A screen that cannot be read at start-up must not stop the program with a message.
    int kept_nomsg = sm_inquire(I_NOMSG);
    sm_iset(I_NOMSG, 1);
    int kept_interaction = msg_set_no_interaction(1);
    for (const std::string &library : names_of(sm_soption_value(SO_LDBLIBNAME)))
        load_library(library.c_str());
    for (const std::string &screen : names_of(sm_soption_value(SO_LDBNAME))) {
        int handle = sm_ldb_load(screen.c_str());
        if (handle > 0)
            state_set(ldb_entry_of_handle(handle), LDB_ACTIVE, 1);
    }
    msg_set_no_interaction(kept_interaction);
    sm_iset(I_NOMSG, kept_nomsg);
    return 0;
}

int sm_ldb_unload(const char *name)
{
    SmScreen *entry = ldb_entry_of_name(name);
    if (!entry)
        return -1;
    unload_entry(entry);
    return 0;
}

int sm_ldb_h_unload(int handle)
{
    SmScreen *entry = ldb_entry_of_handle(handle);
    if (!entry)
        return -1;
    unload_entry(entry);
    return 0;
}

int sm_ldb_state_get(const char *name, int state) { return state_get(ldb_entry_of_name(name), state); }
int sm_ldb_h_state_get(int handle, int state) { return state_get(ldb_entry_of_handle(handle), state); }
int sm_ldb_state_set(const char *name, int state, int value)
{
    return state_set(ldb_entry_of_name(name), state, value);
}
int sm_ldb_h_state_set(int handle, int state, int value)
{
    return state_set(ldb_entry_of_handle(handle), state, value);
}

int sm_ldb_is_loaded(const char *name) { return ldb_entry_of_name(name) ? 1 : 0; }

int sm_ldb_handle(const char *name) { return ldb_handle_of(ldb_entry_of_name(name)); }

int sm_ldb_next_handle(int handle)
{
    SmScreen *entry = ldb_entry_of_handle(handle);
    if (!entry)
        return -2;
    std::string name = entry->name ? entry->name : "";
    std::string file_form = file_name_form(name.c_str());
    for (SmScreen *s = entry->below; s; s = s->below)
        if (entry_named(s, name.c_str(), file_form))
            return s->window_id;
    return -1;
}

char *sm_ldb_name(int handle)
{
    SmScreen *entry = ldb_entry_of_handle(handle);
    return entry ? entry->name : nullptr;
}

int sm_ldb_get_active(void) { return next_with_state(ldb_first, true); }
int sm_ldb_get_inactive(void) { return next_with_state(ldb_first, false); }

int sm_ldb_get_next_active(int handle)
{
    SmScreen *entry = ldb_entry_of_handle(handle);
    return entry ? next_with_state(entry->below, true) : -2;
}

int sm_ldb_get_next_inactive(int handle)
{
    SmScreen *entry = ldb_entry_of_handle(handle);
    return entry ? next_with_state(entry->below, false) : -2;
}

int sm_ldb_push(void)
{
    if (!ldb_first)
        return -1;
    auto *node = static_cast<LdbStackNode *>(sm_fmalloc(sizeof(LdbStackNode)));
    if (!node) {
        sm_ferr_reset(SM_MALLOC, nullptr);
        return -2;
    }
    node->saved = ldb_first;
    node->next = ldb_stack;
    ldb_stack = node;
    ldb_first = nullptr;
    ++ldb_change_count;
    return 0;
}

int sm_ldb_pop(void)
{
    unload_all();
    if (!ldb_stack)
        return -1;
    LdbStackNode *node = ldb_stack;
    ldb_stack = node->next;
    ldb_first = node->saved;
    sm_ffree(node);
    ++ldb_change_count;
    return 0;
}

int sm_dd_able(int on)
{
    int was = lookup_on ? 1 : 0;
    lookup_on = on != 0;
    return was;
}

} // extern "C"
