// Fuzz target for report request texts: the splitter and the parser.
//
// The input is a request text (the runtime reads it from scripts, menus and data). It is split
// with each way the runtime splits (a run, rwrun with RWOPTIONS and its one operand, a subreport,
// a parameter list) and every split is parsed. Neither reads outside the text; parsing answers
// 0, 1 or 2; a parsed request holds the texts it names and frees cleanly, and no output is opened.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "report/run/rw_run.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sm_set_msg_hook([](const char *, int) { return 1; });
    rw_drv_register_all();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const int ways[] = {RW_SPLIT_REQUEST, RW_SPLIT_REQUEST | RW_SPLIT_OPTIONS | RW_SPLIT_ONE, RW_SPLIT_NESTED,
                        RW_SPLIT_PLAIN | RW_SPLIT_COMMAS};
    for (const int flags : ways) {
        std::vector<std::string> words;
        require(rw_args_split(text.c_str(), flags, words) == 0);
        RwRunRequest request{};
        rw_request_free(&request);
        const int result = rw_args_parse(words, &request, flags == RW_SPLIT_NESTED);
        require(result >= 0 && result <= 2);
        if (result == 0) {
            require(request.request != nullptr && request.output_options && request.layout_options);
            require(request.overwrite != 1 || request.append != 1);
        }
        rw_request_free(&request);
    }
    require(rw_handle_list_length(RW_HANDLE_DEVICE) == 0);
    rw_error_reset();
    return 0;
}
