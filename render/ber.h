// The match renderer: the match scene record, scene set-up and teardown, the
// render parameters and colour grade, the light table and detail levels,
// the pitch lines and the frame.
//
// One module in several files: ber.cpp (the frame, the build, free and
// per-frame step tables, snapshot tiles), berscene.cpp (the scene record
// and its objects), berparams.cpp (rparms.txt and the grade), berlight.cpp
// (the light table and detail levels), berlines.cpp (the pitch lines).
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowRec;
struct TexSlot;
struct RenderModel;

// ---------------------------------------------------------------- scene record

// A kit as the figures wear it (80 bytes).
struct KitRecord {
    int32_t kitId; // 1..53 team kits, 1..10 keeper kits, 1..4 referee
    int32_t word4;
    int32_t shorts;    // 0..12
    int32_t shortsRaw; // as selected
    int32_t socks;     // 0..3
    int32_t side;      // 0 home kits and the referee, 1 away kits
    int32_t colourIndex;
    int32_t colours[7];
    int32_t word56; // 22
    int32_t word60; // 19
    int32_t numberColour;
    int32_t kitFileNumber;
    int32_t teamNumber;
    uint8_t plainKit;
    uint8_t crestFlag;
    uint16_t awayStrip;
};
static_assert(sizeof(KitRecord) == 80, "a kit record is 80 bytes");

// One figure (296 bytes): 22 players, the referee and two linesmen.
struct SceneObject {
    float x, y, z;
    int32_t label;        // player label shown
    int32_t rebuildFlags; // 1 figure textures, 2 kit textures, 4 parts, 8 hands, 16 hand fade
    int32_t present;
    int32_t setupAgain;
    int32_t abbreviation; // index of the abbreviation text (0: "XXX")
    uint16_t name[40];
    uint16_t numberText[4];
    int32_t shirtNumber;
    int32_t playerId;
    int32_t appearanceKey;
    int32_t keeper;
    int32_t word136;
    int32_t word140; // 2
    int32_t hairStyle;
    int32_t sleeves; // 0 short, 1 long, 2 short with the band, 3 long with the band
    int32_t rightHand, leftHand;
    int32_t word160;
    int32_t reserved164[3];
    int32_t rightTarget, leftTarget;
    int32_t reserved184[4];
    float rightFade, leftFade;
    int32_t reserved208;
    int32_t head;
    int32_t headVariant;
    int32_t hairStyle2;
    int32_t bodyType;
    int32_t skin;
    int32_t hairColour;
    int32_t hairColourClass;
    int32_t reserved240[2];
    float vScale, hScale, limbScale;
    int32_t height; // cm
    int32_t weight; // kg
    int32_t bootColours[2];
    int32_t group; // 0 home, 1 away, 2 officials
    int32_t index;
    int32_t kind; // 0 home outfield, 1 home keeper, 2 away outfield, 3 away keeper, 4 official
    float focus;
    int32_t word292;
};
static_assert(sizeof(SceneObject) == 296, "a scene object is 296 bytes");

enum {
    BER_OBJECTS = 25,
    BER_KITS = 5,
    BER_REFEREE = 22, // object index of the referee; 23 and 24 the linesmen
    BER_KIT_HOME = 0,
    BER_KIT_HOME_KEEPER = 1,
    BER_KIT_AWAY = 2,
    BER_KIT_AWAY_KEEPER = 3,
    BER_KIT_REFEREE = 4,
    BER_KIT_COLOURS = 23,
    BER_LANDMARKS = 15,
};

// Landmark words (world units): the pitch geometry's sizes in its order,
// with the units per yard at 7 and 8.
enum {
    BER_LM_WIDTH = 0,
    BER_LM_LENGTH = 1,
    BER_LM_BOX_WIDTH = 2,
    BER_LM_BOX_DEPTH = 3,
    BER_LM_SPOT_DISTANCE = 4,
    BER_LM_GOALAREA_WIDTH = 5,
    BER_LM_GOALAREA_DEPTH = 6,
    BER_LM_YARD = 7,
    BER_LM_YARD2 = 8,
    BER_LM_GOAL_HEIGHT = 9,
    BER_LM_GOAL_WIDTH = 10,
    BER_LM_CIRCLE_RADIUS = 11,
    BER_LM_CORNER_RADIUS = 12,
    BER_LM_NET_TOP = 13,
    BER_LM_NET_BOTTOM = 14,
};

