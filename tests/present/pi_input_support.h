// A form opened by the screen manager and shown by the presentation layer on the recording
// driver, for the tests of the caret, editing, the mouse and option menus. The driver keeps a
// selection per presentation object (ops 0x203-0x205) and a clipboard text (op 0x200), as a
// window system's controls would.
#pragma once

#include "tests/manager/display_support.h"
#include "tests/present/present_support.h"

#include "manager/input/edit_modes.h"
#include "manager/input/input_loop.h"
#include "manager/term/sm_keys.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_keyfilter.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_field.h"
#include "vnt/sm_input.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

// The words waiting in the input queue, oldest first; the queue is left as it was.
inline std::vector<int> queued_words()
{
    std::vector<int> words;
    const PiInputQueue &q = pi_input_queue;
    for (int i = q.read; i != q.write;) {
        i = i + 1 == q.capacity ? 0 : i + 1;
        words.push_back(q.words[i]);
    }
    return words;
}

class InputFormTest : public display_test::DisplayFixture {
protected:
    struct Selection {
        int start_occurrence, start_offset, end_occurrence, end_offset;
    };

    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_keys_forget();
        sm_input_state_reset();
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        pi_record_on(PI_OP_SELECTION_GET, [this](intptr_t, void *data) {
            auto *state = static_cast<PiEditState *>(data);
            auto found = selections.find(key_of(state->object));
            if (found == selections.end())
                return 0;
            state->start_occurrence = found->second.start_occurrence;
            state->start_offset = found->second.start_offset;
            state->end_occurrence = found->second.end_occurrence;
            state->end_offset = found->second.end_offset;
            return 1;
        });
        pi_record_on(PI_OP_SELECTION_SET, [this](intptr_t, void *data) {
            auto *state = static_cast<PiEditState *>(data);
            selections[key_of(state->object)] = Selection{state->start_occurrence, state->start_offset,
                                                  state->end_occurrence, state->end_offset};
            return 0;
        });
        pi_record_on(PI_OP_SELECTION_CLEAR, [this](intptr_t, void *data) {
            selections.erase(key_of(static_cast<PiEditState *>(data)->object));
            return 0;
        });
        pi_record_on(PI_OP_PASTE_GET, [this](intptr_t, void *data) {
            auto *state = static_cast<PiEditState *>(data);
            if (clipboard.empty())
                return 0;
            state->text = clipboard.data();
            std::strcpy(state->separators, "\r\n");
            return 0;
        });
        pi_record_on(PI_OP_SELECTION_FREE, [](intptr_t, void *data) {
            static_cast<PiEditState *>(data)->text = nullptr;
            return 0;
        });
    }
    void TearDown() override
    {
        pi_inq_fail_growth(false);
        if (sm_insert_mode())
            sm_toggle_insert();
        sm_input_state_reset();
        sm_keys_forget();
        DisplayFixture::TearDown();
        pi_setup_reset();
        pi_record_uninstall();
        pi_mark_keys_set_up(0);
    }

    // Opens the form from its source and gives it its presentation records.
    void open_form(const char *source)
    {
        SmScreen *built_screen = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(source, &built_screen, &error), 0) << error;
        register_screen("form", built_screen);
        ASSERT_EQ(sm_r_form("form"), 0);
        ASSERT_NE(sm_cur_screen, nullptr);
        screen = sm_cur_screen;
        // The opening made the form; its window stands in for the one the next sync would make.
        form = pi_screen_form(screen);
        ASSERT_NE(form, nullptr);
        form->state |= PI_FORM_CREATED;
        pi_reg_drop_all(form);
        form->cell_width = 8;
        form->cell_height = 16;
        ASSERT_EQ(pi_form_show_arrays(form), 0);
        pi_inq_reset();
        pi_record_clear_log();
    }

    SmElement *element(int field_no) const { return screen->elements[field_no - 1]; }
    PiObject *object(int field_no) const { return pi_obj_of_elem(element(field_no)); }
    // The object the driver sees for a field: the array's first for one-window arrays.
    PiObject *control(int field_no) const
    {
        PiObject *obj = object(field_no);
        return pi_obj_shows_array(obj) ? pi_array_first_obj(obj->array) : obj;
    }

    static std::string field(int field_no)
    {
        char buffer[300];
        sm_getfield(buffer, field_no);
        return buffer;
    }

    static std::vector<int> queued() { return queued_words(); }

    // The log lines that begin with a name.
    static std::vector<std::string> lines_of(const std::string &name)
    {
        std::vector<std::string> found;
        for (const std::string &line : pi_record_log())
            if (line.rfind(name + " ", 0) == 0)
                found.push_back(line);
        return found;
    }

    // The words arrive in one event of the window system.
    static void arrive(std::function<void()> words) { pi_record_script(std::move(words)); }

    SmScreen *screen = nullptr;
    PiForm *form = nullptr;
    // By the field number of the control's object: a sync may make the records anew.
    std::map<int, Selection> selections;
    static int key_of(void *object) { return pi_obj_fldno(static_cast<PiObject *>(object)); }
    std::string clipboard;
};
