// Object references written as text, turned into object ids (sm_prop_id and the widget
// lookup's fallback for names with a screen part).
//
// Forms read here: an object by name (asked of the evaluator's chain of object-name
// resolvers) or by field number "#n"; a screen part "name@screen", "name@#n" (window n counted
// from the base form at 0), "name@#-n" (n windows below the top), "name@@ldb" (a local data
// block) or "screen!name"; an element mark "[[]]"; and "@id(n)" naming a space-1 id. A
// subscript, a property or anything left over makes the text no object reference.
#include "screen/objects/obj_ids.h"

#include "property/core/obj_resolvers.h"
#include "screen/objects/name_length.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ParsedRef {
    int id_form = -1;      // "@id(n)": n
    std::string screen;    // screen name, "@current", or local-data-block name
    bool ldb = false;      // the screen part names a local data block
    bool screen_by_num = false;
    int screen_num = 0;    // in pr_screen_id_by_num's numbering
    std::string name;      // object name, empty when by number
    int field = 0;         // "#n"
    bool element = false;  // "[[]]"
};

const char *skip_blanks(const char *p)
{
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

bool read_number(const char *&p, int &value)
{
    const char *start = p;
    long n = 0;
    while (*p >= '0' && *p <= '9' && n <= 2147483647L)
        n = n * 10 + (*p++ - '0');
    if (p == start || n > 2147483647L)
        return false;
    value = static_cast<int>(n);
    return true;
}

// A name, with a leading "@" for @-names ("@current", "@qel").
std::string read_name(const char *&p)
{
    const char *start = p;
    if (*p == '@')
        p++;
    int length = ksl_name_length(p);
    if (length == 0) {
        p = start;
        return {};
    }
    p += length;
    return std::string(start, static_cast<std::size_t>(p - start));
}

bool parse(const char *text, ParsedRef &ref)
{
    const char *p = skip_blanks(text);
    if (std::strncmp(p, "@id", 3) == 0 && *skip_blanks(p + 3) == '(') {
        p = skip_blanks(skip_blanks(p + 3) + 1);
        if (!read_number(p, ref.id_form))
            return false;
        p = skip_blanks(p);
        if (*p != ')')
            return false;
        return *skip_blanks(p + 1) == '\0';
    }
    if (*p == '#') {
        p++;
        if (!read_number(p, ref.field) || ref.field < 1)
            return false;
    } else {
        ref.name = read_name(p);
        if (ref.name.empty())
            return false;
        if (*p == '!') {
            ref.screen = ref.name;
            ref.name.clear();
            p++;
            if (*p == '#') {
                p++;
                if (!read_number(p, ref.field) || ref.field < 1)
                    return false;
            } else if ((ref.name = read_name(p)).empty()) {
                return false;
            }
        }
    }
    if (*p == '@' && ref.screen.empty()) {
        p++;
        if (*p == '@') {
            p++;
            ref.ldb = true;
            ref.screen = read_name(p);
            if (ref.screen.empty())
                return false;
        } else if (*p == '#') {
            p++;
            bool below_top = *p == '-';
            if (below_top)
                p++;
            int n;
            if (!read_number(p, n))
                return false;
            ref.screen_by_num = true;
            ref.screen_num = below_top ? -n : n + 1;
        } else {
            ref.screen = read_name(p);
            if (ref.screen.empty())
                return false;
        }
    }
    if (std::strncmp(p, "[[]]", 4) == 0) {
        ref.element = true;
        p += 4;
    }
    return *skip_blanks(p) == '\0';
}

int resolve_widget(int flags, int screen_id, const char *name)
{
    return pr_widget_id_by_name(flags, screen_id ? screen_id : PR_CURSCREEN_OR_LDB, name);
}

int resolve_screen(int flags, int screen_id, const char *name)
{
    if (screen_id)
        return CALC_RESOLVE_PASS;
    return pr_screen_id_by_name(flags, name, 0);
}

int resolve_ldb_screen(int flags, int screen_id, const char *name)
{
    if (screen_id)
        return CALC_RESOLVE_PASS;
    return pr_ldb_screen_id_by_name(flags, name);
}

// The evaluator's chain holds a resolver per kind of object; the ones for screen objects are
// this module's, put in place the first time a name is resolved.
void install_resolvers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    calc_set_resolver(CALC_RESOLVE_WIDGET, resolve_widget);
    calc_set_resolver(CALC_RESOLVE_SCREEN, resolve_screen);
    calc_set_resolver(CALC_RESOLVE_LDB_SCREEN, resolve_ldb_screen);
}

} // namespace

int pr_obj_id_by_name(int flags, const char *text)
{
    if (!text)
        return PR_E_OBJECT;
    ParsedRef ref;
    if (!parse(text, ref))
        return PR_E_OBJECT;
    if (ref.id_form >= 0)
        return pr_id_convert(flags, 1, ref.id_form);
    int screen_id = 0;
    if (ref.ldb) {
        screen_id = pr_ldb_screen_id_by_name(flags, ref.screen.c_str());
    } else if (ref.screen_by_num) {
        screen_id = pr_screen_id_by_num(flags, ref.screen_num);
    } else if (!ref.screen.empty()) {
        screen_id = pr_screen_id_by_name(flags, ref.screen.c_str(), 0);
    }
    if (screen_id < 0)
        return PR_E_OBJECT;
    if (ref.element)
        flags |= PR_ID_ELEMENT;
    if (ref.field)
        return pr_widget_id_by_num(flags, screen_id, ref.field);
    install_resolvers();
    int answer = calc_resolve_object(flags, screen_id, ref.name.c_str());
    return answer >= 0 ? answer : PR_E_OBJECT;
}
