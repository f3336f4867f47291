// Storage of the terminal layer's attribute state; zero until a video file describes the
// terminal.
#include "manager/term_attrs.h"

int sm_term_lmask = 0;
int sm_term_amask = 0;
int sm_term_lflags = 0;
int sm_term_aflags = 0;
int sm_term_current_attr = 7;
