// The service requests of an application that runs inside a middleware server: the arguments
// it receives and returns, the exceptions it raises and its log go to the component system it
// serves in (vnt/sm_objsys.h, application property in_server). Without one, or without the
// system's slot, each answers -1.
#include "vnt/sm_objsys.h"
#include "vnt/sm_xa.h"

namespace {
constexpr int kNoServer = -1;
} // namespace

extern "C" int sm_receive_args(const char *text)
{
    const ObjectServiceOps *ops = sm_obj_server_ops();
    return ops && ops->receive_args ? ops->receive_args(text) : kNoServer;
}

extern "C" int sm_return_args(const char *text)
{
    const ObjectServiceOps *ops = sm_obj_server_ops();
    return ops && ops->return_args ? ops->return_args(text) : kNoServer;
}

extern "C" int sm_log(const char *text)
{
    const ObjectServiceOps *ops = sm_obj_server_ops();
    return ops && ops->log ? ops->log(text) : kNoServer;
}

extern "C" int sm_raise_exception(int code, const char *text)
{
    const ObjectServiceOps *ops = sm_obj_server_ops();
    return ops && ops->raise_exception ? ops->raise_exception(code, text) : kNoServer;
}
