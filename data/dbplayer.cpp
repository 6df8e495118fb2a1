// Player records, name links and the player operations.
#include "data/dbplayer.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbpool.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "cmn/mem.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads, edits, creates, resets and lists players. A player's figures are bit fields in his
// record; his names are strings in two pools, reached through a link record at the same position
// as his own record. Adding or removing a player must therefore change both tables at the same
// position, and deleting a pool string means correcting the indexes in other links. Changes are
// counted per table, and the custom capacity limits them. The list functions fill shared sort
// tables, so a new listing replaces the previous one in that table.
uint32_t bits(uint32_t w, int lo, int width) { return (w >> lo) & ((1u << width) - 1); }
uint32_t put(uint32_t w, int lo, int width, uint32_t v)
{
    // A value too large for its field is cut, not reported: 9 written to a 3-bit field stores 1.
    // The width must stay below 32, because a 32-bit shift by 32 is undefined.
    const uint32_t mask = ((1u << width) - 1) << lo;
    return (w & ~mask) | ((v << lo) & mask);
}

// Bit positions of the twelve skills: word (3 or 4) and lowest bit.
struct SkillBits {
    int word;
    int lo;
};
// The index is the skill number, and the order is not that of the bits: skill 0 lies in bits 5-7
// of word 3, skill 1 in bits 2-4. Reordering the entries would exchange skills in records already
// stored.
const SkillBits kSkillBits[PLAYER_SKILLS] = {
    {3, 5}, {3, 2}, {3, 8}, {3, 11}, {3, 14}, {3, 17}, {3, 26}, {3, 20}, {3, 23}, {3, 29}, {4, 5}, {4, 8},
};

DbTable *players() { return DB_table(DBT_PLAYER); }
DbTable *links() { return DB_table(DBT_PLAYER_NAME_LINK); }
DbTable *firstPool() { return DB_table(DBT_PLAYER_FIRST_NAME); }
DbTable *secondPool() { return DB_table(DBT_PLAYER_SECOND_NAME); }

uint8_t *linkAt(int position)
{
    DbTable *l = links();
    // Callers pass the result of DB_findRecord straight in, so the -1 of an unknown player must
    // end here as null.
    if (position < 0 || position >= l->count)
        return nullptr;
    return DB_recordAt(l, position);
}

// Names of at most 39 characters; longer ones are cut.
int nameChars(const char16_t *s) { return std::min(DB_nameLength(s), 39); }

// Finds or adds a name in a pool for the link at position; the index, or -1
// when the pool has no room. *owned tells whether the link owns the string.
int placeName(DbTable *pool, int which, const char16_t *name, bool *owned)
{
    char16_t buf[40];
    const int n = nameChars(name);
    std::memcpy(buf, name, sizeof(char16_t) * (size_t)n);
    buf[n] = 0;
    const uint16_t ownBit = which == 0 ? DBLINK_OWNS_FIRST : DBLINK_OWNS_SECOND;
    const int found = DB_poolFind(pool->records, buf);
    // A string already in the pool is shared. It counts as owned only if a link with the ownership
    // bit refers to it; an image's string has no such link, and releaseName then leaves it in the
    // pool.
    if (found >= 0) {
        *owned = false;
        DbTable *l = links();
        for (int k = 0; k < l->count; k++) {
            const uint8_t *o = DB_recordAt(l, k);
            if (bytes::getLE16(o + 2 + 2 * which) == found && (bytes::getLE16(o) & ownBit)) {
                *owned = true;
                break;
            }
        }
        return found;
    }
    // The size is in bytes with the terminator counted, so "none" takes 2 * (4 + 1) = 10.
    if (!pool->records || !DB_poolReserve(pool->records, 1) ||
        !DB_poolAdd(pool->records, buf, 2 * (n + 1)))
        return -1;
    pool->count = DB_poolCount(pool->records);
    pool->changedCount++;
    *owned = true;
    // The new string is the last in the pool, so its index is the new count less one.
    return pool->count - 1;
}

