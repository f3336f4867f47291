/* Sizes of field widgets from font metrics: the computed size of a widget of rows and columns
 * by its kind, the natural size of its text, lengths in units turned into pixels, and the rows
 * of a multi-row widget's text. The window system's numbers (font metrics, border and scroll-bar
 * sizes, the check-box image) come in a WcFieldMetrics record; the compatibility flags of old
 * releases as a bit set. */
#ifndef VNT_MSWIN_WC_FIELD_SIZE_H
#define VNT_MSWIN_WC_FIELD_SIZE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WcFieldMetrics {
    int32_t char_width;    /* average character width of the widget font */
    int32_t line_height;
    int32_t widest;        /* widest character */
    int32_t text_height;   /* tmHeight of the widget font */
    int32_t check_width;   /* one check-box image */
    int32_t margin_width;  /* the own text control's inner margins, both sides */
    int32_t margin_height;
    int32_t border_x, border_y;        /* SM_CXBORDER, SM_CYBORDER */
    int32_t vscroll_width, hscroll_height; /* SM_CXVSCROLL, SM_CYHSCROLL */
} WcFieldMetrics;

/* Compatibility flags that change widget sizes */
#define WC_COMPAT_MIR420_WIDGET_SIZE 0x01u
#define WC_COMPAT_VNT4_BIG_LISTBOX 0x02u
#define WC_COMPAT_QEL70_W32_LB_HEIGHT 0x04u
#define WC_COMPAT_QEL70_W16_LB_HEIGHT 0x08u
#define WC_COMPAT_QEL70_ADJ_LB_WIDTH 0x10u
#define WC_COMPAT_QEL6_ADJ_LB_WIDTH 0x20u

/* The size bits above from the application's QEL-7 compatibility word (the properties
 * mir420_widget_size, vnt4_big_listbox, qel70_w32_lb_height, qel70_w16_lb_height,
 * qel70_adj_lb_width and qel6_adj_lb_width). */
#define WC_QEL7_QEL6_ADJ_LB_WIDTH 0x40u
#define WC_QEL7_QEL70_ADJ_LB_WIDTH 0x80u
#define WC_QEL7_QEL70_W16_LB_HEIGHT 0x20000u
#define WC_QEL7_QEL70_W32_LB_HEIGHT 0x40000u
#define WC_QEL7_VNT4_BIG_LISTBOX 0x100000u
#define WC_QEL7_MIR420_WIDGET_SIZE 0x800000u
uint32_t wc_field_compat(uint32_t qel7_word);

/* A widget window made on a 3-D form while its style holds WS_BORDER: the array's widget kind
 * decides. List boxes (3) grow by 4 in each direction with any of the size bits, and shrink by
 * 2 again without the border under the two list-height bits; texts and ActiveX sites (4, 9,
 * 20) grow by 2 with mir420_widget_size and lose the border; each of these kinds gets the
 * client edge instead (the answer 1), the others keep what they have (0). *border is cleared
 * when the border goes. */
int32_t wc_widget_create_adjust(int32_t array_kind, uint32_t compat, int32_t *width, int32_t *height,
                                int32_t *border);

/* Option menus and combo boxes (5, 14) under mir420_widget_size: 2 pixels lower going from the
 * presentation size to the window (to_window 1), 2 higher read back from it (0); other kinds
 * and flags keep the height. */
int32_t wc_combo_height_adjust(int32_t kind, uint32_t compat, int32_t to_window, int32_t height);

/* What a widget is, for its size. */
typedef struct WcFieldShape {
    int32_t kind;
    int32_t rows, columns;
    int32_t three_d;
    int32_t vertical_bar, horizontal_bar;
    int32_t slider_horizontal; /* kind 8: a horizontal scale */
    int32_t data_length;       /* kind 8 without columns */
    int32_t text_width;        /* kinds 1, 2, 7: the widest line of its text */
} WcFieldShape;

/* The computed size (request 0x407). 0 with *width and *height set; 1 for a kind whose size
 * another part decides (buttons and pictures: kinds 6, 10, 12). */
int32_t wc_field_compute_size(const WcFieldShape *shape, const WcFieldMetrics *metrics, uint32_t compat,
                              int32_t *width, int32_t *height);

/* The natural size of a text of that extent (request 0xc15): only a width or height of 0 is
 * filled; what the caller gave is kept. */
void wc_field_natural_size(int32_t kind, int32_t text_width, int32_t text_height, const WcFieldMetrics *metrics,
                           uint32_t compat, int32_t *width, int32_t *height);

/* Units of a length */
#define WC_UNIT_CELLS 2
#define WC_UNIT_INCHES 4
#define WC_UNIT_MILLIMETRES 5
/* A length in pixels: cells by the character size given, inches and millimetres by the
 * display's pixels per inch, rounded half away from zero. 0, or -2 for another unit. */
int32_t wc_units_to_pixels(float value, int32_t unit, int32_t cell_pixels, int32_t dots_per_inch,
                           int32_t *pixels);

/* The text of a multi-row widget cut into rows of row_length characters (rows at least 1): each
 * piece a string of row_length + 1 bytes in out, which holds rows x (row_length + 1) bytes;
 * right-justified pieces lose their leading blanks, others their trailing ones. The text may be
 * shorter than the rows: what is missing is empty. */
void wc_split_rows(const char *text, int32_t text_length, int32_t row_length, int32_t rows,
                   int32_t right_justified, char *out);

#ifdef __cplusplus
}
#endif

#endif
