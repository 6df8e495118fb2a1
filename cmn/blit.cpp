// The blit engine: movdfl and its styles, unscaled and scaled blits, fills
// and single pixels.
#include "cmn/blit.h"

#include "cmn/abort.h"
#include "cmn/bytes.h"
#include "cmn/flatpoly.h"
#include "cmn/mem.h"
#include "cmn/palette.h"
#include "cmn/window.h"
#include "pc/karven.h"

#include <cstring>
#include <vector>

namespace {

// The common signature of the span functions, which lets them share the BlitOps slots with the
// shape converters. n counts pixels, not bytes.
#define SPAN(name) void name(void *dstv, const void *srcv, int n)
#define SPANVARS                                                                                                   \
    auto *d = static_cast<uint8_t *>(dstv);                                                                        \
    const auto *s = static_cast<const uint8_t *>(srcv)

// Index 255 is the transparent one; the window keeps its pixel there.
SPAN(trans8)
{
    SPANVARS;
    for (int i = 0; i < n; i++)
        if (s[i] != 255)
            d[i] = s[i];
}
// A pixel value of 0 is skipped. Pixels are read and written bytewise as little-endian, so neither
// pointer needs to be aligned.
SPAN(trans16)
{
    SPANVARS;
    for (int i = 0; i < n; i++) {
        uint16_t p = bytes::getLE16(s + 2 * i);
        if (p)
            bytes::putLE16(d + 2 * i, static_cast<uint16_t>(p));
    }
}
// A pixel is left out when its three bytes are all 0, so pure black cannot be drawn through this
// span.
SPAN(trans24)
{
    SPANVARS;
    for (int i = 0; i < n; i++)
        if (s[3 * i] | s[3 * i + 1] | s[3 * i + 2])
            std::memcpy(d + 3 * i, s + 3 * i, 3);
}
// The fourth byte alone decides: 0 skips the pixel whatever the other three hold, and any other
// value copies it whole, without blending.
SPAN(trans32)
{
    SPANVARS;
    for (int i = 0; i < n; i++)
        if (s[4 * i + 3])
            std::memcpy(d + 4 * i, s + 4 * i, 4);
}
// The value the fill spans write. The span signature has no room for a colour, so WINDOW_fillrect
// stores it here before it calls draw.
uint32_t fillPattern = 0;

SPAN(fill8)
{
    (void)srcv;
    std::memset(dstv, static_cast<int>(fillPattern & 0xFF), static_cast<size_t>(n));
}
SPAN(fill16)
{
    (void)srcv;
    auto *d = static_cast<uint8_t *>(dstv);
    for (int i = 0; i < n; i++)
        bytes::putLE16(d + 2 * i, static_cast<uint16_t>(fillPattern));
}
// Low byte first: 0x112233 is stored as 33 22 11.
SPAN(fill24)
{
    (void)srcv;
    auto *d = static_cast<uint8_t *>(dstv);
    for (int i = 0; i < n; i++) {
        d[3 * i] = static_cast<uint8_t>(fillPattern);
        d[3 * i + 1] = static_cast<uint8_t>(fillPattern >> 8);
        d[3 * i + 2] = static_cast<uint8_t>(fillPattern >> 16);
    }
}
SPAN(fill32)
{
    (void)srcv;
    auto *d = static_cast<uint8_t *>(dstv);
    for (int i = 0; i < n; i++)
        bytes::putLE32(d + 4 * i, fillPattern);
}
#undef SPAN
#undef SPANVARS

// Picks the span by the window's depth. An unlisted depth gives null, and draw then writes
// nothing.
SHAPE_rowconverter opFor(const BlitOps *ops, int bits)
{
    switch (bits) {
    case 8:
        return ops->op8;
    case 15:
        return ops->op15;
    case 16:
        return ops->op16;
    case 24:
        return ops->op24;
    case 32:
        return ops->op32;
    default:
        return nullptr;
    }
}

// Turns 15 bits into the 16 they occupy in memory; the even depths stay as they are.
int evenBits(int bits) { return (bits + 1) & ~1; }

// The shared drawing of movdfl and the fill: source null draws without
// reading pixels.
void draw(const ShapeHeader *shape, const uint8_t *source, int x, int y, BlitOps *ops)
{
    // Draws in three stages: settle how the shape's pixels reach the window's format, cut the
    // shape to the clip rectangle, then run a span over what is left. A window without pixels in
    // memory is not handled here, so callers that support driver windows must branch off earlier.
    const WindowRec *w = WINDOW_current();
    if (!w->pixels)
        return;
    if (!SHAPE_bits(shape)) {
        ABORT_callback("movdfl - INVALID SHAPE TYPE ($%02x)\n", shape->type);
        return;
    }
    // A target of 0 in the ops means the window's own pixel type.
    int target = ops->target ? ops->target : w->pixelType;
    const ShapeHeader *drawn = shape;
    ShapeHeader *converted = nullptr;
    SHAPE_rowconverter direct = nullptr, rowConvert = nullptr;
    // Conversion is needed only when the types differ, there are pixels to read and the ops bring
    // no converter of their own. Without a one-step converter the whole shape is converted into a
    // temporary copy. With one, mode 2 lets the converter write straight into the window, and the
    // other modes convert pieces of a row into a scratch buffer that the span then draws from.
    if (!ops->converter && shape->type != target && source) {
        SHAPE_rowconverter one = SHAPE_onestepconverter(shape, target, ops->mode != 2);
        if (!one) {
            converted = SHAPE_converttype(shape, target, ops->mode == 1, ops->mode != 2);
            if (!converted)
                return;
            drawn = converted;
            source = SHAPE_pixels(converted);
        } else if (ops->mode == 2) {
            direct = one;
        } else {
            rowConvert = one;
        }
    }
    // The ops' own converter comes first, then the direct one, then the slot for the window's
    // depth.
    SHAPE_rowconverter span = ops->converter ? ops->converter : direct ? direct : opFor(ops, w->bits);
    int b = evenBits(SHAPE_bits(drawn));
    // Clipping example: a shape 20 wide at x = 4 in a clip range of 10 to 20 skips 6 columns,
    // leaving 14. Its right edge at 24 is 4 too far, so 10 are drawn. A shape wholly outside ends
    // with a count of 0 or less and fails the test below.
    int skipY = y < w->y0 ? w->y0 - y : 0;
    int skipX = x < w->x0 ? w->x0 - x : 0;
    long rows = static_cast<long>(drawn->height) - skipY;
    long cols = static_cast<long>(drawn->width) - skipX;
    if (y + static_cast<long>(drawn->height) > w->y1)
        rows -= y + static_cast<long>(drawn->height) - w->y1;
    if (x + static_cast<long>(drawn->width) > w->x1)
        cols -= x + static_cast<long>(drawn->width) - w->x1;
    if (rows > 0 && cols > 0 && span) {
        int pitch = SHAPE_pitch(drawn);
        int windowBytes = w->storageBits / 8;
        auto *dst = static_cast<uint8_t *>(w->pixels) + static_cast<long>(y + skipY) * w->pitch +
                    static_cast<long>(x + skipX) * windowBytes;
        // The pixel count is multiplied by the bits before dividing by 8, so depths below one byte
        // per pixel do not round to 0.
        const uint8_t *src = source ? source + static_cast<long>(skipY) * pitch + static_cast<long>(skipX) * b / 8
                                    : nullptr;
        // When a drawn row fills the whole pitch of both window and source, the rows follow each
        // other without gaps and one span call does them all. An example is 640 columns of 16 bits
        // with both pitches 1280. Rows that pass through the scratch buffer are excluded because
        // that buffer holds a limited number of pixels.
        bool contiguous = !rowConvert && cols * windowBytes == w->pitch && (!src || cols * b / 8 == pitch);
        if (contiguous) {
            span(dst, src, static_cast<int>(rows * cols));
        } else if (!rowConvert) {
            for (long r = 0; r < rows; r++, dst += w->pitch)
                span(dst, src ? src + r * pitch : nullptr, static_cast<int>(cols));
        } else {
            // Four bytes per element is enough for the widest pixel format, 32 bits.
            std::vector<uint32_t> scratch(BLIT_SCRATCHPIXELS);
            for (long r = 0; r < rows; r++, dst += w->pitch) {
                // Wide rows go in pieces of BLIT_SCRATCHPIXELS, and the last piece takes the
                // remainder. Source and window positions both advance by done, each in its own
                // pixel size.
                for (long done = 0; done < cols; done += BLIT_SCRATCHPIXELS) {
                    long left = cols - done;
                    int k = static_cast<int>(left < long{BLIT_SCRATCHPIXELS} ? left : long{BLIT_SCRATCHPIXELS});
                    rowConvert(scratch.data(), src + r * pitch + done * b / 8, k);
                    span(dst + done * windowBytes, scratch.data(), k);
                }
            }
        }
    }
    // The temporary copy belongs to this function. converted is still null when the shape was
    // drawn without one.
    MEM_free(converted);
}

// Cuts the rectangle (x, y, w, h) to the clip rectangle; the columns and
// rows cut at the left and top go to cutX, cutY. False when nothing is left.
bool clipRect(int &x, int &y, int &w, int &h, int &cutX, int &cutY)
{
    // Worked example with a clip range of 0 to 10: x = -5 and w = 20 give cutX = 5, x = 0 and w =
    // 15, which the right edge then reduces to 10.
    const WindowRec *win = WINDOW_current();
    cutX = x < win->x0 ? win->x0 - x : 0;
    cutY = y < win->y0 ? win->y0 - y : 0;
    x += cutX;
    y += cutY;
    w -= cutX;
    h -= cutY;
    if (x + w > win->x1)
        w = win->x1 - x;
    if (y + h > win->y1)
        h = win->y1 - y;
    return w > 0 && h > 0;
}

// Rounded half up: (a x b) / 65536.
int mulRound(long long a, long long b) { return static_cast<int>((a * b + 32768) >> 16); }

// Moves x and y from the wanted centre to the top left corner that scaled expects. With width 64,
// w = 128 and centreX = 10 the factor is 2 and x moves left by 20. With w = -128 the picture is
// mirrored, so the centre lies 54 source columns from the left and x moves left by 108. The width
// and height tests keep the divisions away from 0.
void centreScaled(const ShapeHeader *shape, int &x, int &y, int w, int h)
{
    if (shape->width > 0) {
        long long sx = static_cast<long long>(w) * 65536 / shape->width;
        x = sx >= 0 ? x - mulRound(sx, shape->centreX) : x + mulRound(sx, shape->width - shape->centreX);
    }
    if (shape->height > 0) {
        long long sy = static_cast<long long>(h) * 65536 / shape->height;
        y = sy >= 0 ? y - mulRound(sy, shape->centreY) : y + mulRound(sy, shape->height - shape->centreY);
    }
}

// Draws by nearest source pixel in 16.16 fixed point. A negative w or h mirrors the picture, while
// x and y remain the left and top edge of the area covered.
void scaled(const ShapeHeader *shape, int x, int y, int w, int h, bool transparent)
{
    const WindowRec *win = WINDOW_current();
    if (!shape || w == 0 || h == 0 || !win->pixels)
        return;
    int aw = w < 0 ? -w : w, ah = h < 0 ? -h : h;
    // Tested with the absolute sizes before any conversion, so a shape outside the clip rectangle
    // costs almost nothing.
    if (x >= win->x1 || y >= win->y1 || x + aw <= win->x0 || y + ah <= win->y0)
        return;
    if (!SHAPE_bits(shape)) {
        ABORT_callback("movdfl - INVALID SHAPE TYPE ($%02x)\n", shape->type);
        return;
    }
    const ShapeHeader *src = shape;
    ShapeHeader *converted = nullptr;
    bool paletted = false;
    int wbits = win->bits;
    if (shape->type != win->pixelType) {
        // Shapes of this type hold one index byte per pixel. For a 15 or 16 bit window it is
        // enough to convert the 256 palette entries and look each drawn pixel up, instead of
        // converting the whole shape. The table is the shared SHAPE_16palette, so its previous
        // contents are lost.
        if (shape->type == 0x7B && (wbits == 15 || wbits == 16)) {
            paletted = true;
            if (win->pixelType == 0x6D) {
                uint32_t argb[256];
                const uint32_t *pal = getclutptr(shape, argb);
                uint32_t copy[256];
                std::memcpy(copy, pal, sizeof copy);
                SHAPE_rowconverter to4444 = SHAPE_conversionstep(5, 6, 1, nullptr);
                to4444(SHAPE_16palette, copy, 256);
            } else {
                uint16_t pal16[256];
                const uint16_t *p = getclut16ptr(shape, pal16);
                if (wbits == 15) {
                    SHAPE_rowconverter to1555 = SHAPE_conversionstep(3, 2, 1, nullptr);
                    to1555(SHAPE_16palette, p, 256);
                } else {
                    // 256 entries of two bytes.
                    std::memcpy(SHAPE_16palette, p, 512);
                }
            }
        } else {
            converted = SHAPE_converttype(shape, win->pixelType, 0, transparent ? 1 : 0);
            if (!converted)
                return;
            src = converted;
        }
    }
    int W = src->width, H = src->height;
    // An empty source has no pixel to clamp to: W - 1 would be -1.
    if (W <= 0 || H <= 0) {
        MEM_free(converted);
        return;
    }
    // Source distance per drawn pixel, taken from the full size before clipping so that clipping
    // does not change the scale. It is negative for a mirrored axis. Starting half a step in
    // samples the middle of each drawn pixel: W = 2 and w = 4 give a step of 32768 and a start of
    // 16384, hence source columns 0, 0, 1, 1.
    long long sx = static_cast<long long>(W) * 65536 / w, sy = static_cast<long long>(H) * 65536 / h;
    long long u = sx / 2, v = sy / 2;
    // Mirrored drawing starts at the far end and walks back: W = 2 and w = -4 start at 131072 -
    // 16384 = 114688 and give columns 1, 1, 0, 0. From here on w is a plain size and the direction
    // is held by sx.
    if (w < 0) {
        u += static_cast<long long>(W) * 65536;
        w = -w;
    }
    if (h < 0) {
        v += static_cast<long long>(H) * 65536;
        h = -h;
    }
    // Cut rows move the source position along with them, so the visible part shows the same pixels
    // as an unclipped draw would.
    if (y < win->y0) {
        v += (win->y0 - y) * sy;
        h -= win->y0 - y;
        y = win->y0;
    }
    if (x < win->x0) {
        u += (win->x0 - x) * sx;
        w -= win->x0 - x;
        x = win->x0;
    }
    if (w > win->x1 - x)
        w = win->x1 - x;
    if (h > win->y1 - y)
        h = win->y1 - y;
    if (w <= 0 || h <= 0) {
        MEM_free(converted);
        return;
    }
    // The source column of each drawn column, filled two at a time.
    std::vector<int32_t> columns(static_cast<size_t>(w) + 1);
    // With an odd w the last pair writes one element past the drawn width, which is why the vector
    // has w + 1 elements: w = 5 fills indices 0 to 5.
    for (int i = 0; i < w; i += 2) {
        for (int k = 0; k < 2; k++) {
            long long c = (u + (i + k) * sx) >> 16;
            // Clamping keeps the column inside the source row at both ends.
            columns[static_cast<size_t>(i + k)] = static_cast<int32_t>(c < 0 ? 0 : c >= W ? W - 1 : c);
        }
    }
    int sbits = evenBits(SHAPE_bits(src));
    int pitch = SHAPE_pitch(src);
    // This local does not hide the namespace of the same name, because a name before :: is looked
    // up without regard to variables.
    int bytes = win->storageBits / 8;
    auto *dst = static_cast<uint8_t *>(win->pixels) + static_cast<long>(y) * win->pitch + static_cast<long>(x) * bytes;
    const uint8_t *pixels = SHAPE_pixels(src);
    // Meaningful only when paletted is set, as the table was filled above in that case alone.
    const auto *pal16 = reinterpret_cast<const uint8_t *>(SHAPE_16palette);
    for (int r = 0; r < h; r++, dst += win->pitch, v += sy) {
        // The row is clamped in the same way as the columns, but worked out as the loop goes,
        // since one value serves the whole line.
        long long row = v >> 16;
        if (row < 0)
            row = 0;
        if (row >= H)
            row = H - 1;
        const uint8_t *line = pixels + row * pitch;
        for (int i = 0; i < w; i++) {
            int c = columns[static_cast<size_t>(i)];
            uint8_t *out = dst + static_cast<long>(i) * bytes;
            if (paletted) {
                // Transparency is decided on the index before the lookup, so the colour stored in
                // palette entry 255 plays no part.
                uint8_t index = line[c];
                if (!transparent || index != 255)
                    std::memcpy(out, pal16 + 2 * index, 2);
                continue;
            }
            const uint8_t *in = line + static_cast<long>(c) * sbits / 8;
            // Pixels already have the window's format here. The transparent value is 255 for
            // one-byte pixels and 0 for the wider ones.
            switch (bytes) {
            case 1:
                if (!transparent || *in != 255)
                    *out = *in;
                break;
            case 2:
                if (!transparent || bytes::getLE16(in))
                    std::memcpy(out, in, 2);
                break;
            case 3:
                if (!transparent || (in[0] | in[1] | in[2]))
                    std::memcpy(out, in, 3);
                break;
            case 4:
                if (!transparent || bytes::getLE32(in))
                    std::memcpy(out, in, 4);
                break;
            default:
                break;
            }
        }
    }
    MEM_free(converted);
}

} // namespace

