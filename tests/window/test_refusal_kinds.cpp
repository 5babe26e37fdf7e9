// Every kind of refusal and failure, made by the real core from a unit on disk, as the German
// window reports it and as the command line files it. LANG=de_DE.UTF-8 (CTest sets it).
#include "application_setup.h"
#include "changelog_entry.h"
#include "company_setting.h"
#include "editing_state.h"
#include "platform.h"
#include "quill_error.h"
#include "refusal_catalogue.h"
#include "refusal_rules.h"
#include "refusal_text.h"
#include "save_journal.h"
#include "string_list.h"
#include "team_settings.h"
#include "unit_codec.h"
#include "unit_lock.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace {

const std::string rule = "//" + std::string(78, '*');
const std::string free1 = rule + "\r\n//\r\n";
const std::string head = free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 Acme Ltd\r\n";
const std::string fullBlock = head + "//\r\n// 01/02/2024 first entry\r\nunit Demo;\r\nend.\r\n";

// Reads a test unit from the folder named by the environment variable QUILLMARK_TEST_DATA. A
// missing file throws, so a row cannot go on with empty bytes and meet some other refusal than the
// one it is after.
std::string fixture(const char *name)
{
    // The folder comes from the environment as bytes in the local encoding, the name from a
    // literal in this source, hence the two conversions.
    QFile file(QString::fromLocal8Bit(qgetenv("QUILLMARK_TEST_DATA")) + u'/'
               + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("no fixture ") + name);
    return file.readAll().toStdString();
}

