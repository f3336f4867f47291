/* On-disk value encoding (see qdb_value.h).
 *
 * The 10-byte real is sign, 16-bit biased exponent (bias 32768) and a 63-bit fraction after an
 * implied leading 1, big-endian; it holds every finite double exactly. Dates keep the year as
 * a signed 2-byte field, so comparisons decode the fields rather than compare bytes (a year
 * before 1900 would otherwise sort after every later one). */
#include "qdb/store/qdb_value.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qdb/qdb_error.h"

namespace {

// Shared by the qdb_encode_ functions: a result points here and holds only until the next such
// call, so copy the bytes before encoding a second value. The longest form, the 10-byte real,
// fits.
unsigned char scratch[16];

// Compares instead of subtracting, so two integers far apart cannot overflow and flip the sign.
template <typename T> int sign_of(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

int compare_int16(const unsigned char *a, const unsigned char *b, int)
{
    return sign_of(qdb_decode_int16(a), qdb_decode_int16(b));
}
int compare_int32(const unsigned char *a, const unsigned char *b, int)
{
    return sign_of(qdb_decode_int32(a), qdb_decode_int32(b));
}
// Both sides are narrowed to float first, so stored reals that differ only beyond float precision
// compare equal.
int compare_float(const unsigned char *a, const unsigned char *b, int)
{
    return sign_of(qdb_decode_float(a), qdb_decode_float(b));
}
int compare_double(const unsigned char *a, const unsigned char *b, int)
{
    return sign_of(qdb_decode_real(a), qdb_decode_real(b));
}
int compare_date(const unsigned char *a, const unsigned char *b, int)
{
    int c = sign_of(qdb_decode_int16(a), qdb_decode_int16(b));
    // The bytes after the year run from month down to second, so the first difference decides.
    for (int i = 2; c == 0 && i < 7; ++i)
        c = sign_of(a[i], b[i]);
    return c;
}
int compare_char(const unsigned char *a, const unsigned char *b, int width)
{
    // Bytes compare unsigned, so those from 0x80 up sort after ASCII. A shorter text sorts before
    // a longer one it begins, because its terminator is the smaller byte; width bounds a text that
    // fills its field without one.
    for (int i = 0; i < width; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        // Both sides end here, so whatever follows the terminator in the field has no say.
        if (a[i] == 0)
            break;
    }
    return 0;
}

} // namespace

extern "C" {

void qdb_put_int16(unsigned char *out, int value)
{
    // Sign and magnitude, not two's complement: -300 has magnitude 0x012C and is stored as 81 2C.
    // Negating as unsigned keeps the most negative int from overflowing. The mask keeps 15 bits,
    // so values beyond 32767 either way lose their upper bits; the checked form refuses them
    // instead.
    unsigned magnitude = (value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value)) & 0x7FFFu;
    out[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | (magnitude >> 8));
    out[1] = static_cast<unsigned char>(magnitude & 0xFF);
}

int qdb_put_int16_checked(unsigned char *out, int value)
{
    // -32768 has no sign-magnitude form: it would read back as 0.
    if (value < -32767 || value > 32767) {
        // On refusal the error is set and out is left untouched.
        qdb_set_error(QDB_ERANGE);
        return -1;
    }
    qdb_put_int16(out, value);
    return 0;
}

void qdb_put_int32(unsigned char *out, long value)
{
    unsigned long magnitude =
        (value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value)) & 0x7FFFFFFFul;
    out[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | (magnitude >> 24));
    out[1] = static_cast<unsigned char>((magnitude >> 16) & 0xFF);
    out[2] = static_cast<unsigned char>((magnitude >> 8) & 0xFF);
    out[3] = static_cast<unsigned char>(magnitude & 0xFF);
}

