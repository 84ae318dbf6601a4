<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation>© Die Entwickler von Orbex. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation>Orbex ist eine Marke seiner Hersteller.</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation>Open-Source-Lizenzen</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation>Unterstützte Sensor-Schnittstellen:</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Endbenutzer-Lizenzvereinbarung</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation>Erweiterte
Einstellungen</translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation>Szenengröße</translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation>CPU/GPU-Einstellungen</translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation>Spezielle Anwendungen</translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation>Fotos &amp;
Anmerkungen</translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation>Während der Aufnahme:</translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation>Nach der Aufnahme:</translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation>Anmerkungen in der 3D-Ansicht immer deckend</translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation>Fadenkreuz am Anmerkungspunkt zeigen</translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation>Anmerkungsklassen einrichten</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>%1 is not available in this build yet.</source>
        <translation>%1 ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>The set-up of annotation classes</source>
        <translation>Das Einrichten von Anmerkungsklassen</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation>Einheiten / Mehr</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Einheit:</translation>
    </message>
    <message>
        <source>The choice of units is not available in this build yet.</source>
        <translation>Die Wahl der Einheit ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation>Nutzungsstatistik aktivieren</translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation>Zoom mit dem Mausrad umkehren</translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation>Verschieben mit der rechten Maustaste</translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation>Dateidialog des Systems verwenden</translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation>Bilder pro Sekunde anzeigen</translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation>Bildschirmfotos mit Wasserzeichen</translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation>Bildschirmfotos mit transparentem Hintergrund</translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation>Hochauflösende Sensorbilder speichern (erhöht den Speicherbedarf).</translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation>Hinweise wieder einschalten</translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation>Automatisch ausblenden</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation>HV-Dateien</translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation>HVX-Dateien</translation>
    </message>
</context>
<context>
    <name>DialogHandlerMain</name>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>No calibration file is loaded for the selected sensor!</source>
        <translation>Für den gewählten Sensor ist keine Kalibrierdatei geladen!</translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation>Zum Scannen brauchen Sie mindestens 1 GB freien Arbeitsspeicher (RAM)</translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation>%1™ benötigt OpenGL Version 3 oder neuer. Auf Ihrem System wurde Version %2 erkannt.

Wahrscheinlich wird die Anwendung nicht richtig funktionieren; es kann zu Abstürzen oder Darstellungsfehlern kommen.

Eine Aktualisierung des Grafiktreibers auf die neueste Version kann das Problem beheben.</translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation>Unzureichende Windows-Version</translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation>Ihre Windows-Version reicht nicht aus.
Zum Scannen benötigt Orbex™ Windows 10 oder neuer. Sie können fortfahren, aber möglicherweise nicht scannen.</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Das Teilen</translation>
    </message>
    <message>
        <source>The camera firmware update</source>
        <translation>Die Aktualisierung der Kamera-Firmware</translation>
    </message>
    <message>
        <source>The list of running programs</source>
        <translation>Die Liste der laufenden Programme</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>%1 is not available in this build yet.</source>
        <translation>%1 ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation>OpenGL-Version zu alt</translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation>OK, trotzdem fortfahren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation>Hinweis zum Grafiktreiber</translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation>Auf Ihrem System wurde ein alter Grafiktreiber erkannt. Dieser Treiber verursacht bekanntermaßen in manchen Fällen Darstellungsfehler (z. B. keine Szenendarstellung oder fehlende Schriftzeichen). Wir empfehlen dringend, den Grafiktreiber auf die neueste Version zu aktualisieren.

