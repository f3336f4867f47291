// Conversion of engine values between the types: numbers among themselves, texts read as
// numbers or dates, dates to and from seconds of the local time and their text form.
//
// A conversion with no target buffer lands in shared buffers (five dates, five texts of a
// date, one text for everything else), as the interface's fetch and store paths expect; a
// value that must outlive the next conversion is held (QdbHeldValue) instead.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qdb/exec/exec_eval.h"
#include "qdb/qdb_error.h"

namespace {

QdbDate shared_dates[5];
int next_date;
char shared_date_texts[5][20];
int next_date_text;
// Wide enough for "%f" of the largest double.
char shared_text[400];

const char *value_text(const QdbValue *value) { return value->text ? value->text : ""; }

// A double into a 4-byte integer, toward zero; out-of-range values are clamped rather than
// left to the undefined conversion.
int32_t truncate_to_int(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= 2147483647.0)
        return INT32_MAX;
    if (number <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(number);
}

double date_seconds(const QdbDate *date)
{
    std::tm broken{};
    broken.tm_sec = date->second;
    broken.tm_min = date->minute;
    broken.tm_hour = date->hour;
    broken.tm_mday = date->day;
    broken.tm_mon = date->month;
    broken.tm_year = date->year;
    broken.tm_isdst = date->dst;
    return static_cast<double>(std::mktime(&broken));
}

void seconds_date(double seconds, QdbDate *date)
{
    // Beyond any year the C library can break down; also keeps the cast defined.
    if (std::isnan(seconds))
        seconds = 0;
    seconds = std::fmax(-1e15, std::fmin(1e15, seconds));
    std::time_t when = static_cast<std::time_t>(std::trunc(seconds));
    std::tm broken{};
    *date = QdbDate{};
#ifdef _WIN32
    bool converted = localtime_s(&broken, &when) == 0;
#else
    bool converted = localtime_r(&when, &broken) != nullptr;
#endif
    if (!converted)
        return;
    date->second = broken.tm_sec;
    date->minute = broken.tm_min;
    date->hour = broken.tm_hour;
    date->day = broken.tm_mday;
    date->month = broken.tm_mon;
    date->year = broken.tm_year;
    date->weekday = broken.tm_wday;
    date->yearday = broken.tm_yday;
    date->dst = broken.tm_isdst;
}

// A text read as a number: it must start like one; otherwise 0 with warning 16.
double text_number(const char *text, bool real_target)
{
    double number = 0;
    bool starts = text[0] && (std::strchr("0123456789-", text[0]) || (real_target && text[0] == '.'));
    // The C library also reads hexadecimal numbers and "-nan": neither is a number a user
    // typed, and a NaN would compare equal to everything.
    const char *digits = text[0] == '-' ? text + 1 : text;
    bool hexadecimal = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (starts && !hexadecimal && std::sscanf(text, "%lf", &number) == 1 && !std::isnan(number))
        return number;
    number = 0;
    qdb_set_warning(QDB_ETYPE);
    return 0;
}

// A text read as a date-time in one of the three accepted layouts; error 25 otherwise.
int text_date(const char *text, QdbDate *date)
{
    static const char *const layouts[] = {"%04d/%02d/%02d %02d.%02d.%02d",
                                          "%04d/%02d/%02d %02d:%02d:%02d",
                                          "%04d%02d%02d%02d%02d%02d"};
    static const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool read = false;
    for (const char *layout : layouts)
        if (std::sscanf(text, layout, &year, &month, &day, &hour, &minute, &second) == 6) {
            read = true;
            break;
        }
    if (!read || month < 1 || month > 12 || day < 1 || day > month_days[month - 1])
        return qdb_set_error(QDB_EDATE);
    *date = QdbDate{second, minute, hour, day, month - 1, year - 1900, 0, 0, -1};
    return 0;
}

double number_of(const QdbValue *value)
{
    switch (value->type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        return value->integer;
    case QDB_FLOAT:
        return value->single;
    case QDB_DOUBLE:
        return value->real;
    default:
        return 0;
    }
}

bool is_integer_type(int type) { return type == QDB_SMALLINT || type == QDB_INTEGER; }

// The value of a number target, from any source type.
double source_number(const QdbValue *source, bool real_target)
{
    if (source->type == QDB_DATE)
        return date_seconds(static_cast<const QdbDate *>(source->pointer));
    if (source->type == QDB_CHAR)
        return text_number(value_text(source), real_target);
    return number_of(source);
}

// Text of a number or date into the buffer given.
void format_text(const QdbValue *source, char *buffer, size_t size)
{
    switch (source->type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        std::snprintf(buffer, size, "%-d", source->integer);
        break;
    case QDB_FLOAT:
        std::snprintf(buffer, size, "%-f", static_cast<double>(source->single));
        break;
    case QDB_DOUBLE:
        std::snprintf(buffer, size, "%-f", source->real);
        break;
    case QDB_DATE: {
        const QdbDate *d = static_cast<const QdbDate *>(source->pointer);
        std::snprintf(buffer, size, "%04d/%02d/%02d %02d:%02d:%02d", d->year + 1900, d->month + 1,
                      d->day, d->hour, d->minute, d->second);
        break;
    }
    default:
        buffer[0] = 0;
    }
}

// A number or date result of the conversion, without text; false for a failed date.
bool convert_scalar(const QdbValue *source, int target_type, QdbValue *out, QdbDate *date_room)
{
    out->type = target_type;
    out->length = qdb_memory_length(target_type);
    switch (target_type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        out->integer = is_integer_type(source->type) ? source->integer
                                                      : truncate_to_int(source_number(source, false));
        return true;
    case QDB_FLOAT:
        out->single = static_cast<float>(source_number(source, true));
        return true;
    case QDB_DOUBLE:
        out->real = source->type == QDB_FLOAT ? static_cast<double>(source->single) : source_number(source, true);
        return true;
    case QDB_DATE:
        if (source->type == QDB_DATE)
            *date_room = *static_cast<const QdbDate *>(source->pointer);
        else if (source->type == QDB_CHAR) {
            if (text_date(value_text(source), date_room) != 0)
                return false;
        } else
            seconds_date(number_of(source), date_room);
        out->pointer = date_room;
        return true;
    default:
        return false;
    }
}

} // namespace

