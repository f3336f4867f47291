// The middleware hook slot. The middleware bridge installs its hook here when it starts; the
// runtime's callers test that one is installed before they ask it anything.
#include "vnt/sm_middleware.h"

namespace {
SmMiddlewareHook middleware_hook;
} // namespace

extern "C" SmMiddlewareHook sm_set_middleware_hook(SmMiddlewareHook hook)
{
    SmMiddlewareHook previous = middleware_hook;
    middleware_hook = hook;
    return previous;
}

extern "C" SmMiddlewareHook sm_get_middleware_hook(void) { return middleware_hook; }
