<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Cleanup</name>
    <message>
        <source>A folder the system or you rely on. Only its contents can be cleaned up.</source>
        <translation>Ein Ordner, auf den das System oder Sie angewiesen sind. Nur sein Inhalt kann aufgeräumt werden.</translation>
    </message>
    <message>
        <source>A system link into the data volume.</source>
        <translation>Eine Systemverknüpfung in den Datenträger mit den Daten.</translation>
    </message>
    <message>
        <source>A user&apos;s home folder.</source>
        <translation>Der persönliche Ordner eines Benutzers.</translation>
    </message>
    <message>
        <source>A volume.</source>
        <translation>Ein Datenträger.</translation>
    </message>
    <message>
        <source>Administrator actions need the installed program.</source>
        <translation>Aktionen als Administrator setzen das installierte Programm voraus.</translation>
    </message>
    <message>
        <source>Already removed.</source>
        <translation>Bereits entfernt.</translation>
    </message>
    <message>
        <source>Another volume is mounted here.</source>
        <translation>Hier ist ein anderer Datenträger eingehängt.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>Contains your home folder.</source>
        <translation>Enthält Ihren persönlichen Ordner.</translation>
    </message>
    <message>
        <source>Couldn&apos;t start %1: %2</source>
        <translation>%1 konnte nicht gestartet werden: %2</translation>
    </message>
    <message>
        <source>It no longer exists.</source>
        <translation>Es ist nicht mehr vorhanden.</translation>
    </message>
    <message>
        <source>Not a valid path.</source>
        <translation>Kein gültiger Pfad.</translation>
    </message>
    <message>
        <source>Only the Trash is allowed for this item.</source>
        <translation>Dieses Objekt darf nur in den Papierkorb gelegt werden.</translation>
    </message>
    <message>
        <source>Part of the operating system, protected by the system.</source>
        <translation>Teil des Betriebssystems, vom System geschützt.</translation>
    </message>
    <message>
        <source>Quillstead needs administrator rights to delete “%1”.</source>
        <translation>Quillstead benötigt Administratorrechte, um „%1“ zu löschen.</translation>
    </message>
    <message>
        <source>The folder changed while the system asked for the password, so nothing was deleted. Scan again.</source>
        <translation>Der Ordner hat sich geändert, während das System nach dem Passwort gefragt hat. Daher wurde nichts gelöscht. Scannen Sie erneut.</translation>
    </message>
    <message>
        <source>The whole disk.</source>
        <translation>Die ganze Festplatte.</translation>
    </message>
    <message>
        <source>This is the scanned folder itself. Scan the folder above it to remove it.</source>
        <translation>Das ist der gescannte Ordner selbst. Scannen Sie den übergeordneten Ordner, um ihn zu entfernen.</translation>
    </message>
    <message>
        <source>This volume&apos;s Trash folder belongs to someone else.</source>
        <translation>Der Papierkorb-Ordner dieses Datenträgers gehört jemand anderem.</translation>
    </message>
    <message>
        <source>rustup keeps a record of this documentation. Remove it with rustup.</source>
        <translation>rustup verzeichnet diese Dokumentation als installiert. Entfernen Sie sie mit rustup.</translation>
    </message>
    <message>
        <source>Partly removed (%1 freed): </source>
        <translation>Teilweise entfernt (%1 freigegeben): </translation>
    </message>
    <message>
        <source>Only items that rebuild by themselves are deleted as administrator. Your user isn&apos;t allowed to move it; its owner or an administrator can remove it.</source>
        <translation>Als Administrator werden nur Objekte gelöscht, die sich von selbst neu aufbauen. Ihr Benutzer darf es nicht verschieben; sein Eigentümer oder ein Administrator kann es entfernen.</translation>
    </message>
</context>
<context>
    <name>Desktop</name>
    <message>
        <source>The address %1 could not be opened. No web browser is set up on this computer.</source>
        <translation>Die Adresse %1 konnte nicht geöffnet werden. Auf diesem Computer ist kein Webbrowser eingerichtet.</translation>
    </message>
    <message>
        <source>The folder %1 could not be opened. No file manager is set up on this computer.</source>
        <translation>Der Ordner %1 konnte nicht geöffnet werden. Auf diesem Computer ist kein Dateimanager eingerichtet.</translation>
    </message>
</context>
<context>
    <name>FormatBytes</name>
    <message>
        <source>%@ GB</source>
        <translation>%@ GB</translation>
    </message>
    <message>
        <source>%@ MB</source>
        <translation>%@ MB</translation>
    </message>
    <message>
        <source>%@ PB</source>
        <translation>%@ PB</translation>
    </message>
    <message>
        <source>%@ TB</source>
        <translation>%@ TB</translation>
    </message>
    <message>
        <source>%@ byte</source>
        <translation>%@ Byte</translation>
    </message>
    <message>
        <source>%@ bytes</source>
        <translation>%@ Byte</translation>
    </message>
    <message>
        <source>%@ kB</source>
        <translation>%@ kB</translation>
    </message>
    <message>
        <source>Zero kB</source>
        <translation>Null kB</translation>
    </message>
</context>
<context>
    <name>NodeContextMenu</name>
    <message>
        <source>Add to Clean Up</source>
        <translation>Zum Aufräumen hinzufügen</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Folder Above Is in Clean Up</source>
        <translation>Übergeordneter Ordner ist zum Aufräumen vorgemerkt</translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation>Im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Remove from Clean Up</source>
        <translation>Aus dem Aufräumen entfernen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Herauszoomen</translation>
    </message>
    <message>
        <source>Zoom Treemap Here</source>
        <translation>Treemap hierher zoomen</translation>
    </message>
    <message>
        <source>Zoom to Top</source>
        <translation>Ganz herauszoomen</translation>
    </message>