// 15 and 16 bit windows share one span, since both store a pixel in two bytes and skip the value
// 0.
BlitOps BLIT_transparent = {trans8, trans16, trans16, trans24, trans32, nullptr, 0, 0};
// Each slot asks for the step from a format to itself, for shapes that already have the window's
// type.
BlitOps BLIT_opaque = {SHAPE_conversionstep(1, 1, 0, nullptr), SHAPE_conversionstep(3, 3, 0, nullptr),
                        SHAPE_conversionstep(3, 3, 0, nullptr), SHAPE_conversionstep(4, 4, 0, nullptr),
                        SHAPE_conversionstep(5, 5, 0, nullptr), nullptr, 2, 0};
BlitOps BLIT_fill = {fill8, fill16, fill16, fill24, fill32, nullptr, 0, 0};

// Clipping, conversion and the choice of span all happen in draw, steered by ops. A null shape or
// null ops draws nothing.
void movdfl(const ShapeHeader *shape, int x, int y, BlitOps *ops)
{
    if (!shape || !ops)
        return;
    draw(shape, SHAPE_pixels(shape), x, y, ops);
}

void SHAPE_blittrans(const ShapeHeader *shape, int x, int y)
{
    if (!shape)
        return;
    // The transparent index is 0 for 4-bit shapes and 255 for the others. Its system palette entry
    // is set to 0 during the blit, so that an index converted through that palette becomes the
    // value the 16, 24 and 32 bit spans skip. The old colour must be put back afterwards because
    // the palette is shared.
    int entry = SHAPE_bits(shape) == 4 ? 0 : 255;
    uint32_t *palette = PALETTE_system();
    uint32_t saved = palette[entry];
    palette[entry] = 0;
    movdfl(shape, x, y, &BLIT_transparent);
    palette[entry] = saved;
    // A target set in the shared table before the call holds for this one blit; the next one goes
    // back to the window's type.
    BLIT_transparent.target = 0;
}

