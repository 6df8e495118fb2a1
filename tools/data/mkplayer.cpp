// mkplayer: makes the figures' data (models, texture pages, skins, shared
// shapes, faces, hair, shirt numbers, kits and flags) from the demo
// database's teams and players, as the archives the match data-file table
// names. The models are built from boxes on the 26-bone skeleton of the
// motion tools, one part a bone, and pass the scene library's checks.
//
//   mkplayer OUTDIR --db DIR [--trophies DIR]
#include "data/dbteam.h"
#include "data/kit.h"
#include "cmn/bytes.h"
#include "cmn/shape.h"
#include "data/kittables.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "tools/common/envsrc.h"
#include "tools/common/skelsrc.h"
#include "tools/common/toolfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using skel::M3;
using skel::V3;

// The stream is a parameter so that --help can print to stdout and end with 0, while bad arguments
// print the same text to stderr and end with 2.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkplayer OUTDIR --db DIR [--trophies DIR]\n"
                 "\n"
                 "Writes the figures' data into OUTDIR from the demo database's sources in DIR\n"
                 "(teams.txt and players.txt):\n"
                 "  player.big    the body, arm, hand, card, head, hair and shadow models of the\n"
                 "                four levels of detail (hbody.rav ... lshadow.rav)\n"
                 "  head.big      the head models the players use (hhead000.rav ...)\n"
                 "  texture.big   the texture page lists (layhi, laymed, laylow, layalpha) and\n"
                 "                the four skins (skin001.fsh ... skin004.fsh)\n"
                 "  pkshared.fsh  bands, gloves, cards and boots\n"
                 "  face.big      a face for every head, skin, hair class and build in use\n"
                 "  hair.big      the hair styles in every hair colour\n"
                 "  jnum.big      shirt-number digits in colours 15, 19 and 22\n"
                 "  kits.big      every team's home and away kit, 12 keeper and 4 referee kits,\n"
                 "                the plain kits' 8-bit garments (pk001..pk041 shirts by design,\n"
                 "                sh000..sh012 shorts, sk000..sk003 socks) with their mix tables,\n"
                 "                and the kit colour file paljer.fsh (a 32-colour ramp a colour)\n"
                 "  flags.big     every team's home and away flag, and the generic flags\n"
                 "                flhgen.fsh and flagen.fsh\n"
                 "With --trophies, the four trophies' models, shapes and page lists go to DIR.\n"
                 "Every model is checked as the scene library checks it before it is written.\n");
}

// Sides, in pixels, of the square garment, skin, face and hair pictures. The page lists take their
// slot sizes from the same constants through sizeOf, so a picture and its slot stay the same size.
constexpr int SIZE_H = 32, SIZE_M = 16, SIZE_L = 8;

// Any letter other than h and m gets the low size, so a wrong letter is not reported here.
int sizeOf(char letter)
{
    return letter == 'h' ? SIZE_H : letter == 'm' ? SIZE_M : SIZE_L;
}

// Each channel is clamped to 0..255 before packing, so one that overflows cannot spill into its
// neighbour; rgb(300, -5, 16) gives 0xFFFF0010. The alpha byte is fixed at 0xFF.
uint32_t rgb(int r, int g, int b)
{
    auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Scales the three channels and cuts the fractions off. The alpha of c is dropped, so the result
// is opaque even for a transparent input; a factor above 1 saturates in rgb. For example
// 0xFFF0C8A8 at 0.5 gives 0xFF786454.
uint32_t shade(uint32_t c, float f)
{
    return rgb((int)((float)((c >> 16) & 0xFF) * f), (int)((float)((c >> 8) & 0xFF) * f), (int)((float)(c & 0xFF) * f));
}

// The kit colour of an index, opaque.
uint32_t kitColour(int index)
{
    return BER_getKitColour(index) | 0xFF000000u;
}

envsrc::Texture solid(const std::string &name, int size, uint32_t c)
{
    return envsrc::texture(name, size, size, [c](int, int) { return c; });
}

// ---------------------------------------------------------------- archives

struct Member {
    // Written to the archive directory with its terminating zero, file extension included.
    std::string name;
    std::vector<uint8_t> bytes;
};

// A BIG archive ("BIGF" form, big-endian directory) with every member at a
// multiple of four bytes.
std::vector<uint8_t> bigImage(const std::vector<Member> &members)
{
    // The directory starts after 16 header bytes: the magic, the total size, the member count and
    // the directory's end. Each entry then takes 8 bytes for offset and size, plus the name and
    // its zero, hence 9 plus the name's length.
    size_t dir = 16;
    for (const Member &m : members)
        dir += 9 + m.name.size();
    // A dry run of the layout that finds the total size. It has to round exactly as the writing
    // loop below does, or the copies there would run past the image. With one member named
    // hbody.rav the directory ends at 34 and the data starts at 36.
    size_t total = dir;
    for (const Member &m : members)
        total = (total + 3) / 4 * 4 + m.bytes.size();
    // The zero fill also supplies the padding bytes between members, which nothing writes later.
    std::vector<uint8_t> img(total, 0);
    auto be32 = [&](size_t at, uint32_t v) {
        img[at] = (uint8_t)(v >> 24);
        img[at + 1] = (uint8_t)(v >> 16);
        img[at + 2] = (uint8_t)(v >> 8);
        img[at + 3] = (uint8_t)v;
    };
    std::memcpy(img.data(), "BIGF", 4);
    be32(4, (uint32_t)total);
    be32(8, (uint32_t)members.size());
    // The end of the directory is stored unrounded, so the first member can lie up to three bytes
    // after it.
    be32(12, (uint32_t)dir);
    size_t p = 16, offset = dir;
    for (const Member &m : members) {
        offset = (offset + 3) / 4 * 4;
        be32(p, (uint32_t)offset);
        be32(p + 4, (uint32_t)m.bytes.size());
        // The extra byte copies the terminating zero that the 9 in the entry size allows for.
        std::memcpy(img.data() + p + 8, m.name.c_str(), m.name.size() + 1);
        p += 9 + m.name.size();
        // An empty vector may have a null data pointer, which memcpy must not be given even for a
        // length of zero.
        if (!m.bytes.empty())
            std::memcpy(img.data() + offset, m.bytes.data(), m.bytes.size());
        offset += m.bytes.size();
    }
    return img;
}

// Gathers the outcome of the whole run. The first failed check or write clears ok for good, and
// from then on file() writes nothing through this object, though the generators keep running and
// can report further errors. Files written before the failure stay on disk.
struct Out {
    std::string dir;
    // Never set back to true; main turns it into the exit code.
    bool ok = true;
    // Counts only the files that were really written, not the members inside the archives.
    int files = 0;

    // Serialises a model and runs the scene library's check on the result. The image is returned
    // even when the check fails, so callers need no error path: ok is false by then, and file()
    // refuses the archive that would hold it.
    std::vector<uint8_t> model(const std::string &name, const ravsrc::Source &src)
    {
        std::vector<uint8_t> image = ravsrc::write(src);
        char why[96];
        if (!RLIB_checkmodelfile(image.data(), image.size(), why, sizeof why)) {
            std::fprintf(stderr, "mkplayer: %s fails its check: %s\n", name.c_str(), why);
            ok = false;
        }
        return image;
    }
    // Packs pictures into one shape file. A failure is handled as in model(): message, ok cleared,
    // and whatever image there is handed back.
    std::vector<uint8_t> shapes(const std::string &name, const std::vector<envsrc::Texture> &list)
    {
        std::vector<uint8_t> image;
        std::string error;
        if (!envsrc::shapeFile(list, image, error)) {
            std::fprintf(stderr, "mkplayer: %s: %s\n", name.c_str(), error.c_str());
            ok = false;
        }
        return image;
    }
    void file(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        // Returns without a message, because the failure that cleared ok has already printed its
        // own.
        if (!ok)
            return;
        if (!TOOL_writeFile(dir + "/" + name, bytes)) {
            std::fprintf(stderr, "mkplayer: cannot write %s/%s\n", dir.c_str(), name.c_str());
            ok = false;
            return;
        }
        files++;
    }
    void big(const std::string &name, const std::vector<Member> &members) { file(name, bigImage(members)); }
};

// ---------------------------------------------------------------- the database

struct TeamRow {
    int id;
    // Eleven kit attribute bytes for each kit. kits() copies them whole into a TeamInfo, and
    // flags() reads colour indexes from entries 1, 2 and 5.
    uint8_t home[11], away[11];
};

// The part of a player's appearance that decides which files are made. hair is the hair colour
// number and style the hair shape; skin is already reduced to 0..3 by the reader.
struct Looks {
    int skin, hair, style, head, build;
};

// Empty fields in the middle are kept, so field numbers stay right: "a||b" gives three items. An
// empty field at the very end is lost, since getline finds nothing after the last separator:
// "a|b|" gives two.
std::vector<std::string> split(const std::string &line, char sep)
{
    std::vector<std::string> out;
    std::stringstream s(line);
    std::string item;
    while (std::getline(s, item, sep))
        out.push_back(item);
    return out;
}

// Appends the lines with content to the list, with everything from a # cut off first, so a line
// that holds only a comment counts as blank. False means just that the file could not be opened;
// an empty file gives true and no lines.
bool readLines(const std::string &path, std::vector<std::string> &lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line);
    }
    return true;
}

