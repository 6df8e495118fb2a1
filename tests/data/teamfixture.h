// A small league made in memory: teams with squads of rated players, for
// the team, statistics, transfer and team-sheet tests.
#pragma once

#include "data/dbstats.h"
#include "data/dbteam.h"
#include "dbfixture.h"

#include <map>

namespace dbtest {

// Turns a short list of squads into a complete bound database. bindLeague makes a team record and
// packed player records from each SquadSpec, adds four players without a team, sorts players and
// names by id so that they still pair up by position, and hands the two images to the database.
// The squad, the slots, the skills and the names all follow from the team number and the player's
// index, so a test can work out what it should find. setStats and elevenOf serve tests on the
// bound league.
struct SquadSpec {
    uint16_t team;
    // At most 99, since player 100 of team 1 would get id 200 and player 101 the id 201, which is
    // the first of team 2.
    int players;         // squad size
    uint8_t nation = 1;  // team nation code
    bool managed = true; // the user-managed flag
    // Shares a 32-bit word with the nation and has to stay below 1 << 24.
    uint32_t money = 50000;
};

// Natural positions of a 4-4-2 eleven (rows 3, 5, 1) and of the others.
inline int squadPosition(int i)
{
    static const int eleven[11] = {0, 1, 3, 5, 7, 15, 16, 18, 19, 26, 28};
    static const int others[8] = {0, 3, 5, 16, 18, 26, 7, 15};
    // After the eleven the second list repeats: index 11 and index 19 both give position 0.
    return i < 11 ? eleven[i] : others[(i - 11) % 8];
}

// Nothing is bound by SetUp here; a test calls bindLeague first.
class TeamFixture : public DbFixture {
protected:
    // Player ids are team * 100 + 1 + i; the first eleven start (slot =
    // position), the next five sit on the bench, the rest are reserves. The
    // better players come first.
    void bindLeague(const std::vector<SquadSpec> &teams, int groups = 1)
    {
        // The header stays zero apart from the three section offsets, so both stamps are 0 in this
        // image.
        std::vector<uint8_t> out(DBIMAGE_HEADER_SIZE, 0);
        std::vector<TinyPlayer> names;
        std::vector<std::vector<uint8_t>> teamRecs, playerRecs;
        for (const SquadSpec &t : teams) {
            std::vector<uint8_t> r(DB_TEAM_REC_SIZE, 0);
            bytes::putLE16(r.data(), t.team);
            // The nation sits in the top byte: 50000 with nation 1 gives 0x0100C350.
            bytes::putLE32(r.data() + 8, t.money | ((uint32_t)t.nation << 24));
            // The squad size starts at bit 8 and the managed flag is bit 6, so 18 managed players
            // give 0x1240.
            uint32_t w3 = ((uint32_t)t.players << 8) | (t.managed ? 1u << 6 : 0);
            bytes::putLE32(r.data() + 12, w3);
            // The rows 3, 5 and 1 of the formation, packed as 0x4A6000; they must agree with the
            // eleven in squadPosition.
            bytes::putLE32(r.data() + 28, (3u << 13) | (5u << 17) | (1u << 22));
            for (int i = 0; i < t.players; i++) {
                // The fifth player of team 2 has i = 4 and so gets id 205.
                const uint16_t id = (uint16_t)(t.team * 100 + 1 + i);
                uint8_t *e = r.data() + TEAMREC_SQUAD + 4 * i;
                bytes::putLE16(e, id);
                e[2] = (uint8_t)(i + 1);
                e[3] = (uint8_t)(i < 11 ? squadPosition(i) : i < 16 ? SLOT_BENCH : SLOT_RESERVE);
                PlayerInfo p{};
                p.id = id;
                // The same position as the slot of a starter, so the eleven play where they
                // belong.
                p.attrF = (uint8_t)squadPosition(i);
                p.age = 24;
                p.heightCm = 180;
                p.weightKg = 75;
                p.value = 1000;
                p.nationality = t.nation;
                p.imageFlag = 1;
                // Skill drops by one every six players: 6 for the first six, 5 for the next six,
                // and never below 1 from index 30 on.
                const int skill = std::max(1, 6 - i / 6);
                for (uint8_t &s : p.skills)
                    s = (uint8_t)skill;
                std::vector<uint8_t> pr(DB_PLAYER_REC_SIZE, 0);
                DB_packPlayerRecord(pr.data(), &p);
                playerRecs.push_back(pr);
                // The second name codes index and team: player 102 has i = 1 and team 1, which
                // gives "PBb". The letters repeat after 26 players.
                names.push_back({id, u"First", u"P" + std::u16string(1, (char16_t)(u'A' + i % 26)) +
                                                    std::u16string(1, (char16_t)(u'a' + t.team % 26))});
            }
            teamRecs.push_back(r);
        }
        // A few players in no squad, for the free transfers.
        for (uint16_t id = 9001; id <= 9004; id++) {
            // The skills and the image flag keep the zero of the initializer, unlike those of
            // squad players.
            PlayerInfo p{};
            p.id = id;
            p.attrF = 16;
            p.age = 20;
            p.heightCm = 175;
            p.weightKg = 70;
            p.value = 500;
            p.nationality = 1;
            std::vector<uint8_t> pr(DB_PLAYER_REC_SIZE, 0);
            DB_packPlayerRecord(pr.data(), &p);
            playerRecs.push_back(pr);
            names.push_back({id, u"Free", u"Agent"});
        }
        // Player lookups need ascending ids. The team records are not sorted, so the specs must
        // already list the teams in ascending order.
        std::sort(playerRecs.begin(), playerRecs.end(),
                  [](const auto &a, const auto &b) { return bytes::getLE16(a.data()) < bytes::getLE16(b.data()); });
        // Sorted by the same key as the records, because nameFile links names to players by
        // position.
        std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        auto section = [&](int field, const std::vector<std::vector<uint8_t>> &recs) {
            align4(out);
            bytes::putLE32(out.data() + field, (uint32_t)out.size());
            put32(out, (uint32_t)recs.size());
            put32(out, 0);
            for (const auto &r : recs)
                out.insert(out.end(), r.begin(), r.end());
        };
        std::vector<std::vector<uint8_t>> groupRecs;
        std::vector<std::u16string> groupNames;
        for (int g = 1; g <= groups; g++) {
            std::vector<uint8_t> r(DB_GROUP_REC_SIZE, 0);
            bytes::putLE16(r.data(), (uint16_t)g);
            // Group 1 takes the teams, up to 64 of them; further groups stay empty.
            const int n = g == 1 ? std::min<int>((int)teams.size(), 64) : 0;
            // For group 1 with three teams the word is 0x32; an empty group 2 gives 0x1002.
            bytes::putLE32(r.data() + 4, ((uint32_t)(g - 1) << 12) | ((uint32_t)n << 4) | 2);
            for (int c = 0; c < n; c++)
                bytes::putLE16(r.data() + 8 + 2 * c, teams[c].team);
            groupRecs.push_back(r);
            groupNames.push_back(u"Group " + std::u16string(1, (char16_t)(u'0' + g)));
        }
        std::vector<std::u16string> teamNames;
        // Team 1 becomes "TB", "Team B" and "Team B United", since the letter is the remainder by
        // 26 counted from A.
        for (const SquadSpec &t : teams)
            teamNames.push_back(u"T" + std::u16string(1, (char16_t)(u'A' + t.team % 26)) + u"\xFFFF" u"Team " +
                                std::u16string(1, (char16_t)(u'A' + t.team % 26)) + u"\xFFFF" u"Team " +
                                std::u16string(1, (char16_t)(u'A' + t.team % 26)) + u" United");
        section(DBIMAGE_GROUPS, groupRecs);
        section(DBIMAGE_TEAMS, teamRecs);
        section(DBIMAGE_PLAYERS, playerRecs);
        // The local buffer ends with this call, so the image is stored in the member before it is
        // bound.
        main_ = out;
        names_ = nameFile(groupNames, teamNames, names);
        ASSERT_EQ(DB_bindImage(main_.data(), main_.size()), 1);
        ASSERT_EQ(DB_bindLangImage(names_.data(), names_.size()), 1);
        // Swaps and flags are not part of the images, so they are reset to keep an earlier test
        // from changing the sheets.
        TEAMSHEET_clearSwaps();
        TEAMSHEET_setFlags(0);
    }

    // Suspends (or injures) a player for his team.
    void setStats(uint32_t team, uint32_t player, int suspension, int injuryDays = 0)
    {
        PlayerStatsInfo s;
        // The returned index goes back into DB_setPlayerStats, so the write is aimed at the record
        // that was read, and the other statistics are kept.
        const int at = DB_getPlayerStats(&s, team, player);
        s.suspension = (uint8_t)suspension;
        // The condition is built anew, so the default of 0 days also replaces an earlier injury.
        s.condition = STATS_condition(0, injuryDays, 0, 0, 100);
        ASSERT_EQ(DB_setPlayerStats(&s, team, player, at), 1);
    }

    static std::vector<uint16_t> elevenOf(const TeamSheet &sh, int set = 0)
    {
        std::vector<uint16_t> out;
        // Slots with player 0 are left out, so the result can hold fewer than eleven ids and its
        // indexes are then not slot numbers.
        for (const LineupEntry &e : sh.sets[set].eleven)
            if (e.player)
                out.push_back(e.player);
        return out;
    }
};

} // namespace dbtest
