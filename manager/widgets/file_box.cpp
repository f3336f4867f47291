// The file box (vnt/sm_filebox.h). With the presentation interface it is one control request;
// in a terminal it is the built-in form "qmfilebx", run by its own field, group, screen and
// prototyped functions, which replace the installed lists while the box is up.
//
// The box keeps the directory it shows as an absolute path of its own and lists it by that
// path: it never changes the process's working directory, because field timers and KSL run
// inside its key waits and may open files by relative names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "foundation/hooks/pi_hooks.h"
#include "foundation/options/manager_flags.h"
#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
#include "manager/input/input_loop.h"
#include "manager/widgets/file_box.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "ksl/exec/ksl_exec.h"
#include "vnt/rw_hooks.h"
#include "vnt/sm_field.h"
#include "vnt/sm_filebox.h"
#include "vnt/sm_input.h"
#include "vnt/sm_install.h"
#include "vnt/sm_ksl.h"
#include "manager/display/sm_display.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_prop_id.h"
#include "vnt/sm_qel.h"
#include "vnt/sm_regex.h"
#include "vnt/sm_rules.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFormName[] = "qmfilebx";
constexpr std::size_t kMaxFilters = 10;
constexpr std::size_t kMaxRecent = 20;
constexpr int kRouteOption = 29;    // behaviour option the box sets to 3 while it runs
constexpr int kInternalEnd = 32766; // the runtime's own "leave this dialog" key
constexpr int kQfileboxBuffer = 256;
#ifdef _WIN32
constexpr bool kCaseSensitive = false;
#else
constexpr bool kCaseSensitive = true;
#endif

struct FilterDirectory {
    std::string directory, filter;
};

std::vector<FilterDirectory> filter_directories;
std::vector<std::string> recent_directories;
std::string option_labels[2];
int dialog_option = 0;

// What the box holds while the form is up.
struct Box {
    std::string start_cwd; // the working directory at the start (absolute)
    std::string directory; // the directory listed (absolute, the box's own)
    std::string filter;
    int flags = 0;
};
Box *active = nullptr;

