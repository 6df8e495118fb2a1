// The figures' names and numbers: kit and trophy file names, the texture
// kinds with their slot names, shirt-number digits, the captain's band
// colour, the kit palettes' mix tables, the bone matrices of a pose, the
// hand commands of the pose flags and which popup items the options show.
#include "match/motion.h"
#include "render/ber.h"
#include "cmn/bytes.h"
#include "shell/befile.h"

#include <cstdio>
#include <cstring>

namespace {

// The position in this table is the kind number, and the functions below test numbers such as 7, 9
// or 17 directly, so a kind inserted in the middle would break them. The second field is a row in
// the file table: 70 and 79 are bases to which BER_getKindFileEntry adds a skin or an instance, -1
// means no row, and other values are used as they stand.
const TextureKind kinds[BER_TEXTURE_KINDS] = {
    {"hjfr", 79, 5, TKSEL_KIT, TKPAL_SHIRT},    {"hjbx", 79, 5, TKSEL_KIT, TKPAL_SHIRT},
    {"hslv", 79, 5, TKSEL_KIT, TKPAL_SHIRT},    {"hlsv", 79, 5, TKSEL_KIT, TKPAL_SHIRT},
    {"hslc", 74, 2, TKSEL_GROUP, TKPAL_SHIRT},  {"hlsc", 74, 2, TKSEL_GROUP, TKPAL_SHIRT},
    {"hglv", 74, 1, TKSEL_SHARED, TKPAL_NONE},  {"redc", 74, 1, TKSEL_SHARED, TKPAL_NONE},
    {"ylwc", 74, 1, TKSEL_SHARED, TKPAL_NONE},  {"hsht", 79, 5, TKSEL_KIT, TKPAL_SHORTS},
    {"crst", 79, 5, TKSEL_KIT, TKPAL_NONE},     {"hsck", 79, 5, TKSEL_KIT, TKPAL_SOCKS},
    {"hclt", 74, 25, TKSEL_FIGURE, TKPAL_NONE}, {"harm", 70, 4, TKSEL_SKIN, TKPAL_NONE},
    {"hhnd", 70, 4, TKSEL_SKIN, TKPAL_NONE},    {"hmth", 74, 1, TKSEL_SHARED, TKPAL_NONE},
    {"htee", 74, 1, TKSEL_SHARED, TKPAL_NONE},  {"hebl", 74, 1, TKSEL_SHARED, TKPAL_NONE},
    {"hleg", 70, 4, TKSEL_SKIN, TKPAL_NONE},    {"hifa", -1, 25, TKSEL_FIGURE, TKPAL_NONE},
    {"hhra", -1, 25, TKSEL_FIGURE, TKPAL_NONE}, {"hhrb", -1, 25, TKSEL_FIGURE, TKPAL_NONE},
    {"hhrc", -1, 25, TKSEL_FIGURE, TKPAL_NONE}, {"hhrd", -1, 25, TKSEL_FIGURE, TKPAL_NONE},
    {"hhre", -1, 25, TKSEL_FIGURE, TKPAL_NONE}, {"hhrf", -1, 25, TKSEL_FIGURE, TKPAL_NONE},
    {"hhrg", -1, 25, TKSEL_FIGURE, TKPAL_NONE},
};

// BER_trophyForTier returns positions in this table, and BER_nameTrophyFiles falls back to the
// last one, so the order matters.
const TrophyDef trophies[4] = {
    {"wcup", {-1.74f, 0.53f, 0.2f}, {17.1f, -13.34f, 12.0f}},
    {"euro", {-1.97f, -0.45f, -0.12f}, {14.5f, -12.0f, 10.0f}},
    {"copp", {-1.76f, 0.255f, 0.495f}, {19.6f, -11.4f, 10.5f}},
    {"u22", {-1.89f, 0.23f, 0.35f}, {18.3f, -10.88f, 9.0f}},
};

// Face bone offsets of a figure without a face pose.
const float defaultFace[17][3] = {
    {6.7635f, 8.5609f, 2.0712f},   {5.5023f, 8.0517f, 2.0769f},  {5.3713f, 8.0415f, -1.7572f},
    {6.632f, 8.5506f, -1.8792f},   {7.7919f, 8.944f, 0.9045f},   {7.7842f, 8.9408f, -1.0708f},
    {7.8272f, 8.1338f, 2.6487f},   {7.8046f, 8.1246f, -3.1613f}, {4.5494f, 8.245f, -1.9868f},
    {4.6827f, 8.256f, 2.4283f},    {2.1437f, 7.7019f, 2.3229f},  {2.126f, 7.6948f, -2.2089f},
    {2.6827f, 8.6476f, -0.0047f},  {2.6904f, 8.2973f, -1.1662f}, {2.6999f, 8.3012f, 1.274f},
    {1.4175f, 8.2545f, 0.0008f},   {0.6168f, 7.8777f, 0.0046f},
};

} // namespace