</context>
<context>
    <name>SafetyBadge</name>
    <message>
        <source>Safe to delete</source>
        <translation>Sicher löschbar</translation>
    </message>
    <message>
        <source>Re-created when needed</source>
        <translation>Bei Bedarf neu erstellt</translation>
    </message>
    <message>
        <source>Check before deleting</source>
        <translation>Vor dem Löschen prüfen</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
</context>
<context>
    <name>ScanCore</name>
    <message>
        <source>Not a directory: %1</source>
        <translation>Kein Ordner: %1</translation>
    </message>
    <message>
        <source>Path not found: %1</source>
        <translation>Pfad nicht gefunden: %1</translation>
    </message>
    <message>
        <source>The scan of %1 is already running.</source>
        <translation>Der Scan von %1 läuft bereits.</translation>
    </message>
    <message>
        <source>The system gave the scan of %1 no thread to run on.</source>
        <translation>Das System hat dem Scan von %1 keinen Thread zur Verfügung gestellt.</translation>
    </message>
</context>
<context>
    <name>Support</name>
    <message>
        <source>Item</source>
        <translation>Objekt</translation>
    </message>
</context>
<context>
    <name>VolumeList</name>
    <message>
        <source>File System</source>
        <translation>Dateisystem</translation>
    </message>
</context>
<context>
    <name>quill::AboutPanel</name>
    <message>
        <source>Everything stays on this computer: no uploads, no tracking.</source>
        <translation>Alles bleibt auf diesem Computer: keine Uploads, kein Tracking.</translation>
    </message>
    <message>
        <source>Quillstead is free. If it saved you some space, buy me a coffee at</source>
        <translation>Quillstead ist kostenlos. Wenn es Ihnen Platz gespart hat, spendieren Sie mir einen Kaffee auf</translation>
    </message>
    <message>
        <source>About Quillstead</source>
        <translation>Über Quillstead</translation>
    </message>
    <message>
        <source>Quillstead</source>
        <translation>Quillstead</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>quill::AppMenus</name>
    <message>
        <source>Add to Clean Up</source>
        <translation>Zum Aufräumen hinzufügen</translation>
    </message>
    <message>
        <source>Remove from Clean Up</source>
        <translation>Aus dem Aufräumen entfernen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Scan Folder…</source>
        <translation>Ordner scannen…</translation>
    </message>
    <message>
        <source>Rescan</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>Back to Start</source>
        <translation>Zurück zum Start</translation>
    </message>
    <message>
        <source>Clean Up…</source>
        <translation>Aufräumen…</translation>
    </message>
    <message>
        <source>Show Cleanup Log</source>
        <translation>Aufräumprotokoll anzeigen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Show File Types</source>
        <translation>Dateitypen anzeigen</translation>
    </message>
    <message>
        <source>Show Inspector</source>
        <translation>Inspektor anzeigen</translation>
    </message>
    <message>
        <source>Classic Treemap Style</source>
        <translation>Klassischer Treemap-Stil</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Gehe zu</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Hineinzoomen</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Herauszoomen</translation>
    </message>
    <message>
        <source>Zoom to Top</source>
        <translation>Ganz herauszoomen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Quillstead Website</source>
        <translation>Quillstead-Website</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Buy Me a Coffee…</source>
        <translation>Spendieren Sie mir einen Kaffee…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen…</translation>
    </message>
    <message>
        <source>About Quillstead</source>
        <translation>Über Quillstead</translation>
    </message>
</context>
<context>
    <name>quill::AppModel</name>
    <message>
        <source>Nothing scanned.</source>
        <translation>Nichts gescannt.</translation>
    </message>
    <message>
        <source>Protected by the system. Even root can&apos;t read it.</source>
        <translation>Vom System geschützt. Selbst root kann es nicht lesen.</translation>
    </message>
    <message>
        <source>Couldn&apos;t be read. Your user has no permission to read it.</source>
        <translation>Konnte nicht gelesen werden. Ihr Benutzerkonto hat keine Leseberechtigung dafür.</translation>
    </message>
    <message>
        <source>The folder didn&apos;t answer.</source>
        <translation>Der Ordner hat nicht geantwortet.</translation>
    </message>
</context>
<context>
    <name>quill::BasketRow</name>
    <message>
        <source>Method</source>
        <translation>Methode</translation>
    </message>
    <message>
        <source>Trash can be undone. Delete frees the space at once.</source>
        <translation>Der Papierkorb lässt sich rückgängig machen. Löschen gibt den Platz sofort frei.</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Only items that rebuild by themselves can be deleted immediately; this one stays recoverable.</source>
        <translation>Nur Objekte, die sich von selbst neu aufbauen, können sofort gelöscht werden; dieses bleibt wiederherstellbar.</translation>
    </message>
    <message>
        <source>Remove from Clean Up</source>
        <translation>Aus dem Aufräumen entfernen</translation>
    </message>
    <message>
        <source>Keep this item</source>
        <translation>Dieses Objekt behalten</translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation>Im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Open this folder in the file manager to check what&apos;s inside</source>
        <translation>Diesen Ordner im Dateimanager öffnen, um den Inhalt zu prüfen</translation>
    </message>
    <message>
        <source>Show this file in the file manager</source>
        <translation>Diese Datei im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
