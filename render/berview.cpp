// The match renderer's part of the front end's player preview: the one
// figure of viewer mode built, rebuilt and freed around its files, its kit
// rows named, its pose, and the view and projection of the scene record.
#include "render/ber.h"
#include "render/bersteps.h"

#include "cmn/texpage.h"
#include "pc/karven.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cstring>
#include <initializer_list>

void BER_initPlayerModels()
{
    BER_setViewerMode(1);
    TEXPAGE_beginUpdate();
    BER_initLightTable();
    BER_buildPlayers();
    TEXPAGE_endUpdate();
}

void BER_purgePlayerModels()
{
    BER_freePlayers();
    RLIB_purge();
}

void BER_applyPlayerModels() { BER_initPlayerModels(); }

void BER_prepareKit(int alternate)
{
    BER_nameKitFiles();
    char name[BEFILE_NAMESIZE];
    if (alternate) {
        BER_kitFileName(80, BER_scene.kits, name);
        BEFILE_setName(79, name);
    }
    // Only kit 0 is drawn: the other kits' rows stay empty.
    for (int row : {80, 81, 82, 83, 85, 87, 90, 91})
        BEFILE_setName(row, nullptr);
    if (!BER_scene.kits[0].plainKit)
        for (int row : {84, 86, 88})
            BEFILE_setName(row, nullptr);
    else
        BEFILE_setName(88, "paljer.fsh");
}

void BER_preparePlayerModel()
{
    BER_updateAnimSlots();
    BER_drawPlayers();
}

void BER_buildCameraMatrix(Matrix34 *out)
{
    const MatchSceneRecord &s = BER_scene;
    if (out)
        *out = *RLIB_makeviewmatrix(s.cameraAngles[1], s.cameraAngles[0], s.cameraAngles[2], s.camera[0],
                                    s.camera[1], s.camera[2]);
}

void BER_setCameraMatrix(const Matrix34 *view)
{
    if (view)
        RLIB_setcamera(0, view);
}

void BER_setProjection(uint32_t aspectWord)
{
    float aspect;
    std::memcpy(&aspect, &aspectWord, sizeof aspect);
    RLIB_setview(0, 0, (unsigned)KARVEN_screenwidth(), (unsigned)KARVEN_screenheight(), BER_scene.fieldOfView,
                 aspect);
}
