// Loading the engines named in the runtime's ini file: [databases] installed= and default=, and
// for each engine its section "dbms NAME" with case=, driver=, args= and model=. Every failure
// shows its message and skips that engine or model; start-up goes on with the next name.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/engine/dm_engine_internal.h"
#include "dbms/libs/dm_libs.h"
#include "foundation/os/os_host.h"
#include "foundation/os/os_library.h"
#include "vnt/sm_ini.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_startup.h"

namespace {

// Turns engine names from the ini file into registered engines and their models.
// dm_load_ini_engines walks the installed list, loads each engine, tries the model only where the
// engine loaded, and selects the default at the end. Both loaders take the same path: read the
// section, resolve the file name, open the library, hand it its globals block, find its entry
// point and register that. Up to the entry point the helpers close the library on failure; after
// it the loader must. On success the module handle is kept in a record attached to the engine.
constexpr int kNameSize = 80;
constexpr size_t kLongestFileName = 257;
constexpr size_t kLoadTextMax = 512;
constexpr size_t kSymbolTextMax = 257;

std::string ini_value(const char *section, const char *key, const char *fallback, int size)
{
    std::string buffer(static_cast<size_t>(size), '\0');
    int n = sm_ini_get_string(sm_ini_file_name(), section, key, fallback, buffer.data(), size);
    // Cuts the buffer to the length the reader reports; zero or a negative result gives an empty
    // string.
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
}

std::string section_of(const char *name) { return std::string("dbms ") + name; }

// case= to the case mode of dm_init; -1 for a value not understood.
int case_mode(const std::string &value)
{
    struct Mode {
        const char *word, *constant;
        int mode;
    };
    // Either spelling is accepted, so "upper" and "DM_FORCE_TO_UPPER_CASE" both give 3. The mode
    // numbers do not follow the order of the rows.
    static const Mode kModes[] = {{"default", "DM_DEFAULT_CASE", 0},
                                  {"preserve", "DM_PRESERVE_CASE", 1},
                                  {"upper", "DM_FORCE_TO_UPPER_CASE", 3},
                                  {"lower", "DM_FORCE_TO_LOWER_CASE", 2}};
    for (const Mode &m : kModes)
        if (sm_nistrcmp(value.c_str(), m.word, 0x7fff) == 0 ||
            sm_nistrcmp(value.c_str(), m.constant, 0x7fff) == 0)
            return m.mode;
    return -1;
}

// "$SMBASE" not followed by a letter or digit stands for the base directory.
std::string library_file(const std::string &written)
{
    static const char kMarker[] = "$SMBASE";
    const size_t marker_length = sizeof kMarker - 1;
    std::string name = written;
    size_t at = name.find(kMarker);
    if (at != std::string::npos) {
        // With the marker at the very end this reads the terminating zero, which is not
        // alphanumeric, so a bare "$SMBASE" is replaced too. With base "/opt/sm", "$SMBASE/x"
        // becomes "/opt/sm/x", while "$SMBASE2/x" stays as written.
        unsigned char after = static_cast<unsigned char>(name.c_str()[at + marker_length]);
        if (!std::isalnum(after)) {
            const char *base = sm_os_setting(SM_OS_BASE);
            name.replace(at, marker_length, base ? base : "");
        }
    }
    // The limit applies after the base directory is put in: 257 characters pass, 258 give an empty
    // name.
    if (name.size() > kLongestFileName)
        return std::string();
    return os_host_path(name.c_str());
}

void show(const std::string &text) { sm_qui_msg(text.c_str()); }

std::string with_platform_text(std::string text, const char *call, const OsLibError &error,
                               size_t limit)
{
    text += "%N";
    text += call;
    text += " = " + std::to_string(error.number) + ".  " + error.text;
    // The limit covers the whole text, so the end of the platform's explanation is lost first.
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// Loads a library and hands it the block; null after showing why not.
void *load_library(const std::string &file, const DmDllWord *block)
{
    OsLibError error;
    void *module = os_library_open(file.c_str(), &error);
    if (!module) {
        show(with_platform_text(dm_lib_message(SM_DLL_LOAD_ERR, {file.c_str()}), "LoadLibrary",
                                error, kLoadTextMax));
        return nullptr;
    }
    auto set_globals = reinterpret_cast<DmDllSetGlobals>(
        os_library_symbol(module, "dm_dll_set_globals", &error));
    if (!set_globals) {
        show(with_platform_text(
            dm_lib_message(SM_DLL_UNRESOLVED, {"_dm_dll_set_globals", file.c_str()}),
            "GetProcAddress", error, kSymbolTextMax));
        os_library_close(module);
        return nullptr;
    }
    // The library sees the block before any other entry point is used, and a nonzero answer means
    // it refuses the block.
    if (set_globals(block) != 0) {
        os_library_close(module);
        show(dm_lib_message(SM_DLL_VERSION_ERR, {file.c_str()}));
        return nullptr;
    }
    return module;
}

// On failure this closes the module itself, so a caller that gets null must return without closing
// it again.
void *entry_of(void *module, const char *name, const std::string &file)
{
    OsLibError error;
    void *entry = os_library_symbol(module, name, &error);
    if (!entry) {
        std::string shown_name = std::string("_") + name;
        show(with_platform_text(
            dm_lib_message(SM_DLL_UNRESOLVED, {shown_name.c_str(), file.c_str()}),
            "GetProcAddress", error, kSymbolTextMax));
        os_library_close(module);
    }
    return entry;
}

DmLibRecord *record_of(void *module)
{
    // Allocated with malloc because dm_load_model_lib releases these records with std::free.
    auto *record = static_cast<DmLibRecord *>(std::malloc(sizeof(DmLibRecord)));
    if (record)
        record->module = module;
    return record;
}

} // namespace

std::string dm_lib_message(int number, std::initializer_list<const char *> args)
{
    const char *text = sm_msg_get(number);
    std::string out;
    auto arg = args.begin();
    for (const char *p = text; *p; p++) {
        // Inserted arguments are not scanned again, so a "%s" inside a file name stays. A "%s"
        // without an argument left vanishes, and surplus arguments are ignored.
        if (p[0] == '%' && p[1] == 's') {
            if (arg != args.end())
                out += *arg ? *arg : "";
            if (arg != args.end())
                ++arg;
            p++;
            continue;
        }
        out += *p;
    }
    return out;
}

int dm_load_engine_lib(const char *name)
{
    // A name listed twice fails here the second time, which also keeps its model from being tried
    // again.
    if (!name || !*name || dm_find_engine(name))
        return -1;
    const std::string section = section_of(name);
    const int mode = case_mode(ini_value(section.c_str(), "case", "default", kNameSize));
    if (mode < 0) {
        show(dm_lib_message(SM_DLL_OPTION_ERR, {section.c_str(), "case"}));
        return -1;
    }
    const std::string driver = ini_value(section.c_str(), "driver", "", kNameSize);
    if (driver.empty())
        return -1;
    const std::string args = ini_value(section.c_str(), "args", "", kNameSize);
    const std::string file = library_file(driver);
    void *module = load_library(file, dm_engine_globals_block());
    if (!module)
        return -1;
    auto support = reinterpret_cast<DmSupportRoutine>(entry_of(module, "dm_dllsup", file));
    if (!support)
        return -1;
    // Remembered so that loading an engine does not change which one is current.
    DmEngine *before = dm_current_engine();
    int status = dm_init(name, support, mode, args.c_str());
    DmEngine *engine = status == 0 ? dm_find_engine(name) : nullptr;
    DmLibRecord *record = engine ? record_of(module) : nullptr;
    // Covers three cases: dm_init failed, the engine cannot be found afterwards, or there is no
    // memory for the record.
    if (!record) {
        // The engine must be reset before the library is closed, because its support routine lives
        // in that library.
        if (engine)
            dm_reset(name);
        dm_set_current_engine(before);
        os_library_close(module);
        // A status of 0 here means dm_init itself succeeded, so the failure is reported as lack of
        // memory.
        int shown_status = status != 0 ? status : SM_MALLOC;
        show(std::string(sm_msg_get(DM_INIT_ERROR)) + " " + sm_msg_get(shown_status));
        return -1;
    }
    if (before)
        dm_set_current_engine(before);
    engine->engine_lib = record;
    return 0;
}

int dm_load_model_lib(const char *name)
{
    const std::string function = dm_model_name(name);
    // A model function already installed under this name is used as it is, and no library is
    // opened.
    if (!function.empty() && sm_c_function_of(function.c_str()))
        return 0;
    const std::string section = section_of(name);
    const std::string model = ini_value(section.c_str(), "model", "", kNameSize);
    if (model.empty())
        return -1;
    if (!dm_dll_model_globals() && !dm_model_globals_make()) {
        show(sm_msg_get(SM_MALLOC));
        return -1;
    }
    const std::string file = library_file(model);
    void *module = load_library(file, dm_dll_model_globals());
    if (!module)
        return -1;
    auto entry = reinterpret_cast<DmDllModelEntry>(entry_of(module, "dm_dll1", file));
    if (!entry)
        return -1;
    DmEngine *engine = dm_find_engine(name);
    if (!engine || function.empty()) {
        show(std::string(sm_msg_get(DM_NODATABASE)) + ": " + name);
        os_library_close(module);
        return -1;
    }
    // The function list keeps the name's address: the name lives as long as the library.
    const std::string prototype = function + "(i)";
    char *kept = sm_strdup(prototype.c_str());
    FuncEntry fe = {kept, SM_FUNC(entry), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0};
    int count = 1;
    DmLibRecord *record = kept ? record_of(module) : nullptr;
    // count goes in as 1 and is read back: a negative value counts as failure even if sm_install
    // returned a list.
    if (!record || !sm_install(SM_LIST_PROTO, &fe, &count) || count < 0) {
        std::free(record);
        sm_ffree(kept);
        show(sm_msg_get(SM_MALLOC));
        os_library_close(module);
        return -1;
    }
    // Frees only an earlier record, not the module it names.
    std::free(engine->model_lib);
    engine->model_lib = record;
    return 0;
}

DmEngine *dm_load_ini_engines(void)
{
    const std::string fallback = ini_value("databases", "default", "", 33);
    if (!dm_model_globals_make()) {
        show(sm_msg_get(SM_MALLOC));
        return nullptr;
    }
    const std::string installed = ini_value("databases", "installed", "", 512);
    size_t at = 0;
    while (at < installed.size()) {
        size_t start = installed.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        size_t end = installed.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = installed.size();
        const std::string name = installed.substr(start, end - start);
        // The model's result is ignored: an engine without a model stays loaded.
        if (dm_load_engine_lib(name.c_str()) == 0)
            dm_load_model_lib(name.c_str());
        // Continues at the blank after the name. For "ab  cd" the first pass takes 0 to 2, the
        // second skips to 4 and ends at 6; trailing blanks end the loop through the npos test.
        at = end;
    }
    // Null here means only that no default is named; engines may still have been loaded.
    if (fallback.empty())
        return nullptr;
    DmEngine *engine = dm_find_engine(fallback.c_str());
    if (!engine) {
        show(std::string(sm_msg_get(DM_NODATABASE)) + ": " + fallback);
        return nullptr;
    }
    dm_set_current_engine(engine);
    return engine;
}
