// Help screens and item selection (see help_screens.h).
//
// Every help window saves the help context it runs in (help_state.h keeps the nesting depth and
// the system menu's "sm_options" item; this file keeps the calling field and the transfer list)
// and restores it when the window is gone, so that help opened from help returns to the right
// caller. A help window may outlive its caller (a script closes the calling screen): nothing is
// then written back.
#include "manager/messages/help_screens.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hooks/pi_hooks.h"
#include "manager/messages/help_state.h"
#include "manager/mouse/mouse_state.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_open.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_qel.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_mouse.h"
#include "vnt/sm_msgbox.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

constexpr int kMaxDepth = 4;
constexpr std::size_t kTokenLimit = 64;
constexpr int kLeaveCode = 32766;
// Menu mode on (item selection, forms with data) or off (a screen with an entry field), in each
// case input ending as soon as the help window is closed.
constexpr int kInputMenu = SM_INPUT_WHILE_OPEN | 1;
constexpr int kInputPlain = SM_INPUT_WHILE_OPEN | 2;
constexpr int kFoldBothCases = 6;
constexpr int kHitAnyMessage = 32795; // SM_HITANY
constexpr unsigned kReverse = 0x10;
constexpr unsigned kBlank = 0x8;
// The calling field's edits an entry field takes over (ranges go as one group).
constexpr int kEntryEdits[] = {RANGEL, CKDIGIT, CURRED, FLDCMASK, CCMASK, EDITMASK};

enum HelpKind { kPlainText = 0, kItemSelection = 1, kFormWithData = 2, kEntryForm = 3 };

struct Transfer {
    std::string target;
    std::string source;
    std::string value;
};

// The context of the innermost help window.
struct HelpContext {
    SmElement *calling = nullptr;
    SmScreen *calling_screen = nullptr;
    int calling_field = 0;
    int calling_occurrence = 0;
    int calling_length = 0;
    std::string calling_text;
    std::vector<Transfer> transfers; // newest pair first
    std::string value;
    bool has_value = false;
    SmElement *entry_field = nullptr;
    FuncEntry saved_field_hook{};   // the field-function hook in force before this help
    bool had_field_hook = false;
    HelpContext *enclosing = nullptr;
};

HelpContext *running = nullptr;

// The menu item the presentation layer asks help for (none: location 0).
struct MenuItemContext {
    int location = 0;
    std::string script, menu;
    int position = 0;
    SmHelpMenuItem view{};
};
MenuItemContext menu_item_context;

// A transfer text kept for the next item selection.
std::string pending_transfer;
bool transfer_is_pending = false;

using HelpHook = int (*)(const char *tag);

HelpHook installed_help_hook()
{
    int count = -1;
    const FuncEntry *entry = sm_install(SM_HOOK_HELP, nullptr, &count);
    if (!entry || !entry->function || entry->language != SM_LANG_C)
        return nullptr;
    return reinterpret_cast<HelpHook>(entry->function);
}

const char *edit_name(ExtRecord *chain, int key)
{
    const char *name = edit_text_raw(chain, key);
    return name && *name ? name : nullptr;
}

SmElement *current_element()
{
    return sm_cur_screen ? sm_cur_screen->current_element : nullptr;
}

// The field a help key is about: for CSHLP the current screen's field under the mouse (none
// when the mouse is elsewhere), else the current field.
SmElement *help_element(int key)
{
    if (key != CSHLP)
        return current_element();
    SmScreen *screen = sm_cur_screen;
    const int field_no = sm_mouse.field;
    if (!screen || sm_mouse.screen != screen || field_no < 1 || field_no > screen->element_count)
        return nullptr;
    return screen->elements[field_no - 1];
}

bool window_open(SmScreen *screen, int number)
{
    for (SmScreen *w = sm_base_form; w; w = w->above)
        if (w == screen && w->window_id == number)
            return true;
    return false;
}

void no_help_message(int key)
{
    sm_femsg(key == FHLP ? SM_FRMHELP : SM_NOHELP, nullptr);
}

// Splits a transfer text into tokens: blanks and commas separate, a parenthesised part stays
// whole. False for an opening parenthesis that is never closed or an over-long token.
bool transfer_tokens(const char *text, std::vector<std::string> &tokens)
{
    std::string token;
    int depth = 0;
    for (const char *p = text; *p; p++) {
        const char c = *p == ',' ? ' ' : *p;
        if (c == '(')
            depth++;
        else if (c == ')' && depth > 0)
            depth--;
        if (c == ' ' && depth == 0) {
            if (!token.empty())
                tokens.push_back(std::move(token));
            token.clear();
            continue;
        }
        token += c;
        if (token.size() >= kTokenLimit)
            return false;
    }
    if (depth != 0)
        return false;
    if (!token.empty())
        tokens.push_back(std::move(token));
    return true;
}