// Replaces the whole content of the file. It also plays the other program that changes a unit
// between its opening and its save.
void write(const std::string &path, const std::string &bytes)
{
    QFile file(QFile::decodeName(path.c_str()));
    // Opened without QIODevice::Text, so CR LF, lone CR, Ctrl-Z and bytes that are no valid text
    // reach the disk exactly as given. A short write counts as an error too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

// Puts the bytes on disk first and opens them from there, so the state comes from the core's own
// reading. Whatever openUnit throws passes through; rows about units that cannot be opened rely on
// that.
quill::EditingState opened(const std::string &path, const std::string &bytes)
{
    write(path, bytes);
    quill::EditingState state;
    quill::openUnit(state, path);
    return state;
}

// Opens `bytes` as a unit, lets `edit` change the state, then saves.
void saveEdited(const std::string &path, const std::string &bytes,
                const std::function<void(quill::EditingState &)> &edit)
{
    // The edit works on the state in memory alone; the file still holds `bytes` when the save
    // starts. A row that needs the file changed in between calls opened(), write() and
    // saveUnitFile() itself.
    quill::EditingState state = opened(path, bytes);
    edit(state);
    quill::saveUnitFile(state);
}

using Kind = std::variant<quill::RefusalKind, quill::FailureKind>;

// One row of the table: how to bring the core to a refusal or failure, and what both front ends
// must make of it.
struct Case {
    const char *name;
    // A variant compares its alternative before its value, so a refusal never passes for a failure
    // that happens to have the same number.
    Kind kind;
    // Runs the core on a unit at the path given, until it refuses or fails.
    std::function<void(const std::string &path)> run;
    // The German report, %p standing for the unit's path, %j for its journal's, %d for its
    // folder.
    QString german;
    // The command line's rule for a refusal (none for a failure).
    const char *rule = nullptr;
};

const Case cases[] = {
    {"code change", quill::RefusalKind::codeChange,
     [](const std::string &path) {
         saveEdited(path, head + "//\r\n{$define Extra}\r\nunit Demo;\r\n",
                    [](quill::EditingState &s) { s.changeLog.setText("//\r\n// define Extra\r\n"); });
     },
     u"Speichern würde den Code in Zeile 7 ({$define Extra}) ändern: Es wurde nichts "
     u"geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block aus fünf "
     u"Kommentarzeilen."_qs,
     "save-refused"},
    {"block into code", quill::RefusalKind::blockIntoCode,
     [](const std::string &path) {
         saveEdited(path, fullBlock, [](quill::EditingState &s) { s.changeLog.insert(1, "Halt;"); });
     },
     u"Speichern würde Zeile 7 (Halt;) des Copyright/ID-Blocks zu Code machen: Es wurde nichts "
     u"geschrieben. Machen Sie jede Zeile des Blocks zu einem //-Kommentar."_qs,
     "block-into-code"},
    {"dropped bytes", quill::RefusalKind::droppedBytes,
     [](const std::string &path) {
         // The mark behind the lone CR would become a byte of line 2's code.
         saveEdited(path, fixture("bom_after_lone_cr.pas"), [](quill::EditingState &) {});
     },
     u"Speichern würde den Code in Zeile 2 (\uFEFF) ändern: Es wurde nichts geschrieben. Die "
     u"Unit enthält ein Strg-Z-Byte oder einen einzelnen Wagenrücklauf, den das Speichern "
     u"weglässt; entfernen Sie ihn zuerst."_qs,
     "dropped-bytes"},
    {"nested comments", quill::RefusalKind::nestedComments,
     [](const std::string &path) {
         saveEdited(path,
                    free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n{ Change log:\r\n"
                            "  2019 first }\r\nunit Demo;\r\nend.\r\n",
                    [](quill::EditingState &s) {
                        // The new line lands inside that brace comment and brings a second opening
                        // brace. With nesting, the one closing brace ends just the inner comment,
                        // so the outer one runs on and swallows `unit Demo;`. Without nesting the
                        // same brace would end the comment and the code would stay as it is.
                        s.changeLog.insert(1, "// 1/1/2025 Handle { in names");
                    });
     },
     u"Speichern würde den Code in Zeile 8 (unit Demo;) ändern, wie Free Pascal ihn liest: Es "
     u"wurde nichts geschrieben. Free Pascal verschachtelt { }- und (* *)-Kommentare, und die "
     u"{ oder (* in Zeile 7 der gespeicherten Unit öffnet einen Kommentar in einem anderen: "
     u"Nehmen Sie sie aus ihrem Kommentar heraus, oder machen Sie jede Zeile des Blocks zu "
     u"einem //-Kommentar."_qs,
     "nested-comments"},
    {"line ends of a multi-line string", quill::RefusalKind::stringLineEnds,
     [](const std::string &path) {
         // The string's LF ends stand where a save writes the unit's CR LF.
         saveEdited(path,
                    free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\nconst S = '''\n  a\n"
                            "  ''';\r\nunit Demo;\r\nend.\r\n",
                    [](quill::EditingState &s) { s.company = "B"; });
     },
     u"Speichern würde die Zeilenenden in der mehrzeiligen Zeichenkette in Zeile 6 (const S = "
     u"''') ändern: Es wurde nichts geschrieben. Sie gehören zur Zeichenkette, und das "
     u"Speichern schreibt die Zeilenenden der Unit neu; geben Sie der ganzen Unit zuerst eine "
     u"einzige Art von Zeilenende."_qs,
     "string-line-ends"},
    {"Ctrl-Z typed into the block", quill::RefusalKind::ctrlZInBlock,
     [](const std::string &path) {
         saveEdited(path, fullBlock,
                    [](quill::EditingState &s) { s.changeLog.insert(1, "\x1A// gone"); });
     },
     u"Speichern würde ein Strg-Z-Byte in Zeile 7 setzen, wo das nächste Lesen die Unit "
     u"beenden würde: Es wurde nichts geschrieben. Entfernen Sie es zuerst."_qs,
     "ctrl-z-in-block"},
    {"block changed elsewhere", quill::RefusalKind::blockChangedElsewhere,
     [](const std::string &path) {
         quill::EditingState state = opened(path, fullBlock);
         write(path, head + "//\r\n// 01/02/2024 changed elsewhere\r\nunit Demo;\r\nend.\r\n");
         quill::saveUnitFile(state);
     },
     u"Der Copyright/ID-Block von %p wurde seit dem Öffnen von einem anderen Programm "
     u"geändert. Öffnen Sie die Unit erneut."_qs,
     "unreadable"},
    {"no change-log line", quill::RefusalKind::noChangeLogLine,
     [](const std::string &path) {
         quill::EditingState state = opened(path, head + "unit Demo;\r\nend.\r\n");
         state.changeLog.setText("");
         quill::addChangeLogEntry(state, quill::ShortDateFormat{});
     },
     u"Der Copyright/ID-Block hat unter seiner fünften Zeile keine Zeile des "
     u"Änderungsprotokolls, unter die der Eintrag käme: Es wurde nichts hinzugefügt. Tippen Sie "
     u"zuerst eine //-Zeile in das Änderungsprotokoll."_qs,
     "no-change-log-line"},
    {"unit busy", quill::RefusalKind::unitBusy,
     [](const std::string &path) {
         write(path, fullBlock);
         // Must stay alive while the second lock is tried: its destruction at the end of the
         // lambda would otherwise free the unit too early.
         const quill::UnitLock held(path, quill::Links::follow, quill::UnitLock::Purpose::save);
         // A wait of 0 milliseconds makes the attempt give up at once, and it is also where the "0
         // Sekunden" of the report comes from. Another wait here needs another number there.
         const quill::UnitLock second(path, quill::Links::follow, quill::UnitLock::Purpose::save,
                                      std::chrono::milliseconds(0));
     },
     u"%p ist durch ein anderes Speichern (von Quillmark oder einem anderen Programm) gesperrt, "
     u"das in 0 Sekunden nicht zu Ende gekommen ist: Es wurde nichts geschrieben. Speichern Sie "
     u"erneut, sobald jenes Speichern beendet ist."_qs,
     "unreadable"},
    {"untrusted journal", quill::RefusalKind::untrustedJournal,
     [](const std::string &path) {
         // The unit is opened before the journal appears, so it is the save that meets the
         // journal. A row of noticeCases covers the other order, where an open meets it and gives
         // a notice instead.
         quill::EditingState state = opened(path, fullBlock);
         const auto slash = path.rfind('/');
         // The journal belongs in the unit's own folder, under a name derived from the unit's file
         // name. Cutting behind the last slash gives both parts.
         write(path.substr(0, slash + 1) + quill::journalNameFor(path.substr(slash + 1)),
               "not a journal");
         state.company = "B";
         quill::saveUnitFile(state);
     },
     u"Neben %p liegt ein Journal, %j, das nicht zurückgespielt wird: Es ist nicht "
     u"vollständig. Es wurde nichts geschrieben; sehen Sie es sich an, entfernen Sie es und "
     u"speichern Sie dann erneut."_qs,
     "interrupted-save"},
    {"stopped save, unit changed since", quill::RefusalKind::interruptedSaveChangedSince,
     [](const std::string &path) {
         // A save that stopped while it wrote the unit in place leaves its journal...
         write(path, fullBlock);
         // The status must be read after the unit is written and before the journal is made, since
         // the journal is given it together with the old content.
         quill::FileStatus status;
         if (!quill::platform::statPath(path, status))
             throw std::runtime_error("cannot stat " + path);
         const auto slash = path.rfind('/');
         const quill::platform::Folder folder(
             quill::platform::openFolder(path.substr(0, slash), false));
         // Takes the content before the save and, as a list, the content to be written. The bytes
         // another program writes below match neither, so putting the old content back would
         // destroy that program's work.
         quill::SaveJournal journal(folder, path, path.substr(slash + 1), status,
                                    fullBlock, {fullBlock + "// new\r\n"});
         journal.beginWrite();
         // ...and another program writes the unit before the next save.
         write(path, "unit Other;\r\nend.\r\n");
         quill::putBackInterruptedSave(path);
     },
     u"%p wurde gerade gespeichert, als Quillmark anhielt, und wurde seitdem von einem anderen "
     u"Programm geändert: Es wurde nichts geschrieben. Ihr Inhalt von vor diesem Speichern "
     u"steht in %j; entnehmen Sie daraus, was Sie brauchen, entfernen Sie die Datei dann und "
     u"öffnen Sie die Unit erneut."_qs,
     "interrupted-save"},
    {"foreign head", quill::RefusalKind::foreignHead,
     [](const std::string &path) {
         saveEdited(path, fixture("foreign_vcs_keywords.pas"), [](quill::EditingState &) {});
     },
     u"Zeile 3 von %p ist nicht die Projektzeile dieses Werkzeugs ($Workfile$): Speichern würde "
     u"sie überschreiben, daher wurde nichts geschrieben. Setzen Sie der Unit zuerst einen "
     u"Copyright/ID-Block vor ihren eigenen Kopf."_qs,
     "foreign-head"},
    {"unencodable character", quill::RefusalKind::unencodableCharacter,
     [](const std::string &path) {
         // Opened just to get the encoding the core finds for this fixture, windows-1252, which
         // has no check mark.
         const quill::EditingState state = opened(path, fixture("encodings/cp1252_block.pas"));
         unit_text::UnitCodec(*state.encoding).fromUtf8("Acme \u2713", 5);
     },
     u"Das Zeichen „\u2713“ kann in der Codierung dieser Unit (windows-1252) nicht gespeichert "
     u"werden (Zeile 5): Es wurde nichts geschrieben."_qs,
     "unencodable-character"},
    {"bytes not in the encoding", quill::RefusalKind::bytesNotInEncoding,
     [](const std::string &path) {
         saveEdited(path, fixture("encodings/utf8.pas"),
                    [](quill::EditingState &s) { s.company = "Acme \xFF"; });
     },
     u"Zeile 5 enthielte Bytes, die kein utf-8-Text sind: Es wurde nichts geschrieben."_qs,
     "bytes-not-in-encoding"},
    {"encoding changed", quill::RefusalKind::encodingChanged,
     [](const std::string &path) {
         // The bytes C3 A9 are an e with acute accent in UTF-8. The other program writes the same
         // word with the single byte E9, which is not valid UTF-8 there and is read as
         // windows-1252. The line stands behind `end.`, so the block itself is unchanged and the
         // refusal is about the encoding, not about a changed block.
         quill::EditingState state = opened(path, fullBlock + "// caf\xC3\xA9\r\n");
         write(path, fullBlock + "// caf\xE9\r\n");
         quill::saveUnitFile(state);
     },
     u"Ein anderes Programm hat die Codierung von %p seit dem Öffnen von utf-8 in windows-1252 "
     u"geändert: Es wurde nichts geschrieben. Öffnen Sie die Unit erneut."_qs,
     "unreadable"},
    {"not plain comments", quill::RefusalKind::notPlainComments,
     [](const std::string &path) {
         saveEdited(path,
                    free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n{ History }\r\n"
                            "// 1/1/2024 old\r\nunit Demo;\r\nend.\r\n",
                    [](quill::EditingState &s) { s.changeLog.insert(1, "// 1/1/2025 new"); });
     },
     u"Zeile 6 von %p ist keine //-Kommentarzeile ({ History }): Gespeichert wird nur "
     u"unterhalb von //-Kommentarzeilen, daher wurde nichts geschrieben. Geben Sie der Unit "
     u"zuerst einen Copyright/ID-Block davor (quillmark-cli adopt setzt einen dorthin)."_qs,
     "not-plain-comments"},
    {"block line not plain", quill::RefusalKind::blockLineNotPlain,
     [](const std::string &path) {
         saveEdited(path, fullBlock,
                    [](quill::EditingState &s) { s.changeLog.insert(1, "{ note }"); });
     },
     u"Zeile 7 des Copyright/ID-Blocks wäre keine //-Kommentarzeile ({ note }): Gespeichert "
     u"werden nur //-Kommentarzeilen, daher wurde nichts geschrieben. Machen Sie jede Zeile "
     u"des Blocks zu einem //-Kommentar."_qs,
     "block-line-not-plain"},
    {"copyright line not read back", quill::RefusalKind::copyrightLineNotReadBack,
     [](const std::string &path) {
         saveEdited(path, fullBlock, [](quill::EditingState &s) { s.year = "1999"; });
     },
     u"Zeile 5 des Copyright/ID-Blocks (// Copyright (c) 1999 Acme Ltd) ergäbe gelesen ein "
     u"anderes Jahr oder eine andere Firma, daher wurde nichts geschrieben. Geben Sie das Jahr "
     u"als JJJJ oder JJJJ-JJJJ ab 2000 an und nach einem vierstelligen Jahr eine Firma, die "
     u"nicht mit 2 beginnt."_qs,
     "copyright-line-not-read-back"},
    {"Ctrl-Z on disk", quill::RefusalKind::ctrlZOnDisk,
     [](const std::string &path) {
         saveEdited(path,
                    free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n//\r\n\x1A\r\n"
                            "unit U;\r\nend.\r\n",
                    [](quill::EditingState &s) { s.changeLog.insert(1, "// 1/1/2025 new"); });
     },
     u"Zeile 7 des Copyright/ID-Blocks enthält ein Strg-Z-Byte, an dem Free Pascal die Unit "
     u"beendet: Beim Speichern fielen es und das, was das Lesen dahinter überspringt, weg, "
     u"daher wurde nichts geschrieben. Entfernen Sie es zuerst."_qs,
     "ctrl-z-on-disk"},
    {"not a Pascal unit", quill::RefusalKind::notPascalUnit,
     [](const std::string &path) { opened(path, fixture("form_file.pas")); },
     u"%p ist keine Pascal-Unit: Der Code darin beginnt mit „object Form1: TForm1“, nicht mit "
     u"unit, program, library oder package, daher bekommt sie keinen Copyright/ID-Block. Eine "
     u"Include-Datei bekommt einen, wenn ihr Name auf .inc endet."_qs,
     "not-a-unit"},

    {"file not found", quill::FailureKind::fileNotFound,
     [](const std::string &path) {
         // Nothing is written at the path, which in the fresh folder of this row means there is no
         // such file. The rows from here on are failures and leave `rule` null.
         quill::EditingState state;
         quill::openUnit(state, path);
     },
     u"Datei nicht gefunden."_qs},
    {"invalid filename", quill::FailureKind::invalidFilename,
     [](const std::string &path) {
         // The unit is a regular file and is then used as if it were a folder, so the name below
         // it cannot exist.
         write(path, fullBlock);
         quill::EditingState state;
         quill::openUnit(state, path + "/Inner.pas");
     },
     u"Ungültiger Dateiname."_qs},
    {"NUL bytes", quill::FailureKind::nulBytes,
     [](const std::string &path) { opened(path, fixture("binary_with_nul_bytes.pas")); },
     u"Diese Datei enthält NUL-Bytes: Sie ist keine Pascal-Unit in Textform."_qs},
    {"not a regular file", quill::FailureKind::notRegular,
     [](const std::string &path) {
         // Opening a pipe for reading in the ordinary, blocking way waits until somebody opens it
         // for writing, and nobody does here. A core that opened first and looked at the file type
         // afterwards could hang this test instead of failing it.
         if (::mkfifo(path.c_str(), 0600) != 0)
             throw std::runtime_error("mkfifo failed");
         quill::EditingState state;
         quill::openUnit(state, path);
     },
     u"Dies ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Socket): Sie ist keine "
     u"Pascal-Unit in Textform."_qs},
    {"starts with Ctrl-Z", quill::FailureKind::startsWithCtrlZ,
     [](const std::string &path) { opened(path, fixture("ctrl_z_first_then_bytes.pas")); },
     u"Diese Datei beginnt mit einem Strg-Z-Byte: Sie ist keine Pascal-Unit in Textform."_qs},
    {"no UTF-16 text", quill::FailureKind::noUtf16Text,
     [](const std::string &path) {
         // A high surrogate with no low one behind it.
         opened(path, std::string("\xFF\xFEu\0n\0\0\xD8", 8));
     },
     u"Diese Datei beginnt mit einer UTF-16-Bytereihenfolgemarke, enthält aber keinen "
     u"UTF-16-Text: Sie ist keine Pascal-Unit in Textform."_qs},
    {"body changed in the editor", quill::FailureKind::editorBodyChanged,
     [](const std::string &path) {
         quill::EditingState state = opened(path, fullBlock);
         std::optional<quill::SavedUnitView> shown;
         // The first save succeeds and fills `shown` with the unit as saved. The second gets the
         // same view back, now with other text in it.
         quill::saveUnitFile(state, &shown);
         // The editor now shows the saved unit, body and all.
         std::string text = shown->text();
         text.replace(text.find("end."), 4, "{ edited } end.");
         shown->setText(text);
         quill::saveUnitFile(state, &shown);
     },
     u"Der Text der Unit wurde im Editor ab Zeile 8 geändert, wo ihr Rumpf beginnt; der Rumpf "
     u"wird so gespeichert, wie er in der Datei steht, daher wurde nichts geschrieben. Machen "
     u"Sie diese Änderung rückgängig oder öffnen Sie die Unit erneut."_qs},
    {"team settings naming another extension", quill::FailureKind::notPascalExtension,
     [](const std::string &path) {
         // The settings file lies beside the unit's path, but no unit is written: looking up the
         // settings needs only the path. Of the two extensions, `pas` is allowed and `sh` is the
         // one reported.
         write(path.substr(0, path.rfind('/')) + "/.quillmark.ini",
               "[quillmark]\nextensions = pas, sh\n");
         quill::TeamSettings().forUnit(path);
     },
     u"%d/.quillmark.ini: extensions: „sh“ ist keine Pascal-Quelle; der Schlüssel darf nur "
     u"pas, pp, p, inc, dpr, dpk und lpr nennen."_qs},
    {"list index", quill::FailureKind::listIndex,
     [](const std::string &) { quill::StringList().replace(4, "x"); },
     u"Listenindex außerhalb des gültigen Bereichs (4)"_qs},
    {"settings unwritable", quill::FailureKind::settingsUnwritable,
     [](const std::string &path) {
         // A folder where the settings file would be.
         if (::mkdir((path + ".INI").c_str(), 0700) != 0)
             throw std::runtime_error("mkdir failed");
         // The state is a default one, as the failure lies in the target alone: a folder cannot be
         // opened for writing as a file.
         quill::saveCompany(quill::EditingState{}, path + ".INI");
     },
     u"In %p.INI kann nicht geschrieben werden."_qs},
    {"unknown code page", quill::FailureKind::unknownCodePage,
     [](const std::string &) {
         quill::UnitEncoding encoding;
         encoding.form = quill::EncodingForm::codePage;
         encoding.codePage = "klingon";
         // The constructor itself has to throw, as nothing is done with the codec afterwards; the
         // attribute keeps the compiler from warning about that.
         [[maybe_unused]] const unit_text::UnitCodec codec(encoding);
     },
     u"Die Codepage „klingon“ ist hier nicht bekannt: Quillmark schreibt die "
     u"Ein-Byte-Codepages auf ASCII-Grundlage (windows-1250 bis windows-1258, iso-8859-1 bis "
     u"iso-8859-16, koi8-r, koi8-u, cp437, cp850, cp852, cp866)"_qs},
};

// A unit of about three blocks, and the content a save that adds an entry writes over it: every
// block after the entry is shifted.
const std::string longUnit = [] {
    // Built at start-up from `head`, which must therefore be defined above. The sizes add up to
    // 12070 bytes, a little under three blocks of 4096.
    std::string unit = head + "//\r\n// 01/02/2024 first entry\r\nunit Demo;\r\n";
    for (int line = 0; line < 300; ++line)
        unit += "    Total := Total + Items[" + std::to_string(line) + "].Price;\r\n";
    return unit + "end.\r\n";
}();
const std::string savedUnit = [] {
    std::string unit = longUnit;
    // The new entry is 30 bytes long and goes in at offset 135, in front of the first entry. From
    // there on, each byte of the old unit stands 30 bytes further back.
    return unit.insert(unit.find("// 01/02/2024"), "// 01/03/2025 saved in place\r\n");
}();
// What a save stopped after its first block leaves: part new, part old.
const std::string halfSavedUnit = savedUnit.substr(0, 4096) + longUnit.substr(4096);

// The unit at `path` holding `left` after a save in place of savedUnit over longUnit stopped,
// its journal beside it.
void leaveStoppedSave(const std::string &path, const std::string &left)
{
    // The old unit has to be on disk before the status is taken and the journal is made, because
    // both describe the file as it was when the save began.
    write(path, longUnit);
    quill::FileStatus status;
    if (!quill::platform::statPath(path, status))
        throw std::runtime_error("cannot stat " + path);
    const auto slash = path.rfind('/');
    const quill::platform::Folder folder(
        quill::platform::openFolder(path.substr(0, slash), false));
    {
        // The inner scope ends the journal object before the file gets its final bytes, as when
        // the program is gone. Only beginWrite() is called and nothing marks the save as finished;
        // the rows that use this helper count on the journal file still being there afterwards.
        quill::SaveJournal journal(folder, path, path.substr(slash + 1), status, longUnit,
                                   {savedUnit});
        journal.beginWrite();
    }
    // With `left` equal to the old unit the file is not touched again, so it stays exactly the
    // file whose status the journal was given.
    if (left != longUnit)
        write(path, left);
}

// For rows where the open succeeds and just leaves a notice in the state. Only the first notice is
// returned, so a new notice placed in front of it would change what these rows compare.
quill::Message firstNoticeOfOpening(const std::string &path)
{
    quill::EditingState state;
    quill::openUnit(state, path);
    if (state.notices.empty())
        throw std::runtime_error("no notice on opening " + path);
    return state.notices.front();
}

// The lookup collects warnings as it goes, so forUnit() must run before they are read. A skipped
// settings file ends up here, while a wrong extension inside a settings file is thrown, as a row
// of `cases` shows.
quill::Message firstSettingsWarning(const std::string &unitPath)
{
    quill::TeamSettings settings;
    settings.forUnit(unitPath);
    if (settings.warnings().empty())
        throw std::runtime_error("no settings warning for " + unitPath);
    return settings.warnings().front();
}

// Adds the write bit for others to the mode the file or folder already has, so 0700 becomes 0702.
// Done with chmod because the umask can take that bit away from a mode given on creation. The path
// must exist already.
void makeWritableByEverybody(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || ::chmod(path.c_str(), status.st_mode | S_IWOTH) != 0)
        throw std::runtime_error("cannot chmod " + path);
}

// The texts that are no refusal but that the core gives the window to show, each made by the
// real core from files on disk: %p stands for the unit's path, %j for its journal's, %d for its
// folder.
const struct NoticeCase {
    const char *name;
    // Returns the message instead of throwing it, unlike Case::run, since the core goes on with
    // its work after such a text.
    std::function<quill::Message(const std::string &path)> run;
    // Compared with the message as the installed translation words it.
    QString german;
    // Compared with the core's own wording, which must stay English even while the German
    // translation is installed.
    QString english;
} noticeCases[] = {
    {"old content waiting",
     [](const std::string &path) {
         // The file is part new and part old, so the old content is still needed.
         // findInterruptedSave() only reports this; the row "old content put back" uses the call
         // that really restores it.
         leaveStoppedSave(path, halfSavedUnit);
         return quill::findInterruptedSave(path).value().message;
     },
     u"%p wurde gerade gespeichert, als Quillmark anhielt, und enthält einen Teil des neuen "
     u"Inhalts: Ihr alter Inhalt in %j wurde hier nicht zurückgespielt. Das nächste Speichern "
     u"der Unit spielt ihn zurück."_qs,
     u"%p was being saved when Quillmark stopped and holds part of the new content: its old "
     u"content in %j was not put back here. The next save of the unit puts it back."_qs},
    {"old content waiting, among the notices of an open",
     [](const std::string &path) {
         // The open reads the part new unit as it stands; the notice says what waits.
         leaveStoppedSave(path, halfSavedUnit);
         return firstNoticeOfOpening(path);
     },
     u"%p wurde gerade gespeichert, als Quillmark anhielt, und enthält einen Teil des neuen "
     u"Inhalts: Ihr alter Inhalt in %j wurde hier nicht zurückgespielt. Das nächste Speichern "
     u"der Unit spielt ihn zurück."_qs,
     u"%p was being saved when Quillmark stopped and holds part of the new content: its old "
     u"content in %j was not put back here. The next save of the unit puts it back."_qs},
    {"old content put back",
     [](const std::string &path) {
         leaveStoppedSave(path, halfSavedUnit);
         return quill::putBackInterruptedSave(path).value();
     },
     u"%p wurde gerade gespeichert, als Quillmark anhielt: Ihr alter Inhalt wurde aus %j "
     u"zurückgespielt."_qs,
     u"%p was being saved when Quillmark stopped: its old content was put back from %j."_qs},
    {"journal left over beside a whole unit",
     [](const std::string &path) {
         // The same journal beside a unit that was never written over: nothing has to be put back,
         // and the message says the next save removes the journal.
         leaveStoppedSave(path, longUnit);
         return quill::findInterruptedSave(path).value().message;
     },
     u"%p: %j ist von einem Speichern übrig geblieben, bei dem Quillmark anhielt, und die Unit "
     u"ist vollständig; das nächste Speichern der Unit entfernt die Datei."_qs,
     u"%p: %j is left from a save that Quillmark stopped, and the unit is whole; the next save "
     u"of the unit removes it."_qs},
    {"journal of a unit changed since, seen by an open",
     [](const std::string &path) {
         // The bytes are neither the old unit nor the beginning of the new one. The open gives as
         // a notice the same text that a row of `cases` gets as a refusal from
         // putBackInterruptedSave().
         leaveStoppedSave(path, "unit Other;\r\nend.\r\n");
         return firstNoticeOfOpening(path);
     },
     u"%p wurde gerade gespeichert, als Quillmark anhielt, und wurde seitdem von einem anderen "
     u"Programm geändert: Es wurde nichts geschrieben. Ihr Inhalt von vor diesem Speichern "
     u"steht in %j; entnehmen Sie daraus, was Sie brauchen, entfernen Sie die Datei dann und "
     u"öffnen Sie die Unit erneut."_qs,
     u"%p was being saved when Quillmark stopped and has been changed by another program "
     u"since: nothing was written. Its content from before that save is in %j; take from it "
     u"what you need, then remove it and open the unit again."_qs},
    {"untrusted journal, seen by an open",
     [](const std::string &path) {
         // The unit must be on disk here, because the open has to succeed for its notices to be
         // read.
         write(path, fullBlock);
         const auto slash = path.rfind('/');
         write(path.substr(0, slash + 1) + quill::journalNameFor(path.substr(slash + 1)),
               "not a journal");
         return firstNoticeOfOpening(path);
     },
     u"Neben %p liegt ein Journal, %j, das nicht zurückgespielt wird: Es ist nicht "
     u"vollständig. Es bleibt, wie es ist; entfernen Sie es, sobald Sie es sich angesehen "
     u"haben."_qs,
     u"%p has a journal beside it, %j, that is not put back: it is not whole. It is left as it "
     u"is; remove it once you have looked at it."_qs},
    {"settings file every user may write",
     [](const std::string &path) {
         const std::string settings = path.substr(0, path.rfind('/')) + "/.quillmark.ini";
         // The file is written first, as chmod needs it to exist.
         write(settings, "[quillmark]\ncompany = Mallory Inc\n");
         makeWritableByEverybody(settings);
         return firstSettingsWarning(path);
     },
     u"Die Einstellungsdatei %d/.quillmark.ini wurde übergangen: Jeder Benutzer darf in sie "
     u"schreiben."_qs,
     u"Skipped the settings file %d/.quillmark.ini: may be written by every user."_qs},
    {"settings file in a folder every user may write",
     [](const std::string &path) {
         // A folder of its own inside the temporary one, so that only the settings file's direct
         // parent gets the write bit and the warning names that folder.
         const std::string team = path.substr(0, path.rfind('/')) + "/team";
         if (::mkdir(team.c_str(), 0700) != 0)
             throw std::runtime_error("mkdir failed");
         makeWritableByEverybody(team);
         write(team + "/.quillmark.ini", "[quillmark]\ncompany = Mallory Inc\n");
         // There is no unit at this path; the lookup starts from its folder.
         return firstSettingsWarning(team + "/Demo.pas");
     },
     u"Die Einstellungsdatei %d/team/.quillmark.ini wurde übergangen: Jeder Benutzer darf in "
     u"ihren Ordner %d/team schreiben."_qs,
     u"Skipped the settings file %d/team/.quillmark.ini: its folder %d/team may be written by "
     u"every user."_qs},
};

// Runs a row and gives back the window's report, with the kind and the rule through the two
// references. If the row neither refuses nor fails, the report is empty and `kind` stays unset,
// which the caller's comparison then catches. Errors of the preparation, such as a missing
// fixture, are meant to be neither handler's business.
QString reportOf(const Case &c, const std::string &path, std::optional<Kind> &kind,
                 const char *&rule)
{
    try {
        c.run(path);
    } catch (const quill::Refusal &refusal) {
        kind = refusal.kind;
        // The rule is looked up from the kind that was really thrown, not from the row, so the
        // comparison tests the command line's table. For a failure `rule` keeps the null it came
        // with.
        rule = cli::refusalRule(refusal.kind).rule;
        return errorReport(refusal);
    } catch (const quill::QuillError &error) {
        kind = error.failure;
        return errorReport(error);
    }
    return {};
}

}  // namespace

