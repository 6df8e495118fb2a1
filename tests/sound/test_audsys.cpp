// The audio manager's pure parts: the quality level of a processor, the
// category volumes and their handlers, the library levels of sounds, the
// duck and its ramp, muting and the settings hook.
#include "pc/timer.h"
#include "sound/audsys.h"

#include <gtest/gtest.h>

namespace {

int handled = 0;
void countHandler() { handled++; }

class AudSys : public ::testing::Test {
protected:
    void SetUp() override
    {
        AUDSYS_reset();
        handled = 0;
    }
    void TearDown() override { AUDSYS_reset(); }
};

TEST_F(AudSys, TheQualityLevelFollowsTheProcessorsSpeed)
{
    EXPECT_EQ(AUDSYS_qualityLevel(450, 0), 2);
    EXPECT_EQ(AUDSYS_qualityLevel(450, 1), 3);
    const int cases[][3] = {{100, 0, 0}, {233, 0, 1}, {232, 0, 0}, {800, 0, 4}, {199, 1, 0},
                            {200, 1, 1}, {600, 1, 4}, {3000, 1, 4}};
    for (auto &c : cases)
        EXPECT_EQ(AUDSYS_qualityLevel(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST_F(AudSys, LevelsOfSoundsInTheirCategories)
{
    AUDSYS_setCategoryVolume(5, 100);
    EXPECT_EQ(AUDSYS_scaleLevel(5, 100), 127);
    AUDSYS_setCategoryVolume(5, 50);
    EXPECT_EQ(AUDSYS_scaleLevel(5, 100), 63);
    EXPECT_EQ(AUDSYS_getCategoryVolume(5), 63);
    EXPECT_EQ(AUDSYS_scaleLevel(5, 300), 127); // clamped
    // The duck: chants, crowd events, rain and cues take its target at
    // once; the crowd model follows the ramp.
    for (int c : {1, 2, 3, 4, 8})
        AUDSYS_setCategoryVolume(c, 100);
    TIMER_testMode(1);
    unsigned now = TIMER_ticks();
    AUDSYS_startDuck(40, 60);
    for (int c : {2, 3, 4, 8})
        EXPECT_EQ(AUDSYS_scaleLevel(c, 100), 50) << c; // 100 x 100 x 40 x 127 / 1e6
    EXPECT_EQ(AUDSYS_getCategoryVolume(3), 50);
    EXPECT_EQ(AUDSYS_scaleLevel(1, 100), 127);
    AUDSYS_duckTo(now + 30);
    EXPECT_EQ(AUDSYS_duckCurrent(), 70);
    EXPECT_EQ(AUDSYS_scaleLevel(1, 100), 88);
    AUDSYS_duckTo(now + 61);
    EXPECT_EQ(AUDSYS_duckCurrent(), 40);
    // No ticks: at once.
    AUDSYS_startDuck(100, 0);
    EXPECT_EQ(AUDSYS_duckCurrent(), 100);
    TIMER_testMode(0);
}

TEST_F(AudSys, AnUnchangedVolumeCallsNoHandler)
{
    AUDSYS_setApplyHandler(6, countHandler);
    AUDSYS_setCategoryVolume(6, 70);
    EXPECT_EQ(handled, 1);
    AUDSYS_setCategoryVolume(6, 70);
    EXPECT_EQ(handled, 1);
    AUDSYS_onSetting(1, 80); // music
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(AUDSYS_getCategoryPercent(6), 80);
    AUDSYS_onSetting(3, 60); // the crowd's six categories
    for (int c : {1, 2, 3, 8, 4, 9})
        EXPECT_EQ(AUDSYS_getCategoryPercent(c), 60) << c;
    EXPECT_EQ(AUDSYS_getCategoryPercent(10), 0);
}

TEST_F(AudSys, MutingTwiceThenRestoringLeavesEverythingSilent)
{
    for (int c = 0; c < AUDSYS_CATEGORIES; c++)
        AUDSYS_setCategoryVolume(c, 10 * c);
    AUDSYS_muteAll();
    for (int c = 0; c < AUDSYS_CATEGORIES; c++)
        EXPECT_EQ(AUDSYS_getCategoryPercent(c), 0);
    AUDSYS_restoreVolumes();
    EXPECT_EQ(AUDSYS_getCategoryPercent(7), 70);
    AUDSYS_muteAll();
    AUDSYS_muteAll(); // saves the zeros
    AUDSYS_restoreVolumes();
    for (int c = 0; c < AUDSYS_CATEGORIES; c++)
        EXPECT_EQ(AUDSYS_getCategoryPercent(c), 0);
}

} // namespace
