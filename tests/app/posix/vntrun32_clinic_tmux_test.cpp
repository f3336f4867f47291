// The sample's patients list (F7) and find window (F2) in a terminal (tmux, 80x24), over a clinic
// with more patients than a list holds at once (250, made by qdbload from a text the test writes;
// the list's arrays hold 100 at first): the list counts them all and reaches every one by PgDn and Ctrl-End,
// a row reached past the first hundred changes and saves, and the find window lists and counts
// every match. At the list's ends (the sample's own clinic of 30): Down stays on the last patient
// and Up on the first, Tab and Shift-Tab go from row to row and round from the last patient to
// the first and back.
#include "sample_tmux.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const std::string &kClinicBuild = sample_tmux::kBuild;

class ClinicTmux : public sample_tmux::SampleTmux {
protected:
    // A clinic of `count` patients in the test's folder: numbers 1001 on, family names "Family001"
    // on, so that the list's name order is their number order.
    void make_clinic(int count)
    {
        const std::string sql = dir.file("clinic.sql");
        std::ofstream out(sql);
        out << "CREATE TABLE patient (num INT, family CHAR(24), given CHAR(16), born CHAR(10), phone CHAR(12), "
               "insured CHAR(3));\n";
        for (int i = 1; i <= count; i++) {
            char row[160];
            std::snprintf(row, sizeof row,
                          "INSERT INTO patient VALUES (%d, 'Family%03d', 'Given', '1950-01-01', '06310%05d', 'yes');\n",
                          1000 + i, i, i);
            out << row;
        }
        out.close();
        ASSERT_EQ(test_support::run_program(kClinicBuild + "/tools/qdbload", {dir.path(), "vnclinic", sql}, {},
                                            dir.file("qdbload.out"), dir.file("qdbload.err")),
                  0)
            << test_support::read_file(dir.file("qdbload.err"));
    }
    void make_sample_clinic()
    {
        ASSERT_EQ(test_support::run_program(kClinicBuild + "/tools/qdbload",
                                            {dir.path(), "vnclinic", std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                            {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
                  0)
            << test_support::read_file(dir.file("qdbload.err"));
    }
    void open_sample(const std::string &status)
    {
        start(status, "80", "24", "vnmain", "QDBDIR=" + dir.path() + "/");
        ASSERT_TRUE(wait_for("Name:       Smith")) << pane();
    }
    void close_sample(const std::string &status)
    {
        ASSERT_TRUE(leave(status)) << pane();
        EXPECT_EQ(test_support::read_file(status), "0\n");
    }
};

// The list opens on the first hundred and fetches on as the cursor nears their end: PgDn reaches
// the last patient, whose row changes and saves like any other; the count is the table's.
TEST_F(ClinicTmux, ThePatientsListReachesAndCountsEveryPatientOfALargeClinic)
{
    make_clinic(250);
    if (HasFatalFailure())
        return;
    const std::string status = dir.file("status");
    open_sample(status);
    if (HasFatalFailure())
        return;
    play({{{"F7"}, 2, "Patients: 250. F10 saves the changes."}});
    EXPECT_TRUE(wait_for_line(5, "1001    Family001")) << pane();
    std::vector<std::string> pages(25, "PageDown");
    play({{pages, 16, "1250    Family250"}});
    EXPECT_TRUE(wait_for_line(17, std::string(78, ' '))) << pane(); // nothing after the last
    // The last patient's name, past the first hundred rows, typed over and saved.
    play({
        {{"C-End"}, 23, "The patient's number"},
        {{"Tab", "-l", "Lastname"}, 16, "1250    Lastname              Given"},
        {{"F10"}, 2, "Saved: 1 row(s) written."},
        {{"Escape"}, 4, "Name:       Smith"},
        {{"F7"}, 2, "Patients: 250. F10 saves the changes."},
        // Ctrl-End goes to the last patient, however many the list holds.
        {{"C-End"}, 16, "1250    Lastname"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    close_sample(status);
}

// Past the rows it holds the list behaves as within them: PgDn moves a whole page across each
// hundred (it moved 4 rows at 89 while the next hundred came), Ctrl-End goes to the last patient
// at once (it went a hundred further each time), and Ctrl-O opens a row wherever the cursor is (it
// did nothing while the list held as many rows as it could).
TEST_F(ClinicTmux, ALargeClinicPagesEvenlyReachesItsLastPatientAndTakesNewRows)
{
    make_clinic(250);
    if (HasFatalFailure())
        return;
    const std::string status = dir.file("status");
    open_sample(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 250. F10 saves the changes."},
        {{"C-o"}, 6, "1001    Family001"},
    });
    EXPECT_TRUE(wait_for_line(5, std::string(78, ' '))) << pane();
    EXPECT_TRUE(wait_for_cursor("2,5")) << cursor();
    play({
        {{"Escape"}, 4, "Name:       Smith"}, // an empty row is no change
        {{"F7"}, 5, "1001    Family001"},
        {std::vector<std::string>(8, "PageDown"), 5, "1097    Family097"},
        {{"PageDown"}, 5, "1109    Family109"},
        {{"C-End"}, 16, "1250    Family250"},
        {{"C-o"}, 16, std::string(78, ' ')},
    });
    EXPECT_EQ(pane().find("No row can be added"), std::string::npos) << pane();
    play({{{"Escape"}, 4, "Name:       Smith"}});
    close_sample(status);
}

// The find window takes every patient whose name matches, however many: the message line counts
// them all and PgDn scrolls down to the last.
TEST_F(ClinicTmux, TheFindWindowListsAndCountsEveryMatch)
{
    make_clinic(250);
    if (HasFatalFailure())
        return;
    const std::string status = dir.file("status");
    open_sample(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F2"}, -1, "Find patient"},
        {{"-l", "Fam", "Tab"}, 23, "250 patients found: PgDn and PgUp scroll the list."},
    });
    std::vector<std::string> pages(70, "PageDown");
    play({
        {pages, -1, "Family250             1250"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    close_sample(status);
}

// The ends of the list, as the sample's clinic of 30 has them (1028 Zimmer the last in name
// order): Down on the last patient stays there, Tab goes on to the first patient and Shift-Tab
// back; Up on the first stays.
TEST_F(ClinicTmux, DownStaysOnTheLastPatientAndTabGoesRoundToTheFirst)
{
    make_sample_clinic();
    if (HasFatalFailure())
        return;
    const std::string status = dir.file("status");
    open_sample(status);
    if (HasFatalFailure())
        return;
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"PageDown", "PageDown"}, 5, "1017    Patel"},
        {{"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}, 16,
         "1028    Zimmer"},
    });
    ASSERT_TRUE(wait_for_cursor("2,16")) << cursor() << pane();
    // Down stays (it went to the top row shown), so Up goes to the row above the last.
    keys({"Down", "Up"});
    EXPECT_TRUE(wait_for_cursor("2,15")) << cursor() << pane();
    EXPECT_TRUE(wait_for_line(5, "1017    Patel")) << pane();
    // Tab from the last patient's last field: the first patient, the list at its top.
    play({{{"Down", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}, 5, "1001    Adams"}});
    EXPECT_TRUE(wait_for_cursor("2,5")) << cursor() << pane();
    // Up on the first patient stays, so Down goes to the second.
    keys({"Up", "Down"});
    EXPECT_TRUE(wait_for_cursor("2,6")) << cursor() << pane();
    EXPECT_TRUE(wait_for_line(5, "1001    Adams")) << pane();
    // Shift-Tab from the first patient: back to the last one's last field.
    keys({"Up"});
    play({{{"BTab"}, 16, "1028    Zimmer"}});
    EXPECT_TRUE(wait_for_cursor("74,16")) << cursor() << pane();
    play({{{"Escape"}, 4, "Name:       Smith"}});
    close_sample(status);
}

// A look-up with fewer matches than the one before it lists only its own: nothing of the earlier
// list is left below its rows for PgDn to show, after a look-up of more than a hundred (the list
// grown past its first hundred rows) as after one of a few.
TEST_F(ClinicTmux, EachLookUpOfTheFindWindowListsOnlyItsOwnMatches)
{
    make_clinic(150);
    if (HasFatalFailure())
        return;
    const std::string status = dir.file("status");
    open_sample(status);
    if (HasFatalFailure())
        return;
    // PgDn to the list's end and until the pane stays as it is; then the names it lists.
    auto names_at_the_end = [&]() {
        send(std::vector<std::string>(40, "PageDown"));
        std::string shown = pane();
        for (int tries = 0; tries < 40; tries++) {
            struct timespec pause {0, 250000000};
            nanosleep(&pause, nullptr);
            const std::string now = pane();
            if (now == shown)
                break;
            shown = now;
        }
        std::string names;
        for (int number = 12; number <= 15; number++) {
            const std::string row = line(number);
            const std::size_t at = row.find("Family");
            if (at != std::string::npos)
                names += row.substr(at, 9) + " ";
        }
        return names;
    };
    play({
        {{"F2"}, -1, "Find patient"},
        {{"Tab"}, 23, "150 patients found"},
        {{"-l", "1120", "Tab"}, 12, "Family120             1120"},
    });
    EXPECT_EQ(names_at_the_end(), "Family120 ") << pane();
    play({{{"-l", "Family14", "Tab"}, 23, "10 patients found"}});
    EXPECT_EQ(names_at_the_end(), "Family146 Family147 Family148 Family149 ") << pane();
    play({{{"-l", "1143", "Tab"}, 12, "Family143             1143"}});
    EXPECT_EQ(names_at_the_end(), "Family143 ") << pane();
    play({{{"Escape"}, 4, "Name:       Smith"}});
    close_sample(status);
}

// The patients report run from the browser over a clinic large enough to be still running when
// the viewer is closed: the run stops before the report closes the connection it opened, and its
// screen's close closes it, so the database is free again (qdbload may replace it, which it
// refuses while a program has it open) and the find window opens it.
TEST_F(ClinicTmux, AReportStoppedInTheViewerLeavesTheClinicClosedForFind)
{
    make_clinic(3000);
    if (HasFatalFailure())
        return;
    const std::string status = dir.file("status");
    open_sample(status);
    if (HasFatalFailure())
        return;
    play({
        {{"C-n", "Right", "Right", "Right", "Right", "Right", "Down", "Enter"}, -1, "Report file:"},
        {{"-l", "vnpatlist", "F10"}, 23, "(Running...)"},
        {{"Escape"}, 23, "The patient's family name"},
    });
    // Nothing has the database open: qdbload replaces it with the sample's thirty.
    EXPECT_EQ(test_support::run_program(kClinicBuild + "/tools/qdbload",
                                        {"--replace", dir.path(), "vnclinic",
                                         std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0)
        << test_support::read_file(dir.file("qdbload.err"));
    play({
        {{"F2"}, -1, "Find patient"},
        {{"-l", "Ad", "Tab"}, -1, "Adams                 1001"},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    EXPECT_EQ(pane().find("cannot be opened"), std::string::npos) << pane();
    // The find window closed what it opened: the patients list opens the database, and lets it
    // go when it closes.
    play({
        {{"F7"}, 2, "Patients: 30. F10 saves the changes."},
        {{"Escape"}, 4, "Name:       Smith"},
    });
    EXPECT_EQ(test_support::run_program(kClinicBuild + "/tools/qdbload",
                                        {"--replace", dir.path(), "vnclinic",
                                         std::string(VNT_SOURCE_DIR) + "/data/sample/vnclinic.sql"},
                                        {}, dir.file("qdbload.out"), dir.file("qdbload.err")),
              0)
        << test_support::read_file(dir.file("qdbload.err"));
    close_sample(status);
}

} // namespace