</context>
<context>
    <name>quill::CleanupView</name>
    <message>
        <source>Clean Up</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>Nothing to Clean Up</source>
        <translation>Nichts zum Aufräumen</translation>
    </message>
    <message>
        <source>Add items with right-click › Add to Clean Up, with %1, or from a recommendation.</source>
        <translation>Fügen Sie Objekte per Rechtsklick › Zum Aufräumen hinzufügen, mit %1 oder aus einer Empfehlung hinzu.</translation>
    </message>
    <message>
        <source>Items in the Trash still use space until you empty it. The file manager can put them back.</source>
        <translation>Objekte im Papierkorb belegen weiterhin Platz, bis Sie ihn leeren. Der Dateimanager kann sie zurücklegen.</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Stops after the current item</source>
        <translation>Stoppt nach dem aktuellen Objekt</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>%1 freed</source>
        <translation>%1 freigegeben</translation>
    </message>
    <message>
        <source>%1 moved to the Trash</source>
        <translation>%1 in den Papierkorb gelegt</translation>
    </message>
    <message>
        <source>%1 not removed</source>
        <translation>%1 nicht entfernt</translation>
    </message>
    <message>
        <source>Nothing was removed.</source>
        <translation>Es wurde nichts entfernt.</translation>
    </message>
    <message>
        <source>Cleaning up…</source>
        <translation>Wird aufgeräumt…</translation>
    </message>
    <message>
        <source>Nothing selected yet.</source>
        <translation>Noch nichts ausgewählt.</translation>
    </message>
    <message>
        <source>%1 items. Check what goes and how.</source>
        <translation>%1 Objekte. Prüfen Sie, was entfernt wird und wie.</translation>
    </message>
    <message>
        <source>Delete %1 items (%2) immediately?</source>
        <translation>%1 Objekte (%2) sofort löschen?</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message>
        <source>Deleted items can&apos;t be restored. Apps rebuild these by themselves when they need them again.</source>
        <translation>Gelöschte Objekte lassen sich nicht wiederherstellen. Programme bauen sie von selbst neu auf, wenn sie sie wieder brauchen.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete and Move to Trash</source>
        <translation>Löschen und in den Papierkorb legen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 items are deleted immediately and can&apos;t be restored.</source>
        <translation>%1 Objekte werden sofort gelöscht und lassen sich nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>%1 of %2: %3</source>
        <translation>%1 von %2: %3</translation>
    </message>
    <message>
        <source>1 item. Check what goes and how.</source>
        <translation>1 Objekt. Prüfen Sie, was entfernt wird und wie.</translation>
    </message>
    <message>
        <source>Delete 1 item (%1) immediately?</source>
        <translation>1 Objekt (%1) sofort löschen?</translation>
    </message>
    <message>
        <source>1 item is deleted immediately and can&apos;t be restored.</source>
        <translation>1 Objekt wird sofort gelöscht und lässt sich nicht wiederherstellen.</translation>
    </message>
</context>
<context>
    <name>quill::CommandRow</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Run…</source>
        <translation>Ausführen…</translation>
    </message>
    <message>
        <source>Run the command here; Quillstead asks first and shows what it prints</source>
        <translation>Den Befehl hier ausführen; Quillstead fragt vorher und zeigt seine Ausgabe</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <source>Copy the command to paste it into a terminal</source>
        <translation>Den Befehl kopieren, um ihn in ein Terminal einzufügen</translation>
    </message>
</context>
<context>
    <name>quill::CommandSheet</name>
    <message>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Runs as administrator. The system asks for your password first.</source>
        <translation>Läuft als Administrator. Das System fragt zuerst nach Ihrem Passwort.</translation>
    </message>
    <message>
        <source>Preview first with “%1”: it shows what would happen without changing anything.</source>
        <translation>Prüfen Sie zuerst mit „%1“: Das zeigt, was passieren würde, ohne etwas zu ändern.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Scan Again</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Run this command?</source>
        <translation>Diesen Befehl ausführen?</translation>
    </message>
    <message>
        <source>Quillstead runs it in your home folder with your shell&apos;s PATH.</source>
        <translation>Quillstead führt ihn in Ihrem persönlichen Ordner mit dem PATH Ihrer Shell aus.</translation>
    </message>
    <message>
        <source>Previewing…</source>
        <translation>Vorschau läuft…</translation>
    </message>
    <message>
        <source>Running…</source>
        <translation>Wird ausgeführt…</translation>
    </message>
    <message>
        <source>Ended with exit code %1.</source>
        <translation>Mit Exit-Code %1 beendet.</translation>
    </message>
    <message>
        <source>Preview finished. Nothing was changed.</source>
        <translation>Vorschau beendet. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Finished. Scan again to see the space it freed.</source>
        <translation>Fertig. Scannen Sie erneut, um den freigegebenen Platz zu sehen.</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>Gestoppt.</translation>
    </message>
    <message>
        <source>Quillstead needs administrator rights to run “%1”.</source>
        <translation>Quillstead benötigt Administratorrechte, um „%1“ auszuführen.</translation>
    </message>
</context>
<context>
    <name>quill::CommandText</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
</context>
<context>
    <name>quill::ContentView</name>
    <message>
        <source>Choose a Folder to Scan</source>
        <translation>Ordner zum Scannen auswählen</translation>
    </message>
    <message>
        <source>Quillstead</source>
        <translation>Quillstead</translation>
    </message>
</context>
<context>
    <name>quill::FileOutlineModel</name>
    <message>
        <source>Another volume is mounted here; it is not included</source>
        <translation>Hier ist ein anderer Datenträger eingehängt; er ist nicht enthalten</translation>
    </message>
    <message>
        <source>In Clean Up</source>
        <translation>Zum Aufräumen vorgemerkt</translation>
    </message>
    <message>
        <source>%1: could be cleaned up – see the inspector</source>
        <translation>%1: kann aufgeräumt werden – siehe Inspektor</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>% of Parent</source>
        <translation>% des Ordners</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
