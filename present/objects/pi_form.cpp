// The form presentation record (see pi_form.h).
//
// A form is made when its screen is first presented and freed when its presentation goes; the
// lists other modules hang on it are freed through the functions those modules register, so
// that this module needs to know none of their records.
#include "present/objects/pi_form.h"

#include "present/objects/pi_attr.h"
#include "present/core/pi_ext.h"
#include "present/core/pi_globals.h"
#include "present/core/pi_screens.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "manager/windows/window_setup.h"
#include "vnt/sm_memory.h"

#include <cstring>

namespace {

constexpr std::uint32_t kNeverPresented = 0x10000000;
constexpr unsigned char kWindowHasBorder = 0x80;
constexpr unsigned char kWindowHasSystemMenu = 0x10;
constexpr int kEditorExtension = 6;
constexpr std::uint32_t kEditorShowsPictures = 0x4;

// Indexed by part, one function each; a part whose module has registered nothing stays null and is
// skipped by pi_form_free.
PiFormPartFree part_frees[PI_FORM_PARTS];

// Resolvers of pi_form_of for the records other modules define.
PiForm *(*form_resolvers[PI_FORM_OF_FRAME + 1])(void *record);

// The cast relies on the extension record being the first member of PiForm, as the other casts in
// this module do.
void free_class_record(ExtRecord *record) { pi_form_free(reinterpret_cast<PiForm *>(record)); }

// The registry asks this of every object it keeps; only a form record has a screen.
SmScreen *screen_of_form(void *object)
{
    auto *record = static_cast<ExtRecord *>(object);
    if (!record || record->type != EXT_PRESENTATION || record->spare != PI_REC_FORM)
        return nullptr;
    return pi_form_screen(static_cast<PiForm *>(object));
}

// Makes sure a freed form record frees what it owns and the registry finds its screen.
void register_class()
{
    // Run from each pi_form_new, so both hooks are in place before a form exists and no separate
    // set-up call is needed.
    pi_ext_class_free_register(PI_REC_FORM, free_class_record);
    pi_globals()->form_screen = screen_of_form;
}

bool flag_set(ExtRecord *chain, int flag)
{
    // Starts at 0, so a flag that pi_flag_get leaves unwritten reads as off.
    int set = 0;
    pi_flag_get(chain, flag, &set);
    return set != 0;
}

} // namespace

// Reads the record header before deciding, so a non-null object must begin with an ExtRecord; a
// record of another type or class gives null.
PiForm *pi_form_checked(void *object)
{
    auto *record = static_cast<ExtRecord *>(object);
    if (!record || record->type != EXT_PRESENTATION || record->spare != PI_REC_FORM)
        return nullptr;
    return static_cast<PiForm *>(object);
}

void pi_form_part_free_register(int part, PiFormPartFree free_function)
{
    // A part outside the table is ignored. Registering again replaces the earlier function, so
    // each part has one owner.
    if (part >= 0 && part < PI_FORM_PARTS)
        part_frees[part] = free_function;
}

void pi_form_of_register(int record_class, PiForm *(*resolver)(void *record))
{
    // An entry for PI_FORM_OF_SCREEN would never be used, as pi_form_of answers that class itself.
    if (record_class >= 0 && record_class <= PI_FORM_OF_FRAME)
        form_resolvers[record_class] = resolver;
}

