/* Bundles: named, runtime-wide lists of data items that one screen or script sends and another
 * receives, so that data passes between screens, scripts and reports without a common field.
 *
 * sm_send and sm_receive run command texts:
 *   send:    [APPEND] [BUNDLE name-expression] [DATA item {, item}]
 *   receive: [KEEP] [BUNDLE name-expression] [ITEM number-expression] [DATA target {, target}]
 * Keywords come in any order before DATA, each at most once. A null or empty bundle name means
 * the unnamed bundle everywhere. Results: 0, -2 when memory ran out, -1 for any other error
 * (the message number stays for bundle_last_error).
 *
 * Expressions in a command may call functions that run bundle commands themselves. A send
 * adds its items only when all were read (an APPEND whose bundle went meanwhile fails with
 * SM_SEND_INVALID_BUNDLE and changes nothing); the bundle a receive works on is invisible to
 * such nested commands until the receive ends. */
#ifndef VNT_SM_BUNDLE_H
#define VNT_SM_BUNDLE_H

#ifdef __cplusplus
extern "C" {
#endif

#define SM_SEND_SYNTAX 33058
#define SM_SEND_INVALID_BUNDLE 33060
#define SM_RECEIVE_SYNTAX 33061
#define SM_RECEIVE_ITEM_NUMBER 33062
#define SM_RECEIVE_OVERFLOW 33063

/* The most bytes one item may hold. */
#define BUNDLE_ITEM_MAX 8388607
/* The bundle limit when none was set. */
#define BUNDLE_DEFAULT_MAX 10

int sm_send(const char *text);
int sm_receive(const char *text);
int sm_create_bundle(const char *name);
int sm_free_bundle(const char *name);
int sm_is_bundle(const char *name);
/* The bundle after the named one, newest first; the newest for an empty or null name; null at
 * the end or for an unknown name. The text belongs to the bundle. */
char *sm_get_next_bundle_name(const char *name);
int sm_get_bundle_item_count(const char *name);
int sm_get_bundle_occur_count(const char *name, int item);
/* Occurrence n of item k (both from 1), valid until the bundle changes; null out of range. */
char *sm_get_bundle_data(const char *name, int item, int occurrence);
int sm_append_bundle_item(const char *name);
int sm_append_bundle_data(const char *name, int item, const char *text);
int sm_append_bundle_done(const char *name);

/* The worker of the application property PR_MAX_BUNDLES: 0 only asks; another value becomes
 * the limit and the list is cut to it at once. Answers the previous limit. */
int bundle_set_max(int limit);
/* sm_send and sm_receive for the script statements: 0 or the message number of the failure,
 * with *error_position (when given) at the place in the text where it was found (null for
 * SM_MALLOC and failures without a place). */
int bundle_send_at(const char *text, const char **error_position);
int bundle_receive_at(const char *text, const char **error_position);
/* The message number of the last failure of a send or receive, 0 after a successful one. */
int bundle_last_error(void);
/* A stepwise receive for the report writer: start resolves the targets and keeps them with the
 * items (nothing is written); 0, -2 out of memory, -1 otherwise. Each next writes up to the
 * smallest maximum occurrence count of the targets into every target and answers the most
 * occurrences any item wrote, 0 when the receive is complete, or the message number of a
 * failure (SM_SEND_INVALID_BUNDLE: no such bundle); bundle_last_error tells a failure (its
 * message number) from a count (0). */
int bundle_receive_start(const char *text);
int bundle_receive_step(const char *name);
/* Frees every bundle and forgets the limit (shut-down, tests). */
void bundle_free_all(void);

#ifdef __cplusplus
}
#endif

#endif
