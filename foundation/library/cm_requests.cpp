// The member requests of configuration management (module cfgmgt): check-out, check-in, cancel,
// fetch of the current version, a member's reservation status, and texts passed to and from the
// routine. Each request pairs the routine's part with the library's step (kw_cm_..., run under
// the write lock of the member operation that issued the request).
//
// Work files: every request that hands the routine a file makes it with kw_cm_tmp_name; the
// library's step that takes the file removes it on every path, and a request that fails before
// the step removes it itself. A check-out whose library step fails hands the check-out back to
// the routine (a cancel), so that the routine and the library agree that nothing was reserved.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/library/cm_internal.h"
#include "vnt/sm_date.h"
#include "vnt/sm_library.h"

namespace {

// Text areas that the prepare-check-in request may fill and the check-in request receives.
char checkin_area3[CM_TEXT_SIZE];
char checkin_area4[CM_TEXT_SIZE];
char routine_text[CM_TEXT_SIZE];

// The time field of a status answer.
constexpr const char *STATUS_TIME_FORMAT = "n%4y%0m%0d %0h%0M%0s";

// Tells the routine quietly that a check-out it granted did not complete.
void give_back_checkout(CM *cm, int library_number, const char *member)
{
    char message[CM_MESSAGE_SIZE] = "";
    char title[CM_TITLE_SIZE] = "";
    int flags = 0;
    sm_cm_call_str(cm, library_number, member, CM_REQ_CANCEL, nullptr, nullptr, nullptr, nullptr, message, title,
                   &flags);
}

// The handle of an open library, built when missing; null when there is none.
CM *handle_of(int library_number)
{
    KLIB *library = kw_lib_by_number(library_number);
    if (!library || kw_lib_cm_load(library) != 0)
        return nullptr;
    return kw_lib_cm(library);
}

// Parses the time of a status answer into calendar time; false when it is no valid time.
bool parse_time(const char *text, time_t *when)
{
    if (sm_date_parse(STATUS_TIME_FORMAT, text) != 0 || sm_date_validate() != 0 || sm_time_validate() != 0)
        return false;
    const SmDateTime *value = sm_date_state();
    if (value->year < 0 || value->mon < 0 || value->mday < 1 || value->hour < 0 || value->min < 0 || value->sec < 0)
        return false;
    struct tm broken {};
    broken.tm_year = value->year;
    broken.tm_mon = value->mon;
    broken.tm_mday = value->mday;
    broken.tm_hour = value->hour;
    broken.tm_min = value->min;
    broken.tm_sec = value->sec;
    broken.tm_isdst = -1;
    time_t result = std::mktime(&broken);
    if (result == static_cast<time_t>(-1))
        return false;
    *when = result;
    return true;
}

} // namespace

