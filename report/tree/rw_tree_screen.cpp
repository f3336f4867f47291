// The report tree of a screen: its extension record (type 17), the tree read from the screen's
// key-61 records when the screen is opened and written back into them before it is saved, and
// the page size kept with it.
//
// The key-61 run goes at the end of the screen's edit list, followed by a record of two bytes,
// 2 and 0, before the list's end byte; a new run replaces the old one whole or not at all, so a
// store that fails (no memory, an item too long for the stream) leaves the stored tree as it
// was. The records of screens written by older editors keep the tree inside key-40 records (the
// script text) as "digits#" and the text of one key-61 record; they read as if they were key 61.
#include "report/tree/rw_tree.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "foundation/hooks/pi_hooks.h"
#include "report/merge/rw_merge.h"
#include "report/pictures/rw_pictures.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/pi_flags.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_memory.h"

namespace {

constexpr int kTreeKey = 61;
constexpr int kOldTreeKey = 40;
constexpr std::size_t kRecordPayloadMax = 252;
constexpr int kPageWidthFlag = 9;
constexpr int kPageHeightFlag = 10;
constexpr int kDefaultPixelWidth = 144;
constexpr int kDefaultPixelHeight = 240;
constexpr unsigned char kClassDefaultColour = 2;

int pending_open_flags = 0;

void free_ext(ExtRecord *record)
{
    auto *ext = reinterpret_cast<RwScreenExt *>(record);
    rw_tree_free(ext->tree);
    rw_tree_free(ext->inclusions);
    rw_picture_cache_free(ext->picture_cache);
    sm_ffree(record);
}

bool is_marker(const unsigned char *record) { return record[0] == 2 && record[1] == 0; }

// The screen's records without the tree's run and its marker.
std::vector<unsigned char> other_records(SmScreen *screen)
{
    std::vector<unsigned char> out;
    for (const unsigned char *p = edit_list_data(screen->head.ext); *p; p += *p)
        if (p[1] != kTreeKey && !is_marker(p))
            out.insert(out.end(), p, p + *p);
    return out;
}

void append_payloads(std::vector<unsigned char> &out, const unsigned char *run, int key)
{
    for (const unsigned char *p = run; *p; p += *p)
        if (p[1] == key && p[0] >= 3)
            out.insert(out.end(), p + 2, p + p[0] - 1);
}

// A length as the presentation flags keep it: a number (with "." as its point), then "mm",
// "in" or nothing (pixels). unit: 1 millimetres, 0 inches, -1 pixels.
double parse_length(const char *text, int *unit)
{
    *unit = -1;
    double value = 0;
    if (!rw_parse_real(text, &value, &text))
        return 0;
    while (*text == ' ')
        text++;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    if (lower(text[0]) == 'm' && lower(text[1]) == 'm')
        *unit = 1;
    else if (lower(text[0]) == 'i' && lower(text[1]) == 'n')
        *unit = 0;
    return value;
}

// Device pixels per twip of the window system, asked once and kept in the record.
double pixels_per_twip(RwScreenExt *ext, bool vertical)
{
    double &scale = vertical ? ext->scale_y : ext->scale_x;
    if (scale <= 0 && rw_mw_gui_hook) {
        double asked = 0;
        rw_mw_gui_hook(vertical ? 2 : 1, 0, &asked);
        scale = asked;
    }
    return scale;
}

int to_twips(RwScreenExt *ext, const char *text, bool vertical)
{
    int unit = -1;
    double value = parse_length(text, &unit);
    switch (unit) {
    case 1: return static_cast<int>(value * 1440 / 25.4);
    case 0: return static_cast<int>(value * 1440);
    default: break;
    }
    if (value == 0)
        value = vertical ? kDefaultPixelHeight : kDefaultPixelWidth;
    if (pi_control_installed() && rw_mw_gui_hook) {
        const double scale = pixels_per_twip(ext, vertical);
        if (scale > 0)
            value /= scale;
    }
    return static_cast<int>(value);
}

} // namespace

void rw_pending_open_flags(int flags) { pending_open_flags = flags; }

int rw_display_mode(const SmScreen *screen) { return screen ? screen->pi_reset : 0; }

void rw_screen_ext_register() { ext_free_register(EXT_REPORT, free_ext); }

RwScreenExt *rw_screen_ext_make(SmScreen *screen)
{
    if (!screen)
        return nullptr;
    if (RwScreenExt *ext = rw_screen_ext(screen))
        return ext;
    // The record owns trees: freeing a screen (which tells the writer nothing) frees them too.
    rw_screen_ext_register();
    auto *ext = reinterpret_cast<RwScreenExt *>(ext_new(EXT_REPORT, sizeof(RwScreenExt)));
    if (!ext)
        return nullptr;
    ext->page_unit = -1;
    ext->open_flags = pending_open_flags;
    ext_push(&screen->head.ext, &ext->ext);
    rw_page_size_compute(screen);
    return ext;
}

