// Script functions on directories: creating a path of directories, removing one, listing the
// plain files of a folder into an array, and cleaning old files and folders out of a temporary
// folder.
//
// The age cleanTempDirectory compares is a count of whole days between local calendar dates,
// the file's creation date and today: a file made yesterday evening is 1 day old this morning,
// across month and year ends too, and a file dated in the future is 0 days old (never deleted
// for its age).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/functions/app_functions.h"
#include "vnt/sm_field.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_os.h"

namespace {

std::time_t system_clock_now() { return std::time(nullptr); }

bool os_file_created(const char *path, std::time_t *created)
{
    long long seconds = 0;
    if (sm_file_created(path, &seconds) != 0)
        return false;
    *created = static_cast<std::time_t>(seconds);
    return true;
}

AppClock clock_now = system_clock_now;
AppFileTimeSource file_created = os_file_created;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long days_from_civil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<long long>(day_of_era) - 719468;
}

// The local calendar day of a time, as a day number.
long long local_day(std::time_t time)
{
    struct tm local = {};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return days_from_civil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday));
}

// Whole days from the entry's creation date to today; 0 for a date in the future, -1 when the
// creation time is unknown (the entry is then left alone).
long long age_in_days(const std::string &path, long long today)
{
    std::time_t created = 0;
    if (!file_created(path.c_str(), &created))
        return -1;
    long long age = today - local_day(created);
    return age < 0 ? 0 : age;
}

std::string joined(const std::string &directory, const char *name)
{
    if (directory.empty() || directory.back() == '/' || directory.back() == '\\')
        return directory + name;
    return directory + "/" + name;
}

// The answer of closing a directory search: non-zero when the search could be made.
int search_answer(const char *directory)
{
    std::error_code error;
    return directory && std::filesystem::is_directory(std::filesystem::path(directory), error) ? 1 : 0;
}

bool make_one(const std::string &path, bool accept_denied)
{
    if (sm_make_dir(path.c_str()) == 0)
        return true;
    int error = errno;
    if (error == EEXIST || (accept_denied && error == EACCES))
        return true;
    char text[64];
    std::snprintf(text, sizeof text, "%s%d%s", "Error ", error, " creating directory: ");
    std::string message = text + path + ". Please call support for help.";
    sm_femsg(0, message.c_str());
    return false;
}

// Deletes the plain, visible entries of a folder, then the folder (left when anything stays).
void remove_folder(const std::string &folder)
{
    SmDirList *inner = sm_dir_open(folder.c_str());
    if (!inner)
        return;
    while (const char *name = sm_dir_next(inner))
        if (!inner->is_dir && !inner->is_hidden)
            sm_file_remove(joined(folder, name).c_str());
    sm_dir_close(inner);
    sm_remove_dir(folder.c_str());
}

bool has_prefix(const char *name, const char *prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

} // namespace

AppClock app_set_clock(AppClock clock)
{
    AppClock previous = clock_now;
    clock_now = clock ? clock : system_clock_now;
    return previous;
}

AppFileTimeSource app_set_file_time_source(AppFileTimeSource source)
{
    AppFileTimeSource previous = file_created;
    file_created = source ? source : os_file_created;
    return previous;
}

extern "C" {

int mkdirs(const char *path)
{
    if (!path || !*path)
        return -1;
    const std::string whole = path;
    size_t start;
    size_t colon = whole.find(':');
    if (colon != std::string::npos) {
        start = colon + 1;
        while (start < whole.size() && whole[start] == '/')
            start++;
    } else {
        start = whole.compare(0, 2, "//") == 0 ? 2 : 0;
        size_t slash = whole.find('/', start);
        start = slash == std::string::npos ? whole.size() : slash + 1;
    }
    for (size_t slash = whole.find('/', start); slash != std::string::npos; slash = whole.find('/', slash + 1))
        if (!make_one(whole.substr(0, slash), true))
            return -1;
    return make_one(whole, false) ? 0 : -1;
}

int kvn_rmdir(const char *path) { return path ? sm_remove_dir(path) : -1; }

int listDirectory(const char *directory, const char *field)
{
    if (!directory || !field)
        return 0;
    SmDirList *listing = sm_dir_open(directory);
    if (!listing)
        return 0;
    int occurrence = 1;
    while (const char *name = sm_dir_next(listing)) {
        if (listing->is_dir || listing->is_hidden)
            continue;
        sm_i_putfield(field, occurrence++, joined(directory, name).c_str());
    }
    sm_dir_close(listing);
    return search_answer(directory);
}

int cleanTempDirectory(const char *directory, const char *prefix, int days)
{
    if (!directory || !prefix)
        return 0;
    const long long today = local_day(clock_now());
    if (SmDirList *files = sm_dir_open(directory)) {
        while (const char *name = sm_dir_next(files)) {
            if (files->is_dir || files->is_hidden || !has_prefix(name, prefix))
                continue;
            std::string path = joined(directory, name);
            if (age_in_days(path, today) > days)
                sm_file_remove(path.c_str());
        }
        sm_dir_close(files);
    }
    if (SmDirList *folders = sm_dir_open(directory)) {
        while (const char *name = sm_dir_next(folders)) {
            if (!folders->is_dir || !has_prefix(name, prefix))
                continue;
            std::string path = joined(directory, name);
            if (age_in_days(path, today) > days)
                remove_folder(path);
        }
        sm_dir_close(folders);
    }
    return search_answer(directory);
}

} // extern "C"