// ---------------------------------------------------------------- file names

void BER_kitFileName(int row, const KitRecord kits[BER_KITS], char out[BEFILE_NAMESIZE])
{
    // Rows that get no name below, such as 84 to 87 of a kit that is not plain, leave with an
    // empty string.
    out[0] = 0;
    // Any row not listed as away counts as home, row 83 included, but that one reads the referee's
    // record directly.
    const int team = row == 81 || row == 82 || row == 85 || row == 87 || row == 91 ? BER_KIT_AWAY : BER_KIT_HOME;
    const KitRecord &k = kits[team];
    const char letter = k.awayStrip ? 'a' : 'h';
    switch (row) {
    case 79:
    case 81:
        if (k.plainKit)
            std::snprintf(out, BEFILE_NAMESIZE, "pk%03d.fsh", k.kitId);
        else
            std::snprintf(out, BEFILE_NAMESIZE, "j%c%05d.fsh", letter, k.kitFileNumber);
        break;
    case 84:
    case 85:
        // Only a plain kit has a separate shorts file. For the others BER_getKindFileEntry sends
        // the shorts to the shirt's row.
        if (k.plainKit)
            std::snprintf(out, BEFILE_NAMESIZE, "sh%03d.fsh", k.shorts);
        break;
    case 86:
    case 87:
        if (k.plainKit)
            std::snprintf(out, BEFILE_NAMESIZE, "sk%03d.fsh", k.socks);
        break;
    case 90:
    case 91:
        if (k.plainKit)
            std::snprintf(out, BEFILE_NAMESIZE, "fl%cgen.fsh", letter);
        else
            std::snprintf(out, BEFILE_NAMESIZE, "fl%c%05d.fsh", letter, k.kitFileNumber);
        break;
    case 80:
    case 82:
        if (k.kitFileNumber == 1411)
            std::snprintf(out, BEFILE_NAMESIZE, "jg%05d.fsh", row == 80 ? 11 : 12);
        else
            std::snprintf(out, BEFILE_NAMESIZE, "jg%05d.fsh", kits[team + 1].kitId);
        break;
    case 83:
        std::snprintf(out, BEFILE_NAMESIZE, "jr%05d.fsh", kits[BER_KIT_REFEREE].kitId);
        break;
    default:
        break;
    }
}

void BER_nameKitFiles()
{
    // Rows 88 and 89 are left out because BER_kitFileName has no name for them. The kits in
    // BER_scene must be filled in before this runs.
    static const int rows[] = {79, 80, 81, 82, 83, 84, 85, 86, 87, 90, 91};
    for (int row : rows) {
        char name[BEFILE_NAMESIZE];
        BER_kitFileName(row, BER_scene.kits, name);
        BEFILE_setName(row, name);
    }
}

const TrophyDef *BER_getTrophy(int trophy)
{
    return trophy >= 0 && trophy < 4 ? &trophies[trophy] : nullptr;
}

int BER_trophyForTier(int tier)
{
    // Tiers 1 and 2 share trophy 1, and every other value, negative ones included, ends at 3.
    // Trophy 2 is never chosen here.
    return tier == 0 ? 0 : tier == 1 || tier == 2 ? 1 : 3;
}

void BER_nameTrophyFiles()
{
    const TrophyDef *t = BER_getTrophy(BER_scene.trophy);
    if (!t)
        t = &trophies[3];
    // The order must match the rows counted up from BER_ROW_TROPHY_MODEL: "wcup" gives wcup.rav,
    // wcup.fsh and wcup.tpl in three consecutive rows.
    static const char *const formats[3] = {"%s.rav", "%s.fsh", "%s.tpl"};
    for (int i = 0; i < 3; i++) {
        char name[BEFILE_NAMESIZE];
        std::snprintf(name, sizeof name, formats[i], t->name);
        BEFILE_setName(BER_ROW_TROPHY_MODEL + i, name);
    }
}

