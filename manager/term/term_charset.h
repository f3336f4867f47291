// Characters on their way to a character terminal: the video file's translation table
// (capability 20) gives each character code a character set and the byte the terminal shows for
// it, so that the border and box characters of capabilities 21 and 65 can be codes of their own
// that come out as line drawing (set 1 on an xterm or the Linux console) while text keeps its
// characters. Sets are selected on the terminal only when they change; every cell of a set may
// also carry extra attribute bits (capability 71). Without a table every character is itself
// in the base set.
#pragma once

// A character as the terminal is to show it.
struct TermChar {
    int set;            // character set 0 (base) .. 15
    unsigned char code; // byte sent in that set
};

// Reads capabilities 20 and 71 and the underline emulation from the video set-up; the terminal
// is taken to be in the base set.
void sm_term_charset_init();
// Whether the video file has a translation table.
bool sm_term_charset_table_used();
// The set and byte of character c drawn in attribute `attribute`: a BLANK cell shows a blank,
// a blank under an emulated underline "_", an installed output map (sm_xlate_table slot 1)
// replaces the code first, then the translation table decides.
TermChar sm_char_translate(unsigned char c, unsigned attribute);
// Extra attribute bits of cells whose character belongs to a set (0 when none).
unsigned sm_term_charset_attr_bits(unsigned char c);
// Whether any set carries attribute bits (then the refresh adds them to every cell).
bool sm_term_charset_attr_used();
// Selects the set on the terminal when it is not the current one (capabilities 6 + n, or
// 54 + n for sets above 3 after 6).
void sm_term_charset_select(int set);
// Back to the base set when another is current (before a bell, on leaving screen mode).
void sm_term_charset_base();
// The set the terminal is in; forgotten to 0 by a clear of the terminal.
int sm_term_charset_current();
void sm_term_charset_forget();
// The underline-emulation mask: UNDERLN when neither attribute word supports underlining.
unsigned sm_term_underline_emulation();
// A character as plain text for a screen print: line-drawing codes of set 1 as ASCII.
unsigned char sm_term_char_plain(unsigned char c);
