#pragma once

#include <nlohmann/json.hpp>

namespace cli {

// check's findings as one SARIF 2.1.0 log, for code-scanning uploads: one rule for each kind of
// finding with its help text, each result at its unit's path as a URI relative to the current
// folder (%SRCROOT%), or a file URI for a unit outside it. `units` is check's JSON document:
// each unit's path, findings and read error.
nlohmann::json sarifLog(const nlohmann::json &units);

}  // namespace cli
