/* The report writer's control hook, installed by the report writer's start-up and called by
 * the screen objects, screen files and property system whenever an object of a report screen is
 * created, copied, named, saved or freed. Its presence alone makes files of kind 13 (reports)
 * count as screens. */
#ifndef VNT_RW_HOOKS_H
#define VNT_RW_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*RwCtrlHook)(int request, long argument, void *data);
RwCtrlHook sm_rw_set_ctrl_hook(RwCtrlHook hook);
RwCtrlHook sm_rw_get_ctrl_hook(void);
/* Calls the hook; absent when none is installed. */
int sm_rw_ctrl(int request, long argument, void *data, int absent);
/* The report writer's preview mode word; bits 0x4 and 0x8 are read when an option-menu list is
 * filled from a screen. Menus and the file box keep it 0 while they run. */
extern int rw_preview_mode;
/* The mark that a report is running: set (non-zero) or cleared, answering the previous mark. A
 * run sets it for its duration and puts the previous mark back, so nested runs leave it set. */
int rw_run_mark(int running);
/* 1 while a report is running, else 0. */
int rw_run_marked(void);

#ifdef __cplusplus
}
#endif

#endif
