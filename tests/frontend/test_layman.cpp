// The layout loader on layouts compiled by laymake: operands consumed in
// command order, skipped and inline commands, apply, per-row commands,
// actions, animations, the navbar filter, includes, and damaged files.
#include "resources.h"

#include <cstdint>
#include <random>

#include "cmn/bytes.h"
#include "cmn/print.h"

using res::Fixture;

namespace {

bool bit(uint32_t word, int n) { return (word >> n) & 1; }

using Layman = Fixture;

TEST_F(Layman, CommandsTakeTheirOperandsInOrder)
{
    ASSERT_NE(build("lay1"), nullptr);
    const LayoutObject *b1 = find("BTN1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->type, 2);
    // 8 with no operands consumed nothing, the skipped 199 consumed its
    // word, the raw block changed nothing.
    EXPECT_EQ(b1->x, 5);
    EXPECT_EQ(b1->y, 6);
    EXPECT_EQ(b1->width, 7);
    EXPECT_EQ(b1->textId, 12);
    EXPECT_TRUE(LAYMAN_has(b1, 8));
    EXPECT_TRUE(LAYMAN_has(b1, 34));
    EXPECT_FALSE(LAYMAN_has(b1, 19));
    // Defaults of a new record.
    EXPECT_EQ(b1->layer, 255);
    EXPECT_EQ(b1->clipW, 640);
    EXPECT_EQ(b1->clipH, 480);
    EXPECT_EQ(b1->sound, 0xFFFFFFFFu);

    // A skipped 199 outside apply sets nothing, and still takes its word.
    const LayoutObject *last = find("LAST");
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(bit(last->flags, 20));
    EXPECT_FALSE(LAYMAN_has(last, 199));
    EXPECT_EQ(last->x, 3);
}

TEST_F(Layman, ApplyReachesTheFirstRecordWithTheId)
{
    build("lay1");
    const LayoutObject *b1 = find("BTN1");
    ASSERT_NE(b1, nullptr);
    EXPECT_TRUE(bit(b1->flags, 20));
    EXPECT_TRUE(LAYMAN_has(b1, 199));
    // 'NONE' names no record: nothing else changed.
    for (LayoutObject *r = LAYMAN_first(); r; r = r->next) {
        if (r != b1) {
            EXPECT_FALSE(bit(r->flags, 20)) << r->id;
        }
    }
}

TEST_F(Layman, RowsActionsAndAnimations)
{
    build("lay1");
    const LayoutObject *b1 = find("BTN1"), *b2 = find("BTN2");
    ASSERT_TRUE(b1 && b2);
    // A per-row command before any text row fills row 1.
    EXPECT_EQ(b1->rowCount, 1);
    EXPECT_EQ(b1->rowValueA[0], 42u);
    ASSERT_EQ(b2->rowCount, 2);
    EXPECT_STREQ(b2->rowText[0], "first");
    EXPECT_STREQ(b2->rowText[1], "second");
    EXPECT_EQ(b2->rowValueA[1], 8u);

    ASSERT_EQ(LAYMAN_actionCount(b2), 2);
    EXPECT_EQ(b2->actions[0].targetId, FEUTIL_strToId("BTN1"));
    EXPECT_EQ(b2->actions[0].key, 0x40000u);
    EXPECT_EQ(b2->actions[0].valueCond, -1);
    EXPECT_EQ(b2->actions[0].sound, -1);
    EXPECT_EQ(b2->actions[1].message, 301u);
    EXPECT_EQ(b2->actions[1].valueCond, 0);
    EXPECT_EQ(b2->actions[1].sound, 5);

    // 250 ms is stored as 25 hundredths; three listed delays as -3.
    const int32_t *a1 = b1->anim1.words;
    EXPECT_EQ(std::vector<int32_t>(a1, a1 + 4), (std::vector<int32_t>{2, 4, 25, 1}));
    const int32_t *a2 = b1->anim2.words;
    EXPECT_EQ(std::vector<int32_t>(a2, a2 + 10), (std::vector<int32_t>{0, -2, -3, 0, 1, 2, 5, 6, 7, 0}));
}

TEST_F(Layman, ScreenCommandsAndTheNavbarFilter)
{
    build("lay1");
    int32_t value = 0;
    EXPECT_TRUE(LAYMAN_getScreenAttribute(85, &value));
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(LAYMAN_getScreenAttribute(90, &value));
    EXPECT_TRUE(LAYMAN_hasScreenCommand(85));
    EXPECT_EQ(LAYMAN_getDefaultFocus(), FEUTIL_strToId("BTN2"));

    // FRWD and EXIT with the list {EXIT}: EXIT only.
    int nav = -1;
    EXPECT_EQ(LAYMAN_dropNavButton(find("FRWD"), &nav), 1);
    EXPECT_EQ(nav, 1);
    EXPECT_EQ(LAYMAN_dropNavButton(find("EXIT"), &nav), 0);
    EXPECT_EQ(nav, 1);
    EXPECT_EQ(LAYMAN_dropNavButton(find("BTN1"), &nav), 0);
    EXPECT_EQ(nav, 0);

    // An empty list drops every navbar button.
    LAYMAN_alloc(1, 1);
    LayoutObject *r = LAYMAN_newObject();
    ASSERT_NE(r, nullptr);
    r->id = FEUTIL_strToId("EXIT");
    EXPECT_EQ(LAYMAN_dropNavButton(r, &nav), 1);
    EXPECT_EQ(LAYMAN_newObject(), nullptr); // the pool holds one
}

TEST_F(Layman, IncludesFollowTheirYCommand)
{
    EXPECT_EQ(LAYMAN_count("lay1") + 0, 0); // not pushed yet: no layout
    build("lay1");
    EXPECT_EQ(ids(), (std::vector<std::string>{"BTN1", "BTN2", "FRWD", "EXIT", "NAVB", "NB1 ", "NB2 ", "LAST"}));
    const LayoutObject *include = find("NAVB");
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->type, LAYMAN_TYPE_INCLUDE);
    EXPECT_EQ(include->y, 100);
    EXPECT_EQ(find("NB1")->parent, include);
    EXPECT_EQ(find("NB2")->parent, include);
    EXPECT_EQ(find("NB2")->x, 12);
    EXPECT_EQ(find("LAST")->parent, nullptr);
    // The nested layout was loaded as common\NAVB.bly and its screen
    // registration and resources are gone again.
    EXPECT_EQ(res::countLoads("common\\NAVB.bly"), 2); // counted, then loaded
    EXPECT_EQ(FERES_getScreenDepth(), 1);
    EXPECT_EQ(FE_getScreenDir("NAVB"), nullptr);
}

TEST_F(Layman, SelfAndTooDeepIncludesAreRefused)
{
    EXPECT_NE(build("self"), nullptr);
    EXPECT_EQ(ids(), (std::vector<std::string>{"SELF", "AFTR"}));
    LAYMAN_free();
    FERES_popScreen();

    build("dep1");
    // dep1 and four nested layouts; the fifth level is refused.
    EXPECT_EQ(ids(), (std::vector<std::string>{"D1  ", "DEP2", "D2  ", "DEP3", "D3  ", "DEP4", "D4  ", "DEP5", "D5  ",
                                                "DEP6"}));
}

TEST_F(Layman, DamagedLayoutsAreRefusedWhole)
{
    build("lay1");
    int size = 0;
    const auto *image = static_cast<const uint8_t *>(FERES_findScreenFile("lay1.bly", &size));
    ASSERT_TRUE(image && size > 64);
    const std::vector<uint8_t> good(image, image + size);
    LAYMAN_free();

    FERES_popScreen();
    enter("served");
    auto records = [&](const std::vector<uint8_t> &bytes) {
        res::served = bytes;
        FERES_popScreen();
        FERES_pushScreen("served");
        FERES_loadScreen("served");
        const int n = LAYMAN_count("served");
        LAYMAN_alloc(n, 1);
        LAYMAN_load("served", nullptr);
        int listed = 0;
        for (LayoutObject *r = LAYMAN_first(); r; r = r->next)
            listed++;
        LAYMAN_free();
        return std::pair<int, int>(n, listed);
    };
    // The served copy of the good file loads (its include too).
    EXPECT_EQ(records(good), std::make_pair(8, 8));
    // Every truncation is refused: stream, operands or strings cut.
    for (size_t cut = 0; cut < good.size(); cut++)
        EXPECT_EQ(records(std::vector<uint8_t>(good.begin(), good.begin() + (long)cut)), std::make_pair(0, 0)) << cut;
    // A negative count byte.
    std::vector<uint8_t> negative = good;
    negative[33] = 0x80;
    EXPECT_EQ(records(negative), std::make_pair(0, 0));
    // A string operand pointing past the end.
    std::vector<uint8_t> far = good;
    const uint32_t data = bytes::getLE32(&far[8]);
    for (size_t at = data; at + 4 <= far.size(); at += 4)
        if (bytes::getLE32(&far[at]) >= data && bytes::getLE32(&far[at]) < far.size() &&
            !std::memcmp(&far[bytes::getLE32(&far[at])], "first", 6)) {
            bytes::putLE32(&far[at], (uint32_t)far.size() + 100);
            break;
        }
    EXPECT_EQ(records(far), std::make_pair(0, 0));
    // Garbage after a plausible header: never a crash.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; i++) {
        std::vector<uint8_t> junk(32 + rng() % 400);
        for (uint8_t &b : junk)
            b = (uint8_t)rng();
        bytes::putLE32(&junk[8], 32 + rng() % (uint32_t)(junk.size() - 31));
        const auto [n, listed] = records(junk);
        EXPECT_LE(listed, n);
    }
}

TEST_F(Layman, ExtraRowsAndHighOpcodesAreIgnored)
{
    LAYMAN_alloc(1, 0);
    LayoutObject *r = LAYMAN_newObject();
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> file(64, 0);
    std::memcpy(&file[40], "row", 4);
    uint8_t operand[4];
    bytes::putLE32(operand, 40);
    for (int i = 0; i < 10; i++)
        LAYMAN_decodeAttribute(r, 9, 1, operand, file.data(), (int)file.size());
    EXPECT_EQ(r->rowCount, 8);
    EXPECT_STREQ(r->rowText[7], "row");
    uint8_t before[LAYMAN_PRESENCE_BYTES];
    std::memcpy(before, r->presence, sizeof before);
    for (int op = 224; op <= 254; op++)
        LAYMAN_decodeAttribute(r, op, 1, operand, file.data(), (int)file.size());
    EXPECT_EQ(std::memcmp(before, r->presence, sizeof before), 0);
    // A string operand outside the file is not taken.
    bytes::putLE32(operand, 4000);
    LAYMAN_decodeAttribute(r, 51, 1, operand, file.data(), (int)file.size());
    EXPECT_EQ(r->shapeFile, nullptr);
}

} // namespace
