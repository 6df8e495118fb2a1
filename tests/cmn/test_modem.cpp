// The AT command layer and the AT modem device against a scripted Hayes
// modem on a pseudo-terminal, the result table, and the telephony modem
// that this system does not have.
#include "cmn/modem.h"

#include "cmn/config.h"
#include "cmn/conn.h"
#include "cmn/packet.h"
#include "cmn/unrely.h"
#include "pc/serial.h"
#include "pc/tapipkt.h"
#include "pc/timer.h"
#include "tests/pc/pty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

TEST(ModemResults, RepliesAreJudgedAtTheEndOfTheirLine)
{
    struct Case {
        const char *reply;
        int numericBefore;
        int code;
        int numericAfter;
    } cases[] = {
        {"\r\nCONNECT 9600/ARQ\r\n", 0, 17, 0}, // not 1: the longer text is found first
        {"\r\nCONNECT\r\n", 0, 1, 0},
        {"\r\nCONNECT 14400/ARQ/HST\r\n", 0, 36, 0},
        {"\r\nNO DIAL TONE\r\n", 0, 6, 0},
        {"\r\nRING\r\n", 0, 2, 0},
        {"\r\nOK\r\n", 0, 0, 0},
        {"\r\n13\r\n", 0, 13, 1},
        {"\r\n107\r\n", 0, 107, 1},
        {"\r\n12\r\n", 1, 1, 1}, // unknown, once numeric results were seen: 10 and above is a connection
        {"\r\n9\r\n", 1, 9, 1},
        {"\r\n12\r\n", 0, MODEM_NORESULT, 0},
        {"CONNECT 9600/ARQ", 0, MODEM_NORESULT, 0}, // the line has not ended
        {"\x01\x02garbage\r\n", 0, MODEM_NORESULT, 0},
    };
    for (const Case &c : cases) {
        int numeric = c.numericBefore;
        EXPECT_EQ(MODEM_classify(c.reply, (int)std::strlen(c.reply), &numeric), c.code) << c.reply;
        EXPECT_EQ(numeric, c.numericAfter) << c.reply;
    }
}

TEST(TelephonyModem, WithoutALineServiceNothingIsListedAndOpensFail)
{
    EXPECT_EQ(TAPI_call("lineInitialize"), TAPI_OPERATIONUNAVAIL);
    EXPECT_EQ(TAPI_enumerate(), 0);
    EXPECT_EQ(TAPI_modem(0), nullptr);
    EXPECT_EQ(TapiSelectModem(0), 0);
    TIMER_testMode(1);
    ConnRec record{};
    EXPECT_EQ(CONN_opentapi(&record, 250, 4), 0);
    EXPECT_EQ(TAPI_callresult(), TAPI_NOMODEM);
    EXPECT_EQ(record.device.serial.port, -1);
    EXPECT_EQ(record.state, nullptr);
    EXPECT_EQ(CONN_openlistcount(), 0);
    TIMER_testMode(0);
}

int carrierOn(int, int) { return 1; }
void noDtr(int, int, int) {}
const SerialLineOps lines = {carrierOn, noDtr};

class AtModem : public ::testing::Test {
protected:
    ptytest::Pty pty;
    ConnRec record{};

    void SetUp() override
    {
        TIMER_init(1000);
        static char configBlock[8192];
        CONFIG_init(64, configBlock, sizeof configBlock);
        SERIAL_setlineops(&lines);
        ASSERT_TRUE(pty.open());
        ASSERT_EQ(CONFIG_settext("SERIAL_DEVICE_9", pty.path.c_str()), 1);
        pty.closeSlave();
        record.device.serial.port = 9;
        record.device.serial.baud = 9;
        record.device.serial.databits = 3;
        record.device.serial.tone = 1;
    }
    void TearDown() override
    {
        CONN_closeall();
        SERIAL_shutdown();
        SERIAL_setlineops(nullptr);
        MODEM_setrate(0);
        CONFIG_settext("SERIAL_DEVICE_9", "");
        TIMER_shutdown();
    }
};

