/* The report writer as the layers below it see it: its control hook, installed by the report
 * writer's start-up and called by the screen objects, screen files, the property system, the
 * screen manager and the script engine whenever an object of a report screen is created,
 * copied, named, saved or freed; the requests they send and the records some of them carry; and
 * the report writer's two window-system slots. The hook's presence alone makes files of kind 13
 * (reports) count as screens. Every sender tests the hook first: without it nothing is sent and
 * the sender takes the answer it names as absent. */
#ifndef VNT_RW_HOOKS_H
#define VNT_RW_HOOKS_H

#ifdef __cplusplus
extern "C" {
#endif

struct SmScreen;

/* Requests of the control hook (request, integer argument, object). */
#define RW_OP_QEL_START 1       /* (0, null): the QEL-mode top level starts */
#define RW_OP_WALK 10           /* (0, ObjWalkRequest): walk the report objects of a screen */
#define RW_OP_OBJECT_FREED 11   /* (0, object): a screen, widget, display text or box goes */
#define RW_OP_SAVE 12           /* (save options, screen): before a screen is written */
#define RW_OP_SCREEN_READ 13    /* (0, screen): a screen was read and opened */
#define RW_OP_COPY_NODE 14      /* (0, RwCopyRequest): copy a report-structure node */
#define RW_OP_DELETE_NODE 15    /* (0, node): free a report-structure node */
#define RW_OP_FIND 18           /* (0, ObjFindRequest): a report node of a screen by name */
#define RW_OP_SHUTDOWN 20       /* (0, null): the runtime shuts down */
#define RW_OP_REPORT_SCREEN 23  /* (0, screen): 1 when the screen carries a report tree */
#define RW_OP_DEFAULT_COLOUR 29 /* (default colour, object): the default colour to use */
#define RW_OP_AREA_FONT 30      /* (font number, layout area): the font to use; answers it */
#define RW_OP_MAY_WRAP 31       /* (0, widget): 1 when the widget may be word-wrapped */
#define RW_OP_RENAME 36         /* (0, RwRename): an object's name changes */
#define RW_OP_PAGE_SIZE 40      /* (0, screen): the report screen's page size again */
#define RW_OP_JAVA 41           /* (0, data): the Java bridge starts; 0, nothing registered */
#define RW_OP_RUN 42            /* (0 "rwrun", 1 "runreport"; request text): run a report */
#define RW_OP_SOURCE_PRINT 43   /* (0, RwSourceText): a report screen's structure as source lines */
#define RW_OP_SOURCE_BUILD 44   /* (0, RwSourceText): build it from source lines */

/* Request 14: the node to copy and the screen whose report tree the copy becomes; the hook
 * stores the copy in result (null when nothing was copied). */
typedef struct RwCopyRequest {
    struct SmScreen *target;
    void *node;
    void *result;
} RwCopyRequest;

/* Request 36: the object and its new name (null when the name is removed). */
typedef struct RwRename {
    void *object;
    const char *name;
} RwRename;

/* Requests 43 and 44, the report lines of screen sources: for a screen, its report structure
 * (the lines under the screen line after its edits); for a widget or display text, its placement
 * line. Printing answers 1 with the lines in text (the sender frees it with sm_ffree), or 0 when
 * the records are to be printed as they are. Building takes the lines (each ended by a new-line)
 * with their numbers in the source, and answers 0, or -1 with the errors in text, one a line. */
typedef struct RwSourceText {
    void *object;
    const char *lines;
    const int *numbers;
    char *text;
} RwSourceText;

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

/* The report writer's window-system slots, (operation, integer, pointer) -> integer, filled by
 * the window layer at start-up: the platform services (display resolution, text extents,
 * pictures as platform bitmaps, the printer dialog, the platform output drivers) and the
 * viewer's page drawing. Empty, the report writer runs without window-system services; an
 * operation a callback does not know answers 0. */
typedef int (*RwGuiHook)(unsigned operation, int argument, void *data);
extern RwGuiHook rw_mw_gui_hook;
extern RwGuiHook rw_view_gui_hook;

#ifdef __cplusplus
}
#endif

#endif
