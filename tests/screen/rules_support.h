// A current screen for the field-rule tests, with the messages shown and the requests sent to
// the presentation layer recorded.
#pragma once

#include "screen_test_support.h"

#include "screen/rules/rules.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_install.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_regex.h"
#include "vnt/sm_rules.h"

#include <cstring>
#include <string>
#include <vector>

struct RulesFixture : ScreenFixture {
    static inline std::vector<int> messages;
    static inline std::vector<int> requests;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        sm_cur_screen = screen;
        messages.clear();
        requests.clear();
        SmMsgHook hook = [](int number, SmMsgPair *) {
            messages.push_back(number);
            return 1;
        };
        sm_install_one(SM_HOOK_MESSAGE, SM_FUNC(hook));
    }
    void TearDown() override
    {
        sm_install_one(SM_HOOK_MESSAGE, nullptr);
        pi_set_control_hook(nullptr);
        sm_option_reset_defaults();
        ScreenFixture::TearDown();
    }
    void record_requests()
    {
        pi_set_control_hook([](int request, long, void *) {
            requests.push_back(request);
            return 0;
        });
    }
    // A field of one element, or an array of count elements one row apart.
    SmWidget *field(int n, const char *name, int length, int count = 1, int type = WT_FIELD)
    {
        return widget(n, n, 1, name, count, length, type);
    }
    static void put(SmWidget *w, int element, const char *text)
    {
        SmElement *e = w->first + element;
        std::memset(e->data, ' ', w->length);
        std::memcpy(e->data, text, std::min<size_t>(std::strlen(text), w->length));
    }
    static std::string data(SmWidget *w, int element = 0)
    {
        return std::string(w->first[element].data, w->length);
    }
    static void set_class(SmWidget *w, int cls)
    {
        for (int i = 0; i < w->element_count; i++)
            w->first[i].bits[0] = static_cast<unsigned char>((w->first[i].bits[0] & 0xf0) | cls);
    }
    // Gives a widget a character mask compiled from a pattern (edit key 42 or 43).
    static void character_mask(SmWidget *w, int key, const char *pattern)
    {
        unsigned char compiled[SM_RE_MAX];
        int length = 0, error_at = 0;
        ASSERT_EQ(sm_re_compile(pattern, compiled, &length, &error_at), 0) << pattern;
        ASSERT_EQ(edit_set(w, key, compiled, length), 0);
    }
};