std::string lowered(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool has_wildcards(const std::string &text) { return text.find_first_of("*?") != std::string::npos; }

// The message text with "%s" replaced by the detail (appended when the text has none).
std::string message_with(int number, const std::string &detail)
{
    const char *found = sm_msgfind(number);
    std::string text = found ? found : "";
    if (std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, detail);
    else if (!detail.empty())
        text += (text.empty() ? "" : " ") + detail;
    return text;
}

// A name of the runtime's (Windows-1252) as the host's file calls want it.
std::string host(const std::string &name) { return os_host_path(name.c_str()); }

void show_error(int number, const std::string &detail) { sm_err_reset(message_with(number, detail).c_str()); }

std::string working_directory()
{
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? std::string() : os_text_from_system(here.string().c_str());
}

// The absolute directory a typed text names, taken relative to base; empty when it is no
// directory that exists.
std::string resolve_directory(const std::string &base, const std::string &text)
{
    std::error_code error;
    fs::path path(host(text));
    if (path.is_relative())
        path = fs::path(host(base)) / path;
    fs::path resolved = fs::canonical(path, error);
    if (error || !fs::is_directory(resolved, error) || error)
        return std::string();
    return os_text_from_system(resolved.string().c_str());
}

bool same_directory(const std::string &a, const std::string &b)
{
    std::error_code error;
    return !a.empty() && !b.empty() && fs::equivalent(host(a), host(b), error) && !error;
}

void remember_filter(const std::string &directory, const std::string &filter)
{
    for (FilterDirectory &pair : filter_directories)
        if (pair.filter == filter) {
            pair.directory = directory;
            return;
        }
    if (filter_directories.size() < kMaxFilters)
        filter_directories.push_back({directory, filter});
}

const std::string *remembered_for(const std::string &filter)
{
    for (const FilterDirectory &pair : filter_directories)
        if (pair.filter == filter)
            return &pair.directory;
    return nullptr;
}

void remember_recent(const std::string &directory)
{
    auto found = std::find(recent_directories.begin(), recent_directories.end(), directory);
    if (found != recent_directories.end())
        recent_directories.erase(found);
    recent_directories.insert(recent_directories.begin(), directory);
    if (recent_directories.size() > kMaxRecent)
        recent_directories.resize(kMaxRecent);
}

void remember(const std::string &directory, const std::string &filter)
{
    remember_filter(directory, filter);
    remember_recent(directory);
}

// The directory the box starts in when the caller gives none; false (SM_GETCWD shown) when the
// working directory cannot be read.
bool start_directory(const char *given, const std::string &filter, std::string &out)
{
    if (given && *given) {
        out = given;
        return true;
    }
    const std::string *remembered = remembered_for(has_wildcards(filter) ? filter : std::string());
    if (remembered) {
        out = *remembered;
        return true;
    }
    out = working_directory();
    if (out.empty()) {
        sm_fqui_msg(SM_GETCWD, nullptr);
        return false;
    }
    return true;
}

bool name_less(const std::string &a, const std::string &b)
{
    return kCaseSensitive ? a < b : sm_name_cmp(a.c_str(), b.c_str()) < 0;
}

void put_list(const char *field, const std::vector<std::string> &items)
{
    sm_n_clear_array(field);
    for (std::size_t i = 0; i < items.size(); i++)
        sm_i_putfield(field, static_cast<int>(i) + 1, items[i].c_str());
}

void clear_selection(const char *group)
{
    int count = sm_n_num_occurs(group);
    for (int position = 1; count > 0 && position <= 2000; position++)
        if (sm_isselected(group, position) > 0) {
            sm_deselect(group, position);
            count--;
        }
}

int selected_position(const char *group)
{
    int occurrences = sm_n_num_occurs(group);
    if (occurrences <= 0)
        return 0;
    char buffer[32] = "";
    if (sm_i_getfield(buffer, group, 1) < 0)
        return 0;
    return std::atoi(buffer);
}

// Lists the box's directory into "dirlist" and "filelist": 0, or -1 (SM_OPENDIR shown) when it
// cannot be listed.
int refresh_lists(Box &box)
{
    // The runtime's listing reads an unreadable directory as an empty one: ask first.
    std::error_code error;
    fs::directory_iterator probe(host(box.directory), error);
    if (error) {
        show_error(SM_OPENDIR, box.directory);
        return -1;
    }
    SmDirList *listing = sm_dir_open(box.directory.c_str());
    if (!listing)
        return -1;
    std::vector<std::string> directories, files;
    const char *name = sm_dir_next(listing);
    if (const char *text = sm_msgfind(SM_GETFILES)) {
        sm_d_msg_line(text, 0);
        if (!pi_control_installed())
            sm_m_flush();
    }
    try {
        for (; name; name = sm_dir_next(listing)) {
            if (listing->is_dir) {
                directories.emplace_back(name);
                continue;
            }
            std::string compared = kCaseSensitive ? std::string(name) : lowered(name);
            if (box.filter.empty() || sm_wild_match(compared.c_str(), box.filter.c_str()) == 0)
                files.emplace_back(name);
        }
    } catch (const std::bad_alloc &) {
        sm_dir_close(listing);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return -1;
    }
    sm_dir_close(listing);
    std::sort(directories.begin(), directories.end(), name_less);
    std::sort(files.begin(), files.end(), name_less);
    directories.insert(directories.begin(), "..");
    char *drives[26] = {};
    int drive_count = sm_drive_list(drives);
    for (int i = 0; i < drive_count; i++) {
        directories.emplace_back(drives[i]);
        sm_ffree(drives[i]);
    }
    put_list("dirlist", directories);
    clear_selection("filelistgrp");
    put_list("filelist", files);
    sm_select("dirlistgrp", 1);
    sm_n_putfield("wild", box.filter.c_str());
    sm_d_msg_line("", 0);
    return 0;
}

// Makes a typed directory (relative to the box's own) the one listed; -1 with SM_CHDIR shown
// when it names no directory, SM_OPENDIR when it cannot be listed.
int change_directory(Box &box, const std::string &text)
{
    std::string resolved = resolve_directory(box.directory, text);
    if (resolved.empty()) {
        show_error(SM_CHDIR, text);
        sm_n_putfield("directory", box.directory.c_str());
        return -1;
    }
    // A directory that cannot be listed is not entered: the lists keep showing the last one.
    std::error_code error;
    fs::directory_iterator probe(host(resolved), error);
    if (error) {
        show_error(SM_OPENDIR, resolved);
        sm_n_putfield("directory", box.directory.c_str());
        return -1;
    }
    box.directory = resolved;
    sm_n_putfield("directory", box.directory.c_str());
    return 0;
}

// A text typed into "wild": the directory part is changed to, the name part (or "*") is the
// filter; the lists follow.
int take_wild(Box &box, const std::string &text)
{
    std::size_t cut = text.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (cut != std::string::npos) {
        std::string directory = cut == 0 ? text.substr(0, 1) : text.substr(0, cut);
        if (change_directory(box, directory) < 0)
            return -1;
    }
    box.filter = name.empty() ? "*" : name;
    if (!kCaseSensitive)
        box.filter = lowered(box.filter);
    return refresh_lists(box);
}

std::string field_text(const char *name, int occurrence = 1)
{
    char buffer[512] = "";
    if (sm_i_getfield(buffer, name, occurrence) < 0)
        return std::string();
    return buffer;
}

// The file-box functions the form's hooks name.
int fbx_wild(int, const char *text, int, int)
{
    if (active)
        take_wild(*active, text ? text : "");
    return 0;
}

int fbx_directory(int, const char *text, int, int)
{
    if (active && change_directory(*active, text ? text : "") == 0)
        refresh_lists(*active);
    return 0;
}

int fbx_filelist(int, const char *, int occurrence, int flags)
{
    // A click selects through the group itself.
    if (!active || !(flags & (K_ENTRY | K_EXIT)) || sm_input_last_key() == MOUS)
        return 0;
    if (selected_position("filelistgrp") == 0 && !field_text("filelist", occurrence).empty())
        sm_select("filelistgrp", occurrence);
    if (active->flags & FB_NEW)
        return 0;
    int position = selected_position("filelistgrp");
    sm_n_putfield("wild", position > 0 ? field_text("filelist", position).c_str() : active->filter.c_str());
    return 0;
}

int fbx_file_grp(const char *group, int)
{
    if (!active || !group || sm_input_last_key() == MOUS)
        return 0;
    int position = selected_position(group);
    int occurrence = 0;
    if (position > 0) {
        int field_no = sm_i_gtof(group, position, &occurrence);
        if (field_no > 0)
            sm_o_gofield(field_no, occurrence);
    }
    return 0;
}

int fbx_mdbl()
{
    sm_ungetkey(NL);
    return 0;
}

// The runtime settings the box changes, and their putting back.
struct Saved {
    bool taken = false;
    FuncList lists[4]{};
    unsigned char *key_options = nullptr;
    std::vector<unsigned char> private_options;
    int preview = 0;
    int route_option = 0;
    int nl_routing = 0;
};
Saved *saved_settings = nullptr;
constexpr int kListTypes[4] = {SM_LIST_FIELD, SM_LIST_SCREEN, SM_LIST_GROUP, SM_LIST_PROTO};

void restore_settings(Saved &saved)
{
    if (!saved.taken)
        return;
    saved.taken = false;
    for (int i = 0; i < 4; i++) {
        FuncList *list = hooks_list(kListTypes[i]);
        sm_ffree(list->entries);
        *list = saved.lists[i];
    }
    sm_keyoption(NL, KEY_ROUTING, saved.nl_routing);
    sm_keyopt_set_current(saved.key_options);
    rw_preview_mode = saved.preview;
    sm_option(kRouteOption, saved.route_option);
}

int fbx_reset(const char *, int)
{
    if (saved_settings)
        restore_settings(*saved_settings);
    return 0;
}

const FuncEntry kFieldFunctions[] = {
    {"fbx_wild", SM_FUNC(fbx_wild), SM_LANG_C, 0, 0, 0},
    {"fbx_directory", SM_FUNC(fbx_directory), SM_LANG_C, 0, 0, 0},
    {"fbx_filelist", SM_FUNC(fbx_filelist), SM_LANG_C, 0, 0, 0},
};
const FuncEntry kScreenFunctions[] = {{"fbx_reset", SM_FUNC(fbx_reset), SM_LANG_C, 0, 0, 0}};
const FuncEntry kGroupFunctions[] = {{"fbx_file_grp", SM_FUNC(fbx_file_grp), SM_LANG_C, 0, 0, 0}};
const FuncEntry kProtoFunctions[] = {{"fbx_mdbl()", SM_FUNC(fbx_mdbl), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0}};

// Saves the settings and installs the box's own; false (SM_MALLOC shown) when memory runs out,
// with everything already changed put back.
bool take_settings(Saved &saved)
{
    try {
        unsigned char *current = sm_keyopt_current();
        saved.private_options.assign(current, current + SM_KEY_OPTION_CODES);
        saved.key_options = current;
    } catch (const std::bad_alloc &) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return false;
    }
    for (int i = 0; i < 4; i++) {
        FuncList *list = hooks_list(kListTypes[i]);
        saved.lists[i] = *list;
        *list = FuncList{};
    }
    saved.taken = true;
    sm_keyopt_set_current(saved.private_options.data());
    saved.preview = rw_preview_mode;
    rw_preview_mode = 0;
    saved.route_option = sm_option(kRouteOption, 3);
    // NL comes back unacted on: acting on it would move the cursor off the list entry it was
    // pressed on before the box reads that entry.
    saved.nl_routing = sm_keyoption(NL, KEY_ROUTING, RETURN);

    struct Install {
        int type;
        const FuncEntry *entries;
        int count;
    };
    const Install installs[] = {
        {SM_LIST_FIELD, kFieldFunctions, 3},
        {SM_LIST_SCREEN, kScreenFunctions, 1},
        {SM_LIST_GROUP, kGroupFunctions, 1},
        {SM_LIST_PROTO, kProtoFunctions, 1},
    };
    for (const Install &install : installs) {
        int count = install.count;
        if (!sm_install(install.type, install.entries, &count) || count < 0) {
            restore_settings(saved);
            sm_fqui_msg(SM_MALLOC, nullptr);
            return false;
        }
    }
    return true;
}