</context>
<context>
    <name>quill::FileTypeLegend</name>
    <message>
        <source>No extension</source>
        <translation>Ohne Endung</translation>
    </message>
    <message>
        <source>%1 file</source>
        <translation>%1-Datei</translation>
    </message>
    <message>
        <source>File Types</source>
        <translation>Dateitypen</translation>
    </message>
    <message>
        <source>Clear Highlight</source>
        <translation>Hervorhebung aufheben</translation>
    </message>
</context>
<context>
    <name>quill::HiddenRecommendationsView</name>
    <message>
        <source>Show All Again</source>
        <translation>Alle wieder anzeigen</translation>
    </message>
    <message>
        <source>No Hidden Recommendations</source>
        <translation>Keine ausgeblendeten Empfehlungen</translation>
    </message>
    <message>
        <source>Hide a recommendation or a folder from its context menu in the Overview, and it shows up here.</source>
        <translation>Empfehlungen und Ordner, die Sie über ihr Kontextmenü in der Übersicht ausblenden, erscheinen hier.</translation>
    </message>
    <message>
        <source>Recommendations</source>
        <translation>Empfehlungen</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Show Again</source>
        <translation>Wieder anzeigen</translation>
    </message>
    <message>
        <source>Hidden Recommendations…</source>
        <translation>Ausgeblendete Empfehlungen…</translation>
    </message>
</context>
<context>
    <name>quill::IndeterminateBar</name>
    <message>
        <source>Scanning</source>
        <translation>Scan läuft</translation>
    </message>
</context>
<context>
    <name>quill::InspectorView</name>
    <message>
        <source>Nothing Selected</source>
        <translation>Nichts ausgewählt</translation>
    </message>
    <message>
        <source>Select a file or folder in the list or the treemap.</source>
        <translation>Wählen Sie eine Datei oder einen Ordner in der Liste oder der Treemap aus.</translation>
    </message>
    <message>
        <source>Inside %1</source>
        <translation>In %1</translation>
    </message>
    <message>
        <source>Select %1</source>
        <translation>%1 auswählen</translation>
    </message>
    <message>
        <source>On disk</source>
        <translation>Belegt</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>Dateigröße</translation>
    </message>
    <message>
        <source>Of parent</source>
        <translation>Anteil am Ordner</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Another volume is mounted here. Its contents are not counted.</source>
        <translation>Hier ist ein anderer Datenträger eingehängt. Sein Inhalt wird nicht mitgezählt.</translation>
    </message>
    <message>
        <source>Excluded from the scan.</source>
        <translation>Vom Scan ausgenommen.</translation>
    </message>
    <message>
        <source>A further hard link to a file counted elsewhere, so it adds no size here.</source>
        <translation>Ein weiterer harter Link auf eine anderswo gezählte Datei; er trägt hier keine Größe bei.</translation>
    </message>
    <message>
        <source>Stored in iCloud only; takes no space on this computer.</source>
        <translation>Nur in iCloud gespeichert; belegt keinen Platz auf diesem Computer.</translation>
    </message>
    <message>
        <source>Compressed by the file system.</source>
        <translation>Vom Dateisystem komprimiert.</translation>
    </message>
    <message>
        <source>System firmlink into the data volume.</source>
        <translation>Systemverknüpfung in den Datenträger mit den Daten.</translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation>Im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Remove from Clean Up</source>
        <translation>Aus dem Aufräumen entfernen</translation>
    </message>
    <message>
        <source>Folder Above Is in Clean Up</source>
        <translation>Übergeordneter Ordner ist zum Aufräumen vorgemerkt</translation>
    </message>
    <message>
        <source>Add to Clean Up</source>
        <translation>Zum Aufräumen hinzufügen</translation>
    </message>
    <message>
        <source>Collect it for removal (Ctrl+Backspace); nothing is removed before you confirm</source>
        <translation>Zum Entfernen sammeln (Strg+Rücktaste); nichts wird entfernt, bevor Sie bestätigen</translation>
    </message>
    <message>
        <source>Zoom Treemap Here</source>
        <translation>Treemap hierher zoomen</translation>
    </message>
</context>
<context>
    <name>quill::ItemRow</name>
    <message>
        <source>Add to Clean Up</source>
        <translation>Zum Aufräumen hinzufügen</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <source>Don&apos;t Suggest This Folder Again</source>
        <translation>Diesen Ordner nicht mehr vorschlagen</translation>
    </message>
    <message>
        <source>Folder Above Is in Clean Up</source>
        <translation>Übergeordneter Ordner ist zum Aufräumen vorgemerkt</translation>
    </message>
    <message>
        <source>In Clean Up</source>
        <translation>Zum Aufräumen vorgemerkt</translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation>Im Dateimanager öffnen</translation>
    </message>
    <message>
        <source>Open this folder in the file manager to check what&apos;s inside</source>
        <translation>Diesen Ordner im Dateimanager öffnen, um den Inhalt zu prüfen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Remove from Clean Up</source>
        <translation>Aus dem Aufräumen entfernen</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Show this file in the file manager</source>
        <translation>Diese Datei im Dateimanager anzeigen</translation>
    </message>
</context>
<context>
    <name>quill::LanguageRow</name>
    <message>
        <source>Same as System</source>
        <translation>Wie im System</translation>
    </message>
