// The word-processor control's class in the library: created by its class factory.
#pragma once

#include <windows.h>

HRESULT wrd_ctrl_create(REFIID iid, void **out);
