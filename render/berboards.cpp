// The advertising boards: one model of scene 11 named by board model,
// weather and time, its textures from a board texture set, shown while the
// detail level keeps boards.
#include "cmn/texpage.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cstdio>

namespace {

constexpr int ROW_BOARDS = 21, ROW_BOARD_SHAPES = 22, ROW_BOARD_PAGES = 23;
constexpr int BOARD_DETAIL_WORD = 46;

RenderModel *boards;

} // namespace

void BER_boardFileNames(const MatchSceneRecord &s, char model[32], char shapes[32])
{
    // Two digits each: a number outside 0..99 (a bad setting) counts as 0.
    const int m = s.adboardModel >= 0 && s.adboardModel <= 99 ? s.adboardModel : 0;
    const int t = s.adboardTextures >= 0 && s.adboardTextures <= 99 ? s.adboardTextures : 0;
    std::snprintf(model, 32, "adbd%02d%c%c.rav", m, BER_weatherLetter(1, s.weather), BER_timeLetter(s.timeOfDay));
    std::snprintf(shapes, 32, "adbord%02d.fsh", t);
}

void BER_nameBoardFiles()
{
    char model[32], shapes[32];
    BER_boardFileNames(BER_scene, model, shapes);
    BEFILE_setName(ROW_BOARDS, model);
    BEFILE_setName(ROW_BOARD_SHAPES, shapes);
}

void BER_initBoards()
{
    boards = nullptr;
    void *root = BER_getModelFile(ROW_BOARDS);
    if (!root || !(boards = RLIB_addmodel(root, "", 11, 0, 0, 0)))
        return;
    RLIB_addparts(root, "", boards, 0, 0);
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_BOARD_PAGES);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
    if (const void *shapes = BEFILE_getData(ROW_BOARD_SHAPES))
        TEXPAGE_bindModel(boards, shapes, 1);
}

void BER_updateBoards()
{
    if (boards)
        RLIB_showmodel(boards, BER_getDetail(BOARD_DETAIL_WORD) ? 1 : 0);
}

RenderModel *BER_getBoardModel()
{
    return boards;
}
