#pragma once

#include "arguments.h"
#include "unit_steps.h"

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

// One finding as a line of `format` (not Json), ending in a line break:
// - text:   "path:line: message"
// - gcc:    "path:line:column: warning|error: message [rule]", as compilers write diagnostics
// - github: "::warning file=path,line=N,col=1,title=rule::message", a workflow annotation, the
//   path as cleanPath gives it
// Findings always name column 1: they concern whole lines.
std::string findingLine(OutputFormat format, const std::string &path, const Finding &finding);

// The finding as a JSON object: line, column, severity, rule and message.
nlohmann::json findingJson(const Finding &finding);

}  // namespace cli
