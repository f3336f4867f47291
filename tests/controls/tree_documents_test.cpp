// The documents of the tree: the query's text for each kind of node and property, what it reads
// from the sample database when a folder or cabinet opens (types, labels newest first,
// tooltips), and the members that work on documents: locating one by id, opening its file,
// the command menus, reloading a folder.
#include <gtest/gtest.h>

#include "controls/tree/tree_documents.h"
#include "tests/controls/controls_support.h"

namespace controls_test {
namespace {

// The order of these 21 columns is the index into TreeDocumentRow: 2 is add_sysdate, 3 the title,
// 12 doc_date, 13 service_date, 19 doc_size and 20 the birth date. Moving a column means changing
// the label and tooltip code with it. Document and type are inner joins, while provider,
// insurance, patient, format and location are left joins, so a document lacking one of those is
// still listed. The text ends in "WHERE " so that the conditions can follow directly.
const char kAnsiSelect[] =
    "SELECT DISTINCT kvn_doc_cab_xref.code, kvn_type.description, kvn_document.add_sysdate, "
    "kvn_document.doc_title, kvn_document.page_count, kvn_format.description AS format_desc, "
    "kvn_provider.description, kvn_insurance.description, kvn_document.chart_number, "
    "kvn_location.description, kvn_patient.last_name_first_name, kvn_document.reference_number, "
    "kvn_document.doc_date, kvn_document.service_date, kvn_document.add_user_id, "
    "kvn_document.doc_type_id, kvn_document.doc_id, kvn_type.icon_location AS type_icon, "
    "kvn_format.icon_location AS doc_icon, kvn_document.doc_size, kvn_patient.birth_date"
    " FROM ((((((kvn_doc_cab_xref INNER JOIN kvn_document ON kvn_doc_cab_xref.doc_id = "
    "kvn_document.doc_id) INNER JOIN kvn_type ON kvn_document.doc_type_id = kvn_type.id) LEFT JOIN "
    "kvn_provider ON kvn_document.provider_id = kvn_provider.id) LEFT JOIN kvn_insurance ON "
    "kvn_document.insurance_id = kvn_insurance.id) LEFT JOIN kvn_patient ON "
    "kvn_document.chart_number = kvn_patient.chart_number) LEFT JOIN kvn_format ON "
    "kvn_document.format_id = kvn_format.id) LEFT JOIN kvn_location ON kvn_document.location_id = "
    "kvn_location.id WHERE ";
// Sorting by type first keeps the documents of one type together. Within a type the newest add
// date leads, although the label may show a different date.
const char kOrder[] = " order by kvn_type.description, kvn_document.add_sysdate desc";

TEST(TreeDocumentSql, FoldersCabinetsFiltersAndTheLoginAsTheDbmsGetsThem)
{
    // The vector starts with an entry to show that the function empties it. A value left from an
    // earlier query would otherwise be bound to a statement without a placeholder.
    std::vector<std::string> parameters{"left over"};
    TreeDocumentQuery folder;
    folder.folder = true;
    folder.code_type = 3;
    // The folder's code goes into the text as a literal, so its quote must come out doubled. The
    // filter below is SQL already and is added unchanged after AND.
    folder.folder_code = "O'Neil";
    folder.doc_filter = "kvn_document.doc_title LIKE '%letter%'";
    EXPECT_EQ(tree_document_sql(folder, &parameters),
              std::string(kAnsiSelect) + "kvn_doc_cab_xref.code_type=3 AND kvn_doc_cab_xref.code='O''Neil'" +
                  " AND kvn_document.doc_title LIKE '%letter%'" + kOrder);
    EXPECT_TRUE(parameters.empty());

    TreeDocumentQuery cabinet;
    // With folder left false, the condition is on cabinet_id, and no code is compared.
    cabinet.code_type = 7;
    cabinet.cabinet_id = 150;
    EXPECT_EQ(tree_document_sql(cabinet, &parameters),
              std::string(kAnsiSelect) + "kvn_doc_cab_xref.code_type=7 AND kvn_doc_cab_xref.cabinet_id=150" + kOrder);

    cabinet.oracle = true;
    const std::string oracle = tree_document_sql(cabinet, &parameters);
    // The Oracle join list must start at the offset where the ANSI text has its FROM, so the
    // column list in front has the same length in both. If the list is not found, npos differs
    // from that offset and the check fails too.
    EXPECT_EQ(oracle.find(" FROM  kvn_doc_cab_xref, kvn_document, kvn_type, kvn_provider, kvn_insurance, "
                          "kvn_patient, kvn_format, kvn_location WHERE  kvn_doc_cab_xref.doc_id = "
                          "kvn_document.doc_id AND kvn_document.doc_type_id = kvn_type.id AND "
                          "NVL(kvn_document.provider_id, 0) = kvn_provider.id (+) AND "),
              std::string(kAnsiSelect).find(" FROM"));
    // Only the joins change for Oracle. The node's condition and the sort order follow them just
    // as in the ANSI text.
    EXPECT_NE(oracle.find("NVL(kvn_document.location_id,0) = kvn_location.id (+) AND "
                          "kvn_doc_cab_xref.code_type=7 AND kvn_doc_cab_xref.cabinet_id=150" +
                          std::string(kOrder)),
              std::string::npos);

    // The login is a bound parameter, whatever it holds.
    folder.doc_filter.clear();
    // Security narrows the types to those a subquery finds for the login. The folder's code stays
    // a quoted literal, while the login appears only as "?" and in the parameter list.
    folder.security = true;
    folder.login = "o'brien";
    const std::string secured = tree_document_sql(folder, &parameters);
    EXPECT_NE(secured.find("code='O''Neil' AND kvn_type.id IN (SELECT "), std::string::npos);
    EXPECT_NE(secured.find("user_name = ?)" + std::string(kOrder)), std::string::npos);
    EXPECT_EQ(secured.find("brien"), std::string::npos);
    EXPECT_EQ(parameters, std::vector<std::string>{"o'brien"});
}

TEST(TreeDocumentText, LabelsTakeTheFirstDateThereIsAndTooltipsTheListedFields)
{
    // The steps below build on each other. Clearing one date after another shows the order of
    // preference: service date, then document date, then the date the document was added.
    TreeDocumentRow row;
    row[2] = "2005-01-05 09:15:00";
    row[3] = "Referral letter";
    row[4] = "2";
    row[10] = "Brown, Clara";
    row[12] = "2004-12-28";
    row[13] = "2004-12-30";
    row[19] = "20480";
    row[20] = "19600131";
    EXPECT_EQ(tree_document_label(row), "12/30/2004 Referral letter");
    row[13].clear();
    EXPECT_EQ(tree_document_label(row), "12/28/2004 Referral letter");
    row[12].clear();
    // Without a title the label is the date alone, with no space after it. The time of day in the
    // add date is dropped.
    row[3].clear();
    EXPECT_EQ(tree_document_label(row), "01/05/2005");
    // Text that cannot be read as a date is shown as it stands. The add_sysdate case in the table
    // below relies on this value.
    row[2] = "x";
    EXPECT_EQ(tree_document_label(row), "x");

    // Field names match in either case, and blanks around them are ignored. Empty entries and
    // unknown names add nothing, while a repeated name gives its line again. The caption is the
    // column's name with spaces for underscores, but patient_name becomes "name" and is followed
    // by the birth date in the given format, so 19600131 with "%d.%m.%Y" gives 31.01.1960.
    const struct {
        const char *fields, *format, *tip;
    } cases[] = {
        {"Page_Count,,doc_size", "%m/%d/%Y", "page count: 2\r\ndoc size: 20480"},
        {" patient_name ", "%d.%m.%Y", "name: Brown, Clara 31.01.1960"},
        {"doc_size,DOC_SIZE,nothing", "", "doc size: 20480\r\ndoc size: 20480"},
        {"add_sysdate", "", "add sysdate: x"},
        {"", "", ""},
        {"nothing", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tree_document_tooltip(row, c.fields, c.format), c.tip) << c.fields;
    // With no birth date the line ends at the name, without a trailing space.
    row[20].clear();
    EXPECT_EQ(tree_document_tooltip(row, "patient_name", "%d"), "name: Brown, Clara") << "no birth date";
}

// Every test starts from a filled tree in which the O'Neil folder of cabinet 2 has not been
// opened. Its documents are read when a test expands or refreshes it, or locates a document in it.
class TreeDocuments : public testing::Test {
protected:
    void SetUp() override
    {
        h_.init();
        ASSERT_TRUE(h_.fill());
        oneil_ = h_.child(h_.cabinet(2), "O'Neil");
        // Zero means that no such child was found. Stopping here keeps the tests from working on a
        // missing item.
        ASSERT_NE(oneil_, 0u);
    }
    // Finds a record only among the documents loaded so far and returns null for the rest, hence
    // the ASSERT_NE before a result is used. The control's list owns the record.
    const TreeItemRecord *document(int doc_id) const
    {
        for (const auto &record : h_.control.document_list())
            if (record->document_id == doc_id)
                return record.get();
        return nullptr;
    }
    // The texts of an item's children and, indented, of theirs.
    std::vector<std::string> subtree(TreeItem item) const
    {
        std::vector<std::string> out;
        for (TreeItem type : h_.tree.children(item)) {
            out.push_back(h_.tree.item_text(type));
            for (TreeItem doc : h_.tree.children(type))
                out.push_back("  " + h_.tree.item_text(doc));
        }
        return out;
    }
    TreeHarness h_;
    TreeItem oneil_ = 0;
};

TEST_F(TreeDocuments, AFolderOpensWithItsTypesAndTheNewestDocumentsFirst)
{
    h_.control.DocTooltipFields = "Page_Count,,doc_size,patient_name";
    h_.control.DOBFormat = "%d.%m.%Y";
    // The fill in SetUp may have shown the cursor already, so the check below is against this
    // count and not against zero.
    const int shown = h_.services.wait_cursors_shown;
    h_.tree.expand(oneil_, kTreeExpand);
    // Types come by name, and the letters by falling add date. The lab result has no title, so its
    // label is only a date.
    const std::vector<std::string> expected{
        "Lab result", "  10/01/2004",
        "Letter", "  01/02/2005 Follow-up", "  12/30/2004 Referral letter", "  11/15/2004 Old letter"};
    EXPECT_EQ(subtree(oneil_), expected);
    EXPECT_EQ(h_.services.wait_cursor, 0);
    EXPECT_EQ(h_.services.wait_cursors_shown, shown + 1);
    ASSERT_NE(document(7), nullptr);
    EXPECT_EQ(document(7)->code, "O'Neil");
    EXPECT_EQ(document(7)->tooltip, "page count: 2\r\ndoc size: 20480\r\nname: Brown, Clara 31.01.1960");
    ASSERT_NE(document(14), nullptr);
    // Without a patient the "name: " caption stays, with its trailing space, so the line is not
    // dropped as it is for an unknown field.
    EXPECT_EQ(document(14)->tooltip, "page count: 3\r\ndoc size: 40960\r\nname: ") << "no patient";
    // Item data: the type's id, the document's record index.
    const TreeItem letters = h_.child(oneil_, "Letter");
    // A type's item data packs the node kind together with the type's id, here 2 for Letter.
    EXPECT_EQ(h_.tree.item_data(letters), tree_item_data(kTreeKindDocType, 2));
    const TreeItem first = h_.tree.children(letters)[0];
    // This compares pointers: the item must lead to the very record held in the list, not to an
    // equal copy.
    EXPECT_EQ(h_.control.document_record(first), document(12));
    // Loaded once: a second expansion reads nothing.
    h_.tree.expand(oneil_, kTreeCollapse);
    h_.tree.expand(oneil_, kTreeExpand);
    // One lab result and three letters. Reading the folder again without clearing would make the
    // list grow.
    EXPECT_EQ(h_.control.document_list().size(), 4u);
}

TEST_F(TreeDocuments, PropertiesShapeWhatAFolderShows)
{
    // The rows cover the filter alone, a login whose rights leave only letters, a login without
    // rights, and the same login as admin, for whom the security condition is not applied.
    const struct {
        const char *filter;
        int security, admin;
        const char *login;
        std::vector<std::string> shown;
    } cases[] = {
        {"kvn_document.doc_title LIKE '%letter%'", 0, 0, "", {"Letter", "  12/30/2004 Referral letter", "  11/15/2004 Old letter"}},
        {"", 1, 0, "o'brien", {"Letter", "  01/02/2005 Follow-up", "  12/30/2004 Referral letter", "  11/15/2004 Old letter"}},
        {"", 1, 0, "nobody", {}},
        {"", 1, 1, "nobody", {"Lab result", "  10/01/2004", "Letter", "  01/02/2005 Follow-up", "  12/30/2004 Referral letter", "  11/15/2004 Old letter"}},
    };
    for (const auto &c : cases) {
        h_.control.DocFilter = c.filter;
        h_.control.Security = c.security;
        h_.control.IsAdmin = c.admin;
        h_.control.LoginID = c.login;
        // The refresh works on the current item, so the folder is selected first. The properties
        // have to be set before the call, because it reloads the documents with the values they
        // hold then.
        h_.tree.select_current(oneil_);
        h_.control.RefreshSelectedNode();
        EXPECT_EQ(subtree(oneil_), c.shown) << c.filter << " " << c.login;
    }
    // An empty result and a login with a quote in it are both ordinary outcomes and must raise no
    // message.
    EXPECT_TRUE(h_.services.boxes.empty());
}

TEST_F(TreeDocuments, ACabinetOfDocumentsListsThemAndAFailingQueryIsShown)
{
    h_.control.DocTooltipFields = "doc_size";
    const TreeItem inbox = h_.cabinet(150);
    h_.tree.expand(inbox, kTreeExpand);
    // Cabinet 150 has no folders, so the types hang directly below it. The record's code is empty
    // for the same reason.
    EXPECT_EQ(subtree(inbox), (std::vector<std::string>{"Insurance form", "  03/02/2005", "X-ray", "  02/28/2005 Chest"}));
    ASSERT_NE(document(20), nullptr);
    EXPECT_EQ(document(20)->tooltip, "doc size: -2147483648");
    EXPECT_EQ(document(20)->code, "");
    EXPECT_NE(h_.tree.fields(h_.child(inbox, "X-ray"))->image, h_.tree.fields(h_.child(inbox, "Insurance form"))->image)
        << "the type's own picture";
    // Oracle's joins are not SQLite's: the error is shown, the cursor restored, nothing added.
    h_.control.ServerType = "ORACLE";
    const TreeItem annex = h_.child(h_.cabinet(4), "Annex");
    h_.tree.expand(annex, kTreeExpand);
    EXPECT_TRUE(h_.tree.children(annex).empty());
    ASSERT_EQ(h_.services.boxes.size(), 1u);
    EXPECT_NE(h_.services.boxes[0].text.find("State:HY000"), std::string::npos) << h_.services.boxes[0].text;
    EXPECT_EQ(h_.services.wait_cursor, 0);
}

TEST_F(TreeDocuments, LocatingADocumentOpensItsFolderAndMakesItTheOnlySelection)
{
    // A document selected elsewhere first.
    const TreeItem brown = h_.child(h_.cabinet(1), "Brown, Clara");
    // Expanding loads Brown's documents, so that there is an item to select. O'Neil is still
    // unopened at this point.
    h_.tree.expand(brown, kTreeExpand);
    const TreeItem other = h_.tree.children(h_.child(brown, "Referral"))[0];
    h_.tree.set_selected(other, true);

    // Document 7 sits in a folder that has not been loaded, so the call has to open the folder
    // before it can find the item.
    h_.control.set_document_id(7);
    const TreeItem current = h_.tree.current_item();
    ASSERT_NE(h_.control.document_record(current), nullptr);
    EXPECT_EQ(h_.control.document_record(current)->document_id, 7);
    // Two steps up lead from the document over its type to the folder. The patient of document 7
    // is Brown, whose folder is already open, but the provider's folder is still the one chosen.
    EXPECT_EQ(h_.tree.parent_item(h_.tree.parent_item(current)), oneil_) << "its first folder, the provider's";
    EXPECT_TRUE(h_.tree.is_selected(current));
    EXPECT_FALSE(h_.tree.is_selected(other));
    EXPECT_TRUE(h_.tree.focused());
    // The old selection must be reported exactly once, with the id of the document that lost it,
    // 15.
    const auto deselected = h_.services.events_of(TreeEvent::DocumentDeselected);
    ASSERT_EQ(deselected.size(), 1u);
    EXPECT_EQ(deselected[0].number, 15);

    // Under cabinet 4 the cabinet is the node: found once its folder was opened.
    h_.control.set_document_id(22);
    EXPECT_EQ(h_.tree.current_item(), current);
    h_.tree.expand(h_.child(h_.cabinet(4), "Annex"), kTreeExpand);
    h_.control.set_document_id(22);
    ASSERT_NE(h_.control.document_record(h_.tree.current_item()), nullptr);
    EXPECT_EQ(h_.control.document_record(h_.tree.current_item())->document_id, 22);
    // Unknown ids change nothing.
    h_.control.set_document_id(999);
    EXPECT_EQ(h_.control.document_record(h_.tree.current_item())->document_id, 22);
}

TEST_F(TreeDocuments, OpenDocHandsTheShellTheBaseFolderAndLocation)
{
    // Zero stands for the selected document, and with no selection nothing is opened. Other
    // numbers are document ids, which work here although no folder has been expanded.
    h_.control.OpenDoc(0);
    EXPECT_TRUE(h_.services.opened.empty()) << "nothing selected";
    h_.control.OpenDoc(7);
    h_.control.OpenDoc(20);
    h_.control.OpenDoc(14);
    h_.control.OpenDoc(999);
    // Documents 7 and 20 come with a folder in front, while 14 is handed over as a bare file name.
    // The unknown id 999 adds no entry.
    EXPECT_EQ(h_.services.opened, (std::vector<std::string>{"C:\\docs\\a.tif", "D:\\scans\\inbox\\20.tif", "d.pdf"}));
    h_.tree.expand(oneil_, kTreeExpand);
    // Index 2 is the third letter, the oldest of them. OpenDoc(0) then has a selection to work on.
    h_.tree.set_selected(h_.tree.children(h_.child(oneil_, "Letter"))[2], true);
    h_.control.OpenDoc(0);
    EXPECT_EQ(h_.services.opened.back(), "C:\\docs\\c.tif");
}

TEST_F(TreeDocuments, MenusComeByNodeLevelWithPictureAndActionInTheirIds)
{
    // An item's id holds the picture in its high word and the action in its low word, so 3:11 is 3
    // * 65536 + 11 = 196619. Texts are cut to 20 characters to keep the expected lists short. The
    // lambda reads the menus at each call, so it also shows the state after SetMenu.
    const auto ids = [this](TreeMenu menu) {
        std::vector<std::string> out;
        for (const RecordedMenuItem &item : h_.services.menus[menu])
            out.push_back(item.separator ? "-" : std::to_string(item.id >> 16) + ":" + std::to_string(item.id & 0xFFFF) +
                                                     " " + item.text.substr(0, 20));
        return out;
    };
    EXPECT_EQ(ids(TreeMenu::Cabinet), std::vector<std::string>{"0:1 &Refresh cabinet"});
    EXPECT_EQ(ids(TreeMenu::Folder), (std::vector<std::string>{"3:11 &Scan into folder", "-", "0:13 &Open"}));
    EXPECT_EQ(ids(TreeMenu::DocType), std::vector<std::string>{"19:21 &New document"});
    EXPECT_EQ(ids(TreeMenu::Document),
              (std::vector<std::string>{"3:31 &View", "19:32 &Print", "-", "0:33 Move the selected do", "0:35 &Open document",
                                        "0:34 &Other copy"}));
    // The separator counts as an entry, so index 3 is the item of action 33. Its full text of 200
    // characters must arrive uncut.
    EXPECT_EQ(h_.services.menus[TreeMenu::Document][3].text.size(), 200u);
    // Choosing another menu set replaces all the menus. One without entries in the new set ends up
    // empty and does not keep its old items.
    h_.control.SetMenu(1);
    EXPECT_EQ(ids(TreeMenu::Cabinet), std::vector<std::string>{"0:101 E&xport cabinet"});
    EXPECT_TRUE(ids(TreeMenu::Folder).empty());
    EXPECT_EQ(ids(TreeMenu::Document), std::vector<std::string>{"3:131 &Mail document"});
}

TEST_F(TreeDocuments, ExpandCabinetAndRefreshWorkOnTheItemsThereAre)
{
    h_.control.ExpandCabinet(2, kTreeExpand);
    EXPECT_TRUE(h_.tree.is_expanded(h_.cabinet(2)));
    h_.control.ExpandCabinet(77, kTreeExpand); // no such cabinet
    // Refresh reloads the current folder once, and does nothing on other items.
    h_.tree.select_current(oneil_);
    // O'Neil was never expanded, so the first refresh also does the first load. The second must
    // remove the old items before adding the new ones, or each type would appear twice.
    h_.control.RefreshSelectedNode();
    h_.control.RefreshSelectedNode();
    EXPECT_EQ(h_.texts(oneil_), (std::vector<std::string>{"Lab result", "Letter"}));
    h_.tree.select_current(h_.cabinet(150));
    h_.control.RefreshSelectedNode();
    // The refresh reloads folders only. This cabinet holds documents but was not expanded, and it
    // stays without children.
    EXPECT_TRUE(h_.tree.children(h_.cabinet(150)).empty());
}

} // namespace
} // namespace controls_test
