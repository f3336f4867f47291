// Loading the setup from its sources and applying it at start-up.
//
// Sources in rising priority: defaults, a setup image, the SMVARS file, the SMSETUP file, the
// environment, the ini table. In override mode each source replaces what came before; after a
// setup image fails to read, the load leaves override mode and every later source only fills
// slots (and behaviour options) that are still unset, so the first source to set one wins.
#include <cstring>
#include <string>

#include "foundation/hooks/pi_hooks.h"
#include "foundation/setup/setup_slots.h"
#include "foundation/setup/setup_internal.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_os.h"

namespace {

// Builds the setup tables from several sources, then acts on the result. Both public load calls go
// through load(), which settles a terminal name, reads the setup files and lets environment and
// ini rows fill the slots. sm_setup_init runs that load once, then sm_setup_apply, and last
// reduces each option list to the text for the terminal. Libraries, colour map and script modules
// are reached through function pointers installed by other layers. Those pointers and the run-once
// flag are the state kept here; the values live in the setup tables.
constexpr int kCannotOpen = -1;
constexpr long kImageLimit = 1L << 20;

bool setup_initialised = false;
SmLibraryOpener library_opener = nullptr;
SetupColmapLoader colmap_loader = nullptr;
SetupModuleLoader module_loader = nullptr;

// Decides whether a file may still change the terminal name: kNone and kOutside (ini row or
// environment) give way to a file's SMTERM, kOther stays.
enum class TermSource { kNone, kOutside, kOther };

// Reads one setup file and applies it; the file is closed. 0 or the reader's code.
int read_and_apply(KFILE *file, bool override_mode)
{
    SetupStage stage;
    int status = setup_read_file(file, stage);
    kw_close(file, 0);
    if (status == 0)
        setup_apply_stage(stage, override_mode);
    return status;
}

// A file that opens but fails to read also moves on to the next path. The result belongs to the
// last path tried: a damaged first file (-5) and an absent second one give -1.
int read_default_first_file(bool override_mode)
{
    std::string base = sm_smbase();
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += '/';
    int status = kCannotOpen;
    for (const std::string &path : {base + "config/smvars.bin", base + "smvars.bin"}) {
        KFILE *file = kw_disk_open(path.c_str(), 0);
        status = file ? read_and_apply(file, override_mode) : kCannotOpen;
        if (status == 0)
            break;
    }
    return status;
}

// The terminal name from the file variable SMTERM, when it is set.
void term_from_file_variable()
{
    const char *value = sm_file_var_value(SI_TERM);
    if (value && *value)
        sm_term_name_set(value);
}

// Tries the name already set, the SMTERM file variable, the ini row, then SMTERM and TERM from the
// environment. It has to run before ini_table_source, which empties the SMTERM row.
TermSource settle_terminal()
{
    if (sm_term_name()[0])
        return TermSource::kOther;
    if (const char *value = sm_file_var_value(SI_TERM); value && *value) {
        sm_term_name_set(value);
        return TermSource::kOther;
    }
    const char *value = sm_env_var_value(SM_INI_SMTERM);
    if (!value || !*value)
        value = sm_getenv("SMTERM");
    if (!value || !*value)
        value = sm_getenv("TERM");
    if (!value || !*value)
        return TermSource::kNone;
    sm_term_name_set(value);
    return TermSource::kOutside;
}

void environment_source(bool override_mode)
{
    for (int table : {kTableOptions, kTableFiles}) {
        int slots = table == kTableOptions ? SM_SO_COUNT : SM_SI_COUNT;
        for (int slot = 0; slot < slots; slot++) {
            const char *name = sm_setup_var_name(table, slot);
            const char *value = name ? sm_getenv(name) : nullptr;
            if (!value || (!override_mode && !setup_slot(table, slot).empty()))
                continue;
            // A variable that is present but empty unsets the slot, so in override mode it removes
            // what a file stored.
            setup_store(table, slot, *value ? setup_list_of(value) : SetupValue());
        }
    }
}

void ini_table_source(bool override_mode)
{
    for (int row = 0; row < SM_INI_ROWS; row++) {
        int slot = 0;
        int table = setup_ini_target(row, &slot);
        SetupValue &value = setup_ini_row(row);
        // A row set to an empty string still holds two NULs, so it is not skipped here, unlike a
        // row that was never set.
        if (table == kTableNone || value.empty())
            continue;
        if (!override_mode && !setup_slot(table, slot).empty())
            continue;
        setup_store(table, slot, value);
        value.clear(); // the value moves from the row to its target
    }
}

int load(const void *image, size_t size)
{
    // Called for its effect: it fills the version text if none is set yet.
    sm_version_text();
    bool override_mode = true;
    setup_forget_options_set();

    TermSource term_source = settle_terminal();

    setup_store(kTableOptions, SO_LDBLIBNAME, setup_list_of("ldb.lib"));
    setup_store(kTableOptions, SO_LDBNAME, setup_list_of("ldb"));

    if (image) {
        KFILE *file = kw_mem_open_buffer(image, static_cast<long>(size));
        // A buffer that cannot be opened counts as a failed image too.
        if (!file || read_and_apply(file, true) != 0)
            override_mode = false;
    }

    // The first call fixes the base directory, and later changes to SMBASE go unseen until the
    // setup is reset.
    sm_smbase();

    int first_status;
    const char *first_name = sm_env_var_value(SM_INI_SMVARS);
    if (!first_name || !*first_name)
        first_name = sm_getenv("SMVARS");
    if (first_name && *first_name) {
        KFILE *file = kw_open_by_kind(first_name, KW_KIND_SETUP, 0);
        first_status = file ? read_and_apply(file, override_mode) : kCannotOpen;
    } else {
        first_status = read_default_first_file(override_mode);
    }

    // Done here because the SMSETUP value below may be qualified by terminal. With TERM=vt100 and
    // a file naming xterm, "(xterm)name" must be matched against xterm. It is repeated at the end,
    // since later sources can change SMTERM again.
    bool term_follows_files = term_source != TermSource::kOther;
    if (term_follows_files)
        term_from_file_variable();

    // Held as a copy, because applying the second file may replace the slot the name came from.
    std::string second_name;
    const char *from_environment = sm_getenv("SMSETUP");
    if (override_mode && from_environment && *from_environment)
        second_name = from_environment;
    else if (const char *value = sm_setup_value(sm_file_var_value(SI_SETUP), 1))
        second_name = value;
    int second_status = 0;
    if (!second_name.empty()) {
        KFILE *file = kw_open_by_kind(second_name.c_str(), KW_KIND_SETUP, 0);
        int status = file ? read_and_apply(file, override_mode) : kCannotOpen;
        // Codes of the second file are returned positive, so a damaged SMSETUP file gives 5 where
        // a damaged first file gives -5. sm_setup_init stops only below -1 and therefore carries
        // on after the 5.
        second_status = -status;
    }

    environment_source(override_mode);
    ini_table_source(override_mode);

    if (term_follows_files)
        term_from_file_variable();
    return second_status != 0 ? second_status : first_status;
}

// Resolves one option string to its text for this terminal, stored back as a single string.
void resolve_option_string(int index)
{
    // On xterm the list "(vt100)a", "(xterm)b" becomes the single string "b". When no string
    // applies, the list is left as it was.
    const char *value = sm_setup_value(sm_soption_value(index), 1);
    if (!value)
        return;
    std::string resolved = value; // sm_soption frees the value it replaces
    sm_soption(index, resolved.c_str());
}

int open_library(const char *name)
{
    // With no opener installed the status is -1, returned as -3; zero and positive results become
    // 0.
    int status = library_opener ? library_opener(name) : -1;
    return status < 0 ? status - 2 : 0;
}

int open_libraries_of(const char *text)
{
    // sm_each_in_list writes into its text, so it gets a private copy.
    std::string names = text;
    return sm_each_in_list(names.data(), open_library);
}

int load_ksl_module(const char *name)
{
    int status = module_loader ? module_loader(name) : -1;
    return status < 0 ? status - 2 : 0;
}

int load_ksl_modules_of(const char *text)
{
    std::string names = text;
    return sm_each_in_list(names.data(), load_ksl_module);
}

} // namespace

