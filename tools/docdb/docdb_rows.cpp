// The sample practice database's tables and rows.
#include "tools/docdb/docdb_rows.h"

#include <cstdint>
#include <cstdio>

namespace {

// The initialisers give null, integer, number and text in that order. Writers test null first,
// then integer, so the unused parts of a value are never looked at.
DocDbValue null() { return DocDbValue{true, false, 0, std::string()}; }
DocDbValue num(long long n) { return DocDbValue{false, true, n, std::string()}; }
DocDbValue text(const std::string &t) { return DocDbValue{false, false, 0, t}; }
// Only a null pointer becomes NULL; an empty string stays an empty text.
DocDbValue text_or_null(const char *t) { return t ? text(t) : null(); }
// Zero stands for "no value", so this is for optional ids, which must not use 0 as a real id.
// Columns where 0 is a value, such as the menu's action, go through num.
DocDbValue num_or_null(long long n) { return n ? num(n) : null(); }

// An empty key means a table without a primary key.
DocDbTable table(const std::string &name, std::vector<DocDbColumn> columns, const std::string &key)
{
    DocDbTable t;
    t.name = name;
    t.columns = std::move(columns);
    t.primary_key = key;
    return t;
}

// Needs make_tables to have run, since an empty list has no front. A name that matches no table
// gives the first one, kvn_cabinet, so names here must be spelt as in make_tables. The reference
// holds only until another table is added to db.tables.
DocDbTable &find(DocDb &db, const std::string &name)
{
    for (DocDbTable &t : db.tables)
        if (t.name == name)
            return t;
    return db.tables.front();
}

// A row in short form. Zero in provider, insurance, location, chart or base becomes NULL, as does
// a null doc_date or service_date; the other pointers must not be null, because text() builds a
// string from them.
struct Document {
    int doc_id, type, format, provider, insurance, location, chart;
    const char *title;
    int pages;
    const char *reference, *doc_date, *service_date, *add_date, *user;
    long long size;
    const char *file;
    int base;
};

// The 17 values stand in the column order of kvn_document in make_tables. The inserts name no
// columns, so a change to one list must be made in the other at the same place.
void add_document(DocDb &db, const Document &d)
{
    find(db, "kvn_document").rows.push_back(
        {num(d.doc_id), num(d.type), num(d.format), num_or_null(d.provider), num_or_null(d.insurance),
         num_or_null(d.location), num_or_null(d.chart), text(d.title), num(d.pages), text(d.reference),
         text_or_null(d.doc_date), text_or_null(d.service_date), text(d.add_date), text(d.user), num(d.size),
         text(d.file), num_or_null(d.base)});
}

// The code is text even where it is a number, so that it can equal the code a folder statement
// computes. Code type 1 goes with locations, 2 with insurances, 3 with providers and 4 with
// patients.
void file_under(DocDb &db, int doc_id, int cabinet, int code_type, const std::string &code)
{
    find(db, "kvn_doc_cab_xref").rows.push_back({num(doc_id), num(cabinet), num(code_type), text(code)});
}

// The generated rows' numbers: a linear congruential sequence from the seed.
class Draw {
public:
    // The product wraps in unsigned arithmetic, and the 1 added keeps seed 0 from starting at
    // state 0: seed 0 starts at 1.
    explicit Draw(unsigned seed) : state_(seed * 2654435761u + 1) {}
    // Gives 0 to below - 1; below must not be 0. The state wraps at 64 bits, and its low 33 bits
    // are dropped because the low bits of such a sequence repeat after short periods.
    unsigned next(unsigned below)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state_ >> 33) % below);
    }

private:
    std::uint64_t state_;
};

