#include "platform/posix_serial_device.h"

#include "platform/port_holder.h"

// termios2 and BOTHER come from the kernel's own header, which clashes with
// the C library's <termios.h>: this file uses only the kernel's definitions
// and must not include <termios.h>, directly or through another header.
#include <asm/termbits.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/device_holders.h"

namespace vex {

namespace {

// Like errno: one per thread, so the watcher thread
// and the GUI thread never read each other's codes.
thread_local int tLastError = 0;
// What the last open on this thread could not check; empty when it checked all.
thread_local std::string tOpenNote;

bool Fail(int code) {
    tLastError = code;
    return false;
}

// The same for the calls that answer with a count.
int64_t FailCount(int code) {
    tLastError = code;
    return -1;
}

bool GetTermios(int h, termios2& tio) { return ::ioctl(h, TCGETS2, &tio) == 0 || Fail(errno); }
bool SetTermios(int h, const termios2& tio) { return ::ioctl(h, TCSETS2, &tio) == 0 || Fail(errno); }

// Polls the handle once; 0 = no wait. Returns the events, or -1 with the
// error set. EINTR is retried: a signal is not a failure of the line.
int PollOnce(int h, short events, int timeoutMs) {
    pollfd p{h, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0) return r == 0 ? 0 : p.revents;
        if (errno != EINTR) {
            tLastError = errno;
            return -1;
        }
    }
}

// A line that has hung up keeps polling readable; report it as the I/O
// error a read of it would give, so the caller closes the port.
bool HungUp(int revents) { return revents & (POLLHUP | POLLERR | POLLNVAL); }
int HangUpCode(int revents) { return (revents & POLLNVAL) ? EBADF : EIO; }

// The rates that have a speed constant of their own: set that way, tools
// that read the speed the old way (cfgetospeed, stty) see it too.
tcflag_t SpeedCode(uint32_t baud) {
    struct Row {
        uint32_t baud;
        tcflag_t code;
    };
    static constexpr Row kCodes[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Row& r : kCodes)
        if (r.baud == baud) return r.code;
    return BOTHER;
}

}  // namespace

TermiosLineFlags LineFlags(const LineSettings& settings) {
    TermiosLineFlags f;
    switch (settings.ByteSize) {
        case 5: f.cflag |= CS5; break;
        case 6: f.cflag |= CS6; break;
        case 7: f.cflag |= CS7; break;
        default: f.cflag |= CS8; break;
    }
    switch (settings.Parity) {
        case 'o': f.cflag |= PARENB | PARODD; break;
        case 'e': f.cflag |= PARENB; break;
        case 'm': f.cflag |= PARENB | CMSPAR | PARODD; break;
        case 's': f.cflag |= PARENB | CMSPAR; break;
        default: break;
    }
    if (settings.StopBits >= 2) f.cflag |= CSTOPB;
    if (settings.CtsFlow) f.cflag |= CRTSCTS;
    // The driver stops at the board's XOFF, sends its own when its input
    // fills, and hands neither byte to the reader.
    if (settings.XonXoff) f.iflag |= IXON | IXOFF;
    return f;
}

namespace {

// A program holding the port without a lock (screen, cat, minicom -o) is
// found before the device is touched: opening a serial port raises DTR,
// which resets many boards under their holder's feet.
bool HeldWithoutOurOpen(const std::string& path) {
    DeviceNode node;
    return ReadDeviceNode(path, node) && IsTerminalLine(node.device) &&
           !ScanDeviceHolders(node, ::getpid()).holders.empty();
}

}  // namespace

