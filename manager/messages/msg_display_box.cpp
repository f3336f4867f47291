// The message box and the message window of message display.
//
// With a presentation control hook the message goes to the presentation layer as one text
// (request 1536); the line breaks are those of the message-line renderer, kept as newlines
// where the text asked for them or where the presentation layer wants every line kept
// (request 1538). Without the hook the character-mode window is the built-in form qmmessage,
// which message_window.cpp opens and lays out.
#include <new>
#include <string>

#include "manager/messages/msg_display.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_messages.h"

namespace {

constexpr int kMaxWindowLine = 78;

// The text of a message, or null when the message files lack it.
const char *message_or_null(int number)
{
    const char *text = sm_msgfind(number);
    return text && *text ? text : nullptr;
}

} // namespace

int msg_window_line_width()
{
    int width = sm_display_cols() - 2;
    if (width > kMaxWindowLine)
        width = kMaxWindowLine;
    return width < 1 ? 1 : width;
}

int msg_box_show(const char *prefix, const char *text, const MsgEscapes &escapes, char type_letter)
{
    try {
        std::string full = prefix ? std::string(prefix) + " " + text : std::string(text);
        std::vector<SmMsgLine> lines = sm_msgline_break(full.c_str(), msg_window_line_width());
        bool keep_breaks = pi_control(PI_CTL_MSGBOX_DRIVER, 0, nullptr) != 0;

        std::string joined;
        if (escapes.title)
            joined.assign(escapes.title, escapes.title_length);
        else if (type_letter)
            joined += type_letter;
        for (std::size_t i = 0; i < lines.size(); i++) {
            if (i > 0)
                joined += (lines[i - 1].hard_break || keep_breaks) ? '\n' : ' ';
            joined += lines[i].text;
        }

        PiMessageBoxRecord record{};
        record.kind = 0;
        record.type_letter = static_cast<unsigned char>(type_letter);
        record.title = message_or_null(SM_MESSAGE_TITLE);
        record.text = joined.c_str();
        return pi_control(PI_CTL_MSGBOX, 0, &record);
    } catch (const std::bad_alloc &) {
        return -1; // no memory for the text: the message line still works without any
    }
}
