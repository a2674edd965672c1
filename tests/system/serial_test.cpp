#include "system/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/xbase/functions.h"
#include "system/servicefunctions.h"

using namespace pyx;

namespace {

// A pseudo-terminal pair stands in for the serial line: the program's port is
// the slave, the test reads and writes the master.
class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slaveName_ = ptsname(master_);
        setComDevice(kPort, slaveName_);
        // A second view of the slave, to look at its settings and input queue.
        probe_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(probe_, 0);
    }
    void TearDown() override {
        COM_CLOSE(kPort);
        ::close(probe_);
        ::close(master_);
    }

    // What arrived at the other end, waiting until n bytes are there.
    std::string readMaster(size_t n) {
        std::string got;
        while (got.size() < n) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            char buf[256];
            ssize_t k = ::read(master_, buf, sizeof buf);
            if (k <= 0) break;
            got.append(buf, size_t(k));
        }
        return got;
    }
    // Puts bytes into the port's receive queue and waits until they are queued.
    void receive(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        pollfd p{probe_, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
    }
    int queued() {
        int n = -1;
        ::ioctl(probe_, FIONREAD, &n);
        return n;
    }

    static constexpr int kPort = 7;
    int master_ = -1, probe_ = -1;
    std::string slaveName_;
};

// A pseudo-terminal keeps speed, stop bits and the raw mode but always says 8
// data bits without parity, so those two are checked on the settings themselves.
TEST(SerialLine, SettingsOfInit) {
    struct Case {
        long speed;
        const char* parity;
        int data, stop;
        bool ok;
        speed_t constant;
        tcflag_t parityBits, size;
    } cases[] = {
        {9600, "N", 8, 1, true, B9600, 0, CS8},
        {19200, "E", 8, 1, true, B19200, PARENB, CS8},
        {38400, "O", 7, 1, true, B38400, PARENB | PARODD, CS7},
        {115200, "e", 8, 2, true, B115200, PARENB, CS8},
        {2400, "M", 5, 1, true, B2400, PARENB | PARODD | CMSPAR, CS5},
        {1200, "S", 6, 1, true, B1200, PARENB | CMSPAR, CS6},
        {9600, "", 8, 1, true, B9600, 0, CS8},
        {12345, "N", 8, 1, false, 0, 0, 0},
        {9600, "X", 8, 1, false, 0, 0, 0},
        {9600, "N", 9, 1, false, 0, 0, 0},
        {9600, "N", 8, 3, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        termios t{};
        t.c_cflag = PARENB | CSTOPB | CS5 | CRTSCTS;
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_oflag = OPOST;
        t.c_iflag = IXON | ICRNL;
        ASSERT_EQ(comLineSettings(t, c.speed, c.parity, c.data, c.stop), c.ok) << c.speed << c.parity;
        if (!c.ok) continue;
        EXPECT_EQ(cfgetospeed(&t), c.constant) << c.speed;
        EXPECT_EQ(cfgetispeed(&t), c.constant) << c.speed;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits) << c.parity;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == 2);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_NE(t.c_cflag & (CLOCAL | CREAD), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
    }
}

TEST_F(SerialTest, InitSetsTheLine) {
    struct Case {
        long speed;
        speed_t constant;
    } cases[] = {{9600, B9600}, {19200, B19200}, {115200, B115200}, {300, B300}};
    for (const auto& c : cases) {
        ASSERT_TRUE(TRINIT(kPort, 1024, c.speed, "N")) << c.speed;
        termios t{};
        ASSERT_EQ(tcgetattr(probe_, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.constant) << c.speed;
        EXPECT_EQ(cfgetispeed(&t), c.constant) << c.speed;
        EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_TRUE(TRRESET(kPort));
    }
    ASSERT_TRUE(COM_OPEN(kPort, 0));
    EXPECT_TRUE(COM_INIT(kPort, 4800, "N", 8, 2));
    termios t{};
    ASSERT_EQ(tcgetattr(probe_, &t), 0);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    // A setting the line does not take changes nothing and still leaves TRINIT
    // true: it reports the open only.
    EXPECT_FALSE(COM_INIT(kPort, 12345, "N", 8, 1));
    EXPECT_TRUE(TRINIT(kPort, 0, 12345, "N"));
}

TEST_F(SerialTest, TextGoesOutUnchanged) {
    ASSERT_TRUE(TRINIT(kPort, 1024, 9600, "N"));
    std::string text = std::string("\x1b(s12H\r\nline\n", 14) + std::string(1, '\0') + "\xff\x7f";
    TRSEND(kPort, text);
    TRSEND(kPort, "second");  // the flush before it drops nothing of what is being sent
    EXPECT_EQ(readMaster(text.size() + 6), text + "second");
    EXPECT_TRUE(TRRESET(kPort));
    EXPECT_FALSE(TRRESET(kPort));  // closed already
}

TEST_F(SerialTest, SendAndResetFlushTheReceiveQueueFirst) {
    ASSERT_TRUE(TRINIT(kPort, 1024, 9600, "N"));
    receive("stale answer");
    ASSERT_GT(queued(), 0);
    TRSEND(kPort, "x");
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(readMaster(1), "x");

    receive("more");
    ASSERT_GT(queued(), 0);
    TRSEND(kPort, "y");
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(readMaster(1), "y");

    receive("last");
    ASSERT_GT(queued(), 0);
    EXPECT_TRUE(TRRESET(kPort));
    EXPECT_EQ(queued(), 0);
}

TEST_F(SerialTest, PortThatCannotBeOpened) {
    setComDevice(8, "/nonexistent/tty");
    EXPECT_FALSE(TRINIT(8, 1024, 9600, "N"));
    EXPECT_FALSE(COM_INIT(8, 9600, "N", 8, 1));  // nothing open to set
    TRSEND(8, "lost");                           // no crash, nothing reported
    EXPECT_EQ(COM_SEND(8, "lost"), 4);
    EXPECT_FALSE(TRRESET(8));
    // A file that is no terminal is no port either.
    setComDevice(9, "/dev/null");
    EXPECT_FALSE(TRINIT(9, 1024, 9600, "N"));
}

TEST_F(SerialTest, CallableByName) {
    system::registerServiceFunctions();
    using pyx::xb::Value;
    std::vector<Value> open{Value(kPort), Value(1024), Value(4800), Value("E")};
    ASSERT_TRUE(pyx::xb::callFunction("TrInit", open).logical());
    termios t{};
    ASSERT_EQ(tcgetattr(probe_, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    std::vector<Value> send{Value(kPort), Value("abc")};
    EXPECT_TRUE(pyx::xb::callFunction("TRSEND", send).isNil());
    EXPECT_EQ(readMaster(3), "abc");
    std::vector<Value> reset{Value(kPort)};
    EXPECT_TRUE(pyx::xb::callFunction("TRRESET", reset).logical());
}

}  // namespace