void qdb_put_real(unsigned char *out, double value)
{
    // Clearing first gives zero, negative zero, infinities and NaN the same ten zero bytes, which
    // read back as 0.
    std::memset(out, 0, 10);
    if (value == 0 || !std::isfinite(value))
        return;
    // A normal double is written from its bits: its 53 bits are the mantissa bytes the loop
    // below finds (each step by 256 is exact), its exponent the biased one.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7FFu;
    // Non-finite values are already gone, so only subnormals, whose exponent field is 0, fall
    // through to the loop.
    if (exponent >= 1 && exponent <= 2046) {
        // For 1.0 the field is 1023 and frexp gives 0.5 with exponent 1: 1023 + 31746 = 32769 = 1
        // + 32768.
        const unsigned biased = exponent + 31746; // frexp's exponent + 32768
        // The leading 1 goes to bit 63 with the 52 fraction bits right below it, leaving the low
        // 11 bits zero.
        const uint64_t mantissa = (uint64_t{1} << 63) | ((bits & ((uint64_t{1} << 52) - 1)) << 11);
        // The biased exponent straddles three bytes: seven bits here, eight in the next, and the
        // last in the top bit of out[2], where the implied leading 1 would stand. 1.0, with 32769,
        // becomes 40 00 80 and seven zero bytes.
        out[0] = static_cast<unsigned char>(((bits >> 56) & 0x80) | ((biased >> 9) & 0x7F));
        out[1] = static_cast<unsigned char>((biased >> 1) & 0xFF);
        out[2] = static_cast<unsigned char>(((biased & 1) << 7) | ((mantissa >> 56) & 0x7F));
        for (int i = 1; i < 8; ++i)
            out[2 + i] = static_cast<unsigned char>(mantissa >> (56 - 8 * i));
        return;
    }
    int e = 0;
    // A subnormal has no implied 1 in its bits; frexp scales it to at least 0.5 and below 1, so
    // the first mantissa byte has its top bit set and that bit can be dropped below.
    double m = std::frexp(std::fabs(value), &e);
    unsigned biased = static_cast<unsigned>(e + 32768) & 0xFFFFu;
    unsigned char mantissa[8];
    // Each pass moves the next eight bits above the point, stores them and keeps the remainder.
    for (int i = 0; i < 8; ++i) {
        m *= 256;
        double whole = std::floor(m);
        if (whole > 255)
            whole = 255;
        mantissa[i] = static_cast<unsigned char>(whole);
        m -= whole;
    }
    out[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | ((biased >> 9) & 0x7F));
    out[1] = static_cast<unsigned char>((biased >> 1) & 0xFF);
    out[2] = static_cast<unsigned char>(((biased & 1) << 7) | (mantissa[0] & 0x7F));
    std::memcpy(out + 3, mantissa + 1, 7);
}

void qdb_put_date(unsigned char *out, const QdbDate *date)
{
    qdb_put_int16(out, date->year);
    // The month is stored one higher than in QdbDate, so month 0 becomes 1; qdb_decode_date takes
    // the 1 off again.
    out[2] = static_cast<unsigned char>(date->month + 1);
    out[3] = static_cast<unsigned char>(date->day);
    out[4] = static_cast<unsigned char>(date->hour);
    out[5] = static_cast<unsigned char>(date->minute);
    out[6] = static_cast<unsigned char>(date->second);
}

const unsigned char *qdb_encode_int16(int value)
{
    qdb_put_int16(scratch, value);
    return scratch;
}
const unsigned char *qdb_encode_int16_checked(int value)
{
    // Null means out of range, and scratch still holds the previous encoding.
    return qdb_put_int16_checked(scratch, value) == 0 ? scratch : nullptr;
}
const unsigned char *qdb_encode_int32(long value)
{
    qdb_put_int32(scratch, value);
    return scratch;
}
const unsigned char *qdb_encode_real(double value)
{
    qdb_put_real(scratch, value);
    return scratch;
}
// Widening to double is exact, so a float shares the 10-byte form and qdb_decode_float gets the
// same value back.
const unsigned char *qdb_encode_float(float value) { return qdb_encode_real(static_cast<double>(value)); }
const unsigned char *qdb_encode_date(const QdbDate *date)
{
    qdb_put_date(scratch, date);
    return scratch;
}

int qdb_decode_int16(const unsigned char *bytes)
{
    // 81 2C gives 1 * 256 + 44 = 300, then the sign bit makes it -300.
    int magnitude = ((bytes[0] & 0x7F) << 8) | bytes[1];
    return (bytes[0] & 0x80) ? -magnitude : magnitude;
}

long qdb_decode_int32(const unsigned char *bytes)
{
    long magnitude = (static_cast<long>(bytes[0] & 0x7F) << 24) | (static_cast<long>(bytes[1]) << 16) |
                     (static_cast<long>(bytes[2]) << 8) | bytes[3];
    return (bytes[0] & 0x80) ? -magnitude : magnitude;
}

