// Single before-image values for scripts, the API and the database manager's @BI values, and
// the notifications through which the screen manager reports field writes, typing and moved
// occurrences to the before-images.
#include "tm/images/tm_images.h"

#include <cctype>
#include <cstring>

#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/objects/obj_model.h"
#include "tm/commands/tm_commands.h"
#include "tm/lists/tm_lists.h"
#include "tm/props/tm_props.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_field.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_tm_export.h"

namespace {

int old_context = 0;
std::string hook_value; // the text the database manager's slot hands out

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        at++;
    return text.substr(at);
}

// A value for a caller of the C functions: a scratch buffer holds at most 255 characters, so a
// longer value is cut there explicitly (tm_bi_lookup gives it whole).
const char *scratch(const std::string &text)
{
    char *out = sm_scratch_buf();
    std::size_t length = std::min<std::size_t>(text.size(), 255);
    std::memcpy(out, text.data(), length);
    out[length] = 0;
    return out;
}

std::string field_name(int field)
{
    SmWidget *w = sm_cur_screen && field > 0 ? screen_widget_of_field(sm_cur_screen, field) : nullptr;
    std::string widget = w ? tm_widget_name(w) : "";
    return widget.empty() ? "#" + std::to_string(field) : widget;
}

} // namespace

namespace {

// The record a widget's values are looked up in when no table view is named: while a select
// runs, a member of the table view being selected has none (its rows are being replaced) and
// any other widget is read in that table view's parent; while a command runs (or in the old
// context) the current table view's record; otherwise the record of the widget's own table
// view.
TmTableViewRec *tm_bi_context_view(SmWidget *widget)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *current = t ? t->current : nullptr;
    const TmCommandState &command = tm_command_state();
    if (command.select_in_progress && widget) {
        if (current && current->view && tm_member_view(widget) == current->view)
            return nullptr;
        return current ? current->parent : nullptr;
    }
    if (old_context || command.in_progress)
        return current;
    SmTableView *member = tm_member_view(widget);
    return member ? tm_view_rec_of(member) : nullptr;
}

// The transaction and screen current when a lookup started, made current again when it ends.
class LookupScope {
public:
    LookupScope() : transaction_(tm_current_transaction()), screen_(sm_cur_screen) {}
    ~LookupScope()
    {
        tm_set_current_transaction(transaction_);
        sm_cur_screen = screen_;
    }
    LookupScope(const LookupScope &) = delete;
    LookupScope &operator=(const LookupScope &) = delete;

private:
    TmTransaction *transaction_;
    SmScreen *screen_;
};

} // namespace

std::optional<std::string> tm_bi_lookup(const std::string &field, int occurrence, const std::string &view)
{
    LookupScope scope;
    std::string name = trimmed(field);
    int number = tm_field_number(name.c_str());
    SmWidget *widget = number > 0 && sm_cur_screen ? screen_widget_of_field(sm_cur_screen, number) : nullptr;
    SmTableView *object = nullptr;
    TmTableViewRec *rec = nullptr;
    if (!view.empty()) {
        object = tm_find_view_object(view.c_str());
        rec = object ? tm_view_rec_of(object) : nullptr;
    } else {
        rec = tm_bi_context_view(widget);
    }
    // The record is read in its own transaction, on that transaction's screen, where the
    // widget must lie.
    if (!old_context && rec && rec->transaction) {
        tm_set_current_transaction(rec->transaction);
        if (rec->transaction->screen)
            sm_cur_screen = rec->transaction->screen;
    }
    bool on_screen = widget && widget->head.owner == sm_cur_screen;
    if (!old_context && !on_screen) {
        rec = nullptr;
    } else if (widget) {
        name = tm_widget_name(widget);
    }
    bool none = false;
    if (rec) {
        object = rec->view;
        TmBeforeImage *image = occurrence > 0 ? tm_live_image(rec, occurrence)
                                              : occurrence < 0 ? tm_dead_image(rec, -occurrence) : nullptr;
        if (image && image->complete) {
            for (auto [list, values] : {std::pair{rec->key_list, &image->keys}, std::pair{rec->select_list, &image->values}}) {
                std::size_t n = 0;
                for (TmColumn *c = list; c; c = c->next) {
                    if (!(c->flags & TM_COL_FIELD) || tm_field_number(c->value.c_str()) <= 0)
                        continue;
                    std::size_t at = n++;
                    if (c->value == name && at < values->size())
                        return (*values)[at];
                }
            }
        }
        for (TmColumn *list : {rec->key_list, rec->insert_list})
            for (TmColumn *c = list; c; c = c->next)
                if ((c->flags & TM_COL_RELATION) && (c->flags & TM_COL_FIELD) && c->value == name) {
                    if (c->value_kind != 0)
                        return c->captured;
                    none = true;
                    break;
                }
    }
    if (none)
        return std::nullopt;
    if (object && widget && tm_member_view(widget) == object)
        return std::nullopt;
    return std::string();
}

