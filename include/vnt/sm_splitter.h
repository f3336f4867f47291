/* The splitter support's screen hook: installed by the splitter module, asked by screen files
 * and the property layer. Its presence alone makes files of kind 19 count as screens. */
#ifndef VNT_SM_SPLITTER_H
#define VNT_SM_SPLITTER_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*SmSplitterHook)(int request, long argument, void *data);
SmSplitterHook sm_splitter_set_hook(SmSplitterHook hook);
SmSplitterHook sm_splitter_get_hook(void);

/* What the hook gets as data with the screen-file requests: 1 (read the splitter record the
 * header describes; the file stands at its body) and 4 (write the screen's splitter records). */
typedef struct SmSplitterFileArgs {
    void *file;   /* KFILE */
    void *header; /* BinRecordHeader of request 1, null for request 4 */
    void *screen; /* SmScreen */
} SmSplitterFileArgs;
enum { SM_SPLITTER_READ_RECORD = 1, SM_SPLITTER_WRITE_RECORDS = 4 };

#ifdef __cplusplus
}
#endif

#endif
