/*
 * Drives serial ports by number, with gDevices giving the device path and gOpen the descriptor of
 * an open port, both guarded by gMu. COM_OPEN has to come first; the other port operations find
 * the descriptor through fdOf and report failure when there is none. TRINIT, TRSEND and TRRESET
 * chain these operations, and the lock is released between the steps, so another thread's call can
 * fall in between.
 */
#include "system/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace pyx {

namespace {
std::mutex gMu;
std::map<int, std::string> gDevices;
std::map<int, int> gOpen;  // port -> descriptor

// The caller must hold gMu. The result is -1 when the port is not open.
int fdOf(int port) {
    auto it = gOpen.find(port);
    return it == gOpen.end() ? -1 : it->second;
}

// termios takes speed codes, not plain numbers. Only exact entries count: 14400 is refused and
// leaves out unset.
bool speedConstant(long speed, speed_t& out) {
    static const std::pair<long, speed_t> table[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (auto [n, c] : table)
        if (n == speed) {
            out = c;
            return true;
        }
    return false;
}
}  // namespace

void setComDevice(int port, std::string device) {
    std::lock_guard lock(gMu);
    gDevices[port] = std::move(device);
}

std::string comDevice(int port) {
    std::lock_guard lock(gMu);
    auto it = gDevices.find(port);
    if (it != gDevices.end()) return it->second;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool COM_OPEN(int port, long bufferSize) {
    if (port < 1 || bufferSize < 0) return false;
    // comDevice locks gMu itself, and the mutex is not recursive, so this call has to come before
    // the lock below.
    std::string dev = comDevice(port);
    std::lock_guard lock(gMu);
    // The old descriptor goes first, so a failed reopening leaves the port closed.
    if (int old = fdOf(port); old >= 0) {
        ::close(old);
        gOpen.erase(port);
    }
    // Non-blocking, so neither a port without carrier nor a stalled line can hang the caller.
    int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A path that is no terminal, such as a regular file, could not take line settings.
    if (!::isatty(fd)) {
        ::close(fd);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    gOpen[port] = fd;
    return true;
}

bool comLineSettings(termios& t, long speed, std::string_view parity, int dataBits, int stopBits) {
    speed_t sp;
    if (!speedConstant(speed, sp)) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // The old size, parity, stop-bit and flow-control bits must be cleared first, because the
    // settings below are only OR-ed in.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        case 8: t.c_cflag |= CS8; break;
        default: return false;
    }
    if (stopBits == 2)
        t.c_cflag |= CSTOPB;
    else if (stopBits != 1)
        return false;
    // Only the first letter counts, so "even" acts as "E"; an empty parity means none.
    char p = parity.empty() ? 'N' : parity[0];
    if (p >= 'a' && p <= 'z') p = char(p - 32);
    switch (p) {
        case 'N': break;
        case 'E': t.c_cflag |= PARENB; break;
        case 'O': t.c_cflag |= PARENB | PARODD; break;
        // With CMSPAR the parity bit is constant: PARODD makes it mark, its absence space.
        case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 'S': t.c_cflag |= PARENB | CMSPAR; break;
        default: return false;
    }
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Both zero lets a read return at once with whatever has arrived.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ::cfsetispeed(&t, sp) == 0 && ::cfsetospeed(&t, sp) == 0;
}

bool COM_INIT(int port, long speed, std::string_view parity, int dataBits, int stopBits) {
    std::lock_guard lock(gMu);
    int fd = fdOf(port);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) return false;
    // The settings are built in the copy t, so a refused one leaves the line as it was.
    if (!comLineSettings(t, speed, parity, dataBits, stopBits)) return false;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

bool COM_FLUSH(int port) {
    std::lock_guard lock(gMu);
    int fd = fdOf(port);
    return fd >= 0 && ::tcflush(fd, TCIFLUSH) == 0;
}

long COM_SEND(int port, std::string_view text) {
    std::lock_guard lock(gMu);
    int fd = fdOf(port);
    // Nothing was sent, so the whole length is reported as unsent.
    if (fd < 0) return long(text.size());
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The output buffer is full: wait up to 5 seconds for room. Each wait starts afresh, so a
        // slow but moving line can take longer in all; gMu stays held meanwhile.
        if (n < 0 && errno == EAGAIN) {
            pollfd pf{fd, POLLOUT, 0};
            if (::poll(&pf, 1, 5000) > 0) continue;  // else the line does not move: give up
        }
        break;
    }
    return long(text.size() - done);
}

bool COM_CLOSE(int port) {
    std::lock_guard lock(gMu);
    int fd = fdOf(port);
    if (fd < 0) return false;
    // Forgotten before the close, so the port counts as closed even when close reports an error.
    gOpen.erase(port);
    return ::close(fd) == 0;
}

bool TRINIT(int port, long openArg, long speed, std::string_view parity) {
    if (!COM_OPEN(port, openArg)) return false;
    // The result is dropped: true from TRINIT says the port is open, not that the speed or parity
    // was accepted.
    COM_INIT(port, speed, parity, 8, 1);
    return true;
}

void TRSEND(int port, std::string_view text) {
    COM_FLUSH(port);
    COM_SEND(port, text);
}

bool TRRESET(int port) {
    COM_FLUSH(port);
    return COM_CLOSE(port);
}

}  // namespace pyx