// Releases one owned name string of a link that is being dropped.
void releaseName(DbTable *pool, int which, uint8_t *link)
{
    const uint16_t ownBit = which == 0 ? DBLINK_OWNS_FIRST : DBLINK_OWNS_SECOND;
    const int idx = bytes::getLE16(link + 2 + 2 * which);
    // The index is cleared even if the string stays, so the link no longer refers to it in either
    // case.
    bytes::putLE16(link + 2 + 2 * which, 0);
    if (!(bytes::getLE16(link) & ownBit))
        return;
    DbTable *l = links();
    // Another link may share the string, and then it has to stay in the pool.
    for (int k = 0; k < l->count; k++) {
        const uint8_t *o = DB_recordAt(l, k);
        if (o != link && bytes::getLE16(o + 2 + 2 * which) == idx)
            return;
    }
    if (!DB_poolDelete(pool->records, idx))
        return;
    pool->count = DB_poolCount(pool->records);
    // The strings behind the deleted one move down a place, so links to them must follow: once
    // string 7 is gone, index 9 becomes 8. Without this, other players would show the wrong names.
    for (int k = 0; k < l->count; k++) {
        uint8_t *o = DB_recordAt(l, k);
        const int v = bytes::getLE16(o + 2 + 2 * which);
        if (o != link && v > idx)
            bytes::putLE16(o + 2 + 2 * which, (uint16_t)(v - 1));
    }
    pool->changedCount--;
}

// Copies at most 39 characters and a terminator.
void copy40(char16_t *dst, const char16_t *src)
{
    int n = 0;
    while (src && n < 39 && src[n]) {
        dst[n] = src[n];
        n++;
    }
    // The rest is filled with zeros, so dst needs room for all 40 characters. A null src gives an
    // empty name.
    while (n < 40)
        dst[n++] = 0;
}

void buildFullName(char16_t *out, const PlayerName &name, bool blankAlways)
{
    // Holds the longest join: 40 + 1 + 40 characters and the terminator. The result is cut to 39
    // characters on the way out.
    char16_t buf[82];
    int n = 0;
    for (int i = 0; name.first[i] && i < 40; i++)
        buf[n++] = name.first[i];
    // Matters only for an empty first name: DB_getPlayerRaw then keeps a leading blank,
    // DB_getPlayer does not.
    if (n > 0 || blankAlways)
        buf[n++] = u' ';
    for (int i = 0; name.second[i] && i < 40; i++)
        buf[n++] = name.second[i];
    buf[n] = 0;
    copy40(out, buf);
}

} // namespace

void DB_unpackPlayerRecord(const uint8_t *rec, PlayerInfo *info)
{
    const uint32_t w1 = bytes::getLE32(rec + 4), w2 = bytes::getLE32(rec + 8);
    const uint32_t w3 = bytes::getLE32(rec + 12), w4 = bytes::getLE32(rec + 16);
    info->id = info->idCopy = bytes::getLE16(rec);
    info->value = bytes::getLE16(rec + 2);
    info->attrE = (uint16_t)bits(w1, 0, 9);
    // Age, height and weight are stored less a base. A 9 in the age field reads as 25, and the
    // ranges are 16-47 years, 128-255 cm and 32-159 kg.
    info->age = (uint8_t)(16 + bits(w1, 9, 5));
    info->attrG = (uint8_t)bits(w1, 14, 2);
    info->nationality = (int16_t)bits(w1, 16, 8);
    info->editState = (uint8_t)bits(w1, 24, 2);
    info->attrF = (uint8_t)bits(w1, 26, 6);
    // The field has a meaning only in an edited or created record; for an untouched one it reads
    // as 0 whatever the bits hold.
    info->attrJ = (info->editState == 1 || info->editState == 2) ? (uint8_t)bits(w2, 0, 7) : 0;
    info->heightCm = (uint8_t)(128 + bits(w2, 7, 7));
    info->weightKg = (uint16_t)(32 + bits(w2, 14, 7));
    info->attrB = (uint8_t)bits(w2, 21, 6);
    info->hairColour = (uint8_t)bits(w2, 27, 5);
    info->attrA = (uint8_t)bits(w3, 0, 2);
    info->imageFlag = (uint8_t)bits(w4, 0, 1);
    info->skinTone = (uint8_t)bits(w4, 1, 4);
    info->attrH = (uint8_t)bits(w4, 11, 6);
    info->attrI = (uint8_t)bits(w4, 17, 6);
    info->attrC = (uint8_t)bits(w4, 23, 4);
    info->attrD = (uint8_t)bits(w4, 27, 5);
    int sum = 0;
    for (int k = 0; k < PLAYER_SKILLS; k++) {
        info->skills[k] = (uint8_t)bits(kSkillBits[k].word == 3 ? w3 : w4, kSkillBits[k].lo, 3);
        sum += info->skills[k];
    }
    info->skillSum = (int16_t)sum;
}

