// Layout files from outside through the layout loader: the count pass, the
// pool and the load with its includes. Most inputs patch one of the seed
// layouts (the loader's cases: a command with no operands, skipped 199 and
// 205, a raw block, apply, per-row commands, actions, animations, the
// navbar, strings and an include), the rest are taken as they come. Every
// file the hook gives, nested ones included, is the input.
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "frontend/feres.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/layman.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// fuzz-runs: 4000

namespace {

// Builds a layout image in memory. A command puts its op and operand count in the stream, while
// the operands collect in a separate word table in the same order. A string operand is an offset
// into the image, unknown until everything before it has been laid out.
struct Writer {
    std::vector<uint8_t> stream;
    std::vector<uint32_t> words;
    std::vector<std::pair<size_t, std::string>> strings; // word index, text

    void cmd(int op, std::vector<uint32_t> w)
    {
        stream.push_back((uint8_t)op);
        stream.push_back((uint8_t)w.size());
        words.insert(words.end(), w.begin(), w.end());
    }
    // The index is taken before cmd() appends the zero, so it names that placeholder, which
    // image() replaces with the offset of the text.
    void text(int op, const std::string &s)
    {
        strings.push_back({words.size(), s});
        cmd(op, {0});
    }
    // Call once per Writer, since it extends the stream and rewrites the words. In the second seed
    // four commands take 8 bytes, 255 makes 9 and padding 12, so the words run from 44 to 60 and
    // the two strings start at 60 and 69.
    std::vector<uint8_t> image(const char *art)
    {
        stream.push_back(255);
        while (stream.size() % 4)
            stream.push_back(0);
        const size_t data = 32 + stream.size();
        std::vector<uint8_t> out(data + 4 * words.size(), 0);
        std::memcpy(&out[16], art, std::strlen(art));
        bytes::putLE32(&out[8], (uint32_t)data);
        std::memcpy(&out[32], stream.data(), stream.size());
        for (auto &[at, s] : strings) {
            words[at] = (uint32_t)out.size();
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(0);
        }
        // Written last, because the loop above has only now put the string offsets into the words.
        for (size_t i = 0; i < words.size(); i++)
            bytes::putLE32(&out[data + 4 * i], words[i]);
        return out;
    }
};

// The first character lands in the top byte: "BTN2" gives 0x42544E32. Four characters are read,
// hence the blank in "ONE ".
uint32_t id(const char *s) { return (uint32_t)s[0] << 24 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 8 | (uint8_t)s[3]; }

std::vector<std::vector<uint8_t>> seeds()
{
    Writer a;
    a.cmd(17, {id("BTN2")});
    a.cmd(85, {9});
    a.cmd(217, {id("EXIT"), id("FRWD")});
    a.cmd(19, {2});
    a.cmd(18, {id("BTN1")});
    a.cmd(8, {});
    a.cmd(199, {1});
    a.cmd(205, {1});
    // These bytes bypass cmd() and add no operand words.
    a.stream.insert(a.stream.end(), {252, 1, 2, 3, 255, 253});
    a.cmd(55, {42});
    a.cmd(48, {2, 4, 250, 1});
    a.cmd(53, {0, (uint32_t)-2, (uint32_t)-3000, 0, 1, 2, 5, 6, 7});
    a.cmd(19, {2});
    a.cmd(18, {id("BTN2")});
    a.text(9, "first");
    a.text(9, "second");
    a.text(58, "%s %d");
    a.cmd(6, {id("BTN1"), 199, 1});
    a.cmd(6, {id("BTN1"), 9, 0});
    // The string is the last of three operands here, so its placeholder is the word just added.
    a.strings.push_back({a.words.size() - 1, "applied"});
    a.cmd(208, {1, 0, 0x40000, id("BTN1"), 300, 1, 2});
    a.cmd(210, {1, 2, 3, 4, 5, 6, 7, 8});
    a.cmd(19, {103});
    a.cmd(18, {id("NEST")});
    a.cmd(35, {10});
    a.cmd(19, {17});
    a.cmd(116, {1, 2});
    a.cmd(160, {3});
    Writer b;
    b.cmd(19, {0});
    b.cmd(18, {id("ONE ")});
    b.text(51, "menu.fsh");
    b.cmd(32, {0});
    b.strings.push_back({b.words.size() - 1, "..\\DUM\\"});
    return {a.image("COMMON"), b.image("")};
}

std::vector<uint8_t> input;

// The name does not choose the content, so an include gets the same bytes as the file that names
// it.
void *serve(const char *name, int flags)
{
    void *block = MEM_alloc(name, (int)input.size(), flags);
    if (block && !input.empty())
        std::memcpy(block, input.data(), input.size());
    return block;
}

int exists(const char *) { return 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<std::vector<uint8_t>> seed = seeds();
    static bool ready = [] {
        FERES_init(0, "", "", "");
        FERES_setLoadHook(0, serve);
        FERES_setLoadHook(1, serve);
        FERES_setExistsHook(exists);
        FERES_initTemp(1 << 20);
        FE_registerScreen("fuzz", nullptr, 19);
        return true;
    }();
    (void)ready;
    if (size > 0 && (data[0] & 3) != 0) {
        // A seed, patched by the pairs (offset, byte) that follow.
        input = seed[data[0] >> 7];
        // XOR on a copy leaves the seeds intact for later inputs. A one-byte offset reaches no
        // further than byte 255.
        for (size_t i = 1; i + 1 < size; i += 2)
            input[data[i] % input.size()] ^= data[i + 1];
        // Some sizes also cut the tail: 20 bytes of input remove 4. At least one byte stays.
        if (size % 5 == 0 && size / 5 < input.size())
            input.resize(input.size() - size / 5);
    } else {
        input.assign(data, data + size);
    }
    FERES_pushScreen("fuzz");
    FERES_loadScreen("fuzz");
    const int n = LAYMAN_count("fuzz");
    LAYMAN_alloc(n, 1);
    int listed = 0;
    for (LayoutObject *r = n > 0 ? LAYMAN_load("fuzz", nullptr) : nullptr; r; r = r->next) {
        // More records than the count pass announced, or a list that loops back, ends here.
        if (++listed > n)
            __builtin_trap();
        int nav = 0;
        LAYMAN_dropNavButton(r, &nav);
        // rowCount comes from the layout, so the index is also held below LAYMAN_ROWS.
        for (int i = 0; i < r->rowCount && i < LAYMAN_ROWS; i++)
            if (r->rowText[i] && std::strlen(r->rowText[i]) >= LAYMAN_STRING_AREA)
                __builtin_trap();
    }
    LAYMAN_free();
    FERES_popScreen();
    return 0;
}
