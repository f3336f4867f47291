// Script functions on the environment, the application's ini file "TOVRA.ini", the program a
// document opens with, and help.
//
// The ini file lives in the folder named by windir; without windir it is looked for beside the
// runtime's own ini file. With neither, the functions show why and answer "(ERROR)" (setIniVar
// 0): the program never ends from inside a script call, so shut-down always runs.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/functions/app_functions.h"
#include "foundation/os/os_charset.h"
#include "foundation/os/os_host.h"
#include "vnt/sm_ini.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"
#include "vnt/sm_startup.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr const char *kIniName = "TOVRA.ini";
constexpr const char *kNoWindir = "Error: windir environment variable not defined. Please define it and start again.";

char env_value[255];
char ini_value[2048];
char executable[1040];
char one_character[2];

#ifdef _WIN32
int platform_help(const char *help_file, int context)
{
    UINT command = context == 0 ? HELP_CONTENTS : HELP_CONTEXT;
    return WinHelpA(GetFocus(), help_file, command, static_cast<ULONG_PTR>(context)) ? 0 : -1;
}
#else
// No WinHelp here: the desktop's opener shows the help file, without waiting for it.
int platform_help(const char *help_file, int)
{
    return os_spawn({"xdg-open", help_file}, false);
}
#endif

AppHelpViewer help_viewer = platform_help;

// The ini file's full name, or empty after showing why there is none.
std::string ini_file_or_message()
{
    std::string file = app_ini_file();
    if (file.empty())
        sm_femsg(0, kNoWindir);
    return file;
}

} // namespace

std::string app_ini_file()
{
    const char *windir = std::getenv("windir");
    if (windir && *windir) {
        std::string folder = windir;
        if (folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        return folder + kIniName;
    }
    const char *runtime_ini = sm_ini_file_name();
    if (!runtime_ini || !*runtime_ini || !sm_file_exists(runtime_ini))
        return "";
    std::string folder = std::filesystem::path(os_host_path(runtime_ini)).parent_path().string();
    return folder.empty() ? kIniName : folder + "/" + kIniName;
}

AppHelpViewer app_set_help_viewer(AppHelpViewer viewer)
{
    AppHelpViewer previous = help_viewer;
    help_viewer = viewer ? viewer : platform_help;
    return previous;
}

extern "C" {

const char *getEnvVar(const char *name)
{
    env_value[0] = '\0';
    const char *value = name ? os_getenv(name) : nullptr;
    // A longer value does not fit the result: the platform then fills nothing either.
    if (value && std::strlen(value) < sizeof env_value)
        std::strcpy(env_value, value);
    return env_value;
}

const char *getIniVar(const char *section, const char *key)
{
    ini_value[0] = '\0';
    std::string file = ini_file_or_message();
    if (file.empty()) {
        std::strcpy(ini_value, "(ERROR)");
        return ini_value;
    }
    if (!section || !key)
        return ini_value;
    int length = sm_ini_get_string(file.c_str(), section, key, "(ERROR)", ini_value, sizeof ini_value);
    if (length <= 0)
        ini_value[0] = '\0';
    return ini_value;
}

int setIniVar(const char *section, const char *key, const char *value)
{
    std::string file = ini_file_or_message();
    if (file.empty() || !section || !key)
        return 0;
    return sm_ini_put_string(file.c_str(), section, key, value ? value : "") == 0 ? 1 : 0;
}

const char *findExecutable(const char *document)
{
    executable[0] = '\0';
    if (!document || !*document)
        return executable;
#ifdef _WIN32
    char found[MAX_PATH] = "";
    if (reinterpret_cast<INT_PTR>(FindExecutableA(document, nullptr, found)) > 32 &&
        std::strlen(found) < sizeof executable)
        std::strcpy(executable, found);
#else
    // A program is its own executable; any other document opens with the desktop's opener.
    std::string path = os_host_path(document);
    if (!sm_file_exists(document))
        return executable;
    std::string program;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error) && access(path.c_str(), X_OK) == 0) {
        program = path;
    } else {
        const char *search = std::getenv("PATH");
        std::string rest = search ? search : "/usr/bin:/bin";
        for (size_t start = 0; start <= rest.size() && program.empty();) {
            size_t end = rest.find(':', start);
            if (end == std::string::npos)
                end = rest.size();
            std::string candidate = rest.substr(start, end - start) + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0)
                program = candidate;
            start = end + 1;
        }
    }
    if (program.size() < sizeof executable)
        std::strcpy(executable, program.c_str());
#endif
    return executable;
}

const char *kvn_WinHelp(const char *context)
{
    static char empty[1];
    std::string file = app_ini_file();
    char help_file[2048] = "";
    if (!file.empty())
        sm_ini_get_string(file.c_str(), "Vantorell Help", "HelpFile", "", help_file, sizeof help_file);
    if (!help_file[0]) {
        sm_femsg(0, "Couldn't get HelpFile from ini file");
        return empty;
    }
    // The context as the C run time reads a number: leading digits, 0 when there are none.
    long number = context ? std::strtol(context, nullptr, 10) : 0;
    if (number > INT_MAX || number < INT_MIN)
        number = 0;
    help_viewer(help_file, static_cast<int>(number));
    return empty;
}

const char *int_to_ascii(int code)
{
    one_character[0] = static_cast<char>(code & 0xff);
    one_character[1] = '\0';
    return one_character;
}

} // extern "C"