void DB_packPlayerRecord(uint8_t *rec, const PlayerInfo *info)
{
    // The fields put in below cover all 32 bits of each of the four words, so info must be filled
    // completely. A field left unset would replace the stored one.
    uint32_t w1 = bytes::getLE32(rec + 4), w2 = bytes::getLE32(rec + 8);
    uint32_t w3 = bytes::getLE32(rec + 12), w4 = bytes::getLE32(rec + 16);
    // Age is clamped instead of cut: 12 is stored as 0 and reads back as 16, 60 is stored as 31
    // and reads back as 47.
    const uint32_t age = info->age < 16 ? 0 : std::min<uint32_t>(info->age - 16u, 31u);
    bytes::putLE16(rec, info->id);
    bytes::putLE16(rec + 2, (uint16_t)std::min<uint32_t>(info->value, 0xFFFF));
    w1 = put(w1, 0, 9, info->attrE);
    w1 = put(w1, 9, 5, age);
    w1 = put(w1, 14, 2, info->attrG);
    w1 = put(w1, 16, 8, (uint32_t)info->nationality & 0xFF);
    w1 = put(w1, 24, 2, info->editState);
    w1 = put(w1, 26, 6, info->attrF);
    w2 = put(w2, 0, 7, info->attrJ);
    w2 = put(w2, 7, 7, (uint32_t)(info->heightCm - 128));
    w2 = put(w2, 14, 7, (uint32_t)(info->weightKg - 32));
    w2 = put(w2, 21, 6, info->attrB);
    w2 = put(w2, 27, 5, info->hairColour);
    w3 = put(w3, 0, 2, info->attrA);
    w4 = put(w4, 0, 1, info->imageFlag);
    w4 = put(w4, 1, 4, info->skinTone);
    w4 = put(w4, 11, 6, info->attrH);
    w4 = put(w4, 17, 6, info->attrI);
    w4 = put(w4, 23, 4, info->attrC);
    w4 = put(w4, 27, 5, info->attrD);
    for (int k = 0; k < PLAYER_SKILLS; k++) {
        if (kSkillBits[k].word == 3)
            w3 = put(w3, kSkillBits[k].lo, 3, info->skills[k]);
        else
            w4 = put(w4, kSkillBits[k].lo, 3, info->skills[k]);
    }
    bytes::putLE32(rec + 4, w1);
    bytes::putLE32(rec + 8, w2);
    bytes::putLE32(rec + 12, w3);
    bytes::putLE32(rec + 16, w4);
}