// Reads each source on the help screen, relative to its current field and occurrence.
void take_values(HelpContext *context)
{
    if (context->transfers.empty())
        context->transfers.push_back({"#+0", "#+0", ""});
    SmElement *element = current_element();
    const int field_no = element ? element->field_no : 0;
    const int occurrence = element ? element_shown_occurrence(element) : 0;
    for (Transfer &transfer : context->transfers) {
        FieldRef ref;
        char text[300] = "";
        if (fref_make(&ref, transfer.source.c_str(), field_no, 0, occurrence, FREF_READ)) {
            fref_get_text(text, &ref);
            fref_release(&ref, 0);
        }
        transfer.value = text;
    }
}

// Writes the values into the calling screen; 1 when written, -1 when a target was not found.
int put_values(HelpContext *context)
{
    int result = 1;
    SmScreen *previous = screen_set_current(context->calling_screen);
    for (auto it = context->transfers.rbegin(); it != context->transfers.rend(); ++it) {
        const Transfer &transfer = *it;
        int answer;
        if (transfer.target[0] == '#') {
            answer = context->calling_field > 0
                         ? sm_o_putfield(context->calling_field, context->calling_occurrence, transfer.value.c_str())
                         : -1;
        } else {
            int occurrence = context->calling_occurrence > 0 ? context->calling_occurrence : 1;
            answer = sm_i_putfield(transfer.target.c_str(), occurrence, transfer.value.c_str());
        }
        if (answer < 0)
            result = -1;
    }
    screen_set_current(previous);
    return result;
}

// Decides how a plain help screen runs, and prepares its entry field.
int classify(HelpContext *context)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return kPlainText;
    bool list_box = false;
    SmElement *candidate = nullptr;
    bool several = false;
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || element != element->widget->first)
            continue;
        SmWidget *widget = element->widget;
        if ((element->bits[1] & B1_FILLED) && widget_data_length(widget) > 0)
            return kFormWithData;
        const int type = widget->type;
        if (type == WT_DYNAMIC_LABEL || (type >= WT_PUSH_BUTTON && type <= WT_CHECK_BOX) || type >= 13)
            continue;
        if (type == WT_LIST_BOX) {
            list_box = true;
            continue;
        }
        if (screen_occ_protected(screen, element->field_no, 0, PROT_ENTRY))
            continue;
        if (candidate || widget->element_count > 1 || widget->scroll || !context->calling)
            several = true;
        candidate = element;
    }
    if (several)
        return kEntryForm;
    if (!candidate)
        return list_box ? kEntryForm : kPlainText;
    sm_help_entry_field(candidate, context->calling, context->calling_text.c_str());
    context->entry_field = candidate;
    return kEntryForm;
}

// The text of the help screen's current field (when there is one) as the value.
void take_current_text(HelpContext *context, SmElement *element)
{
    if (!element)
        return;
    char text[300] = "";
    sm_o_getfield(text, element->widget->first->field_no, element_shown_occurrence(element));
    context->value = text;
    context->has_value = true;
}

// Plain help text says on the message line how to leave it, unless it has a status text of its
// own.
void hint_any_key(SmScreen *help)
{
    if (help && !edit_text_raw(obj_chain(help), STATUSTEXT))
        if (const char *hint = sm_msgfind(kHitAnyMessage))
            edit_set_str(help, STATUSTEXT, hint);
    sm_statline_refresh();
}

