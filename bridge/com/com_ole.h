// OLE start-up's version gate, portable so that its rule is tested everywhere: the OLE build
// the runtime was written against is major version 23, minor above 638 (OleBuildVersion's high
// and low 16 bits).
#pragma once

// True when OLE of that build version may be started.
bool com_ole_version_accepted(unsigned long version);
