// The settings the layer reads from its ini file: the keys and defaults of the sections Options,
// Fonts, Help, PaletteColors and NoPaletteColors, the presentation options, the frame options,
// the basic colours, the application font's name and the frame placement.
#include "mswin/core/driver/wc_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mswin/core/paint/mw_font_spec.h"
#include "mswin/core/paint/wc_color.h"
#include "mswin/core/paint/wc_color_resolve.h"
#include "mswin/core/driver/wc_globals.h"
#include "present/core/pi_alias.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"
#include "vnt/sm_setup.h"

// Turns the text values of the ini sections into the layer's state: flags and strings in the
// shared globals, the presentation options, colour texts and the frame placement. Each reader
// fetches values through the ini reader with a default, interprets the text itself and stores the
// result. The texts returned directly by the pixmap, colour and font methods lie in reused scratch
// storage, so a caller uses or copies them before many more reads. The colour readers depend on
// the palette flag in the globals, which has to be settled before they run. Saving the placement
// writes the same keys that the startup placement reads.
const WcSetupKey wc_setup_keys[WC_SETUP_KEY_COUNT] = {
    {"SMBASE", 0},     {"SMTERM", 1},   {"SMPATH", 2},     {"SMVARS", 3},
    {"SMUSER", 4},     {"SMFLIBS", 5},  {"SMDICNAME", 6},  {"SMRBCONFIG", 10},
    {"SMRBHOST", 7},   {"SMRBPORT", 8}, {"SMTPSIF", 11},
};

namespace {

// One basic colour: its key, which is the same in both colour sections, and a default for either
// palette state as decimal red/green/blue.
struct BasicColor {
    const char *key;
    const char *with_palette;
    const char *without_palette;
};

// The position in this table is the index taken by the wc_basic_color methods and the order of the
// filled arrays. Only blue to white differ between the columns: blue is 0/0/191 with a palette and
// 0/0/128 without.
const BasicColor basic_colors[16] = {
    {"black", "128/128/128", "128/128/128"},
    {"blue", "0/0/191", "0/0/128"},
    {"green", "0/191/0", "0/128/0"},
    {"cyan", "0/191/191", "0/128/128"},
    {"red", "191/0/0", "128/0/0"},
    {"magenta", "191/0/191", "128/0/128"},
    {"yellow", "191/191/0", "128/128/0"},
    {"white", "191/191/191", "192/192/192"},
    {"hi_black", "0/0/0", "0/0/0"},
    {"hi_blue", "0/0/255", "0/0/255"},
    {"hi_green", "0/255/0", "0/255/0"},
    {"hi_cyan", "000/255/255", "000/255/255"},
    {"hi_red", "255/0/0", "255/0/0"},
    {"hi_magenta", "255/0/255", "255/0/255"},
    {"hi_yellow", "255/255/0", "255/255/0"},
    {"hi_white", "255/255/255", "255/255/255"},
};

// Copies the value into a string of its own, so that later reads cannot overwrite it while the
// caller still needs it.
std::string option(const char *key, const char *default_value)
{
    return wc_ini_get_string(WC_SECTION_OPTIONS, key, default_value);
}

bool same_text_any_case(const std::string &a, const char *b) { return sm_nistrcmp(a.c_str(), b, -1) == 0; }

// True only when both numbers were read. "640 480" passes; "640,480" stops at the comma after one
// number, when *first has already been changed, so callers use the values only on true.
bool two_numbers(const std::string &text, int *first, int *second)
{
    return std::sscanf(text.c_str(), "%d %d", first, second) == 2;
}

// The copy belongs to the caller, who frees it with sm_ffree; null when memory runs out.
char *copy_text(const std::string &text) { return sm_strdup(text.c_str()); }

} // namespace