// Must run before any rows are added, since find looks the tables up by name. The order here is
// also the order of the tables and their inserts in the output.
void make_tables(DocDb &db)
{
    const DocDbColumn id{"id", "INTEGER"};
    db.tables.push_back(table("kvn_cabinet",
        {id, {"description", "VARCHAR(60)"}, {"icon_location", "VARCHAR(255)"}, {"seq_no", "INTEGER"}}, "id"));
    db.tables.push_back(table("kvn_patient",
        {{"chart_number", "INTEGER"}, {"last_name_first_name", "VARCHAR(60)"}, {"birth_date", "VARCHAR(8)"}},
        "chart_number"));
    db.tables.push_back(table("kvn_provider", {id, {"description", "VARCHAR(60)"}}, "id"));
    db.tables.push_back(table("kvn_insurance", {id, {"description", "VARCHAR(60)"}}, "id"));
    db.tables.push_back(table("kvn_location", {id, {"description", "VARCHAR(60)"}}, "id"));
    db.tables.push_back(table("kvn_format",
        {id, {"description", "VARCHAR(60)"}, {"icon_location", "VARCHAR(255)"}}, "id"));
    db.tables.push_back(table("kvn_type",
        {id, {"description", "VARCHAR(60)"}, {"icon_location", "VARCHAR(255)"}}, "id"));
    db.tables.push_back(table("kvn_docbase_location", {id, {"path", "VARCHAR(255)"}}, "id"));
    db.tables.push_back(table("kvn_document",
        {{"doc_id", "INTEGER"}, {"doc_type_id", "INTEGER"}, {"format_id", "INTEGER"},
         {"provider_id", "INTEGER"}, {"insurance_id", "INTEGER"}, {"location_id", "INTEGER"},
         {"chart_number", "INTEGER"}, {"doc_title", "VARCHAR(200)"}, {"page_count", "INTEGER"},
         {"reference_number", "VARCHAR(40)"}, {"doc_date", "VARCHAR(19)"}, {"service_date", "VARCHAR(19)"},
         {"add_sysdate", "VARCHAR(19)"}, {"add_user_id", "VARCHAR(30)"}, {"doc_size", "INTEGER"},
         {"document_location", "VARCHAR(255)"}, {"docbase_location_id", "INTEGER"}},
        "doc_id"));
    // No key, since a document has one row for each folder it lies in.
    db.tables.push_back(table("kvn_doc_cab_xref",
        {{"doc_id", "INTEGER"}, {"cabinet_id", "INTEGER"}, {"code_type", "INTEGER"}, {"code", "VARCHAR(60)"}},
        ""));
    db.tables.push_back(table("kvn_menu",
        {{"menu_id", "INTEGER"}, {"seq_id", "INTEGER"}, {"node_level", "INTEGER"},
         {"description", "VARCHAR(255)"}, {"action_id", "INTEGER"}, {"pic_id", "INTEGER"}},
        ""));
    db.tables.push_back(table("kvn_type_group_xref", {{"group_id", "INTEGER"}, {"doc_type_id", "INTEGER"}}, ""));
    db.tables.push_back(table("kvn_user_group_xref", {{"group_id", "INTEGER"}, {"user_name", "VARCHAR(30)"}}, ""));
    // These are kept apart from the tables because both writers run them after the rows are in.
    // The first serves the EXISTS test of the folder statements, which looks up a code type and a
    // code.
    db.indexes = {
        "CREATE INDEX kvn_doc_cab_xref_code ON kvn_doc_cab_xref (code_type, code)",
        "CREATE INDEX kvn_doc_cab_xref_doc ON kvn_doc_cab_xref (doc_id)",
        "CREATE INDEX kvn_doc_cab_xref_cabinet ON kvn_doc_cab_xref (cabinet_id)",
    };
}

