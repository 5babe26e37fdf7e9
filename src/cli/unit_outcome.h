#pragma once

#include <nlohmann/json.hpp>

#include "unit_encoding.h"

#include <cstddef>
#include <optional>
#include <string>

namespace cli {

enum class Outcome {
    Done,        // read or checked, nothing to say against it
    Findings,    // check found something
    Changed,     // written (or, in a dry run, would be)
    Unchanged,   // nothing to write
    AlreadyDone, // entry: the newest entry already is this one, so nothing was written
    Incomplete,  // saved, but without what was asked (an entry with no change log to go in)
    Refused,     // the core would not save it as it stands
    Failed,      // could not be read or written
};

// What one unit's run leaves for the output, which prints it in path order.
struct UnitOutcome {
    Outcome kind = Outcome::Done;
    std::string out;  // for stdout
    std::string err;  // for stderr
    // For stderr with --verbose only: a unit left alone as the run wanted it (the entry there
    // already, the block in form already). A re-run over a code base would print one a unit;
    // the summary counts them.
    std::string note;
    nlohmann::json json;
    // The encoding of the unit as read (readUnitAs): a message quoting its text is printed in
    // UTF-8 through it.
    std::optional<quill::UnitEncoding> encoding;
};

}  // namespace cli
