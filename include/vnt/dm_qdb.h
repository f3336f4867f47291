/* The built-in SQL engine's row of the database manager: its support routine, and the table of
 * engines this program registers at start-up. */
#ifndef VNT_DM_QDB_H
#define VNT_DM_QDB_H

#include "vnt/dm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A row of the engine table: name, support routine, dm_init flags and argument string. */
typedef struct DmEngineRow {
    const char *name;
    DmSupportRoutine support;
    int flags;
    const char *args;
} DmEngineRow;

int dm_qdbsup(int request);
/* The program's engines, ended by a row with a null name: "qdb" alone. */
const DmEngineRow *dm_engine_table(void);
/* dm_init for each row in order; the first failure stops and is answered (0: all registered). */
int dm_register_engines(const DmEngineRow *rows);

#ifdef __cplusplus
}
#endif

#endif
