// What the tournament tests share: a cleared context, the tournament heap,
// script files made in memory and a file hook that serves them by name.
#pragma once

#include "data/db.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tminterp.h"
#include "tournament/tmrandom.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmscript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tmtest {

// A file of the build tree by its data path ("data\\..."), for the loaders'
// hooks; NULL when it is not there.
inline void *loadFromBuild(const char *name, int, int *size)
{
    std::string rel = name;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    std::ifstream in(std::string(KAVO_BUILD_DIR) + "/" + rel, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return nullptr;
    void *block = std::malloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    *size = (int)bytes.size();
    return block;
}

// The demo world as the build made it, bound as the front end binds it.
inline void openDemoDatabase()
{
    TEXT_setFileHooks(loadFromBuild, std::free);
    DB_destroyHeap();
    DB_createHeap();
    TEXT_init(0);
    ASSERT_GT(DB_table(DBT_TEAM)->count, 300) << "the demo world is built";
}

inline void closeDemoDatabase()
{
    TEXT_purge();
    DB_destroyHeap();
    TEXT_setFileHooks(nullptr, nullptr);
}

// The teams of a database group and the players of a team's sheet, in the
// database's order.
inline std::vector<uint16_t> groupTeams(int group)
{
    const int n = DB_listGroupTeams((uint32_t)group);
    std::vector<uint16_t> out;
    for (int i = 0; i < n; i++)
        out.push_back((uint16_t)DB_listAt(DB_table(DBT_SORT_TEAM), i));
    return out;
}

inline std::vector<uint16_t> sheetPlayers(uint16_t team)
{
    TeamInfo info;
    std::vector<uint16_t> out;
    if (!DB_getTeam(&info, team, 0))
        return out;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    for (int i = 0; i < n; i++)
        out.push_back(listed[i].player);
    return out;
}

// The generator's draws as a trace records them: value and caller's tag.
struct Draw {
    uint16_t value;
    std::string tag;
};
inline std::vector<Draw> &draws()
{
    static std::vector<Draw> all;
    return all;
}
inline void traceDraw(uint32_t, uint16_t value, const char *tag) { draws().push_back({value, tag ? tag : ""}); }

// A schedule block: 7-byte records and the end byte.
inline std::vector<uint8_t> block(const std::vector<std::vector<uint8_t>> &records)
{
    std::vector<uint8_t> b;
    for (const auto &r : records)
        b.insert(b.end(), r.begin(), r.end());
    b.push_back(TMSCRIPT_BLOCK_END);
    return b;
}

// A script file of the script bytes (the end word is added) and blocks.
inline std::vector<uint8_t> image(std::vector<uint8_t> script, const std::vector<std::vector<uint8_t>> &blocks = {})
{
    script.push_back(TMSCRIPT_WORD_END);
    std::vector<const uint8_t *> ptrs;
    std::vector<int> lengths;
    for (const auto &b : blocks) {
        ptrs.push_back(b.data());
        lengths.push_back((int)b.size());
    }
    std::vector<uint8_t> out((size_t)TM_imageSize((int)script.size(), lengths.data(), (int)lengths.size()));
    const uint8_t version[4] = {1, 1, 23, 1};
    const char *why = nullptr;
    const int n = TM_writeImage(out.data(), (int)out.size(), "TEST", version, 0, script.data(), (int)script.size(),
                                ptrs.data(), lengths.data(), (int)ptrs.size(), &why);
    EXPECT_GT(n, 0) << why;
    return out;
}

// Files served to the loader by data path; counts what it loads and frees.
struct Files {
    static std::map<std::string, std::vector<uint8_t>> &all()
    {
        static std::map<std::string, std::vector<uint8_t>> files;
        return files;
    }
    static int &loads()
    {
        static int n = 0;
        return n;
    }
    static int &frees()
    {
        static int n = 0;
        return n;
    }
    static void *load(const char *name, int *size)
    {
        auto it = all().find(name);
        if (it == all().end())
            return nullptr;
        void *p = std::malloc(it->second.size() + 1);
        std::memcpy(p, it->second.data(), it->second.size());
        *size = (int)it->second.size();
        loads()++;
        return p;
    }
    static void release(void *p)
    {
        frees()++;
        std::free(p);
    }
    static void put(const std::string &file, const std::vector<uint8_t> &bytes)
    {
        all()["data\\cmn\\fe\\tmdata\\" + file] = bytes;
    }
};

// Every test: a fresh heap, no scripts loaded, the file hook, a cleared
// context with its three competitions stamped.
class TmFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TM_purgeHeap();
        TM_initHeap();
        ASSERT_GE(TM_getHeap(), 0);
        Files::all().clear();
        Files::loads() = 0;
        Files::frees() = 0;
        TM_setScriptFileHooks(Files::load, Files::release);
        TM_setCustomScript(nullptr, 0);
        TM_setContinentalStatus(0);
        cup_ = std::make_unique<ZDTM_CUP>();
        std::memset(cup_.get(), 0, sizeof(ZDTM_CUP));
        for (int c = 0; c < TM_COMPS; c++)
            TM_getComp(cup_.get(), c);
        cup_->compCount = 1;
    }
    void TearDown() override
    {
        TM_freeScripts();
        TM_setScriptFileHooks(nullptr, nullptr);
        TM_setCustomScript(nullptr, 0);
        TM_purgeHeap();
    }

    ZDTM_CUP *cup() { return cup_.get(); }
    ZDTM_COMP *comp(int n = 0) { return &cup_->comps[n]; }

    // Loads script bytes as the custom script (part 0) through the loader.
    void loadWords(const std::vector<uint8_t> &script, const std::vector<std::vector<uint8_t>> &blocks = {})
    {
        custom_ = image(script, blocks);
        TM_setCustomScript(custom_.data(), (int)custom_.size());
        ASSERT_EQ(TM_loadScripts(cup(), 47), 1) << TM_scriptError();
        comp()->scriptSource = TM_SOURCE_PART0;
    }

    std::unique_ptr<ZDTM_CUP> cup_;
    std::vector<uint8_t> custom_;
};

// The demo world open, the build's script files, a cleared season record and
// draw trace; requests of one user team with consecutive seeds.
class DemoFixture : public TmFixture {
protected:
    static void *loadScript(const char *name, int *size) { return loadFromBuild(name, 0, size); }
    void SetUp() override
    {
        TmFixture::SetUp();
        openDemoDatabase();
        TM_setScriptFileHooks(loadScript, std::free);
        TM_clearSeasonRecord();
        draws().clear();
    }
    void TearDown() override
    {
        TM_setRandomTrace(nullptr);
        TM_clearSeasonRecord();
        closeDemoDatabase();
        TmFixture::TearDown();
    }
    static TMRequest request(int type, uint16_t user, uint32_t seed = 1)
    {
        TMRequest r{};
        r.compType = (uint8_t)type;
        r.loadScripts = 1;
        r.userTeamCount = 1;
        r.userTeams[0] = user;
        for (int i = 0; i < 6; i++)
            r.seeds[i] = seed + (uint32_t)i;
        return r;
    }
};

// The demo world with the front end's competition context open, as the
// screens keep it: the options at their defaults and the front end's cup.
class FrontEndFixture : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        FETM_init();
        ASSERT_TRUE(FETM_getContext());
    }
    void TearDown() override
    {
        FETM_purgeCup();
        DemoFixture::TearDown();
    }
    ZDTM_CUP *fe() { return FETM_getContext(); }
};

} // namespace tmtest
