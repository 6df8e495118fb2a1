// Memory windows, the clip rectangle and the pixel types of window records.
#include "cmn/window.h"

#include <gtest/gtest.h>

namespace {

TEST(Window, CreateChecksSizeAndDepth)
{
    // One side is 1 in each of the two oversize calls, so width and height are refused separately
    // and not by their product.
    EXPECT_EQ(WINDOW_create(16385, 1, 16, 0), nullptr);
    EXPECT_EQ(WINDOW_create(1, 8193, 16, 0), nullptr);
    EXPECT_EQ(WINDOW_create(-1, 1, 16, 0), nullptr);
    EXPECT_EQ(WINDOW_create(8, 8, 12, 0), nullptr); // no pixel type for 12 bits

    // No screen depth set: 16 bits.
    WindowRec *w = WINDOW_create(8, 8, 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->magic, WINDOW_MAGIC);
    EXPECT_EQ(w->bits, 16);
    EXPECT_EQ(w->pixelType, 0x78);
    // 8 pixels of 2 bytes each.
    EXPECT_EQ(w->pitch, 16);
    EXPECT_EQ(w->driverWindow, 0);
    EXPECT_EQ(static_cast<unsigned char *>(w->pixels) - reinterpret_cast<unsigned char *>(w), WINDOW_PIXELOFFSET);
    // The shape header keeps the type in byte 0, the width from byte 4 and the height from byte 6.
    auto *shape = static_cast<unsigned char *>(w->shape);
    EXPECT_EQ(shape[0], 0x78);
    EXPECT_EQ(shape[4], 8);
    EXPECT_EQ(shape[6], 8);
    WINDOW_kill(w);
}

TEST(Window, LayoutOfEachDepth)
{
    struct Case {
        int bits, type, storage, shift, pitch;
    };
    const Case cases[] = {
        {4, 0x7A, 4, 0, 5}, {8, 0x7B, 8, 0, 10}, {15, 0x7E, 16, 1, 20},
        {16, 0x78, 16, 1, 20}, {24, 0x7F, 24, 1, 30}, {32, 0x7D, 32, 2, 40},
    };
    // Pitch is width times storage bits over 8, without rounding up: 10 pixels take 5 bytes at 4
    // bits and 30 at 24 bits. 15-bit pixels are stored in 16. For 24 bits the shift of 1 does not
    // give the pixel size.
    for (const Case &c : cases) {
        WindowRec *w = WINDOW_createplain(10, 3, c.bits);
        ASSERT_NE(w, nullptr) << c.bits;
        EXPECT_EQ(w->bits, c.bits);
        EXPECT_EQ(w->pixelType, c.type) << c.bits;
        EXPECT_EQ(w->storageBits, c.storage) << c.bits;
        EXPECT_EQ(w->pixelShift, c.shift) << c.bits;
        EXPECT_EQ(w->pitch, c.pitch) << c.bits;
        WINDOW_kill(w);
    }
}

TEST(Window, ShapeTypesOfTextureFormats)
{
    // Several formats may share a type, as 3 and 11 do; 0 means the format has no shape type.
    const int table[][2] = {{1, 0x7A}, {2, 0x7B}, {3, 0x7E}, {11, 0x7E}, {4, 0x78}, {5, 0x7F}, {6, 0x7D},
                            {7, 0x6D}, {12, 0x60}, {13, 0x61}, {14, 0x62}, {23, 0x64}, {0, 0}, {8, 0}, {99, 0}};
    for (const auto &row : table)
        EXPECT_EQ(TEXTURE_shapetype(static_cast<uint32_t>(row[0])), row[1]) << row[0];
    EXPECT_EQ(TEXTURE_shapetype(0x80000004u), 0x78); // bit 31 ignored
}

TEST(Window, ClipIsClampedToTheCurrentWindow)
{
    WindowRec *w = WINDOW_createplain(640, 480, 16);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(WINDOW_set(w), 1);
    WINDOW_setclip(-5, -5, 9999, 9999);
    // c is read again after later calls without being fetched anew, so WINDOW_current must return
    // the live record and not a snapshot.
    const WindowRec *c = WINDOW_current();
    EXPECT_EQ(c->x0, 0);
    EXPECT_EQ(c->y0, 0);
    EXPECT_EQ(c->x1, 640);
    EXPECT_EQ(c->y1, 480);
    WINDOW_setclip(10, 20, 30, 40);
    // The float clip is ordered x0, y0, x1, y1.
    EXPECT_FLOAT_EQ(WINDOW_clipf()[1], 20.0f);
    EXPECT_FLOAT_EQ(WINDOW_clipf()[2], 30.0f);
    WINDOW_resetclip();
    EXPECT_EQ(c->x1, 640);
    // Killing the current window releases it first.
    WINDOW_kill(w);
    // WINDOW_current still returns a record after the kill, but an emptied one, so callers test
    // its pixels.
    EXPECT_EQ(WINDOW_current()->pixels, nullptr);
    EXPECT_EQ(WINDOW_current()->width, 0);
}

TEST(Window, WindowOverAShapesPixels)
{
    // A 16-byte header, low byte first, for a 4×2 shape of type 0x7D, then 4·2·4 = 32 bytes of
    // pixels.
    alignas(16) unsigned char shape[16 + 4 * 2 * 4] = {0x7D, 0, 0, 0, 4, 0, 2, 0};
    WindowRec *w = WINDOW_createfromshape(shape, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width, 4);
    EXPECT_EQ(w->height, 2);
    EXPECT_EQ(w->bits, 32);
    EXPECT_EQ(w->pitch, 16);
    EXPECT_EQ(w->pixels, shape + 16);
    EXPECT_EQ(w->shape, shape);
    // The pixels are a local array that the window merely borrows, so killing it must not free
    // them.
    WINDOW_kill(w);
    unsigned char unknown[16] = {0x33, 0, 0, 0, 4, 0, 2, 0};
    EXPECT_EQ(WINDOW_createfromshape(unknown, 0), nullptr);
}

} // namespace
