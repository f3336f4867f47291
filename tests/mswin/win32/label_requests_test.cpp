// Label requests on a form window: a label made with a zero size takes the size of its text in
// its font, a label window that cannot be made answers -7 with its record freed and the label's
// reference cleared, and a made label is a "static" child at the position it is moved to. A
// label's font in a size its face does not come in (Courier is made in fixed sizes only) is
// drawn in a scalable face of that size, as a report page drawn small needs its texts.
#include <gtest/gtest.h>

#include <cstring>

#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/win32/wc_graph_win32.h"
#include "present/objects/pi_attr.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_label.h"
#include "vnt/pi_driver.h"

namespace {

int seen_width = -1, seen_height = -1;
bool refuse = false;

HWND fake_create(const char *, DWORD style, int width, int height, HWND parent)
{
    seen_width = width;
    seen_height = height;
    if (refuse)
        return nullptr;
    return CreateWindowExA(0, "static", "", style, 0, 0, width, height, parent, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

class LabelRequests : public testing::Test {
protected:
    void SetUp() override
    {
        wc_driver_routines_reset();
        wc_driver_fill_labels(wc_driver_routines());
        wc_label_set_create_window(fake_create);
        refuse = false;
        window = CreateWindowExA(0, "static", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        record.own_size = sizeof record;
        record.form = &form;
        record.form_window = record.outer_window = reinterpret_cast<uintptr_t>(window);
        form.driver_object = &record;
        std::strcpy(text, "Address:");
        sm_label.text = text;
        sm_label.length = static_cast<unsigned char>(std::strlen(text));
        sm_label.head.kind = SM_OBJ_LABEL;
        label.label = &sm_label;
        label.form = &form;
    }
    void TearDown() override
    {
        wc_label_set_create_window(nullptr);
        if (label.driver_object) {
            wc_driver(PI_OP_LABEL_DESTROY, 0, &label);
            wc_driver(PI_OP_LABEL_DATA_FREE, 0, &label);
        }
        DestroyWindow(window);
        pi_attr_free(label.attrs);
        label.attrs = nullptr;
        wc_driver_routines_reset();
    }
    HWND window = nullptr;
    WcFormRec record{};
    PiForm form{};
    char text[32] = "";
    SmLabel sm_label{};
    PiLabel label{};
};

TEST_F(LabelRequests, ZeroSizedLabelTakesItsTextsSizeAndMovesWhereItIsPut)
{
    PiLabelOpRecord op{&form, &label};
    ASSERT_EQ(wc_driver(PI_OP_LABEL_DATA_CREATE, 0, &op), 0);
    ASSERT_NE(label.driver_object, nullptr);
    ASSERT_EQ(wc_driver(PI_OP_LABEL_CREATE, 0, &op), 0);
    PiSizeRecord natural{&label, 0, 0};
    ASSERT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 8, &natural), 0);
    EXPECT_GT(natural.width, 0);
    EXPECT_GT(natural.height, 0);
    EXPECT_EQ(seen_width, natural.width);
    EXPECT_EQ(seen_height, natural.height);
    PiPairRecord to{&label, 30, 40};
    ASSERT_EQ(wc_driver(PI_OP_LABEL_MOVE, 0, &to), 0);
    PiPairRecord at{&label, 0, 0};
    ASSERT_EQ(wc_driver(PI_OP_LABEL_POSITION, 0, &at), 0);
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 40);
    auto *r = static_cast<WcLabelRec *>(label.driver_object);
    HWND made = reinterpret_cast<HWND>(r->window);
    char class_name[16] = "", shown[32] = "";
    GetClassNameA(made, class_name, sizeof class_name);
    GetWindowTextA(made, shown, sizeof shown);
    EXPECT_STREQ(class_name, "Static");
    EXPECT_STREQ(shown, "Address:");
    EXPECT_TRUE(IsWindowVisible(made) || !IsWindowVisible(window));
}

TEST_F(LabelRequests, WindowThatCannotBeMadeAnswersSevenAndFreesTheRecord)
{
    refuse = true;
    PiLabelOpRecord op{&form, &label};
    ASSERT_EQ(wc_driver(PI_OP_LABEL_DATA_CREATE, 0, &op), 0);
    EXPECT_EQ(wc_driver(PI_OP_LABEL_CREATE, 0, &op), -7);
    EXPECT_EQ(label.driver_object, nullptr);
    PiPairRecord size{&label, 0, 0};
    EXPECT_EQ(wc_driver(PI_OP_LABEL_SIZE, 0, &size), -2);
}

// The natural size of "Address:" in each font: a small size comes small whatever the face.
TEST_F(LabelRequests, ASmallSizeIsDrawnSmallInAFaceOfFixedSizes)
{
    struct Case {
        const char *font;
        int min_height, max_height;
    } cases[] = {
        {"Courier-10", 12, 20},
        {"Courier-3", 2, 6},
        {"Courier-3-bold", 2, 6},
        {"Arial-3", 2, 6},
    };
    mw_gdi_cache_win32_install(); // the fonts made for labels come from the shared cache
    PiSizeRecord large{&label, 0, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        pi_attr_free(label.attrs);
        label.attrs = pi_attr_new();
        ASSERT_NE(label.attrs, nullptr);
        pi_attr_set_string(&label.attrs->font, c.font);
        PiLabelOpRecord op{&form, &label};
        ASSERT_EQ(wc_driver(PI_OP_LABEL_DATA_CREATE, 0, &op), 0);
        PiSizeRecord natural{&label, 0, 0};
        ASSERT_EQ(wc_driver(PI_OP_NATURAL_SIZE, 8, &natural), 0);
        EXPECT_GE(natural.height, c.min_height);
        EXPECT_LE(natural.height, c.max_height);
        if (large.width == 0)
            large = natural;
        else
            EXPECT_LE(natural.width * 2, large.width) << "eight characters narrower as well";
        wc_driver(PI_OP_LABEL_DATA_FREE, 0, &label);
    }
    mw_gdi_cache_destroy();
}

} // namespace