// A check box with its label, or hidden when its flag or label is missing.
void set_check_box(const char *name, const std::string &label, bool shown)
{
    if (!shown || label.empty()) {
        sm_obj_delete(name);
        return;
    }
    std::string text;
    int mnemonic = 0; // 1-based position of the character after "&", 0 none
    for (std::size_t i = 0; i < label.size(); i++) {
        if (label[i] == '&' && i + 1 < label.size()) {
            if (!mnemonic)
                mnemonic = static_cast<int>(text.size()) + 1;
            continue;
        }
        text += label[i];
    }
    sm_n_putfield(name, text.c_str());
    if (mnemonic)
        sm_prop_set_int(sm_prop_id_widget_num(PR_CURSCREEN, sm_n_fldno(name)), PR_MNEMONIC_POSITION, mnemonic);
}

// The recent directories as the fixed items of the "directory" drop-down.
void offer_recent()
{
    const int id = sm_prop_id_widget_num(PR_CURSCREEN, sm_n_fldno("directory"));
    for (std::size_t i = 0; i < recent_directories.size(); i++)
        sm_prop_set_m_str(id, PR_DROP_DOWN_DATA, static_cast<int>(i) + 1, recent_directories[i].c_str());
}

bool checked(const char *name) { return sm_n_fldno(name) > 0 && field_text(name) != "" && field_text(name) != " " && field_text(name) != "0"; }

