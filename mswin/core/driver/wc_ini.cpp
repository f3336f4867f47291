// The layer's ini file: where it is, reading a value of any length, writing, the key list of a
// section and the walk over an alias section. Reads and writes go through the platform's
// profile functions, so that on Windows a bare name is the file in the Windows directory for
// both.
#include "mswin/core/driver/wc_ini.h"

#include <cstring>
#include <string>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_setup.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_startup.h"

namespace {

// The scratch read offers 255 characters; a value that fills them (254 returned) is read again
// into a buffer that grows until the value fits.
constexpr int kScratchOffer = 255;
constexpr int kFilled = kScratchOffer - 1;
constexpr int kLongStep = 256;

char *long_value = nullptr; // the last long value, replaced by the next

int read_into(const char *section, const char *key, const char *default_value, char *buffer,
              int size)
{
    return sm_read_ini_string(section, key, default_value ? default_value : "", buffer, size,
                              wc_ini_path());
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_directory_part(const std::string &name)
{
    if (name.find_first_of("/\\") != std::string::npos)
        return true;
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool is_absolute(const std::string &name)
{
    if (!name.empty() && is_separator(name[0]))
        return true;
    return name.size() >= 3 && name[1] == ':' && is_separator(name[2]);
}

bool has_extension(const std::string &name)
{
    const size_t base = name.find_last_of("/\\:");
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && (base == std::string::npos || dot > base);
}

std::string with_ini_extension(const std::string &name)
{
    return has_extension(name) ? name : name + ".ini";
}

bool option_names_ini(const char *argument)
{
    return (argument[0] == '-' || argument[0] == '/') && std::strncmp(argument + 1, "ini", 3) == 0;
}

void report(const WcIniLocateEnv *env, const std::string &text)
{
    if (env && env->report)
        env->report(text.c_str());
    else
        sm_emsg(text.c_str());
}

AliasSectionList *list_of(void *entry)
{
    return entry ? static_cast<AliasSectionList *>(static_cast<PiAliasEntry *>(entry)->section)
                 : nullptr;
}

struct AliasSection {
    const char *name;
    const char *default_value;
};

const AliasSection alias_sections[] = {
    {WC_SECTION_COLOR_TABLE, "255/255/255"},
    {WC_SECTION_FONT_TABLE, ""},
    {WC_SECTION_DDE, ""},
};

} // namespace

namespace {
std::string windows_directory_seen; // where bare ini names are looked for
std::string program_name;           // the program's base name
std::string looked_for;
} // namespace

const char *wc_ini_looked_for(void)
{
    const std::string name = wc_ini_path();
    const bool bare = name.find_first_of("/\\:") == std::string::npos;
    if (!bare || windows_directory_seen.empty()) {
        looked_for = name;
    } else {
        looked_for = windows_directory_seen;
        if (looked_for.back() != '/' && looked_for.back() != '\\')
            looked_for += '\\';
        looked_for += name;
    }
    return looked_for.c_str();
}

const char *wc_program_name(void) { return program_name.c_str(); }

const char *wc_ini_path(void)
{
    const WcGlobals *g = wc_globals();
    return g->ini_path ? g->ini_path : sm_ini_file_name();
}

const char *wc_ini_get_string(const char *section, const char *key, const char *default_value)
{
    char *scratch = sm_scratch_buf();
    const int length = read_into(section, key, default_value, scratch, kScratchOffer);
    if (length != kFilled)
        return scratch;
    sm_ffree(long_value);
    long_value = nullptr;
    int size = length + kLongStep;
    for (;;) {
        char *buffer = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size)));
        if (!buffer)
            return scratch; // the value as far as it went
        const int got = read_into(section, key, default_value, buffer, size);
        if (got < size - 1) {
            long_value = buffer;
            return buffer;
        }
        sm_ffree(buffer);
        size += kLongStep;
    }
}

int mw_ini_write_string(const char *section, const char *key, const char *value)
{
    return sm_write_ini_string(section, key, value, wc_ini_path());
}

char *wc_ini_section_keys(const char *section)
{
    // Offered one byte less than allocated; a list that reaches the offer less 2 was cut.
    int size = 128;
    for (;;) {
        char *list = static_cast<char *>(sm_fmalloc(static_cast<size_t>(size)));
        if (!list)
            return nullptr;
        std::memset(list, 0, static_cast<size_t>(size));
        const int offered = size - 1;
        const int got = sm_read_ini_string(section, nullptr, "", list, offered, wc_ini_path());
        if (got < offered - 2)
            return list;
        sm_ffree(list);
        size += 128;
    }
}

int wc_ini_yes(const char *value)
{
    return value && (*value == 'y' || *value == 'Y' || *value == 't' || *value == 'T');
}

