// Small helpers of the report writer's HTML output: character entities, escaping into a module
// buffer, names for the files an HTML page refers to, and chart images: a chart saved in the chart
// library's own format becomes a GIF picture through the library's image export (-4 when the
// library cannot be used, as when its graph files are missing).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/os/chart_library.h"
#include "foundation/os/os_charset.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {
std::vector<char> escape_buffer;
int html_counter;
} // namespace

extern "C" const char *sm_html_entity(int character, int nbsp)
{
    static char single[2];
    switch (character) {
    case ' ':
        return nbsp ? "&nbsp;" : " ";
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        // A letter beyond ASCII as its Unicode number: the page then reads the same whatever
        // character set the browser takes it for.
        if (character >= 0x80 && character <= 0xff) {
            static char reference[12];
            std::snprintf(reference, sizeof reference, "&#%u;", os_cp1252_code_point(static_cast<unsigned char>(character)));
            return reference;
        }
        single[0] = static_cast<char>(character);
        single[1] = '\0';
        return single;
    }
}

extern "C" char *sm_html_escape(const char **end_out, const char *text, int n, int nbsp)
{
    size_t length = 0;
    if (text && n > 0)
        length = strnlen(text, static_cast<size_t>(n));
    escape_buffer.assign(length * 8 + 1, '\0');
    char *out = escape_buffer.data();
    if (end_out)
        *end_out = text;
    for (size_t i = 0; i < length; i++) {
        const char *entity = sm_html_entity(static_cast<unsigned char>(text[i]), nbsp);
        size_t size = std::strlen(entity);
        std::memcpy(out, entity, size);
        out += size;
        if (end_out && text[i] != ' ')
            *end_out = text + i + 1;
    }
    *out = '\0';
    return escape_buffer.data();
}

extern "C" char *sm_html_tmp_name(char *buffer, size_t size, const char *extension)
{
    if (!buffer || size == 0)
        return nullptr;
    ++html_counter;
    std::snprintf(buffer, size, "wzkTMP%d-%d.%s", static_cast<int>(getpid()), html_counter,
                  extension ? extension : "");
    return buffer;
}

namespace {

ChartArg int_arg(long value) { return ChartArg{CHART_ARG_INT, value, 0, nullptr, nullptr}; }
ChartArg text_arg(const char *text) { return ChartArg{CHART_ARG_TEXT, 0, 0, text, nullptr}; }
ChartArg out_arg(int *out) { return ChartArg{CHART_ARG_OUT_INT, 0, 0, nullptr, out}; }

// One call of the chart library by ordinal, its failure reported with the operation's name.
int chart_call(int ordinal, const char *tag, const std::vector<ChartArg> &args)
{
    const ChartLibModule *module = chart_lib_module();
    const ChartLibProc proc = module ? module->procs[ordinal] : nullptr;
    const int status = proc ? proc(tag, args.data(), static_cast<int>(args.size())) : -1;
    return sm_chart_check(status, tag);
}

// Whether the name ends in a three-letter extension right after its first ".".
bool plain_extension(const char *name)
{
    const char *dot = std::strchr(name, '.');
    return dot && std::strlen(dot + 1) == 3 && !std::strpbrk(dot + 1, "./\\");
}

} // namespace

extern "C" int sm_chart_to_gif(const char *chart_file, const char *image_file, int width,
                               int height, int transparent)
{
    if (!sm_ChartWarning(1))
        return -4;
    if (chart_call(31, "Open", {text_arg(chart_file ? chart_file : ""), int_arg(0)}) < 0)
        return -3;
    return sm_chart_image_setup(image_file, width, height, transparent) < 0 ? -3 : 0;
}

extern "C" int sm_chart_image_setup(const char *image_file, int width, int height, int transparent)
{
    if (width > 0 && height > 0)
        chart_call(179, "ImageConfigureSize", {int_arg(width), int_arg(height)});
    chart_call(176, "ImageConfigureInterlace", {int_arg(1)});
    int background = 0, spare[6] = {};
    chart_call(62, "rChartAppear", {out_arg(&background), out_arg(&spare[0]), out_arg(&spare[1]), out_arg(&spare[2]),
                                    out_arg(&spare[3]), out_arg(&spare[4]), out_arg(&spare[5])});
    if (transparent)
        chart_call(180, "ImageConfigureTransparency", {int_arg(background)});
    const char *name = image_file ? image_file : "";
    // The library takes such a name only in the current directory: the export runs from the
    // file's own directory, with the bare name, and the directory is restored afterwards.
    char *previous = nullptr;
    const char *slash = std::strrchr(name, '/');
    if (const char *backslash = std::strrchr(name, '\\'); backslash > slash)
        slash = backslash;
    if (!plain_extension(name) && slash) {
        previous = sm_getcwd_dup();
        const std::string folder(name, static_cast<std::size_t>(slash - name));
        if (!previous || sm_chdir(folder.empty() ? "/" : folder.c_str()) != 0) {
            sm_ffree(previous);
            previous = nullptr;
        } else {
            name = slash + 1;
        }
    }
    const int status = chart_call(175, "ExportGIFImageMap", {int_arg(1), text_arg(name)});
    if (previous) {
        sm_chdir(previous);
        sm_ffree(previous);
    }
    return status;
}
