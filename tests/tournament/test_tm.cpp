// The tournament records: the generator, the date key, the fixture's packed
// fields, the stored request and save block, user teams and the trophy record.
#include "tmtest.h"

#include "../data/dbfixture.h"
#include "cmn/bytes.h"
#include "data/dbteam.h"
#include "tournament/tmrandom.h"

using tmtest::TmFixture;

namespace {

// Checks the tournament records at the level of single words, bits and byte offsets, with expected
// values worked out by hand. Most tests use the cup and competitions that TmFixture supplies: they
// set fields directly or through the TM_ functions, then read back both the accessor and the raw
// storage. The stored forms of the request and the trophy record are packed, unpacked and compared
// again. The trophy record also needs a bound database and the tournament heap, so its test has a
// fixture class of its own.
class Records : public TmFixture {};

// Seeds the cup again on each call, so the sequence depends only on the seeds. The cup keeps the
// state after the last draw, which the callers then read from rng.
std::vector<uint16_t> draws(ZDTM_CUP *cup, const uint32_t (&seeds)[6], int n)
{
    TM_seedRandom(cup, seeds);
    std::vector<uint16_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(TM_random(cup));
    return out;
}

// The trace callback gets no context argument, so its lines collect in a global that a test must
// clear before use.
std::vector<std::string> g_traced;
// The tag is appended as a C string, so a draw without a tag has to pass an empty one, not null;
// it then shows as "2:92:".
void trace(uint32_t number, uint16_t value, const char *tag)
{
    g_traced.push_back(std::to_string(number) + ":" + std::to_string(value) + ":" + tag);
}

} // namespace

