// Ports: where a finished job goes. The spooler hands a job's stored bytes to the printer's
// port once the document ends; the port name says how:
//   NUL:                  nothing is sent
//   IP_host, IP_host:n    raw TCP to the host (port 9100 unless n is given), as office
//                         printers take a job
//   C:\...                a file of the machine, replaced per job
//   LPT1:, COM2:, ...     a device: a file <name>.prn in the spooler's PORTS folder
// The port name comes from the printer record, which only an administrator sets. A host name
// is handed to the resolver and nothing else (never to a command or a path); a device name
// becomes a file name only when it holds no separator and no "..", so it stays inside PORTS.
// Every network wait is bounded by machine.ini PortTimeout (milliseconds).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/src/spool_internal.h"

namespace vxp {
namespace {

constexpr long kDefaultPortTimeoutMs = 30000;
constexpr long kMaxPortTimeoutMs = 600000;
constexpr unsigned kRawPort = 9100;
constexpr size_t kMaxDeviceName = 64;
constexpr char16_t kPortsFolder[] = u"C:\\WINDOWS\\system32\\spool\\PORTS\\";

using Clock = std::chrono::steady_clock;

long PortTimeoutMs() {
  long ms = MachineGetInt("PortTimeout", kDefaultPortTimeoutMs);
  if (ms <= 0) return kDefaultPortTimeoutMs;
  return ms > kMaxPortTimeoutMs ? kMaxPortTimeoutMs : ms;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && WEqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Reads the whole stored job in pieces and hands each to put; put returns an error or
// ERROR_SUCCESS. ERROR_READ_FAULT when the store cannot be read.
template <class Put>
DWORD ForEachPiece(int in, Put&& put) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_READ_FAULT;
    if (n == 0) return ERROR_SUCCESS;
    DWORD err = put(buf, static_cast<size_t>(n));
    if (err != ERROR_SUCCESS) return err;
  }
}

DWORD WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return ERROR_SUCCESS;
}

DWORD OpenErrorCode(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
  }
}

// A new file at the Linux path, written beside it and renamed over it, so a reader never
// sees half a job.
DWORD DeliverToFile(const std::string& target, int in, unsigned long long& sent) {
  WriteNote note;
  std::string tmp = target + ".part";
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) return OpenErrorCode(errno);
  Fd guard(out);
  DWORD err = ForEachPiece(in, [&](const char* p, size_t n) {
    DWORD e = WriteAll(out, p, n);
    if (e == ERROR_SUCCESS) sent += n;
    return e;
  });
  if (err == ERROR_SUCCESS && ::fsync(out) != 0) err = ERROR_WRITE_FAULT;
  if (err == ERROR_SUCCESS && ::rename(tmp.c_str(), target.c_str()) != 0)
    err = OpenErrorCode(errno);
  if (err != ERROR_SUCCESS) ::unlink(tmp.c_str());
  return err;
}

DWORD SocketErrorCode(int e) {
  switch (e) {
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN: return ERROR_HOST_UNREACHABLE;
    case ENETUNREACH:
    case ENETDOWN: return ERROR_NETWORK_UNREACHABLE;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED: return ERROR_NETNAME_DELETED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Waits for the socket to be ready for events until the deadline; ERROR_SEM_TIMEOUT when it
// passes.
DWORD WaitSocket(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ERROR_SEM_TIMEOUT;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return ERROR_GEN_FAILURE;
    if (r > 0) return ERROR_SUCCESS;
  }
}

// A connected non-blocking socket to one address, within the deadline.
DWORD Connect(const addrinfo& a, Clock::time_point deadline, int& out) {
  int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return ERROR_GEN_FAILURE;
  Fd guard(fd);
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return SocketErrorCode(errno);
    DWORD err = WaitSocket(fd, POLLOUT, deadline);
    if (err != ERROR_SUCCESS) return err;
    int so = 0;
    socklen_t len = sizeof so;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so, &len) != 0) return ERROR_GEN_FAILURE;
    if (so != 0) return SocketErrorCode(so);
  }
  out = guard.fd;
  guard.fd = -1;
  return ERROR_SUCCESS;
}

// "host" or "host:port" after the IP_ prefix; an IPv6 address goes in brackets.
bool ParseHostPort(std::u16string_view spec, std::string& host, std::string& service) {
  std::string s = Utf16ToUtf8(spec);
  unsigned port = kRawPort;
  size_t colon = s.rfind(':');
  bool bracketed = !s.empty() && s.front() == '[';
  if (colon != std::string::npos && (!bracketed || colon > s.find(']'))) {
    std::string digits = s.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    port = static_cast<unsigned>(std::stoul(digits));
    if (port == 0 || port > 65535) return false;
    s.resize(colon);
  }
  if (bracketed) {
    if (s.size() < 3 || s.back() != ']') return false;
    s = s.substr(1, s.size() - 2);
  }
  if (s.empty() || s.size() > 253) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\') return false;
  host = s;
  service = std::to_string(port);
  return true;
}

