// The front-end core with fonts: fixture screens of the harness, the sound
// object, and a font whose every glyph is 8 pixels wide (printable ASCII,
// the Latin letters 160-255 and most katakana), on the null driver.
#pragma once

#include "harness.h"

#include "../nulldriver.h"
#include "../tempdir.h"
#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/fm.h"
#include "cmn/font.h"
#include "frontend/feres.h"
#include "frontend/framework/layman.h"
#include "frontend/prim.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"
#include "pc/file.h"
#include "shell/datapath.h"
#include "shell/options.h"
#include "tools/common/fontsrc.h"

#include <string>
#include <vector>

namespace textfix {

constexpr int GLYPH = 8;
// Katakana without a glyph in the fixture font.
constexpr int MISSING_KATAKANA = 0x30A2;

inline std::string monoFont()
{
    FontSource s;
    s.codes = 16;
    s.ascent = 10;
    auto add = [&](int code) {
        FontSourceGlyph g;
        g.code = code;
        g.width = GLYPH;
        g.height = 10;
        g.advance = GLYPH;
        g.texels.assign(GLYPH * 10, 15);
        s.glyphs.push_back(g);
    };
    for (int code = 32; code < 127; code++)
        add(code);
    for (int code = 160; code < 256; code++)
        add(code);
    for (int code = 0x30A1; code <= 0x30FC; code++)
        if (code != MISSING_KATAKANA)
            add(code);
    std::string error;
    FONTSRC_place(s, error);
    std::vector<uint8_t> bytes = FONTSRC_write(s);
    return std::string(bytes.begin(), bytes.end());
}

inline FESoundObject *sound() { return reinterpret_cast<FESoundObject *>(FEOBJ_soundFind()); }

class Fixture : public harness::Fixture {
protected:
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    TempDir install;
    char cwd[FILE_DIRECTORYSIZE];
    std::vector<FEOBJ_Registrar> registrars{FEOBJ_editRegister, FEOBJ_listRegister, FEOBJ_soundRegister};

    void SetUp() override
    {
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 65535);
        PRIM_init();
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        install.write("data/feart/engfont0.ffn", monoFont());
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (install.path + "/").c_str());
        CONFIG_settext("INSTALL DIR", install.path.c_str());
        DATAPATH_init();
        FM_forgetOffsets();
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_setBEMode(0);
        FER_defaultFontTable();
        FER_init();
        FER_loadFonts(0);
        setLanguage(0);
        OPTIONS_setLanguageDefault(0);
        OPTIONS_setStartupLanguage(0);
        FERES_init(0, "", ("!" + install.path + "\\").c_str(), "");
        FERES_initTemp(2 << 20);
        harness::Fixture::SetUp();
        FEOBJ_setRegistrars(registrars.data(), (int)registrars.size());
        // A screen counts as current only while it has an object.
        start(0, {{"menu", {{"DUMY", 0, 0, 1, 1}}}});
        harness::played.clear();
        quiet();
        nullRecord();
    }
    void TearDown() override
    {
        for (FEObject *o : made) {
            FEOBJ_send(o, FEMSG_DESTROY, 0, 0);
        }
        made.clear();
        FE_unlockFocus();
        harness::Fixture::TearDown();
        setLanguage(0);
        OPTIONS_setLanguageDefault(0);
        OPTIONS_setStartupLanguage(0);
        LAYMAN_free();
        FERES_purge();
        FER_purge();
        FER_setOrigin(0, 0);
        FER_setDrawMode(0);
        FONT_setdriver(nullptr);
        FM_forgetOffsets();
        FER_defaultFontTable();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        FILESYS_setdirectory(cwd);
        KARVEN_setdriver(nullptr);
        CONFIG_shutdown();
    }
    static void setLanguage(int l) { OPTIONS_setLanguage(OPTIONS_getCurrent(), l); }

    // Objects built by a constructor from a layout record made in the test;
    // they are not in the screen's list and are destroyed by the fixture.
    std::vector<FEObject *> made;
    FEObject *build(FEOBJ_Constructor make, LayoutObject &r, const char *id)
    {
        r.id = FEUTIL_strToId(id);
        FEObject *o = make(FE_getCurrentScreen(), &r);
        if (!o)
            return nullptr;
        FEOBJ_setCommon(o, &r);
        o->screen = FE_getCurrentScreen();
        FEOBJ_send(o, FEMSG_INIT, 0, 0);
        made.push_back(o);
        return o;
    }

    // The pending sound request (-1 none), which is then dropped.
    static int takeSound()
    {
        FESoundObject *s = sound();
        if (!s)
            return -99;
        const int e = s->pending;
        s->pending = -1;
        s->priority = 0;
        return e;
    }
    static void quiet() { takeSound(); }

    // A press of the select button on an auto-repeat object sets the key
    // latch, as holding a repeating button does.
    void latch(FEObject *o)
    {
        const uint32_t flags = o->flags;
        o->flags |= FEOBJ_AUTOREPEAT;
        FE_storeFocus(o);
        harness::feed({0, 0, 0, 1, 0});
        FE_update();
        harness::feed({});
        FE_update();
        FE_update();
        o->flags = flags;
    }
};

} // namespace textfix
