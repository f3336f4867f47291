// The message-box record handed to the presentation control hook with request 1536 (show a
// message box). The runtime's messages fill kind 0 with their window type letter, title and
// text; sm_message_box fills kind 1 with its style and buttons. Every field not filled is zero.
// The texts belong to the caller and are valid only during the request.
#pragma once

struct PiMessageBoxButton {
    int in_use;          // 1 when the button is shown
    int code_char;       // '0' plus the button code
    int mnemonic_pos;    // position in the label after the "&", label length + 1 without one
    char label[32];
};

struct PiMessageBoxRecord {
    int kind;            // 0 a message of the runtime, 1 sm_message_box
    int type_letter;     // window type letter of a message ('e' for quiet messages, ')' titled)
    const char *title;   // null for the default title
    const char *text;    // lines separated by "\n" or a blank
    const char *extra;   // sm_message_box's fourth argument
    int style;
    int default_button;
    int system_modal;
    int icon;
    PiMessageBoxButton buttons[5];
};