</context>
<context>
    <name>quill::MainToolBar</name>
    <message>
        <source>Clean Up</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>Clean Up: add items with Ctrl+Backspace or from a recommendation</source>
        <translation>Aufräumen: Objekte mit Strg+Rücktaste oder aus einer Empfehlung hinzufügen</translation>
    </message>
    <message>
        <source>Clean Up · %1</source>
        <translation>Aufräumen · %1</translation>
    </message>
    <message>
        <source>Review and remove the %1 items in Clean Up</source>
        <translation>Die %1 zum Aufräumen vorgemerkten Objekte prüfen und entfernen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Back to the start screen</source>
        <translation>Zurück zum Startbildschirm</translation>
    </message>
    <message>
        <source>Rescan</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>Scan the same folder again</source>
        <translation>Denselben Ordner erneut scannen</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Herauszoomen</translation>
    </message>
    <message>
        <source>Show the parent folder in the treemap (Ctrl+Up)</source>
        <translation>Den übergeordneten Ordner in der Treemap anzeigen (Strg+Hoch)</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Hineinzoomen</translation>
    </message>
    <message>
        <source>Zoom the treemap towards the selection (Ctrl+Down)</source>
        <translation>Die Treemap zur Auswahl hin vergrößern (Strg+Herunter)</translation>
    </message>
    <message>
        <source>File Types</source>
        <translation>Dateitypen</translation>
    </message>
    <message>
        <source>Show or hide the file types below the list</source>
        <translation>Die Dateitypen unter der Liste ein- oder ausblenden</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Preview (Space)</source>
        <translation>Vorschau (Leertaste)</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>Inspektor</translation>
    </message>
    <message>
        <source>Show in File Manager (Ctrl+Shift+R)</source>
        <translation>Im Dateimanager anzeigen (Strg+Umschalt+R)</translation>
    </message>
    <message>
        <source>Show or hide details (Ctrl+Alt+I)</source>
        <translation>Details ein- oder ausblenden (Strg+Alt+I)</translation>
    </message>
    <message>
        <source>Review and remove the 1 item in Clean Up</source>
        <translation>Das zum Aufräumen vorgemerkte Objekt prüfen und entfernen</translation>
    </message>
</context>
<context>
    <name>quill::MainView</name>
    <message>
        <source>Recommendations (%1)</source>
        <translation>Empfehlungen (%1)</translation>
    </message>
    <message>
        <source>Recommendations</source>
        <translation>Empfehlungen</translation>
    </message>
    <message>
        <source>%1 · %2 files</source>
        <translation>%1 · %2 Dateien</translation>
    </message>
    <message>
        <source>incomplete scan</source>
        <translation>unvollständiger Scan</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
</context>
<context>
    <name>quill::NoticeBanner</name>
    <message>
        <source>The scan was stopped early. Folders it hadn&apos;t reached yet are missing, so all sizes are too small.</source>
        <translation>Der Scan wurde vorzeitig gestoppt. Ordner, die er noch nicht erreicht hatte, fehlen, daher sind alle Größen zu klein.</translation>
    </message>
    <message>
        <source>Scan Again</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Hide this notice for the current result</source>
        <translation>Diesen Hinweis für das aktuelle Ergebnis ausblenden</translation>
    </message>
    <message>
        <source>%1 folders couldn&apos;t be read, so their size is missing. Your user has no permission to read them.</source>
        <translation>%1 Ordner konnten nicht gelesen werden, ihre Größe fehlt daher. Ihr Benutzerkonto hat keine Leseberechtigung dafür.</translation>
    </message>
</context>
<context>
    <name>quill::PreviewWindow</name>
    <message>
        <source>Item</source>
        <translation>Objekt</translation>
    </message>
</context>
<context>
    <name>quill::QuillsteadApp</name>
    <message>
        <source>Quillstead</source>
        <translation>Quillstead</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>You&apos;re up to date. Quillstead %1 is the newest version.</source>
        <translation>Alles auf dem neuesten Stand. Quillstead %1 ist die neueste Version.</translation>
    </message>
    <message>
        <source>Quillstead — finishing the clean-up…</source>
        <translation>Quillstead – Aufräumen wird abgeschlossen…</translation>
    </message>
    <message>
        <source>Hidden Recommendations</source>
        <translation>Ausgeblendete Empfehlungen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>quill::RecommendationCard</name>
    <message>
        <source>Collect these items for removal; nothing is removed before you confirm</source>
        <translation>Diese Objekte zum Entfernen sammeln; nichts wird entfernt, bevor Sie bestätigen</translation>
    </message>
    <message>
        <source>Hide This Recommendation</source>
        <translation>Diese Empfehlung ausblenden</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>Objekte: %1</translation>
    </message>
    <message>
        <source>Add Remaining to Clean Up</source>
        <translation>Übrige zum Aufräumen hinzufügen</translation>
    </message>
    <message>
        <source>Add to Clean Up</source>
        <translation>Zum Aufräumen hinzufügen</translation>
    </message>
    <message>
        <source>In Clean Up</source>
        <translation>Zum Aufräumen vorgemerkt</translation>
    </message>
    <message>
        <source>Use the command below instead.</source>
        <translation>Verwenden Sie stattdessen den Befehl unten.</translation>
    </message>
</context>
<context>
    <name>quill::RecommendationsView</name>
    <message>
        <source>Looking for things to clean up…</source>
        <translation>Suche nach Dingen zum Aufräumen…</translation>
    </message>
    <message>
        <source>No Recommendations</source>
        <translation>Keine Empfehlungen</translation>
    </message>
    <message>
        <source>Quillstead found nothing here it knows how to clean up.</source>
        <translation>Quillstead hat hier nichts gefunden, was es aufräumen könnte.</translation>
    </message>
    <message>
        <source>Filter recommendations</source>
        <translation>Empfehlungen filtern</translation>
    </message>
    <message>
        <source>Quillstead doesn&apos;t delete anything by itself. Check each item, then remove it in the file manager or with the command shown.</source>
        <translation>Quillstead löscht nichts von selbst. Prüfen Sie jedes Objekt und entfernen Sie es dann im Dateimanager oder mit dem angezeigten Befehl.</translation>
    </message>
    <message>
        <source>Show…</source>
        <translation>Anzeigen…</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Caches</source>
        <translation>Caches</translation>
    </message>
    <message>
        <source>%1 caches hidden (%2). Apps rebuild caches by themselves, and keeping them makes the apps faster.</source>
        <translation>Ausgeblendete Caches: %1 (%2). Programme bauen ihre Caches von selbst neu auf, und wenn Sie sie behalten, laufen die Programme schneller.</translation>
    </message>
    <message>
        <source>%1 hidden (%2)</source>
        <translation>Ausgeblendet: %1 (%2)</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>Nothing to clean up besides caches</source>
        <translation>Außer Caches gibt es nichts aufzuräumen</translation>
    </message>
    <message>
        <source>Up to %1 could be freed</source>
        <translation>Bis zu %1 könnten frei werden</translation>
    </message>