int wc_locate_ini(int *argc, char **argv, const WcIniLocateEnv *env)
{
    const int count = argc ? *argc : 0;
    std::string name;
    if (count > 0 && argv && argv[0]) {
        // The program's base name: after the last separator of either kind, up to its first ".".
        std::string program = argv[0];
        const size_t slash = program.find_last_of("/\\");
        if (slash != std::string::npos)
            program.erase(0, slash + 1);
        name = program.substr(0, program.find('.'));
        program_name = name;
    }
    if (env && env->windows_directory)
        windows_directory_seen = env->windows_directory;

    bool named = false;
    int kept = count > 0 ? 1 : 0;
    int i = 1;
    for (; i < count && argv[i]; i++) {
        if (option_names_ini(argv[i])) {
            const char *next = i + 1 < count ? argv[i + 1] : nullptr;
            if (next && next[0] != '-' && next[0] != '/') {
                name = next;
                named = true;
                i++;
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    for (; i < count; i++) // behind a null argument: kept as they are, moved down
        argv[kept++] = argv[i];
    if (argc && kept < count) {
        argv[kept] = nullptr;
        *argc = kept;
    }

    if (is_absolute(name)) {
        if (named && !sm_file_exists(with_ini_extension(name).c_str()))
            report(env, "Initialization file \"" + with_ini_extension(name) + "\" not found");
    } else if (has_directory_part(name)) {
        // Relative to the current directory, made absolute so that the profile functions do not
        // look for it in the Windows directory.
        if (char *cwd = sm_getcwd_dup()) {
            std::string directory = cwd;
            sm_ffree(cwd);
            if (!directory.empty() && !is_separator(directory.back()))
                directory += '/';
            name = directory + name;
        }
        if (named && !sm_file_exists(with_ini_extension(name).c_str()))
            report(env, "Initialization file \"" + with_ini_extension(name) + "\" not found");
    } else {
        bool found = false;
        if (env && env->windows_directory && *env->windows_directory && !name.empty()) {
            std::string path = env->windows_directory;
            if (!is_separator(path.back()))
                path += '/';
            found = sm_file_exists((path + with_ini_extension(name)).c_str()) != 0;
        }
        if (!found) {
            const std::string fallback = sm_ini_file_name();
            if (named)
                report(env, "Initialization file \"" + with_ini_extension(name) +
                                "\" not found; using \"" + fallback + "\"");
            name = fallback;
        }
    }
    return wc_set_ini_name(name.c_str());
}

int wc_alias_section_open(intptr_t type, void *handle)
{
    if (type < 0 || type > 2 || !handle)
        return -1;
    char *names = wc_ini_section_keys(alias_sections[type].name);
    if (!names)
        return -1;
    auto *list = static_cast<AliasSectionList *>(sm_fmalloc(sizeof(AliasSectionList)));
    if (!list) {
        sm_ffree(names);
        return -1;
    }
    list->names = names;
    list->cursor = names;
    *static_cast<AliasSectionList **>(handle) = list;
    return 0;
}

int wc_alias_section_next(intptr_t type, void *entry)
{
    AliasSectionList *list = list_of(entry);
    if (type < 0 || type > 2 || !list || !list->cursor || !*list->cursor)
        return -1;
    char value[WC_ALIAS_VALUE_MAX + 1];
    const int length = read_into(alias_sections[type].name, list->cursor,
                                 alias_sections[type].default_value, value, sizeof value);
    if (length <= 0 || !value[0])
        return -1; // a key without a value ends the walk where it stands
    // The name is copied behind the value, in the one block the entry's free gives back: the
    // presentation layer keeps its entries after the section's key list is closed and freed.
    const size_t value_size = std::strlen(value) + 1;
    const size_t name_size = std::strlen(list->cursor) + 1;
    char *copy = static_cast<char *>(sm_fmalloc(value_size + name_size));
    if (!copy)
        return -1;
    std::memcpy(copy, value, value_size);
    std::memcpy(copy + value_size, list->cursor, name_size);
    auto *alias = static_cast<PiAliasEntry *>(entry);
    alias->name = copy + value_size;
    alias->value = copy;
    list->cursor += std::strlen(list->cursor) + 1;
    return 0;
}

int wc_alias_entry_free(void *entry)
{
    if (auto *alias = static_cast<PiAliasEntry *>(entry)) {
        sm_ffree(alias->value);
        alias->value = nullptr;
    }
    return 0;
}

int wc_alias_section_close(void *handle)
{
    if (!handle)
        return 0;
    auto **place = static_cast<AliasSectionList **>(handle);
    if (*place) {
        sm_ffree((*place)->names);
        sm_ffree(*place);
        *place = nullptr;
    }
    return 0;
}
