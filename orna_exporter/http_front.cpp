/*
 * Answers the exporter's HTTP requests from civetweb's begin_request callback, which runs ahead of
 * the prometheus-cpp exposer. BeginRequest handles the paths itself and returns 0 for /metrics,
 * which leaves that one to the exposer; the exposer then pulls the service's own metrics through
 * Collector. The callback gets only a connection, so the service is looked up by listening port in
 * a map shared under a mutex. The HttpFront constructor fills that map once the server listens,
 * and the destructor empties it before the server stops.
 */
#include "orna_exporter/http_front.h"

#include <CivetServer.h>
#include <civetweb.h>
#include <prometheus/collectable.h>
#include <prometheus/exposer.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace orna::exporter {
namespace {

constexpr const char* kScrapeTimeoutHeader = "X-Prometheus-Scrape-Timeout-Seconds";
// Prometheus scrapes every target at once; a probe waits on its line, not
// for a thread.
constexpr const char* kServerThreads = "64";
// Counts the terminating zero, so the longest value that fits has 255 characters.
constexpr std::size_t kMaxParameterLength = 256;

// civetweb calls back without a pointer of ours: the service behind each
// listening port is found here.
std::mutex gFrontsMutex;
std::map<int, ExporterService*> gFronts;

// Null while the server already listens but the constructor has not yet entered its ports. The
// pointer is used after the lock is released, so the service must outlive its HttpFront.
ExporterService* ServiceFor(const mg_request_info& request) {
  std::lock_guard lock(gFrontsMutex);
  const auto it = gFronts.find(request.server_port);
  return it == gFronts.end() ? nullptr : it->second;
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

int Send(mg_connection* conn, const HttpReply& reply) {
  mg_printf(conn,
            "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
            reply.status, StatusText(reply.status), reply.contentType.c_str(), reply.body.size());
  // Sent by length, so percent signs or zero bytes in the body go out unchanged.
  mg_write(conn, reply.body.data(), reply.body.size());
  // civetweb takes any non-zero result of begin_request as a request already answered.
  return reply.status;
}

HttpReply Text(int status, const std::string& body) {
  return {status, "text/plain; charset=utf-8", body + "\n"};
}

std::optional<std::string> QueryValue(const mg_request_info& request, const char* name) {
  if (request.query_string == nullptr) return std::nullopt;
  char value[kMaxParameterLength];
  const int length = mg_get_var(request.query_string, std::strlen(request.query_string), name,
                                value, sizeof value);
  // civetweb gives -1 for a missing parameter and another negative number for one that does not
  // fit. A target of 300 characters thus becomes an empty value, not an absent one.
  if (length < 0) return length == -1 ? std::nullopt : std::optional<std::string>("");
  return std::string(value, static_cast<std::size_t>(length));
}

int BeginRequest(mg_connection* conn) {
  const mg_request_info* request = mg_get_request_info(conn);
  if (request == nullptr || request->local_uri == nullptr) return 0;
  const std::string path = request->local_uri;
  // Comes before the service lookup, so /metrics never gets the 503 below.
  if (path == "/metrics") return 0;  // the exposer's own
  ExporterService* service = ServiceFor(*request);
  if (service == nullptr) return Send(conn, Text(503, "starting up"));
  const std::string method = request->request_method ? request->request_method : "";
  if (path == "/probe") {
    if (method != "GET") return Send(conn, Text(405, "use GET /probe?target=LINE&unit=N"));
    const char* timeout = mg_get_header(conn, kScrapeTimeoutHeader);
    return Send(conn, service->Probe(QueryValue(*request, "target"), QueryValue(*request, "unit"),
                                     timeout ? std::optional<std::string>(timeout) : std::nullopt));
  }
  if (path == "/-/reload") {
    // A reload changes state, so a plain GET gets 405 and reloads nothing.
    if (method != "POST" && method != "PUT") {
      return Send(conn, Text(405, "use POST /-/reload to reload the configuration"));
    }
    std::string error;
    if (!service->Reload(error)) {
      service->Log("error", "reload refused, the running configuration stays: " + error);
      return Send(conn, Text(500, "reload refused, the running configuration stays: " + error));
    }
    service->Log("info", "configuration reloaded");
    return Send(conn, Text(200, "configuration reloaded"));
  }
  if (path == "/") return Send(conn, service->LandingPage());
  return Send(conn, Text(404, "not found; see / for what is here"));
}

}  // namespace

class HttpFront::Collector final : public prometheus::Collectable {
 public:
  explicit Collector(ExporterService& service) : service_(service) {}
  std::vector<prometheus::MetricFamily> Collect() const override {
    // The families are copied into the result before the temporary that owns them dies at the end
    // of this statement.
    return service_.OwnMetrics().Families();
  }

 private:
  ExporterService& service_;
};

std::string CivetListeningPort(const std::string& address) {
  if (!address.empty() && address.front() == ':') return address.substr(1);
  return address;
}

HttpFront::HttpFront(ExporterService& service, const std::string& address)
    : service_(service), collector_(std::make_shared<Collector>(service)) {
  // The exposer is given a pointer to this, so it is static and outlives the constructor.
  static const CivetCallbacks callbacks = [] {
    CivetCallbacks c{};
    c.begin_request = BeginRequest;
    return c;
  }();
  try {
    exposer_ = std::make_unique<prometheus::Exposer>(
        std::vector<std::string>{"listening_ports", CivetListeningPort(address), "num_threads",
                                 kServerThreads},
        &callbacks);
  } catch (const std::exception& failure) {
    throw std::runtime_error("cannot listen on " + address + ": " + failure.what() +
                             " (is the port in use? choose another with --web.listen-address)");
  }
  // The exposer holds only a weak pointer; collector_ keeps the collector alive.
  exposer_->RegisterCollectable(collector_);
  // With port 0 the real port is known only now that the server listens, so the map cannot be
  // filled earlier.
  ports_ = exposer_->GetListeningPorts();
  std::lock_guard lock(gFrontsMutex);
  for (int port : ports_) gFronts[port] = &service_;
}

HttpFront::~HttpFront() {
  {
    std::lock_guard lock(gFrontsMutex);
    for (int port : ports_) gFronts.erase(port);
  }
  // Stopped outside the lock: a server thread may be waiting for that mutex in ServiceFor, and
  // stopping waits for the threads.
  exposer_.reset();
}

std::vector<int> HttpFront::Ports() const { return ports_; }

}  // namespace orna::exporter
