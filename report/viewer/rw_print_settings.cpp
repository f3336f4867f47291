// The viewer's printer and page settings and their file "rwviewpr.ini": one "KEY value" line a
// setting, the first line whose start matches a key winning. The file is written by people as
// well as by the program, so the reader takes whatever it can read from it and nothing more: a
// line is cut at 511 characters (the rest of it is dropped, never read as a line of its own),
// carriage returns and line feeds are removed, a value ends at a NUL, and a file of junk or
// without line ends leaves the defaults. At shut-down the settings are written back when the
// user asked for it; when the user switched saving off, the file's own values are kept and only
// its save flag changes. Under Windows the printer is the print dialog's: the default printer
// is taken at start-up without asking, and the choice is held until shut-down.
#include "report/viewer/rw_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "foundation/os/os_host.h"
#include "report/geometry/rw_geometry.h"
#include "vnt/pi_driver.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr const char *kSettingsFile = "rwviewpr.ini";
constexpr std::size_t kValueMax = 511;
constexpr const char *kGeneric = "Generic Printer";
constexpr unsigned kGuiPrinter = 10;
// The window systems that print through the Windows print dialog.
constexpr int kWindowsSystems[] = {PI_SYSTEM_MSWINDOWS, 5};

enum Kind { TEXT, NUMBER };
struct Key {
    const char *name;
    Kind kind;
};
// In the order they are written.
const Key kKeys[] = {
    {"DRIVER", TEXT},        {"DEVICEFILE", TEXT},  {"SPOOL_FILE", TEXT},    {"SPOOL_COMMAND", TEXT},
    {"PAPER_SIZE", TEXT},    {"CUSTOM_PAPER_SIZE", TEXT}, {"LEFTMARGIN", TEXT}, {"RIGHTMARGIN", TEXT},
    {"TOPMARGIN", TEXT},     {"BOTTOMMARGIN", TEXT}, {"ORIENTATION", NUMBER}, {"PIPE_OUTPUT", NUMBER},
    {"SAVE_SETTINGS_ON_EXIT", NUMBER},
};

// Paper names the page set-up offers, as the layout reads paper sizes.
struct Paper {
    const char *name;
    const char *size;
};
const Paper kPapers[] = {
    {"Letter", "8.5 x 11 in"}, {"Legal", "8.5 x 14 in"},  {"Executive", "7.25 x 10.5 in"},
    {"A4", "210 x 297 mm"},    {"A3", "297 x 420 mm"},    {"A5", "148 x 210 mm"},
};

std::string *text_slot(RwPrintSettings *s, const std::string &key)
{
    if (key == "DRIVER") return &s->driver;
    if (key == "DEVICEFILE") return &s->device_file;
    if (key == "SPOOL_FILE") return &s->spool_file;
    if (key == "SPOOL_COMMAND") return &s->spool_command;
    if (key == "PAPER_SIZE") return &s->paper;
    if (key == "CUSTOM_PAPER_SIZE") return &s->custom_size;
    if (key == "LEFTMARGIN") return &s->left;
    if (key == "RIGHTMARGIN") return &s->right;
    if (key == "TOPMARGIN") return &s->top;
    if (key == "BOTTOMMARGIN") return &s->bottom;
    return nullptr;
}

int *number_slot(RwPrintSettings *s, const std::string &key)
{
    if (key == "ORIENTATION") return &s->orientation;
    if (key == "PIPE_OUTPUT") return &s->pipe_output;
    if (key == "SAVE_SETTINGS_ON_EXIT") return &s->save_on_exit;
    return nullptr;
}