</context>
<context>
    <name>quill::ResultRow</name>
    <message>
        <source>Moved to the Trash</source>
        <translation>In den Papierkorb gelegt</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Gelöscht</translation>
    </message>
    <message>
        <source>%1 It needs administrator rights.</source>
        <translation>%1 Dazu sind Administratorrechte nötig.</translation>
    </message>
    <message>
        <source>Delete as Administrator…</source>
        <translation>Als Administrator löschen…</translation>
    </message>
    <message>
        <source>%1 Your user isn&apos;t allowed to move it; its owner or an administrator can remove it.</source>
        <translation>%1 Ihr Benutzer darf es nicht verschieben; sein Eigentümer oder ein Administrator kann es entfernen.</translation>
    </message>
</context>
<context>
    <name>quill::ScanFailedView</name>
    <message>
        <source>Scan Failed</source>
        <translation>Scan fehlgeschlagen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>quill::ScanProgressView</name>
    <message>
        <source>%1 of about %2</source>
        <translation>%1 von etwa %2</translation>
    </message>
    <message>
        <source>%1 found</source>
        <translation>%1 gefunden</translation>
    </message>
    <message>
        <source>Scanning %1…</source>
        <translation>%1 wird gescannt…</translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation>Scan-Fortschritt</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>Objekte</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Stop and Show Results</source>
        <translation>Stoppen und Ergebnisse anzeigen</translation>
    </message>
</context>
<context>
    <name>quill::SettingsView</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Recommendations</source>
        <translation>Empfehlungen</translation>
    </message>
    <message>
        <source>Clean Up</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Quillstead shows the new language after a restart.</source>
        <translation>Quillstead zeigt die neue Sprache nach einem Neustart.</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Jetzt neu starten</translation>
    </message>
    <message>
        <source>Same as System</source>
        <translation>Wie im System</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Appearance:</source>
        <translation>Erscheinungsbild:</translation>
    </message>
    <message>
        <source>Framed</source>
        <translation>Gerahmt</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Klassisch</translation>
    </message>
    <message>
        <source>Treemap style:</source>
        <translation>Treemap-Stil:</translation>
    </message>
    <message>
        <source>Framed shows folders with a title bar; Classic is the cushion look of Stellwood.</source>
        <translation>„Gerahmt“ zeigt Ordner mit einer Titelleiste; „Klassisch“ ist die Kissenoptik von Stellwood.</translation>
    </message>
    <message>
        <source>Smallest recommendation:</source>
        <translation>Kleinste Empfehlung:</translation>
    </message>
    <message>
        <source>Smaller findings are still explained in the inspector, just not listed as recommendations.</source>
        <translation>Kleinere Funde erklärt weiterhin der Inspektor, sie erscheinen nur nicht als Empfehlungen.</translation>
    </message>
    <message>
        <source>Show cache recommendations</source>
        <translation>Cache-Empfehlungen anzeigen</translation>
    </message>
    <message>
        <source>Caches speed things up and come back when needed. Hide them to see only what is old or unused.</source>
        <translation>Caches beschleunigen vieles und entstehen bei Bedarf neu. Blenden Sie sie aus, um nur Altes oder Ungenutztes zu sehen.</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message>
        <source>Delete immediately</source>
        <translation>Sofort löschen</translation>
    </message>
    <message>
        <source>Safe items:</source>
        <translation>Sichere Objekte:</translation>
    </message>
    <message>
        <source>Applies to logs, caches and build data when you add them to Clean Up; you can still change each item. Everything else always goes to the Trash.</source>
        <translation>Gilt für Protokolle, Caches und Build-Daten, wenn Sie sie zum Aufräumen hinzufügen; Sie können jedes Objekt noch ändern. Alles andere kommt immer in den Papierkorb.</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager anzeigen</translation>
    </message>
    <message>
        <source>Cleanup log:</source>
        <translation>Aufräumprotokoll:</translation>
    </message>
    <message>
        <source>Every removal and command is written there, with its size and result.</source>
        <translation>Jede Entfernung und jeder Befehl wird dort mit Größe und Ergebnis festgehalten.</translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation>Automatisch nach Updates suchen</translation>
    </message>
    <message>
        <source>Download updates automatically</source>
        <translation>Updates automatisch herunterladen</translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation>Jetzt suchen</translation>
    </message>
    <message>
        <source>Last checked:</source>
        <translation>Zuletzt gesucht:</translation>
    </message>
    <message>
        <source>Downloads are checked against the size and checksum the update feed gives; nothing is installed or run. A check transfers only your IP address and the app and system versions.</source>
        <translation>Downloads werden mit der Größe und der Prüfsumme aus dem Update-Feed abgeglichen; nichts wird installiert oder ausgeführt. Eine Suche überträgt nur Ihre IP-Adresse sowie die Versionen von Programm und System.</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Folder access:</source>
        <translation>Ordnerzugriff:</translation>
    </message>
    <message>
        <source>Quillstead reads what your user may read; folders your user cannot open are left out of scans. Run it as root to read everything.</source>
        <translation>Quillstead liest, was Ihr Benutzer lesen darf; Ordner, die Ihr Benutzer nicht öffnen kann, fehlen in den Scans. Starten Sie es als root, um alles zu lesen.</translation>
    </message>
    <message>
        <source>Every folder (running as root)</source>
        <translation>Jeder Ordner (als root gestartet)</translation>
    </message>
    <message>
        <source>What your user may read</source>
        <translation>Was Ihr Benutzer lesen darf</translation>
    </message>
