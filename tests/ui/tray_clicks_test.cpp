// Tests of how the tray tells a single left click from a double click and a right click.
#include "ui/tray_clicks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Press = TrayClicks::Press;

// One step of a click sequence: a left press at a time (milliseconds), a right press, or the
// end of the single-click delay with whether the menu is still wanted.
struct Step {
    enum Kind { Left, Right, DelayEnds } kind;
    int64_t at = 0;
    Press press = Press::Ignore;  // expected for Left
    bool menu = false;            // expected for DelayEnds
};

Step Left(int64_t at, Press press) {
    return {Step::Left, at, press, false};
}
Step Right() {
    return {Step::Right, 0, Press::Ignore, false};
}
Step DelayEnds(bool menu) {
    return {Step::DelayEnds, 0, Press::Ignore, menu};
}

TEST(TrayClicks, TellsClicksApart) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    } kCases[] = {
        {"a single click opens the menu once the delay is over",
         {Left(0, Press::StartDelay), DelayEnds(true)}},
        {"a double click synchronises and opens no menu",
         {Left(0, Press::StartDelay), Left(250, Press::DoubleClick), DelayEnds(false)}},
        {"two slow clicks inside the delay are one",
         {Left(0, Press::StartDelay), Left(500, Press::Ignore), DelayEnds(true)}},
        {"a right click during the delay drops the menu",
         {Left(0, Press::StartDelay), Right(), DelayEnds(false)}},
        {"a third quick press after a double click starts nothing",
         {Left(0, Press::StartDelay), Left(200, Press::DoubleClick), Left(350, Press::Ignore),
          DelayEnds(false)}},
        {"after the delay a new click starts again",
         {Left(0, Press::StartDelay), DelayEnds(true), Left(1500, Press::StartDelay),
          DelayEnds(true)}},
        {"a right click forgets the press before it",
         {Left(0, Press::StartDelay), Right(), Left(200, Press::StartDelay), DelayEnds(true)}},
    };
    for (const Case& c : kCases) {
        TrayClicks clicks(400);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.kind) {
                case Step::Left:
                    EXPECT_EQ(clicks.LeftPress(step.at), step.press) << c.name << ", step " << i;
                    break;
                case Step::Right:
                    clicks.RightPress();
                    EXPECT_FALSE(clicks.DelayRunning()) << c.name;
                    break;
                case Step::DelayEnds:
                    EXPECT_EQ(clicks.DelayEnded(), step.menu) << c.name << ", step " << i;
                    break;
            }
        }
    }
}

}  // namespace