DWORD DeliverToSocket(std::u16string_view spec, int in, unsigned long long& sent) {
  std::string host, service;
  if (!ParseHostPort(spec, host, service)) return ERROR_BAD_NET_NAME;
  auto deadline = Clock::now() + std::chrono::milliseconds(PortTimeoutMs());
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
    return ERROR_BAD_NET_NAME;
  int fd = -1;
  DWORD err = ERROR_BAD_NET_NAME;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) err = Connect(*a, deadline, fd);
  ::freeaddrinfo(found);
  if (fd < 0) return err;
  Fd guard(fd);
  // Each piece must make progress within the timeout; a peer that stops reading fails the job.
  err = ForEachPiece(in, [&](const char* p, size_t n) -> DWORD {
    auto piece_deadline = Clock::now() + std::chrono::milliseconds(PortTimeoutMs());
    while (n > 0) {
      ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        DWORD e = WaitSocket(fd, POLLOUT, piece_deadline);
        if (e != ERROR_SUCCESS) return e;
        continue;
      }
      if (w <= 0) return SocketErrorCode(errno);
      p += w;
      n -= static_cast<size_t>(w);
      sent += static_cast<unsigned long long>(w);
    }
    return ERROR_SUCCESS;
  });
  if (err == ERROR_SUCCESS && ::shutdown(fd, SHUT_WR) != 0) err = SocketErrorCode(errno);
  return err;
}

// A device name ("LPT1:", "COM2:", "FILE_A") as a file name inside PORTS; false when the name
// could leave the folder or is no plain name.
bool DevicePortFile(std::u16string_view port, std::u16string& win) {
  std::u16string_view name = port;
  if (!name.empty() && name.back() == u':') name.remove_suffix(1);
  if (name.empty() || name.size() > kMaxDeviceName) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : name)
    if (!IsAsciiAlnum(c) && c != u'_' && c != u'-' && c != u'.') return false;
  win = std::u16string(kPortsFolder) + std::u16string(name) + u".prn";
  return true;
}

std::string Describe(DWORD err) {
  switch (err) {
    case ERROR_CONNECTION_REFUSED: return "refused the connection";
    case ERROR_HOST_UNREACHABLE: return "host unreachable";
    case ERROR_NETWORK_UNREACHABLE: return "network unreachable";
    case ERROR_SEM_TIMEOUT: return "did not answer in time";
    case ERROR_NETNAME_DELETED: return "dropped the connection while sending";
    case ERROR_BAD_NET_NAME: return "host name not resolved";
    case ERROR_PATH_NOT_FOUND: return "folder not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_UNKNOWN_PORT: return "is no port this spooler knows";
    case ERROR_READ_FAULT: return "stored job unreadable";
    default: return "delivery failed";
  }
}

}  // namespace

SplDelivery SplDeliverJob(std::u16string_view port, const std::string& data_path) {
  SplDelivery d;
  std::string name = Utf16ToUtf8(port);
  unsigned long long sent = 0;
  if (WEqualNoCase(port, u"NUL:") || WEqualNoCase(port, u"NUL")) {
    d.text = "discarded (port " + name + ")";
    return d;
  }
  int in = ::open(data_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    d.error = ERROR_READ_FAULT;
  } else {
    Fd guard(in);
    bool has_drive = port.size() >= 3 && IsAsciiAlnum(port[0]) && port[1] == u':' &&
                     port[2] == u'\\';
    std::u16string device;
    if (StartsWithNoCase(port, u"IP_")) {
      d.error = DeliverToSocket(port.substr(3), in, sent);
    } else if (has_drive || DevicePortFile(port, device)) {
      std::string target;
      if (!has_drive) {
        std::string folder;
        if (PathMap(kPortsFolder, folder) == ERROR_SUCCESS) SplMakeDirs(folder);
      }
      d.error = PathMap(has_drive ? port : std::u16string_view(device), target);
      if (d.error == ERROR_SUCCESS) d.error = DeliverToFile(target, in, sent);
    } else {
      d.error = ERROR_UNKNOWN_PORT;
    }
  }
  if (d.error == ERROR_SUCCESS)
    d.text = "sent to " + name + ", " + std::to_string(sent) + " bytes";
  else
    d.text = "port " + name + " " + Describe(d.error) + " (error " + std::to_string(d.error) +
             "); the job is kept";
  return d;
}

}  // namespace vxp
