#pragma once

#include "unit_outcome.h"

#include <string>

namespace quill {
class SaveBatch;
class TeamSettings;
}

namespace cli {

struct Arguments;
class DateSettings;

UnitOutcome showUnit(const std::string &path, const Arguments &arguments);
UnitOutcome checkUnit(const std::string &path, const Arguments &arguments);
// Entry, set and adopt hand their writes to `batch` when there is one (unit_steps.h).
UnitOutcome addEntry(const std::string &path, const Arguments &arguments,
                     const DateSettings &dates, quill::SaveBatch *batch = nullptr);
UnitOutcome setFields(const std::string &path, const Arguments &arguments, int thisYear,
                      quill::SaveBatch *batch = nullptr);
UnitOutcome adoptUnitFile(const std::string &path, const Arguments &arguments,
                          quill::SaveBatch *batch = nullptr);

// `config`: the settings that apply to the unit or folder at `path` and where each comes from.
std::string describeSettings(const std::string &path, const Arguments &arguments,
                             quill::TeamSettings &settings);

}  // namespace cli
