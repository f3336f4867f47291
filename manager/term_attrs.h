// Attribute state of the terminal layer: which display attributes a line or area may carry
// and which it carries now. Kept for the terminal layer; set and read through sm_iset and
// sm_inquire (I_LMASK, I_AMASK, I_LFLAGS, I_AFLAGS).
#pragma once

extern int sm_term_lmask;
extern int sm_term_amask;
extern int sm_term_lflags;
extern int sm_term_aflags;
// The display attribute the terminal is drawing in now (7, normal, when idle).
extern int sm_term_current_attr;
