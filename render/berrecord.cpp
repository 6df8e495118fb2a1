// The scene record as stored in highlight files and sent to peers: 8,372
// bytes, little-endian, written and read field by field; a record from
// outside is checked field by field before anything draws from it.
#include "cmn/bytes.h"
#include "data/dbteam.h"
#include "render/ber.h"
#include "data/matchsetup.h"
#include "shell/stepclock.h"

#include <cstddef>
#include <cstring>

// Moves the scene record between memory and its byte form, and vets what was loaded. One walker,
// runs, holds the layout and passes each stretch of equal-width fields to writeRun or readRun,
// with a Copy carrying the two buffers. Both sides use the same byte offsets, which these asserts
// tie to the structs. Saving first stamps the clock rates and team ids into BER_scene; loading
// decodes straight into BER_scene, then repairs bad fields and looks up both teams.
static_assert(offsetof(MatchSceneRecord, kits) == 76, "kits at 76");
static_assert(offsetof(MatchSceneRecord, objects) == 476, "objects at 476");
static_assert(offsetof(MatchSceneRecord, ball) == 7876, "ball at 7876");
static_assert(offsetof(MatchSceneRecord, pitchCorners) == 7920, "pitch corners at 7920");
static_assert(offsetof(MatchSceneRecord, clockPanelSwitch) == 7968, "clock panel at 7968");
static_assert(offsetof(MatchSceneRecord, team) == 8024, "teams at 8024");
static_assert(offsetof(MatchSceneRecord, radarSwitch) == 8048, "radar at 8048");
static_assert(offsetof(MatchSceneRecord, renderMode) == 8096, "render mode at 8096");
static_assert(offsetof(MatchSceneRecord, landmarks) == 8156, "landmarks at 8156");
static_assert(offsetof(MatchSceneRecord, trophy) == 8288, "trophy at 8288");
static_assert(offsetof(MatchSceneRecord, trophyShape) == 8292, "trophy shape at 8292");
static_assert(offsetof(MatchSceneRecord, cardShown) == 8332, "card at 8332");
static_assert(offsetof(MatchSceneRecord, stepRate) == 8356, "clock rates at 8356");
static_assert(offsetof(MatchSceneRecord, homeTeamId) == 8368, "team ids at 8368");
static_assert(offsetof(KitRecord, plainKit) == 76, "kit flags at 76");
static_assert(offsetof(SceneObject, name) == 32, "name at 32");
static_assert(offsetof(SceneObject, shirtNumber) == 120, "shirt number at 120");
static_assert(offsetof(SceneObject, head) == 212, "head at 212");
static_assert(offsetof(SceneObject, vScale) == 248, "scales at 248");
static_assert(offsetof(SceneObject, group) == 276, "group at 276");

