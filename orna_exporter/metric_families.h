#pragma once
// Metric families built by hand for one response, and their text form.

#include <string>
#include <utility>
#include <vector>

#include <prometheus/metric_family.h>

namespace orna::exporter {

using Labels = std::vector<std::pair<std::string, std::string>>;

class MetricFamilies {
 public:
  // Starts a family; the samples added next belong to it.
  MetricFamilies& Gauge(const std::string& name, const std::string& help);
  MetricFamilies& Counter(const std::string& name, const std::string& help);
  // A sample of the family begun last, with `common` labels after `labels`.
  MetricFamilies& Sample(double value, const Labels& labels = {});
  // Labels every later sample carries after its own (a unit's cabinet, site).
  void SetCommonLabels(Labels common) { common_ = std::move(common); }

  // The text exposition format; families with no sample are left out.
  std::string Text() const;
  const std::vector<prometheus::MetricFamily>& Families() const { return families_; }

 private:
  std::vector<prometheus::MetricFamily> families_;
  Labels common_;
};

}  // namespace orna::exporter
