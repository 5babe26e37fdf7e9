/*
 * Adopts one unit on behalf of the command line: the parsed options become the fields of the new
 * block, the core makes the change, and the result comes back as an outcome. A dry run has the
 * core fill a preview, which is printed as a diff, while a real run hands the batch on to the
 * core. Notices go into the outcome either way.
 */
#include "adopt.h"
#include "arguments.h"
#include "commands.h"
#include "shown_text.h"
#include "unified_diff.h"
#include "unit_codec.h"
#include "unit_steps.h"

namespace cli {

UnitOutcome adoptUnitFile(const std::string &path, const Arguments &arguments,
                          quill::SaveBatch *batch)
{
    return guarded(path, [&](UnitOutcome &outcome) {
        quill::AdoptFields fields;
        if (arguments.project)
            fields.project = *arguments.project;
        fields.year = arguments.year.value_or("");
        fields.company = arguments.company.value_or("");
        // The fields are given as text: the core puts them in in the unit's own encoding.
        static const unit_text::UnitFieldEncoder encoder;
        // The encoder is static, so the pointer stored here stays good for as long as the core
        // uses the fields.
        fields.encoder = &encoder;
        fields.codePageSetting = arguments.encoding.value_or("");

        std::vector<quill::Message> notices;
        if (!arguments.dryRun) {
            const bool adopted = quill::adoptUnit(path, fields, nullptr, &notices, batch);
            outcome.kind = adopted ? Outcome::Changed : Outcome::Unchanged;
        } else {
            quill::SavePreview preview;
            // No batch is passed here, and the preview is read only when the unit would be
            // adopted.
            const bool adopted = quill::adoptUnit(path, fields, &preview, &notices);
            outcome.kind = adopted ? Outcome::Changed : Outcome::Unchanged;
            if (adopted) {
                // Printed in UTF-8, as the unit's text reads in its encoding.
                const unit_text::UnitCodec codec(
                    quill::encodingOfUnitBytes(preview.before, fields.codePageSetting));
                outcome.out += unifiedDiff(path, codec.toUtf8(preview.before),
                                           codec.toUtf8(preview.after));
            }
        }
        reportNotices(notices, outcome);
        if (outcome.kind == Outcome::Unchanged)
            outcome.note += lineAbout(path, "already in the tool's form, left alone");
    });
}

}  // namespace cli
