// Tags: a transaction-manager property value is one record of its object's edit list, key "<"
// with the property code as subkey and the text with its terminator as data. A property's tags
// lie together in list order: they are its items 1, 2, 3, ...
#include "tm/props/tm_props.h"

#include <cstring>
#include <vector>

#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"

namespace {

// Builds the list anew with the records given and puts it in place of the old one.
int replace_run(void *object, const std::vector<unsigned char> &run)
{
    return edit_list_attach(object, run.data(), static_cast<long>(run.size())) == EDIT_OK ? 0 : -1;
}

std::vector<unsigned char> tag_record(int code, const char *text)
{
    std::size_t length = std::strlen(text);
    std::vector<unsigned char> record;
    record.push_back(static_cast<unsigned char>(length + 4));
    record.push_back(TM_TAG_KEY);
    record.push_back(static_cast<unsigned char>(code));
    record.insert(record.end(), text, text + length + 1);
    return record;
}

bool is_tag(const unsigned char *record, int code)
{
    return record[1] == TM_TAG_KEY && record[0] >= 3 && (code < 0 || record[2] == code);
}

} // namespace

const char *tm_tag_get(ExtRecord *chain, int code, int n)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(chain, TM_TAG_KEY, code, n + 1, &length);
    if (!data || length < 1 || data[length - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char *>(data);
}

int tm_tag_count(ExtRecord *chain, int code) { return edit_count(chain, TM_TAG_KEY, code); }

int tm_tag_add(void *object, int code, const char *text)
{
    if (!object || !text || !*text || std::strlen(text) > TM_TAG_TEXT_MAX)
        return -1;
    const unsigned char *run = edit_list_data(obj_chain(object));
    long length = edit_run_length(run) - 1;
    // Insert after the last tag of the code, else after the last tag, else at the end.
    long after_code = -1, after_any = -1;
    int count = 0;
    for (long at = 0; at < length && run[at]; at += run[at]) {
        if (is_tag(run + at, code)) {
            after_code = at + run[at];
            count++;
        } else if (is_tag(run + at, -1)) {
            after_any = at + run[at];
        }
    }
    long place = after_code >= 0 ? after_code : after_any >= 0 ? after_any : length;
    std::vector<unsigned char> out(run, run + place);
    std::vector<unsigned char> record = tag_record(code, text);
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), run + place, run + length);
    out.push_back(0);
    return replace_run(object, out) == 0 ? count : -1;
}

int tm_tag_set(void *object, int code, const char *text, int n)
{
    if (!object || n < 0)
        return -1;
    if (!text)
        text = "";
    if (std::strlen(text) > TM_TAG_TEXT_MAX)
        return -1;
    const unsigned char *run = edit_list_data(obj_chain(object));
    long length = edit_run_length(run) - 1;
    int seen = 0;
    for (long at = 0; at < length && run[at]; at += run[at]) {
        if (!is_tag(run + at, code) || seen++ != n)
            continue;
        const char *old = reinterpret_cast<const char *>(run + at + 3);
        if (run[at + run[at] - 1] == 0 && std::strcmp(old, text) == 0)
            return 0;
        std::vector<unsigned char> out(run, run + at);
        if (*text) {
            std::vector<unsigned char> record = tag_record(code, text);
            out.insert(out.end(), record.begin(), record.end());
        }
        out.insert(out.end(), run + at + run[at], run + length);
        out.push_back(0);
        return replace_run(object, out);
    }
    if (n > 0)
        return -1;
    if (!*text)
        return 0;
    return tm_tag_add(object, code, text) >= 0 ? 0 : -1;
}

bool tm_yes(const char *text) { return text && (text[0] == 'Y' || text[0] == 'y'); }
