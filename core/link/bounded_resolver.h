#pragma once
// Host name resolution within a deadline. getaddrinfo cannot be stopped
// once started, so it runs on a thread of its own; a caller whose deadline
// passes goes on without it, and the thread frees a late result itself.

#include <netdb.h>

#include <functional>
#include <memory>
#include <string>

namespace orna {

struct AddrInfoFree {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

// getaddrinfo's shape; the list it hands back is freed with freeaddrinfo.
using ResolveFunction = std::function<int(const char* host, const char* service,
                                          const addrinfo* hints, addrinfo** out)>;

struct Resolved {
  AddrInfoList list;
  int code = 0;           // getaddrinfo's code; 0 with a list
  bool timedOut = false;  // the deadline passed first
};

// Resolves `host` within `timeoutMs` with `resolve` (getaddrinfo when empty).
Resolved ResolveWithin(const std::string& host, const std::string& service, const addrinfo& hints,
                       int timeoutMs, const ResolveFunction& resolve = {});

}  // namespace orna