// The path chosen in the form: "wild" joined to the box's directory, the directory left out
// when it is the working directory of the start.
std::string chosen_path(const Box &box, const std::string &name)
{
    if (fs::path(name).is_absolute())
        return name;
    if (same_directory(box.directory, box.start_cwd))
        return name;
    return (fs::path(box.directory) / name).string();
}

enum class Ended { Chosen, Nothing };

// The key loop of the form; the chosen path goes into path.
Ended run_form(Box &box, std::string &path)
{
    const int wild_no = sm_n_fldno("wild");
    const int dirlist_no = sm_n_fldno("dirlist");
    const int filelist_no = sm_n_fldno("filelist");
    for (;;) {
        int key = sm_input(0);
        if (key == QCTL) {
            std::string text = sm_input_qctl_text();
            sm_input_qctl_clear();
            if (!text.empty())
                sm_ctrl_hook_run(text.c_str());
            continue;
        }
        if (key == kInternalEnd || key == CLWIN || key == CLAPP || key == EXIT || key == ABORT)
            return Ended::Nothing;
        int current = sm_getcurno();
        int base = current > 0 ? sm_base_fldno(current) : 0;
        // The lists are plain fields, on which a double click is a click: its first click put
        // the cursor on the entry, and the double click takes it as NL would.
        if (key == MDBL && base > 0 && (base == dirlist_no || base == filelist_no))
            key = NL;
        if (key != NL && key != XMIT)
            continue;
        int occurrence = sm_occur_no();
        if (base == dirlist_no && dirlist_no > 0) {
            std::string entry = field_text("dirlist", occurrence);
            if (!entry.empty() && change_directory(box, entry) == 0)
                refresh_lists(box);
            continue;
        }
        if (base == filelist_no && filelist_no > 0) {
            std::string entry = field_text("filelist", occurrence);
            if (entry.empty())
                continue;
            clear_selection("filelistgrp");
            sm_select("filelistgrp", occurrence);
            if (!(box.flags & FB_NEW))
                sm_n_putfield("wild", entry.c_str());
        }
        std::string name = field_text("wild");
        if (name.empty())
            continue;
        if (has_wildcards(name)) {
            sm_gofield(wild_no);
            take_wild(box, name);
            continue;
        }
        std::string candidate = chosen_path(box, name);
        if (!(box.flags & (FB_SAVE | FB_NEW))) {
            std::string opened = fs::path(name).is_absolute() ? name : (fs::path(box.directory) / name).string();
            std::FILE *file = std::fopen(host(opened).c_str(), "rb");
            std::error_code error;
            if (!file || fs::is_directory(host(opened), error)) {
                if (file)
                    std::fclose(file);
                show_error(SM_NOFILE, name);
                continue;
            }
            std::fclose(file);
        }
        remember(box.directory, box.filter);
        path = candidate;
        return Ended::Chosen;
    }
}