// Reads the id from field 0 and the two kits from fields 5 and 6. Lines with fewer than seven
// fields are passed over without a message, and a file that yields no team at all counts as a
// failure.
bool readTeams(const std::string &dir, std::vector<TeamRow> &teams)
{
    std::vector<std::string> lines;
    if (!readLines(dir + "/teams.txt", lines))
        return false;
    for (const std::string &l : lines) {
        const std::vector<std::string> f = split(l, '|');
        if (f.size() < 7)
            continue;
        TeamRow t{};
        t.id = std::atoi(f[0].c_str());
        std::istringstream h(f[5]), a(f[6]);
        for (int k = 0; k < 11; k++) {
            // Starting from zero matters for short lists: once a stream has run out, the reads
            // fail and the remaining attributes stay 0.
            int v = 0, w = 0;
            h >> v;
            a >> w;
            t.home[k] = (uint8_t)v;
            t.away[k] = (uint8_t)w;
        }
        teams.push_back(t);
    }
    return !teams.empty();
}

// Takes the looks from a line's last field, whatever its number, so long as there are at least 14
// fields. Shorter lines are skipped, and no usable player at all is a failure, as for the teams.
bool readPlayers(const std::string &dir, std::vector<Looks> &players)
{
    std::vector<std::string> lines;
    if (!readLines(dir + "/players.txt", lines))
        return false;
    for (const std::string &l : lines) {
        const std::vector<std::string> f = split(l, '|');
        if (f.size() < 14)
            continue;
        std::istringstream s(f.back());
        // Zeroed for the same reason as the kit attributes: a list of fewer than eight numbers
        // leaves the missing ones at 0.
        int v[8] = {};
        for (int &x : v)
            s >> x;
        // Masking the skin keeps it a valid index into the four skin tones. Of the eight numbers,
        // those at 0, 1, 2, 4 and 5 are kept.
        players.push_back(Looks{v[0] & 3, v[1], v[2], v[4], v[5]});
    }
    return !players.empty();
}

// ---------------------------------------------------------------- geometry

const skel::Skeleton &bones()
{
    return skel::skeleton();
}

// A box in the bone's own frame: x along the bone from x0 to x1, y and z
// across (y forward for the spine and head, z to the side). faces: a bit
// a face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z).
void addBox(ravsrc::Part &p, float x0, float x1, float y, float z, float dy = 0, float dz = 0, int faces = 63)
{
    // y and z are half widths, while dy and dz move the box's centre off the bone's axis. With y =
    // 4.2 and dy = 0.5 the box reaches from -3.7 to 4.7.
    const float lo[3] = {x0, dy - y, dz - z}, hi[3] = {x1, dy + y, dz + z};
    for (int f = 0; f < 6; f++) {
        // Masked-out faces add no vertices either. This lets callers give the faces of one box to
        // different textures, or leave out a face that another part covers.
        if (!(faces >> f & 1))
            continue;
        // Faces come in pairs for each axis, the even one at the high end. u and v are the other
        // two axes in cyclic order, so face 2 (+y) has axis 1, u = 2 (z) and v = 0 (x).
        const int axis = f / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float at = f % 2 == 0 ? hi[axis] : lo[axis];
        float n[3] = {0, 0, 0};
        n[axis] = f % 2 == 0 ? 1.0f : -1.0f;
        // The part may already hold earlier boxes, so indexes count from its current size. Every
        // face gets four vertices of its own, because the normal and texture coordinates differ
        // between faces that share a corner.
        const int first = (int)p.listVertices.size();
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++) {
                float q[3];
                q[axis] = at;
                q[u] = i ? hi[u] : lo[u];
                q[v] = j ? hi[v] : lo[v];
                // Texture: across the face, the bone's direction down the
                // picture for the faces along it.
                const float tu = axis == 0 ? (float)i : (float)(axis == 1 ? j : i);
                const float tv = axis == 0 ? (float)j : (float)(axis == 1 ? 1 - i : 1 - j);
                p.listVertices.push_back({q[0], q[1], q[2], tu, tv, n[0], n[1], n[2]});
            }
        int a = first, b = first + 1, c = first + 2, d = first + 3;
        // Outward winding: (p1 - p0) x (p2 - p0) along the normal.
        const auto &A = p.listVertices[(size_t)a], &B = p.listVertices[(size_t)b], &C = p.listVertices[(size_t)c];
        // The corner order that faces outward differs between the two ends of an axis, so it is
        // measured and not tabulated. On the +x face C - A runs along z and B - A along y; their
        // product points to -x, against the normal, so the order a, b, c is taken.
        const float e1[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]}, e2[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const float cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // Both orders cut the quad along the diagonal b to c and turn its two triangles the same
        // way.
        if (cr[0] * n[0] + cr[1] * n[1] + cr[2] * n[2] >= 0)
            p.listTriangles.insert(p.listTriangles.end(), {a, c, b, b, c, d});
        else
            p.listTriangles.insert(p.listTriangles.end(), {a, b, c, b, d, c});
    }
}

// Adds a part that hangs wholly on one bone. Callers fill the returned part before they ask for
// the next one, so no reference has to outlive a later addition to the source.
ravsrc::Part &part(ravsrc::Source &src, const std::string &name, const std::string &texture, int bone)
{
    // A texture shared by several parts enters the source's list once, and it does so before
    // addPart is given its name. An empty name, as the shadow uses, adds nothing to the list.
    if (envsrc::textureIndex(src, texture) < 0 && !texture.empty())
        src.textures.push_back(texture);
    ravsrc::Part &p = envsrc::addPart(src, name, texture);
    // Bone numbers shift by one because node 0 places the whole figure: bone 4, the head, becomes
    // node 5. A negative bone puts the part on node 0 itself.
    const int node = bone < 0 ? 0 : bone + 1;
    p.command = 1;
    p.skinNodes[0] = node;
    p.nodes = {node};
    return p;
}

