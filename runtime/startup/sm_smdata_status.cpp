// The status text line's part of the line-buffer reset (see sm_smdata.h).
#include "runtime/startup/sm_smdata.h"
#include "manager/messages/status_line.h"

void smdata_status_line_reset(bool redraw)
{
    sm_statline_reset();
    if (redraw)
        sm_statline_refresh();
}
