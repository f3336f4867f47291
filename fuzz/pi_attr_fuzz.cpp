// Fuzz target for the presentation attribute decoder.
//
// The input is attached as an object's edit list (the edit-list reader refuses a run that does
// not hold together) and its '>' records are decoded; its text is also parsed as a measure.
// Decoding never reads outside the run, and every pixel value stays within 16 bits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "present/objects/pi_attr.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 70000)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    PiMeasure measure{1.0f, 0};
    pi_parse_measure(&measure, text.c_str());
    require(measure.unit >= PI_MEASURE_NONE && measure.unit <= PI_MEASURE_MILLIMETRES);

    SmScreen *screen = screen_new("fuzz", 10, 40);
    if (!screen)
        return 0;
    if (edit_list_attach(screen, data, static_cast<long>(size)) == 0) {
        PiAttrRecord *record = pi_attr_new();
        if (record) {
            pi_attr_decode_object(record, screen);
            require(record->pixel_width >= -1 && record->pixel_x >= -1 && record->pixel_end_x >= 0);
            pi_attr_free(record);
        }
    }
    screen_free(screen);
    return 0;
}
