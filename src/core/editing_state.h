#pragma once

#include "line_buffer.h"
#include "string_list.h"

#include <chrono>
#include <string>

namespace quill {

// Today's date in the local time zone.
std::chrono::year_month_day localToday();

// Everything the commands read and change. The names are the ones the window's controls carry.
struct EditingState {
    std::string UnitFileName;
    StringList HeaderLines;
    std::string edtProj;
    std::string edtYear;
    std::string edtComp;
    std::string edtComm;
    std::chrono::year_month_day DateTimePicker1 = localToday();
    LineBuffer Memo1;
    std::string statusText;

    // The file UnitFileName led to when the unit was opened (absolute, no symbolic links), set
    // by a successful ReadUnit: the save reads and writes that file and no other, whatever
    // link takes the place of it or of a folder on its way; empty when no read succeeded.
    std::string unitTarget;

    // True once a save has rebuilt Memo1 as the whole unit (head, change log and body): the
    // next entry or save takes the change log back out of it first.
    bool memoHoldsSavedUnit = false;
};

}  // namespace quill
