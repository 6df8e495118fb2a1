// Writers of packed data for the tests: a plain bit-stream encoder (a
// canonical prefix code from the byte counts, runs and escaped literals)
// and helpers that lay out headers and random inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace codec_test {

using Bytes = std::vector<uint8_t>;

// Packs byte vectors into bit streams and makes repeatable test input. BitOut fills each byte from
// the top bit down. packBits takes code lengths from codeLengths, writes the escape value, the
// code table and then the coded data, and uses cat to put all that behind the bytes from header.
// The order of those writes is the format itself, so moving a step changes the stream. sample
// depends on its length and seed alone.
struct BitOut {
    Bytes bytes;
    // 8 means the last byte is full, so the first bit adds a byte and an empty stream stays empty.
    int used = 8;
    void bit(unsigned b)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (b)
            bytes.back() |= (uint8_t)(0x80 >> used);
        used++;
    }
    void bits(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--)
            bit((v >> i) & 1);
    }
    // "0110..." as written, spaces ignored.
    void text(const std::string &s)
    {
        for (char c : s)
            if (c == '0' || c == '1')
                bit(c == '1');
    }
    // z zero bits, a one, then z + 2 bits of v + 4 - 2^(z+2).
    void number(uint64_t v)
    {
        // z is the smallest count that keeps v + 4 below 2^(z+3), so the rest fits in z + 2 bits.
        // v = 0 gives 100, v = 3 gives 111, and v = 4 needs z = 1 and gives 01000.
        int z = 0;
        while (v + 4 >= ((uint64_t)1 << (z + 3)))
            z++;
        bits(0, z);
        bit(1);
        bits((uint32_t)(v + 4 - ((uint64_t)1 << (z + 2))), z + 2);
    }
};

// Header of the LZ, bit-stream and pair codecs.
inline Bytes header(int type, uint32_t unpacked, uint32_t packed = 0)
{
    Bytes h = {(uint8_t)type, 0xFB};
    // Sizes are big-endian, three bytes or four when the type has bit 7 set, so the short form
    // needs sizes below 2^24.
    int n = (type & 0x80) ? 4 : 3;
    auto put = [&](uint32_t v) {
        for (int i = n - 1; i >= 0; i--)
            h.push_back((uint8_t)(v >> (8 * i)));
    };
    if (type & 1)
        put(packed);
    put(unpacked);
    return h;
}

inline Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Code lengths from the counts (Huffman); all 256 values at 8 bits when a
// code would pass 16 bits.
inline std::vector<int> codeLengths(const std::vector<uint64_t> &freq, std::vector<int> symbols)
{
    std::vector<int> len(256, 0);
    if (symbols.size() >= 2) {
        struct Node {
            uint64_t w;
            int left, right, sym;
        };
        std::vector<Node> nodes;
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> q;
        for (int s : symbols) {
            // A count of 0, as the escape may have, weighs 1.
            nodes.push_back({std::max<uint64_t>(freq[s], 1), -1, -1, s});
            q.push({nodes.back().w, (int)nodes.size() - 1});
        }
        while (q.size() > 1) {
            Item a = q.top();
            q.pop();
            Item b = q.top();
            q.pop();
            nodes.push_back({a.first + b.first, a.second, b.second, -1});
            q.push({nodes.back().w, (int)nodes.size() - 1});
        }
        std::function<void(int, int)> walk = [&](int i, int depth) {
            if (nodes[i].sym >= 0)
                len[nodes[i].sym] = depth;
            else {
                walk(nodes[i].left, depth + 1);
                walk(nodes[i].right, depth + 1);
            }
        };
        walk(q.top().second, 0);
        if (*std::max_element(len.begin(), len.end()) <= 16)
            return len;
    }
    std::fill(len.begin(), len.end(), 8);
    return len;
}

