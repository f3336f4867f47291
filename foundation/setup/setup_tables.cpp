// The setup value tables: 23 option strings, 22 file variables and the 22-row ini table, with
// the terminal name, the version text, the base directory and the environment hook. This module
// also answers the operating-system layer's questions (search path, screen extension, print
// command, base directory, the ini table's user name) once any setup value is stored; what it
// does not hold, the answer installed before it gives.
//
// Every value is kept whole in list form, so a reader can walk all its strings; an empty value
// means unset. Values handed out as pointers stay valid until that slot is next changed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/os/os_charset.h"
#include "foundation/setup/setup_internal.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

// The local data block's library and screen have defaults before any setup is read.
const SetupValue kLdbLibraryDefault("ldb.lib\0", 9);
const SetupValue kLdbScreenDefault("ldb\0", 5);

SetupValue option_strings[SM_SO_COUNT] = {{}, {}, {}, {}, kLdbLibraryDefault, kLdbScreenDefault};
SetupValue file_variables[SM_SI_COUNT];
SetupValue ini_rows[SM_INI_ROWS];
SetupValue scratch_unset; // what an out-of-range slot reference reads and writes

const char *const kOptionNames[SM_SO_COUNT] = {
    "SMFEXTENSION", "SMLPRINT", "SMPATH", "SMEDITOR", "SMLDBLIBNAME", "SMLDBNAME",
    "SMVIEWER", nullptr, "SMTPMONLIST", "SMTPCLIPFILE", "SMREXTENSION", "SMRBHOST",
    "SMRBPORT", "SMRBCONFIG", nullptr, "SMJAVAFACTORY", "SMJAVAEDITOR", "SMJAVALIBRARY",
    "SMJAVACOMPILE", "SMCOMPONENTPREFIX", "SMIBMVJAVA", "SMTPINIT", "SMIBMWSADMIN"};

const char *const kFileNames[SM_SI_COUNT] = {
    "SMSETUP", "SMTERM", "SMMSGS", "SMKEY", "SMVIDEO", "SMFLIBS", "SMDICNAME", "SMINICTRL",
    "SMININAMES", "SMUNITS", "SMSMMSGS", "SMFMMSGS", "SMQMMSGS", "SMQXMSGS", "SMUTMSGS",
    "SMDMMSGS", "SMTPMSGS", "SMTPSIF", "SMCOLMAP", "SMxxxxxx", "SMREM", "SMINITKSL"};

struct IniRow {
    int table;
    int slot;
};
// Rows 0 (SMBASE), 3 (SMVARS) and 4 (SMUSER) are read directly; row 9 is reserved.
const IniRow kIniRows[SM_INI_ROWS] = {
    {kTableNone, 0},    {kTableFiles, SI_TERM},        {kTableOptions, SO_PATH},
    {kTableNone, 0},    {kTableNone, 0},               {kTableFiles, SI_FLIBS},
    {kTableFiles, SI_DICNAME}, {kTableOptions, SO_RBHOST}, {kTableOptions, SO_RBPORT},
    {kTableNone, 0},    {kTableOptions, SO_RBCONFIG},  {kTableFiles, SI_TPSIF},
    {kTableFiles, SI_KSLMODS}, {kTableFiles, SI_MSGS}, {kTableFiles, SI_SMMSGS},
    {kTableFiles, SI_FMMSGS},  {kTableFiles, SI_QMMSGS}, {kTableFiles, SI_QXMSGS},
    {kTableFiles, SI_UTMSGS},  {kTableFiles, SI_DMMSGS}, {kTableFiles, SI_TPMSGS},
    {kTableOptions, SO_TPINIT}};

char term_name[SM_TERM_NAME_MAX + 1];
char version_text[SM_VERSION_TEXT_MAX + 1];
std::string base_directory;
bool base_known = false;

char *library_getenv(const char *name) { return const_cast<char *>(os_getenv(name)); }
SmGetenvHook getenv_hook = library_getenv;

SmOsSettingHook os_hook_before = nullptr;
bool os_hook_installed = false;

const char *resolved_option(int index)
{
    const SetupValue &value = option_strings[index];
    return value.empty() ? nullptr : sm_setup_value(value.c_str(), 1);
}

const char *answer_before(int which)
{
    return os_hook_before ? os_hook_before(which) : sm_os_setting_default(which);
}

// A value the setup does not hold is answered as it was before the setup answered: in the end
// from the environment. This answer goes in at the first value stored, which may be one option
// set by a program that reads no setup (sm_soption); its search path, screen extension and print
// command must not vanish with it.
const char *answer_os_setting(int which)
{
    const char *held = nullptr;
    switch (which) {
    case SM_OS_FEXTENSION: held = resolved_option(SO_FEXTENSION); break;
    case SM_OS_LPRINT: held = resolved_option(SO_LPRINT); break;
    case SM_OS_PATH: held = resolved_option(SO_PATH); break;
    case SM_OS_BASE: return sm_smbase();
    case SM_OS_INI_USER: held = setup_first(ini_rows[SM_INI_SMUSER]); break;
    default:
        // The start-up path and started flag belong to the start-up, which may have its own
        // answer installed before this one.
        return os_hook_before ? os_hook_before(which) : nullptr;
    }
    return held ? held : answer_before(which);
}

void install_os_answers()
{
    if (os_hook_installed)
        return;
    os_hook_before = sm_os_setting_hook(answer_os_setting);
    os_hook_installed = true;
}

} // namespace

SetupValue &setup_slot(int table, int index)
{
    if (table == kTableOptions && index >= 0 && index < SM_SO_COUNT)
        return option_strings[index];
    if (table == kTableFiles && index >= 0 && index < SM_SI_COUNT)
        return file_variables[index];
    scratch_unset.clear();
    return scratch_unset;
}

