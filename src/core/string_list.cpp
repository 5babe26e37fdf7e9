#include "string_list.h"

#include "quill_error.h"

namespace quill {

void StringList::replace(long index, std::string line)
{
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size())
        throw QuillError("List index out of bounds (" + std::to_string(index) + ")");
    lines_[static_cast<std::size_t>(index)] = std::move(line);
}

}  // namespace quill
