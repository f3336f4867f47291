// Message dialogs on the window system (see pi_msgdlg.h).
//
// The request's texts are the caller's and live only during the request, while the dialog is
// shown later, from the synchronisation pass: the record keeps copies of its own. A dialog
// counts up the caret's nesting only while the driver shows it, so ending one that was never
// shown (input was waiting all the time) leaves the caret as it was.
#include "present/menus/pi_msgdlg.h"

#include "manager/display/sm_display.h"
#include "present/input/pi_caret.h"
#include "present/core/pi_globals.h"
#include "present/sync/pi_sync.h"
#include "present/core/pi_text.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

PiMsgDialog dialog;

char *copy_through_table(const char *text)
{
    return sm_strdup(pi_xlate_str(1, text ? text : ""));
}

void free_copies()
{
    sm_ffree(dialog.text);
    sm_ffree(dialog.title);
    sm_ffree(dialog.extra);
    for (PiMsgDialogButton &button : dialog.buttons)
        sm_ffree(button.label);
    dialog = PiMsgDialog{};
}

// The part in parentheses that ends the text: between the last "(" and the final ")".
char *details_of(const char *text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != ')')
        return nullptr;
    const char *open = nullptr;
    for (const char *c = text; c < text + length - 1; c++)
        if (*c == '(')
            open = c;
    if (!open)
        return nullptr;
    const std::size_t inner = static_cast<std::size_t>(text + length - 1 - (open + 1));
    char *part = static_cast<char *>(sm_fmalloc(inner + 1));
    if (!part)
        return nullptr;
    std::memcpy(part, open + 1, inner);
    part[inner] = '\0';
    char *translated = copy_through_table(part);
    sm_ffree(part);
    return translated;
}

int fail()
{
    free_copies();
    return -1;
}

} // namespace

const PiMsgDialog *pi_msgdlg_current() { return &dialog; }

int pi_msgdlg_kind_of_letter(int letter)
{
    switch (letter) {
    case 'e': return PI_MSGDLG_ERROR;
    case 'i': return PI_MSGDLG_INFORMATION;
    case 'w': return PI_MSGDLG_WARNING;
    case 'q': return PI_MSGDLG_QUESTION;
    case 't': return PI_MSGDLG_T;
    case ')': return PI_MSGDLG_DETAILS;
    default: return PI_MSGDLG_PLAIN;
    }
}

int pi_msgdlg_kind_of_icon(int icon)
{
    switch (icon) {
    case 16: return PI_MSGDLG_ERROR;
    case 64: return PI_MSGDLG_INFORMATION;
    case 48: return PI_MSGDLG_WARNING;
    case 32: return PI_MSGDLG_QUESTION;
    default: return PI_MSGDLG_PLAIN;
    }
}

int pi_msgdlg_prepare(const PiMessageBoxRecord *request)
{
    if (dialog.kind != 0)
        pi_msgdlg_done();
    free_copies();
    if (!request)
        return -1;
    // The screen manager puts a standard box's type letter in front of its text; the letter
    // chooses the kind and is not shown.
    const char *text = request->text;
    if (request->kind == 0 && text && request->type_letter && request->type_letter != ')' &&
        static_cast<unsigned char>(text[0]) == request->type_letter)
        text++;
    dialog.text = copy_through_table(text);
    dialog.title = copy_through_table(request->title);
    if (!dialog.text || !dialog.title)
        return fail();
    if (request->kind == 0) {
        dialog.own_buttons = 0;
        dialog.kind = pi_msgdlg_kind_of_letter(request->type_letter);
        // A message without details is shown without them; only memory running out fails.
        if (dialog.kind == PI_MSGDLG_DETAILS && request->text) {
            dialog.extra = details_of(request->text);
            const std::size_t length = std::strlen(request->text);
            const bool has_details = length > 0 && request->text[length - 1] == ')' &&
                                     std::memchr(request->text, '(', length - 1) != nullptr;
            if (has_details && !dialog.extra)
                return fail();
        }
        return 0;
    }
    dialog.own_buttons = 1;
    dialog.kind = pi_msgdlg_kind_of_icon(request->icon);
    dialog.style = request->style;
    dialog.default_button = request->default_button;
    dialog.system_modal = request->system_modal;
    if (request->extra && !(dialog.extra = sm_strdup(request->extra)))
        return fail();
    for (int i = 0; i < 5; i++) {
        const PiMessageBoxButton &from = request->buttons[i];
        PiMsgDialogButton &to = dialog.buttons[i];
        to.in_use = from.in_use;
        to.answer = from.code_char;
        to.mnemonic_pos = from.mnemonic_pos;
        if (from.label[0]) {
            // The request's label may fill its array without a terminator.
            char label[sizeof from.label + 1];
            std::memcpy(label, from.label, sizeof from.label);
            label[sizeof from.label] = '\0';
            if (!(to.label = copy_through_table(label)))
                return fail();
        }
    }
    return 0;
}

void pi_msgdlg_show()
{
    if (dialog.kind == 0 || dialog.kind == PI_MSGDLG_SHOWN)
        return;
    pi_globals()->caret->modal_box_depth++;
    if (sm_bell_take())
        pi_driver_call(PI_OP_BELL, 0, nullptr);
    const int kind = dialog.kind;
    dialog.kind = PI_MSGDLG_SHOWN;
    pi_driver_call(PI_OP_MSGBOX, kind, &dialog);
}

int pi_msgdlg_done()
{
    // Also without a dialog (one that could not be prepared): the events the box left are taken
    // and the caret is placed again.
    const bool shown = dialog.kind == PI_MSGDLG_SHOWN;
    if (shown)
        pi_driver_call(PI_OP_MSGBOX_END, 0, &dialog);
    pi_driver_call(PI_OP_EVENTS, 0, nullptr);
    free_copies();
    if (shown)
        pi_globals()->caret->modal_box_depth--;
    pi_caret_note(PI_CARET_EV_MSGBOX_CLOSED, nullptr);
    return 0;
}

void pi_msgdlg_steps_install() { pi_sync_steps().show_message_box = pi_msgdlg_show; }

void pi_msgdlg_reset()
{
    free_copies();
    if (pi_sync_steps().show_message_box == pi_msgdlg_show)
        pi_sync_steps().show_message_box = nullptr;
}