SerialDevice::Handle PosixSerialDevice::Open(const std::string& path) {
    tOpenNote.clear();
    if (path.find('\0') != std::string::npos) {
        Fail(ENOENT);
        return kInvalidHandle;
    }
    if (HeldWithoutOurOpen(path)) {
        Fail(EBUSY);
        return kInvalidHandle;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Fail(errno);
        return kInvalidHandle;
    }
    if (openedHook_) openedHook_();
    auto refuse = [fd](int code) {
        ::close(fd);
        tLastError = code;
        return kInvalidHandle;
    };
    termios2 tio;
    if (::ioctl(fd, TCGETS2, &tio) != 0) return refuse(errno == EINVAL ? ENOTTY : errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) return refuse(errno);
    // TIOCEXCL does not stop a privileged opener, so look at it ourselves.
    // The flag outlives a holder killed before it could clear it (a
    // pseudo-terminal keeps it while its far end stays open): it stands for
    // a holder only while another process has the device open. A live lock
    // is looked at below.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        if (!DeviceHolders(st.st_rdev, ::getpid()).empty()) return refuse(EBUSY);
        ::ioctl(fd, TIOCNXCL);
    }
    // flock is what tio, picocom and a second copy of us check; the lock
    // file is what minicom and the UUCP tools check.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(errno == EWOULDBLOCK ? EBUSY : errno);
    UucpLock lock;
    if (lock.Take(lockDirectory_, PortLockNames(path), ::getpid(), st.st_rdev) == UucpLock::Result::InUse)
        return refuse(EBUSY);
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse(errno);
    // Every lock is ours now, so a newcomer meets it; one that opened the
    // device between the look above and here is found again, and the port
    // given up (the lock goes with it) rather than shared.
    DeviceNode node;
    if (!ReadDeviceNode(fd, node)) return refuse(ENOTTY);
    const DeviceHolderScan after = ScanDeviceHolders(node, ::getpid());
    if (!after.holders.empty()) return refuse(EBUSY);
    tOpenNote = UncheckedText(after);
    DeviceHoldersWatch watch;
    watch.Start(path, node, ::getpid());
    {
        std::lock_guard<std::mutex> guard(openMutex_);
        open_[fd] = std::move(lock);
        watches_[fd] = std::move(watch);
    }
    return fd;
}

bool PosixSerialDevice::CheckOpen(Handle fd) { return ::fcntl(fd, F_GETFL) != -1 || Fail(errno); }

bool PosixSerialDevice::GetLineSettings(Handle fd, LineSettings& settings) {
    termios2 tio;
    if (!GetTermios(fd, tio)) return false;
    settings.BaudRate = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
        case CS5: settings.ByteSize = 5; break;
        case CS6: settings.ByteSize = 6; break;
        case CS7: settings.ByteSize = 7; break;
        default: settings.ByteSize = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        settings.Parity = 'n';
    else if (tio.c_cflag & CMSPAR)
        settings.Parity = (tio.c_cflag & PARODD) ? 'm' : 's';
    else
        settings.Parity = (tio.c_cflag & PARODD) ? 'o' : 'e';
    settings.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    settings.CtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    settings.XonXoff = (tio.c_iflag & IXON) != 0;
    return true;
}

bool PosixSerialDevice::Configure(Handle fd, const LineSettings& settings) {
    termios2 tio;
    if (!GetTermios(fd, tio)) return false;
    // Raw bytes both ways: no translation, no echo, no signals, and only the
    // flow control asked for. A received break is a line condition, not a
    // byte: it is ignored rather than read as NUL.
    tio.c_iflag |= IGNBRK;
    tio.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                                          IMAXBEL | IUCLC | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN);
    tio.c_cflag &=
        ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    const TermiosLineFlags line = LineFlags(settings);
    tio.c_cflag |= line.cflag;
    tio.c_iflag |= line.iflag;
    if (settings.XonXoff) {
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
    }
    // CLOCAL: carrier and the other modem lines neither block nor hang us up.
    tio.c_cflag |= CREAD | CLOCAL | SpeedCode(settings.BaudRate);
    // Input speed bits left at zero: the input runs at the output's rate.
    tio.c_ispeed = settings.BaudRate;
    tio.c_ospeed = settings.BaudRate;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (!SetTermios(fd, tio)) return false;
    // Drivers that cannot do a rate fall back to another without saying so;
    // a rate off by more than a UART tolerates counts as refused.
    termios2 now;
    if (!GetTermios(fd, now)) return false;
    int64_t diff = static_cast<int64_t>(now.c_ospeed) - static_cast<int64_t>(settings.BaudRate);
    if (diff < 0) diff = -diff;
    if (diff * 100 > static_cast<int64_t>(settings.BaudRate) * 3) return Fail(EINVAL);
    // A driver that silently changes a framing or a handshake it cannot do
    // has refused it: mark parity or 5 data bits on some adapters, and any
    // framing but 8 data bits without parity on a pseudo-terminal.
    const tcflag_t asked = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    if ((now.c_cflag & asked) != (tio.c_cflag & asked) ||
        (now.c_iflag & (IXON | IXOFF)) != (tio.c_iflag & (IXON | IXOFF)))
        return Fail(EOPNOTSUPP);
    return true;
}