// Everything the renderer draws, in one plain record of 8,372 bytes. It is
// stored in highlight files and sent to network peers field by field
// (BER_saveSceneRecord, BER_loadSceneRecord); references are indices.
struct MatchSceneRecord {
    int32_t timeOfDay; // 0 day, 1 night
    int32_t weather;   // 0 clear, 2 rain
    int32_t category;  // presentation category 0..5
    int32_t objectCount;
    int32_t kitCount;
    int32_t onPitch[2];
    int32_t statusWord;
    float camera[3];
    float cameraAngles[3]; // heading, pitch (negated), roll
    float fieldOfView;     // half-angle, radians
    int32_t lightingMode;  // 1 day, 4 night
    float word64;
    float word68;
    float word72;
    KitRecord kits[BER_KITS];
    SceneObject objects[BER_OBJECTS];
    float ball[3];
    float ballSpin[2];
    int32_t stadiumModel;
    int32_t adboardModel;
    int32_t adboardTextures;
    int32_t adboardVariant;
    int32_t crowdReaction;
    float backgroundFocus;
    float pitchCorners[12];
    int32_t clockPanelSwitch;
    int32_t clockSwitch2;
    int32_t clockSeconds, addedSeconds;
    int32_t ballTrailSwitch;
    int32_t powerBarSwitch;
    int32_t passIndicatorA, passIndicatorB;
    int32_t replayMarkSwitch;
    int32_t captionSwitch;
    int32_t overlayCounts[2];
    int32_t overlayWords[2];
    struct {
        int32_t name; // 0 home team, 1 away team, 2 the officials
        int32_t score;
    } team[3];
    int32_t radarSwitch;
    int32_t word8052;
    uint32_t homeColour, awayColour;
    uint32_t officialsColour;
    uint32_t ballColour;
    float goalCentres[6];
    int32_t renderMode;
    int32_t markerSwitch;
    float marker[13]; // ball x, y, z, angles and length of the power meter
    float landmarks[BER_LANDMARKS];
    int32_t trophySwitch;
    int32_t trophyHolder;
    int32_t reserved8224[16];
    int32_t trophy;
    char trophyShape[9];
    char reserved8301[31];
    int32_t cardShown, cardFlags;
    int32_t reserved8340[2];
    int32_t word8348;
    int32_t powerMeter;
    int32_t stepRate, ticksPerStep, inputRate;
    uint16_t homeTeamId, awayTeamId;
};
static_assert(sizeof(MatchSceneRecord) == 8372, "the scene record is 8,372 bytes");

// The one scene record.
extern MatchSceneRecord BER_scene;