int DB_unpackPlayerName(int position, PlayerName *out)
{
    const uint8_t *link = linkAt(position);
    if (!out)
        return 0;
    // Cleared before the lookups, so both names are empty whenever 0 is returned for a bad link.
    // DB_getPlayer, DB_getPlayerRaw and DB_setPlayer ignore the result and depend on this.
    std::memset(out, 0, sizeof(*out));
    if (!link)
        return 0;
    out->flags = bytes::getLE16(link);
    const char16_t *second = DB_poolGet(secondPool()->records, bytes::getLE16(link + 4));
    // The second name decides whether the player counts as named; a missing first name merely
    // leaves that part empty.
    if (!second)
        return 0;
    const char16_t *first = DB_poolGet(firstPool()->records, bytes::getLE16(link + 2));
    if (first) {
        // Taken before the lead word is skipped, because nameTag comes from its low byte. For a
        // plain first name it is simply the first character.
        out->firstWord = first[0];
        // An image first name begins with one lead word before the name.
        if (!(out->flags & DBLINK_PLAIN_FIRST) && first[0])
            first++;
        copy40(out->first, first);
    }
    copy40(out->second, second);
    return 1;
}

const char16_t *DB_playerSecondNameAt(int position)
{
    const uint8_t *link = linkAt(position);
    return link ? DB_poolGet(secondPool()->records, bytes::getLE16(link + 4)) : nullptr;
}

int DB_getPlayer(PlayerInfo *info, uint32_t id)
{
    const int pos = DB_findRecord(players(), id, nullptr);
    if (pos < 0)
        return 0;
    // Without info the call only tells whether the id exists.
    if (!info)
        return 1;
    DB_unpackPlayerRecord(DB_recordAt(players(), pos), info);
    PlayerName name;
    DB_unpackPlayerName(pos, &name);
    info->knownByFirstName = (uint8_t)(name.flags & DBLINK_KNOWN_BY_FIRST);
    info->firstNameLength = (uint16_t)DB_nameLength(name.first);
    info->nameTag = (int16_t)(name.firstWord & 0xFF);
    buildFullName(info->fullName, name, false);
    return 1;
}

int DB_getPlayerRaw(PlayerInfo *info, uint32_t id)
{
    const int pos = DB_findRecord(players(), id, nullptr);
    if (pos < 0 || !info)
        return 0;
    const uint8_t *rec = DB_recordAt(players(), pos);
    // Unpacked aside, so that fields not copied below, such as age and editState, keep what the
    // caller had in info.
    PlayerInfo full;
    DB_unpackPlayerRecord(rec, &full);
    const uint32_t w2 = bytes::getLE32(rec + 8);
    info->id = info->idCopy = full.id;
    info->nationality = full.nationality;
    // The value is cut to its low byte, and height and weight are given as stored, without their
    // bases: 180 cm comes out as 52.
    info->value = full.value & 0xFF;
    info->heightCm = (uint8_t)bits(w2, 7, 7);
    info->weightKg = (uint16_t)bits(w2, 14, 7);
    info->skillSum = full.skillSum;
    info->skinTone = full.skinTone;
    info->hairColour = full.hairColour;
    info->attrA = full.attrA;
    info->attrB = full.attrB;
    info->attrC = full.attrC;
    info->attrD = full.attrD;
    info->attrE = full.attrE;
    info->attrH = full.attrH;
    info->attrI = full.attrI;
    std::memcpy(info->skills, full.skills, sizeof info->skills);
    PlayerName name;
    DB_unpackPlayerName(pos, &name);
    info->knownByFirstName = (uint8_t)(name.flags & DBLINK_KNOWN_BY_FIRST);
    info->firstNameLength = (uint16_t)DB_nameLength(name.first);
    info->nameTag = (int16_t)(name.firstWord & 0xFF);
    buildFullName(info->fullName, name, true);
    return 1;
}