// The distance from a bone's joint to the next joint down its chain. Bones that end a chain have
// no next joint and get a fixed length.
float boneLength(int b)
{
    // The bone that follows each bone in its chain, or -1 where the chain ends. The table must
    // keep one entry a bone, in the skeleton's numbering.
    static const int next[skel::BONES] = {1, 2, 3, 4, -1, 6, 7, 8, -1, 10, 11, 12, -1, 14, 15, 16, 17, -1, 19, 20, 21, -1, -1, -1, -1, -1};
    const skel::Skeleton &s = bones();
    // Fixed lengths for chain ends: 11 for the head, 6.5 for the hands, 4 for the ends of the feet
    // and 2 for the rest. Testing this first also keeps -1 from being used as a joint index below.
    if (next[b] < 0)
        return b == 4 ? 11.0f : b == 8 || b == 12 ? 6.5f : b == 17 || b == 21 ? 4.0f : 2.0f;
    const V3 d = s.joint[next[b]] - s.joint[b];
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Bones from the shoulder outward: entry 0 carries the sleeve's shoulder piece, 1 the upper arm, 2
// the forearm and 3 the hand.
const int LEFT_ARM[4] = {5, 6, 7, 8}, RIGHT_ARM[4] = {9, 10, 11, 12};
// Bones from the hip down. Both chains start at the shared bone 13, so code that builds one leg
// begins at entry 1: the thigh, then the shin and the two parts of the foot.
const int LEFT_LEG[5] = {13, 14, 15, 16, 17}, RIGHT_LEG[5] = {13, 18, 19, 20, 21};

// The skeleton's nodes: node 0 places the figure, bone b is node b + 1,
// the 17 face bones follow under the head.
ravsrc::Object skeletonObject(const std::string &name)
{
    ravsrc::Object o;
    o.name = name;
    o.nodes.push_back(ravsrc::Node{0, {0, 0, 0}, false, {}});
    for (int b = 0; b < skel::BONES; b++) {
        // A node gives its parent as a distance back from itself, not as a node number. A bone
        // without a parent hangs on node 0, so bone 0, which is node 1, gets -1.
        const int parent = skel::PARENT[b] < 0 ? 0 : skel::PARENT[b] + 1;
        o.nodes.push_back(ravsrc::Node{parent - (b + 1), {0, 0, 0}, false, {}});
    }
    // The face nodes are numbers 27 to 43, straight after the 26 bones, so the loops must run in
    // this order. All of them hang on node 5, the head: the first stores -22 and the last -38.
    for (int f = 0; f < 17; f++)
        o.nodes.push_back(ravsrc::Node{5 - (27 + f), {0, 0, 0}, false, {}});
    o.hasBox = true;
    // Lower corner, then upper corner. The box is fixed and not measured from the parts, so larger
    // geometry would need larger numbers here.
    const float box[6] = {-30, -2, -30, 30, 92, 30};
    std::memcpy(o.box, box, sizeof box);
    return o;
}

// The letter of a level of detail's materials: h, m, l (rows 2 and 3).
struct Level {
    char letter;
    // Materials of the first and second digit of a two-digit number and of a single centred digit.
    // They are full names, without the level's letter in front.
    const char *numberFirst, *numberSecond, *numberCentre;
};
// Indexed by level, 0 being the most detailed. Levels 2 and 3 use the same letter and so the same
// materials; they differ only in their models.
const Level levels[4] = {{'h', "fnum", "snum", "cnum"}, {'m', "lfnm", "lsnm", "lcnm"}, {'l', "lfnm", "lsnm", "lcnm"},
                         {'l', "lfnm", "lsnm", "lcnm"}};

// Puts the level's letter before a three-letter kind: h and jfr make hjfr. The result must not
// pass four characters, since indexedFile keeps just the first four bytes of a shape name.
std::string mat(char letter, const char *kind)
{
    return std::string(1, letter) + kind;
}

// Shirt, shorts, legs, socks and boots of one level; the parts' names
// start with body (the shirt) and legs (the rest).
void addBody(ravsrc::Source &src, int level, const std::string &body, const std::string &legs)
{
    const char c = levels[level].letter;
    ravsrc::Part *p = &part(src, body + "_jf1", mat(c, "jfr"), 1);
    // Leaves out face 3, the back, which the jbx part below draws with the same measurements. The
    // shirt's front and back can so have different pictures without doubled surfaces.
    addBox(*p, 0, boneLength(1), 5.0f, 7.0f, 0, 0, 63 & ~8);
    p = &part(src, body + "_jf2", mat(c, "jfr"), 2);
    // The top face is left out too, because the shoulder part adds it on its own.
    addBox(*p, 0, boneLength(2), 5.5f, 8.0f, 0, 0, 63 & ~8 & ~1);
    p = &part(src, body + "_jb1", mat(c, "jbx"), 1);
    addBox(*p, 0, boneLength(1), 5.0f, 7.0f, 0, 0, 8);
    p = &part(src, body + "_jb2", mat(c, "jbx"), 2);
    addBox(*p, 0, boneLength(2), 5.5f, 8.0f, 0, 0, 8);
    // The shoulders' top.
    p = &part(src, body + "_jf3", mat(c, "jfr"), 2);
    // With only the +x face kept, the top lies at the full bone length and the lower limit has no
    // effect on it.
    addBox(*p, boneLength(2) - 0.5f, boneLength(2), 5.5f, 8.0f, 0, 0, 1);
    p = &part(src, legs + "_neck", mat(c, "arm"), 3);
    addBox(*p, 0, boneLength(3) + 1, 2.2f, 2.2f);
    p = &part(src, legs + "_shorts", mat(c, "sht"), 0);
    // The hip piece reaches to both sides of its joint. The pieces on the two thighs carry on the
    // shorts below it and move with the legs.
    addBox(*p, -6, 5, 5.0f, 7.2f);
    for (const int *leg : {LEFT_LEG, RIGHT_LEG}) {
        const float thigh = boneLength(leg[1]), shin = boneLength(leg[2]);
        p = &part(src, legs + "_shorts", mat(c, "sht"), leg[1]);
        // The shorts cover the first 45 per cent of the thigh and the bare leg takes over from
        // there: with a thigh of 20 the cloth ends at 9 and the skin runs from 9 to 21.
        addBox(*p, 0, thigh * 0.45f, 3.6f, 3.6f);
        p = &part(src, legs + "_leg", mat(c, "leg"), leg[1]);
        // Running one unit past the joint overlaps the next bone's piece, which hides the gap that
        // would open when the knee bends.
        addBox(*p, thigh * 0.45f, thigh + 1, 2.8f, 2.8f);
        p = &part(src, legs + "_leg", mat(c, "leg"), leg[2]);
        addBox(*p, 0, shin * 0.2f, 2.5f, 2.5f);
        p = &part(src, legs + "_sock", mat(c, "sck"), leg[2]);
        // The sock starts where the bare strip below the knee ends, at a fifth of the shin, and
        // reaches past the ankle into the boot.
        addBox(*p, shin * 0.2f, shin + 1, 2.6f, 2.6f);
        p = &part(src, legs + "_boot", mat(c, "clt"), leg[3]);
        addBox(*p, -1.5f, boneLength(leg[3]) + 0.5f, 2.2f, 2.4f, -0.5f);
        p = &part(src, legs + "_boot", mat(c, "clt"), leg[4]);
        addBox(*p, -0.5f, 4.0f, 1.6f, 2.4f);
    }
}

// A digit's quad on the back (the spine's -y side): x from x0 (low) to x1
// along the spine, across z around zc. Seen from behind, the picture's
// left edge lies at +z and its top at x1.
void addDigit(ravsrc::Part &p, float x0, float x1, float back, float zc, float half)
{
    const int first = (int)p.listVertices.size();
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++) {
            // The first vertex of each row has the larger z and texture u = 0. For the centred
            // digit z runs from 3 down to -3 while u goes from 0 to 1, so the digit is not
            // mirrored when seen from behind.
            const float x = j ? x0 : x1, z = i ? zc - half : zc + half;
            p.listVertices.push_back({x, back, z, (float)i, (float)j, 0.0f, -1.0f, 0.0f});
        }
    const int a = first, b = first + 1, c = first + 2, d = first + 3;
    // Outward (-y) winding: (p1 - p0) x (p2 - p0) along the normal.
    const auto &A = p.listVertices[(size_t)a], &B = p.listVertices[(size_t)b], &C = p.listVertices[(size_t)c];
    const float e1[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]}, e2[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    // The quad is flat in y, so only this component of the product can differ from zero. For the
    // centred digit the edges are -10 along x and -6 along z, which gives -60: already outward, so
    // the order a, c, b is used.
    const float ny = e1[2] * e2[0] - e1[0] * e2[2];
    if (-ny >= 0)
        p.listTriangles.insert(p.listTriangles.end(), {a, c, b, b, c, d});
    else
        p.listTriangles.insert(p.listTriangles.end(), {a, b, c, b, d, c});
}

// The number on the back: one digit in the middle, or two side by side.
void addNumbers(ravsrc::Source &src, int level)
{
    const Level &lv = levels[level];
    // The shirt's back on this bone lies at -5.5, so the digits stand 0.15 outside it. On the same
    // plane they would flicker against the cloth.
    const float x0 = 2.5f, x1 = 12.5f, back = -5.65f;
    addDigit(part(src, "odn", lv.numberCentre, 2), x0, x1, back, 0.0f, 3.0f);
    // The first digit is on the +z side, the left as seen from behind. The two quads cover 0.2 to
    // 5.8 and -5.8 to -0.2, which leaves a gap of 0.4 between them.
    addDigit(part(src, "tdn_f", lv.numberFirst, 2), x0, x1, back, 3.0f, 2.8f);
    addDigit(part(src, "tdn_s", lv.numberSecond, 2), x0, x1, back, -3.0f, 2.8f);
}

// Sleeves (the arm's skin below them), in the four kinds of the sleeves
// value; "c" is the captain's left sleeve with its band.
void addSleeves(ravsrc::Source &src, int level)
{
    const char c = levels[level].letter;
    struct Kind {
        const char *name;
        const int *arm;
        bool longSleeve, band;
    } kinds[] = {{"sleev_short_l", LEFT_ARM, false, false}, {"sleev_short_r", RIGHT_ARM, false, false},
                 {"sleev_long_l", LEFT_ARM, true, false},   {"sleev_long_r", RIGHT_ARM, true, false},
                 {"sleev_short_c", LEFT_ARM, false, true},  {"sleev_long_c", LEFT_ARM, true, true}};
    for (const Kind &k : kinds) {
        const std::string sleeve = mat(c, k.longSleeve ? "lsv" : "slv");
        // Lengths come from the arm in hand, since the table mixes left and right kinds.
        const float upper = boneLength(k.arm[1]), fore = boneLength(k.arm[2]);
        ravsrc::Part *p = &part(src, k.name, sleeve, k.arm[0]);
        addBox(*p, 0, boneLength(k.arm[0]) + 1, 2.8f, 3.0f);
        p = &part(src, std::string(k.name) + "_u", sleeve, k.arm[1]);
        // Starting one unit before the joint tucks the tube into the shoulder piece. A long sleeve
        // covers the whole upper arm, a short one its first half.
        addBox(*p, -1, k.longSleeve ? upper : upper * 0.5f, 2.6f, 2.6f);
        if (!k.longSleeve) {
            p = &part(src, std::string(k.name) + "_a", mat(c, "arm"), k.arm[1]);
            // The bare arm begins exactly where the short sleeve ends and is thinner, 2.1 against
            // 2.6, so the cloth stands out around it.
            addBox(*p, upper * 0.5f, upper + 0.5f, 2.1f, 2.1f);
        }
        // The forearm is always drawn here, in cloth or in skin; the texture and the thickness
        // change together.
        p = &part(src, std::string(k.name) + "_f", k.longSleeve ? sleeve : mat(c, "arm"), k.arm[2]);
        addBox(*p, 0, fore, k.longSleeve ? 2.2f : 1.9f, k.longSleeve ? 2.2f : 1.9f);
        if (k.band) {
            p = &part(src, std::string(k.name) + "_b", mat(c, k.longSleeve ? "lsc" : "slc"), k.arm[1]);
            // A little wider than the sleeve, 2.8 against 2.6, so the band lies over the cloth and
            // is not hidden in it.
            addBox(*p, 1.0f, 3.5f, 2.8f, 2.8f);
        }
    }
}

// Hands, gloves and hands holding a card: on the high level one pair of
// each, below it open and closed ones.
void addHands(ravsrc::Source &src, int level)
{
    const char c = levels[level].letter;
    for (const int *arm : {LEFT_ARM, RIGHT_ARM}) {
        const std::string side = arm == LEFT_ARM ? "_l" : "_r";
        // Every variant is one box on the hand's bone with the same thickness; just the width and
        // length tell an open hand, a closed one and a glove apart.
        auto hand = [&](const std::string &name, const std::string &m, float width, float length) {
            ravsrc::Part &p = part(src, name + side, m, arm[3]);
            addBox(p, 0, length, 1.2f, width);
        };
        if (level == 0) {
            hand("hand", mat(c, "hnd"), 1.8f, 5.0f);
            hand("glov", mat(c, "glv"), 2.3f, 5.8f);
        } else {
            hand("hand_open", mat(c, "hnd"), 1.8f, 5.0f);
            hand("hand_closed", mat(c, "hnd"), 1.6f, 3.5f);
            hand("glov_open", mat(c, "glv"), 2.3f, 5.8f);
            hand("glov_closed", mat(c, "glv"), 2.1f, 4.2f);
        }
        // Made at every level and for both hands, with the measurements of the closed hand.
        hand("hand_card", mat(c, "hnd"), 1.6f, 3.5f);
    }
}

