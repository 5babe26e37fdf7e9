#pragma once

#include "unit_outcome.h"

#include <string>

namespace cli {

struct Arguments;
class DateSettings;
class TeamSettings;

UnitOutcome showUnit(const std::string &path, const Arguments &arguments);
UnitOutcome checkUnit(const std::string &path, const Arguments &arguments);
UnitOutcome addEntry(const std::string &path, const Arguments &arguments,
                     const DateSettings &dates);
UnitOutcome setFields(const std::string &path, const Arguments &arguments, int thisYear);
UnitOutcome adoptUnitFile(const std::string &path, const Arguments &arguments);

// `config`: the settings that apply to the unit or folder at `path` and where each comes from.
std::string describeSettings(const std::string &path, const Arguments &arguments,
                             TeamSettings &settings);

}  // namespace cli
