// Texture animation sources: the text that mktxb turns into .txb files, and
// the writer of the image. The tests include it.
//
// Lines ('#' starts a comment):
//   anim NAME                      an animation; its keys follow
//   key TARGET START SPEED REPEATS [pingpong] [fromlast] : SLOT SLOT ...
//                                  a key for the material TARGET, starting at START,
//                                  stepping SPEED 256ths of a frame a time unit, REPEATS
//                                  runs (0: for ever), showing the slots in turn
// Targets and slot names are shared by every key that names them.
#pragma once

#include "cmn/texanim.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace txbsrc {

// Turns animation source text into a binary image in two steps. parse fills a Source with
// animations and their keys, and collects targets and slot names in shared lists in order of first
// use. write lays out header, targets, frame references, keys, animations and names one after
// another, replacing names with offsets or indexes. write does not repeat parse's checks, so a
// Source built by other means must keep the same limits on name lengths and number ranges.
struct Key {
    std::string target;
    int start = 0, speed = 1, repeats = 1, flags = 0;
    std::vector<std::string> slots;
};

// The keys stay in source order and are written next to each other, so an offset and a count are
// enough to find them.
struct Anim {
    std::string name;
    std::vector<Key> keys;
};

// A string's position in targets or names decides the offset or index written to the image, so the
// lists must not be reordered once parsed.
struct Source {
    std::vector<Anim> anims;
    std::vector<std::string> targets, names;
};

// Adds the string when it is missing, so the call can change the list. With {a, b}, "b" returns 1
// and leaves the list alone, while "c" is appended and returns 2.
inline int indexOf(std::vector<std::string> &list, const std::string &s)
{
    for (std::size_t i = 0; i < list.size(); i++)
        if (list[i] == s)
            return static_cast<int>(i);
    list.push_back(s);
    return static_cast<int>(list.size()) - 1;
}

// Stops at the first bad line with its number in error. src is added to, not cleared, and after a
// failure it holds what was read before that line.
inline bool parse(const std::string &text, Source &src, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        // The comment is cut before the words are split, so '#' cannot be part of a name. Lines
        // left empty are skipped but still counted.
        std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        // Returns false so that a caller can set the message and leave parse in one statement.
        auto bad = [&](const std::string &why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (word == "anim") {
            Anim a;
            if (!(in >> a.name) || a.name.size() > 15)
                return bad("anim needs a name of up to 15 characters");
            src.anims.push_back(a);
        } else if (word == "key") {
            if (src.anims.empty())
                return bad("a key before any anim");
            Key k;
            // The bounds are those of the 16-bit fields write casts to without a test: start is
            // unsigned, speed signed, and repeats signed but not below 0.
            if (!(in >> k.target >> k.start >> k.speed >> k.repeats) || k.target.size() > 15 || k.start < 0 ||
                k.start > 65535 || k.speed < -32768 || k.speed > 32767 || k.repeats < 0 || k.repeats > 32767)
                return bad("key needs TARGET START SPEED REPEATS");
            std::string w;
            // The colon must stand as a word of its own: in ":a" it is taken for an unknown key
            // word. A line that ends before the colon leaves slots empty and is refused below.
            while (in >> w && w != ":") {
                if (w == "pingpong")
                    k.flags |= TXB_PINGPONG;
                else if (w == "fromlast")
                    k.flags |= TXB_FROMLAST;
                else
                    return bad("unknown key word " + w);
            }
            while (in >> w) {
                // Names in the image take 16 bytes each, so 15 characters leave room for a closing
                // zero.
                if (w.size() > 15)
                    return bad("slot names have up to 15 characters");
                k.slots.push_back(w);
            }
            if (k.slots.empty())
                return bad("a key shows one slot or more (after ':')");
            // Registering the names here completes both lists before write sizes its sections from
            // them.
            indexOf(src.targets, k.target);
            for (const std::string &s : k.slots)
                indexOf(src.names, s);
            src.anims.back().keys.push_back(k);
        } else {
            return bad("unknown line " + word);
        }
    }
    return true;
}

