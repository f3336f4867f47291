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

#ifdef __cplusplus
}
#endif

#endif
