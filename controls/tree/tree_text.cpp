// Texts of the document tree built from database values.
#include "controls/tree/tree_text.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "controls/tree/tree_records.h"

// Turns database values into what the tree shows and compares: code types, list pieces, label
// dates, sort keys, integers and birth dates. The functions share no changing state, and the
// results depend on the arguments alone. The longest path is tree_format_birth_date: it checks the
// eight digits, gets the weekday and the day of the year from days_from_civil, and lets
// format_date walk the format string.
int tree_code_type(int cabinet_id)
{
    switch (cabinet_id) {
    case 1: return 4;
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    case 5: return 5;
    case 6: return 6;
    default: return cabinet_id >= 100 ? 7 : 0;
    }
}

void tree_split_list(const std::string &text, std::vector<std::string> &out)
{
    // `text` must not be an element of `out`, since the list is emptied before the text is read.
    out.clear();
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return;
    const size_t end = text.find_last_not_of(' ');
    const std::string trimmed = text.substr(begin, end - begin + 1);
    size_t at = 0;
    // After a trailing comma `at` equals the size, where find still works and gives no piece; the
    // next step ends the loop. " a,, b " is trimmed to "a,, b" and yields "a" and " b".
    while (at <= trimmed.size()) {
        size_t comma = trimmed.find(',', at);
        if (comma == std::string::npos)
            comma = trimmed.size();
        if (comma > at)
            out.push_back(trimmed.substr(at, comma - at));
        at = comma + 1;
    }
}

std::string tree_format_date(const std::string &text)
{
    // Without a blank, find gives npos and substr takes the whole text.
    std::string date = text.substr(0, text.find(' '));
    if (date.size() <= 5)
        return text;
    for (char &c : date)
        if (c == '-')
            c = '/';
    // "2024-03-15 10:20" has become "2024/03/15" here, so the parts are "03/15" and "2024", giving
    // "03/15/2024".
    return date.substr(5) + "/" + date.substr(0, 4);
}

std::string tree_sort_key(const std::string &label)
{
    // substr throws when its start lies past the end, hence the size test. The label "03/15/2024"
    // gives "202403/15", so plain string order is date order.
    const std::string year = label.size() > 6 ? label.substr(6, 4) : std::string();
    return year + label.substr(0, 5);
}

bool tree_in_default_expand(const std::string &default_expand, int cabinet_id)
{
    std::string list = ",";
    for (char c : default_expand)
        if (c != ' ')
            list += c;
    list += ",";
    // The commas around both list and id make only whole entries match: in ",1,12," the id 2 is
    // not found, though 12 contains it.
    return list.find("," + std::to_string(cabinet_id) + ",") != std::string::npos;
}

