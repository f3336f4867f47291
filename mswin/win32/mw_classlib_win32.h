// What the toolbars need of the class library inside the layer: the frame object (null before
// start and after the end) that they dock in.
#pragma once

#include "platform/classlib/win32/cl_window.h"

ClFrameWnd *mw_classlib_frame();
