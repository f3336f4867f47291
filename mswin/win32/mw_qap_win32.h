/* The bridge to an outside GUI-testing tool: when the ini file asks for it (key QAP), the tool's
 * agent library "assist.dll" is loaded and told of class functions for four window classes,
 * through which the tool reads and sets properties of the object behind a window and the cells
 * of grids. The real agent is a 32-bit library of its own that a 64-bit runtime cannot load; the
 * tests use a library of their own with the same eleven entry points.
 *
 * Which object stands behind a window is the widget layer's knowledge: a control's widget from
 * its window property, a form window's screen from its presentation form, a grid window's grid
 * area from the grid control; MwQapWindows replaces any of these lookups. */
#ifndef VNT_MSWIN_MW_QAP_WIN32_H
#define VNT_MSWIN_MW_QAP_WIN32_H

#include <windows.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Type codes of a registration: returns, and 0x100 + code for an argument. */
#define QAP_INTEGER 0x11
#define QAP_REAL 0x12
#define QAP_TEXT 0x13
#define QAP_TEXT_LIST 0x93
#define QAP_ARG(code) (0x100 + (code))

/* One argument slot of the call record: 16 bytes, the value from byte 8. */
typedef struct QapArg {
    int32_t type;
    int32_t reserved;
    union {
        int32_t integer;
        const char *text;
        double real;
    } value;
} QapArg;

/* The call record the agent passes to a class function: word 0 the addressed window, word 3
 * the arguments (pointer-sized words). */
typedef struct QapCall {
    HWND window;
    intptr_t word1;
    intptr_t word2;
    QapArg *args;
} QapCall;

/* A class function answers what the agent's Return entry point answered. */
typedef intptr_t (*QapClassFunction)(QapCall *call);

/* The objects behind windows (each null when there is none). */
typedef struct MwQapWindows {
    void *(*control_widget)(HWND window); /* SmWidget of a field's control */
    void *(*window_screen)(HWND window);  /* SmScreen that owns a form window */
    void *(*window_grid)(HWND window);    /* SmArea of a grid window */
} MwQapWindows;
void mw_qap_set_windows(const MwQapWindows *windows);

/* The library's name (tests point it at their own library; null: "assist.dll"). */
void mw_qap_set_library(const char *name);

void mw_qap_init(void);
void mw_qap_terminate(void);

#ifdef __cplusplus
}
#endif

#endif