// data is a PiOptions or null. The globals get the move threshold and help path in both cases;
// only the option flags and copies need the record.
int wc_read_window_options(void *data)
{
    WcGlobals *g = wc_globals();
    // The key list is allocated for this method and freed below. A list that starts with its NUL
    // holds no keys, which is reported as a problem with the file; reading then goes on with the
    // defaults.
    if (char *keys = wc_ini_section_keys(WC_SECTION_OPTIONS)) {
        if (!keys[0]) {
            // The file with the place it was looked for: a bare name lies in the Windows directory.
            const std::string text =
                std::string("Problem opening or reading initialization file \"") + wc_ini_looked_for() + "\"";
            sm_err_print(text.c_str(), 1);
        }
        sm_ffree(keys);
    }
    auto *options = static_cast<PiOptions *>(data);
    const std::string stacked = option("StackedWindowType", "Dialog");
    const bool hide = wc_ini_yes(option("HideHiddenWindows", "Yes").c_str());
    // Text that does not start with a number gives 0, not the default 10, which serves only when
    // the key has no value.
    const int threshold = static_cast<int>(std::strtol(option("MoveThreshold", "10").c_str(), nullptr, 10));
    g->move_threshold = threshold;

    std::string help = wc_ini_get_string(WC_SECTION_HELP, "EditorHelpPath", "");
    // The path is kept with forward slashes: C:\help\ed becomes C:/help/ed.
    for (char &c : help)
        if (c == '\\')
            c = '/';
    sm_ffree(g->editor_help_path);
    g->editor_help_path = copy_text(help);

    if (!options)
        return 0;
    // Only the first letter decides: m or M selects MDI stacking by clearing the flag, and
    // everything else, an empty value included, means dialogs.
    if (!stacked.empty() && (stacked[0] == 'm' || stacked[0] == 'M'))
        options->flags &= ~static_cast<uint32_t>(PI_OPT_STACKED_DIALOGS);
    else
        options->flags |= PI_OPT_STACKED_DIALOGS;
    if (hide)
        options->flags |= PI_OPT_HIDE_HIDDEN;
    else
        options->flags &= ~static_cast<uint32_t>(PI_OPT_HIDE_HIDDEN);
    options->move_threshold = threshold;
    // The stored path is null when its copy failed, so an empty string takes its place.
    options->editor_help_path = g->editor_help_path ? g->editor_help_path : "";
    return 0;
}

// out points to a const char pointer, which receives the name, or an empty text when none is set.
int mw_intro_pixmap_name(void *out)
{
    if (out)
        *static_cast<const char **>(out) = wc_ini_get_string(WC_SECTION_OPTIONS, "IntroPixmap", "");
    return 0;
}

// Answers 1 when PaletteUse asks for a palette, else 0; the other options go into the globals, the
// setup variables or the environment.
int wc_read_frame_options(void)
{
    WcGlobals *g = wc_globals();
    for (const WcSetupKey &setup : wc_setup_keys) {
        const std::string value = option(setup.key, "");
        // An empty value leaves the variable alone. A negative answer from the setup call sends
        // the value to the environment instead, as KEY=value. The row comes from the table because
        // it is not the key's position there: SMRBCONFIG stands eighth but has row 10.
        if (value.empty() || sm_set_setup_var(setup.row, value.c_str()) >= 0)
            continue;
        const std::string text = std::string(setup.key) + "=" + value;
        sm_putenv_copy(text.c_str());
    }
    const std::string title = option("FrameTitle", "");
    if (!title.empty()) {
        // Both copies are made before either old string is freed, so when one fails the name and
        // the caption both stay as they were.
        char *name = copy_text(title);
        char *caption = copy_text(title);
        if (name && caption) {
            sm_ffree(g->app_name);
            sm_ffree(g->frame_caption);
            g->app_name = name;
            g->frame_caption = caption;
        } else {
            sm_ffree(name);
            sm_ffree(caption);
        }
    }
    // The look is on unless the value begins with n or N; an empty value also leaves it on.
    const std::string look = option("3D", "Yes");
    if (!look.empty() && (look[0] == 'n' || look[0] == 'N'))
        g->flags &= ~WC_FLAG_3D;
    else
        g->flags |= WC_FLAG_3D;
    if (wc_ini_yes(option("KeepInMDI", "No").c_str()))
        g->flags |= WC_FLAG_KEEP_IN_MDI;
    else
        g->flags &= ~WC_FLAG_KEEP_IN_MDI;
    const std::string palette = option("PaletteUse", "Enable");
    return same_text_any_case(palette, "Enable") || same_text_any_case(palette, "Friendly") ||
           same_text_any_case(palette, "Full");
}

