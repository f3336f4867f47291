// Screens built in memory for the object-model tests, freed when the fixture ends.
#pragma once

#include <gtest/gtest.h>

#include "ksl/calc/calc.h"
#include "ksl/exec/ksl_exec.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_hooks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

struct ScreenFixture : ::testing::Test {
    SmScreen *screen = nullptr;

    void SetUp() override
    {
        screen = screen_new("form1", 24, 80);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen, 40), 0);
    }
    void TearDown() override
    {
        screen_free(screen);
        sm_cur_screen = nullptr;
    }

    SmWidget *widget(int field, int row, int col, const char *name = nullptr, int count = 1,
                     int length = 5, int type = 0)
    {
        SmWidget *made = widget_new(screen, field, count, row, col, 1, 0, length, type);
        EXPECT_NE(made, nullptr);
        if (made && name) {
            EXPECT_EQ(edit_set_str(made, 1, name), 0);
        }
        return made;
    }
    SmLabel *label(int row, int col, const char *text, const char *name = nullptr)
    {
        SmLabel *made = label_insert(screen, row, col, text, 0);
        if (made && name) {
            EXPECT_EQ(edit_set_str(made, 1, name), 0);
        }
        return made;
    }
    SmArea *box(int r1, int c1, int r2, int c2, const char *name = nullptr)
    {
        SmArea *made = area_insert(screen, r1, c1, r2, c2, 0);
        if (made && name) {
            EXPECT_EQ(edit_set_str(made, 1, name), 0);
        }
        return made;
    }
};

// Records the requests the presentation control hook hears while it lives; the previous hook
// comes back when it goes.
class ControlRecorder {
  public:
    ControlRecorder() : previous_(pi_set_control_hook(record)) { heard().clear(); }
    ~ControlRecorder() { pi_set_control_hook(previous_); }
    ControlRecorder(const ControlRecorder &) = delete;
    ControlRecorder &operator=(const ControlRecorder &) = delete;
    static bool told(int request) { return std::find(heard().begin(), heard().end(), request) != heard().end(); }
    static bool silent() { return heard().empty(); }

  private:
    static std::vector<int> &heard()
    {
        static std::vector<int> list;
        return list;
    }
    static int record(int request, long, void *)
    {
        heard().push_back(request);
        return 0;
    }
    PiControlHook previous_;
};

// A printable name of an object for order tables: its name, or its kind and field number.
inline std::string object_label(int kind, void *object)
{
    if (const char *name = obj_name(object))
        return name;
    if (kind == SM_OBJ_SCREEN)
        return "screen";
    if (kind == SM_OBJ_WIDGET)
        return "#" + std::to_string(static_cast<SmWidget *>(object)->first->field_no);
    return "kind" + std::to_string(kind);
}

// Script expressions read and write fields and call installed functions through the script
// engine's resolver (as after start-up) while this lives; the one before is given back.
struct ScriptReferences {
    const CalcResolver *kept = calc_set_reference_resolver(ksl_reference_resolver());
    ~ScriptReferences() { calc_set_reference_resolver(kept); }
};

// The synchronised groups of a screen and their members by first field number, in field order:
// "rows:1,4,7 outside:10".
inline std::string sync_groups_of(SmScreen *screen)
{
    std::vector<std::pair<std::string, std::string>> groups;
    for (SyncGroup *group = screen_sync_groups(screen); group; group = group->next)
        groups.emplace_back(obj_name(group) ? obj_name(group) : "?", "");
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (!element || !element_is_first(element) || !element->widget->scroll || !element->widget->scroll->sync)
            continue;
        const char *name = obj_name(element->widget->scroll->sync);
        for (auto &[group, members] : groups)
            if (name && group == name)
                members += (members.empty() ? "" : ",") + std::to_string(element->field_no);
    }
    std::string text;
    for (const auto &[group, members] : groups)
        text += (text.empty() ? "" : " ") + group + ":" + (members.empty() ? "-" : members);
    return text;
}
