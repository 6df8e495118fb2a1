// The reward table (eleven tournaments whose win earns a card and may open
// further tournaments), the rewards screen that lists it, the reward news
// shown after a win, and the qualifiers popup "message3" of the world-cup
// tournaments.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    REWARD_ENTRIES = 11,
    REWARD_BYTES = 16 * REWARD_ENTRIES, // the user file's block
    REWARD_LOCKED = 1,
    REWARD_OPEN = 2,
    REWARD_WON = 3,
    REWARD_KIND_NONE = 1,   // winning opens nothing
    REWARD_KIND_OPENS = 2,  // opens the entry of param
    REWARD_KIND_JOINT = 3,  // opens param once every kind-3 entry aiming at it is won
    REWARD_NEWS_BOX = 1234567,
    REWARD_NEWS_NONE = 0,
    REWARD_NEWS_OPENED = 1,
    REWARD_NEWS_WON = 2,
    MESSAGE3_BOX = -667,
    MESSAGE3_ROWS = 16,
};

// One reward: 0 in a word only while the table was never filled.
struct RewardEntry {
    int32_t state;  // REWARD_LOCKED, REWARD_OPEN, REWARD_WON
    int32_t kind;   // REWARD_KIND_*
    int32_t param;  // the entry it opens
    uint32_t card;  // the card's four-character id (CD01 ... CD11)
};
struct RewardTable {
    RewardEntry entries[REWARD_ENTRIES];
};

RewardTable *FESCR_rewards_getTable();
// Each word still 0 takes its default, unless "UNLOCK_TOURNAMENT" is set
// (a fresh table then locks nothing).
void FESCR_rewards_initTable();
// The user file's block: written field by field, little-endian; read
// back with every entry checked (state 0-3, kind 0-3, param 0-10, card 0
// or CD00-CD11: an entry outside is reset), then the defaults applied.
// The number of entries reset.
void FESCR_rewards_pack(uint8_t *out);
int FESCR_rewards_unpack(const uint8_t *in);
// The table copied into the user-file buffer.
void FESCR_rewards_storeTable();
// A won tournament: the entry becomes won; 1 (and the reward-won flag
// raised) when it was not won before.
int FESCR_rewards_setWon(int entry);
// The unlock pass: the entries the won ones open become open, with news.
void FESCR_rewards_unlock();
// Pending news: the user file saved, and for an opened entry the news box
// (box id REWARD_NEWS_BOX); 1 when there was news.
int FESCR_rewards_showNews(FEScreen *screen);
int FESCR_rewards_getNewsState();
const char16_t *FESCR_rewards_getNewsText();
int FESCR_rewards_getWonFlag();
// The database group that names an entry.
int FESCR_rewards_groupOf(int entry);

void FESCR_rewards_register();
intptr_t FESCR_rewards_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
void FESCR_rewards_showCard(FEScreen *screen);

// The qualifiers popup of game modes 19-24.
int FESCR_message3_open(FEScreen *screen);
void FESCR_message3_setText(const char16_t *text);
const char16_t *FESCR_message3_getText();
void FESCR_message3_fill(FEScreen *box);
