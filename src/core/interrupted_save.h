#pragma once

#include "refusal_catalogue.h"

#include <string>

namespace quill {

// A journal that a stopped save left beside a unit (save_journal.h), as an open that only
// reads finds it and leaves it: what a save of the unit would do with it, and the message that
// tells the user (in English: text()).
struct InterruptedSave {
    enum class Kind {
        oldBytesWaiting,  // the unit holds part of the new content: a save puts the old back
        leftOver,         // the unit is whole, old or new: a save removes the journal
        changedSince,     // another program changed the unit since: a save is refused
        notTrusted,       // not this user's save's journal here: never put back, left alone
    };
    Kind kind;
    Message message;

    std::string text() const { return englishText(message); }
};

}  // namespace quill