double qdb_decode_real(const unsigned char *bytes)
{
    // A value with no more than a double's 53 bits, in a double's normal range (every value
    // stored from a double), is built from its bits: the same value the sums below reach.
    int exponent = (bytes[0] & 0x7F) * 512 + bytes[1] * 2 + (bytes[2] >> 7) - 31746;
    // The low three bits of byte 8 and all of byte 9 are the 11 bits a double cannot hold. Ten
    // zero bytes give exponent -31746 and so go on to the zero test.
    if ((bytes[8] & 7) == 0 && bytes[9] == 0 && exponent >= 1 && exponent <= 2046) {
        // The fraction closes up against the double's exponent: byte 2 gives bits 51 to 45, and
        // the upper five bits of byte 8 end at bit 0.
        uint64_t bits = (uint64_t{bytes[0] & 0x80u} << 56) | (static_cast<uint64_t>(exponent) << 52) |
                        (uint64_t{bytes[2] & 0x7Fu} << 45) | (uint64_t{bytes[3]} << 37) |
                        (uint64_t{bytes[4]} << 29) | (uint64_t{bytes[5]} << 21) | (uint64_t{bytes[6]} << 13) |
                        (uint64_t{bytes[7]} << 5) | (uint64_t{bytes[8]} >> 3);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static const unsigned char zero[10] = {};
    if (std::memcmp(bytes, zero, 10) == 0)
        return 0;
    double acc = 0;
    // Folds in the bytes from the least significant up, so small parts are summed before large
    // ones.
    for (int i = 9; i >= 3; --i)
        acc = (bytes[i] + acc) / 256;
    // Puts back the leading 1 whose place the exponent's last bit took.
    double m = ((bytes[2] | 0x80) + acc) / 256;
    int biased = (bytes[0] & 0x7F) * 512 + bytes[1] * 2 + (bytes[2] >> 7);
    // Stored subnormals are restored here; an exponent beyond a double's range ends as infinity or
    // zero.
    double value = std::ldexp(m, biased - 32768);
    return (bytes[0] & 0x80) ? -value : value;
}

float qdb_decode_float(const unsigned char *bytes) { return static_cast<float>(qdb_decode_real(bytes)); }

void qdb_decode_date(QdbDate *date, const unsigned char *bytes)
{
    date->year = qdb_decode_int16(bytes);
    date->month = bytes[2] - 1;
    date->day = bytes[3];
    date->hour = bytes[4];
    date->minute = bytes[5];
    date->second = bytes[6];
}

int qdb_write_int16(int value, KFILE *stream)
{
    // A local buffer, so writing to a stream leaves an earlier qdb_encode_ result in scratch
    // intact.
    unsigned char b[2];
    qdb_put_int16(b, value);
    return kw_write(stream, b, 2) == 2 ? 0 : -1;
}
int qdb_write_int16_checked(int value, KFILE *stream)
{
    unsigned char b[2];
    // The range test comes before the write, so a refused value puts nothing in the stream.
    if (qdb_put_int16_checked(b, value) != 0)
        return -1;
    return kw_write(stream, b, 2) == 2 ? 0 : -1;
}
int qdb_write_int32(long value, KFILE *stream)
{
    unsigned char b[4];
    qdb_put_int32(b, value);
    return kw_write(stream, b, 4) == 4 ? 0 : -1;
}
int qdb_read_int16(KFILE *stream)
{
    unsigned char b[2];
    // A short read gives 0, just as a stored 0 does, so the result alone does not tell them apart.
    return kw_read(stream, b, 2) == 2 ? qdb_decode_int16(b) : 0;
}
long qdb_read_int32(KFILE *stream)
{
    unsigned char b[4];
    return kw_read(stream, b, 4) == 4 ? qdb_decode_int32(b) : 0;
}

int qdb_write_real(double value, KFILE *stream)
{
    unsigned char b[QDB_WIDTH_DOUBLE];
    qdb_put_real(b, value);
    return kw_write(stream, b, sizeof b) == sizeof b ? 0 : -1;
}
int qdb_write_date(const QdbDate *date, KFILE *stream)
{
    unsigned char b[QDB_WIDTH_DATE];
    qdb_put_date(b, date);
    return kw_write(stream, b, sizeof b) == sizeof b ? 0 : -1;
}
double qdb_read_real(KFILE *stream)
{
    unsigned char b[QDB_WIDTH_DOUBLE];
    return kw_read(stream, b, sizeof b) == sizeof b ? qdb_decode_real(b) : 0.0;
}
int qdb_read_date(QdbDate *date, KFILE *stream)
{
    unsigned char b[QDB_WIDTH_DATE];
    // A short read clears the whole date, so the caller gets no half-filled one, and is reported
    // by -1.
    if (kw_read(stream, b, sizeof b) != sizeof b) {
        *date = QdbDate{};
        return -1;
    }
    qdb_decode_date(date, b);
    return 0;
}

// An unknown code gives null, so test the result before calling it. Only compare_char uses the
// width argument; the others take it to share one signature.
QdbComparator qdb_comparator_for_type(int code)
{
    switch (code) {
    case QDB_SMALLINT: return compare_int16;
    case QDB_INTEGER: return compare_int32;
    case QDB_FLOAT: return compare_float;
    case QDB_DOUBLE: return compare_double;
    case QDB_DATE: return compare_date;
    case QDB_CHAR: return compare_char;
    default: return nullptr;
    }
}

// Only QDB_CHAR takes its width from length. Unknown codes give 0. A new type needs a case both
// here and in qdb_comparator_for_type.
int qdb_stored_width(int code, int length)
{
    switch (code) {
    case QDB_SMALLINT: return QDB_WIDTH_SMALLINT;
    case QDB_INTEGER: return QDB_WIDTH_INTEGER;
    case QDB_FLOAT: return QDB_WIDTH_FLOAT;
    case QDB_DOUBLE: return QDB_WIDTH_DOUBLE;
    case QDB_DATE: return QDB_WIDTH_DATE;
    case QDB_CHAR: return length;
    default: return 0;
    }
}

} // extern "C"