void BER_faceFileName(const SceneObject *obj, char out[32])
{
    // A variant above 99 selects a face file of its own, cut to three digits: 1234 gives
    // face234.fsh. Otherwise the name is built from four two-digit fields, so head 5, skin 2, hair
    // class 1 and body 0 give 05020100.fsh.
    if (obj->headVariant > 99)
        std::snprintf(out, 32, "face%03d.fsh", obj->headVariant % 1000);
    else
        std::snprintf(out, 32, "%02d%02d%02d%02d.fsh", obj->head % 100, obj->skin % 100, obj->hairColourClass % 100,
                      obj->bodyType % 100);
}

void BER_hairFileName(int style, int colour, char out[32])
{
    static const char *const colours[6] = {"bl", "br", "rd", "bk", "as", "mb"};
    // A colour outside 0 to 5 falls back to "bk": style 7 with colour 9 gives hair07bk.fsh.
    std::snprintf(out, 32, "hair%02d%s.fsh", style % 100, colours[colour >= 0 && colour < 6 ? colour : 3]);
}

// ---------------------------------------------------------------- texture kinds and slots

const TextureKind *BER_getTextureKind(int kind)
{
    return kind >= 0 && kind < BER_TEXTURE_KINDS ? &kinds[kind] : nullptr;
}

int BER_kindHasSize(int kind, char size)
{
    // These kinds exist in the 'h' size alone, kind 17 below also in 'm', and the remaining valid
    // kinds in all three sizes.
    if (kind == 7 || kind == 8 || kind == 10 || kind == 15 || kind == 16)
        return size == 'h';
    if (kind == 17)
        return size == 'm' || size == 'h';
    return kind >= 0 && kind < BER_TEXTURE_KINDS && (size == 'l' || size == 'm' || size == 'h');
}

void BER_slotName(int kind, char size, char out[8])
{
    out[0] = 0;
    if (kind < 0 || kind >= BER_TEXTURE_KINDS)
        return;
    // Five bytes are the four letters and the terminator.
    std::memcpy(out, kinds[kind].name, 5);
    // The leading 'h' in the table stands for the size and is replaced, so "hjfr" at size 'l'
    // becomes "ljfr". The three kinds excluded here keep their whole name.
    if (kind != 7 && kind != 8 && kind != 10)
        out[0] = size;
}

int BER_getKindFileEntry(int kind, int instance, int skin, int plainKit)
{
    if (kind < 0 || kind >= BER_TEXTURE_KINDS)
        return -1;
    const int entry = kinds[kind].entry;
    // The skin is not range-checked; the table gives these kinds four instances, so callers must
    // pass 0 to 3.
    if (entry == 70)
        return 70 + skin;
    // This also passes on the table's -1, so a caller cannot tell a kind without a file row from
    // an unknown kind.
    if (entry != 79)
        return entry;
    if (plainKit && kind == 9)
        return instance == 0 ? 84 : 85;
    if (plainKit && kind == 11)
        return instance == 0 ? 86 : 87;
    return 79 + instance;
}

// ---------------------------------------------------------------- numbers and colours

const char *BER_numberPart(int number)
{
    // Negative numbers and those above 9 both take the "tdn" part.
    return number >= 0 && number <= 9 ? "odn" : "tdn";
}

// One-digit and two-digit numbers use different places: 7 fills only the centre, 23 gives first 2
// and second 3 with an empty centre. A negative number leaves all three empty.
void BER_numberDigits(int number, int *first, int *second, int *centre)
{
    // Two digits at most: a number above 99 shows empty digits rather than
    // a first digit beyond the ten digit slots.
    const bool two = number >= 10 && number <= 99;
    *first = two ? number / 10 : BER_DIGIT_EMPTY;
    *second = two ? number % 10 : BER_DIGIT_EMPTY;
    *centre = number >= 0 && number <= 9 ? number : BER_DIGIT_EMPTY;
}

