#pragma once

#include <QString>

namespace quill {
class Refusal;
}

// The refusal's text in the user's language: the fixed words are translated by the refusal's
// kind, the line, its quoted text and the unit's path are kept as the core wrote them. A text
// of a shape this does not know is shown as the core wrote it.
QString refusalReport(const quill::Refusal &refusal);
