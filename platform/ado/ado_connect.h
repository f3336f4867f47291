// The stand-in ADO's reading of a connection string: the OLE DB form ADO takes ("Provider=
// MSDASQL.1;Data Source=...;User ID=...;Password=...") turned into the ODBC connect string the
// provider for ODBC hands its driver manager. Portable, so that its rules are tested natively.
#pragma once

#include <string>

// The ODBC connect string of an OLE DB connection string for the provider for ODBC: "Data
// Source" (or "DSN") gives DSN, "FILEDSN" gives FILEDSN, "User ID" UID, "Password" PWD, "Extended
// Properties" its own attributes whole; the other OLE DB keywords (Persist Security Info, ...)
// are the provider's and are dropped. Keywords match in any case; a value may be quoted with '"'
// or "'" (the quote doubled inside). Values go into the ODBC string in braces where they would
// otherwise end their attribute. false with *error set when the provider is not the one for ODBC
// (a missing provider is: it is ADO's default) or the string cannot be read.
bool ado_odbc_connect_string(const std::string &oledb, std::string *odbc, std::string *error);
