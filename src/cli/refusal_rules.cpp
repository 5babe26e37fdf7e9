#include "refusal_rules.h"

#include "finding_rules.h"
#include "quill_error.h"

namespace cli {

RefusalRule refusalRule(quill::RefusalKind kind)
{
    using quill::RefusalKind;
    switch (kind) {
    case RefusalKind::codeChange: return {rules::saveRefused, true, true};
    case RefusalKind::adoptCodeChange: return {rules::adoptCodeChange, false, false};
    case RefusalKind::blockIntoCode: return {rules::blockIntoCode, true, true};
    case RefusalKind::droppedBytes: return {rules::droppedBytes, true, true};
    case RefusalKind::nestedComments: return {rules::nestedComments, true, true};
    case RefusalKind::stringLineEnds: return {rules::stringLineEnds, true, true};
    case RefusalKind::ctrlZInBlock: return {rules::ctrlZInBlock, true, true};
    case RefusalKind::noChangeLogLine: return {rules::noChangeLogLine, true, true};
    case RefusalKind::foreignHead: return {rules::foreignHead, true, true};
    case RefusalKind::ctrlZOnDisk: return {rules::ctrlZOnDisk, true, true};
    // The text names the character and the encoding; adopting a block would not help.
    case RefusalKind::unencodableCharacter: return {rules::unencodableCharacter, false, false};
    case RefusalKind::bytesNotInEncoding: return {rules::bytesNotInEncoding, false, false};
    // The text names adopt itself.
    case RefusalKind::notPlainComments: return {rules::notPlainComments, true, false};
    case RefusalKind::blockLineNotPlain: return {rules::blockLineNotPlain, true, false};
    // The text names the way out: other fields; a block in front would carry the same line.
    case RefusalKind::copyrightLineNotReadBack:
        return {rules::copyrightLineNotReadBack, true, false};
    // A file that is no Pascal source has no way out.
    case RefusalKind::notPascalUnit: return {rules::notAUnit, false, false};
    // About the file, not its content: a unit that cannot be read or written as it stands,
    // reported as a failure (isAboutTheFile).
    case RefusalKind::blockChangedElsewhere:
    case RefusalKind::unitBusy:
    case RefusalKind::encodingChanged:
        return {rules::unreadable, false, false};
    case RefusalKind::interruptedSaveChangedSince:
    case RefusalKind::untrustedJournal:
        return {rules::interruptedSave, false, false};
    }
    return {rules::saveRefused, true, true};
}

}  // namespace cli
