#pragma once

#include <string>
#include <vector>

// The words of the dialogs both windows show, in the user's language.
namespace window_model {

// "<unit> has changes that are not saved. Save them first?"
std::string unsavedChangesQuestion(const std::string &unitName);
// Asked below the report of a save that was stopped, when its unit is opened.
std::string putBackQuestion();
// Asked below the refusal of a save over a head in another form.
std::string blockInFrontQuestion();
// The open dialog's filters, Pascal sources first: "<name> (<pattern> <pattern> ...)".
std::vector<std::string> unitFileFilters();

}  // namespace window_model
