// Arbitrary byte streams into the TCP frame reader over a socket pair: every
// whole frame up to the first bad length or the end of the stream is passed
// up once, in order and intact (the first offer of every third frame is
// refused and must come again); a length above the largest payload ends the
// connection.
// fuzz-runs: 20000
#include "pc/tcp.h"

#include "cmn/bytes.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::vector<uint8_t>> frames;
int offers;

int take(ConnRec *, const void *data, int length)
{
    // Refused once: every third frame.
    if (frames.size() % 3 == 2 && offers++ == 0)
        return 0;
    offers = 0;
    // A copy of exactly the length given: reading past the frame shows.
    std::vector<uint8_t> copy((size_t)length);
    if (length > 0)
        std::memcpy(copy.data(), data, (size_t)length);
    frames.push_back(std::move(copy));
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 60000)
        return 0;
    const int largest = 1 + data[0] * 4;
    const uint8_t *stream = data + 1;
    const size_t length = size - 1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    int big = 1 << 17;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    frames.clear();
    offers = 0;
    ConnRec record{};
    record.receive = take;
    if (!TCP_attach(&record, pair[0], largest)) {
        close(pair[0]);
        close(pair[1]);
        return 0;
    }
    if (length > 0 && send(pair[1], stream, length, MSG_NOSIGNAL) != (ssize_t)length)
        std::abort();
    shutdown(pair[1], SHUT_WR);

    // What must arrive: the whole frames before the first bad length.
    std::vector<std::vector<uint8_t>> expected;
    bool badLength = false;
    size_t at = 0;
    while (at + 2 <= length) {
        const size_t n = bytes::getBE16(stream + at);
        if ((int)n > largest) {
            badLength = true;
            break;
        }
        if (at + 2 + n > length)
            break;
        expected.emplace_back(stream + at + 2, stream + at + 2 + n);
        at += 2 + n;
    }
    const bool complete = !badLength && at == length;

    int result = 1;
    for (int i = 0; i < 1000 && result; i++) {
        const size_t before = frames.size();
        const int refusedBefore = offers;
        result = TCP_receive(&record);
        if (result && frames.size() == before && offers == refusedBefore)
            break; // waits for bytes that never come
    }
    if (frames != expected)
        std::abort();
    // A bad length and the end of the stream end the connection; a frame
    // cut short waits for the rest.
    if ((badLength || complete) != (result == 0))
        std::abort();
    TCP_close(&record);
    close(pair[1]);
    return 0;
}