</context>
<context>
    <name>quill::SpaceOverview</name>
    <message>
        <source>Where the space on %1 went</source>
        <translation>Wo der Platz auf %1 geblieben ist</translation>
    </message>
    <message>
        <source>Scanned</source>
        <translation>Gescannt</translation>
    </message>
    <message>
        <source>Everything Quillstead could see; shown in the list and treemap.</source>
        <translation>Alles, was Quillstead sehen konnte; gezeigt in Liste und Treemap.</translation>
    </message>
    <message>
        <source>Not explained</source>
        <translation>Nicht erklärt</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>Includes %1 of purgeable data the system removes by itself when space is needed.</source>
        <translation>Enthält %1 an entfernbaren Daten, die das System bei Platzbedarf von selbst löscht.</translation>
    </message>
    <message>
        <source>Scan Again</source>
        <translation>Erneut scannen</translation>
    </message>
    <message>
        <source>%1 local Time Machine snapshots hold on to deleted data until the system removes them</source>
        <translation>Lokale Time Machine-Snapshots, die gelöschte Daten festhalten, bis das System sie entfernt: %1</translation>
    </message>
    <message>
        <source>Lists the local Time Machine snapshots.</source>
        <translation>Listet die lokalen Time Machine-Snapshots auf.</translation>
    </message>
    <message>
        <source>Space the scan couldn&apos;t see</source>
        <translation>Platz, den der Scan nicht sehen konnte</translation>
    </message>
    <message>
        <source>the search index, file versions and file system metadata also count here</source>
        <translation>auch der Suchindex, Dateiversionen und Metadaten des Dateisystems zählen hierzu</translation>
    </message>
    <message>
        <source>%1 folders are protected by the system and can&apos;t be read even as root</source>
        <translation>%1 Ordner sind vom System geschützt und können selbst als root nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 folders couldn&apos;t be read because your user has no permission to read them</source>
        <translation>%1 Ordner konnten nicht gelesen werden, weil Ihr Benutzerkonto keine Leseberechtigung dafür hat</translation>
    </message>
</context>
<context>
    <name>quill::StartView</name>
    <message>
        <source>What should Quillstead look at?</source>
        <translation>Was soll Quillstead untersuchen?</translation>
    </message>
    <message>
        <source>Scanning stays on this computer. Nothing is uploaded, and nothing is deleted without asking.</source>
        <translation>Der Scan findet nur auf diesem Computer statt. Nichts wird hochgeladen und nichts ohne Nachfrage gelöscht.</translation>
    </message>
    <message>
        <source>Home Folder</source>
        <translation>Persönlicher Ordner</translation>
    </message>
    <message>
        <source>Choose Folder…</source>
        <translation>Ordner auswählen…</translation>
    </message>
    <message>
        <source>Running as root: every folder can be read · everything stays on this computer</source>
        <translation>Als root gestartet: Jeder Ordner kann gelesen werden · alles bleibt auf diesem Computer</translation>
    </message>
    <message>
        <source>Quillstead reads what your user may read. Run it as root to read everything.</source>
        <translation>Quillstead liest, was Ihr Benutzer lesen darf. Starten Sie es als root, um alles zu lesen.</translation>
    </message>
</context>
<context>
    <name>quill::StatusBar</name>
    <message>
        <source>Click to select · double-click or pinch to zoom in · Esc or pinch to zoom out · right-click for more</source>
        <translation>Klick: auswählen · Doppelklick/Spreizen: hineinzoomen · Esc/Zusammenziehen: herauszoomen · Rechtsklick: mehr</translation>
    </message>
</context>
<context>
    <name>quill::TreemapView</name>
    <message>
        <source>Small items in %1</source>
        <translation>Kleine Objekte in %1</translation>
    </message>
    <message>
        <source>Too small to show one by one – zoom in to see them</source>
        <translation>Zu klein für eine Einzelanzeige – hineinzoomen, um sie zu sehen</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>Dateien: %1</translation>
    </message>
    <message>
        <source>Drawing…</source>
        <translation>Wird gezeichnet…</translation>
    </message>
</context>
<context>
    <name>quill::UpdateCheckWindow</name>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Suche nach Updates…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>quill::UpdateOfferWindow</name>
    <message>
        <source>A new version of Quillstead is available</source>
        <translation>Eine neue Version von Quillstead ist verfügbar</translation>
    </message>
    <message>
        <source>Quillstead %1 is available. You have %2.</source>
        <translation>Quillstead %1 ist verfügbar. Sie haben %2.</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Your package manager installs it; Quillstead only saves the file to your Downloads folder.</source>
        <translation>Installiert wird sie von Ihrer Paketverwaltung; Quillstead sichert die Datei nur in Ihrem Ordner „Downloads“.</translation>
    </message>
    <message>
        <source>Release Notes</source>
        <translation>Versionshinweise</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Downloading…</source>
        <translation>Wird heruntergeladen…</translation>
    </message>
    <message>
        <source>Saved to %1</source>
        <translation>Gesichert in %1</translation>
    </message>