void SHAPE_blittransat(const ShapeHeader *shape)
{
    if (shape)
        SHAPE_blittrans(shape, SHAPE_posx(shape), SHAPE_posy(shape));
}

// Puts the shape's centre point on (x, y): with centreX = 8 and x = 100 the left edge lands at 92.
void SHAPE_blittranscentre(const ShapeHeader *shape, int x, int y)
{
    if (shape)
        SHAPE_blittrans(shape, x - shape->centreX, y - shape->centreY);
}

void SHAPE_blitopaque(const ShapeHeader *shape, int x, int y)
{
    const WindowRec *win = WINDOW_current();
    if (!shape)
        return;
    // Windows with pixels in memory take the common path. What remains is a driver window without
    // them, which is written through KARVEN_writerect.
    if (!win->driverWindow || win->pixels) {
        movdfl(shape, x, y, &BLIT_opaque);
        return;
    }
    int w = shape->width, h = shape->height, cutX, cutY;
    // draw is bypassed on this path, so the clipping is done here, before the conversion, and a
    // hidden shape is not converted.
    if (!clipRect(x, y, w, h, cutX, cutY))
        return;
    ShapeHeader *converted = nullptr;
    const ShapeHeader *src = shape;
    if (shape->type != win->pixelType) {
        converted = SHAPE_convert(shape, win->pixelType);
        if (!converted)
            return;
        src = converted;
    }
    // The rows and columns cut at the top and left become an offset into the source, while the
    // pitch remains that of the whole shape. The converted copy can be freed only after this call
    // has read from it.
    KARVEN_writerect(x, y, w, h, SHAPE_pixeladdr(src, cutX, cutY), SHAPE_pitch(src));
    MEM_free(converted);
}

