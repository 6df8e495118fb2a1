// The stadium round the pitch: its model, the crowd on its tiers with the
// crowd's texture animations, the cover shadow the stands cast on the pitch
// by day, and the files of all three by stadium number, weather and time.
// When the view shows nothing but ground inside the stadium's box, the
// stadium and crowd are left out of the frame.
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texanim.h"
#include "cmn/texpage.h"
#include "match/rules/cutscene.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "render/bersteps.h"
#include "render/berstadium.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/stepclock.h"

#include <cstdio>
#include <cstring>

namespace {

// Row numbers in the BEFILE table. Rows 8, 9, 35, 54 and 59 to 62 are named below from the scene;
// rows 55 to 57 get no name here and are read only once the crowd's own file is there.
constexpr int ROW_STADIUM_ARCHIVE = 8, ROW_STADIUM_ARCHIVE2 = 9;
constexpr int ROW_CROWD = 54, ROW_CROWD_SHAPES = 55, ROW_CROWD_PAGES = 56, ROW_CROWD_ANIMS = 57;
constexpr int ROW_STADIUM = 59, ROW_STADIUM_SHAPES = 60, ROW_STADIUM_PAGES = 61, ROW_COVER = 62;
constexpr int ROW_LAYOUT = 35;
constexpr int STADIUM_SCENE = 7;

// BER_nameStadiumFiles has to run before BER_buildStadium, as it sets coverShadow along with the
// file names. The build and BER_freeStadium both clear this struct but carry that one flag across,
// since it belongs to the names and not to the models. BER_updateStadium tests the pointers, so a
// part that was not built is passed over.
struct Stadium {
    RenderModel *stadium, *crowd;
    void *anims;
    TxbAnim *anim;
    int coverShadow;
    float box[4]; // min x, min z, max x, max z (scaled)
    int hidden;   // the last frame's decision
};
Stadium st;

void parsePages(int row, int halfSize)
{
    const BEFILE_entry *pages = BEFILE_getEntry(row);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, halfSize);
}

// Null when the row has no model file or the model could not be made, so callers test the result
// before binding textures to it.
RenderModel *addModel(int row)
{
    void *root = BER_getModelFile(row);
    if (!root)
        return nullptr;
    RenderModel *m = RLIB_addmodel(root, "", STADIUM_SCENE, 0, 0, 0);
    if (m)
        RLIB_addparts(root, "", m, 0, 0);
    return m;
}

void cornerBox(float scale, float out[4])
{
    // Four corners of three floats each; the height at index 1 is skipped. The box starts as the
    // first corner and the other three widen it, so their order does not matter.
    const float *c = BER_scene.pitchCorners;
    out[0] = out[2] = c[0];
    out[1] = out[3] = c[2];
    for (int k = 1; k < 4; k++) {
        const float x = c[3 * k], z = c[3 * k + 2];
        out[0] = x < out[0] ? x : out[0];
        out[2] = x > out[2] ? x : out[2];
        out[1] = z < out[1] ? z : out[1];
        out[3] = z > out[3] ? z : out[3];
    }
    // The scaling is about the world's origin, not the box's own centre: at 1.5 a side from -50 to
    // 50 becomes -75 to 75, but one from 10 to 20 would become 15 to 30.
    for (int k = 0; k < 4; k++)
        out[k] *= scale;
}

// The cover shadow: the first shape of the cover file, one byte a cell
// (255 lit, 0 in full shade), over the pitch's own corners.
void buildCoverShadow()
{
    const void *file = BEFILE_getData(ROW_COVER);
    ShapeHeader *shape = file ? SHAPE_get(file, 0) : nullptr;
    RenderLight *light = BER_getLight(0);
    if (!shape || !light)
        return;
    // The pixels are handed on as one block of width times height bytes, so a row may carry no
    // padding and a cell must be exactly one byte.
    if (SHAPE_bits(shape) != 8 || SHAPE_pitch(shape) != shape->width) {
        PRINT_print(PRINT_GRAPHICS, "BER_buildStadium - the cover shadow is not a map of one byte a cell\n");
        return;
    }
    float box[4];
    cornerBox(1.0f, box);
    // The area is given as a corner and two lengths, not two corners: x from -50 to 50 is passed
    // as -50 and 100. The scale of 1 above keeps the shadow on the pitch itself and not on the
    // larger stadium box.
    if (RLIB_newshadowmap(light, shape->width, shape->height, SHAPE_pixels(shape)))
        RLIB_setshadowarea(light, box[0], box[1], box[2] - box[0], box[3] - box[1]);
}

} // namespace

