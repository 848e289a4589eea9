#include "socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace plat {

namespace {

thread_local int t_lastError = 0;
std::mutex g_startLock;
int g_started = 0;

int Fail() {
    t_lastError = SockErrorFromErrno(errno);
    return -1;
}

uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// poll for one descriptor, repeating interrupted waits with the time that is left.
int WaitFor(int fd, short events, uint32_t timeoutMs) {
    uint64_t end = NowMs() + timeoutMs;
    for (;;) {
        uint64_t now = NowMs();
        int left = now >= end ? 0 : static_cast<int>(end - now);
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, left);
        if (rc > 0) {
            if (p.revents & POLLNVAL) {
                t_lastError = WSA_ENOTSOCK;
                return -1;
            }
            return 1;
        }
        if (rc == 0) return 0;
        if (errno != EINTR) return Fail();
    }
}

} // namespace

int SockErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case EINTR: return WSA_EINTR;
    case EACCES: return WSA_EACCES;
    case EFAULT: return WSA_EFAULT;
    case EINVAL: return WSA_EINVAL;
    case EMFILE:
    case ENFILE: return WSA_EMFILE;
    case EAGAIN: return WSA_EWOULDBLOCK;
    case EINPROGRESS:
    case EALREADY: return WSA_EINPROGRESS;
    case EBADF:
    case ENOTSOCK: return WSA_ENOTSOCK;
    case EDESTADDRREQ: return WSA_EDESTADDRREQ;
    case EMSGSIZE: return WSA_EMSGSIZE;
    case EPROTOTYPE: return WSA_EPROTOTYPE;
    case ENOPROTOOPT: return WSA_ENOPROTOOPT;
    case EOPNOTSUPP: return WSA_EOPNOTSUPP;
    case EAFNOSUPPORT: return WSA_EAFNOSUPPORT;
    case EADDRINUSE: return WSA_EADDRINUSE;
    case EADDRNOTAVAIL: return WSA_EADDRNOTAVAIL;
    case ENETDOWN: return WSA_ENETDOWN;
    case ENETUNREACH:
    case EHOSTUNREACH: return WSA_ENETUNREACH;
    case ENETRESET: return WSA_ENETRESET;
    case ECONNABORTED: return WSA_ECONNABORTED;
    case ECONNRESET: return WSA_ECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSA_ENOBUFS;
    case EISCONN: return WSA_EISCONN;
    case ENOTCONN: return WSA_ENOTCONN;
    case EPIPE:
    case ESHUTDOWN: return WSA_ESHUTDOWN;
    case ETIMEDOUT: return WSA_ETIMEDOUT;
    case ECONNREFUSED: return WSA_ECONNREFUSED;
    default: return 10000 + err;
    }
}

int SockLastError() { return t_lastError; }
void SockSetLastError(int code) { t_lastError = code; }

int SockStartup() {
    std::lock_guard<std::mutex> lock(g_startLock);
    if (g_started++ == 0) {
        // Sends carry MSG_NOSIGNAL; ignoring the signal as well covers any other write to a socket.
        std::signal(SIGPIPE, SIG_IGN);
    }
    return 0;
}

void SockCleanup() {
    std::lock_guard<std::mutex> lock(g_startLock);
    if (g_started > 0) --g_started;
}

Socket SockCreate() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Fail();
    // Packets are small and sent whole: no waiting for more bytes before a segment leaves.
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return s;
}

int SockBind(Socket s, uint16_t port) {
    int one = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) return Fail();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) return Fail();
    return 0;
}

int SockListen(Socket s, int backlog) { return ::listen(s, backlog) == 0 ? 0 : Fail(); }