// Set-up at back-end enter, before the scene files are named.
void BER_setupMatchScene();
// The shell's name for it.
inline void BER_setupMatchObjects() { BER_setupMatchScene(); }
// Once when the match frame loop starts: objects marked set up again.
void BER_refreshSceneObjects();
inline void BER_applyPendingModels() { BER_refreshSceneObjects(); }
void BER_setupSceneObject(SceneObject *obj);
// The face's hair colour class of a hair colour 0..5, and its body type of
// a database build byte.
int BER_hairColourClass(int colour);
int BER_bodyTypeOf(int build);
// A figure's face and hair file names (members of face.big and hair.big).
void BER_faceFileName(const SceneObject *obj, char out[32]);
// The face file a figure wears from the faces' archive image: its own, else
// the nearest look the archive holds (same head and skin, then head 0); null
// when there is none. `name` gets the chosen member's name.
const void *BER_findFaceFile(const void *archive, size_t size, const SceneObject *obj, char name[32]);
void BER_hairFileName(int style, int colour, char out[32]);
void BER_computeBodyScale(SceneObject *obj);
// The 26 body bone matrices (4 x 4 floats each) scaled by the figure's body.
void BER_scaleBones(const SceneObject *obj, float *bones);
void BER_scaleMatrix(float a, float b, float c, float d, float *m);
// Every rendered frame: camera, positions, switches.
void BER_updateSceneObjects();
void BER_updateSwitches();
// The kit record of a chosen kit (see berscene.cpp for the mapping).
struct MatchKit;
void BER_kitFromMatchKit(const MatchKit *kit, int record, KitRecord *out);
// Repairs the kit ids as the set-up does, printing a message for each.
void BER_checkKits(KitRecord kits[BER_KITS]);
// The referee kit (1..3) that clashes with neither colour index.
int BER_chooseRefereeKit(int homeColourIndex, int awayColourIndex);
// 0: swaps the clock-panel visibility word with value and returns the old
// value; 1: the show-players switch.
int BER_setSceneSwitch(int which, int value);
// The switch's present value (0 the clock panel, 1 the players shown).
int BER_getSceneSwitch(int which);
void BER_setRenderMode(int mode);
int BER_getSceneRecordSize();
// Stores the clock rates and team ids, then writes the record (8,372 bytes).
void BER_saveSceneRecord(void *dst);
// Reads a record from outside (highlight file, network peer): 1 when every
// index field is in range, every text terminated and both teams exist; 0
// otherwise (the record stays loaded, repaired to safe values).
int BER_loadSceneRecord(const void *src);
// Field by field, little-endian.
void BER_writeSceneRecord(const MatchSceneRecord *rec, uint8_t *dst);
void BER_readSceneRecord(const uint8_t *src, MatchSceneRecord *rec);
// The 11 player objects of each team carry the player each one draws
// (0..21, -1 none); the indicator queue finds a player's slot there.
int BER_getScenePlayer(int team, int k);
void BER_setScenePlayer(int team, int k, int player);
// Replaces the match's pose source (null restores it).
typedef void (*BER_motionHook)(int figure);
void BER_setMotionHook(BER_motionHook hook);
void BER_subscribeEvents();

// Text of an object's abbreviation index, and the officials' texts.
const uint16_t *BER_getSceneText(int index);

// The payload of EVENT_RENDER_EFFECT (24 bytes).
struct RenderEffectPayload {
    char name[16]; // "depthoffield"
    int32_t target; // -3 background, 0..24 a scene object
    int32_t value;  // 16.16
};
static_assert(sizeof(RenderEffectPayload) == 24, "the render effect payload is 24 bytes");

// Colour tables.
uint32_t BER_getKitColour(int index);
uint32_t BER_getRadarColour(int index);
int BER_getControllerColour(int row);
int BER_getKitStyleColour(int style);
int BER_getBootColour(int row, int column);
// Shear factors (-dx/dy, -dz/dy) that flatten a point onto the ground.
void BER_getShadowProjection(int light, const float point[3], float out[2]);

// ---------------------------------------------------------------- render parameters

enum { BER_PARAM_WORDS = 64, BER_WEATHERS = 4, BER_TIMES = 3 };
enum { BER_PARAM_NEAR_LINES = 29, BER_PARAM_FAR_LINES = 30 };
// Reads rparms.txt (match data-file row 95) into the table and selects the
// block of the scene's weather and time.
void BER_loadRenderParams();
// The same from a text.
void BER_parseRenderParams(const char *text, size_t size);
void BER_clearRenderParams();
const uint32_t *BER_getRenderParams();
const uint32_t *BER_getRenderParamBlock(int weather, int time);
void BER_selectRenderParams(int weather, int time);
void BER_setGrade();
void BER_setGradeValue(int grade);
// Colour grading of the presentation: 0 when off, else the grade in use.
int BER_getGrade();
uint32_t BER_gradeColour(uint32_t argb);
void BER_gradeColourF(float r, float g, float b, float *outR, float *outG, float *outB);
void BER_rgbToHsv(int r, int g, int b, int *h, int *s, int *v);
void BER_hsvToRgb(int h, int s, int v, int *r, int *g, int *b);
struct RenderLight;
void BER_clearLights();
void BER_setLight(RenderLight *handle, int slot);
RenderLight *BER_getLight(int slot);

