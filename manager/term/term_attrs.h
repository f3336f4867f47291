// Attribute output to a character terminal: the attribute words of the video file (what the
// terminal supports), the attribute last sent, and the conversion of the runtime's attribute
// word into the parameters of the terminal's set-attributes request (PI_TERM_SET_ATTR), with
// reverse video emulated by swapping colours on colour terminals. The words are also the
// global parameters I_LMASK, I_AMASK, I_LFLAGS and I_AFLAGS (sm_inquire, sm_iset).
#pragma once

#include "vnt/pi_io.h"

// The first attribute word (capability 17), the second (capability 23), and their flag bytes.
extern int sm_term_lmask;
extern int sm_term_amask;
extern int sm_term_lflags;
extern int sm_term_aflags;
// The display attribute the terminal is drawing in now (7, normal, when idle; -1 unknown).
extern int sm_term_current_attr;

// Attribute bits of a display cell.
#define SM_ATTR_COLOURS 0x0007
#define SM_ATTR_BLANK 0x0008
#define SM_ATTR_REVERSE 0x0010
#define SM_ATTR_UNDERLN 0x0020
#define SM_ATTR_BLINK 0x0040
#define SM_ATTR_HILIGHT 0x0080
#define SM_ATTR_BACKGROUNDS 0x0700
#define SM_ATTR_STANDOUT 0x0800
#define SM_ATTR_DIM 0x1000
#define SM_ATTR_2000 0x2000
#define SM_ATTR_B_HILIGHT 0x8000
// The word of attribute bits every terminal is told about, supported or not.
#define SM_ATTR_FIXED_WORD 0x1010

extern "C" {

// Takes the attribute words from the video file's capabilities 17, 23 and 26.
void sm_term_attr_init(void);
// Sets the two attribute words directly (the presentation interface's defaults).
void sm_term_attr_set_words(int first, int second);
// The attribute with reverse video turned into swapped colours when the terminal has colours.
int sm_attr_reverse_emulate(int attribute);
// The attribute as the display shows its colours: on a display with background colours (the
// presentation driver's among them) reverse video becomes the swapped colours above; elsewhere
// the attribute is unchanged. The presentation layer picks its basic colours from it.
int sm_colormap_attr(int attribute);
// Fills the twelve parameter slots for an attribute.
void sm_attr_args(int attribute, PiTermAttr *slots);
// Sends the attribute to the terminal when it differs in a supported bit from the last one.
void sm_term_set_attr(int attribute);
// Asks for the terminal's attributes to be reset before the next change (the bell clears it).
void sm_term_attr_reset_pending(int on);
// Forgets the attribute last sent (the next one is sent whatever it is).
void sm_term_attr_forget(void);

} // extern "C"