// These rows depend on neither seed nor size. Their chart numbers and document ids stay below
// 100000, where the generated ones start, so the primary keys cannot clash.
void make_fixed_rows(DocDb &db)
{
    // Cabinets in seq_no order: Patients, Insurances, Providers, Locations, Inbox; the archive
    // holds nothing and is never shown.
    const struct {
        int id;
        const char *name;
        int seq;
    } cabinets[] = {{1, "Patients", 1}, {2, "Providers", 3}, {3, "Insurances", 2},
                    {4, "Locations", 4}, {150, "Inbox", 5}, {151, "Archive", 6}};
    for (const auto &c : cabinets)
        find(db, "kvn_cabinet").rows.push_back({num(c.id), text(c.name), text(""), num(c.seq)});
    // Chart numbers and names as in the sample's clinic database; one birth date not a date.
    const struct {
        int chart;
        const char *name, *born;
    } patients[] = {{1001, "Adams, Anna", "19300101"}, {1002, "Baker, Ben", "19370612"},
                    {1003, "Brown, Clara", "19600131"}, {1004, "Clark, David", nullptr},
                    {1016, "O'Brien, Paul", "19550426"}, {1017, "Patel, Rosa", "19620909"},
                    {1030, "Hall, Fay", "1973021"}};
    for (const auto &p : patients)
        find(db, "kvn_patient").rows.push_back({num(p.chart), text(p.name), text_or_null(p.born)});
    // Only the first element spells out std::pair: the list's type is deduced from it and the bare
    // braces after it are converted. "O'Neil" carries a quote that docdb_literal has to double.
    for (const auto &[id, name] : {std::pair{1, "Adler, Eva MD"}, {2, "O'Neil"}, {3, "Brandt, Otto MD"}})
        find(db, "kvn_provider").rows.push_back({num(id), text(name)});
    for (const auto &[id, name] : {std::pair{1, "Medicare"}, {2, "Blue Shield"}, {3, "Aetna"}})
        find(db, "kvn_insurance").rows.push_back({num(id), text(name)});
    for (const auto &[id, name] : {std::pair{1, "Main office"}, {2, "Annex"}})
        find(db, "kvn_location").rows.push_back({num(id), text(name)});
    for (const auto &[id, name] : {std::pair{1, "TIFF"}, {2, "PDF"}, {3, "Word"}})
        find(db, "kvn_format").rows.push_back({num(id), text(name), text(id == 3 ? "word.bmp" : "")});
    const struct {
        int id;
        const char *name, *icon;
    } types[] = {{1, "Lab result", ""}, {2, "Letter", ""}, {3, "Referral", ""}, {4, "X-ray", "xray.bmp"},
                 {5, "Insurance form", ""}};
    for (const auto &t : types)
        find(db, "kvn_type").rows.push_back({num(t.id), text(t.name), text(t.icon)});
    // One path ends in a backslash and the other does not, so whoever joins them with
    // document_location meets both forms.
    find(db, "kvn_docbase_location").rows.push_back({num(1), text("C:\\docs")});
    find(db, "kvn_docbase_location").rows.push_back({num(2), text("D:\\scans\\")});

    // Folder O'Neil holds two types: three letters (service dates 2004-12-30 and 2005-01-02,
    // added in the other order, and one without a service date) and a lab result with neither
    // service nor document date. Document 15 has no provider; document 20's size is the
    // smallest INTEGER.
    const Document documents[] = {
        {7, 2, 3, 2, 1, 1, 1003, "Referral letter", 2, "R-7", "2004-12-28", "2004-12-30", "2005-01-05 09:15:00", "mary", 20480, "a.tif", 1},
        {12, 2, 1, 2, 0, 0, 1001, "Follow-up", 1, "R-12", "2005-01-02", "2005-01-02", "2005-01-04 10:00:00", "mary", 10240, "b.tif", 1},
        {13, 2, 1, 2, 0, 1, 1016, "Old letter", 1, "R-13", "2004-11-15", nullptr, "2004-11-16 08:00:00", "john", 8192, "c.tif", 1},
        {14, 1, 2, 2, 2, 0, 0, "", 3, "L-14", nullptr, nullptr, "2004-10-01 12:00:00", "john", 40960, "d.pdf", 0},
        {15, 3, 1, 0, 1, 2, 1003, "To cardiology", 1, "F-15", "2005-02-09", "2005-02-10", "2005-02-11 14:30:00", "mary", 4096, "e.tif", 1},
        {20, 4, 1, 1, 0, 0, 0, "Chest", 1, "X-20", "2005-02-28", "2005-02-28", "2005-03-01 08:00:00", "scan", -2147483648LL, "inbox\\20.tif", 2},
        {21, 5, 2, 0, 3, 0, 1017, "", 2, "I-21", nullptr, nullptr, "2005-03-02 09:00:00", "scan", 16384, "inbox\\21.pdf", 2},
        {22, 2, 3, 3, 0, 2, 1002, "Annex letter", 1, "R-22", "2005-01-20", "2005-01-20", "2005-01-21 11:00:00", "mary", 8192, "f.tif", 1},
    };
    // Zeros in the list above turn into NULL on the way: document 14 gets no location, chart
    // number or docbase location, while its provider 2 and insurance 2 are kept.
    for (const Document &d : documents)
        add_document(db, d);
    // Document 7 lies in three folders; its first cross reference is the provider's.
    file_under(db, 7, 2, 3, "O'Neil");
    file_under(db, 12, 2, 3, "O'Neil");
    file_under(db, 13, 2, 3, "O'Neil");
    file_under(db, 14, 2, 3, "O'Neil");
    // A patient folder's code is the chart number written as text, without padding.
    file_under(db, 7, 1, 4, "1003");
    file_under(db, 15, 1, 4, "1003");
    file_under(db, 12, 1, 4, "1001");
    file_under(db, 13, 1, 4, "1016");
    file_under(db, 7, 3, 2, "Medicare");
    // The code repeats the cabinet's number, which is also the code the last folder statement
    // gives for cabinets from 100 up.
    file_under(db, 20, 150, 7, "150");
    file_under(db, 21, 150, 7, "150");
    // The only document filed under a location. Documents 7 and 13 have location 1 in their own
    // rows but no cross reference of that kind, so the folder statement marks "Annex" '0' and
    // "Main office" '1'.
    file_under(db, 22, 4, 1, "Annex");

    // Menu 0: every level, separators, pictures 0, 3 and 19, a 200-character text, two entries
    // sharing "&O", a level no menu has. Menu 1: one entry each for two levels.
    std::string long_text = "Move the selected document to the archive cabinet and keep a note of who moved it";
    // The text starts at 81 characters and gains 9 a round: 13 rounds give 198, the 14th gives
    // 207, and the resize cuts it to exactly 200.
    while (long_text.size() < 200)
        long_text += " and when";
    long_text.resize(200);
    const struct {
        int menu, seq, level;
        std::string text;
        int action, picture;
    } menu[] = {
        {0, 1, 0, "&Refresh cabinet", 1, 0},   {0, 2, 1, "&Scan into folder", 11, 3},
        {0, 3, 1, "-", 0, 0},                  {0, 4, 1, "&Open", 13, 0},
        {0, 5, 2, "&New document", 21, 19},    {0, 6, 3, "&View", 31, 3},
        {0, 7, 3, "&Print", 32, 19},           {0, 8, 3, "-", 0, 0},
        {0, 9, 3, long_text, 33, 0},           {0, 10, 3, "&Open document", 35, 0},
        {0, 11, 3, "&Other copy", 34, 0},      {0, 12, 7, "Level seven", 99, 0},
        {1, 1, 0, "E&xport cabinet", 101, 0},  {1, 2, 3, "&Mail document", 131, 3},
    };
    for (const auto &m : menu)
        find(db, "kvn_menu").rows.push_back(
            {num(m.menu), num(m.seq), num(m.level), text(m.text), num(m.action), num(m.picture)});
    // Type 2 belongs to both groups and "drsmith" is in both, so a plain join from that user to
    // the types gives type 2 twice.
    for (const auto &[group, type] : {std::pair{1, 2}, {1, 5}, {2, 1}, {2, 2}, {2, 3}, {2, 4}})
        find(db, "kvn_type_group_xref").rows.push_back({num(group), num(type)});
    for (const auto &[group, user] : {std::pair{1, "o'brien"}, {1, "drsmith"}, {2, "drsmith"}})
        find(db, "kvn_user_group_xref").rows.push_back({num(group), text(user)});
}