void SHAPE_blitopaqueat(const ShapeHeader *shape)
{
    if (shape)
        SHAPE_blitopaque(shape, SHAPE_posx(shape), SHAPE_posy(shape));
}

void SHAPE_blitopaquecentre(const ShapeHeader *shape, int x, int y)
{
    if (shape)
        SHAPE_blitopaque(shape, x - shape->centreX, y - shape->centreY);
}

void SHAPE_scaletrans(const ShapeHeader *shape, int x, int y, int w, int h) { scaled(shape, x, y, w, h, true); }

// The null test comes first because centreScaled reads the shape's fields, whereas scaled checks
// for null itself.
void SHAPE_scaletranscentre(const ShapeHeader *shape, int x, int y, int w, int h)
{
    if (!shape)
        return;
    centreScaled(shape, x, y, w, h);
    scaled(shape, x, y, w, h, true);
}

void SHAPE_scaletransat(const ShapeHeader *shape, int w, int h)
{
    if (shape)
        scaled(shape, SHAPE_posx(shape), SHAPE_posy(shape), w, h, true);
}

// The size variants take the size first and otherwise pass straight on to the functions above.
void SHAPE_scaletranssize(int w, int h, const ShapeHeader *shape, int x, int y) { SHAPE_scaletrans(shape, x, y, w, h); }
void SHAPE_scaletranssizecentre(int w, int h, const ShapeHeader *shape, int x, int y)
{
    SHAPE_scaletranscentre(shape, x, y, w, h);
}
void SHAPE_scaletranssizeat(int w, int h, const ShapeHeader *shape) { SHAPE_scaletransat(shape, w, h); }

