// The key hook and the two idle timers.
//
// The key hook feeds every key typed into a widget marked "QUMAR" (the outside
// practice-management program's widget) to the KSL procedure key_intercept, while the widget
// still receives the key. The typed character goes into KSL call text, which is colon-expanded
// and reads "\" as an escape, so it is written escaped: a typed ":", "\" or quote arrives as
// itself. Quotes and "%" are typed into the widget like any other character.
//
// The timers run once per idle minute and read their settings anew on every call, so a changed
// setting takes effect at the next minute. A count is raised before the event is looked at,
// and fires only on reaching the interval exactly.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/functions/app_functions.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_qel.h"

namespace {

// The current widget of the current screen, in the object-reference form sm_prop_id reads.
const char *default_widget_memo()
{
    int id = sm_prop_id("@current!@current");
    return id > 0 ? sm_prop_get_str(id, PR_MEMO1) : nullptr;
}

// Names hold at most 31 characters: a longer setting's name ("global_timeout_messages_interval")
// is held by the field named with its first 31.
constexpr size_t kNameLimit = 31;

const char *default_named_value(const char *name)
{
    const char *value = sm_n_fptr(name);
    if (!value && std::strlen(name) > kNameLimit)
        value = sm_n_fptr(std::string(name, kNameLimit).c_str());
    return value;
}

const AppScreenServices kDefaults = {default_widget_memo, default_named_value, sm_qwindow, sm_kslcall};
AppScreenServices services = kDefaults;

int current_key = 0;
int lock_minutes = 0;
int message_minutes = 0;

bool is_intercepted_special(int key)
{
    return key == BKSP || key == LARR || key == RARR || key == DARR || key == UARR;
}

// A character as it must stand between quotes in colon-expanded call text.
std::string escaped(char c)
{
    std::string out;
    if (c == '\\' || c == ':' || c == '"' || c == '\'')
        out += '\\';
    out += c;
    return out;
}

// One idle timer: off when its flag starts with "N" or its interval is 0 (or no number).
// Answers true when the timer fires.
bool idle_minute(int event, const char *flag_name, const char *interval_name, int &count)
{
    const char *flag = services.named_value(flag_name);
    if (flag && flag[0] == 'N')
        return false;
    const char *interval_text = services.named_value(interval_name);
    long interval = interval_text ? std::strtol(interval_text, nullptr, 10) : 0;
    if (interval <= 0 || interval > INT_MAX)
        return false;
    count++;
    if (event == 1) {
        count = 0;
        return false;
    }
    if (event == 0 && count == interval) {
        count = 0;
        return true;
    }
    return false;
}

} // namespace

AppScreenServices app_screen_services(const AppScreenServices *replacement)
{
    AppScreenServices previous = services;
    services = replacement ? *replacement : kDefaults;
    return previous;
}

void app_key_timers_reset()
{
    current_key = 0;
    lock_minutes = 0;
    message_minutes = 0;
}

extern "C" {

int get_current_key(void) { return current_key; }

int key_intercept_hook(int key)
{
    current_key = key;
    if (key <= 0)
        return key;
    if (key >= 128 && !is_intercepted_special(key))
        return key;
    const char *memo = services.current_widget_memo();
    if (!memo || std::strcmp(memo, "QUMAR") != 0)
        return key;
    std::string call;
    if (key < 128) {
        call = "key_intercept(1, '" + escaped(static_cast<char>(key)) + "', " + (sm_islower(key) ? "2" : "0") +
               ", '" + escaped(static_cast<char>(sm_toupper(key))) + "')";
    } else {
        call = "key_intercept(0, '" + std::to_string(key) + "', 0, ' ')";
    }
    services.ksl_call(call.c_str());
    return key;
}

int timeout_lock_timer(int event)
{
    if (idle_minute(event, "global_timeout_flag", "global_timeout_interval", lock_minutes))
        services.open_window("&&kvn_screen_locked");
    return 0;
}

int message_check_timer(int event)
{
    if (idle_minute(event, "global_timeout_messages_flag", "global_timeout_messages_interval",
                    message_minutes))
        services.ksl_call("check_for_messages");
    return 0;
}

} // extern "C"
