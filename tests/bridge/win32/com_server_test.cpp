// COM objects against the object bridges' own automation server (tests/bridge/win32/server),
// registered in the Wine prefix the com_server fixture makes: creation by program id, by a
// class's description and by class id text, the class without IOleObject, the type information
// a wrapper binds through, and the server's live objects after release and release all.
// Outside that prefix (VNT_COM_SERVER unset) the suite skips itself.
#include "bridge/win32/com_win32.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const CLSID kBare = {0x6A0F6E10, 0x52C1, 0x4B3E, {0x9C, 0x51, 0x7D, 0x3E, 0x5B, 0x2A, 0x01, 0x11}};

// An export of the server by name (through void (*)(), which any function pointer casts from).
template <typename F> F server_export(HMODULE module, const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class ComServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *server = std::getenv("VNT_COM_SERVER");
        if (!server || !*server)
            GTEST_SKIP() << "the test server is registered only in the com_server fixture's prefix";
        module_ = LoadLibraryA(server);
        ASSERT_NE(module_, nullptr) << server;
        journal_ = server_export<const char *(*)()>(module_, "vnttest_com_journal");
        live_ = server_export<long (*)()>(module_, "vnttest_com_live");
        ASSERT_NE(journal_, nullptr);
        ASSERT_NE(live_, nullptr);
        sm_com_set_quiet(1); // statuses stored, not shown
        ASSERT_EQ(sm_com_ole_init(), 0);
    }
    void TearDown() override
    {
        if (SmComHook hook = sm_get_com_hook())
            hook(SM_COM_SHUTDOWN, 0, nullptr);
        sm_com_set_quiet(0);
        if (module_)
            FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
    const char *(*journal_)() = nullptr;
    long (*live_)() = nullptr;
};

TEST_F(ComServer, ObjectsAreCreatedByProgramIdDescriptionOrClassId)
{
    const struct Case {
        const char *text;
        bool by_class_id;
        int status;
    } cases[] = {
        {"Vellumcast.TestThing", false, S_OK},   // a program id with its CLSID key
        {"Vellumcast.TestThing.1", false, S_OK}, // known only under the class: by enumeration
        {"vellumcast test thing", false, S_OK},  // the class's description, in any case
        {"6A0F6E10-52C1-4B3E-9C51-7D3E5B2A0110", true, S_OK},
        {"6A0F6E10-52C1-4B3E-9C51-7D3E5B2A01100", true, E_NOINTERFACE}, // 37 characters
        {"Vellumcast.TestBare", false, E_NOINTERFACE},                 // no IOleObject
        {"Vellumcast.TestNothing", false, REGDB_E_CLASSNOTREG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int id = c.by_class_id ? sm_c_com_obj_create(c.text) : sm_com_obj_create((std::string("\"") + c.text + "\"").c_str());
        EXPECT_EQ(sm_com_result(), c.status);
        if (c.status != S_OK) {
            EXPECT_EQ(id, -4);
            EXPECT_EQ(live_(), 0) << "nothing made is kept";
            continue;
        }
        ASSERT_GT(id, 0);
        auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
        ASSERT_NE(object->first, nullptr);
        EXPECT_NE(object->first->type_comp, nullptr) << "bound through the type library";
        EXPECT_NE(object->control, nullptr) << "the server is a control: its events can be frozen";
        EXPECT_EQ(live_(), 1);
        EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
        EXPECT_EQ(live_(), 0);
    }
}

TEST_F(ComServer, AWrapperOfAnObjectWithoutTypeInformationBindsNothingAndReleaseAllFreesIt)
{
    IDispatch *bare = nullptr;
    ASSERT_EQ(CoCreateInstance(kBare, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&bare)),
              S_OK);
    int id = 0;
    ASSERT_EQ(sm_com_obj_wrap(bare, &id), 0);
    bare->Release(); // the record keeps its own
    auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
    EXPECT_EQ(object->first->type_comp, nullptr);

    int thing = sm_com_obj_create("\"Vellumcast.TestThing\"");
    ASSERT_GT(thing, 0);
    EXPECT_EQ(live_(), 2);
    sm_get_com_hook()(SM_COM_RELEASE_ALL, 0, nullptr);
    EXPECT_EQ(live_(), 0);
    EXPECT_EQ(pr_id_lookup(0, id), nullptr);
    EXPECT_EQ(pr_id_lookup(0, thing), nullptr);
}

} // namespace
