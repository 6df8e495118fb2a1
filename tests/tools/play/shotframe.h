// What the matchshot tests share: a file's bytes, and world points to the
// pixels of a 640x480 frame through the frame's own camera (its scene
// record).
#pragma once

#include "render/ber.h"
#include "scene3d/rlib.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void project(const MatchSceneRecord &s, const float world[3], float out[3])
{
    if (RLIB_slotcount() < 1) {
        RLIB_setoption(5, 1);
        RLIB_setup();
    }
    RLIB_setview(0, 0, 640, 480, s.fieldOfView, 4.0f / 3.0f);
    Matrix34 m = *RLIB_makeviewmatrix(s.cameraAngles[1], s.cameraAngles[0], s.cameraAngles[2], s.camera[0],
                                      s.camera[1], s.camera[2]);
    RLIB_setcamera(0, &m);
    RLIB_projectworld(0, 1, world, out);
}