void setup_load_reset(void) { setup_initialised = false; }

extern "C" int sm_load_setup(const void *image)
{
    size_t size = image ? static_cast<size_t>(kw_bin_image_length(image, kImageLimit)) : 0;
    return load(image, size);
}

extern "C" int sm_load_setup_image(const void *image, size_t size)
{
    // A null image or a zero size means no image at all, which keeps the load in override mode.
    return load(image && size ? image : nullptr, size);
}

extern "C" int sm_setup_init(const void *image)
{
    if (setup_initialised)
        return 0;
    // Set before the work starts, so a failed start is not retried: later calls return 0 until
    // setup_load_reset.
    setup_initialised = true;
    // Drops a failure left from earlier prompts, so the check below reports only this start.
    setup_take_prompt_failure();
    int status = sm_load_setup(image);
    // -1, no usable first file, is tolerated because the other sources may suffice.
    if (status < -1)
        return status;
    int applied = sm_setup_apply();
    if (setup_take_prompt_failure())
        return SM_SETUP_NO_TERMINAL;
    if (applied != 0)
        return applied;
    // Comes last because sm_setup_apply may have asked for the terminal, and resolving discards
    // the strings for other terminals.
    for (int index = 0; index < SM_SO_COUNT; index++)
        resolve_option_string(index);
    return status;
}