PiForm *pi_form_new(SmScreen *screen)
{
    PiGlobals *globals = pi_globals();
    register_class();
    // This request is used up by the next call whether or not a form results, so it cannot leak to
    // a later, unrelated form.
    const bool not_dialog = globals->next_form_not_dialog != 0;
    globals->next_form_not_dialog = 0;
    if (!screen || (screen->flags & kNeverPresented))
        return nullptr;
    auto *form = reinterpret_cast<PiForm *>(pi_ext_new(PI_REC_FORM, sizeof(PiForm)));
    if (!form)
        return nullptr;
    form->screen = screen;
    form->min_horiz_space = form->min_vert_space = -1;
    // Never 0: conversions divide by the cell size, even before the driver's font answers.
    form->cell_width = form->cell_height = 1;
    form->form_width = form->form_height = 0xffff;
    if (not_dialog)
        form->state |= PI_FORM_NOT_DIALOG;
    form->attrs = pi_attr_new();
    if (!form->attrs) {
        // A plain free is enough: the form is not yet on the screen's chain and no part has been
        // hung on it.
        sm_ffree(form);
        return nullptr;
    }
    // Unlike the dialog request, this one is cleared only when a form is really made; after a
    // refused or failed call it waits for the next.
    if (globals->next_form_centred) {
        form->state |= PI_FORM_CENTRED;
        globals->next_form_centred = 0;
    }
    // Comes last, so the screen never holds a half-made form. From here pi_screen_form finds it on
    // the screen's chain.
    ext_push(&screen->head.ext, &form->ext);
    return form;
}

void pi_form_free(PiForm *form)
{
    if (!form)
        return;
    // The registry lets go of the form first, so it holds no pointer to it while the parts are
    // freed. The form is not taken off its screen's chain here; pi_form_unhook does that.
    pi_reg_drop_all(form);
    // Parts are freed while the attributes and the screen pointer are still there, since a part's
    // function receives the whole form.
    for (PiFormPartFree free_part : part_frees)
        if (free_part)
            free_part(form);
    pi_attr_free(form->attrs);
    sm_ffree(form->popup_menu);
    sm_ffree(form);
}

PiForm *pi_screen_form(SmScreen *screen)
{
    return screen ? reinterpret_cast<PiForm *>(pi_ext_find_class(screen->head.ext, PI_REC_FORM)) : nullptr;
}

PiForm *pi_form_of(int record_class, void *record)
{
    // The range check protects the table lookup below. A class in range without a registered
    // resolver also gives null.
    if (!record || record_class < 0 || record_class > PI_FORM_OF_FRAME)
        return nullptr;
    if (record_class == PI_FORM_OF_SCREEN)
        return pi_screen_form(static_cast<SmScreen *>(record));
    return form_resolvers[record_class] ? form_resolvers[record_class](record) : nullptr;
}

PiForm *pi_form_unhook(SmScreen *screen)
{
    // The form is only detached, not freed: it passes to the caller, who has to free it. Null when
    // the screen has none.
    PiForm *form = pi_screen_form(screen);
    if (form)
        qi_screen_ext_remove(screen, &form->ext);
    return form;
}

void *pi_screen_drvobj(SmScreen *screen) { return pi_ext_drvobj(pi_screen_form(screen)); }

SmScreen *pi_form_screen(PiForm *form) { return form ? form->screen : nullptr; }

void pi_form_cell_size(PiForm *form, std::uint16_t *width, std::uint16_t *height)
{
    // Without a form both sizes are 0, unlike a real form, which starts at 1; a caller that
    // divides by them must check first.
    if (width)
        *width = form ? form->cell_width : 0;
    if (height)
        *height = form ? form->cell_height : 0;
}

const char *pi_form_attr_str(PiForm *form, int code)
{
    if (!form)
        return nullptr;
    const bool editing = pi_screen_in_editor(form->screen) != 0;
    if (editing && (code == PI_ATTR_Q_PICTURE || code == PI_ATTR_Q_POINTER)) {
        // The screen editor shows pictures and pointers only when it is asked to.
        ExtRecord *editor = form->screen ? ext_find(form->screen->head.ext, kEditorExtension) : nullptr;
        // The flag word lies directly behind the extension header and is copied out, which avoids
        // reading it through a pointer of another type. Without an editor record it stays 0 and
        // the text is withheld.
        std::uint32_t editor_flags = 0;
        if (editor)
            std::memcpy(&editor_flags, reinterpret_cast<unsigned char *>(editor) + sizeof(ExtRecord), sizeof editor_flags);
        if (!(editor_flags & kEditorShowsPictures))
            return nullptr;
    }
    // The form's own popup menu goes before the one in its attributes. In the editor only the
    // form's own counts, so the attribute is not consulted.
    if (code == PI_ATTR_Q_POPUP_MENU) {
        if (form->popup_menu)
            return form->popup_menu;
        if (editing)
            return nullptr;
    }
    return pi_attr_str(form->attrs, code);
}

