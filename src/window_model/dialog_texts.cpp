/*
 * Supplies the dialogs' questions and file filters, each looked up through translate under the
 * context "UserDialogs".
 */
#include "dialog_texts.h"

#include "window_texts.h"

namespace window_model {

std::string unsavedChangesQuestion(const std::string &unitName)
{
    // The sentence is translated with %1 still in it, so one entry serves every unit name and a
    // translation can place the name where its grammar wants it.
    return withArgument(
        translate("UserDialogs", "%1 has changes that are not saved. Save them first?"),
        unitName);
}

std::string putBackQuestion()
{
    return translate("UserDialogs", "Put the unit's old content back now, as it was before that save?");
}

std::string blockInFrontQuestion()
{
    return translate("UserDialogs", "Put a Copyright/ID block in front of the unit's own "
                                    "header, which stays as it is below it, and save?");
}

std::vector<std::string> unitFileFilters()
{
    return {translate("UserDialogs", "Pascal sources (*.pas *.pp *.p *.inc *.dpr *.lpr *.dpk)"),
            translate("UserDialogs", "All files (*)")};
}

}  // namespace window_model