// The rows depend on the order of the draws: one draw added, dropped or moved changes the rows
// after it for the same seed. A larger size with the same seed only appends, so the first 10
// patients of size 20 are those of size 10.
void make_generated_rows(DocDb &db, unsigned seed, int size)
{
    // The draws below use the fixed bounds 25 and 20, the lengths of these two lists; a bound
    // above its list's length would read past the end.
    static const char *const last[] = {"Abbott", "Becker", "Chandra", "Dubois", "Eriksen", "Fontaine",
                                       "Gallagher", "Hoffmann", "Ibrahim", "Jensen", "Kowalski", "Lindqvist",
                                       "Moreau", "Nakamura", "Okafor", "Petrov", "Quintero", "Rossi",
                                       "Schmidt", "Tanaka", "Umarov", "Varga", "Weber", "Yilmaz", "Zhang"};
    static const char *const first[] = {"Ada", "Bruno", "Carla", "Dmitri", "Elif", "Felix", "Greta",
                                        "Hugo", "Ines", "Jonas", "Kira", "Luca", "Mina", "Nils", "Olga",
                                        "Pavel", "Rosa", "Sven", "Tara", "Viktor"};
    Draw draw(seed);
    // Stays valid through the loop, because documents and cross references add rows to their
    // tables but no table to db.tables.
    DocDbTable &patients = find(db, "kvn_patient");
    for (int i = 0; i < size; i++) {
        const int chart = 100000 + i;
        // One draw a statement: the order of a call's arguments is the compiler's.
        const unsigned last_name = draw.next(25);
        const unsigned first_name = draw.next(20);
        const std::string name = std::string(last[last_name]) + ", " + first[first_name];
        // Years run from 1920 to 2004. Days stop at 28, so every month drawn gives a real date
        // without a calendar check.
        const unsigned year = 1920 + draw.next(85);
        const unsigned month = 1 + draw.next(12);
        const unsigned day = 1 + draw.next(28);
        char born[32];
        std::snprintf(born, sizeof born, "%04u%02u%02u", year, month, day);
        patients.rows.push_back({num(chart), text(name), text(born)});
        // Patients 0, 4, 8 and so on go further: size 10 gives 10 patients and 3 documents. The
        // others make no more draws, so a patient uses either 5 or 12 numbers of the sequence.
        if (i % 4 != 0)
            continue;
        // Every fourth patient has a document.
        const int doc_id = 100000 + i;
        const unsigned doc_year = 1995 + draw.next(10);
        const unsigned doc_month = 1 + draw.next(12);
        const unsigned doc_day = 1 + draw.next(28);
        const unsigned minute = draw.next(60);
        // Types 1 to 5, formats 1 to 3 and providers 1 to 3 are the ids of the fixed rows; if rows
        // are removed there, these bounds must follow.
        const int type = 1 + static_cast<int>(draw.next(5));
        const int format = 1 + static_cast<int>(draw.next(3));
        const int provider = 1 + static_cast<int>(draw.next(3));
        char date[32], added[48];
        // Document dates have dashes, unlike the birth dates' eight digits. The added time is the
        // same day at 08 hours with the drawn minute, such as "2001-03-09 08:05:00".
        std::snprintf(date, sizeof date, "%04u-%02u-%02u", doc_year, doc_month, doc_day);
        std::snprintf(added, sizeof added, "%s 08:%02u:00", date, minute);
        // Written in kvn_document's column order, like add_document's row. Insurance and location
        // are always NULL, and one date serves as both document and service date.
        find(db, "kvn_document").rows.push_back(
            {num(doc_id), num(type), num(format), num(provider), null(), null(), num(chart), text("Scan"), num(1),
             text("G-" + std::to_string(doc_id)), text(date), text(date), text(added), text("gen"), num(4096),
             text(std::to_string(doc_id) + ".tif"), num(1)});
        // Filed only under the patient: the provider drawn above gets no cross reference, so
        // generated rows never change a provider folder's flag.
        file_under(db, doc_id, 1, 4, std::to_string(chart));
    }
}

} // namespace

