// The chart library's own chart file: the model as lines of text, a keyword then its values
// (texts quoted, '"' and '\' escaped). Reading takes outside input: lines longer than the
// limit, unknown keywords or values that do not parse make the file refused as a whole, and
// the model is changed only once the whole file has been read.
#include "platform/chartlib/chartlib_model.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Turns a ChartModel into lines of text and back. chartlib_save builds the whole text in memory
// and then writes it; chartlib_open checks the first line and hands each later one to read_line,
// which takes the first word as the keyword and parses the rest through next_value. The parsing
// helpers share a position that moves along the line, so values must be read in the same order as
// chartlib_save puts them. Parsed values collect in a fresh model, so a refused line leaves
// nothing half done in the caller's.
constexpr const char *kMagic = "chartlib-model 1";
constexpr std::size_t kLineMax = 65536;
// Counts a list's entries over the whole file, not per line: a second "legend" or "data" line
// appends to the same list.
constexpr std::size_t kEntriesMax = 4096;

// A line break has to become the two characters \n because the reader splits the file at line
// breaks. The quotes are written even for an empty text, so it still counts as a value when read
// back.
std::string quote(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// Reads the next value: a quoted text or a word; false at the end or on a bad quote.
bool next_value(const std::string &line, std::size_t &at, std::string &value)
{
    while (at < line.size() && line[at] == ' ')
        at++;
    if (at >= line.size())
        return false;
    // Cleared only once there is something to read; at the end of the line the caller's value
    // keeps its former content.
    value.clear();
    // A word that does not start with a quote runs to the next space, and quotes or backslashes
    // inside it are ordinary characters.
    if (line[at] != '"') {
        while (at < line.size() && line[at] != ' ')
            value += line[at++];
        return true;
    }
    for (at++; at < line.size(); at++) {
        char c = line[at];
        if (c == '"') {
            // Steps past the closing quote, so the next call starts behind this text.
            at++;
            return true;
        }
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the text is refused.
            if (++at >= line.size())
                return false;
            // Undoes quote(): n stands for a line break, any other escaped character for itself.
            c = line[at] == 'n' ? '\n' : line[at];
        }
        value += c;
    }
    // The line ended before the closing quote.
    return false;
}

bool to_int(const std::string &text, int &out)
{
    // stol throws when there is no number or it overflows a long, and the catch turns both into
    // false. Comparing used with the length refuses trailing characters, as in "12x", and the
    // range check makes the cast to int lossless.
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used);
        if (used != text.size() || value < -1000000 || value > 1000000)
            return false;
        out = static_cast<int>(value);
        return true;
    } catch (...) {
        return false;
    }
}

