/*
 * Swaps one line of a list for another, after a bounds check.
 */
#include "string_list.h"

#include "quill_error.h"

namespace quill {

void StringList::replace(long index, std::string line)
{
    // With three lines, 2 passes; 3 and -1 throw.
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) {
        FailureFields fields;
        fields.index = long(index);
        throw QuillError(FailureKind::listIndex, fields);
    }
    lines_[static_cast<std::size_t>(index)] = std::move(line);
}

}  // namespace quill
