// OLE start-up's version gate (com_ole.h).
#include "bridge/com/com_ole.h"

// Splits the version into 16-bit halves: 23 above with 639 below passes, 638 does not.
bool com_ole_version_accepted(unsigned long version)
{
    unsigned major = static_cast<unsigned>(version >> 16) & 0xffffu;
    unsigned minor = static_cast<unsigned>(version) & 0xffffu;
    return major == 23 && minor > 638;
}
