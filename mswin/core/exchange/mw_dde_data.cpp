// DDE data blocks, topic names, the splitting of received data and the saved links. The server
// (mw_dde_server_win32.cpp) and the client (mw_dde_client_win32.cpp) hand these the bytes that
// DDEML gives or takes.
#include "mswin/core/exchange/mw_dde_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mswin/core/exchange/mw_clip_text.h"
#include "vnt/sm_memory.h"

namespace {

int dde_fold(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int dde_compare_nocase(const char *a, const char *b)
{
    for (;; a++, b++) {
        const int x = dde_fold(static_cast<unsigned char>(*a));
        const int y = dde_fold(static_cast<unsigned char>(*b));
        if (x != y || !x)
            return x - y;
    }
}

void put_word(unsigned char *at, unsigned value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Reads each occurrence into one buffer of the field's length, calling take with its text.
template <typename Take>
int dde_read_occurrences(int32_t n, int32_t length, MwDdeOccReader reader, void *context, Take take)
{
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    for (int32_t i = 1; i <= n; i++) {
        buffer[0] = '\0';
        if (reader(context, i, buffer.data(), buffer.size()) < 0)
            return MW_DDE_BLOCK_READ;
        buffer.back() = '\0';
        if (!take(buffer.data(), std::strlen(buffer.data())))
            return MW_DDE_BLOCK_TOO_BIG;
    }
    return 0;
}

} // namespace

int mw_dde_text_block(int32_t n, int32_t length, MwDdeOccReader reader, void *context, char **out,
                      size_t *size)
{
    *out = nullptr;
    *size = 0;
    if (n <= 0 || length <= 0 || !reader)
        return MW_DDE_BLOCK_READ;
    // The format's size was once a 16-bit word: anything that could pass it answers no data
    // rather than a wrapped, short block.
    const uint64_t most = static_cast<uint64_t>(n) * (static_cast<uint64_t>(length) + 2) + 1;
    if (most > MW_DDE_TEXT_LIMIT)
        return MW_DDE_BLOCK_TOO_BIG;
    std::string text;
    const int rc = dde_read_occurrences(n, length, reader, context, [&](const char *s, size_t k) {
        text.append(s, k);
        text += "\r\n";
        return true;
    });
    if (rc != 0)
        return rc;
    char *block = static_cast<char *>(sm_fmalloc(text.size() + 1));
    if (!block)
        return MW_DDE_BLOCK_MEMORY;
    std::memcpy(block, text.c_str(), text.size() + 1);
    *out = block;
    *size = text.size() + 1;
    return 0;
}

int mw_dde_xltable_block(int32_t n, int32_t length, MwDdeOccReader reader, void *context,
                         unsigned char **out, size_t *size)
{
    *out = nullptr;
    *size = 0;
    if (n <= 0 || length <= 0 || !reader || n > 0xFFFF)
        return n > 0xFFFF ? MW_DDE_BLOCK_TOO_BIG : MW_DDE_BLOCK_READ;
    std::string strings;
    const int rc = dde_read_occurrences(n, length, reader, context, [&](const char *s, size_t k) {
        // A length byte: longer strings are cut at 255 rather than wrapped.
        const size_t kept = std::min<size_t>(k, MW_XLT_STRING_MAX);
        if (strings.size() + 1 + kept > 0xFFFF)
            return false;
        strings += static_cast<char>(kept);
        strings.append(s, kept);
        return true;
    });
    if (rc != 0)
        return rc;
    const size_t total = 12 + strings.size();
    auto *block = static_cast<unsigned char *>(sm_fmalloc(total));
    if (!block)
        return MW_DDE_BLOCK_MEMORY;
    put_word(block, MW_XLT_TABLE);
    put_word(block + 2, 4);
    put_word(block + 4, static_cast<unsigned>(n));
    put_word(block + 6, 1);
    put_word(block + 8, MW_XLT_STRING);
    put_word(block + 10, static_cast<unsigned>(strings.size()));
    std::memcpy(block + 12, strings.data(), strings.size());
    *out = block;
    *size = total;
    return 0;
}

int mw_dde_topic_prefix(const char *topic)
{
    if (!topic || topic[0] != '&')
        return 0;
    return topic[1] == '&' ? 2 : 1;
}

int mw_dde_topic_name_ok(const char *name)
{
    if (!name || !*name)
        return 0;
    if (std::strpbrk(name, "\\/:"))
        return 0;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

int mw_dde_topic_matches(const char *screen_name, const char *topic_name)
{
    if (!screen_name || !topic_name)
        return 0;
    return dde_compare_nocase(mw_clip_base_name(screen_name), topic_name) == 0;
}

int32_t mw_dde_split_data(const char *data, size_t size, int32_t max_occurrence, MwDdePut put,
                          void *context)
{
    if (!data || size == 0 || max_occurrence < 1 || !put)
        return 0;
    // The data ends at its first NUL; data without one is taken whole.
    const void *nul = std::memchr(data, '\0', size);
    const size_t end = nul ? static_cast<const char *>(nul) - data : size;
    auto is_separator = [](char c) { return c == '\t' || c == '\r' || c == '\n'; };
    size_t at = 0;
    int32_t occurrence = 1;
    std::string piece;
    for (;;) {
        const size_t start = at;
        while (at < end && !is_separator(data[at]))
            at++;
        piece.assign(data + start, at - start);
        put(context, occurrence, piece.c_str());
        if (at >= end || occurrence >= max_occurrence)
            return occurrence;
        occurrence++;
        // One separator: CR LF together, else one character.
        if (data[at] == '\r' && at + 1 < end && data[at + 1] == '\n')
            at += 2;
        else
            at++;
    }
}

void mw_dde_notice_text(char *out, size_t capacity, const char *screen_name, const char *field)
{
    if (!out || capacity == 0)
        return;
    char text[MW_DDE_NOTICE_MAX + 1];
    std::snprintf(text, sizeof text, "New data available for %s on %s", mw_clip_base_name(screen_name),
                  field ? field : "");
    std::snprintf(out, capacity, "%s", text);
}

int mw_dde_saved_key(char *out, size_t capacity, const char *screen_name, const char *field)
{
    const char *base = mw_clip_base_name(screen_name);
    if (!field || !*base || !*field || !mw_link_name_safe(base) || !mw_link_name_safe(field))
        return -1;
    const int n = std::snprintf(out, capacity, "%s%c%s", base, '!', field);
    return (n < 0 || static_cast<size_t>(n) >= capacity || n > MW_DDE_SAVED_MAX) ? -1 : n;
}

int mw_dde_saved_value(char *out, size_t capacity, const char *application, const char *topic,
                       const char *item)
{
    if (!application || !topic || !item || !mw_link_name_safe(application) ||
        !mw_link_name_safe(topic) || !mw_link_name_safe(item))
        return -1;
    const int n = std::snprintf(out, capacity, "%s%c%s%c%s", application, '|', topic, '!', item);
    return (n < 0 || static_cast<size_t>(n) >= capacity || n > MW_DDE_SAVED_MAX) ? -1 : n;
}

int mw_dde_saved_value_parse(const char *value, MwLinkNames *names)
{
    if (!value || !names)
        return -1;
    const char *bar = std::strchr(value, '|');
    if (!bar)
        return -1;
    const char *bang = std::strchr(bar + 1, '!');
    if (!bang)
        return -1;
    const std::string application(value, bar);
    const std::string topic(bar + 1, bang);
    const std::string item(bang + 1);
    if (application.empty() || item.empty() || application.size() >= MW_LINK_APP_MAX ||
        topic.size() >= MW_LINK_TOPIC_MAX || item.size() >= MW_LINK_ITEM_MAX)
        return -1;
    if (!mw_link_name_safe(application.c_str()) || !mw_link_name_safe(topic.c_str()) ||
        !mw_link_name_safe(item.c_str()))
        return -1;
    std::memcpy(names->application, application.c_str(), application.size() + 1);
    std::memcpy(names->topic, topic.c_str(), topic.size() + 1);
    std::memcpy(names->item, item.c_str(), item.size() + 1);
    return 0;
}

struct MwDdeSavedLinks {
    std::vector<std::pair<std::string, std::string>> entries; // sorted by key, case aside
};

namespace {

auto saved_lower_bound(const MwDdeSavedLinks *links, const char *key)
{
    return std::lower_bound(links->entries.begin(), links->entries.end(), key,
                            [](const std::pair<std::string, std::string> &e, const char *k) {
                                return dde_compare_nocase(e.first.c_str(), k) < 0;
                            });
}

} // namespace

MwDdeSavedLinks *mw_dde_saved_links_new(void) { return new (std::nothrow) MwDdeSavedLinks; }

void mw_dde_saved_links_free(MwDdeSavedLinks *links) { delete links; }

int mw_dde_saved_links_put(MwDdeSavedLinks *links, const char *key, const char *value)
{
    if (!links || !key || !value)
        return -1;
    MwLinkNames names;
    const char *bang = std::strchr(key, '!');
    if (std::strlen(key) > MW_DDE_SAVED_MAX || std::strlen(value) > MW_DDE_SAVED_MAX || !bang ||
        bang == key || !bang[1] || std::strpbrk(key, "\r\n[]=|") || std::strchr(bang + 1, '!') ||
        mw_dde_saved_value_parse(value, &names) != 0)
        return -1;
    auto at = const_cast<MwDdeSavedLinks *>(links)->entries.begin() +
              (saved_lower_bound(links, key) - links->entries.begin());
    if (at != links->entries.end() && dde_compare_nocase(at->first.c_str(), key) == 0)
        at->second = value;
    else
        links->entries.insert(at, {key, value});
    return 0;
}

const char *mw_dde_saved_links_find(const MwDdeSavedLinks *links, const char *key)
{
    if (!links || !key)
        return nullptr;
    auto at = saved_lower_bound(links, key);
    if (at == links->entries.end() || dde_compare_nocase(at->first.c_str(), key) != 0)
        return nullptr;
    return at->second.c_str();
}

int32_t mw_dde_saved_links_count(const MwDdeSavedLinks *links)
{
    return links ? static_cast<int32_t>(links->entries.size()) : 0;
}