int DB_setPlayer(PlayerInfo *info, uint32_t id)
{
    DbTable *t = players();
    const int pos = DB_findRecord(t, id, nullptr);
    if (pos < 0 || !info)
        return 0;
    uint8_t *rec = DB_recordAt(t, pos);

    // Joins the stored names the way info->fullName is joined, so the pools and the link are
    // touched only when the name really differs.
    PlayerName name;
    DB_unpackPlayerName(pos, &name);
    char16_t stored[82] = {};
    if (info->firstNameLength != 0) {
        DB_appendName(stored, name.first);
        DB_appendName(stored, u" ");
    }
    DB_appendName(stored, name.second);

    // These limits are written into the caller's info as well, not just into the record.
    info->skinTone = std::min<uint8_t>(info->skinTone, PLAYER_MAX_SKIN);
    info->hairColour = std::min<uint8_t>(info->hairColour, PLAYER_MAX_HAIR);
    info->attrD = std::min<uint8_t>(info->attrD, PLAYER_MAX_ATTR_D);
    info->attrC = std::min<uint8_t>(info->attrC, PLAYER_MAX_ATTR_C);
    info->attrB = std::min<uint8_t>(info->attrB, PLAYER_MAX_ATTR_B);
    for (uint8_t &s : info->skills)
        s = std::min<uint8_t>(s, PLAYER_MAX_SKILL);

    // The record's own state decides whether this is a first change, so a
    // stale work record cannot count one player twice.
    int state = (int)bits(bytes::getLE32(rec + 4), 24, 2);
    // The first edit of an image record takes one of the customCapacity changes and is refused
    // when none is left. A record in state 1 or 2 is already counted and keeps its state.
    if (state == 0) {
        if (t->changedCount >= t->customCapacity)
            return 0;
        state = 1;
        t->changedCount++;
    }
    info->editState = (uint8_t)state;

    // Ends the name inside its field, so the copies below fit their 40-character buffers.
    info->fullName[39] = 0;
    if (DB_namesDiffer(info->fullName, stored)) {
        const int len = DB_nameLength(info->fullName);
        // firstNameLength splits the joined name. For "Abc Def" and 3 the first name is "Abc", the
        // blank is passed over and the second name is "Def"; with 0 the whole text becomes the
        // second name.
        const int fl = std::min<int>(info->firstNameLength, len);
        char16_t first[40] = {}, second[40] = {};
        std::memcpy(first, info->fullName, sizeof(char16_t) * (size_t)fl);
        int from = fl;
        if (fl > 0 && from < len && info->fullName[from] == u' ')
            from++;
        std::memcpy(second, info->fullName + from, sizeof(char16_t) * (size_t)(len - from));
        DB_setPlayerName(id, first, second);
    }

    const uint32_t oldJ = bits(bytes::getLE32(rec + 8), 0, 7);
    // A copy is packed, because the id, imageFlag and attrJ going into the record may differ from
    // those in the caller's info.
    PlayerInfo packed = *info;
    packed.id = (uint16_t)id;
    packed.imageFlag = 0;
    // A zero attrJ in info means no new value, and the 7 bits in the record are kept.
    if (!((state == 1 || state == 2) && info->attrJ != 0))
        packed.attrJ = (uint8_t)oldJ;
    DB_packPlayerRecord(rec, &packed);
    return 1;
}

int DB_setPlayerName(uint32_t id, const char16_t *first, const char16_t *second)
{
    const int pos = DB_findRecord(players(), id, nullptr);
    DbTable *l = links();
    uint8_t *link = linkAt(pos);
    if (pos < 0 || !link)
        return 0;
    // An existing link is dropped, which releases its strings, and another is inserted at the same
    // position, so the links stay in step with the players. A link marked new has no names to
    // release and is filled in place.
    if (!(bytes::getLE16(link) & DBLINK_NEW)) {
        DB_dropPlayerName(link, pos);
        if (DB_insertRecord(l, (uint32_t)pos) != pos)
            return 0;
        link = DB_recordAt(l, pos);
    }
    bool ownFirst = false, ownSecond = false;
    const int fi = placeName(firstPool(), 0, first ? first : u"", &ownFirst);
    const int si = placeName(secondPool(), 1, second ? second : u"", &ownSecond);
    // A pool without room leaves the index out of range: the player reads
    // as unnamed instead of borrowing another player's name.
    bytes::putLE16(link + 2, fi >= 0 ? (uint16_t)fi : 0xFFFF);
    bytes::putLE16(link + 4, si >= 0 ? (uint16_t)si : 0xFFFF);
    // The flags start afresh, so DBLINK_NEW goes. DBLINK_WRITTEN includes the DBLINK_PLAIN_FIRST
    // bit (0x70 contains 0x40), so DB_unpackPlayerName skips no lead word in a user's name.
    uint16_t flags = DBLINK_USER | DBLINK_WRITTEN;
    if (ownFirst)
        flags |= DBLINK_OWNS_FIRST;
    if (ownSecond)
        flags |= DBLINK_OWNS_SECOND;
    bytes::putLE16(link, flags);
    // Balanced by the decrement in DB_dropPlayerName for links with DBLINK_USER, so renaming the
    // same player again does not count him twice.
    l->changedCount++;
    // A 0 here does not mean that nothing happened: the old link is already replaced, and the name
    // that found no room is lost.
    return fi >= 0 && si >= 0 ? 1 : 0;
}

