// Walk lists on the fixture tree: server views in tree order, the members of a server view,
// and the delete order as the links' DM_DELPFIRST gives it; stepping makes each table view
// current with its link.
#include "tests/tm/tm_support.h"
#include "tm/walks/tm_walks.h"

namespace tm_test {
namespace {

class TmWalks : public TmTest {
protected:
    std::string walk(int kind, const char *start, const char *link = nullptr)
    {
        std::vector<TmWalkEntry> entries;
        int result = tm_build_walk(kind, start, link ? tm_find_link(link) : nullptr, &entries);
        std::string out = std::to_string(result) + ":";
        for (const TmWalkEntry &e : entries)
            out += " " + e.name + (kind <= 2 ? "/" + std::to_string(e.depth) : "");
        return out;
    }
};

TEST_F(TmWalks, ListsInTheOrderOfTheirKind)
{
    open("tmtree");
    // Sequential links start server views; the visit's server view holds doctor and ward.
    EXPECT_EQ(walk(TM_WALK_SERVER_VIEWS, "patient"), "0: patient/0 visit/1 drug/1");
    EXPECT_EQ(walk(TM_WALK_MEMBERS, "visit", "pat_visit"), "0: visit doctor ward");
    EXPECT_EQ(walk(TM_WALK_MEMBERS, "patient"), "0: patient");
    EXPECT_EQ(walk(TM_WALK_DELETE_ORDER, "patient"), "0: patient visit doctor ward drug");
    // A link that puts the child first, in either case: the visit's subtree before the patient,
    // and within it the ward before the doctor.
    ASSERT_EQ(tm_tag_set(tm_find_link("pat_visit"), DM_DELPFIRST, "n", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_link("doctor_ward"), DM_DELPFIRST, "N", 0), 0);
    EXPECT_EQ(walk(TM_WALK_DELETE_ORDER, "patient"), "0: visit ward doctor patient drug");
    EXPECT_EQ(walk(TM_WALK_UPDATE_ORDER, "patient"), "0: patient visit doctor ward drug");
    // Names that are no table views are left out; unknown kinds fail.
    EXPECT_EQ(walk(TM_WALK_SERVER_VIEWS, "nosuch"), "0:");
    EXPECT_EQ(walk(7, "patient"), "-1:");
}

TEST_F(TmWalks, LinksNestedTooDeeplyStopTheList)
{
    open("tmtree");
    // A link from the ward back to the patient makes a cycle.
    ASSERT_EQ(tm_tag_set(tm_find_link("drug_check"), DM_PTABLE, "ward", 0), 0);
    ASSERT_EQ(tm_tag_set(tm_find_link("drug_check"), DM_CHTABLE, "patient", 0), 0);
    EXPECT_EQ(walk(TM_WALK_MEMBERS, "patient"), "0: patient");
    std::vector<TmWalkEntry> entries;
    EXPECT_EQ(tm_build_walk(TM_WALK_SERVER_VIEWS, "patient", nullptr, &entries), DM_MAX_DEPTH);
    EXPECT_EQ(tm_build_walk(TM_WALK_INSERT_ORDER, "patient", nullptr, &entries), DM_MAX_DEPTH);
    EXPECT_EQ(sm_tm_sqlgen_check(DM_MAX_DEPTH), -14);
}

TEST_F(TmWalks, SteppingMakesEachTableViewCurrent)
{
    open("tmtree");
    start("main");
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "patient", 0), 0);
    TmWalk w;
    ASSERT_EQ(do_traverse_init(&w, TM_WALK_SERVER_VIEWS), 0);
    std::string seen;
    for (int depth; (depth = do_traverse_next(&w)) >= 0;)
        seen += std::string(sm_tm_pinquire(TM_TV_NAME)) + "<" + sm_tm_pinquire(TM_PARENT_NAME) + ">" +
                sm_tm_pinquire(TM_SV_NAME) + std::to_string(depth) + " ";
    EXPECT_EQ(seen, "patient<>patient0 visit<patient>visit1 drug<patient>drug1 ");
    EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "");
    do_traverse_end(&w);
    // The members of the visit's server view, reached through its link.
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "visit", 0), 0);
    ASSERT_EQ(do_traverse_init(&w, TM_WALK_MEMBERS), 0);
    seen.clear();
    while (do_traverse_next(&w) >= 0)
        seen += std::string(sm_tm_pinquire(TM_TV_NAME)) + "/" + (sm_tm_inquire(TM_LINK) ? "seq" : "srv") + " ";
    EXPECT_EQ(seen, "visit/seq doctor/srv ward/srv ");
    do_traverse_end(&w);
}

} // namespace
} // namespace tm_test