void addHead(ravsrc::Source &src, int level, int head)
{
    const char c = levels[level].letter;
    // The head number picks one of four widths and one of three depths, so twelve shapes repeat.
    // Head 7 has remainders 3 and 1, which gives a half width of 4.05 and a half depth of 4.3.
    const float w = 3.6f + 0.15f * (float)(head % 4), d = 4.2f + 0.1f * (float)(head % 3);
    ravsrc::Part *p = &part(src, "head_face", mat(c, "ifa"), 4);
    // Only the front face, +y, takes the face picture. The next part closes the other five sides
    // of the same box with skin, so the two calls must keep equal measurements.
    addBox(*p, 0, 10.0f, d, w, 0.5f, 0, 4);
    p = &part(src, "head_skin", mat(c, "arm"), 4);
    addBox(*p, 0, 10.0f, d, w, 0.5f, 0, 63 & ~4);
}

// Hair styles: 0 short, 1 bald (a skin-thin cap), 2 long at the back, 3
// full, 4 and above cropped variants.
void addHair(ravsrc::Source &src, int level, int style)
{
    const char c = levels[level].letter;
    // One hair model has to fit every head. The largest head has half sizes 4.05 and 4.4, and the
    // smallest margin used below makes the hair 4.1 and 4.7. Wider heads in addHead would need
    // larger values here, or the skin would show through.
    const float w = 3.9f, d = 4.5f;
    const float top = 10.6f;
    // Where the hair starts along the head, whose box ends at 10. The bald cap covers 9.6 to 10.1,
    // full hair 5.0 to 11.6, and the other styles 7.0 to 10.6.
    float from = style == 1 ? 9.6f : style == 3 ? 5.0f : 7.0f;
    ravsrc::Part *p = &part(src, "hair", mat(c, "hra"), 4);
    // The front is left open, as face 2 is masked out, so the face picture below it stays visible.
    addBox(*p, from, style == 1 ? 10.1f : top + (style == 3 ? 1.0f : 0.0f), d + (style == 3 ? 0.6f : 0.2f),
           w + (style == 3 ? 0.6f : 0.2f), 0.3f, 0, 63 & ~4);
    // Adds a flap behind the head from the lower edge of the main box downward: to 1.0 for style 2
    // and to 4.0 from style 5 up. Style 4 has none and so gets the same shape as style 0.
    if (style == 2 || style >= 5) {
        p = &part(src, "hair_back", mat(c, "hra"), 4);
        addBox(*p, style == 2 ? 1.0f : 4.0f, from, 0.8f, w, -d - 0.1f);
    }
}

// Starts an empty model file. With a name it also gets the skeleton as object 0 and an order entry
// for it; playerModels asks for this just for the high level's body.
ravsrc::Source fileOf(const std::string &object = "")
{
    ravsrc::Source src;
    if (!object.empty()) {
        src.objects.push_back(skeletonObject(object));
        src.order.push_back({RAV_MODEL, 0});
    }
    return src;
}

// A flat ellipse of twelve triangles around a centre vertex, on node 0, so it follows the figure's
// place and not a bone.
void addShadow(ravsrc::Source &src)
{
    ravsrc::Part &p = part(src, "shadow", "", -1);
    const int first = (int)p.listVertices.size();
    // The ellipse lies 0.4 above the figure's origin, to keep it clear of the ground plane.
    p.listVertices.push_back({0, 0.4f, 0, 0, 0, 0, 1, 0});
    for (int k = 0; k < 12; k++) {
        const float a = (float)k * skel::PI / 6;
        p.listVertices.push_back({9.0f * std::cos(a), 0.4f, 12.0f * std::sin(a), 0, 0, 0, 1, 0});
    }
    for (int k = 0; k < 12; k++)
        p.listTriangles.insert(p.listTriangles.end(), {first, first + 1 + (k + 1) % 12, first + 1 + k});
    p.colour = "one";
    // Black at alpha 0x40, about a quarter opaque.
    p.colours[0] = 0x40000000u;
}

std::vector<Member> playerModels(Out &o, const std::set<int> &styles)
{
    std::vector<Member> m;
    // Builds and checks each model before it joins the list, so a message names the member that
    // failed and not the whole archive.
    auto add = [&](const std::string &name, const ravsrc::Source &src) { m.push_back({name, o.model(name, src)}); };
    // File name prefixes by level. They are not the material letters: level 3 has the prefix sl
    // and yet draws with the l materials.
    const char *prefix[4] = {"h", "m", "l", "sl"};
    for (int level = 0; level < 4; level++) {
        const std::string pre = prefix[level];
        ravsrc::Source body = fileOf(level == 0 ? "figure" : "");
        if (level == 0)
            addBody(body, 0, "torso", "torso");
        else if (level < 3)
            addBody(body, level, "torso", "pants");
        else
            addBody(body, level, "obj", "obj");
        addNumbers(body, level);
        if (level == 0) {
            ravsrc::Part &crest = part(body, "crest", "crst", 2);
            // A thin box whose front lies at 5.65, just outside the shirt's 5.5, with only that
            // face kept. It sits off centre, from 2.5 to 5.5 in z.
            addBox(crest, 8.5f, 11.5f, 0.05f, 1.5f, 5.6f, 4.0f, 4);
            add("hbody.rav", body);
            ravsrc::Source arms;
            addSleeves(arms, 0);
            add("harms.rav", arms);
            ravsrc::Source hands;
            addHands(hands, 0);
            add("hhands.rav", hands);
            ravsrc::Source cards;
            for (const int *arm : {LEFT_ARM, RIGHT_ARM}) {
                ravsrc::Part &p = part(cards, arm == LEFT_ARM ? "card_l" : "card_r", "card", arm[3]);
                // The card lies between 1.4 and 1.6 beside the hand's axis. The hand's box ends at
                // 1.2, so the two do not cut into each other.
                addBox(p, 3.0f, 9.0f, 0.1f, 2.0f, 1.5f);
            }
            add("refcards.rav", cards);
        } else {
            add(pre + "body.rav", body);
            ravsrc::Source arms;
            // Below the high level the hands share a file with the sleeves, and the head is a
            // single model made from head number 0. High heads are not made here; main puts one
            // for each head in use into head.big.
            addSleeves(arms, level);
            addHands(arms, level);
            add(pre + "arms.rav", arms);
            ravsrc::Source head;
            addHead(head, level, 0);
            add(pre + "head.rav", head);
        }
        for (int style : styles) {
            // The lowest level has one hair file, so the loop ends after the first style. The set
            // is sorted, and reading its first element is valid because the loop body runs only
            // when there is one.
            if (level == 3 && style != *styles.begin())
                break;
            ravsrc::Source hair;
            // At level 3 the shape is style 0, whichever style the set starts with.
            addHair(hair, level, level == 3 ? 0 : style);
            char name[32];
            if (level == 3)
                std::snprintf(name, sizeof name, "slhair.rav");
            else
                std::snprintf(name, sizeof name, "%shair%03d.rav", pre.c_str(), style);
            add(name, hair);
        }
    }
    // Both shadow files get the same geometry; only their names differ.
    for (const char *name : {"hshadow.rav", "lshadow.rav"}) {
        ravsrc::Source shadow;
        addShadow(shadow);
        add(name, shadow);
    }
    return m;
}

// ---------------------------------------------------------------- textures

// Every slot of the texture pages: (name, count) for each size.
struct SlotRun {
    std::string name;
    // count is the number of slots that share the name, and size the side of the square picture.
    // The size may be smaller than the grid cell the slot is given, but must not be larger.
    int count, size;
};

std::string pageList(const std::string &page, const std::vector<SlotRun> &runs, int cell)
{
    // Slots on a grid of cells, pages of 256 x 256.
    const int perRow = 256 / cell, perPage = perRow * perRow;
    std::string out;
    int n = 0, pageNo = 0;
    std::string body;
    // Closes the page being gathered, numbers it and clears the text for the next one. With
    // nothing gathered it does nothing, so the last call cannot add an empty page.
    auto flush = [&]() {
        if (body.empty())
            return;
        out += "TPAGE\n  NAME=" + page + std::to_string(pageNo++) +
               "\n  LAYOUT=DEFAULT\n  TYPE=ARGB_8888\n  WIDTH=256\n  HEIGHT=256\n" + body + "}\n";
        body.clear();
    };
    for (const SlotRun &r : runs)
        for (int k = 0; k < r.count; k++) {
            // Checked before a slot is placed, so a new page starts only when another slot needs
            // it. Cells of 32 allow 8 a row and 64 a page.
            if (n == perPage) {
                flush();
                n = 0;
            }
            // The remainder gives the column and the quotient the row: with cells of 32, slot 10
            // goes to x = 64, y = 32.
            const int x = n % perRow * cell, y = n / perRow * cell;
            body += "  TSLOT\n    NAME=" + r.name + "\n    WIDTH=" + std::to_string(r.size) +
                    "\n    HEIGHT=" + std::to_string(r.size) + "\n    UOFFSET=" + std::to_string(x) +
                    "\n    VOFFSET=" + std::to_string(y) + "\n  }\n";
            n++;
        }
    flush();
    return out + "}\n";
}