// The box in a terminal: the form "qmfilebx". -1 when it cannot be shown, else 1 or 0 with the
// check-box bits.
int terminal_box(std::string &path, const std::string &start, const std::string &filter, const char *title,
                 int flags)
{
    if (active)
        return -1; // the box is modal and not re-entered
    if (sm_r_at_cur(kFormName) != 0)
        return -1;
    SmScreen *form = sm_cur_screen;
    Box box;
    box.flags = flags;
    box.start_cwd = working_directory();
    Saved saved;
    int result = -1;
    if (box.start_cwd.empty()) {
        sm_fqui_msg(SM_GETCWD, nullptr);
    } else if (take_settings(saved)) {
        Saved *outer_saved = saved_settings;
        saved_settings = &saved;
        active = &box;
        if (title && *title)
            sm_prop_set_str(PR_CURSCREEN, PR_TITLE, title);
        set_check_box("status1", option_labels[0], flags & FB_BUTTON1);
        set_check_box("status2", option_labels[1], flags & FB_BUTTON2);
        if (recent_directories.empty())
            remember_recent(box.start_cwd);
        offer_recent();
        box.directory = box.start_cwd;
        sm_n_putfield("directory", box.directory.c_str());
        change_directory(box, start); // on failure the box lists the working directory
        take_wild(box, filter);
        result = run_form(box, path) == Ended::Chosen ? 1 : 0;
        if (result == 1) {
            if ((flags & FB_BUTTON1) && checked("status1"))
                result |= FB_BUTTON1;
            if ((flags & FB_BUTTON2) && checked("status2"))
                result |= FB_BUTTON2;
        }
        // The form closes while its functions are installed: leaving the current list runs its
        // exit function, and the form's own exit function puts the settings back.
        active = nullptr;
        if (sm_cur_screen == form)
            sm_close_window();
        restore_settings(saved);
        saved_settings = outer_saved;
    }
    if (sm_cur_screen == form)
        sm_close_window();
    return result;
}