// The tables come first because both row makers look them up. A size of 0 or less gives the fixed
// rows alone.
DocDb docdb_make(unsigned seed, int size)
{
    DocDb db;
    make_tables(db);
    make_fixed_rows(db);
    if (size > 0)
        make_generated_rows(db, seed, size);
    return db;
}

// Writes a value as SQL source. A quote inside a text is doubled so that it does not end the
// literal: O'Neil becomes 'O''Neil'.
std::string docdb_literal(const DocDbValue &value)
{
    if (value.null)
        return "NULL";
    if (value.integer)
        return std::to_string(value.number);
    std::string out = "'";
    for (char c : value.text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// Both the SQL listing and the database writer take their tables from here, so the two outputs
// share one schema.
std::vector<std::string> docdb_create_tables(const DocDb &db)
{
    std::vector<std::string> statements;
    for (const DocDbTable &t : db.tables) {
        std::string create = "CREATE TABLE " + t.name + " (";
        for (size_t i = 0; i < t.columns.size(); i++) {
            create += (i ? ", " : "") + t.columns[i].name + " " + t.columns[i].type;
            // The key is a single column matched by name. An empty key equals no column name, so
            // such a table gets no PRIMARY KEY.
            if (t.columns[i].name == t.primary_key)
                create += " PRIMARY KEY";
        }
        statements.push_back(create + ")");
    }
    return statements;
}

// Statements come in an order that can be run as it stands: all tables, then the rows table by
// table, then the indexes. They carry no semicolon; the caller adds it when printing.
std::vector<std::string> docdb_sql(const DocDb &db)
{
    std::vector<std::string> statements = docdb_create_tables(db);
    for (const DocDbTable &t : db.tables) {
        for (const auto &row : t.rows) {
            std::string insert = "INSERT INTO " + t.name + " VALUES (";
            for (size_t i = 0; i < row.size(); i++)
                insert += (i ? ", " : "") + docdb_literal(row[i]);
            statements.push_back(insert + ")");
        }
    }
    for (const std::string &index : db.indexes)
        statements.push_back(index);
    return statements;
}

// Each statement yields four columns: cabinet, folder code, label and a flag that is '0' when the
// folder holds a document and '1' when it is empty.
std::vector<std::string> docdb_folder_statements()
{
    // The code argument is an SQL expression, not a value. It is placed in the select list, the
    // EXISTS test and the sort, so it must be qualified with its table to stay unambiguous inside
    // the subquery.
    auto folders = [](int cabinet, int code_type, const std::string &table, const std::string &code,
                      const std::string &label) {
        // With the fixed rows, provider "O'Neil" has cross references of code type 3 and gets '0',
        // while "Brandt, Otto MD" has none and gets '1'. Sorting by code after the label gives
        // patients of the same name a settled order.
        return "SELECT " + std::to_string(cabinet) + ", " + code + ", " + table + "." + label +
               ", CASE WHEN EXISTS (SELECT 1 FROM kvn_doc_cab_xref WHERE kvn_doc_cab_xref.code_type = " +
               std::to_string(code_type) + " AND kvn_doc_cab_xref.code = " + code +
               ") THEN '0' ELSE '1' END FROM " + table + " ORDER BY " + table + "." + label + ", " + code;
    };
    // Patient codes are cast to text to match the cross references' code column. The last
    // statement reads cabinets from 100 up out of the cross references themselves, so its flag can
    // be a constant '0'; the fixed rows give one such folder, 150, and the empty cabinet 151 does
    // not appear.
    return {
        folders(1, 4, "kvn_patient", "CAST(kvn_patient.chart_number AS VARCHAR(12))", "last_name_first_name"),
        folders(2, 3, "kvn_provider", "kvn_provider.description", "description"),
        folders(3, 2, "kvn_insurance", "kvn_insurance.description", "description"),
        folders(4, 1, "kvn_location", "kvn_location.description", "description"),
        "SELECT DISTINCT kvn_doc_cab_xref.cabinet_id, CAST(kvn_doc_cab_xref.cabinet_id AS VARCHAR(12)), '', '0' "
        "FROM kvn_doc_cab_xref WHERE kvn_doc_cab_xref.cabinet_id >= 100 ORDER BY kvn_doc_cab_xref.cabinet_id",
    };
}
