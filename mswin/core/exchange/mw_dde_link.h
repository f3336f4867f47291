/* The DDE part of a field's window-layer record, and the calls the field windows make into the
 * DDE layer. The widget layer keeps a DdeLinkSpec in each field record (WcFieldRec) and calls
 * mw_dde_client_unlink_field when the field's data goes; until a field record exists the DDE
 * layer keeps link records of its own per screen and field name (mw_dde_link_spec_of). */
#ifndef VNT_MSWIN_MW_DDE_LINK_H
#define VNT_MSWIN_MW_DDE_LINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Link types */
#define MW_DDE_COLD 0
#define MW_DDE_WARM 1
#define MW_DDE_HOT 2

typedef struct DdeLinkSpec {
    char *application; /* service name (sm_fmalloc, owned) */
    char *topic;
    char *item;
    int32_t link_type;  /* MW_DDE_COLD, _WARM, _HOT */
    void *conversations; /* the DDEML conversation list of the link (HCONVLIST), null: not linked */
} DdeLinkSpec;

/* Frees the three names and clears the record (the conversation list is not touched). */
void mw_dde_link_spec_clear(DdeLinkSpec *link_spec);

/* The link record of a field: the slot's answer when the widget layer installed one, else a
 * record the DDE layer keeps for (screen, field name), made on first use when make is set.
 * Null when there is none. */
typedef DdeLinkSpec *(*MwDdeLinkSpecFinder)(void *screen, const char *field, int make);
DdeLinkSpec *mw_dde_link_spec_of(void *screen, const char *field, int make);
MwDdeLinkSpecFinder mw_dde_set_link_spec_finder(MwDdeLinkSpecFinder finder);
/* Forgets the DDE layer's own records of a screen (its fields' links are removed first); null
 * forgets all (shutdown). */
void mw_dde_link_specs_forget(void *screen);

/* Client links of a field (the DDE layer's client side):
 * mw_dde_client_link makes the link the record names (its three names and type): the
 * conversation list, or null when no link could be made (the record's names are then freed).
 * mw_dde_restore_link fills the record from the saved link of (screen, field) and makes it; null
 * when there is none or it cannot be made.
 * mw_dde_client_unlink_field removes the field's links and frees the record's names.
 * mw_clipboard_paste_link links the field to the "Link" on the clipboard and saves the link in
 * the ini file: 0, or -15. */
void *mw_dde_client_link(DdeLinkSpec *link_spec, const char *field, void *screen);
void *mw_dde_restore_link(DdeLinkSpec *link_spec, const char *field, void *screen);
void mw_dde_client_unlink_field(DdeLinkSpec *link_spec, const char *field, void *screen);
int mw_clipboard_paste_link(void *screen, const char *field, DdeLinkSpec *link_spec, int link_type);

/* What the field windows tell the server: a field's text changed (unless the screen editor
 * runs): DdePostAdvise for (base name of the screen, field); 1 when a server conversation on a
 * closing form's topic has advise loops. */
int mw_dde_post_advise(const char *screen_name, const char *field);
int mw_dde_topic_has_advise(const char *form_name);

#ifdef __cplusplus
}
#endif

#endif
