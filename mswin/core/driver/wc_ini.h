/* The MS-Windows layer's ini file: which file it is, its one reader and writer, the key lists of
 * its sections, the alias sections handed to the presentation layer, and the keys and defaults
 * of the sections "Vantorell Options", "Vantorell Fonts", "Vantorell Help",
 * "Vantorell PaletteColors" and "Vantorell NoPaletteColors". Every section of the layer is named
 * "Vantorell " and a word; a yes/no key means yes when it begins with y, Y, t or T. */
#ifndef VNT_MSWIN_WC_INI_H
#define VNT_MSWIN_WC_INI_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"
#include "vnt/pi_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_SECTION_OPTIONS "Vantorell Options"
#define WC_SECTION_FONTS "Vantorell Fonts"
#define WC_SECTION_HELP "Vantorell Help"
#define WC_SECTION_PALETTE_COLORS "Vantorell PaletteColors"
#define WC_SECTION_NO_PALETTE_COLORS "Vantorell NoPaletteColors"
#define WC_SECTION_COLOR_TABLE "Vantorell ColorTable"
#define WC_SECTION_FONT_TABLE "Vantorell FontTable"
#define WC_SECTION_DDE "Vantorell DDE"

/* The ini file every access uses: the layer's ini path, else the runtime's ini name. */
const char *wc_ini_path(void);

/* The ini file with the place it is looked for: a bare name in the Windows directory that
 * wc_locate_ini was given (the profile functions look there), any other name as it is. */
const char *wc_ini_looked_for(void);

/* The program's base name, as wc_locate_ini found it in argument 0 ("" before it ran): the
 * frame's title when the ini file gives none. */
const char *wc_program_name(void);

/* The value of a key (default for a missing key or file; null default: ""). Values up to 253
 * characters come back in a scratch buffer, longer ones in one buffer that the next long value
 * replaces: callers copy what they keep. Never null. */
const char *wc_ini_get_string(const char *section, const char *key, const char *default_value);

/* Writes a key of the ini file (a null value removes it). 0, or -1. */
int mw_ini_write_string(const char *section, const char *key, const char *value);

/* Every key name of a section, each ended by a NUL, the list ended by an empty name; a new
 * block (free with sm_ffree), null when memory runs out. A missing section gives an empty list. */
char *wc_ini_section_keys(const char *section);

/* 1 when a yes/no value means yes. */
int wc_ini_yes(const char *value);

/* Where wc_locate_ini looks. windows_directory holds bare ini names (null: nowhere); report
 * puts a text on the message line (null: the runtime's message line). */
typedef struct WcIniLocateEnv {
    const char *windows_directory;
    void (*report)(const char *text);
} WcIniLocateEnv;

/* Settles the ini file from the program's arguments: an argument "-ini" or "/ini" (and any
 * argument beginning so) is removed, and so is the name after it, which names the ini file;
 * the vector stays contiguous and argc counts what is left. Without a name, the program's base
 * name is taken. A name with a directory part ("/" or "\", or a drive) is used where it points,
 * a relative one from the current directory; a bare name must lie in the Windows directory, else
 * the runtime's default ini name is used. A named file that is missing is reported. The
 * application name and ini path of the layer follow. 0, or -1 when memory runs out. */
int wc_locate_ini(int *argc, char **argv, const WcIniLocateEnv *env);

/* Alias sections (PI_OP_ALIAS_OPEN .. PI_OP_ALIAS_CLOSE): the key names of the section and the
 * next one to hand out. */
typedef struct AliasSectionList {
    char *names;  /* each ended by a NUL, an empty name at the end */
    char *cursor; /* the next name */
} AliasSectionList;

#define WC_ALIAS_VALUE_MAX 63

/* type 0 colours, 1 fonts, 2 DDE; *handle receives the list. 0, or -1 for another type or when
 * memory runs out. */