extern "C" {

int sm_cm_req8(CM *cm, int library_number, const char *member)
{
    if (!cm_valid(cm))
        return -1;
    char text[CM_TEXT_SIZE] = "";
    int result = sm_cm_call(cm, library_number, member, CM_REQ_PREPARE_CHECKOUT, text, nullptr, nullptr);
    if (result != 0)
        return result;
    text[CM_TEXT_SIZE - 1] = '\0';
    char file[CM_PATH_SIZE];
    if (!kw_cm_tmp_name(file, sizeof file))
        return -1;
    int flags = 0;
    cm_clear_module_texts();
    result = sm_cm_call_str(cm, library_number, member, CM_REQ_CHECKOUT, file, text, nullptr, nullptr,
                            cm_module_message(), cm_module_title(), &flags);
    if (result != 0) {
        std::remove(file);
    } else if ((result = kw_cm_checkout(file, library_number, member)) != 0) {
        give_back_checkout(cm, library_number, member);
    }
    return sm_cm_message(result, flags, cm_module_message());
}

int sm_cm_req7(CM *cm, int library_number, const char *member)
{
    if (!cm_valid(cm))
        return -1;
    char text[CM_TEXT_SIZE] = "";
    std::memset(checkin_area3, 0, sizeof checkin_area3);
    std::memset(checkin_area4, 0, sizeof checkin_area4);
    int result = sm_cm_call(cm, library_number, member, CM_REQ_PREPARE_CHECKIN, text, checkin_area3, checkin_area4);
    if (result != 0)
        return result;
    text[CM_TEXT_SIZE - 1] = '\0';
    checkin_area3[CM_TEXT_SIZE - 1] = '\0';
    checkin_area4[CM_TEXT_SIZE - 1] = '\0';
    char file[CM_PATH_SIZE];
    if (kw_cm_extract(file, sizeof file, library_number, member) != 0)
        return -1;
    int flags = 0;
    cm_clear_module_texts();
    result = sm_cm_call_str(cm, library_number, member, CM_REQ_CHECKIN, file, text, checkin_area3, checkin_area4,
                            cm_module_message(), cm_module_title(), &flags);
    result = kw_cm_finish(file, library_number, member, result);
    return sm_cm_message(result, flags, cm_module_message());
}

int sm_cm_req3(CM *cm, int library_number, const char *member)
{
    if (!cm_valid(cm))
        return -1;
    int flags = 0;
    cm_clear_module_texts();
    int result = sm_cm_call_str(cm, library_number, member, CM_REQ_CANCEL, nullptr, nullptr, nullptr, nullptr,
                                cm_module_message(), cm_module_title(), &flags);
    result = sm_cm_message(result, flags, cm_module_message());
    if (result != 0)
        return result;
    if (kw_lib_member_marked(library_number, member))
        return kw_cm_cancel_copy(library_number, member);
    return sm_cm_req4_file(cm, library_number, member, CM_REQ_CANCEL);
}

int sm_cm_req4(CM *cm, int library_number, const char *member)
{
    return sm_cm_req4_file(cm, library_number, member, CM_REQ_FETCH);
}

int sm_cm_req4_file(CM *cm, int library_number, const char *member, int mode)
{
    if (!cm_valid(cm))
        return -1;
    char file[CM_PATH_SIZE];
    if (!kw_cm_tmp_name(file, sizeof file))
        return -1;
    int flags = 0;
    cm_clear_module_texts();
    int result = sm_cm_call_str(cm, library_number, member, CM_REQ_FETCH, file, nullptr, nullptr, nullptr,
                                cm_module_message(), cm_module_title(), &flags);
    if (result != 0) {
        std::remove(file);
        return sm_cm_message(result, flags, cm_module_message());
    }
    return kw_cm_checkin(mode, file, library_number, member);
}

int sm_cm_timestamp(CM *cm, int library_number, const char *member, char *holder, size_t holder_size,
                    time_t *when)
{
    if (!cm_valid(cm))
        return -1;
    char answer[CM_STATUS_SIZE] = "";
    char message[CM_MESSAGE_SIZE] = "";
    int flags = 0;
    int result = sm_cm_call_str(cm, library_number, member, CM_REQ_STATUS, nullptr, nullptr, answer, nullptr,
                                message, cm_module_title(), &flags);
    answer[CM_STATUS_SIZE - 1] = '\0';
    int state;
    switch (result) {
    case 0:
        state = CM_STATE_FREE;
        break;
    case 1:
        state = CM_STATE_MINE;
        break;
    case -1:
        state = CM_STATE_OTHER;
        break;
    case -2:
        return CM_STATE_UNKNOWN;
    default:
        sm_cm_message(result, flags, message);
        return -1;
    }
    if (state == CM_STATE_FREE)
        return state;
    // "...\tholder\ttime": without a tab the answer names nobody. A holder without a time is a
    // malformed answer: the request fails instead of stopping the program.
    const char *first = std::strchr(answer, '\t');
    if (!first)
        return state;
    const char *second = std::strchr(first + 1, '\t');
    if (!second)
        return -1;
    time_t time_value = 0;
    if (!parse_time(second + 1, &time_value))
        return -1;
    if (holder && holder_size > 0) {
        size_t length = static_cast<size_t>(second - first - 1);
        if (length > holder_size - 1)
            length = holder_size - 1;
        std::memcpy(holder, first + 1, length);
        holder[length] = '\0';
    }
    if (when)
        *when = time_value;
    return state;
}

int sm_cm_req9(int library_number, const char *member, const char *text)
{
    CM *cm = handle_of(library_number);
    if (!cm)
        return -1;
    // The routine receives a copy: the caller's text is not the routine's to write.
    std::string copy = text ? text : "";
    int flags = 0;
    cm_clear_module_texts();
    int result = sm_cm_call_str(cm, library_number, member, CM_REQ_PUT_TEXT, copy.data(), nullptr, nullptr, nullptr,
                                cm_module_message(), cm_module_title(), &flags);
    return sm_cm_message(result, flags, cm_module_message());
}

const char *sm_cm_req10(int library_number, const char *member)
{
    CM *cm = handle_of(library_number);
    if (!cm)
        return nullptr;
    std::memset(routine_text, 0, sizeof routine_text);
    int flags = 0;
    cm_clear_module_texts();
    int result = sm_cm_call_str(cm, library_number, member, CM_REQ_GET_TEXT, routine_text, nullptr, nullptr, nullptr,
                                cm_module_message(), cm_module_title(), &flags);
    routine_text[CM_TEXT_SIZE - 1] = '\0';
    if (*cm_module_message())
        sm_cm_message(result, flags, cm_module_message());
    return result == 0 ? routine_text : nullptr;
}

} // extern "C"