void SHAPE_scaleopaque(const ShapeHeader *shape, int x, int y, int w, int h) { scaled(shape, x, y, w, h, false); }

void SHAPE_scaleopaquecentre(const ShapeHeader *shape, int x, int y, int w, int h)
{
    if (!shape)
        return;
    centreScaled(shape, x, y, w, h);
    scaled(shape, x, y, w, h, false);
}

void SHAPE_scaleopaqueat(const ShapeHeader *shape, int w, int h)
{
    if (shape)
        scaled(shape, SHAPE_posx(shape), SHAPE_posy(shape), w, h, false);
}

void SHAPE_scaleopaquesize(int w, int h, const ShapeHeader *shape, int x, int y) { SHAPE_scaleopaque(shape, x, y, w, h); }
void SHAPE_scaleopaquesizecentre(int w, int h, const ShapeHeader *shape, int x, int y)
{
    SHAPE_scaleopaquecentre(shape, x, y, w, h);
}
void SHAPE_scaleopaquesizeat(int w, int h, const ShapeHeader *shape) { SHAPE_scaleopaqueat(shape, w, h); }

// value is a pixel in the window's own format. A width or height of 0 or less draws nothing.
void WINDOW_fillrect(int x, int y, int w, int h, uint32_t value)
{
    const WindowRec *win = WINDOW_current();
    if (w <= 0 || h <= 0)
        return;
    // A driver window without pixels in memory is filled with a flat rectangle. The states and
    // values arrays are paired by position, so an entry added to one needs its partner in the
    // other and a larger count in the loops.
    if (win->driverWindow && !win->pixels) {
        static const int states[7] = {KARVEN_STATE_DEPTHCOMPARE, KARVEN_STATE_CULL, KARVEN_STATE_TEXTURE,
                                      KARVEN_STATE_ALPHAOP, KARVEN_STATE_BLEND, 12, 6};
        static const std::intptr_t values[7] = {KARVEN_COMPARE_ALWAYS, 0, 0, 0, 1, 0, 0};
        std::intptr_t saved[7];
        // The old states are read before the first one is changed and are put back after the
        // rectangle, so the caller's render state survives the fill.
        for (int i = 0; i < 7; i++)
            saved[i] = KARVEN_getstate(states[i]);
        for (int i = 0; i < 7; i++)
            KARVEN_setstate(states[i], values[i]);
        FLATPOLY_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                      WINDOW_pixeltoargb(value));
        for (int i = 0; i < 7; i++)
            KARVEN_setstate(states[i], saved[i]);
        return;
    }
    // The pixel is repeated across 32 bits, so 0x12 becomes 0x12121212 and 0x1234 becomes
    // 0x12341234. The 8 and 16 bit spans use just its low part.
    switch (win->storageBits) {
    case 8:
        fillPattern = (value & 0xFF) * 0x01010101u;
        break;
    case 16:
        fillPattern = (value & 0xFFFF) * 0x00010001u;
        break;
    default:
        fillPattern = value;
        break;
    }
    if (w > SHAPE_MAXWIDTH)
        w = SHAPE_MAXWIDTH;
    // The header keeps its size in signed 16-bit fields, where a larger height would turn negative
    // in the cast.
    if (h > 0x7FFF)
        h = 0x7FFF;
    // A stand-alone header that gives draw a type and a size to clip. No pixels follow it, so the
    // source must be null, which also keeps draw from converting.
    ShapeHeader header{};
    header.type = win->pixelType;
    header.width = static_cast<int16_t>(w);
    header.height = static_cast<int16_t>(h);
    draw(&header, nullptr, x, y, &BLIT_fill);
}

