// The save block: a competition written before its first match comes back
// with the same groups, fixtures and dates; damaged blocks are refused
// whole; a match left unfinished is offered again.
#include "tmtest.h"

#include "cmn/bytes.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcreate.h"
#include "tournament/tmquery.h"
#include "tournament/tmsave.h"
#include "tournament/tmstate.h"

#include <algorithm>
#include <vector>

namespace {

// The tests share one route: create a competition, step it to the user's first open fixture, then
// write the save block there. The live competition belongs to the base fixture, so a test that
// needs the earlier state has to copy it before restoring.
class SaveBlock : public tmtest::DemoFixture {
protected:
    // Some tests drop the returned copy and call this only for what the save leaves behind, since
    // TM_restoreAfterMatch is given no block of its own. The size check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> saved()
    {
        std::vector<uint8_t> block(TMSAVE_BYTES);
        EXPECT_EQ(TM_saveState(cup(), block.data(), nullptr, 0, TMSAVE_BYTES), TMSAVE_BYTES);
        return block;
    }
    // Steps to the first user fixture.
    void toUserFixture()
    {
        // The limit of 50 steps turns a competition that never reaches a user fixture into a
        // failure instead of an endless loop. FAIL only leaves this helper; the calling test runs
        // on.
        for (int k = 0; k < 50 && !TM_isFinished(cup()); k++) {
            TM_advance(cup());
            const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup());
            if (f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f) && !cup()->stageStop)
                return;
            // A fixture seen while a stage stop is set does not count, so the stop is cleared and
            // the next step looks again.
            TM_clearStageStop(cup());
        }
        FAIL() << "no user fixture";
    }
};

// The counts are compared first, so the loop never reads b past its own total. Group places are
// compared over the full arrays, unused ones included, so stale teams left in an unused place also
// count as a difference.
bool sameFixtures(const ZDTM_COMP &a, const ZDTM_COMP &b)
{
    if (a.fixtureTotal != b.fixtureTotal || a.fixtureOrderCount != b.fixtureOrderCount)
        return false;
    for (int i = 0; i < a.fixtureTotal; i++) {
        const ZDTM_SCHEDULE &x = a.fixtures[i], &y = b.fixtures[i];
        if (x.home != y.home || x.away != y.away || x.dateWord != y.dateWord || x.dayByte != y.dayByte ||
            x.hourByte != y.hourByte || x.homeGoals != y.homeGoals || x.awayGoals != y.awayGoals)
            return false;
    }
    for (int g = 0; g < TM_GROUPS; g++)
        for (int i = 0; i < TM_GROUP_TEAMS; i++)
            if (a.stage.groups[g].teams[i] != b.stage.groups[g].teams[i])
                return false;
    return true;
}

} // namespace

TEST_F(SaveBlock, ASaveBeforeTheFirstMatchRestoresTheSameCompetition)
{
    TMRequest r = request(5, 11, 4);
    ASSERT_GT(TM_startPrefabSeason(cup(), &r), 0);
    toUserFixture();
    const std::vector<uint8_t> block = saved();
    auto before = std::make_unique<ZDTM_CUP>();
    std::memcpy(before.get(), cup(), sizeof(ZDTM_CUP));
    // With the live competition zeroed, whatever matches the copy afterwards must have come out of
    // the block.
    std::memset(cup(), 0, sizeof(ZDTM_CUP));
    // The season record lies outside the competition and needs its own clearing; otherwise the
    // userClub check at the end could pass on the old value.
    TM_clearSeasonRecord();
    ASSERT_EQ(TM_restoreState(cup(), block.data(), nullptr, 0), 1);
    EXPECT_EQ(cup()->compCount, before->compCount);
    for (int c = 0; c < before->compCount; c++)
        EXPECT_TRUE(sameFixtures(before->comps[c], cup()->comps[c])) << "competition " << c;
    EXPECT_EQ(cup()->stepsDone, before->stepsDone);
    EXPECT_EQ(std::memcmp(cup()->rng, before->rng, sizeof before->rng), 0) << "the generator where it was";
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup()), *g = TM_getCurrentFixture(before.get());
    ASSERT_TRUE(f && g);
    EXPECT_EQ(f->home, g->home);
    EXPECT_EQ(f->away, g->away);
    EXPECT_EQ(TM_season()->userClub, 11) << "the season record comes back with the request";
}

