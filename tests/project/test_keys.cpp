// Every tuning key that the game reads must come from the ini sources: a
// headless match records the names it read while they were absent, and any
// of them that no source in datasrc/ini defines fails the test. Switches
// whose absence simply means "off" are listed here by name.
#include "cmn/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Keys whose absence means off or "use the built-in choice".
const std::set<std::string> switches = {
    "AGGRESSIVE_TACKLE_CHEAT", "CD_TIMING_ON", "CHEAT_EQUAL_TEAM_STATS", "DEMO_MODE", "DISABLE_PAUSE_MENU",
    "DISABLE_POPUPS",
    "EXIT_AFTER_MATCHES", "FE_SCREEN", "RANDOM_SEED",
    "RENDER_BALL_TRAIL", "RENDER_EVERY_AI_FRAME", "RENDER_FREEWHEEL", "REBUILD_BALL_TABLES", "SIDE_SELECT", "SKIP_FE",
    "SKIP_FEDEBUGGER", "SPECIAL_LEGAL_SCREEN", "SPECIAL_XSELL_VIDEO", "START_WITH_SIDE_SELECT",
    "SUPER_SOAK", "SUPER_SOAK_QUICK_GAME", "SUPER_SOAK_SKIP_PAUSE", "TOUCH_MOTION", "VERTICAL_SYNCH", "WINDOWED",
    // Debug builds: the saved-game screen's unformat question.
    "VAIGUB_WICUXREG",
    // Display: the built-in driver, the executable's directory, 640 x 480 x 16.
    "INSTALL DIR", "KARVEN DEFAULT", "KARVEN RESOLUTION",
    // Match renderer overrides: absent, the match's own choices stand.
    "ADBOARD_TEXTURES", "ADBOARD_MODEL", "STADIUM_MODEL", "PITCH_MODEL", "HEAD_OVERRIDE", "HAIR_OVERRIDE",
    "TRANSITION_USE_OPEN",
    "HAIR_COLOUR_OVERRIDE", "PLAYER_SCALE_USE_EXTREMES", "BODY_SCALE",
    // Network: a loopback address counts as a usable network address; a
    // modem game uses an AT modem on a serial port (absent: a telephony line);
    // the steps between state-hash lines (absent: 1,000).
    "NET_LOOPBACK_ADDRESS", "NET_MODEM_AT", "NET_HASH_STEPS",
    // The match-up client: a launch asked for at start; its reporting
    // plugin (absent: no reports).
    "MMLAUNCH", "MATCHUP_REPORTER",
    // Web links: the program that opens a page (absent: xdg-open).
    "BROWSER_OPENER",
    // Serial ports: the terminal of port n (none: /dev/ttySn).
    "SERIAL_DEVICE_0", "SERIAL_DEVICE_1", "SERIAL_DEVICE_2", "SERIAL_DEVICE_3", "SERIAL_DEVICE_4",
    "SERIAL_DEVICE_5", "SERIAL_DEVICE_6", "SERIAL_DEVICE_7", "SERIAL_DEVICE_8", "SERIAL_DEVICE_9",
    "SERIAL_DEVICE_10", "SERIAL_DEVICE_11", "SERIAL_DEVICE_12", "SERIAL_DEVICE_13", "SERIAL_DEVICE_14",
    "SERIAL_DEVICE_15",
    // Fonts: the texel offsets are measured on the driver unless given.
    "UVOFFSET", "XYOFFSET",
};

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ConfigKeys, EveryKeyAHeadlessMatchReadsIsDefined)
{
    std::string out = ::testing::TempDir() + "missing_keys_" + std::to_string(getpid()) + ".txt";
    std::string runtime = ::testing::TempDir() + "keys_rt_" + std::to_string(getpid());
    std::string cmd = "mkdir -p '" + runtime + "' && XDG_RUNTIME_DIR='" + runtime + "' KAVO_CONFIG_MISSING='" + out +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=\"$ASAN_OPTIONS:halt_on_error=1\" "
                      "UBSAN_OPTIONS=\"$UBSAN_OPTIONS:halt_on_error=1\" '" + KAVO_BUILD_DIR +
                      "/kavo2002' -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0 >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    // What the sources define, read the way the game reads them.
    static uint8_t block[0x12000];
    ASSERT_TRUE(CONFIG_init(400, block, sizeof block));
    std::string dir = std::string(KAVO_SOURCE_DIR) + "/datasrc/ini";
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ini") {
            std::string text = slurp(dir + "/" + name);
            CONFIG_parsebuffer(text.data(), (int)text.size(), nullptr);
        }
    }
    closedir(d);

    std::ifstream missing(out);
    ASSERT_TRUE(missing.good()) << "the game wrote no list of missing keys";
    std::string undefined;
    for (std::string key; std::getline(missing, key);)
        if (!key.empty() && !switches.count(key) && !CONFIG_exists(key.c_str()))
            undefined += key + "\n";
    CONFIG_shutdown();
    EXPECT_EQ(undefined, "") << "keys read during a headless match that no ini source defines:\n" << undefined;
}

} // namespace
