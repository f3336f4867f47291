// The named events, sorted by name for the lookup of a name.
#include "tm/events/tm_events.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "vnt/sm_memory.h"

namespace {

struct EventName {
    const char *name;
    int code;
};

// The first use of the parameter spells the constant's name as text and the second gives its
// value, so name and code cannot drift apart.
#define EV(name) {#name, name}
// The order must be that of strcmp, where '_' sorts after the capital letters: TM_PREPARE_CONTINUE
// comes before TM_PRE_CLEAR, and TM_SELECT before TM_SEL_CHECK. An entry out of place could be
// missed by the binary search in sm_tm_event.
constexpr EventName kEvents[] = {
    EV(TM_CHANGE), EV(TM_CLEAR), EV(TM_CLEAR_SEL_COUNT_FLAG), EV(TM_CLOSE), EV(TM_CONTINUE),
    EV(TM_CONTINUE_BOTTOM), EV(TM_CONTINUE_DOWN), EV(TM_CONTINUE_TOP), EV(TM_CONTINUE_UP),
    EV(TM_COPY), EV(TM_COPY_FOR_UPDATE), EV(TM_COPY_FOR_VIEW), EV(TM_DELETE), EV(TM_DELETE_DECLARE),
    EV(TM_DELETE_EXEC), EV(TM_DISCARD), EV(TM_FETCH), EV(TM_FINISH), EV(TM_FORCE_CLOSE),
    EV(TM_GET_SAVE_CURSOR), EV(TM_GET_SEL_CURSOR), EV(TM_GIVE_UP_SAVE_CURSOR),
    EV(TM_GIVE_UP_SEL_CURSOR), EV(TM_INSERT), EV(TM_INSERT_DECLARE), EV(TM_INSERT_EXEC), EV(TM_NEW),
    EV(TM_NOTE_FAILURE), EV(TM_NOTE_UNSUPPORTED), EV(TM_POST_CLEAR), EV(TM_POST_CLOSE),
    EV(TM_POST_COPY), EV(TM_POST_COPY_FOR_UPDATE), EV(TM_POST_COPY_FOR_VIEW), EV(TM_POST_NEW),
    EV(TM_POST_RELEASE), EV(TM_POST_SAVE), EV(TM_POST_SAVE1), EV(TM_POST_SAVE2),
    EV(TM_POST_SELECT), EV(TM_POST_VAL_LINK), EV(TM_POST_VIEW), EV(TM_PREPARE_CONTINUE),
    EV(TM_PRE_CLEAR), EV(TM_PRE_CLOSE), EV(TM_PRE_COPY), EV(TM_PRE_COPY_FOR_UPDATE),
    EV(TM_PRE_COPY_FOR_VIEW), EV(TM_PRE_NEW), EV(TM_PRE_RELEASE), EV(TM_PRE_SAVE),
    EV(TM_PRE_SELECT), EV(TM_PRE_VAL_LINK), EV(TM_PRE_VIEW), EV(TM_QUERY), EV(TM_REFRESH),
    EV(TM_RELEASE), EV(TM_SAVE), EV(TM_SAVE_BEGIN), EV(TM_SAVE_CHECK), EV(TM_SAVE_COMMIT),
    EV(TM_SAVE_ENDING), EV(TM_SAVE_ROLLBACK), EV(TM_SAVE_SET_MODE), EV(TM_SELECT),
    EV(TM_SEL_BUILD_PERFORM), EV(TM_SEL_CHECK), EV(TM_SEL_COUNT_CHECK), EV(TM_SEL_GEN),
    EV(TM_SET_SEL_COUNT_FLAG), EV(TM_START), EV(TM_TEST_ERROR), EV(TM_TEST_ONE_ROW),
    EV(TM_TEST_SOME_ROWS), EV(TM_UPDATE), EV(TM_UPDATE_DECLARE), EV(TM_UPDATE_EXEC),
    EV(TM_VAL_BUILD_PERFORM), EV(TM_VAL_CHECK), EV(TM_VAL_GEN), EV(TM_VAL_LINK), EV(TM_VIEW),
    EV(TM_WALK_DELETE), EV(TM_WALK_INSERT), EV(TM_WALK_SELECT), EV(TM_WALK_UPDATE),
};
#undef EV
// This guards the number of entries but not their order; adding an event means changing the count
// too.
static_assert(sizeof kEvents / sizeof kEvents[0] == 86, "every named event once");

} // namespace

const char *tm_level_label(int level)
{
    switch (level) {
    case TM_UHOOK_IN_USE: return "hook function";
    case TM_MODEL_IN_USE: return "transaction model";
    default: return "common model";
    }
}

extern "C" {

// Reads one name in either case and ignores what follows it: " tm_save now" finds TM_SAVE. A null,
// empty or unknown name gives 0, which the event chain takes as no event.
int sm_tm_event(const char *name)
{
    if (!name)
        return 0;
    // The cast matters because the character tests are undefined for negative char values.
    while (std::isspace(static_cast<unsigned char>(*name)))
        name++;
    std::string token;
    while (*name && (std::isalnum(static_cast<unsigned char>(*name)) || *name == '_'))
        token += static_cast<char>(std::toupper(static_cast<unsigned char>(*name++)));
    int low = 0, high = static_cast<int>(sizeof kEvents / sizeof kEvents[0]) - 1;
    // The first probe is (0 + 85) / 2 = 42, TM_PREPARE_CONTINUE; a name that sorts later continues
    // in 43 to 85.
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = std::strcmp(token.c_str(), kEvents[middle].name);
        if (order == 0)
            return kEvents[middle].code;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return 0;
}

// Searches from the start, as the table is sorted by name and not by code. The result lies in a
// scratch buffer, so a caller that keeps it must copy it.
const char *sm_tm_event_name(int code)
{
    char *out = sm_scratch_buf();
    for (const EventName &entry : kEvents)
        if (entry.code == code) {
            std::snprintf(out, SM_SCRATCH_SIZE, "%s", entry.name);
            return out;
        }
    // A code without a name is shown as its digits, so messages still identify it.
    std::snprintf(out, SM_SCRATCH_SIZE, "%d", code);
    return out;
}

} // extern "C"
