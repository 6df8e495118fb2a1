// Scene library tests: the library set up on the null driver, and model
// images built from source text.
#pragma once

#include "scene3d/rlibint.h"

#include "../nulldriver.h"
#include "cmn/mem.h"
#include "tools/common/ravsrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Rlib : public ::testing::Test {
protected:
    void SetUp() override
    {
        MEM_init(8 << 20);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        nullConfigure(nullptr);
        for (int i = 0; i < RLIB_OPTIONS; i++)
            RLIB_setoption(i, i == 0 ? 1 : i == 1 ? 2 : 0);
        RLIB_setoption(4, 2);
        RLIB_setoption(5, 2);
        RLIB_setup();
        nullRecord();
    }
    void TearDown() override
    {
        RLIB_purge();
        RLIB_setoption(4, 0);
        RLIB_setup(); // no scenes left between tests
        KARVEN_setdriver(nullptr);
    }

    // Builds and registers an image from a source; its root.
    void *image(const std::string &text, std::vector<ravsrc::Built> *built = nullptr)
    {
        ravsrc::Source src;
        std::string error;
        EXPECT_TRUE(ravsrc::parse(text, src, error)) << error;
        std::vector<uint8_t> bytes = ravsrc::write(src, built);
        images.emplace_back(bytes.size() + 4);
        std::memcpy(images.back().data(), bytes.data(), bytes.size());
        void *root = images.back().data() + 4;
        EXPECT_EQ(RLIB_registerfile(root, bytes.size()), 1);
        return root;
    }
    // Words, so that the image is 4-byte aligned.
    std::vector<std::vector<uint8_t>> images;
};