</context>
<context>
    <name>quill::UpdatePermissionDialog</name>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Check for updates automatically?</source>
        <translation>Automatisch nach Updates suchen?</translation>
    </message>
    <message>
        <source>Quillstead can look for a newer version once a day. You can also check at any time from the Help menu.</source>
        <translation>Quillstead kann einmal am Tag nach einer neueren Version suchen. Sie können auch jederzeit im Menü „Hilfe“ danach suchen.</translation>
    </message>
    <message>
        <source>Don&apos;t Check</source>
        <translation>Nicht suchen</translation>
    </message>
    <message>
        <source>Check Automatically</source>
        <translation>Automatisch suchen</translation>
    </message>
</context>
<context>
    <name>quill::Updates</name>
    <message>
        <source>The update information could not be loaded.</source>
        <translation>Die Update-Informationen konnten nicht geladen werden.</translation>
    </message>
    <message>
        <source>The update information is too large.</source>
        <translation>Die Update-Informationen sind zu groß.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Der Update-Server hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The update information could not be found.</source>
        <translation>Die Update-Informationen wurden nicht gefunden.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Die Update-Informationen konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The update cannot be downloaded.</source>
        <translation>Das Update kann nicht heruntergeladen werden.</translation>
    </message>
    <message>
        <source>The update cannot be saved in the Downloads folder.</source>
        <translation>Das Update kann nicht im Ordner „Downloads“ gesichert werden.</translation>
    </message>
    <message>
        <source>The downloaded file is larger than announced.</source>
        <translation>Die heruntergeladene Datei ist größer als angekündigt.</translation>
    </message>
    <message>
        <source>The update could not be downloaded.</source>
        <translation>Das Update konnte nicht heruntergeladen werden.</translation>
    </message>
    <message>
        <source>The downloaded file is incomplete.</source>
        <translation>Die heruntergeladene Datei ist unvollständig.</translation>
    </message>
    <message>
        <source>The downloaded file does not match its checksum.</source>
        <translation>Die heruntergeladene Datei passt nicht zu ihrer Prüfsumme.</translation>
    </message>
</context>
<context>
    <name>quill::VolumeRow</name>
    <message>
        <source>Disk Image</source>
        <translation>Disk-Image</translation>
    </message>
    <message>
        <source>A mounted disk image, such as a downloaded ISO. It is removed when you eject it.</source>
        <translation>Ein eingehängtes Disk-Image, etwa eine heruntergeladene ISO-Datei. Es verschwindet, wenn Sie es auswerfen.</translation>
    </message>
    <message>
        <source>Read-Only</source>
        <translation>Schreibgeschützt</translation>
    </message>
    <message>
        <source>%1 of %2 used</source>
        <translation>%1 von %2 belegt</translation>
    </message>
    <message>
        <source>Used space</source>
        <translation>Belegter Platz</translation>
    </message>
</context>
<context>
    <name>quill::WelcomeView</name>
    <message>
        <source>Welcome to Quillstead</source>
        <translation>Willkommen bei Quillstead</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Before scanning %1</source>
        <translation>Vor dem Scan von %1</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>Scan Without Access</source>
        <translation>Ohne Zugriff scannen</translation>
    </message>
    <message>
        <source>Quillstead</source>
        <translation>Quillstead</translation>
    </message>
    <message>
        <source>See what fills your disk – and what can safely go.</source>
        <translation>Sehen Sie, was Ihre Festplatte füllt – und was gefahrlos weg kann.</translation>
    </message>
    <message>
        <source>Everything stays on this computer</source>
        <translation>Alles bleibt auf diesem Computer</translation>
    </message>
    <message>
        <source>Quillstead reads file names and sizes to draw the map. Nothing is uploaded anywhere.</source>
        <translation>Quillstead liest Dateinamen und -größen, um die Karte zu zeichnen. Nichts wird irgendwohin hochgeladen.</translation>
    </message>
    <message>
        <source>No tracking, no analytics, no account</source>
        <translation>Kein Tracking, keine Analyse, kein Konto</translation>
    </message>
    <message>
        <source>There is nothing to sign up for and nothing that reports back.</source>
        <translation>Es gibt nichts, wofür Sie sich anmelden müssen, und nichts, was Daten zurückmeldet.</translation>
    </message>
    <message>
        <source>Nothing is deleted without asking</source>
        <translation>Nichts wird ohne Nachfrage gelöscht</translation>
    </message>
    <message>
        <source>You confirm every cleanup step, and files go to the Trash first.</source>
        <translation>Sie bestätigen jeden Schritt beim Aufräumen, und Dateien kommen zuerst in den Papierkorb.</translation>
    </message>
    <message>
        <source>Folder Access</source>
        <translation>Ordnerzugriff</translation>
    </message>
    <message>
        <source>Folder access</source>
        <translation>Ordnerzugriff</translation>
    </message>
    <message>
        <source>Every folder</source>
        <translation>Jeder Ordner</translation>
    </message>
    <message>
        <source>What your user may read</source>
        <translation>Was Ihr Benutzer lesen darf</translation>
    </message>
    <message>
        <source>Quillstead runs as root, so it can measure every folder, including system data.</source>
        <translation>Quillstead läuft als root und kann deshalb jeden Ordner messen, auch Systemdaten.</translation>
    </message>
    <message>
        <source>Quillstead reads what your user may read. Folders your user cannot open are skipped and their size is missing from the map. Run Quillstead as root to read everything.</source>
        <translation>Quillstead liest, was Ihr Benutzer lesen darf. Ordner, die Ihr Benutzer nicht öffnen kann, werden übersprungen, und ihre Größe fehlt in der Karte. Starten Sie Quillstead als root, um alles zu lesen.</translation>
    </message>
</context>
</TS>
