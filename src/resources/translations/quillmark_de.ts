<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>About Quillmark</source>
        <translation>Über Quillmark</translation>
    </message>
    <message>
        <source>Program icon</source>
        <translation>Programmsymbol</translation>
    </message>
    <message>
        <source>Product Name</source>
        <translation>Produktname</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Copyright</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentare</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CommandGuard</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>The saved unit, for review: its body is saved as it stands in the file, so edit only the change log here.</source>
        <translation>Die gespeicherte Unit, zur Durchsicht: Ihr Rumpf wird so gespeichert, wie er in der Datei steht; bearbeiten Sie hier nur das Änderungsprotokoll.</translation>
    </message>
    <message>
        <source>Da&amp;te:</source>
        <translation>Da&amp;tum:</translation>
    </message>
    <message>
        <source>User&apos;s &amp;Manual</source>
        <translation>&amp;Handbuch</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Open a Pascal unit (Ctrl+O) or drop one here</source>
        <translation>Öffnen Sie eine Pascal-Unit (Strg+O), oder ziehen Sie eine hierher</translation>
    </message>
    <message>
        <source>The changes were kept; nothing else was done</source>
        <translation>Die Änderungen wurden behalten; sonst wurde nichts getan</translation>
    </message>
    <message>
        <source>%1 is no longer there: it was deleted or moved since it was opened. Nothing was written.</source>
        <translation>%1 ist nicht mehr da: Die Datei wurde seit dem Öffnen gelöscht oder verschoben. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>The user&apos;s manual (README.md) was not found beside the program or in its documentation folder.</source>
        <translation>Das Handbuch (README.md) wurde weder neben dem Programm noch in seinem Dokumentationsordner gefunden.</translation>
    </message>
    <message>
        <source>Pascal Quillmark</source>
        <translation>Pascal Quillmark</translation>
    </message>
    <message>
        <source>Pascal Quillmark </source>
        <translation>Pascal Quillmark </translation>
    </message>
    <message>
        <source>Open Unit</source>
        <translation>Unit öffnen</translation>
    </message>
    <message>
        <source>&amp;Open Unit</source>
        <translation>Unit &amp;öffnen</translation>
    </message>
    <message>
        <source>Save Unit</source>
        <translation>Unit speichern</translation>
    </message>
    <message>
        <source>&amp;Save Unit</source>
        <translation>Unit &amp;speichern</translation>
    </message>
    <message>
        <source>&amp;Project Name:</source>
        <translation>&amp;Projekt:</translation>
    </message>
    <message>
        <source>Project Name</source>
        <translation>Projektname</translation>
    </message>
    <message>
        <source>&amp;Year:</source>
        <translation>&amp;Jahr:</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>&amp;Company:</source>
        <translation>&amp;Firma:</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Firma</translation>
    </message>
    <message>
        <source>Change &amp;Log Comment line:</source>
        <translation>&amp;Kommentar für das Änderungsprotokoll:</translation>
    </message>
    <message>
        <source>Change Log Comment line</source>
        <translation>Kommentar für das Änderungsprotokoll</translation>
    </message>
    <message>
        <source>Add Comment</source>
        <translation>Eintragen</translation>
    </message>
    <message>
        <source>A&amp;dd Comment</source>
        <translation>&amp;Eintragen</translation>
    </message>
    <message>
        <source>Date of the entry</source>
        <translation>Datum des Eintrags</translation>
    </message>
    <message>
        <source>Change log</source>
        <translation>Änderungsprotokoll</translation>
    </message>
    <message>
        <source>Main menu</source>
        <translation>Hauptmenü</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Open file was cancelled</source>
        <translation>Öffnen wurde abgebrochen</translation>
    </message>
    <message>
        <source>Nothing was opened</source>
        <translation>Nichts wurde geöffnet</translation>
    </message>
    <message>
        <source>Opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <source>%1 is no longer there; it was taken off the recent units.</source>
        <translation>%1 gibt es nicht mehr; die Unit wurde aus der Liste der zuletzt geöffneten genommen.</translation>
    </message>
    <message>
        <source>%1[*] - Pascal Quillmark</source>
        <extracomment>%1 is the file name of the open unit; [*] is where an unsaved change shows as &quot;*&quot;.</extracomment>
        <translation>%1[*] - Pascal Quillmark</translation>
    </message>
    <message>
        <source>No entry was added</source>
        <translation>Kein Eintrag hinzugefügt</translation>
    </message>
    <message>
        <source>Creating your comment!</source>
        <translation>Ihr Kommentar ist eingetragen!</translation>
    </message>
    <message>
        <source>Nothing was written</source>
        <translation>Nichts wurde geschrieben</translation>
    </message>
    <message>
        <source>Saving your Copyright/ID block comment</source>
        <translation>Ihr Copyright/ID-Blockkommentar ist gespeichert</translation>
    </message>
    <message>
        <source>Copyright (c) 2026 Quillmark developers</source>
        <translation>Copyright (c) 2026 die Quillmark-Entwickler</translation>
    </message>
    <message>
        <source>Copyright/ID block comment tool</source>
        <translation>Werkzeug für den Copyright/ID‑Blockkommentar</translation>
    </message>