// The right and bottom edges are exclusive: with x1 = 640, column 639 is inside and 640 is not.
static bool insideClip(const WindowRec *w, int x, int y) { return x >= w->x0 && x < w->x1 && y >= w->y0 && y < w->y1; }

static uint32_t readPixel(const uint8_t *p, int bits, int x)
{
    switch (bits) {
    case 4:
        // Two pixels share a byte, the even column in the low half. From 0xA3 an even x reads 3
        // and an odd x reads 10. x matters for this depth alone.
        return (x & 1) ? *p >> 4 : *p & 0x0F;
    case 8:
        return *p;
    case 15:
    case 16:
        return bytes::getLE16(p);
    case 24:
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    case 32:
        return bytes::getLE32(p);
    default:
        return 0;
    }
}

// The result is in the window's pixel format. 0 also stands for a point outside the clip rectangle
// or a failed lock, so it cannot be told apart from a pixel of value 0.
uint32_t WINDOW_getpixel(int x, int y)
{
    const WindowRec *w = WINDOW_current();
    if (!insideClip(w, x, y))
        return 0;
    if (w->pixels)
        return readPixel(WINDOW_pixeladdr(x, y), w->bits, x);
    if (!w->driverWindow)
        return 0;
    KarvenLock *lock = KARVEN_lockwindow();
    if (!lock)
        return 0;
    uint32_t value = 0;
    // Rounds up to whole bytes, so 15 bits count as 2.
    int bytes = (w->bits + 7) / 8;
    // The locked surface has its own size and pitch, so the point is checked against them and not
    // just against the clip rectangle. A miss falls through to the unlock with value still 0.
    if (x < lock->width && y < lock->height && bytes > 0)
        value = readPixel(static_cast<const uint8_t *>(lock->pixels) + static_cast<long>(y) * lock->pitch +
                              static_cast<long>(x) * bytes,
                          w->bits, x);
    KARVEN_unlockwindow(lock);
    return value;
}