bool PosixSerialDevice::SetNonBlocking(Handle fd) {
    termios2 tio;
    if (!GetTermios(fd, tio)) return false;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (!SetTermios(fd, tio)) return false;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1) return Fail(errno);
    if (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) return Fail(errno);
    return true;
}

int64_t PosixSerialDevice::QueuedBytes(Handle fd) {
    int revents = PollOnce(fd, POLLIN, 0);
    if (revents < 0) return -1;
    if (HungUp(revents)) return FailCount(HangUpCode(revents));
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) return FailCount(errno);
    return n > 0 ? n : 0;
}

int64_t PosixSerialDevice::Read(Handle fd, uint8_t* buf, uint32_t count) {
    ssize_t k;
    do k = ::read(fd, buf, count);
    while (k < 0 && errno == EINTR);
    if (k < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return FailCount(errno);
    }
    if (k == 0 && count > 0) {
        // Nothing where bytes were announced: either they were flushed
        // meanwhile, or the line is gone and reads as end of file.
        int revents = PollOnce(fd, POLLIN, 0);
        if (revents < 0) return -1;
        if (HungUp(revents)) return FailCount(HangUpCode(revents));
        return 0;
    }
    return k;
}

int64_t PosixSerialDevice::Write(Handle fd, const uint8_t* bytes, uint32_t count) {
    if (count == 0) {
        // Still asks the driver, so a dead line fails here as well.
        if (::write(fd, bytes, 0) < 0) return FailCount(errno);
        return 0;
    }
    uint32_t written = 0;
    while (written < count) {
        ssize_t k = ::write(fd, bytes + written, count - written);
        if (k > 0) {
            written += static_cast<uint32_t>(k);
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FailCount(errno);
        // The driver is full: the rest waits with the caller. A line that
        // has hung up can look full; it fails as a write to it would.
        int revents = PollOnce(fd, POLLOUT, 0);
        if (revents < 0) return -1;
        if (HungUp(revents)) return FailCount(HangUpCode(revents));
        break;
    }
    return written;
}

PosixSerialDevice::~PosixSerialDevice() {
    std::lock_guard<std::mutex> guard(openMutex_);
    for (auto& [h, lock] : open_) {
        ::ioctl(h, TIOCNXCL);
        ::close(h);
        lock.Release();
    }
    open_.clear();
    watches_.clear();
}

void PosixSerialDevice::Close(Handle fd) {
    if (fd < 0) return;
    // Out of the table before the close: once closed, the number may be
    // handed to the next port opened on another thread.
    UucpLock lock;
    {
        std::lock_guard<std::mutex> guard(openMutex_);
        if (auto it = open_.find(fd); it != open_.end()) {
            lock = std::move(it->second);
            open_.erase(it);
        }
        watches_.erase(fd);
    }
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    // The lock file goes last, so no tool finds the port unlocked while we
    // still hold it open.
    lock.Release();
}

int PosixSerialDevice::LastError() { return tLastError; }

std::string PosixSerialDevice::DescribeHolder(const std::string& path) {
    return DescribePortHolder(lockDirectory_, path);
}

std::string PosixSerialDevice::OpenNote() { return tOpenNote; }

std::string PosixSerialDevice::LateHolders(Handle fd, uint32_t nowMs) {
    std::vector<pid_t> fresh;
    {
        std::lock_guard<std::mutex> guard(openMutex_);
        const auto it = watches_.find(fd);
        if (it == watches_.end()) return {};
        fresh = it->second.NewHolders(nowMs);
    }
    return fresh.empty() ? std::string() : HoldersText(fresh);
}

std::string PosixSerialDevice::ErrorText(int code) {
    char buf[256];
    // The GNU form: returns a pointer to the text, not always into buf.
    const char* text = ::strerror_r(code, buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

bool PosixSerialDevice::SetBreak(Handle fd, bool on) {
    return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0 || Fail(errno);
}

bool PosixSerialDevice::SetControlLine(Handle fd, ControlLine line, bool raised) {
    const int bit = line == ControlLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    return ::ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &bit) == 0 || Fail(errno);
}

bool PosixSerialDevice::ModemStatus(Handle fd, ModemLines& lines) {
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0) return Fail(errno);
    lines.Cts = bits & TIOCM_CTS;
    lines.Dsr = bits & TIOCM_DSR;
    lines.Dcd = bits & TIOCM_CAR;
    lines.Ri = bits & TIOCM_RNG;
    return true;
}

}  // namespace vex
