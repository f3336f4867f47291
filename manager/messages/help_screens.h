// Help screens and item selection: which help applies to a help key, opening and running the
// help window over the current one, nesting help up to five deep, and carrying chosen values
// back into the field that asked.
//
// A field or screen names its help screen in a help edit (HELPSCR, ITEMSCR, HARDHLP, HARDITM).
// An installed external help hook (type 105) is asked first with the external help tag. A help
// screen found through ITEMSCR or HARDITM runs as an item selection: the value chosen there goes
// back through the transfer list (pairs of target and source references; by default the help
// screen's current field into the calling field).
#pragma once

// The help keys of the field input loop: ITSEL item selection, HARD_HELP hard help, HARD_ITSEL
// hard item selection, any other key field help for that key. 1 when a help screen carried a
// value back, else 0.
int sm_help_key(int key);
// Asks the external help hook for a key: 0 shown, -1 no hook or it failed, -2 no tag, -3 not a
// help key.
int sm_help_external(int key);
// Shows a help screen: as item selection when asked, for the calling field (null when none).
// 1 a value was carried back, 0 none, 2 the calling screen had gone, -1 not shown.
int sm_help_show(const char *name, bool item_selection, struct SmElement *calling);

// The help screen's one entry field takes over the calling field: its character class, its
// range, check-digit, currency, character-mask and edit-mask edits, its length, and the text
// given (the calling field's); the cursor goes there.
void sm_help_entry_field(struct SmElement *entry, struct SmElement *calling, const char *text);
// The field-function hook while an item selection runs: the hooks in force before are called,
// then on entry and exit each transfer source of the field on the help screen has its reverse
// video toggled (not on protected or blanked ones).
int sm_help_field_hook(int field_no, const char *text, int occurrence, int flags);

extern "C" {
// "sm_hlp_by_name(s)": shows the named help screen as plain help: 1 when a value was carried
// back, 0 otherwise, -1 when it could not be shown.
int sm_hlp_by_name(const char *name);
// "sm_transfer(s)": adds target and source pairs to the running item selection's transfer list:
// 0, -1 out of memory, -2 a malformed text (the list is then emptied).
int sm_transfer(const char *text);
}
