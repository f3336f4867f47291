/* The status bar: the bottom line divided into panes. The message pane carries the message
 * line and takes the room the other panes leave; texts, separators, a clock, an elapsed-time
 * counter, the overstrike mark and the lock-key indicators are added by the application. Panes
 * count from 0 in display order. */
#ifndef VNT_SM_STATBAR_H
#define VNT_SM_STATBAR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Pane kinds. The message pane, the overstrike mark and the lock keys are unique; the latter
 * four are always three columns wide. */
#define SBS_MSGLINE 0
#define SBS_TEXT 1
#define SBS_SEPARATOR 2
#define SBS_SYSTEM_TIME 3
#define SBS_ELAPSED_TIME 4
#define SBS_OVERLAY 5
#define SBS_CAPS 6
#define SBS_NUM 7
#define SBS_SCROLL 8

#define SM_SB_MAX_PANES 255
#define SM_SB_KINDS 9

/* One pane as the window layer reads it. */
typedef struct SmStatusPane {
    int width;            /* -1 for the message pane */
    int kind;
    const char *text;     /* the pane's own text, or null */
    int reserved;
    const char *format;   /* of a time pane, or null */
    int last_column;      /* set by the layout */
    long long start_time; /* of an elapsed-time pane, seconds */
} SmStatusPane;

typedef struct SmStatusBar {
    const SmStatusPane *panes;
    int kind_map[SM_SB_KINDS]; /* the position of the pane of each kind, -1 for none */
    int last_column;           /* the display's columns less 1; 255 with a presentation driver */
    int pane_count;
} SmStatusBar;

int sm_sb_insert(int position, int kind, int width);
int sm_sb_delete(int position);
int sm_sb_format(int position, const char *format);
int sm_sb_settext(int position, const char *text);
char *sm_sb_gettext(int position);
int sm_sb_push(void);
int sm_sb_pop(void);

/* The current status bar (null before start-up), valid until the panes next change. */
const SmStatusBar *sm_statbar_get(void);

#ifdef __cplusplus
}
#endif

#endif
