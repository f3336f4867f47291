// The report writer's own message table. The texts are the writer's and are not looked up in
// the message files: a report's error reads the same whichever message files the application
// loads. Row 999 serves every index the table lacks.
#include "report/errors/rw_errors.h"

#include <cstdio>

namespace {

struct MessageRow {
    int index;
    const char *text;
};

// Row 999 must stay last: the search stops there for every index, so a row added after it would
// never be found. Other rows may stand in any order as long as no index appears twice, since the
// first match wins.
const MessageRow kMessages[] = {
    {1, "Insufficient memory available."},
    {3, "No output file, SPOOL device capability, or output PROCEDURE given."},
    {4, "Cannot open binary file for input."},
    {5, "Cannot create file for output."},
    {6, "Output file exists -- use OVERWRITE or APPEND option."},
    {7, "Output canceled."},
    {8, "The binary report file is corrupt."},
    {9, "Colon expansion error."},
    {10, "Numeric value expected."},
    {11, "DBi not installed."},
    {12, "Named report not found."},
    {13, "Unrecognized argument."},
    {17, "Capability too long."},
    {22, "Page header or footer cannot fit on page."},
    {31, "Input file is wrong version."},
    {37, "Function not installed."},
    {38, "Output file exists, overwrite?"},
    {41, "Cannot open device SPOOL capability."},
    {43, "Abnormal termination."},
    {44, "Device file is wrong version."},
    {46, "Area not found in report-format screen."},
    {47, "Break field not found."},
    {49, "Parameter destination field not found."},
    {58, "No rows match DETAIL query or destination variables undefined."},
    {62, "Truncating lines in report."},
    {72, "Bad query."},
    {73, "Bad cursor."},
    {74, "Bad bundle."},
    {75, "Transaction Manager error."},
    {76, "Value must be a non-negative integer."},
    {77, "Unexpected value returned by CALL."},
    {78, "An output file must be specified when using the metafile driver."},
    {79, "When VIEW keyword is specified, you must use the metafile driver."},
    {80, "Error occurred in function call."},
    {81, "Error occurred in report parameter evaluation."},
    {82, "Remote arg specified when not in 3-tier version."},
    {83, "An output file must be specified when using the HTML driver."},
    {84, "Report with inclusions is more than 255 lines long."},
    {85, "Could not open printer."},
    {86, "No default printer%NUse Control Panel to select one"},
    {999, "Internal error!"},
};

} // namespace

// Takes the low 16 bits of a status as its index. For RW_ERR_ABNORMAL (0x0101002b) that is 0x2b =
// 43, "Abnormal termination."; index 2 has no row, so the loop runs on to 999. The answer is a
// string literal: it stays valid and must not be freed.
const char *rw_message_text(int index)
{
    for (const MessageRow &row : kMessages)
        if (row.index == index || row.index == 999)
            return row.text;
    // Reached only if the table loses its 999 row; with it the loop has already returned.
    return "Internal error!";
}

// The caller must copy the text if it is needed beyond the next call.
const char *rw_msg_text(int number)
{
    static char buffer[160];
    // The message goes in as an argument, not as the format, so the "%N" of row 86 comes through
    // unchanged. A text that would not fit is cut at 159 characters.
    std::snprintf(buffer, sizeof buffer, "Message: %s", rw_message_text(number));
    return buffer;
}