</context>
<context>
    <name>Refusal</name>
    <message>
        <source>The Copyright/ID block has no change-log line below its fifth line to put the entry under: nothing was added. Type a // line into the change log first.</source>
        <translation>Der Copyright/ID-Block hat unter seiner fünften Zeile keine Zeile des Änderungsprotokolls, unter die der Eintrag käme: Es wurde nichts hinzugefügt. Tippen Sie zuerst eine //-Zeile in das Änderungsprotokoll.</translation>
    </message>
    <message>
        <source>Saving would change the code on line %1: nothing was written. Give the unit a Copyright/ID block of five comment lines first.</source>
        <translation>Speichern würde den Code in Zeile %1 ändern: Es wurde nichts geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block aus fünf Kommentarzeilen.</translation>
    </message>
    <message>
        <source>Saving would change the code on line %1: nothing was written. The unit holds a Ctrl-Z byte or a lone carriage return, which a save drops; remove it first.</source>
        <translation>Speichern würde den Code in Zeile %1 ändern: Es wurde nichts geschrieben. Die Unit enthält ein Strg-Z-Byte oder einen einzelnen Wagenrücklauf, den das Speichern weglässt; entfernen Sie ihn zuerst.</translation>
    </message>
    <message>
        <source>Saving would turn line %1 of the Copyright/ID block into code: nothing was written. Make every line of the block a // comment.</source>
        <translation>Speichern würde Zeile %1 des Copyright/ID-Blocks zu Code machen: Es wurde nichts geschrieben. Machen Sie jede Zeile des Blocks zu einem //-Kommentar.</translation>
    </message>
    <message>
        <source>Saving would put a Ctrl-Z byte on line %1, where the next read would end the unit: nothing was written. Remove it first.</source>
        <translation>Speichern würde ein Strg-Z-Byte in Zeile %1 setzen, wo das nächste Lesen die Unit beenden würde: Es wurde nichts geschrieben. Entfernen Sie es zuerst.</translation>
    </message>
    <message>
        <source>The Copyright/ID block of %1 was changed by another program since it was opened. Open it again.</source>
        <translation>Der Copyright/ID-Block von %1 wurde seit dem Öffnen von einem anderen Programm geändert. Öffnen Sie die Unit erneut.</translation>
    </message>
    <message>
        <source>Line %1 of %2 is not a // comment line (%3): a save writes only below // comment lines, so nothing was written. Give the unit a Copyright/ID block in front of it first (quillmark-cli adopt puts one there).</source>
        <translation>Zeile %1 von %2 ist keine //-Kommentarzeile (%3): Gespeichert wird nur unterhalb von //-Kommentarzeilen, daher wurde nichts geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block davor (quillmark-cli adopt setzt einen dorthin).</translation>
    </message>
    <message>
        <source>Line %1 of the Copyright/ID block would not be a // comment line (%2): a save writes only // comment lines, so nothing was written. Make every line of the block a // comment.</source>
        <translation>Zeile %1 des Copyright/ID-Blocks wäre keine //-Kommentarzeile (%2): Gespeichert werden nur //-Kommentarzeilen, daher wurde nichts geschrieben. Machen Sie jede Zeile des Blocks zu einem //-Kommentar.</translation>
    </message>
    <message>
        <source>Line %1 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends the unit: a save would drop it and what a read skips behind it, so nothing was written. Remove it first.</source>
        <translation>Zeile %1 des Copyright/ID-Blocks enthält ein Strg-Z-Byte, an dem Free Pascal die Unit beendet: Beim Speichern fielen es und das, was das Lesen dahinter überspringt, weg, daher wurde nichts geschrieben. Entfernen Sie es zuerst.</translation>
    </message>
    <message>
        <source>%1 is not a Pascal unit: its code begins with &quot;%2&quot;, not with unit, program, library or package, so it gets no Copyright/ID block. An include file gets one when its name ends in .inc.</source>
        <translation>%1 ist keine Pascal-Unit: Der Code darin beginnt mit „%2“, nicht mit unit, program, library oder package, daher bekommt sie keinen Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf .inc endet.</translation>
    </message>
    <message>
        <source>%1 is not a Pascal unit: it holds no code, so it gets no Copyright/ID block. An include file gets one when its name ends in .inc.</source>
        <translation>%1 ist keine Pascal-Unit: Die Datei enthält keinen Code, daher bekommt sie keinen Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf .inc endet.</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; cannot be saved in this unit&apos;s encoding (%2) on line %3: nothing was written.</source>
        <translation>Das Zeichen „%1“ kann in der Codierung dieser Unit (%2) nicht gespeichert werden (Zeile %3): Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; cannot be saved in this unit&apos;s encoding (%2): nothing was written.</source>
        <translation>Das Zeichen „%1“ kann in der Codierung dieser Unit (%2) nicht gespeichert werden: Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Another program changed the encoding of %1 from %2 to %3 since it was opened: nothing was written. Open it again.</source>
        <translation>Ein anderes Programm hat die Codierung von %1 seit dem Öffnen von %2 in %3 geändert: Es wurde nichts geschrieben. Öffnen Sie die Unit erneut.</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>Pascal sources (*.pas *.pp *.p *.inc *.dpr *.lpr *.dpk)</source>
        <translation>Pascal-Quelltexte (*.pas *.pp *.p *.inc *.dpr *.lpr *.dpk)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1 has changes that are not saved. Save them first?</source>
        <translation>%1 hat Änderungen, die nicht gespeichert sind. Zuerst speichern?</translation>
    </message>
</context>
</TS>
