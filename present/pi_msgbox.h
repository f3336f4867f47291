// The message-box record handed to the presentation control hook with PI_CTL_MSGBOX; it is part
// of the presentation contract (vnt/pi_driver.h), which drivers share.
#pragma once

#include "vnt/pi_driver.h"