// ---------------------------------------------------------------- light table

struct LightVariant {
    float colour[3];
    int32_t ambient[3];
    float rotation[3];
    float coveredColour[3];
    int32_t coveredAmbient[3];
};
enum { BER_DETAIL_WORDS = 51 };
// At the first switch to the match display: the table, the keys, detail 100.
void BER_initLightTable();
inline void BER_resetViewState() { BER_initLightTable(); }
void BER_readLightKeys();
// Render quality 0..100 into the detail words.
void BER_setDetailLevel(int quality);
int BER_getDetail(int word);
// The detail table's simulation ticks per step (detail word 1).
int BER_getTicksPerStep();
const LightVariant *BER_getLightVariant(int light, int variant);
uint32_t BER_getPlayerShadowColour(int index);
uint32_t BER_getBallShadowColour(int index);
void BER_resetFlareScreen();
void BER_getFlareScreen(int *width, int *height);

// ---------------------------------------------------------------- pitch lines

enum { BER_LINE_POINTS = 161, BER_LINE_ARC_POINTS = 135, BER_LINE_POLYLINES = 13 };
void BER_initPitchLines();
void BER_buildPitchLines();
void BER_drawPitchLines(int scene);
// Line point i of strip 0 (centre), 1 (inner) or 2 (outer).
const float *BER_getLinePoint(int strip, int i);
// The line colours from the render parameters, graded (at the next draw
// after the build, or now).
void BER_takeLineColours();
// The colour of a line end at view depth z (0xFFRRGGBB).
uint32_t BER_lineColourAt(float z);
// The far path's cut of a segment behind the near plane: the end (x, y, z)
// moved to depth 1.0 along the segment, with v following. 0 when both ends
// lie behind.
int BER_cutLineSegment(float *a, float *b, float *va, float *vb);

// ---------------------------------------------------------------- pitch and sky

enum { BER_GRASS_POINTS = 200 };
void BER_namePitchFiles();
void BER_nameSkyFile();
// Build: the pitch (scene 1), grass detail (scene 2), stripes (scene 6);
// the sky (scene 0); at the scene's finish the sky colours.
void BER_buildPitch();
void BER_buildSky();
void BER_setSkyColours();
struct ClipVertex;
// Name letters: kind 0 the pitch and layout files (c, h, r, w by weather
// 0..3), 1 the sky, stadium and crowd files (c, h, r, s); time d or n.
char BER_weatherLetter(int kind, int weather);
char BER_timeLetter(int time);
void BER_buildGrassDetail();
// The 10 x 20 grass points of a pitch area l x d (x, y, z a point) and
// their texture coordinates (u, v a point; may be null).
void BER_layGrassGrid(float l, float d, float *points, float *uv);
// The mip level a projected grass cell would sample (8: not drawn).
float BER_grassCellLevel(const ClipVertex *q[4], float area, float bias);
// Scene 2's and scene 0's hooks.
void BER_drawGrassDetail(int scene);
void BER_drawSkyBackground(int scene);
int BER_hasGrassDetail();
// 0 the pitch, 1 the stripes, 2 the sky (null when not built).
RenderModel *BER_getPitchModel(int which);
// Top, middle and bottom sky colours of a time of day and weather (other
// combinations leave out as it is).
void BER_getSkyColours(int time, int weather, uint32_t out[3]);
// 0 none, 1 the gradient, 2 the sky model.
int BER_skyMode();

// ---------------------------------------------------------------- ball