// The keys of a help window until it ends.
int help_keys(HelpContext *context, int kind, SmScreen *help, int help_number)
{
    for (;;) {
        int key;
        if (kind == kPlainText) {
            key = sm_getkey();
            // A window system may take a key for itself (0): the help waits for the next one.
            while (key != ABORT && (key = pi_control(PI_CTL_KEY_FILTER, key, nullptr, key)) == 0)
                key = sm_getkey();
        } else if (kind == kEntryForm) {
            key = sm_input(kInputPlain);
        } else {
            int fold = sm_option(IN_MNUFOLD, kFoldBothCases);
            key = sm_input(kInputMenu);
            sm_option(IN_MNUFOLD, fold);
        }
        if (!window_open(help, help_number)) {
            if (key != ABORT && key != FORM_GONE)
                sm_ungetkey(key);
            return 0;
        }
        if (key == ABORT)
            return 0;
        if (kind == kPlainText) {
            if (key == HELP || key == FHLP) {
                sm_help_key(key);
                continue;
            }
            if (key == VWPT) {
                sm_winsize();
                continue;
            }
            if (key == CYCL) {
                sm_wrotate(1);
                continue;
            }
            // A click (the first button pressed with this event) ends plain help like a key;
            // moving or releasing does not.
            if (key == MOUS && !sm_mouse.buttons[1])
                continue;
        }
        if (key >= 1 && key <= 255) {
            if (kind == kItemSelection) {
                take_values(context);
                return 0;
            }
            if (kind == kPlainText) {
                take_current_text(context, current_element());
                return 0;
            }
            if (kind == kFormWithData)
                if (SmElement *element = current_element())
                    if (const char *name = edit_name(element->widget->head.ext, HELPSCR))
                        sm_help_show(name, false, element);
            continue;
        }
        if (key == CLWIN || key == EXIT || key == kLeaveCode) {
            context->transfers.clear();
            if (sm_cur_screen == help)
                sm_close_screen();
            return 0;
        }
        if (sm_cur_screen == help && key == XMIT) {
            if (kind == kItemSelection)
                take_values(context);
            else if (context->entry_field)
                take_current_text(context, context->entry_field);
            return 0;
        }
        if (kind == kPlainText)
            return 0;
    }
}

int help_loop(HelpContext *context, int kind)
{
    SmScreen *help = sm_cur_screen;
    const int help_number = help ? help->window_id : -1;
    if (kind == kPlainText) {
        hint_any_key(help);
        // Plain text takes no typing: no cursor on it. The window closes with the help.
        if (help)
            help->flags |= SCR_HIDDEN;
    }
    const int key = help_keys(context, kind, help, help_number);
    if (kind == kPlainText)
        sm_statline_refresh();
    return key;
}

// The first help edit of the element among the keys, with the key found.
const char *first_edit(SmElement *element, std::initializer_list<int> keys, int *found)
{
    if (!element)
        return nullptr;
    for (int key : keys)
        if (const char *name = edit_name(element->widget->head.ext, key)) {
            *found = key;
            return name;
        }
    return nullptr;
}

// Help for the menu item the presentation layer named: its external help, else its help screen,
// else general external help; with none of them SM_NOHELP, and the item is forgotten.
int help_for_menu_item(int key)
{
    if (sm_help_external(key) == 0)
        return 0;
    MenuItemContext &item = menu_item_context;
    char *screen = sm_mnitem_get_str(item.location, item.script.empty() ? nullptr : item.script.c_str(),
                                     item.menu.empty() ? nullptr : item.menu.c_str(), item.position,
                                     MNI_HELP_SCREEN);
    std::string name = screen ? screen : "";
    if (!name.empty())
        return sm_help_show(name.c_str(), false, nullptr) == 1 ? 1 : 0;
    if (sm_help_external(0) != 0) {
        sm_femsg(SM_NOHELP, nullptr);
        sm_help_menu_item_set(nullptr);
    }
    return 0;
}

int help_for_key(bool hard, int key)
{
    if (menu_item_context.location != 0 && (key == HELP || key == CSHLP))
        return help_for_menu_item(key);
    int external = 0;
    if (!hard) {
        external = sm_help_external(key);
        if (external == 0)
            return 0;
    }
    SmScreen *screen = sm_cur_screen;
    if (!screen) {
        no_help_message(key);
        return 0;
    }
    SmElement *element = help_element(key);
    int found = 0;
    const char *name = nullptr;
    if (key == HELP || key == CSHLP)
        name = hard ? first_edit(element, {HARDHLP, HARDITM}, &found)
                    : first_edit(element, {HELPSCR, ITEMSCR, HARDHLP, HARDITM}, &found);
    if (!name) {
        if (hard)
            return 0;
        if (external != -1 && sm_help_external(FHLP) == 0)
            return 0;
        name = edit_name(screen->head.ext, HELPSCR);
        found = HELPSCR;
        if (!name) {
            if (sm_help_external(0) != 0)
                no_help_message(key);
            return 0;
        }
    }
    int result = sm_help_show(name, found == ITEMSCR || found == HARDITM, element);
    return result == 1 ? 1 : 0;
}

int help_item(bool hard)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen) {
        sm_femsg(SM_NOHELP, nullptr);
        return 0;
    }
    SmElement *element = current_element();
    int found = 0;
    const char *name = hard ? first_edit(element, {HARDITM}, &found) : first_edit(element, {ITEMSCR, HARDITM}, &found);
    if (!name) {
        if (hard)
            return 0;
        name = edit_name(screen->head.ext, ITEMSCR);
        if (!name) {
            sm_femsg(SM_NOHELP, nullptr);
            return 0;
        }
    }
    return sm_help_show(name, true, element) == 1 ? 1 : 0;
}

} // namespace

