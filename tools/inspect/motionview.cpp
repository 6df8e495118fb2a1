// motionview: draws a strip of stick-figure frames of one clip of a motion
// bank into a PNG picture, played through the game's motion system.
#include "cmn/big.h"
#include "match/motion.h"
#include "match/pose.h"

#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: motionview BANK CLIP OUT.png [--frames N] [--mirror]\n"
                 "Plays CLIP of the motion bank BANK and draws N stick-figure frames (default 8)\n"
                 "spread over the clip, side by side, seen from the front-left. The figure's left\n"
                 "side is blue, his right side red; the ball point is orange; frames inside the\n"
                 "clip's ball-contact window are underlined in green.\n");
}

// An RGB picture, 3 bytes a pixel, rows from top to bottom, starting all white. All drawing ends
// in put, which drops pixels outside the picture, so the shapes may run over the edges.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    Image(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_ * 3, 255) {}
    void put(int x, int y, uint32_t rgb)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        // The colour is 0xRRGGBB and is stored red first, the order in which the PNG writer gets
        // it.
        uint8_t *p = &px[((size_t)y * w + x) * 3];
        p[0] = (uint8_t)(rgb >> 16);
        p[1] = (uint8_t)(rgb >> 8);
        p[2] = (uint8_t)rgb;
    }
    // Tests every pixel of the square around the circle against the radius. The bounds are rounded
    // outward so that a centre between pixels loses none of its edge.
    void disc(float cx, float cy, float r, uint32_t rgb)
    {
        for (int y = (int)std::floor(cy - r); y <= (int)std::ceil(cy + r); y++)
            for (int x = (int)std::floor(cx - r); x <= (int)std::ceil(cx + r); x++)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    put(x, y, rgb);
    }
    // Stamps overlapping discs along the segment, about two for each pixel of length, which leaves
    // no gaps and gives round ends. A length of 10 makes 21 steps; a length of 0 still makes one
    // step, so the division by steps is always defined.
    void line(float x0, float y0, float x1, float y1, float r, uint32_t rgb)
    {
        float len = std::hypot(x1 - x0, y1 - y0);
        int steps = (int)(len * 2) + 1;
        for (int i = 0; i <= steps; i++) {
            float t = (float)i / steps;
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, rgb);
        }
    }
    // Draws the circle as 64 short chords.
    void ring(float cx, float cy, float r, uint32_t rgb)
    {
        for (int i = 0; i < 64; i++) {
            float a = (float)i / 64 * 6.2831853f, b = (float)(i + 1) / 64 * 6.2831853f;
            line(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b), 1.0f, rgb);
        }
    }
};

bool writePng(const char *path, const Image &img) { return TOOL_writePng(path, img.w, img.h, img.px.data()); }

// Turns a 16.16 fixed-point number into a float; 98304 gives 1.5.
float fx(Fixed v) { return v / 65536.0f; }

} // namespace