// Qt Test runs initTestCase() first and then the other slots in the order of their declaration.
// The class is declared in a source file, so the moc output has to be included at its end.
class TestRefusalKinds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyKindSpeaksGermanAndHasItsRule();
    void everyNoticeSpeaksGermanAndKeepsItsEnglish();
    void noFormGoesUntranslated();
};

void TestRefusalKinds::initTestCase()
{
    // Checked before anything else: under another locale each German comparison would fail with a
    // confusing difference. When initTestCase() fails, Qt Test does not run the other slots.
    QCOMPARE(QLocale::system().name(), QString("de_DE"));
    setUpApplication();
    // Installed once, for all slots; the reports and translatedText() depend on it.
    installTranslations(QLocale::system());
}

// Takes the rows one at a time and checks kind, text and rule, in that order. The macros return on
// a failure, so the first bad row ends the slot and later rows are not tried.
void TestRefusalKinds::everyKindSpeaksGermanAndHasItsRule()
{
    for (const Case &c : cases) {
        // A new folder for each row, removed at the end of the iteration. Journals, settings files
        // and pipes left by one row thus cannot reach the next.
        QTemporaryDir folder;
        const std::string path = QFile::encodeName(folder.filePath("Demo.pas")).toStdString();
        std::optional<Kind> kind;
        const char *rule = nullptr;
        const QString report = reportOf(c, path, kind, rule);
        // The kind comes first, and the message carries the report, so a row that met the wrong
        // refusal shows which one it was. The inner brackets are needed: without them two plain
        // character pointers would be added, which does not compile.
        QVERIFY2(kind == c.kind, qPrintable(c.name + (": " + report)));
        const QString journal = folder.filePath(
            QString::fromStdString(quill::journalNameFor("Demo.pas")));
        // The row is const and replace() changes its string in place, hence the copy.
        QCOMPARE(report, QString(c.german)
                             .replace(u"%p"_qs, QString::fromStdString(path))
                             .replace(u"%j"_qs, journal)
                             .replace(u"%d"_qs, folder.path()));
        // Whatever the parts, no English form of the catalogue is left in the report.
        for (const char *form : quill::catalogueForms()) {
            // Takes the text of a form up to its first place. A form such as `%1.` gives nothing,
            // as it starts with a place.
            const QString english = QString::fromUtf8(form).section(u'%', 0, 0).trimmed();
            // Pieces of 12 characters or fewer are passed over, since so short a text could turn
            // up in a German report or a path by chance.
            if (english.size() > 12)
                QVERIFY2(!report.contains(english), qPrintable(c.name + (": " + report)));
        }
        // For a failure both pointers are null, and fromLatin1() turns each into a null string, so
        // they compare equal. A failure row that names a rule would fail here.
        QCOMPARE(QString::fromLatin1(rule), QString::fromLatin1(c.rule));
    }
}