int sm_help_external(int key)
{
    HelpHook hook = installed_help_hook();
    if (!hook)
        return -1;
    const char *tag = nullptr;
    SmElement *element = help_element(key);
    switch (key) {
    case 0: tag = "  "; break;
    case HELP:
    case CSHLP:
        if (menu_item_context.location != 0) {
            const MenuItemContext &item = menu_item_context;
            char *text = sm_mnitem_get_str(item.location, item.script.empty() ? nullptr : item.script.c_str(),
                                           item.menu.empty() ? nullptr : item.menu.c_str(), item.position,
                                           MNI_EXT_HELP_TAG);
            tag = text && *text ? text : nullptr;
            break;
        }
        tag = element ? edit_name(element->widget->head.ext, EXTERNAL_HELP) : nullptr;
        break;
    case FHLP: tag = sm_cur_screen ? edit_name(sm_cur_screen->head.ext, EXTERNAL_HELP) : nullptr; break;
    default: return -3;
    }
    if (!tag)
        return -2;
    std::string copy(tag);
    // The window system's help runs with no character-mode menu level in force.
    const int menu_level = sm_menu_state_set(-1);
    const int answer = hook(copy.c_str());
    sm_menu_state_set(menu_level);
    return answer == 0 ? 0 : -1;
}

int sm_help_show(const char *name, bool item_selection, SmElement *calling)
{
    if (!name || !*name)
        return -1;
    if (sm_help_depth() > kMaxDepth) {
        sm_femsg(SM_MAXHELP, nullptr);
        return -1;
    }
    SmHelpState saved;
    sm_help_state_save(&saved);
    // Help screens are ordinary windows, not menu screens, while they run.
    const int menu_level = sm_menu_state_set(-1);
    HelpContext context;
    context.enclosing = running;
    running = &context;
    SmScreen *caller = sm_cur_screen;
    const int caller_number = caller ? caller->window_id : -1;
    const std::uint32_t caller_newly_opened = caller ? caller->flags & SCR_NEWLY_OPENED : 0;
    if (calling && caller) {
        context.calling = calling;
        context.calling_screen = caller;
        context.calling_field = calling->field_no;
        context.calling_occurrence = element_shown_occurrence(calling);
        context.calling_length = widget_data_length(calling->widget);
        char text[300] = "";
        sm_getfield(text, calling->field_no);
        context.calling_text = text;
    }
    int result = 0;
    if (sm_ctrl_hook_open(name) != 0 || sm_cur_screen == caller) {
        result = -1;
    } else {
        int kind = kItemSelection;
        if (item_selection) {
            if (transfer_is_pending) {
                transfer_is_pending = false;
                std::string text = std::move(pending_transfer);
                pending_transfer.clear();
                sm_transfer(text.c_str());
            }
            // The transfer sources light up as the cursor passes them.
            int count = -1;
            if (const FuncEntry *previous = sm_install(SM_HOOK_FIELD_DEFAULT, nullptr, &count)) {
                context.saved_field_hook = *previous;
                context.had_field_hook = true;
            }
            const FuncEntry hook{nullptr, SM_FUNC(sm_help_field_hook), SM_LANG_C, 0, 0, 0};
            count = 1;
            sm_install(SM_HOOK_FIELD_DEFAULT, &hook, &count);
            // The item matching the calling field is current, else the first one.
            if (sm_item_select(context.calling_text.c_str(), context.calling_length) != 0 || !current_element())
                sm_home();
        } else {
            kind = classify(&context);
        }
        help_loop(&context, kind);
        if (item_selection) {
            int count = context.had_field_hook ? 1 : 0;
            sm_install(SM_HOOK_FIELD_DEFAULT, context.had_field_hook ? &context.saved_field_hook : nullptr, &count);
        }
        if (caller && window_open(caller, caller_number)) {
            while (sm_top_window && sm_top_window != caller)
                if (sm_close_screen() != 0)
                    break;
            caller->flags = (caller->flags & ~SCR_NEWLY_OPENED) | caller_newly_opened;
            if (item_selection && !context.transfers.empty() && context.calling_screen) {
                result = put_values(&context);
            } else if (context.has_value && context.calling_field > 0) {
                SmScreen *previous = screen_set_current(caller);
                if (sm_o_putfield(context.calling_field, context.calling_occurrence, context.value.c_str()) == 0)
                    result = 1;
                screen_set_current(previous);
            }
        } else if (caller) {
            result = 2;
        }
    }
    // The help window's status text goes with it.
    sm_statline_refresh();
    running = context.enclosing;
    sm_menu_state_set(menu_level);
    sm_help_state_restore(&saved);
    return result;
}