std::vector<SlotRun> kindSlots(char size)
{
    std::vector<SlotRun> runs;
    for (int k = 0; k < BER_TEXTURE_KINDS; k++) {
        // The figures' models draw no separate mouth, teeth, eyebrows or
        // hair layers beyond the first: those kinds have no slots.
        if (k == 15 || k == 16 || k == 17 || k > 20 || !BER_kindHasSize(k, size))
            continue;
        char name[8];
        BER_slotName(k, size, name);
        // The slot count comes from the renderer's own table of kinds, so the pages follow that
        // table when it changes.
        runs.push_back({name, BER_getTextureKind(k)->count, sizeOf(size)});
    }
    return runs;
}

std::vector<SlotRun> numberSlots()
{
    std::vector<SlotRun> runs;
    // Eleven names for each size, ten digits and then the empty one, with four slots each. That is
    // 88 slots, which fit one page of 16-pixel cells.
    for (char letter : {'l', 'h'})
        for (int d = 0; d <= 10; d++) {
            char name[8];
            if (d < 10)
                std::snprintf(name, sizeof name, "%cnm%d", letter, d);
            else
                std::snprintf(name, sizeof name, "%cmpt", letter);
            runs.push_back({name, 4, letter == 'h' ? 16 : 8});
        }
    return runs;
}

// Indexed by skin 0..3. The skin files, the faces and the bald cap all read this table, so the
// head and the limbs of a player match in colour.
const uint32_t skinTones[4] = {0xFFF0C8A8u, 0xFFD8A47Cu, 0xFFA87450u, 0xFF6C4430u};