int wc_alias_section_open(intptr_t type, void *handle);
/* Fills the entry (its section set by the caller) with copies of the key name and its value (at
 * most 63 characters), both in the value's block, so the entry outlives the closed section.
 * 0, or -1 at the end: no name left, or a key whose value is empty. */
int wc_alias_section_next(intptr_t type, void *entry);
/* Frees the entry's value. */
int wc_alias_entry_free(void *entry);
/* Frees the list that *handle holds and nulls *handle. */
int wc_alias_section_close(void *handle);

/* PI_OP_OPTIONS: fills the presentation options from "Vantorell Options" and the editor help
 * path; a missing or empty section is reported through the error output. */
int wc_read_window_options(void *options);

/* PI_NOTE_SPLASH_NAME: stores the IntroPixmap text (scratch) in *out. 0. */
int mw_intro_pixmap_name(void *out);

/* The setup keys of "Vantorell Options" and the setup-variable rows they are copied into. */
typedef struct WcSetupKey {
    const char *key;
    int row;
} WcSetupKey;
#define WC_SETUP_KEY_COUNT 11
extern const WcSetupKey wc_setup_keys[WC_SETUP_KEY_COUNT];

/* Reads the frame options: the setup keys into the runtime's setup variables (into the
 * environment when that fails), FrameTitle, 3D and KeepInMDI. 1 when PaletteUse asks for the
 * application palette, else 0. */
int wc_read_frame_options(void);

/* The MDI wallpaper: the picture's name (scratch; "" for none); "Center" in MDIWallpaperStyle
 * sets the layer's centred-wallpaper flag, anything else clears it (tiled). */
const char *wc_read_wallpaper_options(void);

/* The basic colours: the key of an index (0-15), and its default with or without the palette.
 * Null outside 0-15. */
const char *wc_basic_color_key(int index);
const char *wc_basic_color_default(int index, int palette_in_use);
/* The text of a basic colour from the section that fits the palette (scratch; never null for
 * 0-15). */
const char *wc_basic_color_text(int index, int palette_in_use);
/* PI_OP_BASIC_COLORS: the first min(16, count) entries of texts receive new copies. 0. */
int wc_read_basic_colors(intptr_t count, void *texts);
/* PI_OP_BASIC_RGB16: the basic colours that are triples as 16-bit components. 0. */
int wc_basic_rgb16(void *data, intptr_t count);

/* The font name the application font comes from: ApplicationFont, else SystemFont with the
 * default given; a name that is no stock font goes through the font aliases. Scratch or alias
 * storage. */
const char *wc_application_font_name(const char *system_font_default);
/* SystemFont's default at start-up: "SYSTEM_FONT" on Windows 3 (low byte of the version 3),
 * else "DEFAULT_GUI_FONT". */
const char *wc_system_font_default(int windows_version);

/* Window placement as the frame keeps it, and the texts of the keys that store it. */
typedef struct WcPlacement {
    uint32_t flags;        /* WC_WPF_SETMINPOSITION */
    uint32_t show_command; /* WC_SW_... */
    WcPoint min_position;
    WcPoint max_position;
    WcRect normal;
} WcPlacement;

#define WC_SW_SHOWNORMAL 1
#define WC_SW_SHOWMINIMIZED 2
#define WC_SW_SHOWMAXIMIZED 3
#define WC_SW_SHOWMINNOACTIVE 7
#define WC_WPF_SETMINPOSITION 0x1

/* Applies the start-up keys to the frame's current placement: the show command (from
 * StartupState, else StartupSize), NormalSize, NormalPosition and IconPosition. */
void wc_startup_placement(WcPlacement *placement, int32_t show_command);

/* The frame's state when the placement is saved. */
#define WC_FRAME_NORMAL 0
#define WC_FRAME_MINIMIZED 1
#define WC_FRAME_MAXIMIZED 2

/* Writes the placement keys that the file already has, when SaveStateOnExit says yes. The
 * number of keys written. */
int wc_save_placement(const WcPlacement *placement, int frame_state);

#ifdef __cplusplus
}
#endif

#endif
