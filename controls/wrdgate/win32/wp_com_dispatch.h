// The operations' drivers over automation: an IDispatch of the word processor, members invoked
// by DISPID. Optional arguments go as variants by reference; a property put names its value
// DISPID_PROPERTYPUT. A failed call throws WpFault with the server's description, else the
// system's text of the HRESULT.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "controls/wrdgate/wp_dispatch.h"

class WpComDispatch : public WpDispatch {
public:
    // Takes over one reference.
    explicit WpComDispatch(IDispatch *dispatch) : dispatch_(dispatch) {}
    ~WpComDispatch() override;
    WpResult invoke(int dispid, int kind, const std::vector<WpValue> &args) override;
    void detach() override { dispatch_ = nullptr; }
    IDispatch *dispatch() const { return dispatch_; }

private:
    IDispatch *dispatch_;
};

// Creates by program id: class id from the registry, the object, its IDispatch.
class WpComFactory : public WpDispatchFactory {
public:
    std::unique_ptr<WpDispatch> create(const std::string &progid) override;
};

// The system's text of an HRESULT, "Error 0x..." when it has none.
std::string wp_hresult_text(HRESULT hr);
