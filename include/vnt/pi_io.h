/* The I/O hook's codes and its terminal requests: the one numbering shared by the screen
 * manager, the start-up, and every device under the hook (the terminal device, the recording
 * device of the tests, the headless driver).
 *
 * The terminal request (code PI_IO_TERMINAL) carries in its argument either a video capability
 * of the video file, by its index 0-81 (PI_VCAP_...), or a screen-mode operation, numbered from
 * PI_TERM_OP_BASE on (PI_TERM_...). The two ranges never overlap, so that "6" always means the
 * base character set and "10" always the cursor-on capability, while resetting the attributes
 * and the step before leaving screen mode have numbers of their own (106 and 110). */
#ifndef VNT_PI_IO_H
#define VNT_PI_IO_H

#ifdef __cplusplus
extern "C" {
#endif

/* I/O hook codes (the hook's first argument) */
#define PI_IO_INIT 0         /* start the input device (raw mode on a terminal) */
#define PI_IO_END 1          /* stop the input device (the terminal back as it was) */
#define PI_IO_PUTC 2         /* write one character, the argument, in character mode */
#define PI_IO_FLUSH 3        /* send what was written */
#define PI_IO_READ 4         /* read a key: the key or raw character, 0 none */
#define PI_IO_WAIT 5         /* wait at most argument tenths (-1 for ever): non-zero when ready */
#define PI_IO_STARTUP 6      /* start-up begins */
#define PI_IO_TERMINAL 7     /* terminal request: argument a capability or an operation below */
#define PI_IO_READ_INPUT 8   /* read a key for the field input loop */
#define PI_IO_RESET_INPUT 9  /* drop type-ahead (the input queue) */
#define PI_IO_COMMAND 10     /* run the command text in data; the command's status */
#define PI_IO_SLEEP 11       /* delay *(int *)data milliseconds */
#define PI_IO_WINDOW_SIZE 12 /* the terminal's size now into data (PiWindowSize): 1 when known */

/* The same codes by the names the window-system drivers use */
#define PI_IO_RESUME PI_IO_INIT
#define PI_IO_SUSPEND PI_IO_END
#define PI_IO_OUTPUT PI_IO_PUTC
#define PI_IO_GETKEY PI_IO_READ
#define PI_IO_WAITKEY PI_IO_WAIT
#define PI_IO_START PI_IO_STARTUP
#define PI_IO_VIDEO PI_IO_TERMINAL
#define PI_IO_GETKEY_RAW PI_IO_READ_INPUT
#define PI_IO_RESET PI_IO_RESET_INPUT

/* Bits of PI_IO_COMMAND's argument. Without PI_CMD_SHELL the text is split into words without
 * a shell (blanks separate, quotes group), so no value put into it can add commands; with it
 * the whole text is one argument to the host's shell, as a script's "system" and "shell"
 * statements ask. */
#define PI_CMD_STARTED 0x1
#define PI_CMD_SHELL 0x2
/* The user is to read the command's output: a character terminal prompts for a key afterwards
 * (the screen manager does), a window system keeps the command's window open until a key. */
#define PI_CMD_WAIT 0x4

/* A device's answer to PI_IO_READ when its input has ended for good (end of file, hang-up):
 * nothing can ever arrive, and the key reader turns this into ABORT instead of waiting. */
#define PI_IO_INPUT_ENDED (-1)

/* A device's answer to PI_IO_READ for a zero byte read (the first byte of a window system's
 * virtual-key sequence), which 0 ("nothing read") cannot say. Above every key and packet. */
#define PI_IO_ZERO_BYTE 0x10000

/* Terminal requests 0-81: the video capabilities the screen manager sends */
#define PI_VCAP_COUNT 82
#define PI_VCAP_LINES 2          /* data: first byte the display lines */
#define PI_VCAP_COLUMNS 3        /* data: first byte the display columns */
#define PI_VCAP_CLEAR 4          /* clear the screen */
#define PI_VCAP_ERASE_EOL 5      /* erase to the end of the line */
#define PI_VCAP_CHARSET_BASE 6   /* back to the base character set; 6 + n selects set n (n 0-3) */
#define PI_VCAP_CURSOR_ON 10
#define PI_VCAP_CURSOR_OFF 11
#define PI_VCAP_MOVE 12          /* data: PiTermMove */
#define PI_VCAP_ATTR_WORD 17     /* data: attribute word, attribute parameter bytes */
#define PI_VCAP_COLOURS 19       /* data: colour parameter bytes */
#define PI_VCAP_CHAR_TABLE 20    /* data: two bytes per character code */
#define PI_VCAP_BORDERS 21       /* data: border characters */
#define PI_VCAP_ATTR_WORD2 23    /* data: second attribute word */
#define PI_VCAP_CLEAR_RECT 25    /* data: PiTermRect */
#define PI_VCAP_CLEAR_FLAGS 26   /* data: bit 0x2 reverse allowed */
#define PI_VCAP_STATUS_LINE 29   /* a status line of its own; absent: the screen's last line */
#define PI_VCAP_STATUS_LINE_2 30 /* its set-up, sent after 29 when the screen is cleared */
#define PI_VCAP_CURSOR_VIS 36
#define PI_VCAP_SPAN 38          /* data: PiTermSpan */
#define PI_VCAP_STATUS_ADJUST 50
#define PI_VCAP_CURSOR_INSERT 53    /* the cursor shape of insert mode */
#define PI_VCAP_CURSOR_OVERWRITE 54 /* the cursor shape of overwrite mode */
#define PI_VCAP_BELL 61
#define PI_VCAP_BOXES 65         /* data: box-drawing characters */
#define PI_VCAP_MOUSE_DRIVER 72
#define PI_VCAP_KEY_TIMEOUT 73   /* data: first byte the raw-sequence time-out in tenths */

/* Terminal requests from PI_TERM_OP_BASE on: screen-mode operations */
#define PI_TERM_OP_BASE 100
#define PI_TERM_ENTER 100        /* enter screen mode */
#define PI_TERM_LEAVE 101        /* leave screen mode */
#define PI_TERM_RESET_ATTR 106   /* reset the attributes to the terminal's normal ones */
#define PI_TERM_BEFORE_LEAVE 110 /* the last step before leaving screen mode */
#define PI_TERM_SET_ATTR 118     /* data: PiTermAttr */
#define PI_TERM_MOUSE_ON 121     /* the terminal starts sending mouse reports */
#define PI_TERM_MOUSE_OFF 122    /* the terminal stops sending mouse reports */

/* The answer of PI_IO_WINDOW_SIZE */
typedef struct PiWindowSize {
    int rows, columns;
} PiWindowSize;

/* Parameter records of the terminal requests */
typedef struct PiTermMove {
    int row, column;
} PiTermMove;

typedef struct PiTermRect {
    int row, column, rows, columns;
    int background;      /* colour parameter of the background, as the attribute slots carry it */
    int extra_highlight;
} PiTermRect;

typedef struct PiTermSpan {
    int row, column, count;
    const unsigned char *text; /* count characters */
} PiTermSpan;

/* The twelve attribute parameter slots of PI_TERM_SET_ATTR, from the video file's parameter
 * bytes: 0 standout, 1 underline, 2 reverse, 3 blink, 4 dim, 5 highlight, 6 blank, 8 the
 * attribute bit 0x2000, 9 foreground colour, 10 background colour, 11 background highlight;
 * 0 in a slot means "not set". */
#define PI_TERM_ATTR_SLOTS 12
typedef struct PiTermAttr {
    int slot[PI_TERM_ATTR_SLOTS];
} PiTermAttr;

#ifdef __cplusplus
}
#endif

#endif
