// The screen manager's line buffers (see sm_smdata.h). The buffers are made once for the life
// of the process with the must-succeed allocator, since nothing can be drawn without them; the
// line table follows the display size and is made again after a resize, and freed at shut-down.
#include "runtime/startup/sm_smdata.h"

#include <cstring>

#include "foundation/options/runtime_header.h"
#include "runtime/startup/startup_internal.h"
#include "ksl/calls/ksl_engine.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kNormalAttribute = 7;

SmLineBuffers buffers;
bool allocated = false;
bool keeps_line_table = false;

void allocate_once()
{
    if (allocated)
        return;
    allocated = true;
    for (char *&line : buffers.work_lines)
        line = static_cast<char *>(sm_must_alloc(SM_LINE_BUFFER_SIZE));
    for (unsigned int *&table : buffers.attribute_tables)
        table = static_cast<unsigned int *>(
            sm_must_alloc(SM_LINE_BUFFER_SIZE * sizeof(unsigned int)));
    // The script engine's globals: without them scripts have no global variables, which the
    // engine reports when a script needs one; start-up goes on.
    if (auto *globals = static_cast<KslGlobalTable *>(sm_alloc_or_msg(sizeof(KslGlobalTable)))) {
        std::memset(globals, 0, sizeof *globals);
        if (ksl_globals_adopt(globals) != 0)
            sm_ffree(globals);
    }
}

void fill_text_line(char *line, char fill)
{
    std::memset(line, fill, SM_LINE_BUFFER_SIZE - 1);
    line[SM_LINE_BUFFER_SIZE - 1] = '\0';
}

void make_line_table()
{
    sm_smdata_free_line_table();
    if (!keeps_line_table)
        return;
    int rows = sm_display_rows();
    int columns = sm_display_cols();
    auto **table = static_cast<char **>(sm_must_alloc(sizeof(char *) * static_cast<size_t>(rows)));
    for (int row = 0; row < rows; row++) {
        table[row] = static_cast<char *>(sm_must_alloc(static_cast<size_t>(columns) + 1));
        std::memset(table[row], ' ', static_cast<size_t>(columns));
        table[row][columns] = '\0';
    }
    buffers.line_table = table;
    buffers.line_table_rows = rows;
}

} // namespace

SmLineBuffers &sm_line_buffers() { return buffers; }

void sm_smdata_start_display()
{
    if (buffers.work_lines[0])
        buffers.work_lines[0][0] = '\0';
    buffers.default_attributes[0] = buffers.default_attributes[1] = kNormalAttribute;
    smdata_status_line_reset(true);
}

void sm_smdata_keep_line_table(int on) { keeps_line_table = on != 0; }

void sm_smdata_free_line_table(void)
{
    if (!buffers.line_table)
        return;
    for (int row = 0; row < buffers.line_table_rows; row++)
        sm_ffree(buffers.line_table[row]);
    sm_ffree(buffers.line_table);
    buffers.line_table = nullptr;
    buffers.line_table_rows = 0;
}

extern "C" void sm_smdata_init(void)
{
    allocate_once();
    smdata_status_line_reset(false);
    sm_msgline_blank();
    fill_text_line(buffers.work_lines[0], ' ');
    std::memset(buffers.work_lines[1], 255, SM_LINE_BUFFER_SIZE);
    std::memset(buffers.work_lines[2], 0, SM_LINE_BUFFER_SIZE);
    for (unsigned int *table : buffers.attribute_tables)
        for (int i = 0; i < SM_LINE_BUFFER_SIZE; i++)
            table[i] = kNormalAttribute;
    sm_runtime_header_set_display(sm_display_rows(), sm_display_cols());
    buffers.presentation_display = pi_control_installed();
    buffers.submenu_option = sm_option(OP_SUBMENU, SM_OPTION_QUERY);
    make_line_table();
}
