// The exported ways to run a report: a request text, as scripts and applications give it, and
// a report output metafile to play. This runtime has no report engine linked in yet: both
// answer -1 (failure), as does the "rwrun" statement through the control hook.
#include "vnt/sm_rw.h"

extern "C" int sm_rw_runreport(const char *) { return -1; }

extern "C" int sm_rw_play_metafile(const char *) { return -1; }
