/*
 * Turns the text of a listen option into a socket address, and a socket address back into a URL.
 * Parsing splits the text at its last colon, checks the port with ParseQueryNumber and leaves the
 * host to inet_pton, so only numeric addresses pass. AddressUrl takes the port on its own, because
 * a parsed port of 0 merely asks for a free one.
 */
#include "kestrel/serve/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "kestrel/serve/request_query.h"

namespace nodlog::kestrel::serve {

bool ParseListenAddress(const std::string& text, sockaddr_storage& address, std::string& error) {
  address = {};
  // The last colon, as an IPv6 address holds colons itself: "[::1]:8437" splits into "[::1]" and
  // "8437".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = "must be ADDRESS:PORT, such as " + kDefaultListen;
    return false;
  }
  std::string host = text.substr(0, colon);
  const auto port = ParseQueryNumber(text.substr(colon + 1), 0, 65535);
  // ParseQueryNumber accepts up to 7 digits, so the length test is what turns away a padded port
  // such as "0008437".
  if (!port || text.size() - colon - 1 > 5) {
    error = "the port must be a number from 0 to 65535";
    return false;
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(static_cast<uint16_t>(*port));
      return true;
    }
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(static_cast<uint16_t>(*port));
      return true;
    }
  }
  error = "\"" + host + "\" is no IPv4 address nor an IPv6 one in brackets";
  return false;
}

std::string AddressUrl(const sockaddr_storage& address, int port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text,
              sizeof text);
    return "http://[" + std::string(text) + "]:" + std::to_string(port) + "/";
  }
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof text);
  return "http://" + std::string(text) + ":" + std::to_string(port) + "/";
}

}  // namespace nodlog::kestrel::serve