int pi_form_attr_flag(PiForm *form, int code)
{
    // PI_ATTR_Q_TILED is the one flag answered; other codes and a null form give 0.
    return form && code == PI_ATTR_Q_TILED ? pi_attr_tiled(form->attrs, code) : 0;
}

int pi_form_is_dialog(PiForm *form)
{
    // Four conditions must hold together, so a dialog screen open in the editor, or one whose form
    // was made with the not-dialog request, is an ordinary window here.
    return form && pi_screen_is_dialog(form->screen) && !(form->state & PI_FORM_NOT_DIALOG) &&
                   !pi_screen_in_editor(form->screen)
               ? 1
               : 0;
}

int pi_form_centred(PiForm *form) { return form && (form->state & PI_FORM_CENTRED) ? 1 : 0; }

int pi_form_style_flags(std::uint32_t *style, PiForm *form)
{
    std::uint32_t word = 0;
    if (style)
        *style = 0;
    if (!form || !form->screen)
        return -2;
    SmScreen *screen = form->screen;
    // In the editor the screen's own window settings are ignored; the only restriction is that the
    // window cannot be maximised.
    if (pi_screen_in_editor(screen)) {
        if (style)
            *style = PI_STYLE_NO_MAXIMIZE;
        return 0;
    }
    if (screen->flags & SCR_NO_TITLE_BAR)
        word |= PI_STYLE_NO_CAPTION;
    if (screen->flags & SCR_NOT_RESIZEABLE)
        word |= PI_STYLE_NO_SIZING;
    ExtRecord *chain = screen->head.ext;
    if (pi_flag_get(chain, 128, nullptr)) { // the packed flag record is there
        struct {
            int flag;
            std::uint32_t bit;
        } constexpr kFlagBits[] = {
            {136, PI_STYLE_NO_MINIMIZE}, {132, PI_STYLE_START_MINIMISED}, {133, PI_STYLE_START_MAXIMISED},
            {134, PI_STYLE_NO_MAXIMIZE}, {130, PI_STYLE_NO_CLOSE},        {137, PI_STYLE_NO_MOVE},
            {142, PI_STYLE_TOPMOST},     {143, PI_STYLE_OWN_WINDOW},      {148, PI_STYLE_OWNED_BY_FRAME},
        };
        // The rows are independent, so several may apply; the conflicts between them are settled
        // further down.
        for (const auto &row : kFlagBits)
            if (flag_set(chain, row.flag))
                word |= row.bit;
    }
    // The sense is turned round here: the screen's bits say what the window has, the style bits
    // what it lacks.
    if (!(screen->style & kWindowHasBorder))
        word |= PI_STYLE_NO_BORDER;
    if (!(screen->style & kWindowHasSystemMenu))
        word |= PI_STYLE_NO_SYSTEM_MENU;
    // Must come before the two steps below: it sets PI_STYLE_OWN_WINDOW, without which a topmost
    // dialog would lose PI_STYLE_TOPMOST.
    if (pi_form_is_dialog(form))
        word |= PI_STYLE_NO_MAXIMIZE | PI_STYLE_NO_MINIMIZE | PI_STYLE_NO_SIZING | PI_STYLE_OWN_WINDOW |
                PI_STYLE_OWNED_BY_FRAME;
    // A window not its own cannot be topmost and belongs to the frame. With flag 142 alone,
    // TOPMOST is removed and OWNED_BY_FRAME set; with 142 and 143 the window keeps TOPMOST and
    // OWN_WINDOW and gains OWNED_BY_FRAME below.
    if (!(word & PI_STYLE_OWN_WINDOW))
        word = (word & ~PI_STYLE_TOPMOST) | PI_STYLE_OWNED_BY_FRAME;
    if (word & PI_STYLE_TOPMOST)
        word |= PI_STYLE_OWNED_BY_FRAME;
    if (style)
        *style = word;
    return 0;
}

