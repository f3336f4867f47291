// Drivers over the stand-in's model.
#include "controls/wrdgate/wp_model_dispatch.h"

#include "controls/wrdgate/wrd_ids.h"

// Runs the word processor's calls in this process by passing them on to a model server that the
// drivers share. The factory makes the application's driver, and an object returned by a call gets
// a driver of its own. A driver releases its object when destroyed, unless detach() has zeroed the
// handle first; after that, invoke() throws.
WpModelDispatch::~WpModelDispatch()
{
    if (object_)
        server_.release(object_);
}

WpResult WpModelDispatch::invoke(int dispid, int kind, const std::vector<WpValue> &args)
{
    if (!object_)
        throw WpFault(static_cast<std::int32_t>(0x80004003u), "No object.");
    WpResult result;
    result.value = server_.invoke(object_, dispid, kind, args);
    if (result.value.vt == kWpDispatch)
        result.object = std::make_unique<WpModelDispatch>(server_, result.value.object);
    return result;
}

std::unique_ptr<WpDispatch> WpModelFactory::create(const std::string &progid)
{
    if (progid != WRD_WORD_PROGID)
        throw WpFault(static_cast<std::int32_t>(0x800401F3u), "Invalid class string");
    return std::make_unique<WpModelDispatch>(server_, server_.create_application());
}
