// The stadium objects: stewards, cameramen, photographers, the benches with
// their players and coaches, bottles, flag holders and the floodlights'
// lamps, placed round the pitch by the stadium's layout file. They idle in
// their sequences, cameramen and photographers follow the ball, and the
// benches react to goals and bookings.
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/rand.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "cmn/vec.h"
#include "match/records.h"
#include "match/rules/fouls.h"
#include "render/ber.h"
#include "render/berflare.h"
#include "render/berstadium.h"
#include "render/bersteps.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstring>
#include <vector>

namespace {

// Turns the records of the stadium layout into a fixed list of objects, some with a model and a
// running sequence, some just a light. BER_buildStadiumObjects prepares flares, texture pages and
// flag images first, because the models look those slots up while the layout loads; then it rolls
// who is present and subscribes to two events. BER_updateStadiumObjects rolls again when a detail
// word changes, turns types 1 and 2 to the ball and advances the sequences. An event passes
// through onEvent to BER_onStadiumEvent, is turned into a table number and played by
// BER_playStadiumReaction. All of them work on the shared state in ob.
constexpr int ROW_LAYOUT = 35, ROW_OBJECT_SHAPES = 36, ROW_OBJECT_PAGES = 37;
constexpr int ROW_FLAG_HOME = 90, ROW_FLAG_AWAY = 91;
constexpr int OBJECT_SCENE = 11;
constexpr float PI_F = 3.14159265f;

// One row for each layout type, found by type number. An animated type gets attribute 2017
// somewhere within range of base. detailWord names the BER_getDetail word that holds the chance,
// in percent, that an object of the type is shown.
struct ObjectType {
    const char *model; // null: nothing is made
    int entry;
    bool animated;
    float base, range;
    bool pingPong;
    bool blend;
    int detailWord;
};

// The position of a row is the type number stored in the layout, and other code tests these
// numbers directly, so rows must keep their places. A row without a model still serves its type's
// detail word, and types 19 to 21 get a light instead.
const ObjectType kTypes[BER_OBJECT_TYPES] = {
    {"secu", 26, true, 5.0f, 1.5f, true, false, 32},  {"came", 27, false, 0, 0, false, false, 33},
    {"foto", 28, false, 0, 0, false, false, 34},      {"hpla", 31, true, 5.0f, 1.5f, true, false, 35},
    {"hpla", 31, true, 5.0f, 1.5f, true, false, 36},  {"hcch", 30, true, 5.0f, 1.5f, true, false, 37},
    {"gcan", 29, false, 0, 0, false, false, 39},      {"hcch", 30, true, 5.0f, 1.5f, true, false, 37},
    {"hpla", 31, true, 5.0f, 1.5f, true, false, 35},  {"hcch", 30, true, 5.0f, 1.5f, true, false, 38},
    {"hpla", 31, true, 5.0f, 1.5f, true, false, 36},  {"botl", 32, false, 0, 0, false, false, 40},
    {"cshd", 33, false, 0, 0, false, true, 41},       {nullptr, 0, false, 0, 0, false, false, 41},
    {nullptr, 0, false, 0, 0, false, false, 42},      {nullptr, 0, false, 0, 0, false, false, 40},
    {"fllh", 34, true, 10.0f, 3.0f, false, false, 43}, {"fllh", 34, true, 10.0f, 3.0f, false, false, 43},
    {nullptr, 0, false, 0, 0, false, false, 43},      {nullptr, 0, false, 0, 0, false, false, 44},
    {nullptr, 0, false, 0, 0, false, false, 44},      {nullptr, 0, false, 0, 0, false, false, 44},
};

// The flare kinds of the lamp types 19, 20 and 21 and their texts.
constexpr int FLARE_ROWS[3] = {40, 42, 41};

// Only the first count entries of list are live. Both loops over the objects and the getter go by
// count, so resetting it is enough to empty the list.
struct Objects {
    StadiumObject list[BER_STADIUM_OBJECTS];
    int count;
    int flareDefs[3]; // -2 not parsed yet
    int detail[13];   // the presence words as last rolled
    std::vector<uint8_t> layout;
};
Objects ob;

// Copying the bytes avoids an unaligned or wrongly typed read from the file image. Unlike readInt,
// this takes the bytes in the machine's own order.
float readFloat(const uint8_t *p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Puts the value together from little-endian bytes on any machine. The casts come before the
// shifts so that a high byte of 0x80 or more isn't shifted into the sign of an int.
int32_t readInt(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// The inverse of readInt, so a value written back into a record reads the same the next time.
void writeInt(uint8_t *p, int32_t v)
{
    for (int k = 0; k < 4; k++)
        p[k] = (uint8_t)((uint32_t)v >> (8 * k));
}

// Words 32 to 44 are exactly the span that the detailWord column of kTypes uses. A new type with a
// word outside it would not be noticed by detailChanged.
void snapshotDetail()
{
    for (int k = 0; k < 13; k++)
        ob.detail[k] = BER_getDetail(32 + k);
}

bool detailChanged()
{
    for (int k = 0; k < 13; k++)
        if (ob.detail[k] != BER_getDetail(32 + k))
            return true;
    return false;
}

// Rolls 0 to 99 against the percentage: 30 shows an object on rolls 0 to 29, 0 hides it and 100
// shows it for certain. Objects without a model are rolled too. The snapshot at the end keeps the
// next update from rolling again, which would make people flicker in and out.
void rollPresence()
{
    for (int i = 0; i < ob.count; i++) {
        StadiumObject &o = ob.list[i];
        const int percent = BER_getDetail(kTypes[o.type].detailWord);
        o.shown = (int)(RAND_get() % 100u) < percent;
        if (o.model)
            RLIB_showmodel(o.model, o.shown);
    }
    snapshotDetail();
}

// Takes types 19 to 21 only, as the type less 19 is the index. The text is parsed at the first
// light of its type and the result kept; a missing text is passed on as null with size 0, and that
// result is kept as well.
int flareDef(int type)
{
    int &d = ob.flareDefs[type - 19];
    if (d == -2) {
        const int row = FLARE_ROWS[type - 19];
        const BEFILE_entry *e = BEFILE_getEntry(row);
        if (e && e->image && e->imageSize > 0)
            d = BER_parseFlare(reinterpret_cast<const char *>(e->image), (std::size_t)e->imageSize);
        else
            d = BER_parseFlare(nullptr, 0);
    }
    return d;
}

bool modeClass1()
{
    GameOptions *options = OPTIONS_getCurrent();
    return options && OPTIONS_getModeClass(options) == 1;
}

// Leaves o.model null when the type has no model, the file is missing or the model can't be added,
// and the loader then skips the sequence. o.model and the sequence's attributes are set last, so
// an object with a model has been through every step.
void makeModel(StadiumObject &o)
{
    const ObjectType &t = kTypes[o.type];
    if (!t.model || ((o.type == 16 || o.type == 17) && modeClass1()))
        return;
    void *root = BER_getModelFile(t.entry);
    if (!root)
        return;
    RenderModel *m = RLIB_addmodel(root, t.model, OBJECT_SCENE, 0, 0, 0);
    if (!m)
        return;
    RLIB_addparts(root, t.model, m, 0, 0);
    RLIB_showpartindex(m, 0, 1);
    AttribSet *a = RLIB_getmodelattribs(m);
    if (t.animated) {
        // Spreads the rate-like value evenly about base so that neighbours don't move in step.
        // With base 5 and range 1.5, a draw of 0 gives 3.5 and one of 32767 gives 6.5.
        const float r = (float)BER_visualRand();
        RLIB_attribf(a, 2017, t.base + t.range * (2.0f * r / 32767.0f - 1.0f));
        RLIB_attribf(a, 2018, 1.0f);
        if (t.pingPong)
            RLIB_attrib(a, 2019, 2);
    }
    if (t.blend) {
        RLIB_attrib(a, 1010, 2);
        RLIB_attrib(a, 1056, 0);
    }
    if (o.type == 16 || o.type == 17) {
        if (TexSlot *pole = TEXPAGE_findSlot("DEFAULT", "poll"))
            TEXPAGE_bindMaterial(m, "poll", pole);
        // The model's material is called "flgl" for both types; only the slot bound to it differs,
        // which is how one model carries either side's flag.
        if (TexSlot *flag = TEXPAGE_findSlot("DEFAULT", o.type == 16 ? "flgl" : "flla"))
            TEXPAGE_bindMaterial(m, "flgl", flag);
        RLIB_attrib(a, 1002, 0);
    } else if (const void *shapes = BEFILE_getData(ROW_OBJECT_SHAPES)) {
        TEXPAGE_bindModel(m, shapes, 0);
        // These two slots replace what the general bind above gave the materials, so this has to
        // come after it.
        if (o.type == 3 || o.type == 4) {
            if (TexSlot *s = TEXPAGE_findSlot("DEFAULT", "hslx"))
                TEXPAGE_bindMaterial(m, "hslw", s);
            if (TexSlot *s = TEXPAGE_findSlot("DEFAULT", "camx"))
                TEXPAGE_bindMaterial(m, "camw", s);
        }
    }
    RLIB_setmodelmatrix(m, 0,
                        RLIB_makematrix(o.angles[0], o.angles[1], o.angles[2], o.position[0], o.position[1],
                                        o.position[2]));
    o.model = m;
    o.sequence.attribs = a;
}

// The run each type plays from table (0 the idle runs): its group, whether
// it starts at a random frame, and -1 for types without one.
int sequenceGroup(int type, int k3, int k8, bool *randomStart)
{
    *randomStart = false;
    // k3 and k8 run from 0 to 3, so type 3 takes groups 5 to 8 and type 8 groups 1 to 4, while 5
    // and 7 have one fixed group each. No two types share a group.
    switch (type) {
    case 3: return 5 + k3;
    case 5: *randomStart = true; return 10;
    case 7: *randomStart = true; return 9;
    case 8: return 1 + k8;
    default: return -1;
    }
}

void onEvent(int id, const void *payload)
{
    BER_onStadiumEvent(id, payload);
}

// Players 0 to 10 are side 0 and 11 to 21 side 1, so player 13 gives 13 / 11 = 1. Any other number
// gives -1.
int teamOf(int player)
{
    return player >= 0 && player < 22 ? player / 11 : -1;
}

} // namespace

// The pointer leads into the fixed list, so after a reload the same address may hold another
// object.
const StadiumObject *BER_getStadiumObject(int i)
{
    return i >= 0 && i < ob.count ? &ob.list[i] : nullptr;
}

int BER_getStadiumObjectCount()
{
    return ob.count;
}

// Fills the list from a writable image and returns how many objects it kept. A null, short or
// inconsistent image gives 0 and an empty list. Records with an unknown type are skipped, so an
// object's index can differ from its record's.
int BER_loadStadiumObjects(uint8_t *image, std::size_t size)
{
    ob.count = 0;
    if (!image || size < 12)
        return 0;
    const int32_t count = readInt(image + 4), words = readInt(image + 8);
    // Computed in 64 bits so that a huge word count can't wrap round and pass. The test also
    // guarantees that size - start below doesn't go under zero. Three words, for example, put the
    // records at 12 + 4 * 3 = 24.
    if (count <= 0 || words < 0 || (uint64_t)12 + 4ull * (uint64_t)words > size)
        return 0;
    const std::size_t start = 12 + 4 * (std::size_t)words;
    std::size_t n = (std::size_t)count;
    // The count in the header is only a claim; it is cut to the whole records that fit, then to
    // the room in the list.
    if (n > (size - start) / BER_LAYOUT_RECORD)
        n = (size - start) / BER_LAYOUT_RECORD;
    if (n > BER_STADIUM_OBJECTS)
        n = BER_STADIUM_OBJECTS;
    int k3 = 0, k8 = 0;
    for (std::size_t i = 0; i < n; i++) {
        uint8_t *r = image + start + i * BER_LAYOUT_RECORD;
        int32_t type = readInt(r + 24);
        if (type < 0 || type >= BER_OBJECT_TYPES)
            continue;
        // Types 4, 9 and 10 are merged into 3, 7 and 8, so the later tests need to know just one
        // number of each pair. The new type goes back into the record too.
        if (type == 4 || type == 9 || type == 10) {
            type = type == 4 ? 3 : type == 9 ? 7 : 8;
            writeInt(r + 24, type);
        }
        StadiumObject &o = ob.list[ob.count++];
        // The cleared entry is what the early exits below rely on: model stays null and
        // hasSequence stays 0.
        std::memset(&o, 0, sizeof o);
        for (int k = 0; k < 3; k++) {
            o.position[k] = readFloat(r + 4 * k);
            o.angles[k] = readFloat(r + 12 + 4 * k);
        }
        o.type = (int16_t)type;
        o.group = (int16_t)(r[32] | r[33] << 8);
        o.flareLight = -1;
        // The stored turn is replaced by one worked out from the position as seen from the origin,
        // plus half a turn. The factor of 2 pi treats the result of MATH_atan2f as a fraction of a
        // full turn.
        if (type == 16 || type == 17)
            o.angles[1] = MATH_atan2f(o.position[0], o.position[2]) * 2.0f * PI_F + PI_F;
        if (type >= 19 && type <= 21)
            o.flareLight = BER_addFlareLight(flareDef(type), o.position[0], o.position[1], o.position[2], 16, 16);
        makeModel(o);
        if (!o.model)
            continue;
        const SequenceRecord *idle = BER_getSequenceTable(0);
        if (type == 0) {
            BER_startSequence(BER_nextIdleSequence(), &o.sequence, 0, 1);
        } else {
            bool randomStart;
            const int group = sequenceGroup(type, k3, k8, &randomStart);
            if (group < 0) {
                // Without attributes there is no sequence to run: hasSequence stays 0, and both
                // updates and reactions pass the object by.
                o.sequence.attribs = nullptr;
                continue;
            }
            BER_startSequence(idle, &o.sequence, group, randomStart ? 1 : 0);
        }
        // Moves on only after a run was started. A record whose model failed has left the loop
        // earlier and uses up no group.
        if (type == 3)
            k3 = (k3 + 1) % 4;
        if (type == 8)
            k8 = (k8 + 1) % 4;
        o.hasSequence = o.sequence.attribs != nullptr;
    }
    return ob.count;
}

// The order matters: pages are parsed, shapes assigned to them, textures created and flag images
// put in their slots before the layout is loaded, because makeModel searches for those slots.
void BER_buildStadiumObjects()
{
    std::memset(ob.list, 0, sizeof ob.list);
    ob.count = 0;
    ob.flareDefs[0] = ob.flareDefs[1] = ob.flareDefs[2] = -2;
    BER_initFlares(3, 50);
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_OBJECT_PAGES);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
    if (const void *shapes = BEFILE_getData(ROW_OBJECT_SHAPES))
        TEXPAGE_assignShapes(shapes);
    TEXPAGE_createTextures();
    const struct {
        const char *slot;
        int row;
    } flags[] = {{"flgl", ROW_FLAG_HOME}, {"flla", ROW_FLAG_AWAY}};
    for (int side = 0; side < 2; side++) {
        const auto &f = flags[side];
        TexSlot *slot = TEXPAGE_findSlot("DEFAULT", f.slot);
        const void *file = BEFILE_getData(f.row);
        ShapeHeader *shape = file && SHAPE_count(file) > 0 ? SHAPE_get(file, 0) : nullptr;
        // Drawn through the side's flag palette (its team's colours); a
        // palette without its marker leaves the shape's own.
        const uint8_t *palette = BER_getFlagPalette(side);
        if (palette && palette[0] != '*')
            palette = nullptr;
        if (slot && shape)
            TEXPAGE_setSlotImage(slot, 0, shape, palette, 0, 0, shape->width, shape->height);
    }
    // The layout is read from a copy: the loader writes the types it
    // changes back into its records.
    const BEFILE_entry *e = BEFILE_getEntry(ROW_LAYOUT);
    if (e && e->image && e->imageSize > 0) {
        ob.layout.assign(e->image, e->image + e->imageSize);
        BER_loadStadiumObjects(ob.layout.data(), ob.layout.size());
    }
    // The loader leaves shown at 0, so the first roll has to follow it. It also takes the first
    // snapshot that detailChanged compares with.
    rollPresence();
    EVENT_subscribe(EVENT_BOOKING, 0, onEvent);
    EVENT_subscribe(EVENT_GOAL_CELEBRATION, 0, onEvent);
}

void BER_updateStadiumObjects()
{
    if (detailChanged())
        rollPresence();
    const float bx = BER_scene.ball[0], bz = BER_scene.ball[2];
    for (int i = 0; i < ob.count; i++) {
        StadiumObject &o = ob.list[i];
        if (!o.model)
            continue;
        if (o.type == 1 || o.type == 2) {
            // The bearing to the ball is added to the turn from the layout, which itself is left
            // unchanged, so the turn doesn't build up from one update to the next.
            const float turn = MATH_atan2f(bx - o.position[0], bz - o.position[2]) * 2.0f * PI_F + o.angles[1];
            RLIB_setmodelmatrix(o.model, 0,
                                RLIB_makematrix(o.angles[0], turn, o.angles[2], o.position[0], o.position[1],
                                                o.position[2]));
        }
        if (o.hasSequence)
            BER_advanceSequence(&o.sequence);
    }
}

// Goals map sides 0 and 1 to tables 1 and 2, while bookings are crossed over: side 0 gives 4 and
// side 1 gives 3. 0 stands for no reaction, as table 0 holds the idle runs.
int BER_reactionTable(int id, int side)
{
    if (id == EVENT_GOAL_CELEBRATION)
        return side == 0 ? 1 : side == 1 ? 2 : 0;
    if (id == EVENT_BOOKING)
        return side == 0 ? 4 : side == 1 ? 3 : 0;
    return 0;
}

void BER_onStadiumEvent(int id, const void *)
{
    int side = -1;
    if (id == EVENT_GOAL_CELEBRATION) {
        side = teamOf(AI_state.goalScorer);
        // An own goal counts for the other side: own-goal player 14 belongs to side 1, so side 0
        // reacts. If neither field names a player, side 0 is taken.
        if (side < 0 && AI_state.ownGoalPlayer >= 0)
            side = 1 - teamOf(AI_state.ownGoalPlayer);
        if (side < 0)
            side = 0;
    } else if (id == EVENT_BOOKING) {
        side = teamOf(RULES_incident.bookedPlayer);
    }
    if (const int table = BER_reactionTable(id, side))
        BER_playStadiumReaction(table);
}

// Counts k3 and k8 through the list in the same way as the loader, so that types 3 and 8 spread
// over their groups again. Type 0 has a sequence but no group, so it carries on idling.
void BER_playStadiumReaction(int table)
{
    const SequenceRecord *t = BER_getSequenceTable(table);
    if (!t)
        return;
    int k3 = 0, k8 = 0;
    for (int i = 0; i < ob.count; i++) {
        StadiumObject &o = ob.list[i];
        if (!o.hasSequence)
            continue;
        bool randomStart;
        const int group = sequenceGroup(o.type, k3, k8, &randomStart);
        if (group < 0)
            continue;
        BER_playSequence(t, &o.sequence, group);
        if (o.type == 3)
            k3 = (k3 + 1) % 4;
        if (o.type == 8)
            k8 = (k8 + 1) % 4;
    }
}

void BER_freeStadiumObjects()
{
    BER_freeFlares();
    std::memset(ob.list, 0, sizeof ob.list);
    ob.count = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not be bound to do.
    // With count at 0, an event or update that still arrives finds nothing to work on.
    std::vector<uint8_t>().swap(ob.layout);
    BER_freeStadium();
}
