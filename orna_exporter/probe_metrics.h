#pragma once
// The metrics of one probe, as /probe answers them.

#include <string>

#include "orna_exporter/exporter_line.h"
#include "orna_exporter/metric_families.h"

namespace orna::exporter {

// `labels` (a unit's cabinet, site) go on every sample. The port metrics
// cover the ports the model has, and no more.
std::string ProbeMetricsText(const LineProbe& probe, double durationSeconds, const Labels& labels);

}  // namespace orna::exporter
