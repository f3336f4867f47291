// Fuzz target for the regular-expression compiler, the translation back to text, the matcher
// and the wildcard match.
//
// Input: a pattern, a NUL byte, then a text. Every pattern must either compile into at most
// 253 bytes that read back as a well-formed form, whose text compiles to the very same bytes,
// or answer an error code 1-13 with a position inside the pattern. The raw input is also fed
// to the readers as a compiled form, as a damaged screen file would, and must be refused or
// read without passing its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "vnt/sm_regex.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\0');
    std::string pattern = input.substr(0, split);
    std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);
    text = text.c_str(); // up to the next NUL

    // Exactly the documented output area, on the heap, so any write past it is caught.
    auto area = std::make_unique<unsigned char[]>(SM_RE_MAX);
    int length = -1, position = -1;
    int code = sm_re_compile(pattern.c_str(), area.get(), &length, &position);
    if (code != 0) {
        require(code >= 1 && code <= 13);
        require(position >= 0 && static_cast<size_t>(position) <= pattern.size());
    } else {
        require(length >= 1 && length <= SM_RE_MAX);
        require(area[length - 1] == RE_END);
        require(sm_re_check(area.get(), length) == length);

        char written[SM_RE_TEXT_SIZE];
        int written_length = sm_re_to_text(area.get(), length, written, sizeof written);
        require(written_length >= 0);
        auto again = std::make_unique<unsigned char[]>(SM_RE_MAX);
        int again_length = -1, again_position = -1;
        require(sm_re_compile(written, again.get(), &again_length, &again_position) == 0);
        require(again_length == length && std::memcmp(again.get(), area.get(), length) == 0);

        for (int whole = 0; whole <= 1; whole++) {
            int stop = -1;
            int result = sm_re_match(area.get(), length, text.c_str(), &stop, whole);
            require(result >= 0 && result <= 3);
            require(stop >= 0 && static_cast<size_t>(stop) <= text.size() + 1);
        }
    }

    // The raw bytes as a compiled form: a copy of exactly their size.
    int raw_length = static_cast<int>(size < SM_RE_MAX ? size : SM_RE_MAX);
    auto raw = std::make_unique<unsigned char[]>(raw_length > 0 ? raw_length : 1);
    std::memcpy(raw.get(), data, raw_length);
    char raw_text[SM_RE_TEXT_SIZE];
    sm_re_to_text(raw.get(), raw_length, raw_text, sizeof raw_text);
    int stop = 0;
    sm_re_match(raw.get(), raw_length, "some field text", &stop, 1);

    sm_wild_match(text.c_str(), pattern.c_str());
    return 0;
}
