// The values that cross the word processor's automation interface, as plain records both sides
// share: the stand-in's model reads them natively, the Windows server turns VARIANTs into them,
// and the control turns them into VARIANTs. `vt` is the automation type of the value itself; a
// value passed by reference (VT_BYREF | VT_VARIANT) keeps that type inside and sets `by_ref`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Automation type codes (VARTYPE), as the journal shows them.
enum WpVarType : std::uint16_t {
    kWpEmpty = 0,
    kWpI2 = 2,
    kWpI4 = 3,
    kWpBstr = 8,
    kWpDispatch = 9,
    kWpError = 10,
    kWpBool = 11,
};

// Invoke kinds (DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT).
constexpr int kWpMethod = 1;
constexpr int kWpPropertyGet = 2;
constexpr int kWpPropertyPut = 4;

// The omitted optional argument's error value, and the errors the server answers with.
constexpr std::int32_t kWpParamNotFound = static_cast<std::int32_t>(0x80020004u);
constexpr std::int32_t kWpException = static_cast<std::int32_t>(0x80020009u);
constexpr std::int32_t kWpMemberNotFound = static_cast<std::int32_t>(0x80020003u);
constexpr std::int32_t kWpBadParamCount = static_cast<std::int32_t>(0x8002000Eu);
constexpr std::int32_t kWpTypeMismatch = static_cast<std::int32_t>(0x80020005u);

struct WpValue {
    std::uint16_t vt = kWpEmpty;
    bool by_ref = false;
    std::int64_t number = 0; // I2, I4, BOOL (-1 true, 0 false), ERROR (the SCODE)
    std::string text;        // BSTR, in the process code page
    std::uint32_t object = 0; // DISPATCH: the model's object id (natively)

    static WpValue text_of(const std::string &value) { return {kWpBstr, false, 0, value, 0}; }
    static WpValue boolean(bool value) { return {kWpBool, false, value ? -1 : 0, {}, 0}; }
    static WpValue long_of(std::int32_t value) { return {kWpI4, false, value, {}, 0}; }
    // The optional arguments, passed by reference.
    static WpValue ref_text(const std::string &value) { return {kWpBstr, true, 0, value, 0}; }
    static WpValue ref_flag(bool value) { return {kWpI2, true, value ? 1 : 0, {}, 0}; }
    static WpValue ref_long(std::int32_t value) { return {kWpI4, true, value, {}, 0}; }
    static WpValue omitted() { return {kWpError, true, kWpParamNotFound, {}, 0}; }

    bool is_omitted() const { return vt == kWpError && number == kWpParamNotFound; }
    bool operator==(const WpValue &) const = default;
};

// A value as the journal writes it: "[ref ]TYPE:value", e.g. "ref I2:1", "BSTR:[title]",
// "ref ERROR:0x80020004".
std::string wp_value_text(const WpValue &value);
std::string wp_values_text(const std::vector<WpValue> &values);