// misc16's shapes into their slots (the ball shadow, the corner flags).
void BER_loadMiscShapes();
void BER_initBall();
// Per frame: the shadow square projected, the ball model placed and spun.
void BER_updateBall();
// Scene 3's hook: the shadow quad.
void BER_drawBallShadow(int scene);
// The ground square (16 x 16) of the ball's shadow: centre (x + y sx,
// z + y sz) for the shear factors (sx, sz).
void BER_ballShadowSquare(const float at[3], const float shear[2], float out[4][3]);
RenderModel *BER_getBallModel();
// The four shadow vertices as last projected.
const ClipVertex *BER_getBallShadow();

// ---------------------------------------------------------------- boards

// "adbd%02d%c%c.rav" (board model, sky weather letter, time letter) and
// "adbord%02d.fsh" (board texture set).
void BER_boardFileNames(const MatchSceneRecord &s, char model[32], char shapes[32]);
void BER_nameBoardFiles();
void BER_initBoards();
// Shown while detail word 46 is set (render quality 20 and above).
void BER_updateBoards();
RenderModel *BER_getBoardModel();

// ---------------------------------------------------------------- flags

struct AttribSet;
struct Matrix34;
// Four corner flags (scene 11) and their texture animation "flag".
void BER_initCornerFlags();
void BER_animateCornerFlags();
void BER_freeCornerFlags();
// Two linesman-flag models of one file with a posed copy of its vertices
// each; BER_showLinesmanFlag(n) shows flag n (0, 1) in its pose and hides
// the other (any other n hides both).
void BER_initLinesmanFlags();
void BER_freeLinesmanFlags();
void BER_showLinesmanFlag(int n);
AttribSet *BER_getLinesmanFlagAttribs(int n);
RenderModel *BER_getLinesmanFlagModel(int n);
RenderModel *BER_getCornerFlagModel(int k);
// Each point p := R p + t of the matrix.
void BER_poseMesh(float *points, int count, const Matrix34 *m);

// ---------------------------------------------------------------- frame

// Start-up and teardown, in the order the back end calls them.
// At match enter: the goal nets' part of every replay snapshot.
void BER_initGoalNets(float scale);
void BER_nameSceneFiles();
void BER_buildScene();
void BER_finishScene();
void BER_initRenderState();
void BER_freeScene();
// Once per simulation step (the nets move per drawn frame).
void BER_updateGoalNets();
void BER_renderFrame();
void BER_setRenderDefaults();
void BER_setupView();
void BER_requestSnapshot();
void BER_allocSnapshotTiles();
void BER_captureSnapshot(int fromCurrentWindow);

struct SnapshotTile {
    char name[8];
    int x, y;
    WindowRec *window;
    TexSlot *slot;
};
int BER_getSnapshotTileCount();
SnapshotTile *BER_getSnapshotTile(int i);
WindowRec *BER_getSnapshotWindow();
// The tile name of index i: "BACK", then "BA01".."BA99", then four
// characters from the index in base 36 after "B".
void BER_tileName(int i, char out[8]);

uint32_t BER_getAnimTicks();
int BER_getAnimTicksPerSecond();
int BER_isFirstFrame();

// The root of the model file of a match data-file row, checked and
// recorded with the scene library; null when the row is empty or refused.
void *BER_getModelFile(int row);

// ---------------------------------------------------------------- goals

struct NetCloth;
// Build step: the two frames and the two nets; the cloth from the net
// model's shape. Free step: the cloth's buffers.
void BER_initNets();
void BER_freeNets();
// Scene 11's hook: settles the cloth on the first frame, shows replayed
// shapes while a replay shows, moves the cloth for a while after a hit, and
// writes the shared net mesh.
void BER_updateNets(int scene);
// The payload of a ball-hit event (velocity, position, 16.16 words).
void BER_onNetHit(const void *payload);
// The hit in the space of the goal at +z: impact q and velocity v (x, y, z,
// 0); a hit at z < 0 is turned half a turn about y.
void BER_netHitToNetSpace(const int32_t *words, float halfLength, float q[3], float v[4]);
void BER_initGoalCapture();
// Writes the cloth's replay bytes into a snapshot's capture area (from
// byte 48; bytes 0..47 stay untouched).
void BER_captureGoalState(uint8_t *area);
// The cloth iterations of the last drawn frame; the cloth (null without a
// net model); goal model i (0, 1 the nets at +z and -z, 2, 3 the frames).
int BER_getNetIterations();
const NetCloth *BER_getNetCloth();
RenderModel *BER_getGoalModel(int i);

