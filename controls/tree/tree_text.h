// The texts the document tree builds from database values: dates for labels, birth dates for
// tooltips, the sort key of document items, comma-separated lists. Database texts are outside
// input: every function here takes any bytes and gives a bounded text, never reading past
// them.
#pragma once

#include <string>
#include <vector>

// Trims blanks around the whole text, then the pieces between commas that are not empty (the
// pieces themselves are not trimmed).
void tree_split_list(const std::string &text, std::vector<std::string> &out);
// "year-month-day[ time]" as "month/day/year": the text before the first blank with "-" made
// "/", from its offset 5 on, then "/" and its first four characters. Texts too short to have
// anything at offset 5 stay as they are.
std::string tree_format_date(const std::string &text);
// A birth date "YYYYMMDD" in the C run time's date format codes (English names; time codes
// give midnight, the "#" flag drops leading zeros, unknown codes stay as written). A text that
// is not such a date is shown as it is.
std::string tree_format_birth_date(const std::string &date, const std::string &format);
// The sort key of a document item's text: its characters 6 to 9, then its first five; missing
// characters are left out, so short texts compare as shorter keys.
std::string tree_sort_key(const std::string &label);
// Whether a cabinet id is in the comma-separated list (blanks anywhere ignored).
bool tree_in_default_expand(const std::string &default_expand, int cabinet_id);
// The integer value of a text as the C run time's atoi reads it: leading blanks, a sign,
// digits; 0 when there are none; kept to the 32-bit range.
int tree_integer(const std::string &text);
// Whether the text is a whole integer (blanks around it allowed) in the 32-bit range.
bool tree_is_integer(const std::string &text, int *value);