// Takes a copy because indexOf needs a list it may change. The lists must already hold every name
// the keys use: one added during the loop would lie beyond the target table, whose size is fixed
// at the start.
inline std::vector<uint8_t> write(Source src)
{
    std::vector<TxbTarget> targets(src.targets.size());
    for (std::size_t i = 0; i < targets.size(); i++) {
        // Cleared first, so the bytes after the copied name are zero in the file.
        std::memset(&targets[i], 0, sizeof targets[i]);
        std::memcpy(targets[i].name, src.targets[i].c_str(), src.targets[i].size());
    }
    std::vector<TxbRef> refs;
    std::vector<TxbKey> keys;
    std::vector<TxbAnim> anims;
    uint32_t targetsAt = TXB_HEADER;
    uint32_t refsAt = targetsAt + static_cast<uint32_t>(sizeof(TxbTarget) * targets.size());
    // References and keys are counted before any record is built, because each section's offset
    // depends on the sizes of those before it, and the key records store such offsets.
    std::size_t refCount = 0, keyCount = 0;
    for (const Anim &a : src.anims)
        for (const Key &k : a.keys) {
            refCount += k.slots.size();
            keyCount++;
        }
    uint32_t keysAt = refsAt + static_cast<uint32_t>(sizeof(TxbRef) * refCount);
    uint32_t animsAt = keysAt + static_cast<uint32_t>(sizeof(TxbKey) * keyCount);
    uint32_t namesAt = animsAt + static_cast<uint32_t>(sizeof(TxbAnim) * src.anims.size());
    for (const Anim &a : src.anims) {
        TxbAnim rec{};
        std::memcpy(rec.name, a.name.c_str(), a.name.size());
        rec.keyCount = static_cast<uint32_t>(a.keys.size());
        // keys holds only the earlier animations' keys at this point. If the first animation has
        // two, the second starts two TxbKey sizes after keysAt.
        rec.firstKey = keysAt + static_cast<uint32_t>(sizeof(TxbKey) * keys.size());
        for (const Key &k : a.keys) {
            TxbKey key{};
            key.target = targetsAt + static_cast<uint32_t>(sizeof(TxbTarget) * indexOf(src.targets, k.target));
            key.firstFrame = refsAt + static_cast<uint32_t>(sizeof(TxbRef) * refs.size());
            key.frames = static_cast<uint16_t>(k.slots.size());
            key.start = static_cast<uint16_t>(k.start);
            key.repeats = static_cast<int16_t>(k.repeats);
            key.speed = static_cast<int16_t>(k.speed);
            key.flags = static_cast<uint16_t>(k.flags);
            // A reference holds the slot name's index, not an offset, and its place in the key as
            // a float: three slots get 0, 1 and 2.
            for (std::size_t f = 0; f < k.slots.size(); f++)
                refs.push_back({static_cast<uint32_t>(indexOf(src.names, k.slots[f])), static_cast<float>(f)});
            keys.push_back(key);
        }
        anims.push_back(rec);
    }
    std::vector<uint8_t> out(namesAt + 16 * src.names.size(), 0);
    std::memcpy(out.data(), "TXB1", 4);
    // Numbers and records are copied in the machine's own byte order. From byte 12 on the header
    // holds a count and an offset for each section, and bytes 4 to 11 stay zero.
    auto put = [&](std::size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    put(12, static_cast<uint32_t>(targets.size()));
    put(16, targetsAt);
    put(20, static_cast<uint32_t>(refs.size()));
    put(24, refsAt);
    put(28, static_cast<uint32_t>(keys.size()));
    put(32, keysAt);
    put(36, static_cast<uint32_t>(anims.size()));
    put(40, animsAt);
    put(44, static_cast<uint32_t>(src.names.size()));
    put(48, namesAt);
    // Empty sections are skipped because their offset can equal the size of out, where indexing is
    // not allowed. With an empty source every offset is TXB_HEADER, which is also the whole size.
    if (!targets.empty())
        std::memcpy(&out[targetsAt], targets.data(), sizeof(TxbTarget) * targets.size());
    if (!refs.empty())
        std::memcpy(&out[refsAt], refs.data(), sizeof(TxbRef) * refs.size());
    if (!keys.empty())
        std::memcpy(&out[keysAt], keys.data(), sizeof(TxbKey) * keys.size());
    if (!anims.empty())
        std::memcpy(&out[animsAt], anims.data(), sizeof(TxbAnim) * anims.size());
    for (std::size_t i = 0; i < src.names.size(); i++)
        std::memcpy(&out[namesAt + 16 * i], src.names[i].c_str(), src.names[i].size());
    return out;
}

} // namespace txbsrc