void BER_stadiumFileNames(const MatchSceneRecord &s, StadiumFileNames *out)
{
    // With stadium 4 and the letters c and d the model is "stad04cd.rav" and the first archive
    // "04cd_s.big". The layout asks for its weather letter with 0 instead of 1, so its letter need
    // not match the others.
    const int n = s.stadiumModel;
    const char w = BER_weatherLetter(1, s.weather), t = BER_timeLetter(s.timeOfDay);
    const bool dayClear = s.timeOfDay == 0 && s.weather == 0;
    std::snprintf(out->archive, sizeof out->archive, "%02d%c%c_s.big", n, w, t);
    std::snprintf(out->archive2, sizeof out->archive2, "%02d%c%c_p.big", n, w, t);
    if (s.adboardVariant)
        std::snprintf(out->crowd, sizeof out->crowd, "crwd%02d%c%c.rav", n, w, t);
    else
        out->crowd[0] = 0;
    std::snprintf(out->model, sizeof out->model, "stad%02d%c%c.rav", n, w, t);
    std::snprintf(out->shapes, sizeof out->shapes, "%s%02d%c%c.fsh", "stad", n, w, t);
    std::snprintf(out->pages, sizeof out->pages, "stad%02d%c%c.tpl", n, w, t);
    if (dayClear)
        std::snprintf(out->cover, sizeof out->cover, "cov%02d%c%c.fsh", n, 'c', 'd');
    else
        out->cover[0] = 0;
    std::snprintf(out->layout, sizeof out->layout, "slp%02d%c%c.slk", n, BER_weatherLetter(0, s.weather), t);
}

float BER_stadiumBoxScale(int stadium)
{
    return stadium == 5 ? 1.2f : 1.5f;
}

void BER_nameStadiumFiles()
{
    StadiumFileNames n;
    BER_stadiumFileNames(BER_scene, &n);
    BEFILE_setName(ROW_STADIUM_ARCHIVE, n.archive);
    BEFILE_setName(ROW_STADIUM_ARCHIVE2, n.archive2);
    BEFILE_setName(ROW_CROWD, n.crowd);
    BEFILE_setName(ROW_STADIUM, n.model);
    BEFILE_setName(ROW_STADIUM_SHAPES, n.shapes);
    BEFILE_setName(ROW_STADIUM_PAGES, n.pages);
    BEFILE_setName(ROW_COVER, n.cover);
    // The same test as dayClear in BER_stadiumFileNames; change both together, or the flag and the
    // cover file's name will disagree.
    st.coverShadow = BER_scene.timeOfDay == 0 && BER_scene.weather == 0;
}

void BER_nameSlopeFile()
{
    StadiumFileNames n;
    BER_stadiumFileNames(BER_scene, &n);
    BEFILE_setName(ROW_LAYOUT, n.layout);
}

namespace {

constexpr int FALLBACK_STADIUM = 4;
// The rows a ground cannot be drawn without: its two archives, then the
// pitch, sky, stadium, boards and layout found in them (a row named empty,
// such as the stripes at night, is not needed).
constexpr int ARCHIVE_ROWS[] = {ROW_STADIUM_ARCHIVE, ROW_STADIUM_ARCHIVE2};
constexpr int MEMBER_ROWS[] = {43, 44, 45, 58, ROW_STADIUM, ROW_STADIUM_SHAPES, ROW_STADIUM_PAGES, 21, ROW_LAYOUT};

// Grounds already reported missing: each is named once a run.
uint64_t reportedMissing;

} // namespace