void rw_page_size_compute(SmScreen *screen)
{
    RwScreenExt *ext = rw_screen_ext(screen);
    if (!ext || rw_display_mode(screen) == 1)
        return;
    const char *width = pi_flag_get(screen->head.ext, kPageWidthFlag, nullptr);
    const char *height = pi_flag_get(screen->head.ext, kPageHeightFlag, nullptr);
    int unit = -1;
    parse_length(width, &unit);
    ext->page_unit = unit;
    ext->page_width = to_twips(ext, width, false);
    ext->page_height = to_twips(ext, height, true);
}

std::vector<unsigned char> rw_tree_old_records(const unsigned char *edits)
{
    std::vector<unsigned char> out;
    for (const unsigned char *p = edits; p && *p; p += *p) {
        if (p[1] != kOldTreeKey || p[0] < 3)
            continue;
        const unsigned char *text = p + 2;
        const int length = p[0] - 2;
        int digits = 0;
        while (digits < length && std::isdigit(text[digits]))
            digits++;
        if (digits == 0 || digits >= length || text[digits] != '#')
            continue;
        const int rest = length - digits - 1;
        out.push_back(static_cast<unsigned char>(rest + 2));
        out.push_back(kTreeKey);
        out.insert(out.end(), text + digits + 1, text + digits + 1 + rest);
    }
    out.push_back(0);
    return out;
}

std::vector<unsigned char> rw_tree_payloads(SmScreen *screen)
{
    std::vector<unsigned char> out;
    if (!screen)
        return out;
    const unsigned char *run = edit_list_data(screen->head.ext);
    append_payloads(out, run, kTreeKey);
    if (out.empty() && !edit_run_find_raw(run, kTreeKey, -1)) {
        const std::vector<unsigned char> old = rw_tree_old_records(run);
        append_payloads(out, old.data(), kTreeKey);
    }
    return out;
}

std::vector<unsigned char> rw_tree_records(const std::vector<unsigned char> &stream)
{
    std::vector<unsigned char> out;
    for (std::size_t at = 0; at < stream.size(); at += kRecordPayloadMax) {
        const std::size_t size = std::min(kRecordPayloadMax, stream.size() - at);
        out.push_back(static_cast<unsigned char>(size + 3));
        out.push_back(kTreeKey);
        out.insert(out.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + size));
        out.push_back(0);
    }
    return out;
}

int rw_tree_load(SmScreen *screen)
{
    if (!screen)
        return 0;
    if (RwScreenExt *ext = rw_screen_ext(screen); ext && ext->tree)
        return 0;
    RwItemStream stream;
    stream.bytes = rw_tree_payloads(screen);
    stream.owner = screen;
    if (stream.bytes.empty())
        return 0;
    RwNode *inclusions = nullptr;
    RwNode *tree = nullptr;
    if (rw_tree_read_inclusions(&inclusions, &stream) < 0)
        return 0;
    // Name entries alone are no report: stored, they would read back as the inclusion list.
    if (rw_tree_io(0, &tree, &stream) < 0 || !tree || tree->node_kind == RW_NODE_NAME) {
        rw_tree_free(tree);
        rw_tree_free(inclusions);
        return 0;
    }
    rw_screen_normalize(screen);
    RwScreenExt *ext = rw_screen_ext_make(screen);
    if (!ext) {
        rw_tree_free(inclusions);
        rw_tree_free(tree);
        return 0;
    }
    rw_tree_free(ext->inclusions);
    ext->tree = tree;
    ext->inclusions = inclusions;
    edit_set(screen, NB_BACKGROUND, &kClassDefaultColour, 1);
    edit_set(screen, NB_FOREGROUND_BORDER, &kClassDefaultColour, 1);
    return 1;
}

int rw_tree_store(SmScreen *screen, RwNode *tree)
{
    RwScreenExt *ext = rw_screen_ext_make(screen);
    if (!ext)
        return 1;
    std::vector<unsigned char> list = other_records(screen);
    if (tree) {
        RwItemStream stream;
        if ((ext->inclusions && rw_tree_io(1, &ext->inclusions, &stream) != 0) || rw_tree_io(1, &tree, &stream) != 0)
            return 1;
        const std::vector<unsigned char> records = rw_tree_records(stream.bytes);
        list.insert(list.end(), records.begin(), records.end());
        list.push_back(2);
        list.push_back(0);
    }
    list.push_back(0);
    if (edit_list_attach(screen, list.data(), static_cast<long>(list.size())) != EDIT_OK)
        return 1;
    if (ext->tree != tree) {
        rw_tree_free(ext->tree);
        ext->tree = tree;
    }
    rw_tree_set_owner(ext->tree, screen);
    rw_tree_set_owner(ext->inclusions, screen);
    return tree ? 0 : 1;
}