// The value of every key found in the file: the first matching line's, empty values left out.
std::map<std::string, std::string> read_values(const char *path, bool *opened)
{
    std::map<std::string, std::string> values;
    std::ifstream in(os_host_path(path), std::ios::binary);
    *opened = static_cast<bool>(in);
    if (!in)
        return values;
    // A line ends at LF or CR alone (files written on other systems), so no value holds either.
    auto take = [&values](std::string line) {
        // Only the first 511 characters of a line count, up to a NUL.
        if (line.size() > kValueMax)
            line.resize(kValueMax);
        line = line.substr(0, std::strlen(line.c_str()));
        for (const Key &key : kKeys) {
            const std::size_t n = std::strlen(key.name);
            if (values.count(key.name) || line.compare(0, n, key.name) != 0 || line.size() <= n)
                continue;
            std::size_t at = n + 1; // one separator
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                at++;
            std::string value = line.substr(at);
            // An empty value counts as absent: a later line may still give the key.
            if (!value.empty())
                values[key.name] = value;
            break;
        }
    };
    std::string line;
    for (char c; in.get(c);) {
        if (c == '\n' || c == '\r') {
            if (!line.empty())
                take(line);
            line.clear();
        } else if (line.size() <= kValueMax) {
            line += c;
        }
    }
    if (!line.empty())
        take(line);
    return values;
}

} // namespace

std::string rw_print_paper_text(const RwPrintSettings &settings)
{
    if (settings.paper == "Custom")
        return settings.custom_size;
    for (const Paper &paper : kPapers)
        if (settings.paper == paper.name)
            return paper.size;
    return settings.paper;
}

RwPrintSettings &rw_print_settings()
{
    static RwPrintSettings settings;
    return settings;
}

const char *rw_print_driver_for(const std::string &driver)
{
    return driver.empty() || driver == kGeneric ? "text" : "postscript";
}

int rw_print_settings_read(const char *path, RwPrintSettings *settings)
{
    bool opened = false;
    const std::map<std::string, std::string> values = read_values(path, &opened);
    if (!opened)
        return -1;
    for (const Key &key : kKeys) {
        const auto found = values.find(key.name);
        const bool present = found != values.end();
        if (key.kind == NUMBER) {
            *number_slot(settings, key.name) = present ? std::atoi(found->second.c_str()) : 0;
        } else if (std::strcmp(key.name, "PAPER_SIZE") == 0) {
            if (present)
                settings->paper = found->second;
        } else if (std::strcmp(key.name, "CUSTOM_PAPER_SIZE") == 0) {
            if (present && settings->custom_size.empty())
                settings->custom_size = found->second;
        } else {
            *text_slot(settings, key.name) = present ? found->second : std::string();
        }
    }
    return 0;
}

int rw_print_settings_write(const char *path, const RwPrintSettings &settings)
{
    std::FILE *out = std::fopen(os_host_path(path).c_str(), "wb");
    if (!out)
        return -1;
    RwPrintSettings values = settings; // the slot lookups take a settings record they may change
    for (const Key &key : kKeys) {
        if (key.kind == NUMBER) {
            std::fprintf(out, "%s %d\n", key.name, *number_slot(&values, key.name));
        } else if (const std::string *text = text_slot(&values, key.name); text && !text->empty()) {
            // A value is one line: a line end in it would make a key of its own.
            std::string line = text->substr(0, std::min(text->find_first_of("\r\n"), kValueMax));
            std::fprintf(out, "%s %s\n", key.name, line.c_str());
        }
    }
    const bool failed = std::fflush(out) != 0 || std::ferror(out);
    return std::fclose(out) != 0 || failed ? -1 : 0;
}

void rw_print_layout_update(RwPrintSettings *settings)
{
    RwLayout &layout = settings->layout;
    layout = rw_layout_unset();
    layout.unit_flags = 0;
    layout.orientation = 0;
    layout.paper_width = 12240;
    layout.paper_height = 15840;
    const std::string paper = rw_print_paper_text(*settings);
    rw_layout_parse(&layout, settings->orientation, rw_or_null(paper), rw_or_null(settings->left), rw_or_null(settings->right),
                    rw_or_null(settings->top), rw_or_null(settings->bottom));
}