void WINDOW_putpixel(int x, int y, uint32_t value)
{
    const WindowRec *w = WINDOW_current();
    if (!insideClip(w, x, y))
        return;
    if (w->pixels) {
        uint8_t *p = WINDOW_pixeladdr(x, y);
        switch (w->bits) {
        // The other half of the byte belongs to the neighbouring pixel and must be kept: writing 5
        // at an odd x turns 0xA3 into 0x53.
        case 4:
            *p = (x & 1) ? static_cast<uint8_t>((*p & 0x0F) | (value & 15) << 4)
                         : static_cast<uint8_t>((*p & 0xF0) | (value & 15));
            break;
        case 8:
            *p = static_cast<uint8_t>(value);
            break;
        case 15:
        case 16:
            bytes::putLE16(p, static_cast<uint16_t>(value));
            break;
        case 24:
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(value >> 16);
            break;
        case 32:
            bytes::putLE32(p, value);
            break;
        default:
            break;
        }
        return;
    }
    if (!w->driverWindow)
        return;
    // Without pixels in memory the point is drawn by the driver, with blending and texture off so
    // that the colour arrives unmixed. Both settings are saved first and restored after the draw.
    std::intptr_t blend = KARVEN_getstate(KARVEN_STATE_BLEND);
    std::intptr_t texture = KARVEN_getstate(KARVEN_STATE_TEXTURE);
    KARVEN_setstate(KARVEN_STATE_BLEND, 0);
    KARVEN_settexture(0);
    FLATPOLY_pixel(static_cast<float>(x), static_cast<float>(y), WINDOW_pixeltoargb(value));
    KARVEN_setstate(KARVEN_STATE_BLEND, blend);
    KARVEN_settexture(texture);
}

// Byte offset from the window's first pixel, without a range check; the pixel functions above test
// the clip rectangle first. 15-bit pixels count as 16. For 4 bits, x = 5 gives 20 / 8 = 2, the
// byte shared by columns 4 and 5.
long WINDOW_pixeloffset(int x, int y)
{
    const WindowRec *w = WINDOW_current();
    int bits = w->bits == 15 ? 16 : w->bits;
    return static_cast<long>(y) * w->pitch + static_cast<long>(x) * bits / 8;
}

// Null when the window has no pixels in memory, as with a driver window that must be locked first.
uint8_t *WINDOW_pixeladdr(int x, int y)
{
    const WindowRec *w = WINDOW_current();
    return w->pixels ? static_cast<uint8_t *>(w->pixels) + WINDOW_pixeloffset(x, y) : nullptr;
}