namespace {

// A run of fields of one width (4, 2 or 1 bytes) from byte `at` to `end`.
struct Run {
    // The length must be a multiple of width, since the copy loops step by width and would
    // otherwise pass end.
    int at, end, width;
};

// The record's fields as runs: 32-bit words (ints, floats and colours),
// 16-bit characters and ids, bytes.
void runs(void (*each)(const Run &r, void *ctx), void *ctx)
{
    // The runs follow each other without a gap up to byte 8372. A field that changes width or
    // place must be changed here too, or its bytes would be swapped in the wrong groups on a
    // big-endian machine.
    each({0, 76, 4}, ctx);
    for (int k = 0; k < BER_KITS; k++) {
        const int base = 76 + 80 * k;
        each({base, base + 76, 4}, ctx);
        each({base + 76, base + 78, 1}, ctx);
        each({base + 78, base + 80, 2}, ctx);
    }
    // Each object takes 296 bytes, and 25 of them fill 476 to 7876, where the ball begins.
    for (int i = 0; i < BER_OBJECTS; i++) {
        const int base = 476 + 296 * i;
        each({base, base + 32, 4}, ctx);
        each({base + 32, base + 120, 2}, ctx);
        each({base + 120, base + 296, 4}, ctx);
    }
    each({7876, 8292, 4}, ctx);
    each({8292, 8332, 1}, ctx);
    each({8332, 8368, 4}, ctx);
    each({8368, 8372, 2}, ctx);
}

struct Copy {
    const uint8_t *from;
    uint8_t *to;
};

// Floats travel as their bit patterns, with no conversion of value. The memcpy reads the field
// without breaking alignment or aliasing rules.
void writeRun(const Run &r, void *ctx)
{
    Copy *c = static_cast<Copy *>(ctx);
    for (int at = r.at; at < r.end; at += r.width) {
        if (r.width == 4) {
            uint32_t v;
            std::memcpy(&v, c->from + at, 4);
            bytes::putLE32(c->to + at, v);
        } else if (r.width == 2) {
            uint16_t v;
            std::memcpy(&v, c->from + at, 2);
            bytes::putLE16(c->to + at, v);
        } else {
            c->to[at] = c->from[at];
        }
    }
}

// The mirror of writeRun: it must treat each width alike, or a saved record would not read back
// the same.
void readRun(const Run &r, void *ctx)
{
    Copy *c = static_cast<Copy *>(ctx);
    for (int at = r.at; at < r.end; at += r.width) {
        if (r.width == 4) {
            uint32_t v = bytes::getLE32(c->from + at);
            std::memcpy(c->to + at, &v, 4);
        } else if (r.width == 2) {
            uint16_t v = bytes::getLE16(c->from + at);
            std::memcpy(c->to + at, &v, 2);
        } else {
            c->to[at] = c->from[at];
        }
    }
}

// Keeps v in lo..hi; false (and v := fallback) when it was not.
bool check(int32_t &v, int lo, int hi, int fallback)
{
    if (v >= lo && v <= hi)
        return true;
    v = fallback;
    return false;
}

// Text with no zero in it loses its last character to one. N comes from the array type, so the
// whole field is searched and nothing beyond it.
template <size_t N> bool terminate(uint16_t (&text)[N])
{
    for (size_t i = 0; i < N; i++)
        if (text[i] == 0)
            return true;
    text[N - 1] = 0;
    return false;
}

// Every index the drawing code looks up with; a field out of range is
// reported by the result and replaced by a safe value.
bool checkRecord(MatchSceneRecord &s)
{
    // The &= runs each check even after one has failed, so a single pass repairs them all; &&
    // would stop at the first bad field.
    bool ok = true;
    ok &= check(s.timeOfDay, 0, 1, 0);
    ok &= check(s.weather, 0, BER_WEATHERS - 1, 0);
    ok &= check(s.category, 0, 5, 0);
    ok &= check(s.objectCount, BER_OBJECTS, BER_OBJECTS, BER_OBJECTS);
    ok &= check(s.kitCount, BER_KITS, BER_KITS, BER_KITS);
    for (int t = 0; t < 2; t++)
        ok &= check(s.onPitch[t], 0, 11, 11);
    // The highest kitId differs by slot, and the lowest is 1, so a bad id becomes 1 and not 0.
    static const int kitHigh[BER_KITS] = {53, 10, 53, 10, 4};
    for (int k = 0; k < BER_KITS; k++) {
        KitRecord &kit = s.kits[k];
        ok &= check(kit.kitId, 1, kitHigh[k], 1);
        ok &= check(kit.shorts, 0, 12, 0);
        ok &= check(kit.socks, 0, 3, 0);
        ok &= check(kit.side, 0, 1, 0);
        ok &= check(kit.colourIndex, 0, BER_KIT_COLOURS - 1, 0);
        for (int32_t &c : kit.colours)
            ok &= check(c, 0, BER_KIT_COLOURS - 1, 0);
        ok &= check(kit.numberColour, 0, BER_KIT_COLOURS - 1, 19);
    }
    for (int i = 0; i < BER_OBJECTS; i++) {
        SceneObject &o = s.objects[i];
        // The slot decides the group: 0 to 10 is group 0, 11 to 21 group 1, the rest group 2. Slot
        // 15 thus has group 1, with fallback index 4 and kind 2; slot 23 falls back to index 1 and
        // kind 4.
        const int group = i < 11 ? 0 : i < 22 ? 1 : 2;
        ok &= check(o.group, group, group, group);
        ok &= check(o.index, 0, group == 2 ? 2 : 10, group == 2 ? i - 22 : i % 11);
        ok &= check(o.kind, 0, 4, group == 2 ? 4 : 2 * group);
        ok &= check(o.abbreviation, 0, 2, 0);
        ok &= check(o.skin, 0, 3, 0);
        ok &= check(o.hairColour, 0, 5, 3);
        ok &= check(o.sleeves, 0, 3, 0);
        for (int32_t &b : o.bootColours)
            ok &= check(b, 0, 10, 0);
        ok &= terminate(o.name);
        ok &= terminate(o.numberText);
    }
    for (auto &t : s.team)
        ok &= check(t.name, 0, 2, 0);
    ok &= check(s.renderMode, 0, 2, 0);
    ok &= check(s.trophy, 0, 3, 3);
    ok &= check(s.trophyHolder, -1, BER_OBJECTS - 1, -1);
    ok &= check(s.crowdReaction, -1, 3, -1);
    // The same rule as terminate, for text of single bytes.
    if (!std::memchr(s.trophyShape, 0, sizeof s.trophyShape)) {
        s.trophyShape[sizeof s.trophyShape - 1] = 0;
        ok = false;
    }
    return ok;
}

} // namespace