TEST_F(AtModem, DialsAndConnects)
{
    ptytest::Modem modem(pty.master);
    ptytest::LineHold hold(modem, pty, 9);
    modem.script({"CONNECT 9600/ARQ"});
    record.device.serial.number = "5551234";
    record.device.serial.init2 = "AT&F";
    record.device.serial.speakeroff = 1;
    ASSERT_EQ(MODEMDEV_open(&record, nullptr), 1);
    EXPECT_EQ(record.device.serial.connected, 1);
    EXPECT_EQ(MODEMDEV_ops.service(&record), 1); // connected, with carrier
    EXPECT_TRUE(modem.saw("ATE1Q0X4"));
    EXPECT_TRUE(modem.saw("AT&F"));
    EXPECT_TRUE(modem.saw("ATM0"));
    EXPECT_TRUE(modem.saw("ATDT5551234"));
    EXPECT_FALSE(modem.saw("ATS0=1"));
    // The close returns at once; the escape, the hang-up and the reset
    // follow in the polled service.
    size_t before = modem.lines().size();
    EXPECT_EQ(MODEMDEV_close(&record), 1);
    EXPECT_EQ(record.device.serial.connected, 0);
    EXPECT_EQ(MODEM_hangupmask(), 1u << 9);
    EXPECT_EQ(SERIAL_txqueued(9), 0); // nothing said yet
    for (int i = 0; i < 400 && MODEM_hangupmask(); i++)
        POLL_runticks(10);
    EXPECT_EQ(MODEM_hangupmask(), 0u);
    std::vector<std::string> seen = modem.lines();
    ASSERT_GE(seen.size(), before + 4);
    std::vector<std::string> after(seen.begin() + (long)before, seen.end());
    // Escape ("ATE1", "AT"), hang-up, reset and its second command.
    EXPECT_EQ(std::vector<std::string>(after.end() - 3, after.end()),
              (std::vector<std::string>{"ATH0", "ATZS7=60S11=55", "ATE1Q0X4"}));
}

TEST_F(AtModem, AnswersWhenThereIsNoNumberAndRingsKeepTheWaitGoing)
{
    ptytest::Modem modem(pty.master);
    ptytest::LineHold hold(modem, pty, 9);
    modem.script({"RING", "RING", "CONNECT 14400"});
    ASSERT_EQ(MODEMDEV_open(&record, nullptr), 1);
    EXPECT_TRUE(modem.saw("ATS0=1"));
    for (const std::string &l : modem.lines())
        EXPECT_NE(l.rfind("ATD", 0), 0u) << l;
    MODEMDEV_close(&record);
}

TEST_F(AtModem, AnAbortRequestEndsTheWaitForACallAndResetsTheModem)
{
    ptytest::Modem modem(pty.master);
    ptytest::LineHold hold(modem, pty, 9);
    modem.script({"RING"});
    static int calls;
    calls = 0;
    record.aborttest = [](ConnRec *) { return ++calls > 20 ? 1 : 0; };
    EXPECT_EQ(MODEMDEV_open(&record, nullptr), 0);
    EXPECT_EQ(record.device.serial.connected, 0);
    EXPECT_EQ(SERIAL_valid(9), 0); // closed again
    EXPECT_EQ(modem.lines().back(), "ATE1Q0X4"); // after the reset
    EXPECT_TRUE(modem.saw("ATZS7=60S11=55"));
    EXPECT_EQ(MODEM_abort, 0);
}

TEST_F(AtModem, NoModemNoOpen)
{
    // Nothing answers on the line.
    EXPECT_EQ(MODEMDEV_open(&record, nullptr), 0);
    EXPECT_EQ(SERIAL_valid(9), 0);
    // A command of 50 characters or more is refused before it is sent.
    SERIAL_open(9);
    ASSERT_EQ(SERIAL_valid(9), 1);
    while (!pty.take(256, 20).empty()) {
    } // what the open attempts left
    std::string longText(50, 'A');
    EXPECT_EQ(MODEM_command(9, longText.c_str(), 0), 0);
    EXPECT_TRUE(pty.take(64, 50).empty());
}

TEST_F(AtModem, TheUnreliableLayerRunsOverTheModem)
{
    // The scripted modem keeps echoing once connected, so what the layer
    // sends comes straight back: its own keep-alive tells it the peer is
    // there, and a packet sent arrives at itself.
    ptytest::Modem modem(pty.master);
    ptytest::LineHold hold(modem, pty, 9);
    modem.script({"CONNECT"});
    record.device.serial.number = "1";
    // Packets arrive on the connection's service thread.
    static std::mutex gotLock;
    static std::vector<std::vector<uint8_t>> got;
    auto received = [] {
        std::lock_guard<std::mutex> hold(gotLock);
        return got;
    };
    got.clear();
    record.receive = [](ConnRec *, const void *data, int length) {
        auto *p = static_cast<const uint8_t *>(data);
        std::lock_guard<std::mutex> hold(gotLock);
        got.emplace_back(p, p + length);
        return 1;
    };
    ASSERT_EQ(CONN_openmodem(&record, 100, 0), 1);
    EXPECT_EQ(record.protocol, &UNRELY_ops);
    ASSERT_EQ(CONN_sendpacket(&record, "ping", 4), 1);
    for (int i = 0; i < 4000 && received().empty(); i++) // bounded, not timed: ends when it arrives
        TIMER_wait(5);
    EXPECT_EQ(CONN_close(&record), 1);
    const std::vector<std::vector<uint8_t>> packets = received();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], (std::vector<uint8_t>{'p', 'i', 'n', 'g'}));
}

} // namespace