int tree_integer(const std::string &text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll itself stops at the long long limits, so even a very long digit string reaches this
    // clamp as a large value and not as a wrapped one.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// `*value` is written only when the answer is true.
bool tree_is_integer(const std::string &text, int *value)
{
    const char *start = text.c_str();
    while (*start == ' ')
        start++;
    const char *digits = start + (*start == '-' || *start == '+');
    // strtoll would also skip tabs and line feeds, and accept no digits as 0; asking for a digit
    // right after the blanks and sign rejects both.
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    char *end = nullptr;
    const long long parsed = std::strtoll(start, &end, 10);
    while (*end == ' ')
        end++;
    // Comparing `end` with the real size rejects a text with a zero byte inside, where the C
    // string ends early.
    if (*end || parsed > INT_MAX || parsed < INT_MIN || end != text.c_str() + text.size())
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

namespace {

const char *const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table.
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
long days_from_civil(int year, int month, int day)
{
    // January and February count as months of the year before, so a leap day falls at the end of
    // the shifted year. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Date {
    int year, month, day, weekday, yearday; // weekday 0 Sunday; yearday from 0
};

std::string number(int value, int width, bool no_zeros)
{
    char text[16];
    if (no_zeros)
        std::snprintf(text, sizeof text, "%d", value);
    else
        std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string format_date(const Date &d, const std::string &format, int depth)
{
    std::string out;
    for (size_t i = 0; i < format.size(); i++) {
        // A lone "%" at the end of the format is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t at = i + 1;
        const bool no_zeros = format[at] == '#';
        // In a format ending in "%#" the "#" itself stays the code, which the default case writes
        // out unchanged.
        if (no_zeros && at + 1 < format.size())
            at++;
        const char code = format[at];
        const std::string written = format.substr(i, at - i + 1);
        // Moves to the code character; the loop's own step then passes it.
        i = at;
        // Composite codes expand once; their parts are plain codes.
        auto composite = [&](const char *inner) { return depth ? written : format_date(d, inner, depth + 1); };
        switch (code) {
        case 'a': out += std::string(kDays[d.weekday]).substr(0, 3); break;
        case 'A': out += kDays[d.weekday]; break;
        case 'b': case 'h': out += std::string(kMonths[d.month - 1]).substr(0, 3); break;
        case 'B': out += kMonths[d.month - 1]; break;
        case 'c': out += composite(no_zeros ? "%A, %B %#d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S"); break;
        case 'C': out += number(d.year / 100, 2, no_zeros); break;
        case 'd': out += number(d.day, 2, no_zeros); break;
        case 'D': out += composite("%m/%d/%y"); break;
        case 'e': {
            char text[8];
            std::snprintf(text, sizeof text, "%2d", d.day);
            out += text;
            break;
        }
        case 'F': out += composite("%Y-%m-%d"); break;
        case 'H': case 'M': case 'S': out += number(0, 2, no_zeros); break;
        case 'I': out += "12"; break;
        case 'j': out += number(d.yearday + 1, 3, no_zeros); break;
        case 'm': out += number(d.month, 2, no_zeros); break;
        case 'n': out += '\n'; break;
        case 'p': out += "AM"; break;
        case 't': out += '\t'; break;
        case 'u': out += std::to_string(d.weekday ? d.weekday : 7); break;
        // Weeks start on Sunday, and days before the first Sunday are week 0: Monday 2024-01-01
        // gives (0 + 7 - 1) / 7 = 0, Sunday 2024-01-07 gives (6 + 7 - 0) / 7 = 1.
        case 'U': out += number((d.yearday + 7 - d.weekday) / 7, 2, no_zeros); break;
        case 'w': out += std::to_string(d.weekday); break;
        // The same count with Monday as day 0, so Monday 2024-01-01 is already in week 1.
        case 'W': out += number((d.yearday + 7 - (d.weekday + 6) % 7) / 7, 2, no_zeros); break;
        case 'x': out += composite(no_zeros ? "%A, %B %#d, %Y" : "%m/%d/%y"); break;
        case 'X': case 'T': out += composite("%H:%M:%S"); break;
        case 'R': out += composite("%H:%M"); break;
        case 'y': out += number(d.year % 100, 2, no_zeros); break;
        case 'Y': out += number(d.year, 4, no_zeros); break;
        case 'z': case 'Z': break;
        case '%': out += '%'; break;
        default: out += written; break;
        }
    }
    return out;
}

} // namespace

std::string tree_format_birth_date(const std::string &date, const std::string &format)
{
    if (date.size() != 8)
        return date;
    for (char c : date)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return date;
    Date d{};
    d.year = std::atoi(date.substr(0, 4).c_str());
    d.month = std::atoi(date.substr(4, 2).c_str());
    d.day = std::atoi(date.substr(6, 2).c_str());
    // The month's range is tested before days_in_month indexes its table with it; format_date
    // relies on the same check for the month names.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month))
        return date;
    const long days = days_from_civil(d.year, d.month, d.day);
    // The remainder is negative before 1970, so 7 is added first: 1969-12-31 is day -1, and (-1 +
    // 7 + 4) % 7 = 3, a Wednesday.
    d.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    d.yearday = static_cast<int>(days - days_from_civil(d.year, 1, 1));
    return format_date(d, format, 0);
}
