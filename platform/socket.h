#pragma once
// Sockets of the platform layer: blocking IPv4 stream sockets in the shape of the Winsock 1.1
// calls the network transport uses, over BSD sockets. Failures leave a WSA error code that
// SockLastError returns (per thread, like WSAGetLastError).
//
// Readiness waits use poll, so descriptors of any number work. Sends never raise SIGPIPE: a peer
// that closed gives an error instead. A wake event lets a thread block until another has work for
// it (a socket layer of its own would have its select wait on it; here it is an eventfd).
#include <cstddef>
#include <cstdint>

namespace plat {

using Socket = int;
constexpr Socket INVALID_SOCK = -1;

// The WSA error codes the transport's error table knows.
enum : int {
    WSA_EINTR = 10004,
    WSA_EACCES = 10013,
    WSA_EFAULT = 10014,
    WSA_EINVAL = 10022,
    WSA_EMFILE = 10024,
    WSA_EWOULDBLOCK = 10035,
    WSA_EINPROGRESS = 10036,
    WSA_ENOTSOCK = 10038,
    WSA_EDESTADDRREQ = 10039,
    WSA_EMSGSIZE = 10040,
    WSA_EPROTOTYPE = 10041,
    WSA_ENOPROTOOPT = 10042,
    WSA_EOPNOTSUPP = 10045,
    WSA_EAFNOSUPPORT = 10047,
    WSA_EADDRINUSE = 10048,
    WSA_EADDRNOTAVAIL = 10049,
    WSA_ENETDOWN = 10050,
    WSA_ENETUNREACH = 10051,
    WSA_ENETRESET = 10052,
    WSA_ECONNABORTED = 10053,
    WSA_ECONNRESET = 10054,
    WSA_ENOBUFS = 10055,
    WSA_EISCONN = 10056,
    WSA_ENOTCONN = 10057,
    WSA_ESHUTDOWN = 10058,
    WSA_ETIMEDOUT = 10060,
    WSA_ECONNREFUSED = 10061,
    WSA_NOTINITIALISED = 10093,
};

// The WSA code for an errno value (0 for 0; an errno without a WSA twin gives 10000 + errno, which
// no table row carries).
int SockErrorFromErrno(int err);
// The calling thread's last socket error; SockSetLastError replaces it.
int SockLastError();
void SockSetLastError(int code);

// Start and end of the socket service (counted; a start also makes sure SIGPIPE cannot end the
// process). 0, or -1.
int SockStartup();
void SockCleanup();

// A blocking IPv4 stream socket, or INVALID_SOCK.
Socket SockCreate();
// Binds to any local address on the port (SO_REUSEADDR set first, so a restarted server gets its
// port back at once); 0 or -1.
int SockBind(Socket s, uint16_t port);
int SockListen(Socket s, int backlog);
// The accepted socket with the peer's address (a.b.c.d in addr[0..3]) and port, or INVALID_SOCK.
Socket SockAccept(Socket s, uint8_t addr[4], uint16_t* port);
// Connects to a.b.c.d:port within timeoutMs (a non-blocking connect, a wait, then blocking again).
// 0, or -1 with the error (WSA_ETIMEDOUT when the time ran out).
int SockConnect(Socket s, const uint8_t addr[4], uint16_t port, uint32_t timeoutMs);
// Bytes sent or received, 0 when the peer closed (receive), -1 on an error. Interrupted calls are
// repeated.
int SockSend(Socket s, const void* data, size_t size);
int SockRecv(Socket s, void* data, size_t size);
// Copies up to size bytes of what waits to be read without taking them and without waiting: the
// count (0 when nothing waits), or -1 on an error.
int SockPeek(Socket s, void* data, size_t size);
// Waits until the socket is readable (or writable); 1 ready, 0 time-out, -1 error.
int SockWaitReadable(Socket s, uint32_t timeoutMs);
int SockWaitWritable(Socket s, uint32_t timeoutMs);
// Shuts both directions down (a thread blocked in a receive on the socket returns); 0 or -1.
int SockShutdown(Socket s);
int SockClose(Socket s);
// The local port the socket is bound to, 0 when unknown (a socket bound to port 0 got one).
uint16_t SockLocalPort(Socket s);
// The first IPv4 address of a host name or dotted address; 0, or -1 when it has none.
int SockResolve(const char* host, uint8_t addr[4]);

// Wake event: Signal makes the next (or the current) Wait return at once; signals do not count
// up beyond one. Null on failure.
struct WakeEvent;
WakeEvent* WakeCreate();
void WakeSignal(WakeEvent* ev);
// 1 when signalled (the signal is consumed), 0 after timeoutMs of real time.
int WakeWait(WakeEvent* ev, uint32_t timeoutMs);
void WakeClose(WakeEvent* ev);

} // namespace plat