TEST_F(Records, DrawsWorkedByHand)
{
    // Seeds 1..6. w4 = 5 + 6 = 11; w3 = 11 + 4 = 15; w2 = 15 + 3 = 18;
    // w1 = 18 + 2 = 20; w0 = 20 + 0 + 1 = 21; w5 = 7. Then w4 = 11 + 7 = 18,
    // w3 = 18 + 15 = 33, w2 = 33 + 18 = 51, w1 = 51 + 20 = 71, w0 = 71 + 21 = 92.
    const uint32_t small[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(draws(cup(), small, 2), (std::vector<uint16_t>{21, 92}));
    // The words after the second draw, w0 first. The last word only counts the draws on: 6, 7, 8.
    const uint32_t state[6] = {92, 71, 51, 33, 18, 8};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(cup()->rng[i], state[i]) << i;
    EXPECT_EQ(cup()->randomDraws, 2u);

    // 32-bit seeds: s = 0x20000 + 0x30001 = 0x50001, w4 = 1, carry 5;
    // w3 = 1 + 0 + 5 = 6; w2 = 6; w1 = 6; s = 6 + 0 + 0x10000, w0 = 6;
    // w5 = low(0x30002) = 2. Every word now holds 16 bits.
    const uint32_t wide[6] = {0x10000, 0, 0, 0, 0x20000, 0x30001};
    EXPECT_EQ(draws(cup(), wide, 1), (std::vector<uint16_t>{6}));
    const uint32_t wideState[6] = {6, 6, 6, 6, 1, 2};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(cup()->rng[i], wideState[i]) << i;

    // Carries through every sum: w4 = low(0xFFFF + 0xFFFF) = 0xFFFE carry 1,
    // w3 = w2 = w1 = low(0xFFFE + 0xFFFF + 1) = 0xFFFE, w0 = low(0xFFFE + 1 + 1) = 0.
    // w5 wraps to 0 and w4 goes up to 0xFFFF, which does not wrap.
    const uint32_t carry[6] = {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    EXPECT_EQ(draws(cup(), carry, 1), (std::vector<uint16_t>{0}));
    const uint32_t carryState[6] = {0, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFF, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(cup()->rng[i], carryState[i]) << i;

    // A w5 wrap carrying up the chain: the sums leave w4..w1 at 0xFFFF and
    // w0 = low(0xFFFF + 0 + 5) = 4; w5 wraps, so do w4, w3, w2 and w1, and
    // the returned value is the incremented w0, 5.
    const uint32_t chain[6] = {5, 0, 0, 0, 0, 0xFFFF};
    // The second draw starts from w0 = 5 and zeros elsewhere, so the sums stay 0, w0 is 5 again
    // and w5 goes up to 1.
    EXPECT_EQ(draws(cup(), chain, 2), (std::vector<uint16_t>{5, 5}));
    EXPECT_EQ(cup()->rng[5], 1u);
    EXPECT_EQ(cup()->rng[1], 0u);
}

TEST_F(Records, EveryDrawIsCountedAndTracedWithItsTag)
{
    const uint32_t seeds[6] = {1, 2, 3, 4, 5, 6};
    TM_seedRandom(cup(), seeds);
    EXPECT_EQ(cup()->seedCopy, 1u);
    EXPECT_EQ(cup()->seeds[5], 6u);
    g_traced.clear();
    TM_setRandomTrace(trace);
    TM_random(cup(), "split");
    TM_random(cup());
    // From here draws are still counted but no longer reported: the third one raises randomDraws
    // and leaves g_traced alone.
    TM_setRandomTrace(nullptr);
    TM_random(cup(), "unseen");
    EXPECT_EQ(g_traced, (std::vector<std::string>{"1:21:split", "2:92:"}));
    EXPECT_EQ(cup()->randomDraws, 3u);
}

// The keys below follow (year x 524288 + month x 32768 + day x 1024 + hour x 32 + minute) x 2048 +
// 3008 - 64 x group. An hour is worth only 32 minutes, so 15:45 gives 15 x 32 + 45 = 525 and sorts
// after 16:00 with 512. A group above 47 takes more than the 3008 and borrows from the minute:
// group 63 gives 3008 - 4032 = -1024. Sorting by key depends on these overlaps, so they must stay.
TEST_F(Records, DateKeysKeepTheirOddSpacing)
{
    struct Case {
        int y, m, d, h, t, o;
        uint32_t key;
    } cases[] = {
        {0, 0, 1, 0, 0, 0, 2100160u},       // (1 x 1024) x 2048 + 3008
        {0, 7, 10, 15, 45, 0, 491811776u},  // 15:45 ...
        {0, 7, 10, 16, 0, 0, 491785152u},   // ... keys after 16:00
        {0, 7, 10, 15, 0, 0, 491719616u},
        {0, 7, 10, 15, 0, 1, 491719552u},   // group 1: 64 less
        {0, 7, 10, 15, 0, 40, 491717056u},
        {0, 7, 10, 15, 1, 40, 491719104u},  // group 40 at :01 before group 0 at :00
        {1, 4, 31, 23, 45, 63, 1408787456u},
        {0, 11, 31, 19, 0, 0, 804457408u},
    };
    for (const Case &k : cases) {
        ZDTM_SCHEDULE f{};
        TM_setFixtureYear(&f, k.y);
        TM_setFixtureMonth(&f, k.m);
        TM_setFixtureDay(&f, k.d);
        TM_setFixtureHour(&f, k.h);
        TM_setFixtureMinute(&f, k.t);
        TM_setFixtureGroup(&f, k.o);
        // Fields the key does not read change nothing.
        TM_setFixtureWeekday(&f, 6);
        // 4095 fills all twelve bits of the sequence, so any leak into the key would show.
        TM_setFixtureSequence(&f, 4095);
        // The two bits above the six-bit group number, which the key has to mask out.
        f.groupByte |= 0xC0;
        EXPECT_EQ(TM_fixtureDateKey(&f), k.key) << k.m << "/" << k.d << " " << k.h << ":" << k.t << " g" << k.o;
        EXPECT_EQ(TM_fixtureSequence(&f), 4095);
    }
}

TEST_F(Records, FixtureFieldsAreMaskedOnWrite)
{
    // Starting from all ones shows two things at once: a setter must clear the old bits of its own
    // field and must leave the neighbours in the same byte set.
    ZDTM_SCHEDULE f{};
    f.dayByte = 0xFF;
    f.hourByte = 0xFF;
    f.flags = 0xFF;
    f.groupByte = 0xFF;
    f.timeByte = 0xFF;
    TM_setFixtureDay(&f, 40);      // 40 & 31 = 8
    TM_setFixtureHour(&f, 33);     // 33 & 31 = 1
    TM_setFixtureMinute(&f, 75);   // 75 & 63 = 11
    TM_setFixtureGroup(&f, 64);    // 0
    TM_setFixtureTimeCode(&f, 2);
    TM_setFixtureMonth(&f, 12);
    TM_setFixtureSequence(&f, 0x1234); // 0x234
    // The day takes the low five bits of its byte and the year sits above it, so 40 loses its bit
    // 5 instead of changing the year.
    EXPECT_EQ(TM_fixtureDay(&f), 8);
    EXPECT_EQ(TM_fixtureYear(&f), 3) << "the year bits kept";
    EXPECT_EQ(TM_fixtureHour(&f), 1);
    EXPECT_EQ(TM_fixtureWeekday(&f), 7) << "an hour never spills into the weekday";
    EXPECT_EQ(TM_fixtureMinute(&f), 11);
    EXPECT_EQ(TM_fixtureIsUser(&f), 1);
    EXPECT_EQ(TM_fixturePlayed(&f), 1);
    EXPECT_EQ(TM_fixtureGroup(&f), 0);
    // Group 0 clears the low six bits and keeps the upper two.
    EXPECT_EQ(f.groupByte, 0xC0);
    EXPECT_EQ(TM_fixtureTimeCode(&f), 2);
    EXPECT_EQ(f.timeByte, 0xC2);
    // The month was written before the oversized sequence, so a sequence spilling over its twelve
    // bits could show up here.
    EXPECT_EQ(TM_fixtureMonth(&f), 12);
    EXPECT_EQ(TM_fixtureSequence(&f), 0x234);
    TM_setFixturePlayed(&f, 0);
    TM_setFixtureUser(&f, 0);
    // The minute lies above the two flag bits, so with both cleared the byte is 11 x 4 = 44.
    EXPECT_EQ(f.flags, 11 << 2);
}

// The offsets are a stored format: moving a field would make existing data unreadable. First and
// last elements of the arrays are checked, since a wrong length shifts everything behind it.
TEST_F(Records, TheRequestKeepsItsStoredLayout)
{
    TMRequest req{};
    req.keepState = 1;
    req.loadScripts = 1;
    req.compType = 33;
    req.userTeamCount = 2;
    req.userTeams[0] = 11;
    req.userTeams[31] = 0xBEEF;
    for (int i = 0; i < 6; i++)
        req.seeds[i] = 0x01020304u * (uint32_t)(i + 1);
    // Values differ from word to word, so a word stored in the wrong place is noticed.
    for (int i = 0; i < TMREQUEST_SEASON_WORDS; i++)
        req.season[i] = (uint16_t)(i * 7 + 1);
    req.feMatchComp = 2;
    req.feSecondComp = 1;
    req.feSelectedComp = 3;
    for (int i = 0; i < TMREQUEST_ANNOUNCE; i++)
        req.announce[i] = (uint16_t)(100 + i);
    req.customFlag = 1;
    req.customGroup = 3001;
    req.generatedTeams[0] = 5;
    for (int i = 0; i < 8; i++)
        req.generated[i] = (uint8_t)(i + 1);
    req.name[0] = u'C';
    // A character above 0xFF, so that losing the high byte would show.
    req.name[31] = u'\x263A';
    req.custom[0] = 9;
    req.custom[TMREQUEST_CUSTOM_BYTES - 1] = 8;

    uint8_t out[TMREQUEST_BYTES];
    TM_packRequest(&req, out);
    EXPECT_EQ(out[2], 33);
    EXPECT_EQ(out[3], 2);
    EXPECT_EQ(bytes::getLE16(out + 4), 11);
    // Teams start at byte 4 with two bytes each, so the last of 32 is at 4 + 31 x 2 = 66 and the
    // seeds follow at 68.
    EXPECT_EQ(bytes::getLE16(out + 66), 0xBEEF);
    EXPECT_EQ(bytes::getLE32(out + 68), 0x01020304u);
    EXPECT_EQ(bytes::getLE16(out + 92), 1);
    EXPECT_EQ(bytes::getLE16(out + 98), 3 * 7 + 1) << "the continental status word";
    // The last season word: (1106 - 92) / 2 = 507.
    EXPECT_EQ(bytes::getLE16(out + 1106), 507 * 7 + 1);
    EXPECT_EQ(bytes::getLE16(out + 1108), 2);
    EXPECT_EQ(bytes::getLE16(out + 1112), 3);
    EXPECT_EQ(bytes::getLE16(out + 1114), 100);
    // The announce words are stored in two runs. Words 0 to 19 end here, at 1114 + 19 x 2; 24 zero
    // bytes follow, and word 20 continues at 1178. Word 54 is thus at 1178 + 34 x 2 = 1246.
    EXPECT_EQ(bytes::getLE16(out + 1152), 119);
    EXPECT_EQ(bytes::getLE16(out + 1178), 120);
    EXPECT_EQ(bytes::getLE16(out + 1182), 122);
    EXPECT_EQ(bytes::getLE16(out + 1184), 123);
    EXPECT_EQ(bytes::getLE16(out + 1246), 154);
    EXPECT_EQ(out[1248], 1);
    EXPECT_EQ(bytes::getLE16(out + 1282), 3001);
    EXPECT_EQ(bytes::getLE16(out + 1284), 5);
    EXPECT_EQ(out[1348], 1);
    EXPECT_EQ(out[1355], 8);
    EXPECT_EQ(bytes::getLE16(out + 1356), u'C');
    EXPECT_EQ(bytes::getLE16(out + 1418), 0x263A);
    EXPECT_EQ(out[1420], 9);
    EXPECT_EQ(out[2479], 8);
    for (int i = 1154; i < 1178; i++)
        EXPECT_EQ(out[i], 0) << "unused byte " << i;
    for (int i = 1249; i < 1282; i++)
        EXPECT_EQ(out[i], 0) << "unused byte " << i;

    TMRequest back;
    ASSERT_EQ(TM_unpackRequest(out, &back), 1);
    uint8_t again[TMREQUEST_BYTES];
    TM_packRequest(&back, again);
    // Equal bytes after unpacking and packing again mean that no stored field was lost on the way.
    EXPECT_EQ(std::memcmp(out, again, TMREQUEST_BYTES), 0);
    EXPECT_EQ(back.name[31], u'\x263A');

    // More user teams than the request has room for is refused.
    out[3] = 33;
    EXPECT_EQ(TM_unpackRequest(out, &back), 0);
    EXPECT_EQ(back.userTeamCount, 32);
}

TEST_F(Records, StepCodesPackFourToAByte)
{
    uint8_t *save = TM_getSaveBlock();
    std::memset(save, 0, TMSAVE_BYTES);
    TM_putStepCode(save, 0, 1);
    TM_putStepCode(save, 1, 2);
    TM_putStepCode(save, 2, 3);
    TM_putStepCode(save, 3, 2);
    // The first code takes the lowest two bits: 1 + 2 x 4 + 3 x 16 + 2 x 64 = 185.
    EXPECT_EQ(save[TMSAVE_STEP_LIST], 0b10111001);
    // Writing 0 must clear the old 3 and leave the code above it in the same byte alone.
    TM_putStepCode(save, 2, 0);
    EXPECT_EQ(TM_getStepCode(save, 2), 0);
    EXPECT_EQ(TM_getStepCode(save, 3), 2);
    // The last place of the list: 1984 / 4 = 496 with no remainder, so it is the lowest pair of
    // that byte.
    TM_putStepCode(save, 1984, 3);
    EXPECT_EQ(save[TMSAVE_STEP_LIST + 496], 3);
    TM_putStepCode(save, 1985, 3); // past the list: the seen bits stay untouched
    TM_putStepCode(save, -1, 3);
    EXPECT_EQ(save[TMSAVE_SEEN], 0);
    EXPECT_EQ(TM_getStepCode(save, 1985), 0);

    // Two places are left. The third code is dropped and the cursor stays at 1985 instead of
    // running on into the seen bits.
    cup()->stepCursor = 1983;
    TM_putStepCodeNext(cup(), 1);
    TM_putStepCodeNext(cup(), 2);
    TM_putStepCodeNext(cup(), 1);
    EXPECT_EQ(cup()->stepCursor, 1985);
    EXPECT_EQ(TM_getStepCode(save, 1983), 1);
    EXPECT_EQ(TM_getStepCode(save, 1984), 2);
    EXPECT_EQ(save[TMSAVE_SEEN], 0);

    TM_savePut16(save, TMSAVE_STEPS, 0x1234);
    // Byte 20 is the last of six 32-bit words. Both widths are stored low byte first, as the raw
    // bytes below show.
    TM_savePut32(save, TMSAVE_REDRAW_RNG + 20, 0xA1B2C3D4);
    EXPECT_EQ(save[2732], 0x34);
    EXPECT_EQ(save[2733], 0x12);
    EXPECT_EQ(save[204], 0xD4);
    EXPECT_EQ(TM_saveGet32(save, TMSAVE_REDRAW_RNG + 20), 0xA1B2C3D4u);
    EXPECT_EQ(TM_saveGet16(save, TMSAVE_STEPS), 0x1234);
}

TEST_F(Records, CompetitionsKnowTheirContextAndUserTeams)
{
    ZDTM_COMP *c = TM_getComp(cup(), 2);
    EXPECT_EQ(c, &cup()->comps[2]);
    // Spoiled on purpose: the next lookup has to write the index 2 back into the competition.
    c->index = 0;
    EXPECT_EQ(TM_getComp(cup(), 2)->index, 2) << "the back link is stamped";
    EXPECT_EQ(TM_compCup(c), cup());
    EXPECT_EQ(TM_getComp(cup(), 3), nullptr);
    EXPECT_EQ(TM_getComp(cup(), -1), nullptr);

    // The return value is the new number of user teams, so 0 is free to mean that there was no
    // room.
    EXPECT_EQ(TM_addEntrant(c, 11), 1);
    EXPECT_EQ(TM_addEntrant(c, 7), 2);
    // Status bytes run parallel to the user teams; place 1 belongs to team 7, the second one
    // added.
    c->userTeamStatus[1] = 3;
    EXPECT_EQ(TM_isUserTeam(c, 7), 1);
    EXPECT_EQ(TM_isUserTeam(c, 8), 0);
    EXPECT_EQ(TM_userTeamStatus(c, 7), 3);
    EXPECT_EQ(TM_userTeamStatus(c, 8), 0);
    // Fills the places that are left, so that the next team finds none.
    for (int i = 2; i < TM_USER_STATUS; i++)
        EXPECT_EQ(TM_addEntrant(c, (uint16_t)(100 + i)), i + 1);
    EXPECT_EQ(TM_addEntrant(c, 999), 0) << "no status byte left";
    EXPECT_EQ(c->userTeamCount, TM_USER_STATUS);
}

TEST_F(Records, UserFixturesAndTheirPartnersAreMarked)
{
    cup()->compCount = 2;
    ZDTM_COMP *league = comp(0);
    ZDTM_COMP *cupComp = comp(1);
    TM_addEntrant(league, 11);
    TM_addEntrant(cupComp, 4);
    // League: group 0 holds fixtures 0-2, group 1 fixture 3, linked to fixture 5 outside any group.
    ZDTM_GROUP &g0 = league->stage.groups[0];
    g0.firstFixture = 0;
    g0.fixtureCount = 3;
    ZDTM_GROUP &g1 = league->stage.groups[1];
    g1.firstFixture = 3;
    g1.fixtureCount = 1;
    const uint16_t pairs[4][2] = {{11, 2}, {3, 4}, {5, 6}, {7, 11}};
    // A fixture that is its own partner counts as unlinked.
    for (int i = 0; i < 6; i++)
        league->fixtures[i].partner = i;
    for (int i = 0; i < 4; i++) {
        league->fixtures[i].home = pairs[i][0];
        league->fixtures[i].away = pairs[i][1];
    }
    league->fixtures[3].partner = 5;
    // Neither group covers fixture 5 and team 8 is no user team, so it can only be marked through
    // its link from fixture 3.
    league->fixtures[5].home = 8;
    TM_markUserFixtures(cup());
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[0]), 1);
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[1]), 0) << "team 4 is a user team of the cup only";
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[2]), 0);
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[3]), 1);
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[5]), 1) << "the partner";
    // This call tests the one competition against the user teams of all of them, so team 4,
    // entered in the cup, now marks fixture 1. Fixture 2, with teams 5 and 6, still belongs to
    // nobody.
    TM_markUserFixturesOf(cup(), league);
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[1]), 1) << "the user teams of every competition";
    EXPECT_EQ(TM_fixtureIsUser(&league->fixtures[2]), 0);
}