std::string tm_bi_value(const std::string &field, int occurrence)
{
    if (!tm_current_transaction() || occurrence <= 0)
        return "";
    std::optional<std::string> value = tm_bi_lookup(field, occurrence, "");
    if (value)
        return *value;
    return tm_field_text(trimmed(field), occurrence);
}

std::string tm_bi_deleted_value(const std::string &field, int occurrence)
{
    if (!tm_current_transaction() || occurrence == 0)
        return "";
    // Deleted row n is named n or -n alike.
    std::optional<std::string> value = tm_bi_lookup(field, occurrence < 0 ? occurrence : -occurrence, "");
    return value ? *value : "";
}

namespace {

// The database manager's four value hooks; the text stays valid until the next call.
const char *hand_out(std::string value)
{
    hook_value = std::move(value);
    return hook_value.c_str();
}
const char *by_name(const char *field, int occurrence) { return hand_out(tm_bi_value(field ? field : "", occurrence)); }
const char *deleted_by_name(const char *field, int occurrence)
{
    return hand_out(tm_bi_deleted_value(field ? field : "", occurrence));
}

} // namespace

const char *tm_bi_value_by_number(int field, int occurrence)
{
    return hand_out(tm_bi_value(field_name(field), occurrence));
}

const char *tm_bi_deleted_value_by_number(int field, int occurrence)
{
    return hand_out(tm_bi_deleted_value(field_name(field), occurrence));
}

std::string tm_bi_value_in_view(int field, int occurrence, TmTableViewRec *rec)
{
    TmTransaction *t = tm_current_transaction();
    TmTableViewRec *previous = t ? t->current : nullptr;
    TmCommandState &command = tm_command_state();
    bool selecting = command.select_in_progress;
    if (t && rec)
        t->current = rec;
    command.select_in_progress = false;
    std::optional<std::string> value = tm_bi_lookup(field_name(field), occurrence, "");
    command.select_in_progress = selecting;
    if (t)
        t->current = previous;
    if (value)
        return *value;
    const char *text = sm_o_fptr(field, occurrence > 0 ? occurrence : 1);
    return text ? text : "";
}

void tm_install_hooks()
{
    // The script functions of the export and the before-image values: one table of 21.
    tm_export_install();
    tm_install_notify_hooks();
    const DmBiValueHooks hooks = {by_name, tm_bi_value_by_number, deleted_by_name, tm_bi_deleted_value_by_number};
    dm_set_bi_value_hooks(&hooks);
}

extern "C" {

const char *sm_i_get_tv_bi_data(const char *name, int occurrence, const char *view)
{
    if (!name || !*name)
        return nullptr;
    std::optional<std::string> value = tm_bi_lookup(name, occurrence, view ? view : "");
    if (value)
        return scratch(*value);
    if (occurrence > 0)
        return scratch(tm_field_text(trimmed(name), occurrence));
    return nullptr;
}

const char *sm_o_get_tv_bi_data(int field, int occurrence, const char *view)
{
    return sm_i_get_tv_bi_data(field_name(field).c_str(), occurrence, view);
}

const char *sm_i_get_bi_data(const char *name, int occurrence) { return sm_i_get_tv_bi_data(name, occurrence, nullptr); }
const char *sm_o_get_bi_data(int field, int occurrence) { return sm_o_get_tv_bi_data(field, occurrence, nullptr); }

const char *sm_bi_getval(const char *text)
{
    if (!text)
        return nullptr;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    if (std::strncmp(p, "@bi(", 4) != 0 && std::strncmp(p, "@BI(", 4) != 0)
        return nullptr;
    p += 4;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '#')
        p++;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.')
        p++;
    if (p == start)
        return nullptr;
    std::string name(start, static_cast<std::size_t>(p - start));
    while (*p == ' ' || *p == '\t')
        p++;
    if (p[0] != ')' || p[1] != '[')
        return nullptr;
    p += 2;
    while (*p == ' ' || *p == '\t')
        p++;
    char *end = nullptr;
    long occurrence = std::strtol(p, &end, 10);
    if (end == p || occurrence > 100000000L || occurrence < -100000000L)
        return nullptr;
    p = end;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p != ']')
        return nullptr;
    for (p++; *p; p++)
        if (*p != ' ' && *p != '\t')
            return nullptr;
    if (name[0] == '#')
        return sm_o_get_bi_data(std::atoi(name.c_str() + 1), static_cast<int>(occurrence));
    return sm_i_get_bi_data(name.c_str(), static_cast<int>(occurrence));
}

int sm_tm_old_bi_context(int on)
{
    int previous = old_context;
    if (on == 0 || on == 1)
        old_context = on;
    return previous;
}

} // extern "C"
