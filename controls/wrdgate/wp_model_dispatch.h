// The operations' drivers over the stand-in word processor's model, in the same process: what
// the control drives natively, where no automation exists. Each driver holds one reference to a
// model object.
#pragma once

#include "controls/wrdgate/wp_dispatch.h"

class WpModelDispatch : public WpDispatch {
public:
    WpModelDispatch(WpServer &server, std::uint32_t object) : server_(server), object_(object) {}
    ~WpModelDispatch() override;
    WpResult invoke(int dispid, int kind, const std::vector<WpValue> &args) override;
    void detach() override { object_ = 0; }
    std::uint32_t object() const { return object_; }

private:
    WpServer &server_;
    std::uint32_t object_;
};

// Makes "Word.Application" on a model; any other program id is not registered.
class WpModelFactory : public WpDispatchFactory {
public:
    explicit WpModelFactory(WpServer &server) : server_(server) {}
    std::unique_ptr<WpDispatch> create(const std::string &progid) override;

private:
    WpServer &server_;
};
