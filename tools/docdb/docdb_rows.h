// The sample practice database of the document controls: the kvn_ tables their statements
// read, with fixed rows the tests rely on and, for a size above 0, generated patients and
// documents (the same for the same seed). docdb_main.cpp writes it with SQLite's library or
// prints it as SQL; the tests load that SQL into PostgreSQL.
//
// Dates are ISO texts ("2005-01-02", add dates with a time), birth dates "YYYYMMDD".
// Folder codes: a patient's chart number, a provider's, insurance's or location's
// description; cabinets 1-4 hold patients, providers, insurances and locations, cabinets of
// 100 and above list their documents directly.
#pragma once

#include <string>
#include <vector>

struct DocDbValue {
    bool null = false;
    bool integer = false;
    long long number = 0;
    std::string text;
};

struct DocDbColumn {
    std::string name;
    std::string type; // INTEGER or VARCHAR(n), understood by SQLite and PostgreSQL alike
};

struct DocDbTable {
    std::string name;
    std::vector<DocDbColumn> columns;
    std::string primary_key; // a column name, or empty
    std::vector<std::vector<DocDbValue>> rows;
};

struct DocDb {
    std::vector<DocDbTable> tables;
    std::vector<std::string> indexes; // CREATE INDEX statements
};

// The fixed rows, and `size` generated patients with documents drawn from `seed`.
DocDb docdb_make(unsigned seed, int size);
// The CREATE TABLE statements.
std::vector<std::string> docdb_create_tables(const DocDb &db);
// Every statement that makes the database, in order, without a closing ";": the tables, their
// rows, the indexes.
std::vector<std::string> docdb_sql(const DocDb &db);
// A value as an SQL literal (quotes doubled).
std::string docdb_literal(const DocDbValue &value);
// The host's folder statements of the sample: cabinet, code, label, "1" for a folder without
// documents; patients (cabinet 1), providers (2), insurances (3), locations (4), then the
// cabinets of 100 and above that hold documents.
std::vector<std::string> docdb_folder_statements();
