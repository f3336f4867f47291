#pragma once
#include "vnt/sm_errout.h"
