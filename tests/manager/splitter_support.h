// Splitter records of a screen file for the splitter tests: the edit run of a frame or pane and
// one record of type 41 (subtype 2 a frame of a rows by b columns, 1 a pane at row a, column b).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "property/handlers/pr_splitter.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_kfile.h"

namespace splitter_test {

// The edit run of a name (edit 1) and, when given, a content edit (116, kind as subkey).
inline std::vector<unsigned char> edits(const char *name, int content_kind = -1, const char *content = nullptr)
{
    SplitPane scratch{{SM_OBJ_SPLIT_PANE, nullptr, nullptr}, nullptr, nullptr};
    if (name)
        edit_set_str(&scratch, 1, name);
    if (content)
        edit_set_sub(&scratch, 116, content_kind, content, 0);
    const unsigned char *run = edit_list_data(scratch.head.ext);
    std::vector<unsigned char> bytes(run, run + edit_run_length(run));
    ext_free_chain(&scratch.head.ext);
    return bytes;
}

inline void put_record(KFILE *file, int subtype, int a, int b, const std::vector<unsigned char> &run)
{
    BinRecordHeader header{};
    header.type = 41;
    header.subtype = subtype;
    header.short_form = 1;
    header.length = KW_SHORT_HEADER;
    ASSERT_EQ(kw_bin_begin_record(file, &header), 0);
    const unsigned char place[2] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b)};
    kw_write(file, place, 2);
    kw_write(file, run.data(), static_cast<long>(run.size()));
    ASSERT_EQ(kw_bin_end_record(file, &header), 0);
}

} // namespace splitter_test
