// motionbank: lists the clips of a motion bank and checks a bank against the
// animation table.
#include "cmn/big.h"
#include "frontend/render/mofe.h"
#include "match/actor.h"
#include "match/motion.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: motionbank --list BANK\n"
                 "       motionbank --check BANK [--rows]\n"
                 "\n"
                 "--list   every member of the bank: clips with their keys, storage, length\n"
                 "         in frames and event frames; face sets; members that fail the\n"
                 "         clip checks and would not be registered\n"
                 "--check  starts the game's animation table on the bank and reports every\n"
                 "         clip name of the table that the bank lacks, and lists the player\n"
                 "         preview's idles the bank holds; the same check refuses\n"
                 "         the bank at the game's match start (exit status 1 when any)\n"
                 "--rows   with --check: every linked row with its follow-on, blend frames\n"
                 "         after the clip's limits, heading offset and flags\n");
}

// Walks the archive member by member and sorts each into one of four cases, tested in this order:
// absent, face set, refused clip, usable clip. Absent members and refused clips both count as bad,
// and one of them is enough for exit status 1.
int list(std::vector<uint8_t> &bank)
{
    int bad = 0, clips = 0, faces = 0;
    std::printf("%-12s %5s %4s %-6s %7s %6s %6s %6s\n", "clip", "keys", "step", "store", "frames", "first",
                "last", "key");
    BIG_walk walk;
    BIG_member m;
    BIG_walkbegin(&walk, bank.data(), bank.size());
    while (BIG_walknext(&walk, &m)) {
        const char *name = m.name;
        const uint32_t size = m.size;
        if (!m.data) {
            std::printf("%-12s absent member\n", name);
            bad++;
            continue;
        }
        const uint8_t *clip = m.data;
        // A leading '!' marks a face set, which is no clip, so it must be sorted out before the
        // clip check. Its count is the little-endian 16-bit number at bytes 4 and 5, read only
        // when the member has at least 6 bytes; a shorter one shows 0.
        if (name[0] == '!') {
            int count = size >= 6 ? (int16_t)(clip[4] | (clip[5] << 8)) : 0;
            std::printf("%-12s face set, %d clips\n", name, count);
            faces++;
            continue;
        }
        const char *reason = nullptr;
        // The check comes before anything is read out of the clip; the reason it hands back is
        // printed as it is.
        if (!MOTION_checkClip(clip, size, &reason)) {
            std::printf("%-12s not registered: %s\n", name, reason);
            bad++;
            continue;
        }
        // A temporary record that points into the bank's own bytes, so the clip can be measured
        // without registering it. It is valid only as long as the bank is.
        MotionAnim a{};
        a.data = clip;
        a.size = size;
        MotionClipInfo ci;
        MOTION_clipInfo(&a, &ci);
        // A negative frame number means the clip has no such event and prints as a dash.
        auto ev = [](int v) { return v >= 0 ? std::to_string(v) : std::string("-"); };
        std::printf("%-12s %5d %4d %-6s %7d %6s %6s %6s\n", name, ci.keys, ci.spacing, ci.whole ? "whole" : "delta",
                    MOTION_getClipLength(&a) / 256, ev(ci.firstEvent).c_str(),
                    ev(ci.lastMarker >= 2 ? ci.lastMarker - 2 : -1).c_str(), ev(ci.keyFrame).c_str());
        clips++;
    }
    std::printf("%d clips, %d face sets, %d members not usable\n", clips, faces, bad);
    return bad ? 1 : 0;
}

