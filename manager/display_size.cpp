// Display size. A terminal of 24 by 80 cells until the video file or the presentation
// interface says otherwise; the status line and the scale bounds take their widths from here.
#include "manager/display_size.h"

int sm_display_rows = 24;
int sm_display_cols = 80;
int sm_display_max_rows = 24;
int sm_display_max_cols = 80;
