#pragma once
// The exporter's HTTP side, on prometheus-cpp's exposer (and the civetweb
// server in it): /metrics from the exposer itself, /probe, /-/reload and
// the landing page from the service.

#include <memory>
#include <string>
#include <vector>

#include "orna_exporter/exporter_service.h"

namespace prometheus {
class Exposer;
}

namespace orna::exporter {

class HttpFront {
 public:
  // Listens on `address` (":9734", "127.0.0.1:9734"; port 0 picks a free
  // one). Throws std::runtime_error with the reason when it cannot.
  HttpFront(ExporterService& service, const std::string& address);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  std::vector<int> Ports() const;

 private:
  class Collector;
  ExporterService& service_;
  std::shared_ptr<Collector> collector_;
  std::unique_ptr<prometheus::Exposer> exposer_;
  std::vector<int> ports_;
};

// ":9734" -> "9734": civetweb's spelling of every address.
std::string CivetListeningPort(const std::string& address);

}  // namespace orna::exporter
