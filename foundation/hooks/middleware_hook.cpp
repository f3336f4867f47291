// The middleware hook slot (the transaction-event hook of vnt/sm_xa.h). An integration with a
// middleware server or transaction monitor installs its hook here; the runtime's callers test
// that one is installed before they ask it anything.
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
