// Script arguments into OLE Automation slots and back, over fields of a screen built in memory:
// the type a VARIANT takes from the way an argument is written, amounts, whole arrays as
// SAFEARRAYs (made or re-dimensioned), returned arrays written back occurrence by occurrence,
// objects, and the mismatches. Runs against the stand-in types natively and the system's own
// under Windows.
#include <cstring>
#include <string>

#include "ksl/calc/calc.h"
#include "ksl/builtins/ksl_automation.h"
#include "ksl/exec/ksl_exec.h"
#include "manager/windows/window_stack.h"
#include "platform/oleaut/oleaut.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "tests/ksl/ksl_support.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_ksl.h"
#include "vnt/sm_memory.h"

namespace {

std::string narrow(BSTR text)
{
    std::string out;
    for (UINT i = 0; i < SysStringLen(text); i++)
        out += static_cast<char>(text[i]);
    return out;
}

std::string bstr_elements(SAFEARRAY *array)
{
    void *data = nullptr;
    EXPECT_TRUE(SUCCEEDED(SafeArrayAccessData(array, &data)));
    std::string out;
    for (ULONG i = 0; i < array->rgsabound[0].cElements; i++)
        out += (i ? "|" : "") + narrow(static_cast<BSTR *>(data)[i]);
    SafeArrayUnaccessData(array);
    return out;
}

class KslAutomation : public ksl_test::KslTest {
protected:
    void SetUp() override
    {
        KslTest::SetUp();
        screen_ = screen_new("auto", 24, 80);
        ASSERT_NE(screen_, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen_, 8), 0);
        add(1, 1, "names", 5, 10); // fields 1-5
        add(6, 7, "amt", 1, 12);
        add(7, 8, "one", 1, 10);
        // amount edit: "$" in front, "," between thousands, "." before two decimals
        std::string amount(16, '\0');
        amount[1] = ' ';
        amount[5] = '.';
        amount[6] = '.';
        amount[7] = 2;
        amount[8] = 2;
        amount[9] = ',';
        amount[10] = 'l';
        amount[11] = '$';
        ASSERT_EQ(edit_set(amount_widget_, CURRED, amount.data(), static_cast<int>(amount.size())), 0);
        sm_cur_screen = screen_;
        for (int i = 1; i <= 5; i++)
            ASSERT_EQ(sm_i_putfield("names", i, ("n" + std::to_string(i)).c_str()), 0);
        ASSERT_EQ(sm_i_putfield("amt", 1, "$1,234.50"), 0);
    }
    void TearDown() override
    {
        sm_cur_screen = nullptr;
        screen_free(screen_);
        KslTest::TearDown();
    }

    void add(int field, int row, const char *name, int count, int length)
    {
        SmWidget *made = widget_new(screen_, field, count, row, 2, 1, 0, length, 0);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(edit_set_str(made, 1, name), 0);
        if (std::strcmp(name, "amt") == 0)
            amount_widget_ = made;
    }
    static int to_variant(const char *argument, int vt, void *slot)
    {
        const char *p = argument;
        return ksl_arg_to_variant(&p, vt, slot);
    }
    static std::string field(const char *name, int occurrence = 1)
    {
        char buffer[256] = {};
        sm_i_getfield(buffer, name, occurrence);
        return buffer;
    }

    SmScreen *screen_ = nullptr;
    SmWidget *amount_widget_ = nullptr;
};