int sm_help_key(int key)
{
    switch (key) {
    case ITSEL: return help_item(false);
    case HARD_ITSEL: return help_item(true);
    case HARD_HELP: return help_for_key(true, HELP);
    default: return help_for_key(false, key);
    }
}

void sm_help_entry_field(SmElement *entry, SmElement *calling, const char *text)
{
    if (!entry)
        return;
    SmScreen *screen = sm_cur_screen;
    if (calling) {
        SmWidget *to = entry->widget;
        SmWidget *from = calling->widget;
        entry->bits[0] = calling->bits[0]; // the character class
        for (int key : kEntryEdits)
            if (const unsigned char *records = edit_find_raw(from->head.ext, key))
                edit_set_paired(to, key, records);
        if (screen)
            screen_refresh_tables(screen);
        const int length = widget_data_length(from);
        if (to->length < from->length)
            sm_fset(entry->field_no, FD_LENG, from->length);
        if (widget_data_length(to) != length)
            sm_fset(entry->field_no, FD_SHLENG, length);
        sm_putfield(entry->field_no, text ? text : "");
    }
    sm_gofield(entry->field_no);
}

int sm_help_field_hook(int field_no, const char *text, int occurrence, int flags)
{
    HelpContext *context = running;
    // The hooks in force before: this help's own, else the nearest enclosing one that is not
    // this hook.
    for (HelpContext *c = context; c; c = c->enclosing)
        if (c->had_field_hook && c->saved_field_hook.function &&
            c->saved_field_hook.function != SM_FUNC(sm_help_field_hook)) {
            using FieldHook = int (*)(int, const char *, int, int);
            reinterpret_cast<FieldHook>(c->saved_field_hook.function)(field_no, text, occurrence, flags);
            break;
        }
    SmScreen *screen = sm_cur_screen;
    if (!context || !screen || !(flags & (K_ENTRY | K_EXIT)))
        return 0;
    for (const Transfer &transfer : context->transfers) {
        FieldRef ref;
        fref_init(&ref);
        if (!fref_make(&ref, transfer.source.c_str(), field_no, 0, occurrence, FREF_READ))
            continue;
        SmElement *element = fref_element(&ref);
        if (element && fref_screen(&ref) == screen && !(element->attr & kBlank) &&
            !screen_occ_protected(screen, element->field_no, 0, PROT_ENTRY)) {
            const unsigned flipped = (element->attr ^ kReverse) & kReverse;
            sm_mod_attr(element->field_no, static_cast<int>(flipped), static_cast<int>(kReverse));
        }
        fref_release(&ref, 0);
    }
    return 0;
}

extern "C" {

int sm_help_text_show(const char *text, const char *title)
{
    if (HelpHook hook = installed_help_hook()) {
        std::string copy(text ? text : "");
        return hook(copy.c_str()) == 0 ? 0 : -1;
    }
    return sm_message_box(text ? text : "", title, 0, nullptr);
}

int sm_help_transfer_pending(const char *text)
{
    try {
        pending_transfer = text ? text : "";
    } catch (const std::bad_alloc &) {
        return -1;
    }
    transfer_is_pending = text != nullptr;
    return 0;
}

int sm_help_menu_item_set(const SmHelpMenuItem *item)
{
    try {
        MenuItemContext next;
        if (item && item->location != 0) {
            next.location = item->location;
            next.script = item->script ? item->script : "";
            next.menu = item->menu ? item->menu : "";
            next.position = item->position;
        }
        menu_item_context = std::move(next);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

const SmHelpMenuItem *sm_help_menu_item(void)
{
    MenuItemContext &item = menu_item_context;
    if (item.location == 0)
        return nullptr;
    item.view = SmHelpMenuItem{item.location, item.script.c_str(), item.menu.c_str(), item.position};
    return &item.view;
}

int sm_hlp_by_name(const char *name)
{
    int result = sm_help_show(name, false, current_element());
    return result == 2 ? 0 : result;
}

int sm_transfer(const char *text)
{
    HelpContext *context = running;
    if (!context)
        return -1;
    std::vector<std::string> tokens;
    if (!text || !transfer_tokens(text, tokens) || tokens.size() % 2 != 0) {
        context->transfers.clear();
        return -2;
    }
    try {
        for (std::size_t i = 0; i < tokens.size(); i += 2)
            context->transfers.insert(context->transfers.begin(), Transfer{tokens[i], tokens[i + 1], ""});
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

} // extern "C"
