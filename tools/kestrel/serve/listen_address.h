#ifndef NODLOG_TOOLS_KESTREL_SERVE_LISTEN_ADDRESS_H_
#define NODLOG_TOOLS_KESTREL_SERVE_LISTEN_ADDRESS_H_

#include <sys/socket.h>

#include <string>

namespace nodlog::kestrel::serve {

// The port `kestrel serve` listens on unless told.
inline constexpr int kDefaultPort = 8437;
// Where it listens unless told: loopback alone.
inline const std::string kDefaultListen = "127.0.0.1:" + std::to_string(kDefaultPort);

// "ADDRESS:PORT": an IPv4 address, or an IPv6 one in brackets ("[::1]:8437"), and a port
// from 0 (any free one) to 65535. False with `error` otherwise; no name is looked up.
bool ParseListenAddress(const std::string& text, sockaddr_storage& address, std::string& error);

// The address as a URL's start: "http://127.0.0.1:8437/".
std::string AddressUrl(const sockaddr_storage& address, int port);

}  // namespace nodlog::kestrel::serve

#endif  // NODLOG_TOOLS_KESTREL_SERVE_LISTEN_ADDRESS_H_