// ---------------------------------------------------------------- player models

struct MotionPose;

enum {
    BER_TEXTURE_KINDS = 27,
    BER_TEXTURE_SETS = 5, // letters l, l, m, h, h
    BER_KIND_SLOTS = 28,
    BER_DIGIT_EMPTY = 10, // the 11th number slot
    BER_MIX_HEAD = 8,     // a mix table's head before its rows
    BER_ROW_TROPHY_MODEL = 92,
};
// Instance selectors and palette sources of the texture kinds.
enum { TKSEL_KIT, TKSEL_GROUP, TKSEL_SHARED, TKSEL_FIGURE, TKSEL_SKIN };
enum { TKPAL_NONE, TKPAL_SHIRT, TKPAL_SHORTS, TKPAL_SOCKS };

struct TextureKind {
    char name[5];
    int16_t entry; // match data-file row (70: 70 + skin; 79: 79 + instance); -1 none
    int16_t count; // instances
    int16_t selector;
    int16_t palette;
};
const TextureKind *BER_getTextureKind(int kind);
// Whether kind has a slot of size 'l', 'm' or 'h'.
int BER_kindHasSize(int kind, char size);
// The kind's slot and material name in a size: the size letter in place of
// the first letter (redc, ylwc and crst keep theirs).
void BER_slotName(int kind, char size, char out[8]);
// The data-file row of a kind's instance (-1 none).
int BER_getKindFileEntry(int kind, int instance, int skin, int plainKit);
// The name of kit row 79..91 for these kit records ("" for a row left empty).
void BER_kitFileName(int row, const KitRecord kits[BER_KITS], char out[32]);

// Shirt numbers: the number part ("odn" one digit, "tdn" two) and the
// digit slots (0..9, BER_DIGIT_EMPTY) of the first, second and centre
// digit; a number above 99 shows empty digits.
const char *BER_numberPart(int number);
void BER_numberDigits(int number, int *first, int *second, int *centre);
// The captain's band colour for a kit.
int BER_getBandColour(const KitRecord *kit);
// Rebuilds rows of a palette (a 16-byte head, then 4-byte entries b, g, r,
// a) from a mix table of mixSize bytes (0xAA, the chain's three bytes, the
// base index (255 counts as 0), the row count n, the source count c, a
// byte of padding, then n rows of c source indices) weighted by the bytes
// of the shape's own palette. 1, or 0 (nothing changed) for a table that
// is not one, runs past 256 entries or either palette, has more than four
// sources or is shorter than its rows.
int BER_remapKitPalette(const uint8_t *mix, size_t mixSize, const uint8_t *own, int ownEntries, uint8_t *palette,
                        int paletteEntries);
