/*
 * Runs the work on one unit so that a standard exception ends in its UnitOutcome instead of
 * leaving the caller's loop. withUnitForWriting builds on guarded, so failures while reading are
 * caught as well as those of the work itself.
 */
#pragma once

#include "editing_state.h"
#include "quill_error.h"
#include "shown_text.h"

#include <exception>

namespace cli {

template <typename Work>
UnitOutcome guarded(const std::string &path, Work work)
{
    // Declared outside the try, so that the handlers still have the encoding and any text the work
    // left before it threw.
    UnitOutcome outcome;
    try {
        work(outcome);
    } catch (const quill::Refusal &error) {
        if (isAboutTheFile(error)) {
            outcome.kind = Outcome::Failed;
            outcome.err += lineAbout(path, printableMessage(error.what(), outcome.encoding));
            return outcome;
        }
        outcome.kind = Outcome::Refused;
        outcome.err += findingLine(path, refusal(error, outcome.encoding));
    } catch (const std::exception &error) {
        outcome.kind = Outcome::Failed;
        outcome.err += lineAbout(path, printableMessage(error.what(), outcome.encoding));
    }
    return outcome;
}

template <typename Work>
UnitOutcome withUnitForWriting(const std::string &path, const Arguments &arguments, Work work)
{
    return guarded(path, [&](UnitOutcome &outcome) {
        quill::EditingState state;
        state.unitPath = path;
        readUnitForWriting(state, arguments, outcome);
        if (!refuseForeignHead(state, outcome))
            work(state, outcome);
    });
}

}  // namespace cli