// Sets or clears the centring flag and returns the wallpaper's name. The name is read last, so no
// other read here can reuse its storage.
const char *wc_read_wallpaper_options(void)
{
    WcGlobals *g = wc_globals();
    if (same_text_any_case(option("MDIWallpaperStyle", ""), "Center"))
        g->flags |= WC_FLAG_WALLPAPER_CENTRED;
    else
        g->flags &= ~WC_FLAG_WALLPAPER_CENTRED;
    return wc_ini_get_string(WC_SECTION_OPTIONS, "MDIWallpaperPixmap", "");
}

const char *wc_basic_color_key(int index)
{
    return index >= 0 && index < 16 ? basic_colors[index].key : nullptr;
}

const char *wc_basic_color_default(int index, int palette_in_use)
{
    if (index < 0 || index >= 16)
        return nullptr;
    return palette_in_use ? basic_colors[index].with_palette : basic_colors[index].without_palette;
}

// The palette flag picks both the section and the default. Index 1 without a palette reads "blue"
// from NoPaletteColors and falls back to 0/0/128.
const char *wc_basic_color_text(int index, int palette_in_use)
{
    if (index < 0 || index >= 16)
        return nullptr;
    return wc_ini_get_string(palette_in_use ? WC_SECTION_PALETTE_COLORS : WC_SECTION_NO_PALETTE_COLORS,
                             basic_colors[index].key, wc_basic_color_default(index, palette_in_use));
}

// data is an array of at least count pointers. Each of the first sixteen at most gets an allocated
// text that the caller owns, or null when memory runs out.
int wc_read_basic_colors(intptr_t count, void *data)
{
    auto **texts = static_cast<char **>(data);
    if (!texts)
        return 0;
    const WcGlobals *g = wc_globals();
    for (int i = 0; i < 16 && i < count; i++) {
        texts[i] = sm_strdup(wc_basic_color_text(i, g->palette_in_use));
        // Without a colour source the texts are still delivered; only resolving them is left out.
        if (!texts[i] || !g->color_source)
            continue;
        // Resolved once with its shade and once without: the basic colours hold their palette
        // entries and brushes for the whole run.
        WcBrushPair with_shade{}, plain{};
        wc_color_brush_pair_for_spec(g->color_source, texts[i], 1, 0, 1, &with_shade, nullptr);
        wc_color_brush_pair_for_spec(g->color_source, texts[i], 0, 0, 1, &plain, nullptr);
    }
    return 0;
}

// data has room for count entries. All sixteen texts are read even for a smaller count, and a
// larger one is cut to 16 before it is narrowed to 32 bits.
int wc_basic_rgb16(void *data, intptr_t count)
{
    if (!data || count <= 0)
        return 0;
    // Copied out: the scratch buffers of sixteen reads would overlap.
    std::string kept[16];
    const char *texts[16];
    const int palette = wc_globals()->palette_in_use;
    for (int i = 0; i < 16; i++) {
        kept[i] = wc_basic_color_text(i, palette);
        texts[i] = kept[i].c_str();
    }
    wc_palette_rgb16(texts, static_cast<WcRgb16 *>(data), static_cast<int32_t>(count > 16 ? 16 : count));
    return 0;
}

// The low byte holds the major version, so 0x0A03 gives SYSTEM_FONT and 0x0004 gives
// DEFAULT_GUI_FONT.
const char *wc_system_font_default(int windows_version)
{
    return (windows_version & 0xFF) == 3 ? "SYSTEM_FONT" : "DEFAULT_GUI_FONT";
}

