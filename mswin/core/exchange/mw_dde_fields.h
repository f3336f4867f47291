/* What DDE reaches of the runtime's screens and fields: the server finds a topic's screen, opens
 * one, reads a field's occurrences and puts received data into them; the client finds a field's
 * screen. The calls go through one table of operations (MwDdeFields) that the runtime's own
 * implementation fills (over the window stack of the presentation layer and the screen
 * manager's field functions); tests install a table of their own.
 *
 * Screens are opaque here (SmScreen). Field names are the item texts that other programs send. */
#ifndef VNT_MSWIN_MW_DDE_FIELDS_H
#define VNT_MSWIN_MW_DDE_FIELDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MwDdeFields {
    /* 1 while the screen editor runs (global parameter I_INXFORM): DDE leaves fields alone. */
    int (*in_editor)(void);
    /* The screen for a topic name (a base name): the current screen when its base name matches,
     * else a window-stack screen (from the top) with that base name, made current. Null: none. */
    void *(*find_topic)(const char *topic_name);
    /* 1 when the screen is the current one. */
    int (*is_current)(void *screen);
    /* The current screen, or null. */
    void *(*current_screen)(void);
    /* Opens a topic: as a window (sm_qwindow) or as a form (sm_r_form). 0 when it opened. */
    int (*open_topic)(const char *topic_text, int as_window);
    /* The first window-stack screen from the base whose base name equals the topic text, case
     * aside. */
    void *(*screen_by_name)(const char *name);
    /* 1 when the screen is still on the window stack. */
    int (*on_stack)(void *screen);
    /* The screen's name ("" for none). */
    const char *(*screen_name)(void *screen);
    /* With the screen pseudo-selected (null: the current screen): the field's maximum number of
     * occurrences, 0 when there is no such field. */
    int32_t (*max_occurrences)(void *screen, const char *field);
    /* The field's shifting length, or its length when that is not positive. */
    int32_t (*field_length)(void *screen, const char *field);
    /* Occurrence i into buffer (capacity bytes): 0, or -1. */
    int (*get_occurrence)(void *screen, const char *field, int32_t occurrence, char *buffer,
                          size_t capacity);
    /* Puts a text into occurrence i: 0, or -1. */
    int (*put_occurrence)(void *screen, const char *field, int32_t occurrence, const char *text);
    /* Shows a message on the message line (the default notices and the server's complaints). */
    void (*message)(const char *text);
    /* Puts a control string on the input queue as another program's: 0, -3 refused (a "!"
     * command while SMEXTCMDS does not allow it), -1 the queue could not take it. */
    int (*queue_execute)(const char *text);
} MwDdeFields;

/* The table in use (never null); the runtime's own until another is installed. */
const MwDdeFields *mw_dde_fields(void);
/* Installs a table (null: the runtime's own again); answers the previous one. */
const MwDdeFields *mw_dde_fields_install(const MwDdeFields *fields);
/* The runtime's own table. */
const MwDdeFields *mw_dde_fields_runtime(void);

/* Puts received data (size bytes, ending with its NUL) into the named field's occurrences of the
 * screen (mw_dde_split_data): the number of occurrences put. */
int32_t mw_dde_put_field_data(const char *data, size_t size, const char *field, void *screen);

#ifdef __cplusplus
}
#endif

#endif