// Takes the bank through the game's own start-up and then compares the table with what was
// registered. A refused bank is still examined in full, so that the missing names are listed too.
// The result is 1 for a refusal, a missing clip or a missing reference pose, and 2 when the table
// cannot be started.
int check(std::vector<uint8_t> &bank, bool verbose)
{
    // The check the game makes at the match start, first: a bank it refuses
    // is reported as the game reports it.
    char reason[128];
    const bool usable = ACTOR_checkBank(bank.data(), bank.size(), reason, sizeof reason);
    if (!usable)
        std::printf("refused by the game: the bank %s\n", reason);
    // The game's own start-up of the animation table on this bank.
    if (!ACTOR_initAnims(bank.data(), bank.size(), 0)) {
        std::fprintf(stderr, "motionbank: out of memory\n");
        return 2;
    }
    int registered = 0;
    // The slots are scanned to the full capacity and the filled ones counted, so a gap between
    // them does not matter.
    for (int i = 0; i < MOTION_ANIM_CAPACITY; i++)
        registered += MOTION_getAnimBySlot(i) != nullptr;
    std::set<std::string> names, missing;
    int events = 0, loops = 0;
    for (int i = 0; i < ANIM_ROWS; i++) {
        const AnimDef *row = ACTOR_getAnimDef(i);
        // The name field may fill all ANIM_NAME characters with no terminator, so its length is
        // bounded here.
        std::string name(row->name, strnlen(row->name, ANIM_NAME));
        names.insert(name);
        if (!MOTION_isAnimLoaded(row->motion)) {
            // Several rows may share a clip name. The set lets only the first such row print, and
            // its size is then the number of missing names, not of rows.
            if (missing.insert(name).second)
                std::printf("missing: %s (row %d)\n", name.c_str(), i);
            continue;
        }
        // Reached only for rows whose clip is loaded, so the totals for events and loops leave out
        // rows with a missing clip.
        events += (row->flags & ANIMFLAG_EVENTS) != 0;
        loops += (row->flags & ANIMFLAG_LOOPS) != 0;
        if (verbose)
            std::printf("%3d %-8s next %3d blend %2d/%-2d heading offset %4d%s%s%s%s\n", i, name.c_str(), row->next,
                        row->blendIn, row->blendOut, row->headingOffset,
                        (row->flags & ANIMFLAG_LOCO) ? " loco" : "", (row->flags & ANIMFLAG_ACTION) ? " action" : "",
                        (row->flags & ANIMFLAG_MIRRORED) ? " mirrored" : "",
                        (row->flags & ANIMFLAG_EVENTS) ? " events" : "");
    }
    // The front end's player preview plays its idles from its own bank.
    int idles = 0;
    // For information only: an idle that the bank lacks is simply not listed and does not change
    // the exit status.
    for (int i = 0; i < MOFE_IDLES; i++) {
        MotionAnim *anim = MOTION_findAnim(MOFE_idleName(i));
        if (MOTION_isAnimLoaded(anim)) {
            std::printf("preview idle %d: %s, %d frames\n", i, MOFE_idleName(i), MOTION_getClipLength(anim) / 256);
            idles++;
        }
    }
    std::printf("%d of the player preview's %d idles\n", idles, (int)MOFE_IDLES);
    MotionPose pose;
    // Must run before the purge, while the bank's clips are still registered.
    int reference = MOTION_setReferencePose(&pose);
    std::printf("%d clips registered; %d rows, %d clip names, %d missing; %d rows with ball contact, %d looping%s\n",
                registered, ANIM_ROWS, (int)names.size(), (int)missing.size(), events, loops,
                reference ? "" : "; no reference pose \"AAAAAA\"");
    ACTOR_purgeAnims();
    return !missing.empty() || !reference || !usable ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    // At least a mode and a bank are needed. strcmp gives nonzero for a difference, so the inner
    // test is true when the first argument is neither of the two modes.
    if (argc < 3 || (std::strcmp(argv[1], "--list") && std::strcmp(argv[1], "--check"))) {
        usage(stderr);
        return 2;
    }
    bool rows = false;
    for (int i = 3; i < argc; i++) {
        // --rows is accepted only together with --check; after --list it is an error like any
        // unknown word.
        if (!std::strcmp(argv[i], "--rows") && !std::strcmp(argv[1], "--check"))
            rows = true;
        else {
            usage(stderr);
            return 2;
        }
    }
    std::vector<uint8_t> bank;
    if (!TOOL_readFile(argv[2], bank)) {
        std::fprintf(stderr, "motionbank: cannot read %s: %s\n", argv[2], TOOL_readError().c_str());
        return 2;
    }
    // The archive is validated as a whole before either mode walks its members or registers its
    // clips.
    if (!BIG_validate(bank.data(), bank.size())) {
        std::fprintf(stderr, "motionbank: %s is not a whole BIG archive\n", argv[2]);
        return 2;
    }
    return !std::strcmp(argv[1], "--list") ? list(bank) : check(bank, rows);
}