// Plays the clip once from its start and stops at evenly spread times to draw the figure, one cell
// of the picture for each. The motion clock only moves forward, so the cells have to be drawn from
// left to right. Exit status 2 means a bad command line or an unreadable bank, 1 a failure later
// on.
int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc < 4) {
        usage(stderr);
        return 2;
    }
    int frames = 8;
    bool mirror = false;
    for (int i = 4; i < argc; i++) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--mirror"))
            mirror = true;
        else {
            usage(stderr);
            return 2;
        }
    }
    // The number of frames sets the width of the picture, at 150 pixels each, so 64 frames make it
    // 9600 wide.
    if (frames < 1 || frames > 64) {
        std::fprintf(stderr, "motionview: --frames takes 1 to 64\n");
        return 2;
    }
    std::vector<uint8_t> bank;
    if (!TOOL_readFile(argv[1], bank)) {
        std::fprintf(stderr, "motionview: cannot read %s: %s\n", argv[1], TOOL_readError().c_str());
        return 2;
    }
    if (!MOTION_init(4, 0) || !MOTION_registerBank(bank.data(), bank.size())) {
        std::fprintf(stderr, "motionview: %s holds no usable clips\n", argv[1]);
        return 1;
    }
    MotionPose pose;
    // The pose is kept, since the bone matrices of every cell are worked out with it.
    if (!MOTION_setReferencePose(&pose)) {
        std::fprintf(stderr, "motionview: the bank has no reference pose \"AAAAAA\"\n");
        return 1;
    }
    MotionAnim *anim = MOTION_findAnim(argv[2]);
    if (!MOTION_isAnimLoaded(anim)) {
        std::fprintf(stderr, "motionview: no clip '%s' in %s\n", argv[2], argv[1]);
        return 1;
    }
    MotionClipInfo ci;
    MOTION_clipInfo(anim, &ci);
    int32_t length = MOTION_getClipLength(anim);
    MotionState *chain = nullptr;
    MotionPlayRequest req{};
    req.anim = anim;
    req.flags = mirror ? MSTATE_MIRRORED : 0;
    // The clock is set to zero before the clip is played, so that clock times and times within the
    // clip are the same.
    MOTION_setClock(0);
    MOTION_play(&chain, &req, 0);
    if (!chain) {
        std::fprintf(stderr, "motionview: cannot play '%s'\n", argv[2]);
        return 1;
    }

    const int cellW = 150, cellH = 210, ground = 190;
    const float scale = 1.7f;
    Image img(cellW * frames, cellH);
    const uint32_t left = 0x2050d0, right = 0xd03030, body = 0x303030, ballColour = 0xff9900;
    for (int i = 0; i < frames; i++) {
        // The first cell shows time 0 and the last the clip's end. A length of 2560 over 8 frames
        // puts cell 3 at 2560 * 3 / 7 = 1097, and the last, at 2560, is pulled back to 2559. The
        // product is taken in 64 bits so that a long clip cannot overflow.
        int32_t t = frames > 1 ? (int32_t)((int64_t)length * i / (frames - 1)) : 0;
        if (t >= length && length > 0)
            t = length - 1; // the last picture just before the clip ends
        // Time goes on in steps of at most 256, one frame, with an update after each. Going from 0
        // to 600 takes steps of 256, 256 and 88.
        while (MOTION_system.clock < t) {
            int32_t step = t - MOTION_system.clock;
            MOTION_advanceClock(step < 256 ? step : 256);
            MOTION_update(&chain);
        }
        // The motion system clears the chain when nothing is playing any more; the cells not yet
        // drawn then stay white.
        if (!chain)
            break;
        MotionBoneMatrix m[MOTION_BONES];
        MOTION_getBoneMatrices(chain, m, &pose);
        Fixed ball[3];
        MOTION_getBallPoint(chain, ball, FIXED_ONE);
        // seen from the front-left: forward (z) to the right, the figure's
        // left (x) toward the viewer
        float ox = fx(m[0].pos.x), oz = fx(m[0].pos.z);
        // Horizontal positions are taken relative to bone 0, so a figure that runs stays in the
        // middle of its cell. Heights are not, so a jump still shows. Cell 2 has its middle at 300
        // + 75 = 375.
        float cx = cellW * i + cellW / 2.0f;
        // A slanted parallel projection without perspective: forward goes right, the figure's left
        // goes left on the picture. In sy the height is subtracted because rows count downward,
        // and points nearer the viewer sink a little.
        auto sx = [&](float x, float z) { return cx + ((z - oz) * 0.8f - (x - ox) * 0.6f) * scale; };
        auto sy = [&](float y, float x, float z) { return ground - (y - ((z - oz) * 0.6f + (x - ox) * 0.8f) * 0.12f) * scale; };
        auto px = [&](const FixVec3 &p) { return sx(fx(p.x), fx(p.z)); };
        auto py = [&](const FixVec3 &p) { return sy(fx(p.y), fx(p.x), fx(p.z)); };
        img.line(cellW * i + 6.0f, (float)ground, cellW * (i + 1) - 6.0f, (float)ground, 0.6f, 0xa0a0a0);
        int frame = t / 256;
        // The window runs from the first event to the last marker less 2, both ends included;
        // without such a marker it is the first event's frame alone.
        if (ci.firstEvent >= 0 && frame >= ci.firstEvent &&
            frame <= (ci.lastMarker >= 2 ? ci.lastMarker - 2 : ci.firstEvent))
            img.line(cellW * i + 20.0f, ground + 10.0f, cellW * (i + 1) - 20.0f, ground + 10.0f, 2.0f, 0x20a040);
        // Gives the colour by bone number; those outside the two sides' ranges belong to the trunk
        // and head.
        auto colour = [&](int b) {
            if ((b >= 5 && b <= 8) || (b >= 14 && b <= 17))
                return left;
            if ((b >= 9 && b <= 12) || (b >= 18 && b <= 21))
                return right;
            return body;
        };
        // far side first
        const int order[] = {18, 19, 20, 21, 9, 10, 11, 12, 1, 2, 3, 4, 13, 14, 15, 16, 17, 5, 6, 7, 8};
        for (int b : order) {
            int p = MOTION_boneParent[b];
            img.line(px(m[p].pos), py(m[p].pos), px(m[b].pos), py(m[b].pos), 2.2f, colour(b));
        }
        // The point len units from a bone's joint along the direction in the first three rotation
        // entries. It gives the end bones, which have no child to draw a line to, a visible
        // length.
        auto tip = [&](int b, float len) {
            FixVec3 t2 = {m[b].pos.x + (Fixed)(m[b].rot.m[0] * len), m[b].pos.y + (Fixed)(m[b].rot.m[1] * len),
                          m[b].pos.z + (Fixed)(m[b].rot.m[2] * len)};
            return t2;
        };
        const struct {
            int bone;
            float len;
        } tips[] = {{8, 5}, {12, 5}, {17, 4}, {21, 4}};
        for (const auto &tp : tips) {
            FixVec3 e = tip(tp.bone, tp.len);
            img.line(px(m[tp.bone].pos), py(m[tp.bone].pos), px(e), py(e), 2.2f, colour(tp.bone));
        }
        FixVec3 headTop = tip(4, 11);
        // The head is a circle centred halfway along the 11 units from bone 4 to its tip; the
        // radius of 5.5 makes it span exactly that stretch.
        FixVec3 headMid = {(m[4].pos.x + headTop.x) / 2, (m[4].pos.y + headTop.y) / 2, (m[4].pos.z + headTop.z) / 2};
        img.disc(px(headMid), py(headMid), 5.5f * scale, 0xf0d0b0);
        img.ring(px(headMid), py(headMid), 5.5f * scale, body);
        FixVec3 b3 = {ball[0], ball[1] - 8 * FIXED_ONE + 5 * FIXED_ONE, ball[2]};
        float bx = px(b3);
        // The margin is the ball's own radius, 4 * 1.7 = 6.8 pixels, so that no part of it reaches
        // a neighbouring cell.
        if (bx > cellW * i + 4.0f * scale && bx < cellW * (i + 1) - 4.0f * scale)
            img.disc(bx, py(b3), 4.0f * scale, ballColour); // only inside its own picture
    }
    if (!writePng(argv[3], img)) {
        std::fprintf(stderr, "motionview: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %d frames of '%s' (%d frames long)\n", argv[3], frames, argv[2], length / 256);
    MOTION_purge();
    return 0;
}