std::vector<Member> textureArchive(Out &o)
{
    std::vector<Member> m;
    auto text = [](const std::string &t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    m.push_back({"layhi.tpl", text(pageList("plhi", kindSlots('h'), SIZE_H))});
    m.push_back({"laymed.tpl", text(pageList("plmd", kindSlots('m'), SIZE_M))});
    m.push_back({"laylow.tpl", text(pageList("pllo", kindSlots('l'), SIZE_L))});
    // A cell of 16 holds the high digits exactly and the low ones, 8 pixels wide, with room to
    // spare.
    m.push_back({"layalpha.tpl", text(pageList("plnm", numberSlots(), 16))});
    for (int s = 0; s < 4; s++) {
        std::vector<envsrc::Texture> list;
        for (char c : {'h', 'm', 'l'})
            for (const char *k : {"arm", "hnd", "leg"}) {
                const uint32_t tone = skinTones[s];
                list.push_back(envsrc::texture(mat(c, k), sizeOf(c), sizeOf(c), [tone](int x, int y) {
                    // A fixed grain in five steps, from 0.94 of the tone up to the tone itself. It
                    // depends only on the pixel's place, so every run gives the same picture.
                    return shade(tone, 0.94f + 0.06f * (float)((x * 7 + y * 3) % 5) / 4.0f);
                }));
            }
        char name[32];
        // File numbers start at 1 while the tones start at 0, so skin 0 is found in skin001.fsh.
        std::snprintf(name, sizeof name, "skin%03d.fsh", s + 1);
        m.push_back({name, o.shapes(name, list)});
    }
    return m;
}

// Boot colours by code 0..10.
const struct {
    // Stands between the size letter and a final c or l in the shape name, as in hbkc, which makes
    // four characters in all.
    const char *code;
    uint32_t colour;
} bootColours[] = {{"bk", 0xFF141414u}, {"wh", 0xFFF0F0F0u}, {"yl", 0xFFE8D020u}, {"bl", 0xFF2040C0u},
                   {"gr", 0xFF20A040u}, {"zz", 0xFF808080u}, {"rd", 0xFFC02020u}, {"or", 0xFFE07010u},
                   {"sv", 0xFFC0C0C8u}};

std::vector<uint8_t> sharedShapes(Out &o)
{
    std::vector<envsrc::Texture> list;
    for (char c : {'h', 'm', 'l'}) {
        list.push_back(solid(mat(c, "glv"), sizeOf(c), 0xFF30C030u));
        list.push_back(solid(mat(c, "clt"), sizeOf(c), 0xFF141414u));
        list.push_back(solid(mat(c, "slc"), sizeOf(c), 0xFFF0F0F0u));
        list.push_back(solid(mat(c, "lsc"), sizeOf(c), 0xFFF0F0F0u));
        for (const auto &b : bootColours) {
            // The boot's body, and its trim laid over it.
            list.push_back(solid(std::string(1, c) + b.code + "c", sizeOf(c), b.colour));
            list.push_back(envsrc::texture(std::string(1, c) + b.code + "l", sizeOf(c), sizeOf(c), [&b](int, int y) {
                // Trim shows on one row in four, rows 1, 5, 9 and so on. The other pixels have
                // alpha 0, so what lies below stays visible.
                return y % 4 == 1 ? b.colour : 0x00000000u;
            }));
        }
    }
    list.push_back(solid("redc", 8, 0xFFE02020u));
    list.push_back(solid("ylwc", 8, 0xFFF0D020u));
    // Arm bands in four kit colours, each under a short-sleeve and a long-sleeve name.
    for (int colour : {1, 13, 19, 22})
        for (const char *form : {"sc%02d", "lc%02d"}) {
            char name[8];
            std::snprintf(name, sizeof name, form, colour);
            list.push_back(envsrc::texture(name, SIZE_H, SIZE_H, [colour](int x, int) {
                // Only the middle half of the 32 columns, 8 to 23, is coloured, and the rest is
                // transparent.
                return x >= 8 && x < 24 ? kitColour(colour) : 0x00000000u;
            }));
        }
    return o.shapes("pkshared.fsh", list);
}

// The ten digits and the empty digit in 5 x 7 cells, drawn as segments.
bool digitPixel(int d, int x, int y, int w, int h)
{
    static const uint8_t segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Number 10 stands for the empty digit; leaving here also keeps the table index in range.
    if (d > 9)
        return false;
    // Strokes are 2t - 1 pixels thick, because the tests below ask for a distance less than t: one
    // pixel in an 8-wide cell, three in a 16-wide one. The lower bound of 1 keeps strokes visible
    // in very small cells.
    const int t = std::max(1, w / 6);
    // The lines the strokes lie on. A cell of 16 x 16 has its columns at 3 and 12 and its rows at
    // 2, 8 and 13.
    const int x0 = w / 5, x1 = w - 1 - w / 5, y0 = h / 8, ym = h / 2, y1 = h - 1 - h / 8;
    const uint8_t s = segments[d];
    auto hline = [&](int yy) { return std::abs(y - yy) < t && x >= x0 && x <= x1; };
    auto vline = [&](int xx, int ya, int yb) { return std::abs(x - xx) < t && y >= ya && y <= yb; };
    // Bits 0 to 6 switch on the top, upper right, lower right, bottom, lower left, upper left and
    // middle strokes, in that order. Neighbouring strokes share their end points, so corners close
    // without extra work.
    return ((s & 1) && hline(y0)) || ((s & 2) && vline(x1, y0, ym)) || ((s & 4) && vline(x1, ym, y1)) ||
           ((s & 8) && hline(y1)) || ((s & 16) && vline(x0, ym, y1)) || ((s & 32) && vline(x0, y0, ym)) ||
           ((s & 64) && hline(ym));
}

uint32_t numberColour(int colour)
{
    // Colours 19 and 22 have fixed values here, near white and near black, and do not follow the
    // kit colour table; any other index does.
    return colour == 19 ? 0xFFF4F4F4u : colour == 22 ? 0xFF101010u : kitColour(colour);
}

std::vector<Member> numbers(Out &o)
{
    std::vector<Member> m;
    for (int colour : {15, 19, 22})
        for (const char *set : {"lo", "hi"}) {
            const int w = set[0] == 'h' ? 16 : 8, h = w;
            const uint32_t ink = numberColour(colour);
            std::vector<envsrc::Texture> list;
            // The eleventh picture, empt, is fully transparent, since digitPixel refuses numbers
            // above 9.
            for (int d = 0; d <= 10; d++)
                list.push_back(envsrc::texture(d < 10 ? "num" + std::to_string(d) : "empt", w, h,
                                               [=](int x, int y) { return digitPixel(d, x, y, w, h) ? ink : 0u; }));
            char name[32];
            std::snprintf(name, sizeof name, "%snum%02d.fsh", set, colour);
            m.push_back({name, o.shapes(name, list)});
        }
    return m;
}

// A shirt's picture by design: plain, stripes, hoops or halves.
envsrc::Texture shirt(const std::string &name, int size, int design, uint32_t main, uint32_t second, uint32_t trim)
{
    return envsrc::texture(name, size, size, [=](int x, int y) {
        // All measures derive from the picture's size, so a design looks alike at each level. A
        // 32-pixel shirt has a trim band of 4 rows and stripes 8 wide; an 8-pixel one has 1 row
        // and stripes of 2.
        const int band = std::max(1, size / 8);
        if (y < band)
            return trim;
        // The remainder accepts any non-negative design number from the database and folds it onto
        // the four patterns.
        switch (design % 4) {
        case 1:
            return (x / (2 * band)) % 2 ? second : main;
        case 2:
            return (y / (2 * band)) % 2 ? second : main;
        case 3:
            return x < size / 2 ? main : second;
        default:
            return main;
        }
    });
}

// One kit file: every garment's picture in the three sizes and the crest.
std::vector<uint8_t> kitFile(Out &o, const std::string &name, int design, int shirtColour, int secondColour,
                             int trimColour, int shortsColour, int socksColour)
{
    const uint32_t main = kitColour(shirtColour), second = kitColour(secondColour), trim = kitColour(trimColour);
    std::vector<envsrc::Texture> list;
    for (char c : {'h', 'm', 'l'}) {
        const int s = sizeOf(c);
        // Front and back get the same picture under two names, because the models draw them as
        // separate materials.
        list.push_back(shirt(mat(c, "jfr"), s, design, main, second, trim));
        list.push_back(shirt(mat(c, "jbx"), s, design, main, second, trim));
        // The cuff is the bottom eighth of the picture, in the trim colour. The long sleeve below
        // is plain.
        list.push_back(envsrc::texture(mat(c, "slv"), s, s, [=](int, int y) { return y >= s - s / 8 ? trim : main; }));
        list.push_back(solid(mat(c, "lsv"), s, main));
        list.push_back(solid(mat(c, "sht"), s, kitColour(shortsColour)));
        list.push_back(envsrc::texture(mat(c, "sck"), s, s, [=](int, int y) {
            // The top quarter of the sock is a turnover. When socks and shorts have the same
            // colour index it takes the shirt's colour, so the edge stays visible.
            return y < s / 4 ? kitColour(socksColour == shortsColour ? shirtColour : socksColour)
                             : kitColour(socksColour);
        }));
    }
    list.push_back(envsrc::texture("crst", 8, 8, [=](int x, int y) {
        // A disc around pixel (4, 4): three pixels out gives 9 and is inside, while four gives 16
        // and is not. The corners keep the shirt's colour.
        return (x - 4) * (x - 4) + (y - 4) * (y - 4) < 10 ? second : main;
    }));
    return o.shapes(name, list);
}

// ---------------------------------------------------------------- plain kits

// The plain kits are 8-bit pictures drawn through palettes the renderer
// fills from the kit's colour words: entries 0..31, 32..63 and 64..95 are a
// 32-step ramp each (the garment's first, second and third colour),
// PLAIN_MIX_BASE.. the entries its mix table rebuilds from those ramps
// (edges where two colours meet). Index 16 of a ramp is the colour itself.
constexpr int RAMP = 32, RAMP_MID = 16, PLAIN_MIX_BASE = 96, PLAIN_MIX_ROWS = 8;

// Ramp entry i of a colour: darker below the middle, lighter above it.
uint32_t rampColour(uint32_t c, int i)
{
    // Rises from 0.55 of the colour at index 0 to the full colour at index 16.
    if (i <= RAMP_MID)
        return shade(c, 0.55f + 0.45f * (float)i / RAMP_MID);
    // Above the middle each channel moves part of the way to 255, never all of it. At index 31 the
    // share is 0.6 * 15 / 16 = 0.5625, so a channel of 100 becomes 187.
    const float t = 0.6f * (float)(i - RAMP_MID) / (RAMP - RAMP_MID);
    auto up = [&](int shift) {
        const int v = (int)((c >> shift) & 0xFF);
        return v + (int)((float)(255 - v) * t);
    };
    return rgb(up(16), up(8), up(0));
}

// An indexed picture with its own 32-bit palette and, when mixRows is not
// empty, the mix table of its shaded edges.
struct IndexedShape {
    std::string name;
    int width, height;
    // One palette index a pixel, row by row from the top; the length must be width times height,
    // since the file stores no other count.
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette; // 256 entries
    std::vector<uint8_t> mixRows;  // PLAIN_MIX_ROWS rows of 2 source indices
};

// The plain garments' own palette: grey ramps (what shows without the kit
// colour file) and the weights of the mix rows in bytes 0 and 1 of their
// entries (alpha stays opaque).
std::vector<uint32_t> plainPalette(std::vector<uint8_t> &mixRows)
{
    // Entries that no ramp and no mix row fills stay opaque black.
    std::vector<uint32_t> pal(256, 0xFF000000u);
    for (int row = 0; row < 3; row++)
        for (int i = 0; i < RAMP; i++)
            pal[(size_t)(row * RAMP + i)] = rampColour(row == 0 ? 0xFFC0C0C0u : row == 1 ? 0xFF606060u : 0xFFF0F0F0u, i);
    // The table is built afresh on every call, so a vector passed in twice does not grow.
    mixRows.clear();
    for (int r = 0; r < PLAIN_MIX_ROWS; r++) {
        // Rows 0..3 between the first and the second colour, 4..7 between
        // the first and the third, a fifth further each time.
        const int other = r < 4 ? RAMP + RAMP_MID : 2 * RAMP + RAMP_MID;
        // The two weights sum to 255. The second goes 51, 102, 153, 204 as the row rises, so row 0
        // stores 204 and 51, which makes entry 96 equal to 0xFF0033CC.
        const int w1 = 255 * (r % 4 + 1) / 5, w0 = 255 - w1;
        // Both sources are the middle entries of their ramps, the pure colours: 16 with 48 for the
        // first four rows, and 16 with 80 for the others.
        mixRows.push_back(RAMP_MID);
        mixRows.push_back((uint8_t)other);
        pal[(size_t)(PLAIN_MIX_BASE + r)] = 0xFF000000u | (uint32_t)w1 << 8 | (uint32_t)w0;
    }
    return pal;
}

// A shape file of indexed shapes: header, pixels, the '*' palette, then the
// 0xAA mix table (base index, row count, source count, a pad byte, rows).
std::vector<uint8_t> indexedFile(const std::vector<IndexedShape> &list)
{
    // Room for the header and one 8-byte directory entry a shape is made first, and each entry is
    // filled in once its shape's place is known.
    std::vector<uint8_t> out(16 + 8 * list.size(), 0);
    std::memcpy(out.data(), "SHPI", 4);
    bytes::putLE32(&out[8], (uint32_t)list.size());
    std::memcpy(&out[12], "GIMX", 4);
    for (size_t i = 0; i < list.size(); i++) {
        const IndexedShape &s = list[i];
        // Each shape starts at a multiple of 16 bytes.
        while (out.size() % 16)
            out.push_back(0);
        // Places are kept as offsets and not as pointers, because the vector moves its storage
        // while it grows.
        const size_t at = out.size();
        // Names shorter than four bytes are filled with zeros, longer ones are cut, and no
        // terminator is stored.
        char name[4] = {0, 0, 0, 0};
        std::memcpy(name, s.name.data(), std::min<size_t>(4, s.name.size()));
        std::memcpy(&out[16 + 8 * i], name, 4);
        bytes::putLE32(&out[16 + 8 * i + 4], (uint32_t)at);
        out.resize(at + 16, 0);
        out[at] = 0x7B;
        bytes::putLE16(&out[at + 4], (uint16_t)s.width);
        bytes::putLE16(&out[at + 6], (uint16_t)s.height);
        out.insert(out.end(), s.pixels.begin(), s.pixels.end());
        while (out.size() % 4)
            out.push_back(0);
        const size_t pal = out.size();
        // The distance from this block to the next, in 24 bits. It can be written only now, after
        // the pixels and their padding have set where the palette begins.
        bytes::putLE24(&out[at + 1], (uint32_t)(pal - at));
        out.resize(pal + 16, 0);
        out[pal] = 0x2A; // '*'
        // The count is fixed, so a shape's palette must hold exactly 256 entries for the block to
        // match it.
        bytes::putLE16(&out[pal + 4], 256);
        bytes::putLE16(&out[pal + 6], 1);
        for (uint32_t c : s.palette) {
            uint8_t e[4];
            bytes::putLE32(e, c);
            out.insert(out.end(), e, e + 4);
        }
        // Without mix rows the palette is the last block, and its distance field stays 0.
        if (!s.mixRows.empty()) {
            const size_t mix = out.size();
            bytes::putLE24(&out[pal + 1], (uint32_t)(mix - pal));
            out.resize(mix + 8, 0);
            out[mix] = 0xAA;
            out[mix + 4] = PLAIN_MIX_BASE;
            // Rows are pairs of source indexes, so the number of bytes is halved: 16 bytes make 8
            // rows.
            out[mix + 5] = (uint8_t)(s.mixRows.size() / 2);
            out[mix + 6] = 2;
            out.insert(out.end(), s.mixRows.begin(), s.mixRows.end());
            while (out.size() % 4)
                out.push_back(0);
        }
    }
    // The total size is known only after the last block, so it is filled in at the end.
    bytes::putLE32(&out[4], (uint32_t)out.size());
    return out;
}

// A garment's picture by its pixel function: ramp index 16 of a ramp row
// (0, 1, 2) shaded a little, or a mix entry (-1 - r for mix row r).
IndexedShape garment(const std::string &name, int size, const std::function<int(int, int)> &row)
{
    IndexedShape s{name, size, size, std::vector<uint8_t>((size_t)size * size), {}, {}};
    s.palette = plainPalette(s.mixRows);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int r = row(x, y);
            // Negative answers select mix entries: -3 becomes 96 + 2 = 98. The others land next to
            // the middle of their ramp, so role 1 gives 47, 48 or 49. The step of one index is the
            // cloth's grain.
            s.pixels[(size_t)(y * size + x)] =
                (uint8_t)(r < 0 ? PLAIN_MIX_BASE + (-1 - r) : r * RAMP + RAMP_MID - 1 + (x * 7 + y * 3) % 3);
        }
    return s;
}

