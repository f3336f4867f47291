// COM objects on Windows under Wine's own ole32 and oleaut32: OLE start-up behind the version
// seam and from the window layer's start-up, creation through Wine's registry (its own
// dictionary class), and the records of interfaces that arrived from outside: their
// ids, identity and reference counts through release and release all.
#include "bridge/win32/com_win32.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/mw_ole_win32.h"
#include "screen/objects/obj_ids.h"
#include "vnt/sm_com.h"
#include "vnt/sm_comhook.h"
#include "vnt/sm_comobj.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_objsys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Set before the source is installed: given_version is passed as a plain function pointer, so the
// value it reports has to come from file scope.
DWORD version_to_give;
DWORD given_version() { return version_to_give; }

// An automation object of the test's own, counting its references.
struct CountedDispatch : IDispatch {
    // Starts at one for the test's own hold on the object. A count back at 1 therefore means that
    // everything the bridge took has been returned.
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        // Every other interface id is refused with a null pointer, which lets a test ask for
        // IID_IOleObject and get a sure E_NOINTERFACE.
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Only counts and never deletes: the objects are locals of the tests, and their counts are
    // read after the bridge has let go.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override
    {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override
    {
        return E_NOTIMPL;
    }
};

class ComObjects : public ::testing::Test {
protected:
    // Negative statuses are stored, not shown: a message window would wait for a key.
    void SetUp() override { sm_com_set_quiet(1); }
    void TearDown() override
    {
        // The hook is null when OLE was never started or the test has already shut it down.
        // Otherwise this shutdown keeps a started OLE from leaking into the next test.
        if (SmComHook hook = sm_get_com_hook())
            hook(SM_COM_SHUTDOWN, 0, nullptr);
        com_set_ole_version_source(nullptr);
        sm_com_onerror(nullptr);
        sm_com_set_quiet(0);
    }
};

TEST_F(ComObjects, OleStartsOnlyFromBuild23_639)
{
    const struct Case {
        DWORD version;
        // The major build is the high word and the minor the low one. 23.638 falls one short of
        // the limit, and 22.900 is refused although 900 exceeds 639, so the major decides first.
        int expected;
    } cases[] = {{MAKELONG(639, 23), 0}, {MAKELONG(638, 23), 2}, {MAKELONG(900, 22), 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        version_to_give = c.version;
        com_set_ole_version_source(given_version);
        EXPECT_EQ(sm_com_ole_init(), c.expected);
        // The hook must be present exactly when start-up returned 0; a refused version leaves none
        // behind.
        EXPECT_EQ(sm_get_com_hook() != nullptr, c.expected == 0);
        if (SmComHook hook = sm_get_com_hook()) {
            // Needed between cases too: a hook left from the accepted version would still be there
            // when the refused ones expect null.
            EXPECT_EQ(hook(SM_COM_SHUTDOWN, 0, nullptr), 0);
        }
        EXPECT_EQ(sm_get_com_hook(), nullptr);
    }
    // With no source set, the version comes from the real OLE library, which has to pass the same
    // limit.
    com_set_ole_version_source(nullptr);
    EXPECT_EQ(sm_com_ole_init(), 0) << "Wine's own OLE: 0x" << std::hex << OleBuildVersion();
}

TEST_F(ComObjects, TheWindowLayerStartsOleThroughTheBridge)
{
    // Cleared first, so that finding the flag set below proves this call set it.
    wc_globals()->flags &= ~WC_FLAG_OLE;
    ASSERT_EQ(mw_ole_init(), 0);
    EXPECT_NE(sm_get_com_hook(), nullptr);
    EXPECT_NE(wc_globals()->flags & WC_FLAG_OLE, 0u);
    // A bare record on the stack is enough, since the service table is looked up by the record's
    // kind.
    SmObjHead record{SM_OBJ_COM_OBJECT, nullptr, nullptr};
    const ObjectServiceOps *ops = sm_obj_kind_ops(&record);
    ASSERT_NE(ops, nullptr) << "the COM system is registered";
    EXPECT_EQ(ops->destroy, com_svc_destroy);

    // The runtime's reset ends the bridges' OLE first; the layer's own hold lasts until it ends.
    sm_get_com_hook()(SM_COM_SHUTDOWN, 0, nullptr);
    EXPECT_EQ(sm_get_com_hook(), nullptr);
    // This call succeeds only while OLE is initialised on the thread, so S_OK shows that the
    // shutdown above gave up the bridge's hold and not the layer's.
    EXPECT_EQ(OleFlushClipboard(), S_OK) << "OLE still runs for the window layer";
    mw_ole_end();
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_OLE, 0u);
}

TEST_F(ComObjects, ObjectsAreCreatedByProgramIdOrClassIdOrTheReasonIsLeft)
{
    ASSERT_EQ(sm_com_ole_init(), 0);
    // Wine's dictionary is registered with a program id and its CLSID key.
    const char *dictionary = "EE09B103-97E0-11CF-978F-00A02463E06F";
    const struct Case {
        std::string text;
        bool by_class_id;
        int status; // S_OK: created
    } cases[] = {
        {"Scripting.Dictionary", false, S_OK},
        {dictionary, true, S_OK},
        {std::string("{") + dictionary + "}", true, S_OK},
        {std::string(dictionary) + "0", true, E_NOINTERFACE}, // 37 characters: no class id
        {"Vellumcast.Nothing.Such", false, REGDB_E_CLASSNOTREG},
        {"00000000-0000-0000-0000-00000000BEEF", true, REGDB_E_CLASSNOTREG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The two creators take their text differently: the program id goes in wrapped in double
        // quotes, the class id bare or in braces.
        int id = c.by_class_id ? sm_c_com_obj_create(c.text.c_str()) : sm_com_obj_create(("\"" + c.text + "\"").c_str());
        EXPECT_EQ(sm_com_result(), c.status);
        if (c.status != S_OK) {
            // The id is -4 for each failure here; only the stored status tells a malformed class
            // id from an unregistered one.
            EXPECT_EQ(id, -4);
            continue;
        }
        ASSERT_GT(id, 0);
        ObjIdNode *node = pr_id_lookup(0, id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, SM_OBJ_COM_OBJECT);
        void *dispatch = nullptr;
        EXPECT_EQ(sm_com_query_dispatch(id, &dispatch), 0);
        EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
        EXPECT_EQ(pr_id_lookup(0, id), nullptr);
    }
    // Room for a braced class id: 36 characters, two braces and the terminator make 39.
    char found[40] = {};
    // Success is nonzero here, unlike most calls in this test, where it is 0.
    EXPECT_NE(sm_com_progid_to_clsid("Scripting.Dictionary", 0, found), 0);
    EXPECT_STRCASEEQ(found, (std::string("{") + dictionary + "}").c_str());
}

TEST_F(ComObjects, WrappedInterfacesKeepOneReferencePerRecordUntilReleased)
{
    // Wrapped without starting OLE first. A wrapped local must be released within the test body,
    // because it no longer exists when TearDown runs.
    CountedDispatch server;
    int id = 0;
    ASSERT_EQ(sm_com_obj_wrap(&server, &id), 0);
    ObjIdNode *node = pr_id_lookup(0, id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, SM_OBJ_COM_OBJECT);
    // One held by the test plus two taken by wrapping makes 3.
    EXPECT_EQ(server.references, 3u) << "the object's pointer and its main wrapper's IDispatch";
    auto *object = static_cast<SmComObject *>(node->object);
    ASSERT_NE(object->first, nullptr);
    int main_id = object->main_id;
    ObjIdNode *main = pr_id_lookup(0, main_id);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->kind, SM_OBJ_COM_DISPATCH);

    void *dispatch = nullptr;
    EXPECT_EQ(sm_com_query_dispatch(id, &dispatch), 0);
    EXPECT_EQ(dispatch, static_cast<IDispatch *>(&server));
    EXPECT_EQ(sm_com_QueryInterface(id, &IID_IDispatch, &dispatch), S_OK);
    // Gives back the reference QueryInterface added: 3, then 4, then 3 again.
    // sm_com_query_dispatch adds none for the caller, or the count checked below would be 4.
    static_cast<IDispatch *>(dispatch)->Release();
    EXPECT_EQ(sm_com_QueryInterface(id, &IID_IOleObject, &dispatch), E_NOINTERFACE);
    EXPECT_EQ(sm_com_result(), E_NOINTERFACE);
    EXPECT_EQ(server.references, 3u);

    EXPECT_EQ(sm_com_obj_release(id), 0);
    EXPECT_EQ(server.references, 1u);
    EXPECT_EQ(pr_id_lookup(0, id), nullptr);
    EXPECT_EQ(pr_id_lookup(0, main_id), nullptr) << "the main wrapper's id went too";
    // The id is already gone, so a second release is refused and the server's count isn't touched
    // again.
    EXPECT_EQ(sm_com_obj_release(id), -1);
}

TEST_F(ComObjects, DeletingTheObjectsIdWhileAnotherWrapperLivesKeepsItUntilThatOneGoes)
{
    ASSERT_EQ(sm_com_ole_init(), 0);
    CountedDispatch server, part;
    int id = 0;
    ASSERT_EQ(sm_com_obj_wrap(&server, &id), 0);
    auto *object = static_cast<SmComObject *>(pr_id_lookup(0, id)->object);
    // A wrapper of an interface a member returned, second in the list.
    SmComDispatch *extra = com_dispatch_new(&object->head);
    ASSERT_NE(extra, nullptr);
    // Raises the count to 2. The wrapper takes over this reference instead of adding its own,
    // which is why the count ends at 1 once the wrapper is deleted.
    part.AddRef();
    // Linked in behind the main wrapper, which stays first. The old tail has to be saved into the
    // new wrapper before the main one's link is overwritten.
    extra->next = object->first->next;
    object->first->next = extra;
    int extra_id = com_dispatch_attach(extra, &part);
    ASSERT_GT(extra_id, 0);

    // Removes the id at once, but the object's record and its two references to the server stay.
    EXPECT_EQ(sm_obj_delete_id(id), 0);
    EXPECT_EQ(pr_id_lookup(0, id), nullptr);
    EXPECT_EQ(server.references, 3u) << "kept while the other wrapper lives";
    // One deletion settles both counts: part drops from 2 to 1, and the object that was waiting on
    // this wrapper goes too, taking server from 3 to 1.
    EXPECT_EQ(sm_obj_delete_id(extra_id), 0);
    EXPECT_EQ(part.references, 1u);
    EXPECT_EQ(server.references, 1u) << "gone with the last other wrapper";
}

TEST_F(ComObjects, ReleaseAllAndShutDownLeaveNoObjectAndNoHook)
{
    ASSERT_EQ(sm_com_ole_init(), 0);
    CountedDispatch first, second;
    int a = 0, b = 0;
    ASSERT_EQ(sm_com_obj_wrap(&first, &a), 0);
    ASSERT_EQ(sm_com_obj_wrap(&second, &b), 0);
    EXPECT_EQ(sm_com_obj_destroy(b, 1), 0) << "its wrappers first, then its id";
    EXPECT_EQ(second.references, 1u);

    // The same server can be wrapped again after its first object was destroyed, so the shutdown
    // below finds two live objects to release.
    ASSERT_EQ(sm_com_obj_wrap(&second, &b), 0);
    sm_get_com_hook()(SM_COM_SHUTDOWN, 0, nullptr);
    EXPECT_EQ(first.references, 1u);
    EXPECT_EQ(second.references, 1u);
    EXPECT_EQ(pr_id_lookup(0, a), nullptr);
    EXPECT_EQ(sm_get_com_hook(), nullptr);
    // -10 means there is no hook to create through, as opposed to the -4 given when OLE runs but
    // the creation fails.
    EXPECT_EQ(sm_com_obj_create("Scripting.Dictionary"), -10);
    EXPECT_EQ(sm_com_result(), -1);
    EXPECT_EQ(sm_c_com_obj_create("Scripting.Dictionary"), -10);
    EXPECT_EQ(sm_com_set_handler(a, "Click", "h"), -1);
}

} // namespace