void TestRefusalKinds::everyNoticeSpeaksGermanAndKeepsItsEnglish()
{
    for (const NoticeCase &c : noticeCases) {
        QTemporaryDir folder;
        const std::string path = QFile::encodeName(folder.filePath("Demo.pas")).toStdString();
        const QString journal = folder.filePath(
            QString::fromStdString(quill::journalNameFor("Demo.pas")));
        // Takes the text by value, so the const row keeps its placeholders, and serves the German
        // and the English alike.
        const auto filled = [&](QString text) {
            return text.replace(u"%p"_qs, QString::fromStdString(path))
                .replace(u"%j"_qs, journal)
                .replace(u"%d"_qs, folder.path());
        };
        quill::Message notice;
        try {
            // Caught here because these rows must return their text: an exception, be it from the
            // preparation or from the core, fails the slot with the row's name in front.
            notice = c.run(path);
        } catch (const std::exception &error) {
            QFAIL(qPrintable(c.name + (": " + QString::fromUtf8(error.what()))));
        }
        QCOMPARE(translatedText(notice), filled(c.german));
        // The command line prints the English, as the core words it.
        QCOMPARE(QString::fromStdString(quill::englishText(notice)), filled(c.english));
    }
}

// The German translation has every form of the catalogue, each with the same places.
void TestRefusalKinds::noFormGoesUntranslated()
{
    for (const char *form : quill::catalogueForms()) {
        const QString english = QString::fromUtf8(form);
        const QString german = QCoreApplication::translate("Refusal", form);
        // translate() gives back the source text when it finds no translation, so equal texts mean
        // a missing one. The form `%1.` is exempt, as it has no words and is the same in both
        // languages.
        QVERIFY2(german != english || english == u"%1."_qs, form);
        // Counts each place in both texts, as the German may order them differently. A translation
        // that drops `%2` gives 0 against 1 and would lose a path or a line number in the report.
        for (const QString &place : {u"%1"_qs, u"%2"_qs, u"%3"_qs, u"%4"_qs, u"%5"_qs})
            QCOMPARE(german.count(place), english.count(place));
    }
}

// Makes the main function, which creates the application object before any slot runs.
QTEST_MAIN(TestRefusalKinds)
#include "test_refusal_kinds.moc"