bool qdb_value_is_null(const QdbValue *value)
{
    return !value || value->type == QDB_NULL || value->type == QDB_UNSET || value->type == QDB_NO_TYPE;
}

int qdb_memory_length(int type)
{
    switch (type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
    case QDB_FLOAT:
        return 4;
    case QDB_DOUBLE:
        return 8;
    case QDB_DATE:
        return QDB_MEM_DATE;
    default:
        return 0;
    }
}

void QdbHeldValue::hold(const QdbValue *source)
{
    value = *source;
    if (source->type == QDB_CHAR) {
        text = value_text(source);
        value.text = text.data();
    } else if (source->type == QDB_DATE && source->pointer) {
        date = *static_cast<const QdbDate *>(source->pointer);
        value.pointer = &date;
    }
}

int qdb_convert_value(const QdbValue *source, int target_type, QdbValue *out)
{
    if (qdb_value_is_null(source)) {
        *out = *source;
        return 0;
    }
    if (source->type == target_type) {
        *out = *source;
        return 0;
    }
    if (target_type == QDB_CHAR) {
        char *buffer = shared_text;
        size_t size = sizeof shared_text;
        if (source->type == QDB_DATE) {
            buffer = shared_date_texts[next_date_text];
            next_date_text = (next_date_text + 1) % 5;
            size = sizeof shared_date_texts[0];
        }
        format_text(source, buffer, size);
        out->type = QDB_CHAR;
        out->text = buffer;
        out->length = static_cast<int>(std::strlen(buffer));
        return 0;
    }
    QdbDate *date_room = &shared_dates[next_date];
    if (target_type == QDB_DATE)
        next_date = (next_date + 1) % 5;
    if (!convert_scalar(source, target_type, out, date_room)) {
        if (!qdb_error())
            qdb_set_internal(0);
        return -1;
    }
    return 0;
}

