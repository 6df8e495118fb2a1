// Bulk blocks: how they are cut into packets, and what the receiver does
// with whole, hostile and damaged ones.
#include "netplay/infoblk.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Packet {
    int phase;
    std::vector<uint8_t> data;
};

void collect(void *context, int phase, const uint8_t *data, int length)
{
    static_cast<std::vector<Packet> *>(context)->push_back({phase, std::vector<uint8_t>(data, data + length)});
}

std::vector<uint8_t> blockOf(int length)
{
    std::vector<uint8_t> b((size_t)length);
    for (int i = 0; i < length; i++)
        b[(size_t)i] = (uint8_t)(i * 13 + (i >> 8));
    return b;
}

std::vector<Packet> split(const std::vector<uint8_t> &block)
{
    std::vector<Packet> packets;
    int n = INFOBLK_split(block.data(), (int)block.size(), collect, &packets);
    EXPECT_EQ(n, (int)packets.size());
    return packets;
}

// Feeds packets to a receiver; returns the finished blocks.
std::vector<InfoBlock *> receive(const std::vector<Packet> &packets, InfoBlock **inprogress)
{
    std::vector<InfoBlock *> done;
    for (const Packet &p : packets)
        if (InfoBlock *b = INFOBLK_receive(inprogress, 3, 1, p.phase, p.data.data(), (int)p.data.size()))
            done.push_back(b);
    return done;
}

TEST(InfoBlock, BlocksSplitAtTheFragmentSize)
{
    struct Case {
        int length;
        std::vector<int> phases;
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {1, {3}, {1}},
        {245, {3}, {245}},
        {246, {0, 1, 2}, {7, 245, 1}},
        {490, {0, 1, 2}, {7, 245, 245}},
        {491, {0, 1, 1, 2}, {7, 245, 245, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> block = blockOf(c.length);
        std::vector<Packet> packets = split(block);
        std::vector<int> phases, lengths;
        for (const Packet &p : packets) {
            phases.push_back(p.phase);
            lengths.push_back((int)p.data.size());
        }
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(lengths, c.lengths);
        if (packets[0].phase == 0) {
            EXPECT_EQ(bytes::getLE16(packets[0].data.data() + 1), MEM_crc16(block.data(), c.length));
            EXPECT_EQ(bytes::getLE32(packets[0].data.data() + 3), (uint32_t)c.length);
        }
    }
    EXPECT_EQ(INFOBLK_split(nullptr, 10, collect, nullptr), 0);
    std::vector<uint8_t> tooBig((size_t)INFOBLK_MAXTOTAL + 1);
    EXPECT_EQ(INFOBLK_split(tooBig.data(), (int)tooBig.size(), collect, nullptr), 0);
}

TEST(InfoBlock, AHighlightFileArrivesIntact)
{
    for (int length : {1, 245, 246, 490, 397645}) {
        std::vector<uint8_t> block = blockOf(length);
        InfoBlock *inprogress = nullptr;
        std::vector<InfoBlock *> done = receive(split(block), &inprogress);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(inprogress, nullptr);
        EXPECT_EQ(done[0]->source, 3);
        EXPECT_EQ(done[0]->broadcast, 1);
        EXPECT_EQ(done[0]->phase, INFOBLK_PHASE_LAST);
        std::vector<uint8_t> out((size_t)length);
        EXPECT_EQ(INFOBLK_take(done[0], out.data(), length - 1), 0); // too small a buffer
        EXPECT_EQ(INFOBLK_take(done[0], out.data(), length), length);
        EXPECT_EQ(out, block);
        INFOBLK_free(done[0]);
    }
}

TEST(InfoBlock, HostileAndDamagedBlocksAreDropped)
{
    // A header above the cap: nothing allocated, the fragments that follow ignored.
    std::vector<uint8_t> block = blockOf(1000);
    std::vector<Packet> packets = split(block);
    bytes::putLE32(packets[0].data.data() + 3, INFOBLK_MAXTOTAL + 1);
    InfoBlock *inprogress = nullptr;
    EXPECT_TRUE(receive(packets, &inprogress).empty());
    EXPECT_EQ(inprogress, nullptr);

    // A fragment that runs past the announced total ends the block.
    packets = split(block);
    bytes::putLE32(packets[0].data.data() + 3, 300);
    EXPECT_TRUE(receive(packets, &inprogress).empty());
    EXPECT_EQ(inprogress, nullptr);

    // A changed byte: the check differs.
    packets = split(block);
    packets[2].data[17] ^= 1;
    EXPECT_TRUE(receive(packets, &inprogress).empty());
    EXPECT_EQ(inprogress, nullptr);

    // A last fragment before the total is reached.
    packets = split(block);
    packets.erase(packets.begin() + 2);
    EXPECT_TRUE(receive(packets, &inprogress).empty());
    EXPECT_EQ(inprogress, nullptr);

    // A short header, an unknown phase and fragments with no header.
    uint8_t bytes3[3] = {0, 1, 2};
    EXPECT_EQ(INFOBLK_receive(&inprogress, 0, 0, 0, bytes3, 3), nullptr);
    EXPECT_EQ(INFOBLK_receive(&inprogress, 0, 0, 7, bytes3, 3), nullptr);
    EXPECT_EQ(INFOBLK_receive(&inprogress, 0, 0, 2, bytes3, 3), nullptr);
    EXPECT_EQ(inprogress, nullptr);

    // The sound block after all that still arrives.
    std::vector<InfoBlock *> done = receive(split(block), &inprogress);
    ASSERT_EQ(done.size(), 1u);
    INFOBLK_free(done[0]);
}

} // namespace