// Colour word i (0..7) of a kit record: its colour index, then colours 0..6.
int BER_kitColourWord(const KitRecord *kit, int i);
// The kit colour file: a shape file of no shapes whose word at byte 16
// counts the colour blocks and whose 8-byte entries from byte 20 start
// with a block's offset; a block is a '*' palette head and at least 32
// entries. The block of a colour, or null (no such colour, a damaged file).
const uint8_t *BER_kitColourBlock(const void *file, size_t size, int colour);
// Fills entries row x 32 .. row x 32 + 31 of a '*' palette from a colour
// block; 0 (nothing copied) unless both carry the marker.
int BER_fillKitPaletteRow(uint8_t *palette, int row, const uint8_t *block);
// The figures' kit palettes (a 16-byte '*' head, then 256 entries b, g, r,
// a): kit kind 0..4, garment 0 shirt, 1 shorts, 2 socks; the flags' by
// side (0 home, 1 away). Null outside.
const uint8_t *BER_getKitPalette(int kitKind, int garment);
const uint8_t *BER_getFlagPalette(int side);
// A bone record's rotation rows and translation row (16.16 in, floats out).
void BER_quatRows(const int32_t q[4], const int32_t t[3], float m[16]);
// The 26 bone matrices of a pose, and with withFace the 17 face bones
// (offsets of a face pose of 51 values in 1/1024 units, or the default
// table when face is null); the count written.
int BER_poseMatrices(const MotionPose *pose, const int16_t *face, int withFace, float *out);
// The pose step of a figure: the pose flags; bones receives 26 or 43
// matrices (count).
uint32_t BER_updateObjectPose(int figure, float bones[43][16], int *count);
// The right and left hand commands of pose flags, and the hand state of a
// command (-1 for none).
void BER_handCommands(uint32_t poseFlags, int *right, int *left);
int BER_handState(int command);

// Popup items the team options show: ten option words (home five, away
// five) and the teams' group numbers.
void BER_setPopupTeamWords(const int options[10], int homeGroup, int awayGroup);
int BER_isPopupItemShown(int id, int popupKind);

// The trophies: file stem, angles and place in the holder's hand.
struct TrophyDef {
    const char *name;
    float angles[3];
    float position[3];
};
const TrophyDef *BER_getTrophy(int trophy);
// The trophy a competition tier plays for.
int BER_trophyForTier(int tier);
RenderModel *BER_getTrophyModel();
// Viewer mode (before the build): one figure, the high texture set only;
// the build sets up the scene library for it (one scene, light 3).
void BER_setViewerMode(int on);
// A pose source in place of the match's (null restores it): the figure's
// pose and its pose flags (hand commands in bits 3..8).
typedef uint32_t (*BER_poseSource)(int figure, MotionPose *out);
void BER_setPoseSource(BER_poseSource source);
// The front end's player preview: one figure in viewer mode, drawn from the
// scene record's object 0 in kit 0.
struct Matrix34;
// Builds the figure (viewer mode, inside a texture-page update).
void BER_initPlayerModels();
// Frees the figure and the scene library's models, scenes and lights
// (before the files it was built from leave memory).
void BER_purgePlayerModels();
// Builds the figure again from reloaded files (after BER_purgePlayerModels).
void BER_applyPlayerModels();
// Names the kit rows for kit 0 of the scene record (79 the shirts, 84 and
// 86 a plain kit's shorts and socks, 88 the colour file; the rows of the
// other kits stay empty); alternate: row 79 takes row 80's name (the
// keeper's strip).
void BER_prepareKit(int alternate);
// Once a frame before the draw: the animation slots and the figure's pose.
void BER_preparePlayerModel();
// 1 when the head model "hhead%03d.rav" of n is among the loaded heads.
int BER_findHeadModel(int n);
// The preview's kit changed in place (the same kit files, new colours or
// number colour): the home kit's number colour words, the kit palettes and
// the numbers again, then each kit kind's slot (shirt front and back, both
// sleeves, shorts, socks) through BER_setKitSlot; the figure's textures
// are rebuilt at its next draw. The slots put, 0 outside the viewer.
int BER_changeKits();
// Puts the source shape of a kit texture kind (its file row for the kit
// kind kitId of the record kit) with its palette into image 0 of the
// viewer figure's slot. 1 when put; 0 for a kind that is not a kit's, no
// figure or no such shape (the slot keeps its picture).
int BER_setKitSlot(int kind, const KitRecord *kit, int kitId);
// The preview figure wears the head model of this name from the heads'
// row ("hhead012.rav"); null or "" gives back the figure's own head. Its
// parts are rebuilt at the next draw. 0 when the model is not loaded (the
// figure keeps its head) or outside the viewer.
int BER_loadHeadModel(const char *name);
// The view of the scene record's camera: position, then angles in the
// record's order (heading, pitch, roll), as the match's view takes them.
void BER_buildCameraMatrix(Matrix34 *out);
void BER_setCameraMatrix(const Matrix34 *view);
// The projection over the whole screen: the record's field of view (the
// horizontal half-angle) and the aspect as its float's bits.
void BER_setProjection(uint32_t aspectWord);
// Figure f's slot of a texture kind in texture set s (null for none).
TexSlot *BER_getPlayerTexture(int figure, int set, int kind);
// Figure f's model (null when it has none).
RenderModel *BER_getPlayerModel(int figure);