// The archives are tried first and stay loaded while the members are looked for in them; they are
// unloaded at the very end, whatever was found.
int BER_findMissingStadiumFile(char *missing, std::size_t size)
{
    int found = 0;
    // Only the first failure is written out. With a null buffer or a size of 0 the result still
    // tells that something is missing.
    auto note = [&](const char *name) {
        if (!found && missing && size)
            std::snprintf(missing, size, "%s", name);
        found = 1;
    };
    for (int row : ARCHIVE_ROWS)
        if (!BEFILE_load(row, 0)) {
            char path[96];
            const BEFILE_entry *e = BEFILE_getEntry(row);
            note(BEFILE_rowPath(row, path, sizeof path) ? path : e ? e->name : "?");
        }
    // With an archive gone its members would fail as well, so they are tried only when both
    // archives loaded and the report names the real cause.
    if (!found)
        for (int row : MEMBER_ROWS) {
            const BEFILE_entry *e = BEFILE_getEntry(row);
            if (!e || !e->name[0])
                continue;
            if (!BEFILE_load(row, 0))
                note(e->name);
            BEFILE_unloadEntry(row);
        }
    for (int row : ARCHIVE_ROWS)
        BEFILE_unloadEntry(row);
    return found;
}

void BER_nameGroundFiles()
{
    BER_nameStadiumFiles();
    BER_nameSkyFile();
    BER_nameSlopeFile();
    BER_namePitchFiles();
    BER_nameBoardFiles();
}

// May change BER_scene and rename all the ground's files, so it has to run after the naming and
// before anything is built from those names.
int BER_checkStadiumFiles()
{
    char missing[96];
    const int wanted = BER_scene.stadiumModel;
    if (!BER_findMissingStadiumFile(missing, sizeof missing))
        return wanted;
    int drawn = wanted;
    if (wanted != FALLBACK_STADIUM) {
        BER_scene.stadiumModel = FALLBACK_STADIUM;
        if (BER_scene.adboardModel == wanted)
            BER_scene.adboardModel = FALLBACK_STADIUM;
        BER_nameGroundFiles();
        // A second buffer, so that the message below still names the missing file of the ground
        // that was asked for.
        char other[96];
        if (BER_findMissingStadiumFile(other, sizeof other)) {
            // The fallback is no better: keep the ground asked for.
            BER_scene.stadiumModel = wanted;
            if (BER_scene.adboardModel == FALLBACK_STADIUM)
                BER_scene.adboardModel = wanted;
            BER_nameGroundFiles();
        } else {
            drawn = FALLBACK_STADIUM;
        }
    }
    // One bit for each ground from 0 to 63: stadium 5 uses the value 32. Other numbers, such as -1
    // or 70, share the top bit with 63, which keeps the shift within the word.
    const uint64_t bit = wanted >= 0 && wanted < 64 ? 1ull << wanted : 1ull << 63;
    if (!(reportedMissing & bit)) {
        reportedMissing |= bit;
        if (drawn != wanted)
            PRINT_print(PRINT_ALERT, "Stadium %d cannot be drawn: %s is missing or damaged; stadium %d is drawn instead\n",
                        wanted, missing, drawn);
        else
            PRINT_print(PRINT_ALERT, "Stadium %d cannot be drawn: %s is missing or damaged\n", wanted, missing);
    }
    return drawn;
}

void BER_forgetMissingStadiums()
{
    reportedMissing = 0;
}

int BER_getCoverShadow()
{
    return st.coverShadow;
}

