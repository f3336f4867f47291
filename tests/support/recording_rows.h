// A result set for the recording engine: described columns and rows that the engine delivers
// as a database engine does, through the requests of the fetch path (31 column count, 32
// describe, 35 fetch into the column buffers, 8 date values, 51 amount texts, 54 binary
// lengths, 62 and 63 positioning). Values are given as text and stored in the buffer by the
// column's type: 2 text, 3 a 4-byte int, 8 a double, 17 an amount (text), 18 a date
// "YYYY-MM-DD" (text), 20 bytes; std::nullopt is NULL.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/recording_engine.h"

namespace recording {

struct ResultColumn {
    std::string name;
    int type = 2;    // may carry DM_COL_MAY_BE_NULL
    int length = 20; // engine length (bytes of a number)
    int width = 20;  // display width
};

using Value = std::optional<std::string>;

struct ResultSet {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
    int next = 0;                // the next row request 35 delivers (0-based)
    bool end_by_flag = false;    // mark the end with the cursor's no-more-rows flag only
    bool positions = false;      // answer 62 and 63

    // Makes the engine answer the fetch requests from this set (kept by reference); without
    // with_fetch the test scripts request 35 itself, with fetch_answer() where rows come.
    void install(Engine &engine, bool with_fetch = true);
    Answer fetch_answer();
    // Rows "1".."n" of one text column.
    static ResultSet numbered(const std::string &column, int count, int width = 12);
};

} // namespace recording
