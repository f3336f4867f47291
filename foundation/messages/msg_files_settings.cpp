// Settings cached from messages: the quiet-error prefix (32787), the yes and no letters
// (32838, 32839), the null-edit text (32910 with the flag from 32911), the display decimal
// point (32981) and the date module's display names (33182-33210). They are refreshed when
// class 8 is loaded under the prefix "SM" and when an override of one of these numbers is set,
// so the rest of the runtime reads them without a lookup each time.
#include <string>

#include "foundation/messages/msg_files.h"
#include "foundation/messages/msg_state.h"
#include "foundation/messages/yes_no_decimal.h"
#include "vnt/sm_date.h"

namespace {

std::string null_edit_text;

// The text of a message copied out, empty when missing: the on-disk cache may be reused by
// the next lookup.
std::string text_of(unsigned number)
{
    const char *text = sm_msgfind(static_cast<int>(number));
    return text ? text : "";
}

bool wanted(unsigned which, unsigned number) { return which == 0 || which == number; }

} // namespace

void msg_settings_refresh(unsigned number)
{
    if (wanted(number, SM_ERROR))
        msg_set_quiet_prefix(sm_msg_get(SM_ERROR));
    if (wanted(number, SM_YES) || wanted(number, SM_NO)) {
        std::string yes = text_of(SM_YES);
        std::string no = text_of(SM_NO);
        sm_yes_no_from_messages(yes.c_str(), no.c_str());
    }
    if (wanted(number, SM_NULLEDIT) || wanted(number, SM_RP_NULL)) {
        std::string flag = text_of(SM_RP_NULL);
        try {
            null_edit_text = (!flag.empty() && flag[0] == 'y' ? "y" : "n") + text_of(SM_NULLEDIT);
        } catch (...) {
            null_edit_text.clear();
        }
    }
    if (wanted(number, SM_DECIMAL)) {
        std::string point = text_of(SM_DECIMAL);
        sm_decimal_from_message(point.c_str());
    }
    if (number == 0 || (number >= FM_YR4 && number <= FM_DAY))
        sm_date_names_reset();
}

extern "C" const char *sm_msg_null_edit(void) { return null_edit_text.c_str(); }

extern "C" int sm_msg_set_char(int position, int character)
{
    if (position != 0)
        return -1;
    sm_decimal_point_set(character);
    return 0;
}
