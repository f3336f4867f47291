// The texts the word-processor control builds from its arguments: the ADO connection string
// (handed to the template's macro and, on the ADO road, to ADO), the ODBC connect string, the
// debug line's form of the ADO string, the template's path, and the placeholder names of a
// select slot.
//
// Values go into both connection strings quoted where they would otherwise end their attribute
// or add another: ODBC's braces (odbc_connect_value), OLE DB's double quotes with an inner one
// doubled. Plain values stay as they are.
#pragma once

#include <string>
#include <vector>

// A data source ending in ".dsn", whatever its case, is a file data source.
bool wrd_is_file_dsn(const std::string &dsn_name);
// A value of an OLE DB connection string: in double quotes (inner ones doubled) when it holds
// ";", a quote, "=" or white space at either end.
std::string wrd_oledb_value(const std::string &value);
std::string wrd_ado_connection_string(const std::string &dsn_name, const std::string &user_name,
                                      const std::string &password);
// The ADO string as a debug line shows it: the password's value left out.
std::string wrd_ado_debug_string(const std::string &dsn_name, const std::string &user_name);
std::string wrd_odbc_connect_string(const std::string &dsn_name, const std::string &user_name,
                                    const std::string &password);
// The folder, "\" unless it ends with one (or with "/"), the name and ".dot".
std::string wrd_template_path(const std::string &folder, const std::string &name);
// The placeholder names of a select slot: comma-separated, each trimmed; a name empty before
// trimming is dropped, a blank one is kept as "".
void wrd_split_columns(const std::string &list, std::vector<std::string> &out);
// White space removed at both ends.
std::string wrd_trim(const std::string &text);
// The template dialog's items from a folder's file names: the names that end in ".dot" (case
// ignored), without their last four characters, in ascending order.
std::vector<std::string> wrd_template_items(const std::vector<std::string> &file_names);
// The file names of a folder (given with or without a final "\" or "/"); none when it cannot be
// read.
std::vector<std::string> wrd_folder_files(const std::string &folder);
