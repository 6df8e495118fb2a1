/*
 * Cuts a block into packets for an emit callback and rebuilds it from packets on the receiving
 * side. Sending keeps no state between calls. Receiving keeps the partly filled block behind the
 * caller's inprogress pointer, which a header packet sets and a last fragment or an overrun
 * clears. A finished block passes to the caller, who copies the data out and then frees it.
 */
#include "netplay/infoblk.h"

#include <cstring>

#include "cmn/bytes.h"
#include "cmn/mem.h"

namespace {

// Header, then the data rounded down to whole kilobytes plus two more.
InfoBlock *allocate(uint32_t total, int source, int broadcast)
{
    // The room exceeds total by at least 1025 bytes: 300 gives 0 + 2048, and 1500 gives 1024 +
    // 2048 = 3072.
    int room = (int)((total & ~1023u) + 2048);
    auto *block = static_cast<InfoBlock *>(MEM_alloc("INFO", (int)sizeof(InfoBlock) + room, 0));
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof *block);
    block->source = source;
    block->broadcast = broadcast;
    block->total = total;
    block->data = reinterpret_cast<uint8_t *>(block + 1);
    return block;
}

} // namespace

int INFOBLK_split(const void *block, int length, INFOBLK_emit emit, void *context)
{
    if (!block || length <= 0 || length > INFOBLK_MAXTOTAL || !emit)
        return 0;
    const auto *bytes = static_cast<const uint8_t *>(block);
    if (length <= INFOBLK_FRAGMENT) {
        emit(context, INFOBLK_PHASE_SINGLE, bytes, length);
        return 1;
    }
    uint8_t header[INFOBLK_HEADERLENGTH] = {0};
    bytes::putLE16(header + 1, MEM_crc16(bytes, length));
    bytes::putLE32(header + 3, (uint32_t)length);
    emit(context, INFOBLK_PHASE_HEADER, header, INFOBLK_HEADERLENGTH);
    int packets = 1;
    for (int at = 0; at < length; at += INFOBLK_FRAGMENT, packets++) {
        // A block of 600 bytes goes out as header, 245, 245 and 110, and 4 is returned. One of
        // exactly 490 ends with a full last fragment, not an empty one.
        int n = length - at < INFOBLK_FRAGMENT ? length - at : INFOBLK_FRAGMENT;
        emit(context, at + n < length ? INFOBLK_PHASE_MIDDLE : INFOBLK_PHASE_LAST, bytes + at, n);
    }
    return packets;
}

InfoBlock *INFOBLK_receive(InfoBlock **inprogress, int source, int broadcast, int phase, const uint8_t *data,
                           int length)
{
    if (!inprogress || !data || length < 0 || length > INFOBLK_FRAGMENT)
        return nullptr;
    switch (phase) {
    case INFOBLK_PHASE_HEADER: {
        if (*inprogress || length < INFOBLK_HEADERLENGTH)
            return nullptr;
        uint32_t total = bytes::getLE32(data + 3);
        if (total == 0 || total > INFOBLK_MAXTOTAL)
            return nullptr;
        InfoBlock *block = allocate(total, source, broadcast);
        if (!block)
            return nullptr;
        block->check = bytes::getLE16(data + 1);
        block->phase = INFOBLK_PHASE_HEADER;
        *inprogress = block;
        return nullptr;
    }
    // *inprogress is left alone, so a short block may arrive between the fragments of a longer
    // one.
    case INFOBLK_PHASE_SINGLE: {
        if (length == 0)
            return nullptr;
        InfoBlock *block = allocate((uint32_t)length, source, broadcast);
        if (!block)
            return nullptr;
        std::memcpy(block->data, data, (size_t)length);
        block->written = (uint32_t)length;
        block->check = MEM_crc16(data, length);
        block->phase = INFOBLK_PHASE_LAST;
        return block;
    }
    case INFOBLK_PHASE_MIDDLE:
    case INFOBLK_PHASE_LAST: {
        InfoBlock *block = *inprogress;
        if (!block)
            return nullptr;
        // The sum is taken in 64 bits so that it cannot wrap. Reaching the total exactly is
        // allowed: with 490 of 600 written, 110 more bytes fit and 111 lose the block.
        if ((uint64_t)block->written + (uint64_t)length > block->total) {
            // The sender runs past what it announced: the block is lost.
            INFOBLK_free(block);
            *inprogress = nullptr;
            return nullptr;
        }
        std::memcpy(block->data + block->written, data, (size_t)length);
        block->written += (uint32_t)length;
        block->phase = phase;
        if (phase == INFOBLK_PHASE_MIDDLE)
            return nullptr;
        *inprogress = nullptr;
        // Fragments carry no position, so a missing one shows up here as a short count and swapped
        // ones as a wrong check.
        if (block->written != block->total || MEM_crc16(block->data, (int)block->total) != block->check) {
            INFOBLK_free(block);
            return nullptr;
        }
        return block;
    }
    default:
        return nullptr;
    }
}

void INFOBLK_free(InfoBlock *block) { MEM_free(block); }

int INFOBLK_take(const InfoBlock *block, void *buffer, int capacity)
{
    if (!block || !buffer || capacity < 0 || block->total > (uint32_t)capacity)
        return 0;
    std::memcpy(buffer, block->data, block->total);
    return (int)block->total;
}