int BER_getBandColour(const KitRecord *kit)
{
    auto any = [&](int c) { return kit->colours[0] == c || kit->colours[1] == c || kit->colours[2] == c; };
    if (!any(19))
        return 19;
    if (!any(22))
        return 22;
    // Here the kit already wears 19 and 22, so one colour at most is left to clash. If that one is
    // 1, 13 must be free, so the band always differs from all three colours.
    return any(1) ? 13 : 1;
}

// Each remapped entry becomes a weighted mix of up to four palette entries: the mix table names
// the sources and the bytes of the matching entry in own are the weights. The palette is changed
// in place; on bad input it returns 0 with the palette untouched.
int BER_remapKitPalette(const uint8_t *mix, size_t mixSize, const uint8_t *own, int ownEntries, uint8_t *palette,
                        int paletteEntries)
{
    // The size test must come before the read of mix[0], and it also covers the head bytes read
    // next.
    if (!mix || !own || !palette || mixSize < BER_MIX_HEAD || mix[0] != 0xAA)
        return 0;
    const int a = mix[4] == 255 ? 0 : mix[4], n = mix[5], c = mix[6];
    // Weights are the four bytes of one entry, so more than four sources would run into the next
    // entry.
    if (a + n > 256 || c > 4 || mixSize < (size_t)(BER_MIX_HEAD + n * c) || a + n > ownEntries ||
        a + n > paletteEntries)
        return 0;
    for (int i = 0; i < n; i++) {
        const uint8_t *row = mix + BER_MIX_HEAD + i * c;
        const uint8_t *weights = own + 16 + 4 * (a + i);
        uint8_t sum[3] = {0, 0, 0};
        for (int k = 0; k < c; k++) {
            int s = row[k];
            // A source equal to the first remapped entry stands for entry 0.
            if (s == a)
                s = 0;
            const int w = weights[k];
            if (w == 0 || s >= paletteEntries)
                continue;
            // Adding one to the weight makes 255 a full share: 200 * 256 >> 8 is 200, while weight
            // 127 gives 100. The sum is held in a byte, so the weights of one entry must not total
            // more than a full share.
            for (int ch = 0; ch < 3; ch++)
                sum[ch] = (uint8_t)(sum[ch] + ((palette[16 + 4 * s + ch] * (w + 1)) >> 8));
        }
        // Three bytes are copied so that the entry's fourth byte survives.
        std::memcpy(palette + 16 + 4 * (a + i), sum, 3);
    }
    return 1;
}

// ---------------------------------------------------------------- kit colours

int BER_kitColourWord(const KitRecord *kit, int i)
{
    if (!kit || i < 0 || i > 7)
        return 0;
    // Word 0 is the colour index and words 1 to 7 are colours[0] to colours[6].
    return i == 0 ? kit->colourIndex : kit->colours[i - 1];
}

const uint8_t *BER_kitColourBlock(const void *file, size_t size, int colour)
{
    const uint8_t *b = static_cast<const uint8_t *>(file);
    if (!b || size < 20 || colour < 0)
        return nullptr;
    const uint32_t count = bytes::getLE32(b + 16);
    if ((uint32_t)colour >= count || 20 + 8 * (size_t)colour + 8 > size)
        return nullptr;
    const uint32_t at = bytes::getLE32(b + 20 + 8 * (size_t)colour);
    // Testing the offset first keeps the unsigned subtraction from wrapping. A block needs 144
    // bytes: a 16-byte head and 32 entries of four bytes.
    if (at > size || size - at < 16 + 4 * 32)
        return nullptr;
    const uint8_t *block = b + at;
    if (block[0] != '*' || (int16_t)bytes::getLE16(block + 4) < 32)
        return nullptr;
    return block;
}

int BER_fillKitPaletteRow(uint8_t *palette, int row, const uint8_t *block)
{
    if (!palette || !block || palette[0] != '*' || block[0] != '*' || row < 0 || row > 7)
        return 0;
    // A row is 32 entries, or 128 bytes, so row 2 starts at byte 272. Neither size is checked: the
    // palette must reach to the end of the row, and BER_kitColourBlock has already checked the
    // block's length.
    std::memcpy(palette + 16 + 4 * 32 * row, block + 16, 4 * 32);
    return 1;
}