// Abandoning the match after it was set up: restored with the fixture still
// to play and interruptedMatch set; played: its score stored and applied.
TEST_F(SaveBlock, AMatchLeftUnfinishedIsOfferedAgain)
{
    TMRequest r = request(36, 8, 1);
    ASSERT_GT(TM_create(cup(), &r), 0);
    toUserFixture();
    // The cursor is kept from before the save, to look up this same step's code in the block after
    // the restore.
    const int cursor = cup()->stepCursor;
    saved();
    TM_putStepCodeNext(cup(), TM_STEP_STORED); // the match set-up's code
    ASSERT_EQ(TM_restoreAfterMatch(cup(), nullptr, 0, 1, 0, 0), 1);
    EXPECT_EQ(cup()->interruptedMatch, 1);
    EXPECT_EQ(TM_getStepCode(TM_getSaveBlock(), cursor), TM_STEP_REACHED);
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup());
    ASSERT_TRUE(f);
    EXPECT_TRUE(TM_fixtureIsUser(f) && !TM_fixturePlayed(f));

    // The first restore left the fixture open, so the same steps are repeated from there, this
    // time with a finished match of 4:1. Unequal goals make a swap of home and away show up.
    saved();
    TM_putStepCodeNext(cup(), TM_STEP_STORED);
    ASSERT_EQ(TM_restoreAfterMatch(cup(), nullptr, 0, 0, 4, 1), 1);
    EXPECT_EQ(cup()->interruptedMatch, 0);
    EXPECT_EQ(TM_saveGet16(TM_getSaveBlock(), TMSAVE_RESULT_COUNT), 1);
    TM_advance(cup());
    bool found = false;
    for (int i = 0; i < cup()->comps[0].fixtureTotal; i++) {
        const ZDTM_SCHEDULE &x = cup()->comps[0].fixtures[i];
        found = found || (TM_fixtureIsUser(&x) && TM_fixturePlayed(&x) && x.homeGoals == 4 && x.awayGoals == 1);
    }
    EXPECT_TRUE(found) << "the stored score is the fixture's";
}

// Counts used as indexes are checked before anything is applied.
TEST_F(SaveBlock, DamagedBlocksAreRefusedWhole)
{
    TMRequest r = request(36, 8, 1);
    ASSERT_GT(TM_create(cup(), &r), 0);
    toUserFixture();
    const std::vector<uint8_t> good = saved();
    // Each row spoils one field: size is its width in bytes and picks the write below. The counts
    // are one past their limit, the smallest value that must be refused.
    struct Damage {
        const char *what;
        int offset, size;
        uint32_t value;
    } damages[] = {
        {"results past the list", TMSAVE_RESULT_COUNT, 2, TMSAVE_RESULTS + 1},
        {"step cursor past the codes", TMSAVE_STEP_CURSOR, 2, TMSAVE_STEP_CODES + 1},
        {"33 user teams", TMSAVE_REQUEST + TMREQ_USER_COUNT, 1, 33},
        {"statistics offset", TMSAVE_STATS_OFFSET, 4, 24},
        {"type 0", TMSAVE_TYPE, 1, 0},
        {"type 59", TMSAVE_TYPE, 1, 59},
        {"a type its request does not have", TMSAVE_TYPE, 1, 37},
    };
    auto before = std::make_unique<ZDTM_CUP>();
    std::memcpy(before.get(), cup(), sizeof(ZDTM_CUP));
    // Restoring could touch the module's own save block as well as the competition, so both are
    // copied and compared after every refusal.
    std::vector<uint8_t> persistent(TM_getSaveBlock(), TM_getSaveBlock() + TMSAVE_BYTES);
    for (const Damage &d : damages) {
        // Starting from the good block each time keeps the damages from adding up, so a refusal
        // belongs to its own row.
        std::vector<uint8_t> bad = good;
        if (d.size == 1)
            bad[(size_t)d.offset] = (uint8_t)d.value;
        else if (d.size == 2)
            bytes::putLE16(bad.data() + d.offset, (uint16_t)d.value);
        else
            bytes::putLE32(bad.data() + d.offset, d.value);
        EXPECT_EQ(TM_checkSaveBlock(bad.data()), TM_SAVE_REFUSED) << d.what;
        EXPECT_EQ(TM_restoreState(cup(), bad.data(), nullptr, 0), TM_SAVE_REFUSED) << d.what;
        EXPECT_EQ(std::memcmp(before.get(), cup(), sizeof(ZDTM_CUP)), 0) << d.what;
        EXPECT_EQ(std::memcmp(persistent.data(), TM_getSaveBlock(), TMSAVE_BYTES), 0) << d.what;
    }
    // The undamaged block still passes, which shows that the refusals come from the changed
    // fields.
    EXPECT_EQ(TM_checkSaveBlock(good.data()), 1);
}

// Every rebuild after a match takes the participant list the request holds
// with a count of the teams it lists: a count kept from before left gaps that
// the same teams filled again, until the list overflowed.
TEST_F(SaveBlock, RebuildsAfterMatchesCountTheParticipantsTheyList)
{
    TMRequest r = request(36, 8, 1);
    ASSERT_GT(TM_create(cup(), &r), 0);
    toUserFixture();
    const int first = TM_season()->participantCount;
    ASSERT_GT(first, 0);
    // Growth of the list would build up from one rebuild to the next, so several rounds are run
    // against the count taken at creation. Each match is reported unfinished, which leaves the
    // fixture open for the next round.
    for (int match = 0; match < 4; match++) {
        SCOPED_TRACE(match);
        saved();
        TM_putStepCodeNext(cup(), TM_STEP_STORED);
        ASSERT_EQ(TM_restoreAfterMatch(cup(), nullptr, 0, 1, 0, 0), 1);
        const TMSeason &s = *TM_season();
        const std::vector<uint16_t> listed(s.participants, s.participants + s.participantCount);
        EXPECT_LE(s.participantCount, first);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), 0), 0) << "no gap in the counted part";
        // No zero inside the count and nothing but zeros behind it: together the two checks prove
        // that the count ends exactly where the listed teams do.
        EXPECT_EQ(std::count(s.participants + s.participantCount, s.participants + TMSEASON_LIST, 0),
                  TMSEASON_LIST - s.participantCount);
    }
}