extern "C" int sm_setup_apply(void)
{
    const char *path = sm_setup_value(sm_soption_value(SO_PATH), 1);
    if (path) {
        std::string resolved = path;
        sm_soption(SO_PATH, resolved.c_str());
    } else {
        // Unlike the other options, a path with no string for this terminal is cleared.
        sm_soption(SO_PATH, nullptr);
    }

    int result = 0;
    if (const char *libraries = sm_file_var_value(SI_FLIBS)) {
        // The explicit length carries the inner NULs along: "a", "b" and the final empty string
        // make 5 bytes. The copy also survives a change to the slot during the callbacks.
        std::string copy(libraries, setup_list_length(libraries));
        // May prompt for the terminal, so the colour map below is resolved with the answer.
        result = setup_each_applying(copy.c_str(), true, open_libraries_of);
    }

    if (const char *colour_map = sm_setup_value(sm_file_var_value(SI_COLMAP), 1);
        colour_map && *colour_map && colmap_loader)
        colmap_loader(colour_map);

    if (pi_control_installed()) {
        sm_option(IND_OPTIONS, 0);
        if (const char *units = sm_file_var_value(SI_UNITS))
            pi_control(PI_CTL_DEFAULT_UNIT, 0, const_cast<char *>(units));
    }
    return result;
}

extern "C" int sm_load_init_ksl(void)
{
    int result = 0;
    if (const char *modules = sm_file_var_value(SI_KSLMODS)) {
        std::string copy(modules, setup_list_length(modules));
        result = setup_each_applying(copy.c_str(), true, load_ksl_modules_of);
    }
    // Emptied even when a module failed, so a second call loads nothing unless the slot is filled
    // again.
    setup_store(kTableFiles, SI_KSLMODS, SetupValue());
    return result;
}

// Calls fn for each name between "|" or ";", trimmed and skipping blank ones, and returns the last
// non-zero status. " a ; ;b" gives "a" and "b". The text must be writable, and a name passed to fn
// ends at its NUL only during that call.
extern "C" int sm_each_in_list(char *text, int (*fn)(const char *name))
{
    if (!text || !fn)
        return 0;
    int result = 0;
    char *at = text;
    for (;;) {
        char *end = at + std::strcspn(at, "|;");
        char *first = at;
        while (first < end && (*first == ' ' || *first == '\t'))
            first++;
        char *last = end;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r' ||
                                last[-1] == '\n'))
            last--;
        if (last > first) {
            // Without trailing blanks, last is the separator itself. It must be restored before
            // *end is tested, or the walk would stop after the first name.
            char saved = *last;
            *last = '\0';
            int status = fn(first);
            *last = saved;
            if (status != 0)
                result = status;
        }
        if (!*end)
            return result;
        at = end + 1;
    }
}

extern "C" void sm_free_setup_vars(void)
{
    // SI_KSLMODS survives because sm_load_init_ksl reads and clears it itself. Pointers obtained
    // earlier from the cleared slots are no longer valid.
    for (int index = 0; index < SM_SI_COUNT; index++)
        if (index != SI_TPSIF && index != SI_KSLMODS)
            setup_slot(kTableFiles, index).clear();
    setup_forget_asked();
}

extern "C" int sm_close_last_ok(void)
{
    // Gives 1 only when the option is 1 and the control, if installed, answers the query with 0.
    if (sm_option(CLOSELAST_OPT, SM_OPTION_QUERY) != 1)
        return 0;
    return !pi_control_installed() || pi_control(PI_CTL_CLOSE_LAST_QUERY, 0, nullptr) == 0
               ? 1
               : 0;
}

// Returns the previous opener so a caller can put it back; setup_load_reset leaves the loaders
// installed.
extern "C" SmLibraryOpener sm_setup_library_opener(SmLibraryOpener opener)
{
    SmLibraryOpener previous = library_opener;
    library_opener = opener;
    return previous;
}

SetupColmapLoader sm_setup_colmap_loader(SetupColmapLoader loader)
{
    SetupColmapLoader previous = colmap_loader;
    colmap_loader = loader;
    return previous;
}

SetupModuleLoader sm_setup_module_loader(SetupModuleLoader loader)
{
    SetupModuleLoader previous = module_loader;
    module_loader = loader;
    return previous;
}