SetupValue &setup_ini_row(int row)
{
    if (row >= 0 && row < SM_INI_ROWS)
        return ini_rows[row];
    scratch_unset.clear();
    return scratch_unset;
}

int setup_ini_target(int row, int *slot)
{
    if (row < 0 || row >= SM_INI_ROWS)
        return kTableNone;
    *slot = kIniRows[row].slot;
    return kIniRows[row].table;
}

SetupValue setup_list_of(const char *text)
{
    SetupValue value(text ? text : "");
    value.push_back('\0');
    value.push_back('\0');
    return value;
}

size_t setup_list_length(const char *list)
{
    size_t at = 0;
    for (;;) {
        size_t length = std::strlen(list + at);
        at += length + 1;
        if (length == 0)
            return at;
    }
}

const char *setup_first(const SetupValue &value) { return value.empty() ? nullptr : value.c_str(); }

void setup_store(int table, int index, const SetupValue &value)
{
    install_os_answers();
    setup_slot(table, index) = value;
}

void setup_tables_reset(void)
{
    for (SetupValue &value : option_strings)
        value.clear();
    option_strings[SO_LDBLIBNAME] = kLdbLibraryDefault;
    option_strings[SO_LDBNAME] = kLdbScreenDefault;
    for (SetupValue &value : file_variables)
        value.clear();
    for (SetupValue &value : ini_rows)
        value.clear();
    term_name[0] = '\0';
    version_text[0] = '\0';
    base_directory.clear();
    base_known = false;
    if (os_hook_installed) {
        sm_os_setting_hook(os_hook_before);
        os_hook_before = nullptr;
        os_hook_installed = false;
    }
}

extern "C" const char *sm_soption(int index, const char *value)
{
    if (index < 0 || index >= SM_SO_COUNT)
        return nullptr;
    SetupValue &slot = option_strings[index];
    char *previous = sm_scratch_buf();
    size_t length = slot.empty() ? 0 : strnlen(slot.c_str(), SM_SCRATCH_SIZE - 1);
    std::memcpy(previous, slot.c_str(), length);
    previous[length] = '\0';
    try {
        setup_store(kTableOptions, index, value && *value ? setup_list_of(value) : SetupValue());
    } catch (...) {
        slot.clear();
        return nullptr;
    }
    return previous;
}

extern "C" const char *sm_soption_value(int index)
{
    return index >= 0 && index < SM_SO_COUNT ? setup_first(option_strings[index]) : nullptr;
}

extern "C" const char *sm_file_var_value(int index)
{
    return index >= 0 && index < SM_SI_COUNT ? setup_first(file_variables[index]) : nullptr;
}

extern "C" int sm_set_setup_var(int row, const char *value)
{
    if (row < 0 || row >= SM_INI_ROWS)
        return -1;
    try {
        install_os_answers();
        ini_rows[row] = value ? setup_list_of(value) : SetupValue();
    } catch (...) {
        return -1;
    }
    return 0;
}

extern "C" const char *sm_env_var_value(int row)
{
    return row >= 0 && row < SM_INI_ROWS ? setup_first(ini_rows[row]) : nullptr;
}

extern "C" const char *sm_setup_var_name(int table, int index)
{
    if (table == kTableOptions && index >= 0 && index < SM_SO_COUNT)
        return kOptionNames[index];
    if (table == kTableFiles && index >= 0 && index < SM_SI_COUNT)
        return kFileNames[index];
    return nullptr;
}

extern "C" int sm_setup_var_index(const char *name, int *table)
{
    if (!name)
        return -1;
    for (int i = 0; i < SM_SO_COUNT; i++) {
        if (kOptionNames[i] && std::strcmp(kOptionNames[i], name) == 0) {
            *table = kTableOptions;
            return i;
        }
    }
    for (int i = 0; i < SM_SI_COUNT; i++) {
        if (std::strcmp(kFileNames[i], name) == 0) {
            *table = kTableFiles;
            return i;
        }
    }
    return -1;
}

extern "C" const char *sm_smbase(void)
{
    if (!base_known) {
        const char *base = setup_first(ini_rows[SM_INI_SMBASE]);
        if (!base || !*base)
            base = sm_getenv("SMBASE");
        base_directory = base && *base ? base : "/vantorel";
        base_known = true;
    }
    return base_directory.c_str();
}

extern "C" char *sm_getenv(const char *name) { return name ? getenv_hook(name) : nullptr; }

extern "C" SmGetenvHook sm_set_getenv_hook(SmGetenvHook hook)
{
    SmGetenvHook previous = getenv_hook;
    getenv_hook = hook ? hook : library_getenv;
    return previous;
}

extern "C" const char *sm_term_name(void) { return term_name; }

extern "C" void sm_term_name_set(const char *name)
{
    size_t length = name ? strnlen(name, SM_TERM_NAME_MAX) : 0;
    std::memmove(term_name, name ? name : "", length);
    term_name[length] = '\0';
}

// The release of the runtime's script interface (4.6, no suffix), which is what scripts read,
// not the build's own version number.
extern "C" const char *sm_version_text(void)
{
    if (!version_text[0])
        std::snprintf(version_text, sizeof version_text, "%d.%d%s", 4, 6, "");
    return version_text;
}

extern "C" void sm_version_text_set(const char *text)
{
    size_t length = text ? strnlen(text, SM_VERSION_TEXT_MAX) : 0;
    std::memcpy(version_text, text ? text : "", length);
    version_text[length] = '\0';
}

extern "C" void sm_setup_reset(void)
{
    setup_tables_reset();
    setup_value_reset();
    setup_load_reset();
}