// The bit-stream codec's writer. The filter types (0x32, 0x34) store the
// differences that the running sums undo.
inline Bytes packBits(const Bytes &input, int type)
{
    Bytes data = input;
    int sums = (type & 0x7E) == 0x32 ? 1 : (type & 0x7E) == 0x34 ? 2 : 0;
    // Each pass runs from the end so that data[i - 1] is still unchanged: 3, 5, 9 becomes 3, 2, 4.
    for (int k = 0; k < sums; k++)
        for (size_t i = data.size(); i-- > 1;)
            data[i] = (uint8_t)(data[i] - data[i - 1]);

    std::vector<uint64_t> freq(256, 0);
    for (uint8_t b : data)
        freq[b]++;
    // The rarest value becomes the escape, the lowest one on a tie. If some value is absent from
    // the data, no literal needs escaping.
    int escape = (int)(std::min_element(freq.begin(), freq.end()) - freq.begin());
    std::vector<int> symbols;
    for (int v = 0; v < 256; v++)
        if (freq[v] || v == escape)
            symbols.push_back(v);
    // Happens on empty input only, where the escape is 0 and 1 joins it, as the tree needs two
    // leaves.
    if (symbols.size() < 2)
        symbols.push_back(escape == 0 ? 1 : 0);
    std::vector<int> len = codeLengths(freq, symbols);
    std::vector<int> order;
    for (int v = 0; v < 256; v++)
        if (len[v])
            order.push_back(v);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return len[a] < len[b]; });
    int maxLen = len[order.back()];

    BitOut out;
    out.bits((uint32_t)escape, 8);
    for (int l = 1; l <= maxLen; l++)
        out.number((uint64_t)std::count_if(order.begin(), order.end(), [&](int v) { return len[v] == l; }));
    std::vector<bool> chosen(256, false);
    int prev = -1;
    for (int s : order) {
        uint64_t g = 0;
        // Counts the values not yet chosen between the last one and s, going round past 255. The
        // order 5, 2 gives 5, then 250 for 6 to 255 plus 2 for 0 and 1, so 252.
        for (int v = (prev + 1) & 255; v != s; v = (v + 1) & 255)
            if (!chosen[v])
                g++;
        out.number(g);
        chosen[s] = true;
        prev = s;
    }
    std::vector<uint32_t> code(256, 0);
    uint32_t next = 0;
    int curLen = len[order[0]];
    for (size_t i = 0; i < order.size(); i++) {
        // Lengths 1, 2, 2 give the codes 0, 10 and 11.
        while (len[order[i]] > curLen) {
            next <<= 1;
            curLen++;
        }
        code[order[i]] = next++;
    }
    auto put = [&](int v) { out.bits(code[v], len[v]); };
    for (size_t i = 0; i < data.size();) {
        uint8_t b = data[i];
        // A run repeats the byte before it, so aaaaa goes out as a literal a and a run of 4. One
        // or two repeats go out byte by byte.
        size_t run = 0;
        while (i > 0 && i + run < data.size() && data[i + run] == data[i - 1])
            run++;
        if (run >= 3) {
            put(escape);
            out.number(run);
            i += run;
            continue;
        }
        if (b == escape) {
            put(escape);
            out.number(0);
            // No run has length 0, so that number marks the special cases: a 0 bit follows for a
            // literal, a 1 bit for the end.
            out.bit(0);
            out.bits(b, 8);
        } else {
            put(b);
        }
        i++;
    }
    put(escape);
    out.number(0);
    out.bit(1);
    return cat(header(type, (uint32_t)input.size()), out.bytes);
}

// Random bytes in runs, repeats and noise: what the packers see in data files.
inline Bytes sample(size_t n, uint32_t seed)
{
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    Bytes b(n);
    size_t i = 0;
    while (i < n) {
        uint64_t r = next();
        size_t len = 1 + (r >> 8) % 300;
        switch (r % 4) {
        case 0: // noise
            for (size_t k = 0; k < len && i < n; k++)
                b[i++] = (uint8_t)(next() >> 24);
            break;
        case 1: // a run
            for (uint8_t v = (uint8_t)(r >> 40); len-- && i < n;)
                b[i++] = v;
            break;
        default: { // a copy from up to 20,000 bytes back
            if (i == 0) {
                b[i++] = (uint8_t)r;
                break;
            }
            size_t dist = 1 + (next() % std::min<size_t>(i, 20000));
            // Copies byte by byte, so a distance shorter than len repeats bytes just written. dist
            // is at most i, which keeps the source inside b.
            for (; len-- && i < n; i++)
                b[i] = b[i - dist];
            break;
        }
        }
    }
    return b;
}

} // namespace codec_test