void DB_dropPlayerName(uint8_t *, int position)
{
    DbTable *l = links();
    // The link is found by position alone; the pointer passed in is not read.
    uint8_t *link = linkAt(position);
    if (!link)
        return;
    // Names and the change count are dealt with before the record is deleted, because the indexes,
    // ownership bits and user flag are read from it.
    releaseName(firstPool(), 0, link);
    releaseName(secondPool(), 1, link);
    if (bytes::getLE16(link) & DBLINK_USER)
        l->changedCount--;
    if (DB_deleteRecord(l, (uint32_t)position, 0)) {
        // After the deletion the former last slot lies just behind the count. It is marked empty,
        // like the spare slots DB_bindLangImage prepares.
        uint8_t *tail = DB_recordAt(l, l->count);
        if (tail && l->count < l->capacity) {
            bytes::putLE16(tail, DBLINK_EMPTY);
            bytes::putLE16(tail + 2, 0);
            bytes::putLE16(tail + 4, 0);
        }
    }
}

uint32_t DB_nextFreeId(int table, uint32_t base)
{
    DbTable *t = DB_table(table);
    uint32_t id = base;
    // Tries one id after another from base. If none below 0xFFFF is free the result is 0xFFFF,
    // which DB_createPlayer refuses.
    while (id < 0xFFFF && DB_findRecord(t, id, nullptr) >= 0)
        id++;
    return id;
}

int DB_createPlayer(PlayerInfo *info, uint32_t id)
{
    DbTable *t = players();
    DbTable *l = links();
    if (!info || !t->records || !l->records)
        return 0;
    // Tested before the first insert, so a full table leaves no half-made player. Both pools must
    // have a change to spare even if "none" is already among their strings.
    if (t->changedCount >= t->customCapacity || secondPool()->changedCount >= secondPool()->customCapacity ||
        firstPool()->changedCount >= firstPool()->customCapacity || l->changedCount >= l->customCapacity ||
        t->count >= t->capacity || l->count >= l->capacity)
        return 0;
    // The link table runs parallel to the player table; without that, a new
    // player's names would land on another player's link.
    if (l->count != t->count)
        return 0;
    if (id == 0)
        id = DB_nextFreeId(DBT_PLAYER, DB_PLAYER_ID_BASE);
    if (id == 0 || id >= 0xFFFF || DB_findRecord(t, id, nullptr) >= 0)
        return 0;
    const int e = DB_insertRecord(t, id);
    if (e < 0)
        return 0;
    uint8_t *rec = DB_recordAt(t, e);
    bytes::putLE16(rec, (uint16_t)id);
    // State 2 marks a created player. The other bits of the word start at 0, so his age reads as
    // 16.
    bytes::putLE32(rec + 4, put(0, 24, 2, 2));
    std::memset(info, 0, sizeof *info);
    info->id = (uint16_t)id;
    info->editState = 2;
    t->changedCount++;
    // The link must go to the very position the player record was given, or every later player
    // would read his neighbour's name.
    if (DB_insertRecord(l, (uint32_t)e) != e)
        return 0;
    // With this flag DB_setPlayerName fills the link just inserted instead of dropping it and
    // inserting another.
    bytes::putLE16(DB_recordAt(l, e), DBLINK_NEW);
    DB_setPlayerName(id, u"none", u"none");
    return 1;
}