// Clears the state without releasing what it held, so BER_freeStadium must come before a second
// build or the old animations can no longer be released.
void BER_buildStadium()
{
    const int cover = st.coverShadow;
    std::memset(&st, 0, sizeof st);
    st.coverShadow = cover;
    parsePages(ROW_STADIUM_PAGES, BER_getDetail(30));
    if (const void *shapes = BEFILE_getData(ROW_STADIUM_SHAPES))
        TEXPAGE_assignShapes(shapes);
    st.stadium = addModel(ROW_STADIUM);
    if (st.stadium)
        if (const void *shapes = BEFILE_getData(ROW_STADIUM_SHAPES))
            TEXPAGE_bindModel(st.stadium, shapes, 0);
    cornerBox(BER_stadiumBoxScale(BER_scene.stadiumModel), st.box);
    if (BER_scene.adboardVariant && BEFILE_getData(ROW_CROWD)) {
        parsePages(ROW_CROWD_PAGES, BER_getDetail(31));
        st.crowd = addModel(ROW_CROWD);
        if (const void *shapes = BEFILE_getData(ROW_CROWD_SHAPES); st.crowd && shapes)
            TEXPAGE_bindModel(st.crowd, shapes, 1);
        const BEFILE_entry *e = BEFILE_getEntry(ROW_CROWD_ANIMS);
        void *image = BEFILE_getData(ROW_CROWD_ANIMS);
        if (e && image && e->imageSize > 0)
            st.anims = TEXPAGE_relocateAnims(image, (std::size_t)e->imageSize);
    }
    if (st.coverShadow)
        buildCoverShadow();
}

// One corner that picks no ground is enough for 0, as that part of the view may show the stands.
// The box is convex, so flat ground seen between four corners inside it lies inside too.
int BER_groundInsideStadiumBox()
{
    const float w = (float)KARVEN_screenwidth(), h = (float)KARVEN_screenheight();
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (const auto &c : corners) {
        float x = 0, z = 0;
        if (!RLIB_pickground(0, c[0], c[1], &x, &z))
            return 0;
        if (x < st.box[0] || x > st.box[2] || z < st.box[1] || z > st.box[3])
            return 0;
    }
    return 1;
}

void BER_updateStadium()
{
    if (BER_scene.stadiumModel == -1)
        return;
    // This return comes before the crowd's reaction is read, so a reaction set while the crowd is
    // hidden waits in BER_scene until the crowd is shown again.
    if (CUTSCENE_getState() != CUTSCENE_STATE_PLAYING && BER_groundInsideStadiumBox()) {
        st.hidden = 1;
        if (st.stadium)
            RLIB_showmodel(st.stadium, 0);
        if (st.crowd)
            RLIB_showmodel(st.crowd, 0);
        return;
    }
    st.hidden = 0;
    if (st.stadium)
        RLIB_showmodel(st.stadium, BER_getDetail(28) ? 1 : 0);
    if (!st.crowd)
        return;
    RLIB_showmodel(st.crowd, BER_getDetail(29) ? 1 : 0);
    if (!st.anims)
        return;
    const int reaction = BER_scene.crowdReaction;
    // Reactions 0 and 1 pick "highx", higher ones "lowx". Setting it back to -1 uses the request
    // up; otherwise the animation would be picked afresh in each frame.
    if (reaction >= 0) {
        st.anim = TEXPAGE_selectAnim(st.anims, reaction <= 1 ? "highx" : "lowx");
        TEXPAGE_applyAnim(st.crowd, st.anims, 1);
        BER_scene.crowdReaction = -1;
    }
    if (st.anim) {
        TEXPAGE_updateAnim(st.anim, STEPCLOCK_getFrameTicks());
        TEXPAGE_applyAnim(st.crowd, st.anims, 0);
    }
}

void BER_freeStadium()
{
    // The animations must be released before the struct is cleared, as st.anims is the only
    // pointer kept to them here. A second call finds it null and releases nothing.
    if (st.anims)
        TEXPAGE_releaseAnims(st.anims);
    const int cover = st.coverShadow;
    std::memset(&st, 0, sizeof st);
    st.coverShadow = cover;
}

RenderModel *BER_getStadiumModel(int which)
{
    return which == 0 ? st.stadium : which == 1 ? st.crowd : nullptr;
}

void BER_getStadiumBox(float out[4])
{
    std::memcpy(out, st.box, sizeof st.box);
}

int BER_isStadiumHidden()
{
    return st.hidden;
}

TxbAnim *BER_getCrowdAnim()
{
    return st.anim;
}
