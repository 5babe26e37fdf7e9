#pragma once

#include "unit_outcome.h"

#include <string>

namespace cli {

struct Arguments;
class DateSettings;

UnitOutcome showUnit(const std::string &path, const Arguments &arguments);
UnitOutcome checkUnit(const std::string &path, const Arguments &arguments);
UnitOutcome addEntry(const std::string &path, const Arguments &arguments,
                     const DateSettings &dates);
UnitOutcome setFields(const std::string &path, const Arguments &arguments, int thisYear);
UnitOutcome adoptUnitFile(const std::string &path, const Arguments &arguments);

}  // namespace cli
