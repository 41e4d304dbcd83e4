/*
 * Gathers metric families in the order they are begun and writes them with prometheus-cpp's text
 * serializer. Gauge or Counter begins a family and Sample adds to the last one, so the order of
 * calls decides where a value lands.
 */
#include "orna_exporter/metric_families.h"

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <sstream>

namespace orna::exporter {

MetricFamilies& MetricFamilies::Gauge(const std::string& name, const std::string& help) {
  families_.push_back({name, help, prometheus::MetricType::Gauge, {}});
  return *this;
}

MetricFamilies& MetricFamilies::Counter(const std::string& name, const std::string& help) {
  families_.push_back({name, help, prometheus::MetricType::Counter, {}});
  return *this;
}

MetricFamilies& MetricFamilies::Sample(double value, const Labels& labels) {
  // Gauge or Counter must have been called first: back() on an empty vector is undefined.
  prometheus::MetricFamily& family = families_.back();
  prometheus::ClientMetric metric;
  for (const auto& [name, text] : labels) metric.label.push_back({name, text});
  for (const auto& [name, text] : common_) metric.label.push_back({name, text});
  if (family.type == prometheus::MetricType::Counter) {
    metric.counter.value = value;
  } else {
    metric.gauge.value = value;
  }
  family.metric.push_back(std::move(metric));
  return *this;
}

std::string MetricFamilies::Text() const {
  std::vector<prometheus::MetricFamily> sampled;
  // The serializer would write help and type lines even for an empty family, such as the port
  // speed when no port has a link.
  std::copy_if(families_.begin(), families_.end(), std::back_inserter(sampled),
               [](const prometheus::MetricFamily& family) { return !family.metric.empty(); });
  std::ostringstream out;
  prometheus::TextSerializer().Serialize(out, sampled);
  return out.str();
}

}  // namespace orna::exporter