// The box as the window system's dialog.
int dialog_box(std::string &path, const std::string &start, const std::string &filter, const char *title,
               int flags)
{
    SmFileBoxRequest request{};
    request.start = start.empty() ? "." : start.c_str();
    request.initial = request.start;
    request.filter = filter.c_str();
    request.title = title ? title : "";
    int answer = pi_control(PI_CTL_FILE_BOX, flags, &request, -1);
    if (request.directory) {
        remember(request.directory, filter);
        sm_ffree(request.directory);
    }
    int result = 0;
    if (request.path) {
        path = request.path;
        sm_ffree(request.path);
        result = path.empty() ? 0 : 1;
    }
    if (answer < 0 && !result)
        return -1;
    return result | (request.buttons & (FB_BUTTON1 | FB_BUTTON2));
}

} // namespace

extern "C" {

int sm_filebox(char *buffer, int size, const char *directory, const char *filter, const char *title, int flags)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
    SuppressFlagCleared suppress;
    std::string path, start;
    int result;
    try {
        std::string wanted = filter ? filter : "";
        if (!start_directory(directory, wanted, start))
            return 0;
        // The event-notification (debugger) hook hears nothing of the box's own work.
        struct QuietEvents {
            SmKslDebugHook saved = sm_set_ksl_debug_hook(nullptr);
            ~QuietEvents() { sm_set_ksl_debug_hook(saved); }
        } quiet;
        result = pi_control_installed() ? dialog_box(path, start, wanted, title, flags)
                                        : terminal_box(path, start, wanted, title, flags);
    } catch (const std::bad_alloc &) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return -1;
    }
    if (result < 0)
        return -1;
    if (result & 1) {
        if (!buffer || size <= 0 || path.size() + 1 > static_cast<std::size_t>(size))
            return -1;
        std::memcpy(buffer, path.c_str(), path.size() + 1);
    }
    return result;
}

int sm_qfilebox(const char *target, const char *directory, const char *filter, const char *title, int flags)
{
    if (!target || !*target)
        return -1;
    KslVar *variable = ksl_var_find(target);
    FieldRef ref;
    fref_init(&ref);
    bool is_field = false;
    if (!variable) {
        if (!fref_make(&ref, target, 0, 0, 0, FREF_WRITE))
            return -1;
        is_field = true;
    }
    char buffer[kQfileboxBuffer];
    int result = sm_filebox(buffer, kQfileboxBuffer, directory, filter, title, flags);
    if (result > 0 && (result & 1)) {
        int written = variable ? ksl_var_put(variable, 1, buffer) : fref_put_text(&ref, buffer);
        if (written < 0)
            result = -1;
    }
    if (is_field)
        fref_release(&ref, 0);
    return result;
}

int filebox_set_labels(const char *label1, const char *label2)
{
    try {
        option_labels[0] = label1 ? label1 : "";
        option_labels[1] = label2 ? label2 : "";
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

void filebox_get_labels(const char **label1, const char **label2)
{
    if (label1)
        *label1 = option_labels[0].c_str();
    if (label2)
        *label2 = option_labels[1].c_str();
}

void sm_filebox_result(const char **label1, const char **label2) { filebox_get_labels(label1, label2); }

int filebox_set_option(int option)
{
    int previous = dialog_option;
    dialog_option = option;
    return previous;
}

int filebox_get_option(void) { return dialog_option; }

} // extern "C"

// Test access to the process-wide tables.
const std::vector<std::string> &filebox_recent_directories() { return recent_directories; }
std::size_t filebox_filter_count() { return filter_directories.size(); }
void filebox_forget_tables()
{
    recent_directories.clear();
    filter_directories.clear();
}