int DB_resetPlayer(uint32_t id)
{
    DbTable *t = players();
    const int pos = DB_findRecord(t, id, nullptr);
    if (pos < 0)
        return 0;
    // Read before the revert, which may remove the record. State 1 leads to restoring the image's
    // names, state 2 to removing the player's link and memberships.
    const int state = (int)bits(bytes::getLE32(DB_recordAt(t, pos) + 4), 24, 2);
    if (state != 1 && state != 2)
        return 0;
    int index = -1, resetIndex = -1;
    if (!DB_revertRecord(DBT_PLAYER, DBT_PLAYER_RESET, id, &index, &resetIndex))
        return 0;
    if (state == 2) {
        // The record is gone: his link at the same position goes too, and
        // he leaves every squad and transfer.
        if (index >= 0)
            DB_dropPlayerName(linkAt(index), index);
        DB_releasePlayer(id, 1);
        return 1;
    }
    // The image's names, from the reset link at the reset copy's position
    // (the first-name string whole, lead word included), then the image
    // link's flags.
    DbTable *resetLinks = DB_table(DBT_PLAYER_NAME_LINK_RESET);
    // Without a reset link the figures are still reverted and the names stay as they are, which
    // counts as success.
    if (resetIndex < 0 || resetIndex >= resetLinks->count || !resetLinks->records)
        return 1;
    const uint8_t *image = DB_recordAt(resetLinks, resetIndex);
    const char16_t *first = DB_poolGet(DB_table(DBT_PLAYER_FNAME_RESET)->records, bytes::getLE16(image + 2));
    const char16_t *second = DB_poolGet(DB_table(DBT_PLAYER_SNAME_RESET)->records, bytes::getLE16(image + 4));
    DB_setPlayerName(id, first ? first : u"", second ? second : u"");
    uint8_t *link = linkAt(pos);
    if (!link)
        return 1;
    const uint16_t imageFlags = bytes::getLE16(image);
    // The link is no longer the user's: it leaves the link delta, and an
    // equal string it found in the pool is the image's, owned by nobody.
    if ((bytes::getLE16(link) & DBLINK_USER) && !(imageFlags & DBLINK_USER) && links()->changedCount > 0)
        links()->changedCount--;
    // This also withdraws the plain-first bit where the image lacks it, so the lead word copied
    // along with the first name is skipped again on reading.
    bytes::putLE16(link, imageFlags);
    return 1;
}

int DB_getPlayerInTeam(PlayerInfo *info, uint32_t player, uint32_t team)
{
    // info is filled once the player is found, so it holds his data even if 0 follows because the
    // team is unknown or does not list him.
    if (!DB_getPlayer(info, player))
        return 0;
    TeamInfo t;
    if (!DB_getTeam(&t, team, 0))
        return 0;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&t.sheet, listed, 0);
    for (int i = 0; i < n; i++)
        if (listed[i].player == player)
            return 1;
    return 0;
}

int DB_listTeamPlayers(uint32_t team)
{
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    // Emptied first, so an unknown team leaves an empty list and not the previous one.
    list->count = 0;
    TeamInfo t;
    if (!DB_getTeam(&t, team, 0))
        return 0;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&t.sheet, listed, 0);
    for (int i = 0; i < n; i++) {
        bool seen = false;
        // The sheet may name a player more than once, so the keys listed so far are searched and a
        // repeated id is passed over.
        for (int k = 0; k < list->count && !seen; k++)
            seen = DB_keyPlayerId(DB_listAt(list, k)) == listed[i].player;
        // A full list ends the loop, and the count returned is then the number that fitted.
        if (!seen && !DB_listAppend(list, DB_makeStatsKey(team, listed[i].player)))
            break;
    }
    return list->count;
}

