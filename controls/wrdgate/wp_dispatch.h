// WpDispatch: one word-processor object as the control drives it, members invoked by DISPID with
// an invoke kind and argument values in declared order. On Windows it holds an IDispatch of the
// automation server; natively it holds an object of the stand-in's model (wp_model_dispatch.h).
// A driver releases its object when it goes, unless it was detached. A failed call throws
// WpFault carrying the server's error text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wordproc/wp_server.h"
#include "platform/wordproc/wp_value.h"

class WpDispatch;

// A member's result: a value, or the driver of a returned object.
struct WpResult {
    WpValue value;
    std::unique_ptr<WpDispatch> object;
};

class WpDispatch {
public:
    virtual ~WpDispatch() = default;
    virtual WpResult invoke(int dispid, int kind, const std::vector<WpValue> &args) = 0;
    // Gives up the reference without releasing it: the object lives on for the user.
    virtual void detach() = 0;
};

// Makes the application object by program id; throws WpFault when it cannot.
class WpDispatchFactory {
public:
    virtual ~WpDispatchFactory() = default;
    virtual std::unique_ptr<WpDispatch> create(const std::string &progid) = 0;
};