TEST_F(KslAutomation, AVariantTakesItsTypeFromTheArgument)
{
    const struct Case {
        const char *argument;
        int vt;
        const char *value;
    } cases[] = {
        {"2.0", VT_R8, "2"},       // written with a decimal point: stays a double
        {"1+1", VT_I4, "2"},       // an integer
        {"4/2", VT_I4, "2"},       // a whole double written without a decimal point
        {"2.5", VT_R8, "2.5"},
        {"\"abc\"", VT_BSTR, "abc"},
        {"one", VT_BSTR, ""},      // a field passes its text
        {"names[2]", VT_BSTR, "n2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(to_variant(c.argument, VT_VARIANT, &v), 0);
        EXPECT_EQ(v.vt, c.vt);
        if (c.vt == VT_R8)
            EXPECT_EQ(std::to_string(v.dblVal).substr(0, std::strlen(c.value)), c.value);
        else if (c.vt == VT_I4)
            EXPECT_EQ(std::to_string(v.lVal), c.value);
        else
            EXPECT_EQ(narrow(v.bstrVal), c.value);
        VariantClear(&v);
    }
}

TEST_F(KslAutomation, ValuesIntoTypedSlots)
{
    double real = 0;
    EXPECT_EQ(to_variant("amt", VT_R8, &real), 0);
    EXPECT_DOUBLE_EQ(real, 1234.5); // the amount formatting is stripped first
    std::int32_t whole = 0;
    EXPECT_EQ(to_variant("amt", VT_I4, &whole), 0);
    EXPECT_EQ(whole, 1234);
    EXPECT_EQ(to_variant("-7.9", VT_I4, &whole), 0);
    EXPECT_EQ(whole, -7); // truncated toward zero
    std::int16_t small = 0;
    EXPECT_EQ(to_variant("\"12\"", VT_I2, &small), 0);
    EXPECT_EQ(small, 12);
    std::int64_t big = 0;
    EXPECT_EQ(to_variant("\"9000000000\"", VT_I8, &big), 0);
    EXPECT_EQ(big, 9000000000LL);
    float single = 0;
    EXPECT_EQ(to_variant("3", VT_R4, &single), 0);
    EXPECT_FLOAT_EQ(single, 3.0f);

    VARIANT_BOOL truth = 0;
    EXPECT_EQ(to_variant("1 == 1", VT_BOOL, &truth), 0);
    EXPECT_EQ(truth, VARIANT_TRUE);
    EXPECT_EQ(to_variant("0", VT_BOOL, &truth), 0);
    EXPECT_EQ(truth, VARIANT_FALSE);

    BSTR text = nullptr;
    EXPECT_EQ(to_variant("2.5 * 2", VT_BSTR, &text), 0);
    EXPECT_EQ(narrow(text), "5");
    EXPECT_EQ(to_variant("\"again\"", VT_BSTR, &text), 0); // the old BSTR is freed first
    EXPECT_EQ(narrow(text), "again");
    SysFreeString(text);

    char *copy = nullptr;
    EXPECT_EQ(to_variant("\"plain\"", VT_LPSTR, &copy), 0);
    EXPECT_STREQ(copy, "plain");
    sm_ffree(copy);

    // by reference: the slot holds the storage's address
    std::int32_t target = 0;
    std::int32_t *pointer = &target;
    EXPECT_EQ(to_variant("40+2", VT_I4 | VT_BYREF, &pointer), 0);
    EXPECT_EQ(target, 42);
}

TEST_F(KslAutomation, WhatCannotBeConverted)
{
    std::int32_t slot = 0;
    EXPECT_EQ(to_variant(", 2", VT_I4, &slot), SM_FNUM); // an empty argument
    EXPECT_EQ(to_variant("", VT_I4, &slot), SM_FNUM);
    EXPECT_EQ(to_variant("1", VT_ERROR, &slot), SM_MISMATCH);
    void *dispatch = nullptr;
    EXPECT_EQ(to_variant("12345", VT_DISPATCH, &dispatch), SM_MISMATCH); // no such object
    EXPECT_EQ(to_variant("nosuchname", VT_I4, &slot), SM_FNUM);
    // A reference that cannot be written but reads (a script constant) passes its value.
    EXPECT_EQ(to_variant("SM_NOFUNC", VT_I4, &slot), 0);
    EXPECT_EQ(slot, SM_NOFUNC);
}

TEST_F(KslAutomation, AnArrayBecomesASafeArray)
{
    SAFEARRAY *array = nullptr;
    ASSERT_EQ(to_variant("names", VT_ARRAY | VT_BSTR, &array), 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->rgsabound[0].cElements, 5u);
    EXPECT_EQ(array->rgsabound[0].lLbound, 0);
    EXPECT_EQ(bstr_elements(array), "n1|n2|n3|n4|n5");
    SafeArrayDestroy(array);

    // an array of 3 already in the slot is re-dimensioned to 5, keeping its lower bound
    SAFEARRAYBOUND three{3, 1};
    array = SafeArrayCreate(VT_BSTR, 1, &three);
    ASSERT_EQ(to_variant("names", VT_ARRAY | VT_BSTR, &array), 0);
    EXPECT_EQ(array->rgsabound[0].cElements, 5u);
    EXPECT_EQ(array->rgsabound[0].lLbound, 1);
    EXPECT_EQ(bstr_elements(array), "n1|n2|n3|n4|n5");

    // one occurrence, or a plain value, makes a one-element array
    ASSERT_EQ(to_variant("names[4]", VT_ARRAY | VT_BSTR, &array), 0);
    EXPECT_EQ(bstr_elements(array), "n4");
    ASSERT_EQ(to_variant("\"x\" ## \"y\"", VT_ARRAY | VT_BSTR, &array), 0);
    EXPECT_EQ(bstr_elements(array), "xy");
    SafeArrayDestroy(array);
}

TEST_F(KslAutomation, ReturnedArraysGoBackOccurrenceByOccurrence)
{
    SAFEARRAYBOUND four{4, 0};
    SAFEARRAY *array = SafeArrayCreate(VT_I4, 1, &four);
    void *data = nullptr;
    ASSERT_TRUE(SUCCEEDED(SafeArrayAccessData(array, &data)));
    for (int i = 0; i < 4; i++)
        static_cast<std::int32_t *>(data)[i] = 10 * (i + 1);
    SafeArrayUnaccessData(array);
    SAFEARRAY **by_reference = &array;

    const char *whole = "names";
    EXPECT_EQ(ksl_arg_from_variant(VT_ARRAY | VT_I4 | VT_BYREF, &by_reference, &whole), 0);
    EXPECT_EQ(field("names", 1) + "," + field("names", 4) + "," + field("names", 5), "10,40,n5");

    const char *one = "names[2]";
    EXPECT_EQ(ksl_arg_from_variant(VT_ARRAY | VT_I4 | VT_BYREF, &by_reference, &one), SM_FNUM);
    SafeArrayDestroy(array);

    // single values by their type
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = 2.25;
    const char *target = "one";
    EXPECT_EQ(ksl_arg_from_variant(VT_VARIANT, &v, &target), 0);
    EXPECT_EQ(field("one"), "2.25");
    VARIANT_BOOL truth = VARIANT_TRUE;
    target = "one";
    EXPECT_EQ(ksl_arg_from_variant(VT_BOOL, &truth, &target), 0);
    EXPECT_EQ(field("one"), "1");
    std::uint8_t byte = 200;
    target = "one";
    EXPECT_EQ(ksl_arg_from_variant(VT_UI1, &byte, &target), 0); // through OLE's own conversion
    EXPECT_EQ(field("one"), "200");
}

#ifdef _WIN32
// The least dispatch object: counts its references, answers no calls.
struct TestServer : IDispatch {
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return E_NOTIMPL;
    }
};
#else
struct TestServer {
    unsigned references = 1; // the stand-in's interfaces are the servers' own records
};
#endif