namespace tm_test {
namespace {

std::vector<std::string> &visited()
{
    static std::vector<std::string> list;
    return list;
}

int recording_model(int event)
{
    visited().push_back(std::string(sm_tm_event_name(event)) + " " + sm_tm_pinquire(TM_TV_NAME) + "/" +
                        sm_tm_pinquire(TM_SV_NAME));
    return TM_OK;
}

int recording_step(int, int, int depth)
{
    std::string name = sm_tm_pinquire(TM_TV_NAME);
    visited().push_back(name + std::to_string(depth));
    return name == "doctor" ? -9 : 0;
}

class TmWalkSteps : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        visited().clear();
        install({"recording_model(i)", SM_FUNC(recording_model), SM_LANG_C, 0, 0, 0});
        install({"drug_hook(i)", SM_FUNC(recording_model), SM_LANG_C, 0, 0, 0});
        open("tmtree");
        start("main")->model = "recording_model";
    }

    std::string run(const char *from, int scope, int kind, TmStep step = nullptr)
    {
        visited().clear();
        sm_tm_curinfo_store(TM_TV_NAME_CREATE, from, 0);
        sm_tm_curinfo_store(TM_AT_OR_BELOW, nullptr, scope);
        int result = step ? do_general(TM_SELECT, kind, step) : do_request(TM_SELECT, kind);
        std::string out = std::to_string(result) + ":";
        for (const std::string &v : visited())
            out += " " + v;
        EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), from) << "the position is restored";
        EXPECT_EQ(sm_tm_inquire(TM_AT_OR_BELOW), scope);
        return out;
    }
};

TEST_F(TmWalkSteps, ScopesChooseTheTableViews)
{
    EXPECT_EQ(run("patient", TM_SCOPE_TV_AND_BELOW, TM_WALK_SERVER_VIEWS_AND_MEMBERS),
              "0: TM_SELECT patient/patient TM_SELECT visit/visit TM_SELECT doctor/visit TM_SELECT ward/visit "
              "TM_SELECT drug/drug");
    EXPECT_EQ(run("patient", TM_SCOPE_BELOW_TV, TM_WALK_SERVER_VIEWS),
              "0: TM_SELECT visit/visit TM_SELECT drug/drug");
    EXPECT_EQ(run("visit", TM_SCOPE_TV_ONLY, TM_WALK_SERVER_VIEWS_AND_MEMBERS), "0: TM_SELECT visit/visit");
    EXPECT_EQ(run("visit", TM_SCOPE_SV_ONLY, TM_WALK_SERVER_VIEWS_AND_MEMBERS),
              "0: TM_SELECT visit/visit TM_SELECT doctor/visit TM_SELECT ward/visit");
}

TEST_F(TmWalkSteps, StepsStopAtTheFirstFailure)
{
    EXPECT_EQ(run("patient", TM_SCOPE_TV_AND_BELOW, TM_WALK_SERVER_VIEWS_AND_MEMBERS, recording_step),
              "-9: patient0 visit1 doctor1");
    // A status already set ends the walk with it.
    sm_tm_iset(TM_STATUS, -4);
    EXPECT_EQ(run("patient", TM_SCOPE_TV_AND_BELOW, TM_WALK_SERVER_VIEWS, recording_step), "-4:");
}

} // namespace
} // namespace tm_test
