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
        <source>Unknown error.</source>
        <translation>Unbekannter Fehler.</translation>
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
    <name>QPlatformTheme</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>Refusal</name>
    <message>
        <source>%1.</source>
        <translation>%1.</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Ungültiger Dateiname</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Dateizugriff verweigert</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>E/A-Fehler %1</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Datei „%1“ kann nicht erstellt werden. %2</translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation>Fehler beim Schreiben in den Datenstrom</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Listenindex außerhalb des gültigen Bereichs (%1)</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>In %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit</source>
        <translation>Dies ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Socket): Sie ist keine Pascal-Unit in Textform</translation>
    </message>
    <message>
        <source>%1 was replaced by a symbolic link since it was opened: nothing was written. Open it again</source>
        <translation>%1 wurde seit dem Öffnen durch einen symbolischen Link ersetzt: Es wurde nichts geschrieben. Öffnen Sie die Unit erneut</translation>
    </message>
    <message>
        <source>%1 was changed by another program during the save: nothing was written. Save it again</source>
        <translation>%1 wurde während des Speicherns von einem anderen Programm geändert: Es wurde nichts geschrieben. Speichern Sie erneut</translation>
    </message>
    <message>
        <source>This file holds NUL bytes: it is not a Pascal text unit</source>
        <translation>Diese Datei enthält NUL-Bytes: Sie ist keine Pascal-Unit in Textform</translation>
    </message>
    <message>
        <source>This file starts with a Ctrl-Z byte: it is not a Pascal text unit</source>
        <translation>Diese Datei beginnt mit einem Strg-Z-Byte: Sie ist keine Pascal-Unit in Textform</translation>
    </message>
    <message>
        <source>This file starts with a UTF-16 byte-order mark but holds no UTF-16 text: it is not a Pascal text unit</source>
        <translation>Diese Datei beginnt mit einer UTF-16-Bytereihenfolgemarke, enthält aber keinen UTF-16-Text: Sie ist keine Pascal-Unit in Textform</translation>
    </message>
    <message>
        <source>File in use by another program</source>
        <translation>Die Datei wird von einem anderen Programm verwendet</translation>
    </message>
    <message>
        <source>The unit&apos;s text was changed in the editor from line %1 on, where its body starts; the body is saved as it stands in the file, so nothing was written. Undo that change, or open the unit again</source>
        <translation>Der Text der Unit wurde im Editor ab Zeile %1 geändert, wo ihr Rumpf beginnt; der Rumpf wird so gespeichert, wie er in der Datei steht, daher wurde nichts geschrieben. Machen Sie diese Änderung rückgängig oder öffnen Sie die Unit erneut</translation>
    </message>
    <message>
        <source>%1: extensions: &quot;%2&quot; is not a Pascal source; the key may name only pas, pp, p, inc, dpr, dpk and lpr</source>
        <translation>%1: extensions: „%2“ ist keine Pascal-Quelle; der Schlüssel darf nur pas, pp, p, inc, dpr, dpk und lpr nennen</translation>
    </message>
    <message>
        <source>The code page &quot;%1&quot; is not known here: Quillmark writes the single-byte code pages over ASCII (%2)</source>
        <translation>Die Codepage „%1“ ist hier nicht bekannt: Quillmark schreibt die Ein-Byte-Codepages auf ASCII-Grundlage (%2)</translation>
    </message>
    <message>
        <source>Saving would change the code on line %1 (%2): nothing was written. Give the unit a Copyright/ID block of five comment lines first</source>
        <translation>Speichern würde den Code in Zeile %1 (%2) ändern: Es wurde nichts geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block aus fünf Kommentarzeilen</translation>
    </message>
    <message>
        <source>Adopting would change the code on line %1 (%2): nothing was written</source>
        <translation>Das Voranstellen des Blocks würde den Code in Zeile %1 (%2) ändern: Es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>Saving would turn line %1 (%2) of the Copyright/ID block into code: nothing was written. Make every line of the block a // comment</source>
        <translation>Speichern würde Zeile %1 (%2) des Copyright/ID-Blocks zu Code machen: Es wurde nichts geschrieben. Machen Sie jede Zeile des Blocks zu einem //-Kommentar</translation>
    </message>
    <message>
        <source>Saving would change the code on line %1 (%2): nothing was written. The unit holds a Ctrl-Z byte or a lone carriage return, which a save drops; remove it first</source>
        <translation>Speichern würde den Code in Zeile %1 (%2) ändern: Es wurde nichts geschrieben. Die Unit enthält ein Strg-Z-Byte oder einen einzelnen Wagenrücklauf, den das Speichern weglässt; entfernen Sie ihn zuerst</translation>
    </message>
    <message>
        <source>Saving would turn line %1 (%2) of the Copyright/ID block into code as Free Pascal reads it: nothing was written. %3, or %4</source>
        <translation>Speichern würde Zeile %1 (%2) des Copyright/ID-Blocks zu Code machen, wie Free Pascal sie liest: Es wurde nichts geschrieben. %3, oder %4</translation>
    </message>
    <message>
        <source>Saving would change the code on line %1 (%2) as Free Pascal reads it: nothing was written. %3, or %4</source>
        <translation>Speichern würde den Code in Zeile %1 (%2) ändern, wie Free Pascal ihn liest: Es wurde nichts geschrieben. %3, oder %4</translation>
    </message>
    <message>
        <source>Free Pascal nests { } and (* *) comments: take the { or (* that opens one inside another out of its comment</source>
        <translation>Free Pascal verschachtelt { }- und (* *)-Kommentare: Nehmen Sie die { oder (* , die einen Kommentar in einem anderen öffnet, aus ihrem Kommentar heraus</translation>
    </message>
    <message>
        <source>Free Pascal nests { } and (* *) comments, and the { or (* on line %1 of the saved unit opens one inside another: take it out of its comment</source>
        <translation>Free Pascal verschachtelt { }- und (* *)-Kommentare, und die { oder (* in Zeile %1 der gespeicherten Unit öffnet einen Kommentar in einem anderen: Nehmen Sie sie aus ihrem Kommentar heraus</translation>
    </message>
    <message>
        <source>Free Pascal nests { } and (* *) comments, and the { or (* on line %1 of the unit opens one inside another: take it out of its comment</source>
        <translation>Free Pascal verschachtelt { }- und (* *)-Kommentare, und die { oder (* in Zeile %1 der Unit öffnet einen Kommentar in einem anderen: Nehmen Sie sie aus ihrem Kommentar heraus</translation>
    </message>
    <message>
        <source>make every line of the block a // comment</source>
        <translation>machen Sie jede Zeile des Blocks zu einem //-Kommentar</translation>
    </message>
    <message>
        <source>give the unit a Copyright/ID block of five comment lines first</source>
        <translation>geben Sie der Unit zuerst einen Copyright/ID-Block aus fünf Kommentarzeilen</translation>
    </message>
    <message>
        <source>Saving would change the line ends inside the multi-line string on line %1 (%2): nothing was written. They are part of the string, and a save writes the unit&apos;s line ends anew; give the whole unit one kind of line end first</source>
        <translation>Speichern würde die Zeilenenden in der mehrzeiligen Zeichenkette in Zeile %1 (%2) ändern: Es wurde nichts geschrieben. Sie gehören zur Zeichenkette, und das Speichern schreibt die Zeilenenden der Unit neu; geben Sie der ganzen Unit zuerst eine einzige Art von Zeilenende</translation>
    </message>
    <message>
        <source>Saving would put a Ctrl-Z byte on line %1, where the next read would end the unit: nothing was written. Remove it first</source>
        <translation>Speichern würde ein Strg-Z-Byte in Zeile %1 setzen, wo das nächste Lesen die Unit beenden würde: Es wurde nichts geschrieben. Entfernen Sie es zuerst</translation>
    </message>
    <message>
        <source>The Copyright/ID block of %1 was changed by another program since it was opened. Open it again</source>
        <translation>Der Copyright/ID-Block von %1 wurde seit dem Öffnen von einem anderen Programm geändert. Öffnen Sie die Unit erneut</translation>
    </message>
    <message>
        <source>The Copyright/ID block has no change-log line below its fifth line to put the entry under: nothing was added. Type a // line into the change log first</source>
        <translation>Der Copyright/ID-Block hat unter seiner fünften Zeile keine Zeile des Änderungsprotokolls, unter die der Eintrag käme: Es wurde nichts hinzugefügt. Tippen Sie zuerst eine //-Zeile in das Änderungsprotokoll</translation>
    </message>
    <message>
        <source>%1 is locked by another save (Quillmark&apos;s or another program&apos;s) that has not ended in %2: nothing was written. Save it again once that save is done</source>
        <translation>%1 ist durch ein anderes Speichern (von Quillmark oder einem anderen Programm) gesperrt, das in %2 nicht zu Ende gekommen ist: Es wurde nichts geschrieben. Speichern Sie erneut, sobald jenes Speichern beendet ist</translation>
    </message>
    <message>
        <source>%1 is locked by another save (Quillmark&apos;s or another program&apos;s) that has not ended in %2: it was not opened. Open it again once that save is done</source>
        <translation>%1 ist durch ein anderes Speichern (von Quillmark oder einem anderen Programm) gesperrt, das in %2 nicht zu Ende gekommen ist: Die Unit wurde nicht geöffnet. Öffnen Sie sie erneut, sobald jenes Speichern beendet ist</translation>
    </message>
    <message>
        <source>%1 second</source>
        <translation>%1 Sekunde</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 was being saved when Quillmark stopped and has been changed by another program since: nothing was written. Its content from before that save is in %2; take from it what you need, then remove it and open the unit again</source>
        <translation>%1 wurde gerade gespeichert, als Quillmark anhielt, und wurde seitdem von einem anderen Programm geändert: Es wurde nichts geschrieben. Ihr Inhalt von vor diesem Speichern steht in %2; entnehmen Sie daraus, was Sie brauchen, entfernen Sie die Datei dann und öffnen Sie die Unit erneut</translation>
    </message>
    <message>
        <source>%1 has a journal beside it, %2, that is not put back: %3. Nothing was written; look at it, remove it, then save again</source>
        <translation>Neben %1 liegt ein Journal, %2, das nicht zurückgespielt wird: %3. Es wurde nichts geschrieben; sehen Sie es sich an, entfernen Sie es und speichern Sie dann erneut</translation>
    </message>
    <message>
        <source>%1 has a journal beside it, %2, that is not put back: %3. It is left as it is; remove it once you have looked at it</source>
        <translation>Neben %1 liegt ein Journal, %2, das nicht zurückgespielt wird: %3. Es bleibt, wie es ist; entfernen Sie es, sobald Sie es sich angesehen haben</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>Es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it belongs to another user</source>
        <translation>Es gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>the unit belongs to another user</source>
        <translation>Die Unit gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>other users may put files into its folder</source>
        <translation>Andere Benutzer dürfen Dateien in seinen Ordner legen</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>Es kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>it is not whole</source>
        <translation>Es ist nicht vollständig</translation>
    </message>
    <message>
        <source>it was not written by this user on this machine</source>
        <translation>Es wurde nicht von diesem Benutzer auf diesem Rechner geschrieben</translation>
    </message>
    <message>
        <source>it was written for another file</source>
        <translation>Es wurde für eine andere Datei geschrieben</translation>
    </message>
    <message>
        <source>Line %1 of %2 is not %3 (%4): saving would overwrite it, so nothing was written. Give the unit a Copyright/ID block in front of its own header first</source>
        <translation>Zeile %1 von %2 ist nicht %3 (%4): Speichern würde sie überschreiben, daher wurde nichts geschrieben. Setzen Sie der Unit zuerst einen Copyright/ID-Block vor ihren eigenen Kopf</translation>
    </message>
    <message>
        <source>Line %1 of %2 (%3) starts the unit&apos;s body, before %4 (line %5): saving would overwrite it, so nothing was written. Give the unit a Copyright/ID block in front of its own header first</source>
        <translation>Zeile %1 von %2 (%3) beginnt den Rumpf der Unit, vor %4 (Zeile %5): Speichern würde sie überschreiben, daher wurde nichts geschrieben. Setzen Sie der Unit zuerst einen Copyright/ID-Block vor ihren eigenen Kopf</translation>
    </message>
    <message>
        <source>%1 ends at line %2, before %3 (line %4): saving would write over its own lines, so nothing was written. Give the unit a Copyright/ID block in front of its own header first</source>
        <translation>%1 endet in Zeile %2, vor %3 (Zeile %4): Speichern würde ihre eigenen Zeilen überschreiben, daher wurde nichts geschrieben. Setzen Sie der Unit zuerst einen Copyright/ID-Block vor ihren eigenen Kopf</translation>
    </message>
    <message>
        <source>this tool&apos;s project line</source>
        <translation>die Projektzeile dieses Werkzeugs</translation>
    </message>
    <message>
        <source>this tool&apos;s copyright line</source>
        <translation>die Copyright-Zeile dieses Werkzeugs</translation>
    </message>
    <message>
        <source>The head of this unit is in another form: %1. Save Unit offers to put a Copyright/ID block in front of it</source>
        <translation>Der Kopf dieser Unit hat eine andere Form: %1. „Unit speichern“ bietet an, ihm einen Copyright/ID-Block voranzustellen</translation>
    </message>
    <message>
        <source>line %1 is not %2</source>
        <translation>Zeile %1 ist nicht %2</translation>
    </message>
    <message>
        <source>its body starts on line %1, before %2</source>
        <translation>ihr Rumpf beginnt in Zeile %1, vor %2</translation>
    </message>
    <message>
        <source>it ends at line %1, before %2</source>
        <translation>sie endet in Zeile %1, vor %2</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; cannot be saved in this unit&apos;s encoding (%2) on line %3: nothing was written</source>
        <translation>Das Zeichen „%1“ kann in der Codierung dieser Unit (%2) nicht gespeichert werden (Zeile %3): Es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>The character &quot;%1&quot; cannot be saved in this unit&apos;s encoding (%2): nothing was written</source>
        <translation>Das Zeichen „%1“ kann in der Codierung dieser Unit (%2) nicht gespeichert werden: Es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>Line %1 would hold bytes that are no %2 text: nothing was written</source>
        <translation>Zeile %1 enthielte Bytes, die kein %2-Text sind: Es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>Another program changed the encoding of %1 from %2 to %3 since it was opened: nothing was written. Open it again</source>
        <translation>Ein anderes Programm hat die Codierung von %1 seit dem Öffnen von %2 in %3 geändert: Es wurde nichts geschrieben. Öffnen Sie die Unit erneut</translation>
    </message>
    <message>
        <source>Line %1 of %2 is not a // comment line (%3): a save writes only below // comment lines, so nothing was written. Give the unit a Copyright/ID block in front of it first (quillmark-cli adopt puts one there)</source>
        <translation>Zeile %1 von %2 ist keine //-Kommentarzeile (%3): Gespeichert wird nur unterhalb von //-Kommentarzeilen, daher wurde nichts geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block davor (quillmark-cli adopt setzt einen dorthin)</translation>
    </message>
    <message>
        <source>Line %1 of the Copyright/ID block would not be a // comment line (%2): a save writes only // comment lines, so nothing was written. Make every line of the block a // comment</source>
        <translation>Zeile %1 des Copyright/ID-Blocks wäre keine //-Kommentarzeile (%2): Gespeichert werden nur //-Kommentarzeilen, daher wurde nichts geschrieben. Machen Sie jede Zeile des Blocks zu einem //-Kommentar</translation>
    </message>
    <message>
        <source>Line %1 of the Copyright/ID block (%2) would read back as another year or company, so nothing was written. Give the year as YYYY or YYYY-YYYY from 2000 on, and after a four-digit year a company that does not start with 2</source>
        <translation>Zeile %1 des Copyright/ID-Blocks (%2) ergäbe gelesen ein anderes Jahr oder eine andere Firma, daher wurde nichts geschrieben. Geben Sie das Jahr als JJJJ oder JJJJ-JJJJ ab 2000 an und nach einem vierstelligen Jahr eine Firma, die nicht mit 2 beginnt</translation>
    </message>
    <message>
        <source>Line %1 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends the unit: a save would drop it and what a read skips behind it, so nothing was written. Remove it first</source>
        <translation>Zeile %1 des Copyright/ID-Blocks enthält ein Strg-Z-Byte, an dem Free Pascal die Unit beendet: Beim Speichern fielen es und das, was das Lesen dahinter überspringt, weg, daher wurde nichts geschrieben. Entfernen Sie es zuerst</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1 ist %2</translation>
    </message>
    <message>
        <source>not a Pascal unit: its code begins with &quot;%1&quot;, not with unit, program, library or package, so it gets no Copyright/ID block. An include file gets one when its name ends in .inc</source>
        <translation>keine Pascal-Unit: Der Code darin beginnt mit „%1“, nicht mit unit, program, library oder package, daher bekommt sie keinen Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf .inc endet</translation>
    </message>
    <message>
        <source>not a Pascal unit: it holds no code, so it gets no Copyright/ID block. An include file gets one when its name ends in .inc</source>
        <translation>keine Pascal-Unit: Die Datei enthält keinen Code, daher bekommt sie keinen Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf .inc endet</translation>
    </message>
    <message>
        <source>%1 was being saved when Quillmark stopped: its old content was put back from %2</source>
        <translation>%1 wurde gerade gespeichert, als Quillmark anhielt: Ihr alter Inhalt wurde aus %2 zurückgespielt</translation>
    </message>
    <message>
        <source>%1 was being saved when Quillmark stopped and holds part of the new content: its old content in %2 was not put back here. The next save of the unit puts it back</source>
        <translation>%1 wurde gerade gespeichert, als Quillmark anhielt, und enthält einen Teil des neuen Inhalts: Ihr alter Inhalt in %2 wurde hier nicht zurückgespielt. Das nächste Speichern der Unit spielt ihn zurück</translation>
    </message>
    <message>
        <source>%1: %2 is left from a save that Quillmark stopped, and the unit is whole; the next save of the unit removes it</source>
        <translation>%1: %2 ist von einem Speichern übrig geblieben, bei dem Quillmark anhielt, und die Unit ist vollständig; das nächste Speichern der Unit entfernt die Datei</translation>
    </message>
    <message>
        <source>Skipped the settings file %1: %2</source>
        <translation>Die Einstellungsdatei %1 wurde übergangen: %2</translation>
    </message>
    <message>
        <source>belongs to another user</source>
        <translation>Sie gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>may be written by every user</source>
        <translation>Jeder Benutzer darf in sie schreiben</translation>
    </message>
    <message>
        <source>its folder %1 belongs to another user</source>
        <translation>Ihr Ordner %1 gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>its folder %1 may be written by every user</source>
        <translation>Jeder Benutzer darf in ihren Ordner %1 schreiben</translation>
    </message>
    <message>
        <source>windows-1250 to windows-1258, iso-8859-1 to iso-8859-16, koi8-r, koi8-u, cp437, cp850, cp852, cp866</source>
        <translation>windows-1250 bis windows-1258, iso-8859-1 bis iso-8859-16, koi8-r, koi8-u, cp437, cp850, cp852, cp866</translation>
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
    <message>
        <source>Put the unit&apos;s old content back now, as it was before that save?</source>
        <translation>Den alten Inhalt der Unit jetzt zurückspielen, wie er vor jenem Speichern war?</translation>
    </message>
    <message>
        <source>Put a Copyright/ID block in front of the unit&apos;s own header, which stays as it is below it, and save?</source>
        <translation>Dem eigenen Kopf der Unit einen Copyright/ID-Block voranstellen (der Kopf bleibt darunter, wie er ist) und speichern?</translation>
    </message>
</context>
</TS>