TEST_F(KslAutomation, ObjectsPassAsTheirDispatchInterface)
{
    static TestServer server; // stands for an interface a call returned
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = &server;
    const char *target = "one";
    ASSERT_EQ(ksl_arg_from_variant(VT_VARIANT, &v, &target), 0);
    int id = std::stoi(field("one"));
    EXPECT_NE(id, 0);
    void *dispatch = nullptr;
    EXPECT_EQ(to_variant("one", VT_DISPATCH, &dispatch), 0);
    EXPECT_EQ(dispatch, static_cast<void *>(&server));
    EXPECT_EQ(sm_com_obj_release(id), 0);
    EXPECT_EQ(server.references, 1u); // the object's own reference was given back
    EXPECT_EQ(sm_com_obj_release(id), -1);
}

// A function of the object bridges gets the text of its call, reads the arguments as KSL runs
// them, and converts them (and writes a result back) while the frame counts as running native
// code: a procedure's variables and parameters still reach it as the script's own.
std::string bridged;
int bridge_like(const char *text)
{
    const char *p = std::strchr(text, '(');
    p = p ? p + 1 : text;
    KslValue number{}, words{}, out{};
    auto next = [&p](KslValue *value) {
        int status = ksl_arg_read(&p, value);
        p = sm_skip_space(p);
        if (*p == ',')
            p++;
        return status;
    };
    std::string seen;
    if (next(&number) != 0 || next(&words) != 0 || next(&out) != 0) {
        bridged = "unread";
    } else {
        std::int32_t n = 0;
        BSTR b = nullptr;
        int as_number = ksl_value_to_variant(&number, VT_I4, &n);
        int as_text = ksl_value_to_variant(&words, VT_BSTR, &b);
        std::int32_t doubled = n * 2;
        int written = out.type == KSL_REFERENCE ? ksl_variant_to_field(VT_I4, &doubled, out.data.ref) : -1;
        bridged = std::to_string(as_number) + ":" + std::to_string(n) + "|" + std::to_string(as_text) + ":" +
                  (b ? narrow(b) : "") + "|" + std::to_string(written);
        SysFreeString(b);
    }
    ksl_value_free(&number);
    ksl_value_free(&words);
    ksl_value_free(&out);
    return 0;
}