Möchten Sie das jetzt tun?</translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation>Ja, neue Grafiktreiber installieren</translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation>Nein, Grafiktreiber jetzt nicht aktualisieren</translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation>Ich stimme den Bedingungen der Lizenzvereinbarung zu</translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation>Ein unbehandelter Ausnahmefehler ist aufgetreten:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>Zip-Dateien (*.zip)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Text (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation>Obj-Datei (*.obj)</translation>
    </message>
</context>
<context>
    <name>FullPageText</name>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>The gallery of scans is not available in this build yet.</source>
        <translation>Die Galerie der Scans ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation>Neuer Scan</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Open Scan</source>
        <translation>Scan öffnen</translation>
    </message>
    <message>
        <source>A new version of %1 is available.</source>
        <translation>Eine neue Version von %1 ist verfügbar.</translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation>hergestellt von</translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Online-Hilfe</translation>
    </message>
</context>
<context>
    <name>HvFrameView</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation>Überschrift hier.</translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation>Hinweistext hier.</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>The choice of language is not available in this build yet.</source>
        <translation>Die Wahl der Sprache ist in dieser Version noch nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation>Mandarin</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
</context>
<context>
    <name>LicenceAgreement</name>
    <message>
        <source>en_US</source>
        <extracomment>Code of the licence agreement file of this translation (eula_&lt;code&gt;.html); en_US where there is none.</extracomment>
        <translation>de_DE</translation>
    </message>
</context>
<context>
    <name>LicenseList</name>
    <message>
        <source>%1™ uses the following third party components. Follow the links to see detailed license information:</source>
        <translation>%1™ verwendet die folgenden Komponenten Dritter. Folgen Sie den Verweisen zu den ausführlichen Lizenzangaben:</translation>
    </message>
    <message>
        <source>The list of components is not available in this build yet.</source>
        <translation>Die Liste der Komponenten ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation>Lizenziert unter %1</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>Weitere Informationen</translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation>Open-Source-Lizenzen</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>MainData</name>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Uploading has been completed.</source>
        <translation>Das Hochladen ist abgeschlossen.</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Bitte prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Opening scan files is not available in this build yet.</source>
        <translation>%1 sollte diese Datei öffnen:
%2
Das Öffnen von Scan-Dateien ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation>%1 sollte diese Datei öffnen:
%2
Bitte öffnen Sie sie aus der Galerie, sobald die laufende Arbeit beendet ist.</translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation>Der Scan kann noch nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation>Der Webbrowser konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation>Es konnte kein Webbrowser gestartet werden. Bitte öffnen Sie diese Adresse selbst:</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Adresse kopieren</translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation>CPU/GPU-
Einstellungen</translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation>Die folgenden Optionen können das Scannen beschleunigen, weil sie die Prozessorlast senken, besonders auf leistungsschwächerer Hardware.</translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation>Vorhersage der Lage (6 Freiheitsgrade) überspringen</translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation>AprilTag-Erkennung in niedriger Auflösung</translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation>Hilfsdaten im Thread der
Bilderfassung vorberechnen</translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation>RGB-Auflösung: </translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation>Wählen Sie für die beste Geschwindigkeit eine niedrige Auflösung in den Sensoreinstellungen.</translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation>RGB-Kamera des 3D-Sensors
für hochauflösende Fotos verwenden</translation>
    </message>
</context>
<context>
    <name>QQC2Dialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ScanLayout</name>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Scanning is not available in this build yet.</source>
        <translation>Das Scannen ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation>Szenengröße</translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation>Grenze der Szenengröße:
</translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation>Bis zu %1 Mio. Punkte</translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation>Automatisch (bis zu %1 Mio. Punkte)</translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation>Grenze der Szenengröße selbst festlegen</translation>
    </message>
    <message>
        <source> m Points</source>
        <translation> Mio. Punkte</translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation>Eigene Grenze der Szenengröße</translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation>OK, verstanden</translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation>Das System hat automatisch eine sichere Grenze für die Szenengröße bestimmt.

Sie können diese Grenze selbst festlegen, riskieren damit aber Abstürze beim Scannen oder Optimieren übermäßig großer Szenen, weil dem System der Arbeitsspeicher ausgehen kann. Die Nutzung dieser Funktion erfolgt daher auf eigene Gefahr.

Beachten Sie außerdem, dass Scans großer Szenen eine starke geometrische Drift enthalten können, die die globale Optimierung möglicherweise nicht beseitigen kann.
Das Schließen von Schleifen und die Verwendung von AprilTags zur Unterstützung des Schleifenschlusses wird daher dringend empfohlen!</translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation>Automatisch (Grenze noch nicht ermittelt)</translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation>Sensoren / Kameras</translation>
    </message>
    <message>
        <source>Sensors / Cameras: not available yet</source>
        <translation>Sensoren / Kameras: noch nicht verfügbar</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>wird geladen …</translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation>Fotos &amp; Anmerkungen</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Erweiterte Einstellungen</translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation>Einheiten / Mehr</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Rückmeldung</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>Sprache ändern?</translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation>Bitte starten Sie Orbex neu, damit die geänderte Sprache wirksam wird.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation>Spezielle
Anwendungen</translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation>Keine / Standard</translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation>Treppen</translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation>Holzpolter</translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation>Halten Sie den Sensor etwa einen Meter von den gescannten Flächen entfernt.</translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation>Bewegen Sie sich langsam und behalten Sie einen Teil des gescannten Bereichs im Blick.</translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation>Schließen Sie die Schleife: Kehren Sie zum Ausgangspunkt zurück.</translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation>Blickwinkel ändern</translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation>Ziehen Sie mit einem Finger oder der linken Maustaste, um die Szene zu drehen.</translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation>Zum Zoomen zwei Finger zusammenziehen oder das Mausrad drehen.</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>Messen</translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation>Tippen Sie auf zwei Punkte der Szene, um ihren Abstand zu messen.</translation>
    </message>
</context>
<context>
    <name>UnitOptions</name>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>Millimeter</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation>Zentimeter</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>metres</source>
        <translation>Meter</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>ft</source>
        <translation>ft</translation>
    </message>
    <message>
        <source>feet</source>
        <translation>Fuß</translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation>US-Vermessungsfuß</translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation>Aktion 1</translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation>Aktion 2</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation>3D-Ansicht</translation>
    </message>
    <message>
        <source>The 3D view is not available in this build yet.</source>
        <translation>Die 3D-Ansicht ist in dieser Version noch nicht verfügbar.</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation>Bitte schließen Sie vor dem Fortfahren einige der unten aufgeführten Prozesse.</translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation>Andere speicherintensive Anwendungen können während des Scannens oder Optimierens mit %1 die Geschwindigkeit und die Möglichkeiten von Aufnahme und Optimierung beeinträchtigen.</translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
</context>
</TS>