// dst needs room for BER_getSceneRecordSize bytes; the record itself is not changed.
void BER_writeSceneRecord(const MatchSceneRecord *rec, uint8_t *dst)
{
    Copy c{reinterpret_cast<const uint8_t *>(rec), dst};
    runs(writeRun, &c);
}

// Decodes without checking; BER_loadSceneRecord adds the checks.
void BER_readSceneRecord(const uint8_t *src, MatchSceneRecord *rec)
{
    Copy c{src, reinterpret_cast<uint8_t *>(rec)};
    runs(readRun, &c);
}

int BER_getSceneRecordSize()
{
    return (int)sizeof(MatchSceneRecord);
}

// The live BER_scene is updated too, not just the saved bytes, and the stamps must come before the
// write to be part of it.
void BER_saveSceneRecord(void *dst)
{
    BER_scene.stepRate = STEPCLOCK_getStepRate();
    BER_scene.ticksPerStep = STEPCLOCK_getTicksPerStep();
    BER_scene.inputRate = STEPCLOCK_getInputRate();
    // Side 0 is home; the cast keeps the low 16 bits of the id.
    BER_scene.homeTeamId = (uint16_t)MATCHSETUP_sides[0].teamId;
    BER_scene.awayTeamId = (uint16_t)MATCHSETUP_sides[1].teamId;
    BER_writeSceneRecord(&BER_scene, static_cast<uint8_t *>(dst));
}

// Returns 1 when each checked field was in range and both teams were found. A timeOfDay of 5 is
// set to 0 but still makes the load return 0.
int BER_loadSceneRecord(const void *src)
{
    // BER_scene is overwritten before anything is checked, so a failed load does not bring the
    // former scene back.
    BER_readSceneRecord(static_cast<const uint8_t *>(src), &BER_scene);
    if (!checkRecord(BER_scene))
        return 0;
    TeamInfo team;
    // The lookups only test that the ids exist; team is scratch space and is dropped.
    return DB_getTeam(&team, BER_scene.homeTeamId, 0) && DB_getTeam(&team, BER_scene.awayTeamId, 0) ? 1 : 0;
}