TEST_F(KslAutomation, AProceduresVariablesPassAsArgumentsOfABridgeCall)
{
    install({"bridge_like", SM_FUNC(bridge_like), SM_LANG_C, SM_FN_EVAL_ARGS, 0, 0});
    const struct Case {
        const char *call;
        const char *seen;
        const char *emitted;
    } cases[] = {
        // a local and a parameter as they are, a result written into a local
        {"vars local twice rc\nlocal = 21\nrc = bridge_like(local, words, twice)\ncall emit(twice)",
         "0:21|0:a few words|0", "42"},
        // the same through expressions, which never depended on the frame
        {"vars local twice rc\nlocal = 21\nrc = bridge_like(local + 0, \"\" ## words, twice)\ncall emit(twice)",
         "0:21|0:a few words|0", "42"},
        // a field of the screen as before
        {"vars twice rc\nrc = bridge_like(one, names[3], twice)\ncall emit(twice)", "0:0|0:n3|0", "0"},
    };
    ASSERT_EQ(sm_i_putfield("one", 1, ""), 0);
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        bridged.clear();
        ksl_test::emitted().clear();
        const std::string name = "bridged" + std::to_string(++serial);
        module(name, std::string("proc go(words)\n") + c.call + "\n");
        ASSERT_EQ(make_public(name), 0);
        sm_kslcall("go(\"a few words\")");
        EXPECT_EQ(bridged, c.seen) << messages();
        EXPECT_EQ(out(), c.emitted);
    }
}

TEST(KslAutomationSizes, ElementSizesStepThroughArrays)
{
    const struct Case {
        int vt;
        std::size_t size;
    } cases[] = {{VT_I2, 2}, {VT_BOOL, 2}, {VT_UI2, 2}, {VT_R8, 8}, {VT_CY, 8}, {VT_DATE, 8},
                 {VT_VARIANT, sizeof(VARIANT)}, {VT_DECIMAL, 16}, {VT_I1, 1}, {VT_UI1, 1}, {VT_I4, 4},
                 {VT_R4, 4}};
    for (const Case &c : cases) {
        std::size_t offset = 100;
        ksl_variant_size(c.vt, &offset);
        EXPECT_EQ(offset, 100 + c.size) << c.vt;
    }
}

} // namespace

namespace {

// Fields read by expressions carry their amount edit: an amount field counts as its number.
TEST_F(KslAutomation, ExpressionsReadAmountFieldsAsNumbers)
{
    calc_init(); // start-up: sm_calc works from C before any KSL has run
    EXPECT_EQ(sm_calc(0, 0, "one = amt * 2"), 0);
    EXPECT_EQ(field("one"), "2469");
    EXPECT_EQ(sm_calc(0, 0, "one = amt > 1000"), 0);
    EXPECT_EQ(field("one"), "1");
}

} // namespace