int qdb_convert_held(const QdbValue *source, int target_type, QdbHeldValue *out)
{
    if (qdb_value_is_null(source) || source->type == target_type) {
        out->hold(source);
        return 0;
    }
    if (target_type == QDB_CHAR) {
        char buffer[sizeof shared_text];
        format_text(source, buffer, sizeof buffer);
        QdbValue text{};
        text.type = QDB_CHAR;
        text.text = buffer;
        text.length = static_cast<int>(std::strlen(buffer));
        out->hold(&text);
        return 0;
    }
    QdbValue result{};
    QdbDate date{};
    if (!convert_scalar(source, target_type, &result, &date)) {
        if (!qdb_error())
            qdb_set_internal(0);
        return -1;
    }
    out->hold(&result);
    return 0;
}

int qdb_convert_into(const QdbValue *source, int target_type, void *buffer, int length)
{
    // A number of the target's own kind is its bytes: no conversion to make.
    const bool integers = (source->type == QDB_SMALLINT || source->type == QDB_INTEGER) &&
                          (target_type == QDB_SMALLINT || target_type == QDB_INTEGER);
    if (integers || (source->type == target_type && (target_type == QDB_DOUBLE || target_type == QDB_FLOAT))) {
        if (target_type == QDB_DOUBLE)
            std::memcpy(buffer, &source->real, sizeof source->real);
        else if (target_type == QDB_FLOAT)
            std::memcpy(buffer, &source->single, sizeof source->single);
        else
            std::memcpy(buffer, &source->integer, sizeof source->integer);
        return 0;
    }
    QdbHeldValue held;
    if (qdb_convert_held(source, target_type, &held) != 0)
        return -1;
    const QdbValue &v = held.value;
    switch (target_type) {
    case QDB_SMALLINT:
    case QDB_INTEGER:
        std::memcpy(buffer, &v.integer, sizeof v.integer);
        break;
    case QDB_FLOAT:
        std::memcpy(buffer, &v.single, sizeof v.single);
        break;
    case QDB_DOUBLE:
        std::memcpy(buffer, &v.real, sizeof v.real);
        break;
    case QDB_DATE:
        std::memcpy(buffer, &held.date, sizeof held.date);
        break;
    case QDB_CHAR: {
        size_t n = std::min(held.text.size(), static_cast<size_t>(length < 0 ? 0 : length));
        std::memcpy(buffer, held.text.data(), n);
        static_cast<char *>(buffer)[n] = 0;
        break;
    }
    default:
        break;
    }
    return 0;
}

int qdb_store_fetch_target(const QdbValue *value, QdbColumnEntry *target)
{
    bool null = qdb_value_is_null(value);
    if (target->indicator)
        *target->indicator = null ? QDB_IND_NULL : 0;
    if (!target->value || target->length <= 0)
        return 0;
    bool text = target->type == QDB_CHAR;
    size_t room = static_cast<size_t>(target->length) + (text ? 1 : 0);
    std::memset(target->value, 0, room);
    if (null)
        return 0;
    if (text)
        return qdb_convert_into(value, QDB_CHAR, target->value, target->length);
    // A number or date goes in whole only when the buffer holds it: a shorter buffer keeps its
    // zeros rather than have bytes written past its end.
    unsigned char whole[QDB_MEM_DATE];
    int size = target->type == QDB_DATE ? static_cast<int>(sizeof(QdbDate)) : qdb_memory_length(target->type);
    if (size == 0)
        return qdb_set_internal(0);
    if (qdb_convert_into(value, target->type, whole, size) != 0)
        return -1;
    if (target->length >= size)
        std::memcpy(target->value, whole, static_cast<size_t>(size));
    return 0;
}