std::vector<uint8_t> checkedShapes(Out &o, const std::string &name, const std::vector<IndexedShape> &list)
{
    // Like Out::model, this hands back the image even when the check fails and relies on ok to
    // stop the writing.
    std::vector<uint8_t> image = indexedFile(list);
    if (!SHAPE_check(image.data(), image.size())) {
        std::fprintf(stderr, "mkplayer: %s fails the shape check\n", name.c_str());
        o.ok = false;
    }
    return image;
}

// Generic shirts pk001..pk041 by design (plain, stripes, hoops, halves),
// shorts sh000..sh012, socks sk000..sk003 and the two generic flags.
void plainKits(Out &o, std::vector<Member> *kitMembers, std::vector<Member> *flagMembers)
{
    // A null list skips its group. kits() and flags() each call this function with one list, so
    // the garments and the flags are made once and land in separate archives.
    for (int id = 1; kitMembers && id <= 41; id++) {
        const int design = (id - 1) % 4;
        std::vector<IndexedShape> list;
        for (char c : {'h', 'm', 'l'}) {
            const int s = sizeOf(c), band = std::max(1, s / 8);
            // Gives the colour role of a shirt pixel: 0, 1 and 2 for the three colours, or a mix
            // row where two of them meet. The trim band is tested first and so lies over every
            // pattern.
            auto shirtRow = [=](int x, int y) {
                if (y < band)
                    return 2;
                switch (design) {
                case 1:
                    // The first column of each stripe after the left edge becomes a mix entry. At
                    // 32 pixels x = 8 is mixed, 9 to 15 are the second colour, 16 is mixed and 17
                    // to 23 are the first again.
                    return x % (2 * band) == 0 && x > 0 ? -3 : (x / (2 * band)) % 2;
                case 2:
                    return y % (2 * band) == 0 && y > band ? -3 : (y / (2 * band)) % 2;
                case 3:
                    return x == s / 2 ? -3 : x < s / 2 ? 0 : 1;
                default:
                    return 0;
                }
            };
            list.push_back(garment(mat(c, "jfr"), s, shirtRow));
            list.push_back(garment(mat(c, "jbx"), s, shirtRow));
            // The row just above the cuff uses mix row 6, which blends the first colour with the
            // third, two parts to three. The shirt's edges use row 2, the same blend with the
            // second colour.
            list.push_back(garment(mat(c, "slv"), s, [=](int, int y) { return y >= s - band ? 2 : y == s - band - 1 ? -7 : 0; }));
            list.push_back(garment(mat(c, "lsv"), s, [=](int, int y) { return y >= s - band ? 2 : 0; }));
        }
        char name[32];
        std::snprintf(name, sizeof name, "pk%03d.fsh", id);
        kitMembers->push_back({name, checkedShapes(o, name, list)});
    }
    // Thirteen files share three looks by remainder: plain, a strip down one side in the second
    // colour, and a hem in the third.
    for (int style = 0; kitMembers && style <= 12; style++) {
        std::vector<IndexedShape> list;
        for (char c : {'h', 'm', 'l'}) {
            const int s = sizeOf(c), band = std::max(1, s / 8);
            list.push_back(garment(mat(c, "sht"), s, [=](int x, int y) {
                if (style % 3 == 1 && x < band)
                    return 1;
                if (style % 3 == 2 && y >= s - band)
                    return 2;
                return 0;
            }));
        }
        char name[32];
        std::snprintf(name, sizeof name, "sh%03d.fsh", style);
        kitMembers->push_back({name, checkedShapes(o, name, list)});
    }
    for (int socks = 0; kitMembers && socks <= 3; socks++) {
        std::vector<IndexedShape> list;
        for (char c : {'h', 'm', 'l'}) {
            const int s = sizeOf(c);
            list.push_back(garment(mat(c, "sck"), s, [=](int, int y) {
                switch (socks) {
                case 1:
                    return y < s / 4 ? 1 : 0;
                case 2:
                    return (y / std::max(1, s / 8)) % 2;
                case 3:
                    // A band at the top and a thin ring below it: at 32 pixels rows 0 to 3 and
                    // rows 8 and 9. The lower bound of one row keeps the ring in the 8-pixel
                    // picture.
                    return y < s / 8 || (y >= s / 4 && y < s / 4 + std::max(1, s / 16)) ? 1 : 0;
                default:
                    return 0;
                }
            }));
        }
        char name[32];
        std::snprintf(name, sizeof name, "sk%03d.fsh", socks);
        kitMembers->push_back({name, checkedShapes(o, name, list)});
    }
    // The generic flags: entries 32..63 the kit's first colour, 0..31 its
    // second.
    for (char side : {'h', 'a'}) {
        if (!flagMembers)
            break;
        // No mix rows, so the file ends this shape with its palette.
        IndexedShape flag{"flag", 16, 8, std::vector<uint8_t>(16 * 8), std::vector<uint32_t>(256, 0xFF000000u), {}};
        for (int i = 0; i < RAMP; i++) {
            flag.palette[(size_t)i] = rampColour(0xFF606060u, i);
            flag.palette[(size_t)(RAMP + i)] = rampColour(0xFFC0C0C0u, i);
        }
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 16; x++)
                flag.pixels[(size_t)(y * 16 + x)] = (uint8_t)(x < 8 ? RAMP + RAMP_MID : RAMP_MID);
        char name[32];
        std::snprintf(name, sizeof name, "fl%cgen.fsh", side);
        flagMembers->push_back({name, checkedShapes(o, name, {flag})});
    }
}

// The kit colour file: a shape file with no shapes (count 0 at byte 8),
// the number of colour blocks at byte 16, then from byte 20 8-byte entries
// (the block's offset, a reserved word); each block is a '*' palette of a
// 32-colour ramp around a kit colour index's colour.
std::vector<uint8_t> kitColourFile()
{
    const int count = BER_KIT_COLOURS;
    std::vector<uint8_t> out(20 + 8 * (size_t)count, 0);
    std::memcpy(out.data(), "SHPI", 4);
    std::memcpy(&out[12], "GIMX", 4);
    bytes::putLE32(&out[16], (uint32_t)count);
    for (int i = 0; i < count; i++) {
        const size_t at = out.size();
        // Filled in as each block starts. The directory was given its full size at the top, so the
        // blocks that follow do not move it.
        bytes::putLE32(&out[20 + 8 * (size_t)i], (uint32_t)at);
        out.resize(at + 16, 0);
        out[at] = 0x2A;
        bytes::putLE16(&out[at + 4], RAMP);
        bytes::putLE16(&out[at + 6], 1);
        for (int k = 0; k < RAMP; k++) {
            uint8_t e[4];
            // Built by the same function as the garments' grey ramps, so an index keeps its
            // lightness when one ramp replaces another.
            bytes::putLE32(e, rampColour(kitColour(i), k));
            out.insert(out.end(), e, e + 4);
        }
    }
    bytes::putLE32(&out[4], (uint32_t)out.size());
    return out;
}

std::vector<Member> kits(Out &o, const std::vector<TeamRow> &teams)
{
    std::vector<Member> m;
    for (const TeamRow &t : teams)
        for (int which = 0; which < 2; which++) {
            TeamInfo info;
            // Only the id and the kit attributes are filled in; everything else the conversion
            // might read must be zero and not stack rubbish.
            std::memset(&info, 0, sizeof info);
            info.id = (uint16_t)t.id;
            std::memcpy(info.attr + KIT_HOME_ATTR, t.home, 11);
            std::memcpy(info.attr + KIT_AWAY_ATTR, t.away, 11);
            MatchKit kit;
            // The colours go through the game's own two conversions, from attributes to match kit
            // to kit record. The painted files then follow the same rules as the match, and a
            // change to those rules reaches them without a change here.
            KIT_fillTeamKit(&info, &kit, which);
            KitRecord rec;
            BER_kitFromMatchKit(&kit, which ? BER_KIT_AWAY : BER_KIT_HOME, &rec);
            char name[32];
            std::snprintf(name, sizeof name, "j%c%05d.fsh", which ? 'a' : 'h', t.id);
            m.push_back({name, kitFile(o, name, kit.design, rec.colourIndex, rec.colours[0], rec.colours[1],
                                       rec.colours[2], rec.colours[5])});
        }
    // Keepers: the keeper rows 1..10, and the two of the team with the
    // crest on its keepers' shirts.
    for (int k = 1; k <= 12; k++) {
        // Keepers 11 and 12 use rows 1 and 2 again, which gives twelve files from ten rows.
        const uint8_t *row = KIT_keeperRows[k <= 10 ? k : k - 10];
        char name[32];
        std::snprintf(name, sizeof name, "jg%05d.fsh", k);
        m.push_back({name, kitFile(o, name, 0, row[2], row[3], row[3], row[5], row[8])});
    }
    for (int r = 1; r <= 4; r++) {
        // Rows run out before files may do: a referee number beyond the table falls back to its
        // first row and does not read past the end.
        const uint8_t *row = KIT_refereeRows[r <= KIT_REFEREE_ROWS ? r - 1 : 0];
        char name[32];
        std::snprintf(name, sizeof name, "jr%05d.fsh", r);
        m.push_back({name, kitFile(o, name, 0, row[2], row[3], 22, 22, 22)});
    }
    plainKits(o, &m, nullptr);
    m.push_back({"paljer.fsh", kitColourFile()});
    return m;
}

