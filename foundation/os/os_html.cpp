// Small helpers of the report writer's HTML output: character entities, escaping into a module
// buffer, names for the files an HTML page refers to, and chart images. No chart library is
// part of this build, so the chart-image calls answer -4 as the absent library demands.
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "vnt/sm_chart.h"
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
    escape_buffer.assign(length * 6 + 1, '\0');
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

extern "C" int sm_chart_to_gif(const char *chart_file, const char *image_file, int width,
                               int height, int transparent)
{
    (void)chart_file;
    if (!sm_ChartWarning(1))
        return -4;
    return sm_chart_image_setup(image_file, width, height, transparent);
}

extern "C" int sm_chart_image_setup(const char *image_file, int width, int height, int transparent)
{
    (void)image_file;
    (void)width;
    (void)height;
    (void)transparent;
    return -4; // the chart library is not part of this build
}
