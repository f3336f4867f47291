// Fuzz target for the styles-file reader.
//
// The input is read as "styles.sty". Reading never reads outside the input; every name it keeps
// is at most 31 characters without a byte 0 or a newline, names are unique without case, the
// protection fields keep their four bits, and the attribute masks are widened (a mask touching
// the background or the foreground covers all of it).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tm/styles/tm_styles.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check_name(const std::string &name)
{
    require(name.size() <= kStyleNameMax);
    require(name.find('\0') == std::string::npos && name.find('\n') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TmStyleSet set;
    int result = tm_styles_parse(data, size, &set);
    require(result == 0 || result == 1);
    if (result == 1)
        require(set.styles.empty() && set.modalities.empty());
    for (size_t i = 0; i < set.styles.size(); i++) {
        const TmStyle &style = set.styles[i];
        check_name(style.name);
        require(!style.name.empty());
        check_name(style.procedure);
        require(style.protect_mask <= 0xf && style.protect_value <= 0xf);
        unsigned mask = style.attribute_mask;
        require(!(mask & kStyleBackAtt) || (mask & kStyleBackAtt) == kStyleBackAtt);
        require(!(mask & kStyleForeground) || (mask & kStyleForeground) == kStyleForeground);
        for (size_t j = 0; j < i; j++)
            require(!tm_style_name_equal(set.styles[j].name.c_str(), style.name.c_str()));
    }
    for (const TmModality &modality : set.modalities) {
        check_name(modality.name);
        for (const std::string &style : modality.styles)
            check_name(style);
    }
    return 0;
}