// ApplicationFont wins over SystemFont, and the default passed in serves when neither has a value.
const char *wc_application_font_name(const char *system_font_default)
{
    const char *name = wc_ini_get_string(WC_SECTION_FONTS, "ApplicationFont", "");
    if (!*name)
        name = wc_ini_get_string(WC_SECTION_FONTS, "SystemFont", system_font_default);
    if (wc_stock_font_lookup(name, nullptr))
        return name; // stock names never pass through the aliases
    return pi_alias_lookup(name, pi_alias_table());
}

// The caller fills in the normal rectangle first: a size alone keeps its corner, a position alone
// keeps its size, and missing keys change nothing.
void wc_startup_placement(WcPlacement *placement, int32_t show_command)
{
    if (!placement)
        return;
    placement->show_command = static_cast<uint32_t>(show_command);
    // StartupState goes before StartupSize. The caller's show command survives only if the text is
    // still empty after both.
    std::string state = option("StartupState", "");
    if (state.empty())
        state = option("StartupSize", "Normal");
    // Of the values starting with m, only the full word Maximized maximises; the others start
    // minimised without activation.
    if (!state.empty() && (state[0] == 'm' || state[0] == 'M'))
        placement->show_command =
            same_text_any_case(state, "Maximized") ? WC_SW_SHOWMAXIMIZED : WC_SW_SHOWMINNOACTIVE;
    else if (!state.empty())
        placement->show_command = WC_SW_SHOWNORMAL;

    WcRect &normal = placement->normal;
    int a = 0, b = 0;
    // The size is applied before the position, which then moves the rectangle whole. From corner
    // 10,10, "640 480" gives right 650 and bottom 490; "100 50" then gives 100,50 to 740,530.
    if (two_numbers(option("NormalSize", ""), &a, &b)) {
        normal.right = normal.left + a;
        normal.bottom = normal.top + b;
    }
    if (two_numbers(option("NormalPosition", ""), &a, &b)) {
        // Width and height are taken before left and top are overwritten.
        const int32_t width = normal.right - normal.left;
        const int32_t height = normal.bottom - normal.top;
        normal.left = a;
        normal.top = b;
        normal.right = a + width;
        normal.bottom = b + height;
    }
    if (two_numbers(option("IconPosition", ""), &a, &b)) {
        placement->min_position.x = a;
        placement->min_position.y = b;
        // Windows uses the minimised position only when this flag is set.
        placement->flags |= WC_WPF_SETMINPOSITION;
    }
}

// Returns how many keys were written; 0 when SaveStateOnExit does not begin with y or Y.
int wc_save_placement(const WcPlacement *placement, int frame_state)
{
    const std::string save = option("SaveStateOnExit", "No");
    if (!placement || save.empty() || (save[0] != 'y' && save[0] != 'Y'))
        return 0;
    // Only keys the file already has are written: a file without them keeps its own layout.
    auto present = [](const char *key) { return !same_text_any_case(option(key, "Dummy"), "Dummy"); };
    // Writes the form that two_numbers reads back. Two 32-bit numbers of at most 11 characters,
    // the space and the NUL take 24 bytes, so the buffer is large enough.
    auto pair = [](int32_t a, int32_t b) {
        char text[32];
        std::snprintf(text, sizeof text, "%d %d", static_cast<int>(a), static_cast<int>(b));
        return std::string(text);
    };
    const WcRect &normal = placement->normal;
    struct Item {
        const char *key;
        std::string value;
    } items[] = {
        {"StartupState", frame_state == WC_FRAME_MAXIMIZED   ? "Maximized"
                         : frame_state == WC_FRAME_MINIMIZED ? "Minimized"
                                                             : "Normal"},
        {"NormalSize", pair(normal.right - normal.left, normal.bottom - normal.top)},
        {"NormalPosition", pair(normal.left, normal.top)},
        {"IconPosition", pair(placement->min_position.x, placement->min_position.y)},
    };
    int written = 0;
    // The presence test comes first, so an absent key is not created. A key whose value is the
    // word Dummy counts as absent.
    for (const Item &item : items)
        if (present(item.key) && mw_ini_write_string(WC_SECTION_OPTIONS, item.key, item.value.c_str()) == 0)
            written++;
    return written;
}