std::string rw_print_margin_in_force(const RwPrintSettings &settings, char which)
{
    const std::string &set = which == 'l' ? settings.left : which == 'r' ? settings.right : which == 't' ? settings.top : settings.bottom;
    if (!set.empty())
        return set;
    if (settings.output_driver != "text")
        return "0.25 in"; // what the PostScript and Windows printers (and the viewer) take then
    // The text printer's own page: a bottom margin of an inch unless the page is counted in lines
    // or a top or bottom margin is set.
    const bool lines = ((settings.layout.unit_flags >> RW_UNITS_HEIGHT) & 3) == 1;
    return which == 'b' && !lines && settings.top.empty() ? "1 in" : "0 in";
}

RwLayout rw_print_layout_in_force(const RwPrintSettings &settings)
{
    RwPrintSettings used = settings;
    used.left = rw_print_margin_in_force(settings, 'l');
    used.right = rw_print_margin_in_force(settings, 'r');
    used.top = rw_print_margin_in_force(settings, 't');
    used.bottom = rw_print_margin_in_force(settings, 'b');
    rw_print_layout_update(&used);
    used.layout.settings = nullptr;
    return used.layout;
}

bool rw_print_gui_available()
{
    if (!rw_mw_gui_hook || !pi_control_installed())
        return false;
    const int system = pi_control(PI_CTL_SYSTEM_ID, 0, nullptr);
    return std::find(std::begin(kWindowsSystems), std::end(kWindowsSystems), system) != std::end(kWindowsSystems);
}

int rw_print_gui_request(RwPrinterRequest *request)
{
    return rw_mw_gui_hook ? rw_mw_gui_hook(kGuiPrinter, 0, request) : 0;
}

void rw_print_take_paper(RwPrintSettings *settings, const char *paper)
{
    if (!paper || !*paper)
        return;
    // A printer's paper is kept as it names it ("8.5 x 11in (Letter)"): the layout reads its size
    // from that text, whatever the page set-up's own list of names holds.
    settings->paper = "Custom";
    settings->custom_size = paper;
    rw_print_layout_update(settings);
}

void rw_print_startup()
{
    RwPrintSettings &settings = rw_print_settings();
    settings = RwPrintSettings{};
    settings.gui_printing = rw_print_gui_available() ? 1 : 0;
    if (settings.gui_printing) {
        // The default printer, asked without a dialog; the user's choice replaces it later.
        RwPrinterRequest request{};
        request.flags = RW_PRINT_DEFAULT;
        request.orientation = settings.orientation;
        rw_print_gui_request(&request);
        if (request.driver_name)
            settings.output_driver = request.driver_name;
        sm_ffree(request.driver_name);
        settings.orientation = request.orientation;
        settings.printer = request.saved;
        rw_print_take_paper(&settings, request.paper);
    }
    if (const char *path = sm_fi_path(kSettingsFile)) {
        settings.path = path;
        rw_print_settings_read(settings.path.c_str(), &settings);
    }
    if (!settings.gui_printing)
        settings.output_driver = rw_print_driver_for(settings.driver);
    rw_print_layout_update(&settings);
}

void rw_print_shutdown()
{
    RwPrintSettings &settings = rw_print_settings();
    const std::string path = settings.path.empty() ? kSettingsFile : settings.path;
    if (settings.save_on_exit) {
        rw_print_settings_write(path.c_str(), settings);
    } else {
        RwPrintSettings stored;
        bool opened = false;
        const auto values = read_values(path.c_str(), &opened);
        const auto flag = values.find("SAVE_SETTINGS_ON_EXIT");
        if (opened && flag != values.end() && std::atoi(flag->second.c_str()) != 0 &&
            rw_print_settings_read(path.c_str(), &stored) == 0) {
            stored.save_on_exit = 0;
            rw_print_settings_write(path.c_str(), stored);
        }
    }
    if (settings.gui_printing && settings.printer) {
        RwPrinterRequest request{};
        request.flags = RW_PRINT_RELEASE;
        request.saved = settings.printer;
        rw_print_gui_request(&request);
        sm_ffree(request.driver_name);
    }
    settings = RwPrintSettings{};
}