bool to_real(const std::string &text, double &out)
{
    try {
        // As in to_int, the whole text must be the number. For "1.5x" out is already 1.5 when
        // false is returned, so callers must not use it then.
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

bool read_ints(const std::string &line, std::size_t &at, int *out, int count)
{
    std::string value;
    for (int i = 0; i < count; i++)
        if (!next_value(line, at, value) || !to_int(value, out[i]))
            return false;
    return true;
}

bool read_texts(const std::string &line, std::size_t &at, std::vector<std::string> &out)
{
    std::string value;
    while (next_value(line, at, value)) {
        if (out.size() >= kEntriesMax)
            return false;
        out.push_back(value);
    }
    return true;
}

bool read_line(ChartModel &model, const std::string &line)
{
    std::size_t at = 0;
    std::string key, text;
    // An empty line, or one of blanks alone, has no keyword and is accepted without effect.
    if (!next_value(line, at, key))
        return true;
    // Six is the largest number of integers a keyword takes ("series").
    int v[6] = {};
    if (key == "type") {
        if (!read_ints(line, at, v, 4))
            return false;
        model.type = v[0], model.bar_type = v[1], model.orientation = v[2], model.three_d = v[3];
    } else if (key == "colours") {
        if (!read_ints(line, at, v, 2))
            return false;
        model.foreground = v[0], model.background = v[1];
    } else if (key == "colour") {
        if (!read_ints(line, at, v, 4))
            return false;
        // A colour number given twice keeps the later RGB.
        model.colours[v[0]] = {v[1], v[2], v[3]};
    } else if (key == "title" || key == "subtitle" || key == "legend_title" || key == "pie_labels") {
        if (!next_value(line, at, text))
            return false;
        (key == "title" ? model.title : key == "subtitle" ? model.subtitle
         : key == "legend_title" ? model.legend_title : model.pie_labels) = text;
    } else if (key == "legend") {
        return read_texts(line, at, model.legend);
    } else if (key == "data") {
        return read_texts(line, at, model.lists);
    } else if (key == "series") {
        if (!read_ints(line, at, v, 6) || model.series.size() >= kEntriesMax)
            return false;
        // The last member, value_location, is not stored in the file and comes back as 0.
        model.series.push_back({v[0], v[1], v[2], v[3], v[4], v[5], 0});
    } else if (key == "axis") {
        // The axis number is checked before it indexes the array of three. The label stands
        // between the modes and the bounds, so it is read here, ahead of low and high.
        if (!read_ints(line, at, v, 3) || v[0] < 0 || v[0] > 2 || !next_value(line, at, text))
            return false;
        ChartModelAxis &axis = model.axes[static_cast<std::size_t>(v[0])];
        axis.min_mode = v[1], axis.max_mode = v[2];
        std::string low, high;
        if (!next_value(line, at, low) || !next_value(line, at, high) || !to_real(low, axis.min) ||
            !to_real(high, axis.max))
            return false;
        axis.label = text;
    } else if (key == "pie") {
        if (!read_ints(line, at, v, 2))
            return false;
        model.pie_start = v[0], model.pie_direction = v[1];
    } else if (key == "segment") {
        if (!read_ints(line, at, v, 2) || model.segments.size() >= kEntriesMax)
            return false;
        model.segments.push_back({v[0], v[1]});
    } else {
        return false;
    }
    return true;
}

} // namespace

int chartlib_save(const ChartModel &model, const std::string &file)
{
    std::ostringstream out;
    out << kMagic << "\n";
    out << "type " << model.type << " " << model.bar_type << " " << model.orientation << " " << model.three_d << "\n";
    out << "colours " << model.foreground << " " << model.background << "\n";
    for (const auto &[number, rgb] : model.colours)
        out << "colour " << number << " " << rgb[0] << " " << rgb[1] << " " << rgb[2] << "\n";
    out << "title " << quote(model.title) << "\n";
    out << "subtitle " << quote(model.subtitle) << "\n";
    out << "legend_title " << quote(model.legend_title) << "\n";
    out << "legend";
    for (const std::string &entry : model.legend)
        out << " " << quote(entry);
    // The line break ends the legend line. With no entries the keyword stands alone, which
    // read_texts takes as an empty list.
    out << "\ndata";
    for (const std::string &list : model.lists)
        out << " " << quote(list);
    out << "\n";
    for (const ChartModelSeries &series : model.series)
        out << "series " << series.axis << " " << series.style << " " << series.colour << " "
            << series.width << " " << series.line_style << " " << series.marker << "\n";
    for (std::size_t i = 0; i < model.axes.size(); i++) {
        const ChartModelAxis &axis = model.axes[i];
        char bounds[80];
        // 17 significant digits bring a double back to the same value when read. The leading blank
        // separates the bounds from the quoted label.
        std::snprintf(bounds, sizeof bounds, " %.17g %.17g", axis.min, axis.max);
        out << "axis " << i << " " << axis.min_mode << " " << axis.max_mode << " " << quote(axis.label)
            << bounds << "\n";
    }
    out << "pie_labels " << quote(model.pie_labels) << "\n";
    out << "pie " << model.pie_start << " " << model.pie_direction << "\n";
    for (const ChartModelSegment &segment : model.segments)
        out << "segment " << segment.pattern << " " << segment.style << "\n";
    // Binary on both sides keeps line ends a bare '\n' on each platform; a '\r' before it would
    // make the first line differ from kMagic.
    std::ofstream file_out(file, std::ios::binary);
    file_out << out.str();
    // Closing flushes the buffer, so a write that fails only then still shows in the stream state
    // tested next.
    file_out.close();
    return file_out ? 0 : -1;
}

int chartlib_open(ChartModel &model, const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return -1;
    std::string line;
    if (!std::getline(in, line) || line != kMagic)
        return -1;
    ChartModel read;
    read.legend.clear();
    while (std::getline(in, line)) {
        if (line.size() > kLineMax || !read_line(read, line))
            return -1;
    }
    model = std::move(read);
    return 0;
}
