#pragma once

namespace quill {
enum class RefusalKind;
}

namespace cli {

// How a refusal of the core reads as a finding: its rule id (finding_rules.h), whether it is
// said as a save that would be refused, and whether adopt is the way out (where the message
// names no way of its own, or one that adopt takes).
struct RefusalRule {
    const char *rule;
    bool saveRefused;
    bool adoptHelps;
};

// The rule of each kind of refusal.
RefusalRule refusalRule(quill::RefusalKind kind);

}  // namespace cli
