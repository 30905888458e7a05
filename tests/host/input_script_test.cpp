// The headless input script: actions, keys by name and code, ordering, and errors.
#include <gtest/gtest.h>

#include "host/input_script.h"
#include "host/virtual_keys.h"
#include "winuser.h"

namespace {

using platform::host::EventType;

TEST(InputScriptTest, ActionsBecomeEventsInOrder)
{
    // The lines are out of order on purpose: frame 10 comes first, and the timed action stands
    // before the three for frame 2. Comments, both on their own line and after an action, must
    // vanish.
    auto s = platform::host::ParseInputScript("# a comment\n"
                                              "10 key F2\n"
                                              "0.5s keydown alt   # seconds\n"
                                              "2 click left 30 40\n"
                                              "2 resize 640 480\n"
                                              "2 close\n");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.actions.size(), 5u);
    // Frame-keyed actions by frame (equal frames in file order), then the timed ones.
    EXPECT_EQ(s.actions[0].frame, 2u);
    // A click yields three events with the button press in the middle. A `key` yields two, the
    // press and then the release.
    ASSERT_EQ(s.actions[0].events.size(), 3u);
    EXPECT_EQ(s.actions[0].events[1].type, EventType::MouseButtonDown);
    EXPECT_EQ(s.actions[0].events[1].x, 30);
    EXPECT_TRUE(s.actions[0].events[1].clientCoordinates);
    EXPECT_EQ(s.actions[1].events[0].request, platform::host::Request::Resize);
    EXPECT_EQ(s.actions[2].events[0].type, EventType::CloseRequested);
    EXPECT_EQ(s.actions[3].frame, 10u);
    ASSERT_EQ(s.actions[3].events.size(), 2u);
    EXPECT_EQ(s.actions[3].events[0].vk, VK_F2);
    EXPECT_EQ(s.actions[3].events[1].type, EventType::KeyUp);
    // The timed action was second in the file but sorts last, since seconds and frame numbers are
    // not compared with each other.
    EXPECT_TRUE(s.actions[4].atTime);
    EXPECT_DOUBLE_EQ(s.actions[4].seconds, 0.5);
    EXPECT_EQ(s.actions[4].events[0].vk, VK_MENU);
}

TEST(InputScriptTest, KeyNames)
{
    struct Case {
        const char* name;
        int vk;
    };
    // A result of 0 means no such key. A single digit names the key itself, so "7" is the
    // character '7' and not code 7, while "65" and "0x41" are both read as the code of 'A'. F24 is
    // the last function key, and 300 is refused because virtual-key codes fit in a byte.
    for (const Case& c : {Case{"ESCAPE", VK_ESCAPE}, Case{"VK_ESCAPE", VK_ESCAPE}, Case{"esc", VK_ESCAPE},
                          Case{"F10", VK_F10}, Case{"F24", VK_F24}, Case{"F25", 0}, Case{"a", 'A'}, Case{"7", '7'},
                          Case{"0x41", 'A'}, Case{"65", 'A'}, Case{"300", 0}, Case{"CTRL", VK_CONTROL},
                          Case{"NUMPAD3", VK_NUMPAD3}, Case{"BOGUS", 0}}) {
        EXPECT_EQ(platform::host::VirtualKeyFromName(c.name), c.vk) << c.name;
    }
}

TEST(InputScriptTest, ErrorsGiveTheLineAndDropTheScript)
{
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"1 key\n", "line 1: key takes 1 argument(s)"},
                          Case{"\n\nx key A\n", "line 3: expected"},
                          Case{"1 key NOPE\n", "line 1: unknown key 'NOPE'"},
                          Case{"1 click up 1 2\n", "line 1: unknown mouse button 'up'"},
                          Case{"1 fly\n", "line 1: unknown action 'fly'"},
                          Case{"-1 key A\n", "line 1: expected"},
                          Case{"1s\n", "line 1: expected"},
                          Case{"1 resize -5 10\n", "line 1: resize needs"}}) {
        auto s = platform::host::ParseInputScript(c.text);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the rest of the message may change freely.
        EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << c.text << " gave " << s.error;
        EXPECT_TRUE(s.actions.empty());
    }
}

}  // namespace