// ---------------------------------------------------------------- model animation

struct PartGroup;
struct AttribSet;

// The renderer's generator for visual choices (animation start frames,
// object phases): its own state, 1 at start and never reseeded; 0..32767.
int BER_visualRand();

enum { ANIMSLOT_FREE = 0, ANIMSLOT_TAKEN = 1, ANIMSLOT_HOLD = 2, ANIMSLOT_FADE = 3 };
enum { ANIMPHASE_START = 1, ANIMPHASE_RUNNING = 2, ANIMPHASE_FINISHED = 3 };

// One keyframe held on a part group, or a cross-fade between two.
struct AnimSlot {
    int state;
    PartGroup *group;
    int phase;
    uint32_t startTick;
    float fadeTime; // seconds
    int fromSet, toSet;
    int fromFrame, toFrame;
    float weight; // of the from frame, while fading
};

// A timed run of frames; tables end with a record of group -1.
struct SequenceRecord {
    int16_t group;
    int16_t keyframeSet; // -1 none
    int16_t firstFrame, lastFrame;
    int16_t repeat; // runs of first..last before the next record, -1 forever
    float step;     // seconds a frame
};

enum { BER_SEQUENCE_RECORDS = 8 };

struct SequencePlayer {
    SequenceRecord base[BER_SEQUENCE_RECORDS];    // the idle run
    SequenceRecord current[BER_SEQUENCE_RECORDS]; // what plays now
    int record;
    float startTime; // seconds, 0 not started
    int currentFrame, nextFrame;
    int fromSet, toSet;
    AttribSet *attribs; // the model's; null when it has no animation
};

// The slots live from the scene build to its free (a second allocation
// frees the first).
void BER_allocAnimSlots(int n);
void BER_freeAnimSlots();
int BER_getAnimSlotCount();
// The first free slot, or null.
AnimSlot *BER_takeAnimSlot();
void BER_releaseAnimSlot(AnimSlot *slot);
void BER_holdAnimSlot(AnimSlot *slot, PartGroup *group, int keyframeSet, int frame);
void BER_fadeAnimSlot(AnimSlot *slot, PartGroup *group, int fromSet, int fromFrame, int toSet, int toFrame,
                      float seconds);
// Every frame: the fades move on the animation clock.
void BER_updateAnimSlots();

// Table 0 the idle runs of object groups 1..10; 1..4 the reactions (home
// goal, away goal, away booking, home booking); null beyond.
const SequenceRecord *BER_getSequenceTable(int table);
// The four idle tables of group 0 in rotation, starting with the second.
const SequenceRecord *BER_nextIdleSequence();
void BER_resetIdleSequence();
void BER_startSequence(const SequenceRecord *table, SequencePlayer *player, int group, int randomStart);
void BER_playSequence(const SequenceRecord *table, SequencePlayer *player, int group);
void BER_advanceSequence(SequencePlayer *player);

// Prints each build, free and frame step by name while on (tools).
void BER_setTrace(int on);
// Called with each build, free and frame step's name as it starts (tools
// that time the frame's stages; null for none).
typedef void (*BerStepHook)(const char *name);
void BER_setStepHook(BerStepHook hook);
// The step tables, for the trace and the tests: the names in order.
int BER_stepCount(int table); // 0 build, 1 free, 2 frame
const char *BER_stepName(int table, int i);