Socket SockAccept(Socket s, uint8_t addr[4], uint16_t* port) {
    for (;;) {
        sockaddr_in sa{};
        socklen_t len = sizeof(sa);
        int c = ::accept4(s, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
        if (c >= 0) {
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            if (addr) std::memcpy(addr, &sa.sin_addr.s_addr, 4);
            if (port) *port = ntohs(sa.sin_port);
            return c;
        }
        if (errno != EINTR) return Fail();
    }
}

int SockConnect(Socket s, const uint8_t addr[4], uint16_t port, uint32_t timeoutMs) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    std::memcpy(&sa.sin_addr.s_addr, addr, 4);
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return Fail();
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && (err == EINPROGRESS || err == EINTR)) {
        int w = WaitFor(s, POLLOUT, timeoutMs);
        if (w <= 0) {
            ::fcntl(s, F_SETFL, flags);
            if (w == 0) t_lastError = WSA_ETIMEDOUT;
            return -1;
        }
        socklen_t len = sizeof(err);
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    ::fcntl(s, F_SETFL, flags);
    // A failure found by poll, by SO_ERROR or by connect itself is translated into the last error
    // here, after the original flags are back.
    if (err != 0) {
        t_lastError = SockErrorFromErrno(err);
        return -1;
    }
    return 0;
}

// Returns the bytes the kernel took, which can be fewer than size. MSG_NOSIGNAL turns a send to a
// closed peer into an EPIPE error instead of a signal.
int SockSend(Socket s, const void* data, size_t size) {
    for (;;) {
        ssize_t n = ::send(s, data, size, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return Fail();
    }
}

// 0 means the peer closed the connection in order; interrupted waits are repeated.
int SockRecv(Socket s, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::recv(s, data, size, 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return Fail();
    }
}

// Never blocks: 0 means either that nothing is waiting or that the peer has closed, and the data
// stays queued for the next receive.
int SockPeek(Socket s, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::recv(s, data, size, MSG_PEEK | MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno != EINTR) return Fail();
    }
}

// Both return 1 when ready, 0 on timeout and -1 with the last error set.
int SockWaitReadable(Socket s, uint32_t timeoutMs) { return WaitFor(s, POLLIN, timeoutMs); }
int SockWaitWritable(Socket s, uint32_t timeoutMs) { return WaitFor(s, POLLOUT, timeoutMs); }

int SockShutdown(Socket s) { return ::shutdown(s, SHUT_RDWR) == 0 ? 0 : Fail(); }
int SockClose(Socket s) { return ::close(s) == 0 ? 0 : Fail(); }

// 0 when the socket has no local address. After binding port 0 this reads the port the kernel
// chose.
uint16_t SockLocalPort(Socket s) {
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

// Takes the first IPv4 address the lookup returns, in network byte order. Failure gives -1 without
// touching the last error, and the lookup may block.
int SockResolve(const char* host, uint8_t addr[4]) {
    if (!host || !addr) return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return -1;
    int rc = -1;
    for (addrinfo* p = res; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            std::memcpy(addr, &reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr, 4);
            rc = 0;
            break;
        }
    }
    ::freeaddrinfo(res);
    return rc;
}

struct WakeEvent {
    int fd;
};

// The eventfd starts at 0 and is non-blocking, so a read can never hang after poll has reported it
// readable. Returns nullptr when either the descriptor or the block cannot be had.
WakeEvent* WakeCreate() {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return nullptr;
    WakeEvent* ev = static_cast<WakeEvent*>(std::malloc(sizeof(WakeEvent)));
    if (!ev) {
        ::close(fd);
        return nullptr;
    }
    ev->fd = fd;
    return ev;
}

void WakeSignal(WakeEvent* ev) {
    if (!ev) return;
    uint64_t one = 1;
    // Each signal adds 1 to the eventfd counter, so signals given before anyone waits are not
    // lost.
    ssize_t n = ::write(ev->fd, &one, sizeof(one));
    (void)n;  // a full counter is still signalled
}

// One read takes the whole counter back to 0, so three signals before a wait wake it once. Returns
// 1 when woken, and 0 on timeout, on error, for nullptr, or when another waiter consumed the count
// first and the read fails.
int WakeWait(WakeEvent* ev, uint32_t timeoutMs) {
    if (!ev) return 0;
    if (WaitFor(ev->fd, POLLIN, timeoutMs) <= 0) return 0;
    uint64_t value = 0;
    ssize_t n = ::read(ev->fd, &value, sizeof(value));
    return n == sizeof(value) ? 1 : 0;
}

// Closes the descriptor and frees the block; nullptr is ignored.
void WakeClose(WakeEvent* ev) {
    if (!ev) return;
    ::close(ev->fd);
    std::free(ev);
}

} // namespace plat
