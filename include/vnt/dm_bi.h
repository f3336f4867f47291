/* The before-image value hooks: how the database manager reads @BI(field)[n] while it binds a
 * statement's values. The transaction manager fills them at its start-up; empty, such a value
 * is an empty text. There are two kinds, each reached by the field's name or by its number:
 * kind 1 the value of a row (occurrence n), kind 2 the value of a deleted row (deleted-row id n,
 * written -n). A hook answers the value (valid until the next call) or null for none. */
#ifndef VNT_DM_BI_H
#define VNT_DM_BI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef const char *(*DmBiByName)(const char *field, int occurrence);
typedef const char *(*DmBiByNumber)(int field, int occurrence);
typedef struct DmBiValueHooks {
    DmBiByName by_name;              /* kind 1 */
    DmBiByNumber by_number;          /* kind 1 */
    DmBiByName deleted_by_name;      /* kind 2 */
    DmBiByNumber deleted_by_number;  /* kind 2 */
} DmBiValueHooks;

/* Installs the four hooks (null: none). */
void dm_set_bi_value_hooks(const DmBiValueHooks *hooks);
/* The value of a field occurrence of a kind (1 or 2) through its hook: by the field number when
 * one is given (above 0), else by the name; an empty text without hook or value. */
const char *dm_bi_value(const char *field, int field_number, int occurrence, int kind);

#ifdef __cplusplus
}
#endif

#endif