int DB_listUserPlayers()
{
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    DbTable *t = players();
    list->count = 0;
    for (int i = 0; i < t->count; i++) {
        const uint8_t *rec = DB_recordAt(t, i);
        // Edit state 2 picks out the created players. Their keys carry team 0, as no team is
        // involved.
        if (bits(bytes::getLE32(rec + 4), 24, 2) == 2 && !DB_listAppend(list, DB_makeStatsKey(0, bytes::getLE16(rec))))
            break;
    }
    return list->count;
}

namespace {

// Squad entries of a team record: 16-bit player id, shirt number, slot.
int squadCount(const uint8_t *team) { return std::min<int>((int)bits(bytes::getLE32(team + 12), 8, 6), 32); }
uint16_t squadPlayer(const uint8_t *team, int i) { return bytes::getLE16(team + 52 + 4 * i); }

// The id of the team at a position of "team", 0 for none.
uint32_t teamIdAt(int position)
{
    DbTable *teams = DB_table(DBT_TEAM);
    if (position < 0 || position >= teams->count)
        return 0;
    return bytes::getLE16(DB_teamAt(position));
}

} // namespace

int DB_listFreePlayers()
{
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    list->count = 0;
    // One byte for each 16-bit id, so a player is marked or tested by index without searching a
    // table.
    uint8_t *mark = (uint8_t *)MEM_alloc("db temp list", 65536, 0);
    if (!mark)
        return 0;
    std::memset(mark, 0, 65536);
    DbTable *teams = DB_table(DBT_TEAM);
    for (int t = 0; t < teams->count; t++) {
        const uint8_t *team = DB_teamAt(t);
        for (int i = 0; i < squadCount(team); i++)
            mark[squadPlayer(team, i)] = 1;
    }
    DbTable *transfers = DB_table(DBT_TRANSFER);
    for (int i = 0; i < transfers->count; i++) {
        const uint8_t *r = DB_recordAt(transfers, i);
        // A transfer refers to its team by position, not by id. One whose position matches no team
        // does not mark the player as taken.
        if (teamIdAt(bytes::getLE16(r + 6)) != 0)
            mark[bytes::getLE16(r)] = 1;
    }
    DbTable *t = players();
    for (int i = 0; i < t->count; i++) {
        const uint8_t *rec = DB_recordAt(t, i);
        const uint16_t id = bytes::getLE16(rec);
        // Only created players can be listed as free; an image player without a team is left out.
        if (bits(bytes::getLE32(rec + 4), 24, 2) == 2 && !mark[id]) {
            if (!DB_listAppend(list, DB_makeStatsKey(0, id)))
                break;
            mark[id] = 1;
        }
    }
    MEM_free(mark);
    return list->count;
}

int DB_listPlayerTeams(uint32_t player)
{
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    DbTable *teams = DB_table(DBT_TEAM);
    for (int t = 0; t < teams->count; t++) {
        const uint8_t *team = DB_teamAt(t);
        for (int i = 0; i < squadCount(team); i++)
            if (squadPlayer(team, i) == player) {
                if (!DB_listAppend(list, bytes::getLE16(team)))
                    return list->count;
                // One match is enough, so a squad adds its team at most once.
                break;
            }
    }
    DbTable *transfers = DB_table(DBT_TRANSFER);
    for (int i = 0; i < transfers->count; i++) {
        const uint8_t *r = DB_recordAt(transfers, i);
        // The team is appended without comparing it with those found through the squads, and a
        // position outside "team" gives the entry 0.
        if (bytes::getLE16(r) == player && !DB_listAppend(list, teamIdAt(bytes::getLE16(r + 6))))
            break;
    }
    return list->count;
}

void DB_sortPlayerList(int criterion)
{
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    const bool stats = criterion == 2 || criterion == 3 || criterion == 5;
    // Set on every call, because an earlier sort may have left the other table here. Criteria 2, 3
    // and 5 draw on the statistics, the rest on the player records.
    list->sourceTable = DB_table(stats ? DBT_PLAYER_STATS : DBT_PLAYER);
    DB_listSort(list, criterion);
}