std::vector<Member> flags(Out &o, const std::vector<TeamRow> &teams)
{
    std::vector<Member> m;
    for (const TeamRow &t : teams)
        for (int which = 0; which < 2; which++) {
            const uint8_t *k = which ? t.away : t.home;
            // Two equal indexes would make a flag of one colour, so the right half then takes
            // entry 5. Indexes are compared, not the colours behind them.
            const uint32_t a = kitColour(k[1]), b = kitColour(k[2] == k[1] ? k[5] : k[2]);
            char name[32];
            std::snprintf(name, sizeof name, "fl%c%05d.fsh", which ? 'a' : 'h', t.id);
            m.push_back({name, o.shapes(name, {envsrc::texture("flag", 16, 8, [=](int x, int) {
                                                   return x < 8 ? a : b;
                                               })})});
        }
    plainKits(o, nullptr, &m);
    return m;
}

// A face: skin with eyes, brows and mouth, the brows by hair class and the
// width of the cheeks by build.
std::vector<uint8_t> faceFile(Out &o, const std::string &name, int head, int skin, int hairClass, int build)
{
    static const uint32_t brows[4] = {0xFFE0C070u, 0xFF704020u, 0xFF704020u, 0xFF201810u};
    std::vector<envsrc::Texture> list;
    for (char c : {'h', 'm', 'l'}) {
        const int s = sizeOf(c);
        list.push_back(envsrc::texture(mat(c, "ifa"), s, s, [=](int x, int y) {
            // Features are placed in fractions of the side, so the eyes, brows and mouth fall on
            // the same places at all three sizes.
            const float u = (float)x / (float)s, v = (float)y / (float)s;
            // Three eye heights by head number: 0.35, 0.37 and 0.39. The brows are measured from
            // this value and move along with the eyes.
            const float eyeY = 0.35f + 0.02f * (float)(head % 3);
            if (std::fabs(v - eyeY) < 0.06f && (std::fabs(u - 0.3f) < 0.08f || std::fabs(u - 0.7f) < 0.08f))
                return 0xFF202020u;
            if (std::fabs(v - (eyeY - 0.1f)) < 0.04f && (std::fabs(u - 0.3f) < 0.12f || std::fabs(u - 0.7f) < 0.12f))
                return brows[hairClass & 3];
            // The mouth's half width grows with the build's remainder by five: build 6 gives 0.16.
            // The eyes and brows do not depend on the build.
            if (std::fabs(v - 0.75f) < 0.04f && std::fabs(u - 0.5f) < 0.15f + 0.01f * (float)(build % 5))
                return 0xFF803030u;
            return skinTones[skin & 3];
        }));
    }
    return o.shapes(name, list);
}

// Six colours, matching the loop over 0..5 in main; hairFile does not check the index.
const uint32_t hairColours[6] = {0xFFE8D080u, 0xFF7A4A20u, 0xFFB04818u, 0xFF1C1410u, 0xFF5C4A38u, 0xFF3A2414u};

std::vector<uint8_t> hairFile(Out &o, const std::string &name, int style, int colour)
{
    std::vector<envsrc::Texture> list;
    for (char c : {'h', 'm', 'l'}) {
        // The bald style is painted as skin whatever the colour asked for, so its six files hold
        // the same pictures. They are still made, so every style has a file for every colour.
        const uint32_t base = style == 1 ? skinTones[0] : hairColours[colour];
        list.push_back(envsrc::texture(std::string(1, c) + "hra", sizeOf(c), sizeOf(c), [=](int x, int y) {
            return shade(base, 0.85f + 0.15f * (float)((x * 5 + y * 11) % 7) / 6.0f);
        }));
    }
    return o.shapes(name, list);
}

// ---------------------------------------------------------------- trophies

void trophies(Out &o, const std::string &dir)
{
    for (const char *stem : {"wcup", "euro", "copp", "u22"}) {
        ravsrc::Source src = envsrc::oneObject(stem, {});
        ravsrc::Part &cup = envsrc::addPart(src, "cup", "");
        // The stem's first two letters tell the trophies apart and keep the name at four
        // characters: trwc, treu, trco and tru2.
        src.textures.push_back(std::string("tr") + stem[0] + stem[1]);
        cup.groups[0].texture = 0;
        cup.groups[0].attribs.push_back({1, 0});
        // A slim foot with a wider box on top of it; they share the plane x = 3 and both go into
        // the one part.
        addBox(cup, -3, 3, 2.0f, 2.0f, 0, 0);
        addBox(cup, 3, 12, 4.0f, 4.0f, 0, 0);
        const std::string shapes = std::string(stem) + ".fsh";
        // The shape takes its name from the model's texture list, which keeps the two files in
        // step.
        const std::vector<envsrc::Texture> list = {solid(src.textures[0], 8, 0xFFE0B830u)};
        // A second Out for the other directory. Its result and file count are added to o below, so
        // main's exit code and its summary include the trophies.
        Out into{dir};
        into.file(std::string(stem) + ".rav", o.model(stem, src));
        into.file(shapes, o.shapes(shapes, list));
        const std::string tpl = envsrc::pageList(stem, list);
        into.file(std::string(stem) + ".tpl", std::vector<uint8_t>(tpl.begin(), tpl.end()));
        o.ok = o.ok && into.ok;
        o.files += into.files;
    }
}

} // namespace

// Works in three stages: arguments, database, output. All players are scanned before any archive
// is made, because the sets of heads, styles and faces decide what the archives contain.
int main(int argc, char **argv)
{
    std::string out, db, trophyDir;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        // An option without a value after it fails this test and ends in the usage branch, as does
        // a second plain argument.
        if (a == "--db" && i + 1 < argc) {
            db = argv[++i];
        } else if (a == "--trophies" && i + 1 < argc) {
            trophyDir = argv[++i];
        } else if (a[0] != '-' && out.empty()) {
            out = a;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (out.empty() || db.empty()) {
        usage(stderr);
        return 2;
    }
    std::vector<TeamRow> teams;
    std::vector<Looks> players;
    if (!readTeams(db, teams) || !readPlayers(db, players)) {
        std::fprintf(stderr, "mkplayer: cannot read the teams and players of %s\n", db.c_str());
        return 1;
    }
    std::error_code ec;
    // A failure here gives no message of its own; it shows when the first file cannot be written.
    std::filesystem::create_directories(out, ec);
    Out o{out};
    // What the players and the officials wear: heads, hair styles, faces.
    std::set<int> heads = {0}, styles = {0, 1, 2, 3, 4, 5, 6};
    std::set<std::string> faceNames;
    std::vector<Member> faces, hair;
    // Makes a face unless one with the same file name exists. The name comes from the renderer's
    // own function, so what counts as the same face is decided there, and the first caller's
    // picture is kept.
    auto face = [&](int head, int skin, int hairColour, int build) {
        SceneObject obj;
        // Only the four fields that follow are set, so the others must be zero for the name to be
        // the same from run to run.
        std::memset(&obj, 0, sizeof obj);
        obj.head = head;
        obj.skin = skin & 3;
        obj.hairColourClass = BER_hairColourClass(hairColour);
        obj.bodyType = build;
        char name[32];
        BER_faceFileName(&obj, name);
        if (faceNames.insert(name).second)
            faces.push_back({name, faceFile(o, name, head, obj.skin, obj.hairColourClass, build)});
    };
    for (const Looks &p : players) {
        heads.insert(p.head);
        styles.insert(p.style);
        // Hair numbers above 5 have no colour of their own and count as 3.
        face(p.head, p.skin, p.hair <= 5 ? p.hair : 3, BER_bodyTypeOf(p.build));
    }
    for (int skin = 0; skin < 4; skin++)
        face(0, skin, 3, 6); // the officials
    // Comes after the players' loop, which may have added styles to the seven that are there from
    // the start. Each style gets all six colours, whether a player uses them or not.
    for (int style : styles)
        for (int colour = 0; colour < 6; colour++) {
            char name[32];
            BER_hairFileName(style, colour, name);
            hair.push_back({name, hairFile(o, name, style, colour)});
        }
    o.big("player.big", playerModels(o, styles));
    std::vector<Member> headModels;
    // The set is sorted and has no repeats, so the members come in number order whatever the order
    // of the players. Head 0 is always there, for the officials' faces.
    for (int h : heads) {
        ravsrc::Source src;
        addHead(src, 0, h);
        char name[32];
        std::snprintf(name, sizeof name, "hhead%03d.rav", h);
        headModels.push_back({name, o.model(name, src)});
    }
    o.big("head.big", headModels);
    o.big("texture.big", textureArchive(o));
    o.file("pkshared.fsh", sharedShapes(o));
    o.big("face.big", faces);
    o.big("hair.big", hair);
    o.big("jnum.big", numbers(o));
    o.big("kits.big", kits(o, teams));
    o.big("flags.big", flags(o, teams));
    // The trophies come last and only on request; the figures' archives do not depend on them.
    if (!trophyDir.empty()) {
        std::filesystem::create_directories(trophyDir, ec);
        trophies(o, trophyDir);
    }
    // One test for the whole run: any failed model, shape file or write ends here without the
    // summary line.
    if (!o.ok)
        return 1;
    std::printf("mkplayer: %d files in %s (%zu teams, %zu faces, %zu heads, %zu hair styles)\n", o.files,
                out.c_str(), teams.size(), faces.size(), heads.size(), styles.size());
    return 0;
}
