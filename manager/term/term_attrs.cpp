// Attribute output to a character terminal (see term_attrs.h).
#include "manager/term/term_attrs.h"

#include "manager/term/video_strings.h"
#include "foundation/hooks/pi_hooks.h"

// Turns a cell's attribute into the parameters of the terminal's set-attributes request and sends
// them only when a watched bit has changed. The capability words say what the terminal supports;
// sm_term_set_attr compares with the last attribute, swaps colours for reverse video, fills the
// slots and makes the request. Both set-up functions replace the words and then forget the last
// attribute, so the next one is sent under the new words.
int sm_term_lmask = 0;
int sm_term_amask = 0;
int sm_term_lflags = 0;
int sm_term_aflags = 0;
int sm_term_current_attr = 7;

namespace {

bool reset_pending = false;

struct AttributeParameter {
    int bit;
    int slot;
    int byte; // of capability 17
};

constexpr AttributeParameter kParameters[] = {
    {SM_ATTR_UNDERLN, 1, 4}, {SM_ATTR_REVERSE, 2, 2},  {SM_ATTR_BLINK, 3, 3},
    {SM_ATTR_DIM, 4, 6},     {SM_ATTR_HILIGHT, 5, 5},  {SM_ATTR_BLANK, 6, 9},
    {SM_ATTR_2000, 8, 11},   {SM_ATTR_STANDOUT, 0, 10}, {SM_ATTR_B_HILIGHT, 11, 12},
};

constexpr int kColourWhite = 7;
constexpr int kColourBlack = 0;
constexpr int kColourCyan = 3;
constexpr int kColourYellow = 6;

// Capability bytes serve as signed parameters: 255 becomes -1, 127 stays 127.
int signed_byte(int value) { return value >= 128 ? value - 256 : value; }

} // namespace

extern "C" {

void sm_term_attr_init(void)
{
    int first = sm_video_word(PI_VCAP_ATTR_WORD, 0);
    int second = sm_video_word(PI_VCAP_ATTR_WORD2, 0);
    int clear_flags = sm_video_byte(PI_VCAP_CLEAR_FLAGS, 0);
    // Flag 0x1 adds the foreground bits and 0x2 the background bits; 0x4 puts them in the second
    // word instead of the first. Only bits in the first word make sm_attr_args fill the colour
    // slots.
    int added = ((clear_flags & 0x1) ? 0x07 : 0) | ((clear_flags & 0x2) ? 0x700 : 0);
    if (clear_flags & 0x4)
        second |= added;
    else
        first |= added;
    sm_term_lmask = first;
    sm_term_amask = second;
    sm_term_lflags = sm_video_byte(PI_VCAP_ATTR_WORD, 8);
    sm_term_aflags = sm_video_byte(PI_VCAP_ATTR_WORD2, 8);
    sm_term_attr_forget();
}

void sm_term_attr_set_words(int first, int second)
{
    sm_term_lmask = first;
    sm_term_amask = second;
    sm_term_lflags = 0;
    sm_term_aflags = 0;
    sm_term_attr_forget();
}

int sm_attr_reverse_emulate(int attribute)
{
    bool colour_terminal = ((sm_term_lmask | sm_term_amask) & SM_ATTR_BACKGROUNDS) != 0;
    if (!colour_terminal || !(attribute & SM_ATTR_REVERSE))
        return attribute;
    // The foreground moves to the background and the old background is lost. Reverse on colour 2
    // (0x0012) gives 0x0207, white on 2; reverse on white (0x0017) gives 0x0780, black on 7 with
    // HILIGHT toggled.
    int colour = attribute & SM_ATTR_COLOURS;
    int result = attribute & ~(SM_ATTR_REVERSE | SM_ATTR_BACKGROUNDS | SM_ATTR_COLOURS);
    result |= colour << 8;
    if (colour == kColourCyan || colour == kColourYellow || colour == kColourWhite)
        result = (result | kColourBlack) ^ SM_ATTR_HILIGHT;
    else
        result |= kColourWhite;
    return result;
}

int sm_colormap_attr(int attribute) { return sm_attr_reverse_emulate(attribute); }

void sm_attr_args(int attribute, PiTermAttr *slots)
{
    if (!slots)
        return;
    *slots = PiTermAttr{};
    attribute &= sm_term_lmask;
    for (const AttributeParameter &parameter : kParameters)
        if (attribute & parameter.bit)
            slots->slot[parameter.slot] = signed_byte(sm_video_byte(PI_VCAP_ATTR_WORD, parameter.byte));
    if (sm_term_lmask & SM_ATTR_COLOURS)
        slots->slot[9] = signed_byte(sm_video_byte(PI_VCAP_COLOURS, attribute & SM_ATTR_COLOURS));
    if (sm_term_lmask & SM_ATTR_BACKGROUNDS)
        slots->slot[10] =
            signed_byte(sm_video_byte(PI_VCAP_COLOURS, (attribute & SM_ATTR_BACKGROUNDS) >> 8));
}

void sm_term_set_attr(int attribute)
{
    if (reset_pending) {
        reset_pending = false;
        pi_io(PI_IO_TERMINAL, PI_TERM_RESET_ATTR, nullptr);
    }
    // The unconverted attribute is compared and stored, so the colour swap never looks like a
    // change. With no supported bits, going from 0x07 to 0x27 sends nothing, while 0x17 is sent
    // because REVERSE is in the fixed word.
    int watched = sm_term_lmask | SM_ATTR_FIXED_WORD;
    if (sm_term_current_attr != -1 && ((attribute ^ sm_term_current_attr) & watched) == 0)
        return;
    PiTermAttr slots;
    sm_attr_args(sm_attr_reverse_emulate(attribute), &slots);
    sm_term_current_attr = attribute & watched;
    pi_io(PI_IO_TERMINAL, PI_TERM_SET_ATTR, &slots);
}

void sm_term_attr_reset_pending(int on) { reset_pending = on != 0; }

void sm_term_attr_forget(void) { sm_term_current_attr = -1; }

} // extern "C"
