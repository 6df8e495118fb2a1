// The game's own front end in the test process: started as the game starts
// it (its settings, data, layouts and texts from the build tree, the null 3D
// driver, the timer driven by hand), with ticks run one by one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/widgets/fesound.h"
#include "tests/gamestop.h"
#include "pc/timer.h"
#include "pc/userdir.h"
#include "shell/game.h"

namespace game {

inline std::vector<int> played;
inline void playHook(int effect) { played.push_back(effect); }

class Fixture : public ::testing::Test {
protected:
    // Extra settings (KEY=VALUE) before the start.
    virtual std::vector<std::string> settings() { return {}; }

    void SetUp() override
    {
        char dir[] = "/tmp/kavo-fescr-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        runtime = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
        setenv("XDG_DATA_HOME", dir, 1);
        // The user folder is found once per process: found anew here, in
        // this test's own directory, not in the first test's (removed, then
        // made again and shared by every later test with what they saved).
        USERDIR_set(nullptr);
        ASSERT_EQ(chdir(KAVO_BUILD_DIR), 0);
        setenv("KARVEN_DRIVERNAME", KAVO_BUILD_DIR "/karven/null.so", 1);
        args = {"kavo2002", "-3D=null", "-WINDOWED=1", "-INSTALL DIR=" KAVO_BUILD_DIR, "-RANDOM_SEED=1"};
        for (const std::string &s : settings())
            args.push_back("-" + s);
        for (std::string &a : args)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        TIMER_testMode(1);
        GAME_setArguments((int)args.size(), argp.data());
        GAME_initSystem();
        FE_startup();
        FE_enter();
        played.clear();
        FEOBJ_send(FEOBJ_soundFind(), FEOBJ_SOUND_HOOK, (intptr_t)playHook, FEOBJ_SOUND_HOOK_PLAY);
    }
    void TearDown() override
    {
        FE_leave();
        FE_purge();
        GAME_testStop();
        std::string rm = "rm -rf " + runtime;
        (void)std::system(rm.c_str());
    }
    static void ticks(int n)
    {
        for (int i = 0; i < n; i++)
            FE_update();
    }
    static FEObject *object(const char *id)
    {
        FEScreen *s = FE_getCurrentScreen();
        return s ? FEOBJ_find(s, FEUTIL_strToId(id)) : nullptr;
    }
    // A command button activated, as its layout's action row reports it.
    static void command(const char *id)
    {
        FEObject *o = object(id);
        ASSERT_NE(o, nullptr) << id;
        FE_callScreenProc(FE_getCurrentScreen(), 31, (intptr_t)o, 0);
        globalTick();
    }
    // The end of the tick in which an action row fired: the global screen's
    // objects (the sound object) tick.
    static void globalTick()
    {
        static uint32_t pointer[2];
        FE_callScreenProc(FE_getGlobalScreen(), FEMSG_TICK, (intptr_t)pointer, 0);
    }
    static std::string focusId()
    {
        FEObject *f = FE_getFocus();
        if (!f)
            return "none";
        char text[5];
        FEUTIL_idToStr(f->id, text);
        return text;
    }
    static std::string current()
    {
        FEScreen *s = FE_getCurrentScreen();
        return s ? s->name : "";
    }

    std::string runtime;
    std::vector<std::string> args;
    std::vector<char *> argp;
};

} // namespace game
