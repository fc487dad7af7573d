// The result of a check for the Prometheus node exporter's textfile collector, in the text
// exposition format, and the file that carries it, replaced whole.
#pragma once

#include <optional>
#include <string>

#include "check_render.h"

namespace zeltoc_cli {

// When the check ran: how long it took and when it ended, in seconds since the epoch.
struct CheckTiming {
    double seconds = 0;
    double endedAt = 0;
};

// A label value as the exposition format writes it between its quotes: backslash, double
// quote and line feed escaped, and bytes that are not UTF-8 replaced by U+FFFD.
std::string MetricLabelValue(const std::string& text);

// The metrics of a check of installDir (the directory as its label shows it): the result
// as one series a possible result, the findings per kind looked for, the level, entries,
// files and checksums, duration and time. report null: no check could run (DIR is no
// installation, or its inventory cannot be loaded), which the result "not-run" tells.
std::string CheckMetricsText(const std::string& installDir, const CheckReport* report,
                             const CheckTiming& timing, int level);

// The installation directory as the metrics name it: absolute, '\' read as '/', without
// "." or ".." components or a trailing separator. Links are not resolved: the label stays
// the path the administrator wrote.
std::string MetricsInstallDir(const std::string& dir);

// Writes text to path, replacing the file atomically; the message to tell when it cannot.
std::optional<std::string> WriteMetricsFile(const std::string& path, const std::string& text);

} // namespace zeltoc_cli
