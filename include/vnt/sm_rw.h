/* The report writer's exported interface: its start-up, running a report from a request text,
 * playing a report output metafile, the text of the last report error, and the ids of the
 * report property set (base PR_RW, vnt/sm_prop.h), which scripts and the report editor read and
 * set on report screens, the widgets and labels on them, report-structure nodes and the
 * application through the ordinary property interface. */
#ifndef VNT_SM_RW_H
#define VNT_SM_RW_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the report writer's library "vntrw4.lib" (found along SMPATH), installs the control
 * hook, the script functions and the property set. 0, or 2 when the library cannot be opened
 * (the reason is shown; nothing is installed). */
int sm_rw_init(void);
#ifdef _WIN32
/* The report writer's window-system services on Windows (the printer and clipboard drivers, the
 * print dialog, pictures as Windows bitmaps): called just before sm_rw_init; 0. */
int sm_rw_gui_init(void);
#endif
/* Runs a report from a request text; 0 when done, -1 on failure. */
int sm_rw_runreport(const char *request);
/* Plays a report output metafile to a driver or the viewer; 0 when done, -1 on failure. */
int sm_rw_play_metafile(const char *request);
/* The composed text of the last report error shown, or null. */
const char *sm_rw_error_message(void);

/* Widgets and display texts of report screens: the placement record. */
#define PR_RW_PLACEMENT 2049        /* alignment number */
#define PR_RW_VALUE 2050            /* role: PV_RW_NORMAL ... PV_RW_TOTAL */
#define PR_RW_VALUE_SOURCE 2051     /* the field or property a copy, history or total reads */
#define PR_RW_INITIALIZE_IN 2052    /* the node that resets a history or total */
#define PR_RW_UPDATE_IN 2053        /* the second node of a history or total */
#define PR_RW_CONTEXT 2054          /* group-link number, 9999 when none */
/* Roles */
#define PV_RW_NORMAL 0
#define PV_RW_PAGE_NUMBER 1 /* a counter */
#define PV_RW_COPY 2
#define PV_RW_HISTORY 3
#define PV_RW_TOTAL 4

/* Detail nodes (and one_per_page on groups too). */
#define PR_RW_DETAIL_BUNDLE 2148
#define PR_RW_SQL_STATEMENT 2149
#define PR_RW_CURSOR_AND_USING 2149
#define PR_RW_DETAIL_ROOT 2149
#define PR_RW_DETAIL_QUERY 2149
#define PR_RW_DETAIL_TYPE 2150
#define PR_RW_PRE_BREAK_CALL 2151
#define PR_RW_ONE_PER_PAGE 2218
#define PR_RW_USE_DEFAULT_CURSOR 2219
/* Action nodes */
#define PR_RW_ACTION_TYPE 2248
#define PR_RW_ACTION_STRING 2249 /* area, function_call, report_invocation */
#define PR_RW_INDENT 2250
#define PR_RW_REPORT_RESERVE_LINES 2251
#define PR_RW_AREA_JUSTIFICATION 2252
#define PR_RW_AREA_SHRINK 2322
#define PR_RW_AREA_KEEP_ON_PAGE 2323
#define PR_RW_REPORT_KEEP_ON_PAGE 2324
#define PR_RW_REPORT_USE_CALLER_GROUPS 2325
#define PR_RW_REPORT_USE_CALLER_LAYOUT 2326
/* Group nodes */
#define PR_RW_GROUP_FIELD 2348 /* break_on */
#define PR_RW_GROUP_CUSTOM_SPACE 2349
#define PR_RW_ONE_DETAIL_FOOTER 2350
#define PR_RW_GROUP_REPEAT 2351
#define PR_RW_GROUP_RUNNING_HEADER 2418
#define PR_RW_GROUP_KEEP_ON_PAGE 2420
/* Format nodes */
#define PR_RW_LAYOUT_LINES 2448
#define PR_RW_LAYOUT_COLUMNS 2449
#define PR_RW_LAYOUT_LEFTMARGIN 2450
#define PR_RW_LAYOUT_FEEDLINES 2451
#define PR_RW_LAYOUT_FIXEDLENGTH 2452
#define PR_RW_LAYOUT_ORIENTATION 2453
#define PR_RW_FLOATING_FOOTER 2454
#define PR_RW_PAGE_SIZE 2455
/* The application and screens */
#define PR_RW_POLL_FREQUENCY 2548
#define PR_RW_VIEW_FULL_PAGE 2549
#define PR_RW_OLD_MIRAVEL_COMPATIBLE 2550 /* a screen's */
#define PR_RW_MERGE_IS_BROKEN 2551

/* What widget_type answers for report-structure nodes. */
#define PV_REPORT 200
#define PV_PAGE_FORMAT 201
#define PV_DETAIL 202
#define PV_INSTANCE 203
#define PV_REPORT_GROUP 204
#define PV_CALL 205 /* an action that calls a function */
#define PV_SUBREPORT 206
#define PV_PRINT 207
#define PV_END_PAGE 209

#ifdef __cplusplus
}
#endif

#endif
