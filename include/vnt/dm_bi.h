/* The before-image value slot: how the database manager reads @BI(field)[n] while it binds a
 * statement's values. The transaction manager fills it at its start-up; empty, such a value is
 * an empty text. The hook answers the value (valid until the next call) or null for none:
 * occurrence n of a row, or for a negative n the deleted row -n. */
#ifndef VNT_DM_BI_H
#define VNT_DM_BI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef const char *(*DmBiValueHook)(const char *field, int occurrence);
/* Installs a hook; answers the previous one. */
DmBiValueHook dm_set_bi_value_hook(DmBiValueHook hook);
/* The value through the hook: an empty text without hook or value. */
const char *dm_bi_value(const char *field, int occurrence);

#ifdef __cplusplus
}
#endif

#endif
