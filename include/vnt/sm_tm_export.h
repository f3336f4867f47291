/* Export and import of transaction state: the fetched ranges, before images, captured relation
 * values, current and parenting occurrences and the changed rows of the table views, written to
 * a byte stream and read back into the transactions of the current screen. Each scope has a
 * stream form (a stream and a routine that moves count bytes and answers how many moved) and a
 * file form on "export.dat" in the current directory. */
#ifndef VNT_SM_TM_EXPORT_H
#define VNT_SM_TM_EXPORT_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SmTmStreamFn)(void *stream, char *bytes, int count);

/* The current transaction; all writes every row (else unchanged rows are only counted). 0 or
 * the first error; -1 without a transaction or routine, for an unknown table view or a stream
 * that is cut short or refused. */
int sm_tm_export_data(void *stream, SmTmStreamFn write, int all);
int sm_tm_import_data(void *stream, SmTmStreamFn read);
/* Every transaction of the current screen; the import starts (or changes to) and copies each. */
int sm_tm_export_screen_data(void *stream, SmTmStreamFn write, int all);
int sm_tm_import_screen_data(void *stream, SmTmStreamFn read);
/* The table views of one server view, or one table view, of the current transaction. */
int tm_export_sv(void *stream, SmTmStreamFn write, int all, const char *server_view);
int tm_import_sv(void *stream, SmTmStreamFn read, const char *server_view);
int tm_export_tv(void *stream, SmTmStreamFn write, int all, const char *table_view);
int tm_import_tv(void *stream, SmTmStreamFn read, const char *table_view);

/* The file forms on "export.dat": -1 when the file cannot be opened, else the result of the
 * export or import. */
int sm_tm_export_data_fp(void);
int sm_tm_import_data_fp(void);
int sm_tm_export_screen_data_fp(void);
int sm_tm_import_screen_data_fp(void);
int sm_tm_export_sv_data_fp(const char *server_view);
int sm_tm_import_sv_data_fp(const char *server_view);
int sm_tm_export_tv_data_fp(const char *table_view);
int sm_tm_import_tv_data_fp(const char *table_view);

/* The exported mark of a field's widget (set while the application runs in web mode for the
 * members of every table view written): 1 or 0. */
int sm_tm_ap_exported(int field);

/* Installs the script forms of the file functions, of the four stream functions (a script names
 * a file as the stream, and "" or "file", the runtime's file routine, as the routine) and of
 * sm_tm_ap_exported. */
void tm_export_install(void);

#ifdef __cplusplus
}
#endif

#endif
