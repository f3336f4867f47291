// The screen manager's services that script statements use ("msg", "msg query", "flush"): the
// message line, the background status text, the yes/no question on the line and the display
// flush. The screen manager sits above the engine and fills these slots when it starts; an
// empty slot does nothing (a question answers no).
#pragma once

struct KslScreenSlots {
    // Shows a text on the message line with an attribute (sm_d_msg_line).
    void (*message_line)(const char *text, int attribute);
    // Brings the display up to date (sm_flush), also ringing a bell asked for (sm_m_flush).
    void (*flush)(void);
    void (*flush_with_bell)(void);
    // Sets the background status text (sm_setbkstat) and reads the attribute in force.
    void (*background_status)(const char *text, int attribute);
    int (*background_attribute)(void);
    // Asks a yes/no question on the message line: 'y' or 'n' (sm_query_msg).
    int (*question)(const char *text);
};

// Fills the slots (a copy is kept); answers the slots filled before.
KslScreenSlots ksl_screen_slots_install(const KslScreenSlots &slots);
// The slots now in force.
const KslScreenSlots &ksl_screen_slots();