// ---------------------------------------------------------------- poses

void BER_quatRows(const int32_t q[4], const int32_t t[3], float m[16])
{
    // Inputs are 16.16 fixed point, so 65536 is 1.0.
    const float x = (float)q[0] / 65536.0f, y = (float)q[1] / 65536.0f, z = (float)q[2] / 65536.0f,
                w = (float)q[3] / 65536.0f;
    // The formula expects a unit quaternion and does not normalise it. The translation goes in
    // elements 12 to 14; (0, 0, 0, 65536) gives no rotation.
    const float rows[16] = {1 - 2 * y * y - 2 * z * z,
                            2 * x * y - 2 * z * w,
                            2 * x * z + 2 * y * w,
                            0,
                            2 * x * y + 2 * z * w,
                            1 - 2 * x * x - 2 * z * z,
                            2 * y * z - 2 * x * w,
                            0,
                            2 * x * z - 2 * y * w,
                            2 * y * z + 2 * x * w,
                            1 - 2 * x * x - 2 * y * y,
                            0,
                            (float)t[0] / 65536.0f,
                            (float)t[1] / 65536.0f,
                            (float)t[2] / 65536.0f,
                            1.0f};
    std::memcpy(m, rows, sizeof rows);
}

// Returns the number of matrices written. The caller's buffer must hold 16 floats for each:
// MOTION_BONES of them, plus 17 with the face.
int BER_poseMatrices(const MotionPose *pose, const int16_t *face, int withFace, float *out)
{
    for (int b = 0; b < MOTION_BONES; b++)
        BER_quatRows(pose->bones[b].rot, pose->bones[b].pos, out + 16 * b);
    if (!withFace)
        return MOTION_BONES;
    for (int f = 0; f < 17; f++) {
        float *m = out + 16 * (MOTION_BONES + f);
        std::memset(m, 0, 16 * sizeof(float));
        m[0] = m[5] = m[10] = 1.0f;
        // Face bones carry only an offset, no rotation. Pose values are in 1/1024 units, so 2048
        // becomes 2.0; the default table is already in final units.
        for (int c = 0; c < 3; c++)
            m[12 + c] = face ? (float)face[3 * f + c] / 1024.0f : defaultFace[f][c];
    }
    return MOTION_BONES + 17;
}

// ---------------------------------------------------------------- hands

void BER_handCommands(uint32_t poseFlags, int *right, int *left)
{
    *right = (int)((poseFlags >> 6) & 7);
    *left = (int)((poseFlags >> 3) & 7);
}

int BER_handState(int command)
{
    // Takes one command from BER_handCommands. Flags 0x100 give right command 4, hence state 2,
    // and left command 0, hence state 1. Commands without a state give -1.
    return command == 0 ? 1 : command == 1 ? 0 : command == 4 ? 2 : -1;
}

// ---------------------------------------------------------------- popups

namespace {
// Zero until BER_setPopupTeamWords is called, which shows only the first block of option items.
int popupOptions[10];
int teamGroups[2];
} // namespace

void BER_setPopupTeamWords(const int options[10], int homeGroup, int awayGroup)
{
    for (int i = 0; i < 10; i++)
        popupOptions[i] = options ? options[i] : 0;
    teamGroups[0] = homeGroup;
    teamGroups[1] = awayGroup;
}

int BER_isPopupItemShown(int id, int popupKind)
{
    if (id >= 113 && id <= 142) {
        // Ids 113 to 142 form three blocks of ten, one item per option in each block. Id 128 is
        // block 1, option 5, and so is shown when popupOptions[5] is 1.
        const int block = (id - 113) / 10, i = (id - 113) % 10;
        switch (popupOptions[(i >= 5 ? 5 : 0) + i % 5]) {
        case 0:
        case 3:
            return block == 0;
        case 1:
            return block == 0 || block == 1;
        case 2:
            return block == 2;
        default:
            // An option value outside 0 to 3 shows the item in all three blocks.
            return 1;
        }
    }
    if (popupKind == 12)
        return id != 77 && id != 78;
    if (popupKind == 13)
        return id != 79 && id != 76;
    if (popupKind == 25)
        return id != (teamGroups[0] == 13 || teamGroups[1] == 13 ? 154 : 155);
    return 1;
}