namespace {

class RecordTeams : public dbtest::DbFixture {
protected:
    void TearDown() override
    {
        // The test leaves the tournament heap allocated, so it is released here before the
        // database fixture is taken down.
        TM_purgeHeap();
        DbFixture::TearDown();
    }
};

} // namespace

TEST_F(RecordTeams, GroupsSharingTeamsListEachOnce)
{
    // Groups 19 and 13 share teams 2 and 3; 13 comes first in the record's order.
    main_ = dbtest::mainImage({13, 19, 77}, {1, 2, 3, 4, 5}, {});
    // The literals are split after \xFFFF because a hex escape takes every hex digit that follows:
    // written in one piece, the A to E of the next part would be read as part of the number.
    names_ = dbtest::nameFile({u"A", u"B", u"C"},
                              {u"AAA\xFFFF" u"A\xFFFF" u"A", u"BBB\xFFFF" u"B\xFFFF" u"B", u"CCC\xFFFF" u"C\xFFFF" u"C",
                               u"DDD\xFFFF" u"D\xFFFF" u"D", u"EEE\xFFFF" u"E\xFFFF" u"E"},
                              {});
    ASSERT_EQ(DB_bindImage(main_.data(), main_.size()), 1);
    ASSERT_EQ(DB_bindLangImage(names_.data(), names_.size()), 1);
    // Teams are added out of numerical order, so the expected list can tell insertion order from
    // sorting.
    for (uint16_t t : {3, 2, 4})
        ASSERT_EQ(DB_addTeamToGroup(19, t), 1);
    for (uint16_t t : {2, 1, 3})
        ASSERT_EQ(DB_addTeamToGroup(13, t), 1);
    ASSERT_EQ(DB_addTeamToGroup(77, 5), 1);

    TM_purgeHeap();
    EXPECT_EQ(TM_getRecord(), nullptr) << "no heap, no record";
    EXPECT_EQ(TM_buildRecordTeams(), 0);
    TM_initHeap();
    TMRecord *rec = TM_getRecord();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(TM_allocRecord(), rec) << "allocated once";
    // A leftover value that building the list has to reset to 0.
    rec->entries[0].trophies = 32;
    ASSERT_EQ(TM_buildRecordTeams(), 4);
    // Group 13 gives 2, 1, 3 as they were added; of group 19's 3, 2, 4 only 4 is new. Team 5 of
    // group 77 is not taken in.
    const uint16_t order[4] = {2, 1, 3, 4};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(rec->entries[i].team, order[i]) << i;
        EXPECT_EQ(rec->entries[i].trophies, 0);
    }

    rec->entries[1].trophies = 16 | 8;
    uint8_t out[TM_RECORD_BYTES];
    TM_packRecord(rec, out);
    EXPECT_EQ(bytes::getLE16(out), 4);
    // A two-byte count comes first, then four bytes for each entry: team, then trophies. Entry 1
    // therefore starts at 2 + 4, and its trophies, 16 + 8 = 24, are two bytes further.
    EXPECT_EQ(bytes::getLE16(out + 2 + 4), 1);
    EXPECT_EQ(bytes::getLE16(out + 4 + 4), 24);
    TMRecord back;
    ASSERT_EQ(TM_unpackRecord(out, &back), 1);
    // Compares the whole struct, and back starts uninitialised, so unpacking must also fill the
    // entries beyond the count.
    EXPECT_EQ(std::memcmp(&back, rec, sizeof back), 0);
    // One more than the 512 entries; as with the request, the call fails and the count is held at
    // the limit.
    bytes::putLE16(out, 513);
    EXPECT_EQ(TM_unpackRecord(out, &back), 0);
    EXPECT_EQ(back.count, 512);
}