int pi_form_starts_minimised(PiForm *form)
{
    std::uint32_t style = 0;
    // A form without a screen answers -2 and so counts as not minimised; a screen in the editor
    // never starts minimised either.
    return pi_form_style_flags(&style, form) == 0 && (style & PI_STYLE_START_MINIMISED) ? 1 : 0;
}

int pi_form_starts_maximised(PiForm *form)
{
    std::uint32_t style = 0;
    return pi_form_style_flags(&style, form) == 0 && (style & PI_STYLE_START_MAXIMISED) ? 1 : 0;
}

char *pi_form_title(PiForm *form, char *buffer, int size)
{
    if (!form || !form->screen || !buffer || size < 1)
        return nullptr;
    // Set beforehand so the buffer holds an empty title if none is written; the last byte is set
    // afterwards so the loop below always finds an end.
    buffer[0] = 0;
    screen_title(form->screen, buffer, size);
    buffer[size - 1] = 0;
    if (const unsigned char *table = sm_xlate_get(1))
        for (char *c = buffer; *c; c++)
            *c = static_cast<char>(table[static_cast<unsigned char>(*c)]);
    return buffer;
}

int pi_form_mark_pending(PiForm *form, std::uint32_t bits)
{
    if (!form)
        return -1;
    // Bits add up over several calls until the update is carried out; the answer is that of the
    // registry, or -1 for a null form.
    form->pending |= bits;
    return pi_reg_add(form, PI_REG_UPDATE);
}

// ---- Object lists -----------------------------------------------------------------------

namespace {

// A node refers to its object without owning it; objects are compared by address.
struct ListNode {
    void *object;
    ListNode *next;
};

} // namespace

bool pi_form_list_has(const PiFormList *list, void *object)
{
    for (auto *node = list ? static_cast<ListNode *>(list->first) : nullptr; node; node = node->next)
        if (node->object == object)
            return true;
    return false;
}

int pi_form_list_add(PiFormList *list, void *object)
{
    if (!list)
        return -1;
    // An object is listed once. A repeated add also answers 0, so the caller cannot tell it from a
    // new entry.
    if (pi_form_list_has(list, object))
        return 0;
    auto *node = static_cast<ListNode *>(sm_zalloc(sizeof(ListNode)));
    if (!node)
        return -1;
    node->object = object;
    // New nodes go to the end, which makes pi_form_list_pop return objects in the order they were
    // added.
    if (auto *last = static_cast<ListNode *>(list->last))
        last->next = node;
    else
        list->first = node;
    list->last = node;
    return 0;
}

bool pi_form_list_remove(PiFormList *list, void *object)
{
    if (!list)
        return false;
    ListNode *previous = nullptr;
    for (auto *node = static_cast<ListNode *>(list->first); node; previous = node, node = node->next) {
        if (node->object != object)
            continue;
        if (previous)
            previous->next = node->next;
        else
            list->first = node->next;
        // Removing the final node moves `last` back to the one before, or to null when the list
        // becomes empty; a stale `last` would make the next add write into freed memory.
        if (list->last == node)
            list->last = previous;
        sm_ffree(node);
        // Leaving at once matters, as the loop's step would read the freed node; one match is
        // enough because an object is listed once.
        return true;
    }
    return false;
}

void *pi_form_list_pop(PiFormList *list)
{
    auto *node = list ? static_cast<ListNode *>(list->first) : nullptr;
    if (!node)
        return nullptr;
    list->first = node->next;
    // Keeps both ends in step: once `first` is null, `last` must be null too, or pi_form_list_add
    // would append to a freed node.
    if (!node->next)
        list->last = nullptr;
    void *object = node->object;
    sm_ffree(node);
    return object;
}

void pi_form_list_drop(PiFormList *list)
{
    // Only nodes are freed along the way; the objects stay with their owners.
    while (pi_form_list_pop(list)) {
    }
}
