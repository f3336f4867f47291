// A writer of format-6 library images for the tests and the fuzz target. The runtime only reads
// format 6; these images are what the tools of earlier versions wrote: the indexed layout
// (versions 5.x and 6.01) and the directory layout (other 6.x and 7.x with a format word 0.x).
// Fields that damage tests need to set by hand can be given raw.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lib6_writer {

struct Member {
    std::string name;
    std::string content;
    int kind = -1; // -1: undetermined (the indexed layout stores 0xFFFF in record 30)
    // Directory layout: reservation and update stamps.
    std::string reserved_by, reserved_at, updated_by, updated_at;
    // Indexed layout: the raw size field and size high part; -1 takes them from the content.
    long size_field = -1;
    long size_high = -1;

    Member(std::string member_name, std::string member_content, int member_kind = -1)
        : name(std::move(member_name)), content(std::move(member_content)), kind(member_kind)
    {
    }
    Member &reserved(std::string by, std::string at)
    {
        reserved_by = std::move(by);
        reserved_at = std::move(at);
        return *this;
    }
    Member &updated(std::string by, std::string at)
    {
        updated_by = std::move(by);
        updated_at = std::move(at);
        return *this;
    }
    Member &raw_size(long field, long high)
    {
        size_field = field;
        size_high = high;
        return *this;
    }
};

inline void put16(std::string &out, unsigned long value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

inline void put32(std::string &out, unsigned long value)
{
    put16(out, (value >> 16) & 0xFFFF);
    put16(out, value & 0xFFFF);
}

inline std::string file_header(int version, int format = 0)
{
    std::string out = "KW";
    put16(out, 12);
    put16(out, 0);
    put16(out, static_cast<unsigned long>(version));
    out += '\x06'; // kind: library
    out += '\0';
    put16(out, static_cast<unsigned long>(format));
    return out;
}

inline std::string short_record(int type, int subtype, const std::string &payload, unsigned count = 0)
{
    std::string out;
    out += static_cast<char>(type);
    out += static_cast<char>(subtype);
    put16(out, payload.size() + 6);
    put16(out, count);
    return out + payload;
}

inline std::string long_record(int type, int subtype, const std::string &payload, unsigned count = 0)
{
    std::string out;
    out += static_cast<char>(type);
    out += static_cast<char>(subtype);
    put16(out, 0);
    put16(out, count);
    put32(out, payload.size() + 12);
    put16(out, 0);
    return out + payload;
}

inline std::string end_record() { return short_record(255, 0, ""); }

// The indexed layout: name pool, index, data area, record 30 (version 6.01 only), end record.
inline std::string indexed(int version, const std::vector<Member> &members)
{
    const bool with_kinds = version == 0x0601;
    std::string pool, index, data, kinds;
    for (const Member &member : members) {
        const long size = static_cast<long>(member.content.size());
        put16(index, pool.size());
        put32(index, data.size());
        const long low = member.size_field >= 0 ? member.size_field : (size & 0xFFFF);
        // The high part that makes the signed low part add up to the size.
        const long signed_low = low >= 0x8000 ? low - 0x10000 : low;
        const long high = member.size_high >= 0 ? member.size_high : (size - signed_low) / 65536;
        put16(index, static_cast<unsigned long>(low));
        put16(kinds, member.kind < 0 ? 0xFFFF : static_cast<unsigned long>(member.kind));
        put16(kinds, static_cast<unsigned long>(high));
        pool += member.name;
        pool += '\0';
        data += member.content;
    }
    std::string out = file_header(version) + short_record(10, 0, pool) +
                      short_record(11, 0, index, static_cast<unsigned>(members.size())) + long_record(20, 0, data);
    if (with_kinds)
        out += short_record(30, 0, kinds, static_cast<unsigned>(members.size()));
    return out + end_record();
}

inline std::string padded(const std::string &text, size_t width)
{
    std::string out = text.substr(0, width);
    out.resize(width, '\0');
    return out;
}

// A directory entry (record 40) and its content record (41, subtype = the kind).
inline std::string entry(const Member &member, int subtype = 0)
{
    const std::string payload = padded(member.reserved_by, 9) + padded(member.reserved_at, 16) +
                                padded(member.updated_by, 9) + padded(member.updated_at, 16) + member.name;
    return short_record(40, subtype, payload) + long_record(41, member.kind < 0 ? 0 : member.kind, member.content);
}

// Space that holds no member: a record 40 of subtype 1 and its record 41.
inline std::string unused_space(size_t bytes) { return entry(Member{"unused", std::string(bytes, 'x')}, 1); }

inline std::string cm_record(const std::string &text, int subtype = 0) { return long_record(42, subtype, text); }

// The directory layout: the file header, then the records given, then the end record.
inline std::string directory(int version, const std::vector<std::string> &records, int format = 0)
{
    std::string out = file_header(version, format);
    for (const std::string &record : records)
        out += record;
    return out + end_record();
}

inline std::string directory(int version, const std::vector<Member> &members)
{
    std::vector<std::string> records;
    for (const Member &member : members)
        records.push_back(entry(member));
    return directory(version, records);
}

} // namespace lib6_writer
