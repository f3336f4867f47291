// Insert mode and selection add mode of the field input loop.
#pragma once

int sm_insert_mode(void);
int sm_add_mode(void);
// Flip the lowest bit of the mode. Only these change the modes, so every change passes here.
void sm_toggle_insert(void);
void sm_toggle_addmode(void);
