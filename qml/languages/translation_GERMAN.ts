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
    <name>AddChangeDistanceDialog</name>
    <message>
        <source>Target to target distance</source>
        <translation>Abstand zwischen Zielmarken</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>AddChangeTargetDialog</name>
    <message>
        <source>Modify a Survey Conrol Target</source>
        <translation>Vermessungspasspunkt ändern</translation>
    </message>
    <message>
        <source>Create a New Survey Control Target</source>
        <translation>Neuen Vermessungspasspunkt erstellen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Erstellen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Target name:</source>
        <translation>Name der Zielmarke:</translation>
    </message>
    <message>
        <source>Select...</source>
        <translation>Auswählen...</translation>
    </message>
    <message>
        <source>Surveyed Target</source>
        <translation>Vermessene Zielmarke</translation>
    </message>
    <message>
        <source>Scale Target</source>
        <translation>Maßstabszielmarke</translation>
    </message>
    <message>
        <source>N:</source>
        <translation>N:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>E:</source>
        <translation>E:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (Standard)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodätisch)</translation>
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
    <message>
        <source>GNSS</source>
        <translation>GNSS</translation>
    </message>
</context>
<context>
    <name>AnnotationClassEditFieldsView</name>
    <message>
        <source>You&apos;ve reached the maximum number of fields.</source>
        <translation>Sie haben die Höchstzahl an Feldern erreicht.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>Feldname</translation>
    </message>
    <message>
        <source>Field Type</source>
        <translation>Feldtyp</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>Pflichtfeld</translation>
    </message>
</context>
<context>
    <name>AnnotationListView</name>
    <message>
        <source>(Unfinished)</source>
        <translation>(Unvollständig)</translation>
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
    <name>BrunsonBarDialog</name>
    <message>
        <source>undefined</source>
        <translation>nicht definiert</translation>
    </message>
    <message>
        <source>Optimization - Brunson Scale Bars</source>
        <translation>Optimierung – Brunson-Maßstäbe</translation>
    </message>
    <message>
        <source>One or more scale bar objects have been detected in the scan:</source>
        <translation>Im Scan wurden ein oder mehrere Maßstäbe erkannt:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Undetermined</source>
        <translation>Unbestimmt</translation>
    </message>
    <message>
        <source>Red-end Bar</source>
        <translation>Maßstab mit rotem Ende</translation>
    </message>
    <message>
        <source>Green-end Bar</source>
        <translation>Maßstab mit grünem Ende</translation>
    </message>
    <message>
        <source>Blue-end Bar</source>
        <translation>Maßstab mit blauem Ende</translation>
    </message>
    <message>
        <source>Environment Temperature:</source>
        <translation>Umgebungstemperatur:</translation>
    </message>
    <message>
        <source>Celsius</source>
        <translation>Celsius</translation>
    </message>
    <message>
        <source>Fahrenheit</source>
        <translation>Fahrenheit</translation>
    </message>
</context>
<context>
    <name>CalibrationFileSection</name>
    <message>
        <source>Calibration File:</source>
        <translation>Kalibrierdatei:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Ändern...</translation>
    </message>
    <message>
        <source>Find Calibration File</source>
        <translation>Kalibrierdatei suchen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
</context>
<context>
    <name>CameraConnections</name>
    <message>
        <source>The playback camera&apos;s sequence cannot be read:</source>
        <translation>Die Sequenz der Wiedergabekamera kann nicht gelesen werden:</translation>
    </message>
    <message>
        <source>Please connect a supported 3D sensor to enable scanning.</source>
        <translation>Bitte schließen Sie einen unterstützten 3D-Sensor an, um scannen zu können.</translation>
    </message>
    <message>
        <source>The selected primary 3D sensor is not available. Please choose another one.</source>
        <translation>Der gewählte primäre 3D-Sensor ist nicht verfügbar. Bitte wählen Sie einen anderen.</translation>
    </message>
    <message>
        <source>At least one calibration file does not match a connected camera or camera type.</source>
        <translation>Mindestens eine Kalibrierdatei passt nicht zu einer angeschlossenen Kamera oder einem Kameratyp.</translation>
    </message>
    <message>
        <source>A selected camera configuration cannot be used.</source>
        <translation>Eine gewählte Kamerakonfiguration kann nicht verwendet werden.</translation>
    </message>
    <message>
        <source>Please check your camera connection(s).</source>
        <translation>Bitte prüfen Sie die Verbindung Ihrer Kamera(s).</translation>
    </message>
    <message>
        <source>Your camera is not operating in USB-3 mode.</source>
        <translation>Ihre Kamera arbeitet nicht im USB-3-Modus.</translation>
    </message>
    <message>
        <source>A connected sensor cannot be used.</source>
        <translation>Ein angeschlossener Sensor kann nicht verwendet werden.</translation>
    </message>
    <message>
        <source>No default calibration has been set for the connected camera.</source>
        <translation>Für die angeschlossene Kamera ist keine Standardkalibrierung festgelegt.</translation>
    </message>
    <message>
        <source>The sensor is operating in USB-2 mode.</source>
        <translation>Der Sensor arbeitet im USB-2-Modus.</translation>
    </message>
    <message>
        <source>No Fallback Calibration</source>
        <translation>Keine Ersatzkalibrierung</translation>
    </message>
    <message>
        <source>China Fallback Calibration</source>
        <translation>Ersatzkalibrierung China</translation>
    </message>
    <message>
        <source>Thailand Fallback Calibration</source>
        <translation>Ersatzkalibrierung Thailand</translation>
    </message>
    <message>
        <source>Unknown Calibration Status</source>
        <translation>Unbekannter Kalibrierungsstatus</translation>
    </message>
</context>
<context>
    <name>ColorPage</name>
    <message>
        <source>Use LiDAR IR as &quot;Color&quot; Stream</source>
        <translation>LiDAR-IR als „Farb“-Stream verwenden</translation>
    </message>
    <message>
        <source>Color Sensor Resolution: </source>
        <translation>Auflösung des Farbsensors: </translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>Config. File:</source>
        <translation>Konfig.-Datei:</translation>
    </message>
    <message>
        <source>Using Built-In Configuration</source>
        <translation>Integrierte Konfiguration wird verwendet</translation>
    </message>
    <message>
        <source>-- No Configuration --</source>
        <translation>-- Keine Konfiguration --</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Ändern...</translation>
    </message>
    <message>
        <source>Find Configuration File</source>
        <translation>Konfigurationsdatei suchen</translation>
    </message>
    <message>
        <source>Use built-in</source>
        <translation>Integrierte verwenden</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Current FW Version: </source>
        <translation>Aktuelle FW-Version: </translation>
    </message>
    <message>
        <source>Change Firmware...</source>
        <translation>Firmware ändern...</translation>
    </message>
    <message>
        <source>Find Firmware File</source>
        <translation>Firmware-Datei suchen</translation>
    </message>
    <message>
        <source>Firmware Update Recommended!</source>
        <translation>Firmware-Update empfohlen!</translation>
    </message>
    <message>
        <source>Recommended Version: </source>
        <translation>Empfohlene Version: </translation>
    </message>
    <message>
        <source>Install Recommended Firmware</source>
        <translation>Empfohlene Firmware installieren</translation>
    </message>
</context>
<context>
    <name>CoordAndUnitSettingsWidget</name>
    <message>
        <source>Raw</source>
        <translation>Roh</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>User Defined</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Passpunkte</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Konstruktion</translation>
    </message>
    <message>
        <source>Active System</source>
        <translation>Aktives System</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Erkennen</translation>
    </message>
    <message>
        <source>Set...</source>
        <translation>Festlegen...</translation>
    </message>
</context>
<context>
    <name>CoordEditBar</name>
    <message>
        <source>Coordinates Lat/Long</source>
        <translation>Koordinaten Breite/Länge</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>Koordinatensystem</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (Standard)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodätisch)</translation>
    </message>
    <message>
        <source>Reset Origin</source>
        <translation>Ursprung zurücksetzen</translation>
    </message>
    <message>
        <source>Pick Origin</source>
        <translation>Ursprung wählen</translation>
    </message>
    <message>
        <source>Assign
Coordinate</source>
        <translation>Koordinate
zuweisen</translation>
    </message>
    <message>
        <source>Assign
Lat/Long</source>
        <translation>Breite/Länge
zuweisen</translation>
    </message>
    <message>
        <source>Origin control point:</source>
        <translation>Passpunkt im Ursprung:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>State-Plane-Koordinaten:</translation>
    </message>
    <message>
        <source>Lat/Long:</source>
        <translation>Breite/Länge:</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>Align coord. axes to planes:</source>
        <translation>Koordinatenachsen an Ebenen ausrichten:</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>Primär</translation>
    </message>
    <message>
        <source>Secondary</source>
        <translation>Sekundär</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
</context>
<context>
    <name>CropAndFilterBar</name>
    <message>
        <source>Keep</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Umkehren</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>D415DefaultCalibDialog</name>
    <message>
        <source>No %1 calibration set</source>
        <translation>Keine %1-Kalibrierung festgelegt</translation>
    </message>
    <message>
        <source>A calibration file is recommended for the sensor you are using (RealSense D415).</source>
        <translation>Für den verwendeten Sensor (RealSense D415) wird eine Kalibrierdatei empfohlen.</translation>
    </message>
    <message>
        <source>If you don&apos;t have a calibration file, you may select from a fallback calibration below</source>
        <translation>Wenn Sie keine Kalibrierdatei haben, können Sie unten eine Ersatzkalibrierung wählen</translation>
    </message>
    <message>
        <source>(please check on the bottom of your sensor to see where it was made).</source>
        <translation>(sehen Sie bitte auf der Unterseite Ihres Sensors nach, wo er hergestellt wurde).</translation>
    </message>
    <message>
        <source>The fallback calibration may or may not improve your individual sensor accuracy.</source>
        <translation>Die Ersatzkalibrierung kann die Genauigkeit Ihres Sensors verbessern, muss es aber nicht.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please pick a fallback calibration:</source>
        <translation>Bitte wählen Sie eine Ersatzkalibrierung:</translation>
    </message>
</context>
<context>
    <name>DepthPage</name>
    <message>
        <source>Laser Power</source>
        <translation>Laserleistung</translation>
    </message>
    <message>
        <source>WARNING: Changing the input depth resolution is offered for increased compatibility.</source>
        <translation>WARNUNG: Die Änderung der Eingangs-Tiefenauflösung wird für eine bessere Kompatibilität angeboten.</translation>
    </message>
    <message>
        <source>A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.</source>
        <translation>Eine Abweichung vom Standard verringert wahrscheinlich die LiDAR-Reichweite und verbessert die Qualität der 3D-Rekonstruktion NICHT.</translation>
    </message>
    <message>
        <source>Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction.</source>
        <translation>Jede Abweichung vom Standard kann die Präzision und Genauigkeit der 3D-Rekonstruktion beeinträchtigen.</translation>
    </message>
    <message>
        <source>OK, understood.</source>
        <translation>OK, verstanden.</translation>
    </message>
    <message>
        <source>Specific to L500 series: Prefer a lower resolution for increased range. </source>
        <translation>Nur L500-Serie: Für eine größere Reichweite eine niedrigere Auflösung bevorzugen. </translation>
    </message>
    <message>
        <source>Higher input resolutions do NOT increase reconstruction quality in Orbex.
</source>
        <translation>Höhere Eingangsauflösungen verbessern die Rekonstruktionsqualität in Orbex NICHT.
</translation>
    </message>
    <message>
        <source>XGA (1024 x 768) is not recommended.</source>
        <translation>XGA (1024 x 768) wird nicht empfohlen.</translation>
    </message>
    <message>
        <source>Depth Resolution: </source>
        <translation>Tiefenauflösung: </translation>
    </message>
</context>
<context>
    <name>DesignCompare</name>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to other planes.</source>
        <translation>Die %1 gewählte Ebene steht nicht ausreichend senkrecht zu den anderen Ebenen.</translation>
    </message>
    <message>
        <source>The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.</source>
        <translation>Der %1 gewählte Zylinder steht nicht ausreichend senkrecht zum anderen Zylinder.</translation>
    </message>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.</source>
        <translation>Die %1 gewählte Ebene steht nicht ausreichend senkrecht zum Zylinder.</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>im Scan</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>in der Konstruktion</translation>
    </message>
    <message>
        <source>Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.</source>
        <translation>Auswahl %1: Halten Sie auf einer Fläche im Scan (links) gedrückt, dann auf derselben Fläche in der Konstruktion (rechts). Drücken Sie „Weiter“, wenn beide gewählt sind.</translation>
    </message>
    <message>
        <source>The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.</source>
        <translation>Die Konstruktion wird rechts angezeigt: Drehen und zoomen Sie sie, um Flächen zu finden, die auch der Scan zeigt, und drücken Sie dann „Weiter“.</translation>
    </message>
    <message>
        <source>Aligning the design with the scan...</source>
        <translation>Konstruktion wird am Scan ausgerichtet...</translation>
    </message>
    <message>
        <source>Turn the design with the slider until it matches the scan, then press Next.</source>
        <translation>Drehen Sie die Konstruktion mit dem Schieberegler, bis sie zum Scan passt, und drücken Sie dann „Weiter“.</translation>
    </message>
    <message>
        <source>Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.</source>
        <translation>Mit dem Schieberegler zwischen Scan und Konstruktion überblenden; die Abweichungskarte färbt den Scan nach seinem Abstand zur Konstruktion.</translation>
    </message>
</context>
<context>
    <name>DialogHandlerGallery</name>
    <message>
        <source>Delete scenes</source>
        <translation>Szenen löschen</translation>
    </message>
    <message>
        <source>Please select the scenes you want to delete and press Delete again.</source>
        <translation>Bitte wählen Sie die zu löschenden Szenen und drücken Sie erneut „Löschen“.</translation>
    </message>
    <message>
        <source>Optimize Scenes</source>
        <translation>Szenen optimieren</translation>
    </message>
    <message>
        <source>Please select the scenes you want to optimize and press Optimize again.</source>
        <translation>Bitte wählen Sie die zu optimierenden Szenen und drücken Sie erneut „Optimieren“.</translation>
    </message>
    <message>
        <source>Share scenes</source>
        <translation>Szenen teilen</translation>
    </message>
    <message>
        <source>Please select the scenes you want to share and press Share again.</source>
        <translation>Bitte wählen Sie die zu teilenden Szenen und drücken Sie erneut „Teilen“.</translation>
    </message>
    <message>
        <source>Archive scenes</source>
        <translation>Szenen archivieren</translation>
    </message>
    <message>
        <source>Please select the scenes you want to archive and press Archive again.</source>
        <translation>Bitte wählen Sie die zu archivierenden Szenen und drücken Sie erneut „Archivieren“.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected scenes?</source>
        <translation>Möchten Sie die gewählten Szenen wirklich löschen?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.&lt;br&gt;</source>
        <translation>Ihre Kamera (%1) arbeitet im USB-Modus %2 statt 3.0 oder neuer.&lt;br&gt;</translation>
    </message>
    <message>
        <source>This may be caused by the physical connection (cable, port or hub), by the computer&apos;s hardware or by its camera driver. Scanning and reconstruction performance may suffer.&lt;br&gt;&lt;br&gt;</source>
        <translation>Ursache kann die physische Verbindung (Kabel, Anschluss oder Hub), die Hardware des Computers oder sein Kameratreiber sein. Die Leistung von Scan und Rekonstruktion kann darunter leiden.&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>See &lt;a href=&quot;%1&quot;&gt;our knowledge base&lt;/a&gt; for help.</source>
        <translation>Hilfe finden Sie in &lt;a href=&quot;%1&quot;&gt;unserer Wissensdatenbank&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Optimize scenes</source>
        <translation>Szenen optimieren</translation>
    </message>
    <message>
        <source>We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.

Would you like to continue?</source>
        <translation>Wir empfehlen, Szenen vor dem Teilen oder Messen zu optimieren. Die Optimierung kann einige Minuten dauern.

Möchten Sie fortfahren?</translation>
    </message>
    <message>
        <source>I&apos;ll do it later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Use April Tags for loop closure (where possible)</source>
        <translation>AprilTags für den Schleifenschluss verwenden (wo möglich)</translation>
    </message>
    <message>
        <source>Use Plane Parallelism Constraints (where possible)</source>
        <translation>Parallelität von Ebenen als Bedingung nutzen (wo möglich)</translation>
    </message>
    <message>
        <source>Apply Color Leveling</source>
        <translation>Farbangleichung anwenden</translation>
    </message>
    <message>
        <source>Export Full Package After Opt.</source>
        <translation>Nach Optimierung vollständiges Paket exportieren</translation>
    </message>
    <message>
        <source>Camera USB mode is not optimal</source>
        <translation>USB-Modus der Kamera ist nicht optimal</translation>
    </message>
    <message>
        <source>Restore scan</source>
        <translation>Scan wiederherstellen</translation>
    </message>
    <message>
        <source>The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?</source>
        <translation>Der Scan %1 wurde automatisch gespeichert, aber das Programm endete, bevor er in die Galerie gelangte. In der Galerie wiederherstellen?</translation>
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
    <name>DialogHandlerScan</name>
    <message>
        <source>Stair Capture Settings</source>
        <translation>Einstellungen für Treppenaufnahme</translation>
    </message>
    <message>
        <source>Number of Landings:</source>
        <translation>Anzahl der Podeste:</translation>
    </message>
    <message>
        <source>(Including floor and final top landing)</source>
        <translation>(einschließlich Boden und oberstem Podest)</translation>
    </message>
    <message>
        <source>Set Min Range</source>
        <translation>Mindestabstand festlegen</translation>
    </message>
    <message>
        <source>During scanning please ensure:</source>
        <translation>Achten Sie beim Scannen bitte auf Folgendes:</translation>
    </message>
    <message>
        <source>- The distance of scanner to stairs is &gt; </source>
        <translation>- Der Abstand des Scanners zur Treppe ist &gt; </translation>
    </message>
    <message>
        <source> at all times.</source>
        <translation> (jederzeit).</translation>
    </message>
    <message>
        <source>- No people or objects are moving through scene</source>
        <translation>- Keine Personen oder Gegenstände bewegen sich durch die Szene</translation>
    </message>
    <message>
        <source>- No duplicate tags are used</source>
        <translation>- Es werden keine doppelten Marker verwendet</translation>
    </message>
    <message>
        <source>Setting Min Range</source>
        <translation>Mindestabstand festlegen</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Festlegen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The &quot;Min Range&quot; setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).
You may override the standard setting temporarily by setting a different min-range using this slider</source>
        <translation>Mit der Einstellung „Mindestabstand“ wird der Benutzer gewarnt, wenn er der gescannten Szene zu nahe kommt (was die Qualität des 3D-Ergebnisses beeinträchtigen kann).
Sie können die Standardeinstellung vorübergehend übergehen, indem Sie mit diesem Schieberegler einen anderen Mindestabstand festlegen</translation>
    </message>
    <message>
        <source>Back Button Pressed</source>
        <translation>Zurück-Taste gedrückt</translation>
    </message>
    <message>
        <source>You have pressed the Back button.
Would you like to abort the scan and go back to the Gallery?</source>
        <translation>Sie haben die Zurück-Taste gedrückt.
Möchten Sie den Scan abbrechen und zur Galerie zurückkehren?</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>%1 schließen</translation>
    </message>
    <message>
        <source>A scan is in progress.
Would you like to abort the scan and close %1?</source>
        <translation>Ein Scan läuft.
Möchten Sie den Scan abbrechen und %1 schließen?</translation>
    </message>
    <message>
        <source>Serial port error</source>
        <translation>Fehler der seriellen Schnittstelle</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capturing was interrupted</source>
        <translation>Die Aufnahme wurde unterbrochen</translation>
    </message>
    <message>
        <source>Capturing was interrupted by a system event
On pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.</source>
        <translation>Die Aufnahme wurde durch ein Systemereignis unterbrochen.
Nach „OK“ gelangen Sie zurück zur Galerie, wo Sie einen neuen Scan starten können.</translation>
    </message>
    <message>
        <source>3D Camera Disconnected</source>
        <translation>3D-Kamera getrennt</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;Save&apos; to review the scene you have captured so far.
Press &apos;Discard&apos; to be taken back to the Gallery.</source>
        <translation>Die 3D-Kamera wurde vom System getrennt.
Drücken Sie „Speichern“, um die bisher aufgenommene Szene anzusehen.
Drücken Sie „Verwerfen“, um zur Galerie zurückzukehren.</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;OK&apos; to be taken back to the Gallery.</source>
        <translation>Die 3D-Kamera wurde vom System getrennt.
Drücken Sie „OK“, um zur Galerie zurückzukehren.</translation>
    </message>
</context>
<context>
    <name>EditAnnotationDialog</name>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Area: </source>
        <translation>Fläche: </translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>Durchmesser: </translation>
    </message>
    <message>
        <source>Length: </source>
        <translation>Länge: </translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>EditAprilTagMenu</name>
    <message>
        <source>April Tag</source>
        <translation>AprilTag</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Deaktivieren</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>Set As Main</source>
        <translation>Als Hauptmarker festlegen</translation>
    </message>
    <message>
        <source>New Control Point</source>
        <translation>Neuer Passpunkt</translation>
    </message>
</context>
<context>
    <name>EditCaptionField</name>
    <message>
        <source>Enter caption here...</source>
        <translation>Beschriftung hier eingeben...</translation>
    </message>
</context>
<context>
    <name>EditChessCornerTargetMenu</name>
    <message>
        <source>Checkerboard Target</source>
        <translation>Schachbrett-Zielmarke</translation>
    </message>
    <message>
        <source>Set Target Association</source>
        <translation>Zielmarke zuordnen</translation>
    </message>
    <message>
        <source>Remove Target Association</source>
        <translation>Zuordnung der Zielmarke entfernen</translation>
    </message>
    <message>
        <source>Remove Manual Target</source>
        <translation>Manuelle Zielmarke entfernen</translation>
    </message>
    <message>
        <source>New...</source>
        <translation>Neu...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>EditFileField</name>
    <message>
        <source>Not Set</source>
        <translation>Nicht festgelegt</translation>
    </message>
    <message>
        <source>Select a file to attach.</source>
        <translation>Wählen Sie eine Datei zum Anhängen.</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Alle Dateien (*.*)</translation>
    </message>
</context>
<context>
    <name>EditLatLongField</name>
    <message>
        <source>Not Set</source>
        <translation>Nicht festgelegt</translation>
    </message>
    <message>
        <source>Lat/Long/Height:</source>
        <translation>Breite/Länge/Höhe:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>State-Plane-Koordinaten:</translation>
    </message>
</context>
<context>
    <name>EditPhotoField</name>
    <message>
        <source>Open Image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Bilddateien (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>Nicht festgelegt</translation>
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
    <name>FieldValueEditor</name>
    <message>
        <source>Not Set</source>
        <translation>Nicht festgelegt</translation>
    </message>
</context>
<context>
    <name>FileDialogHV_V2</name>
    <message>
        <source>Not a valid path</source>
        <translation>Kein gültiger Pfad</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>Die gewählte Datei oder der gewählte Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>Name Error</source>
        <translation>Namensfehler</translation>
    </message>
    <message>
        <source>The entered name is not a valid folder name.</source>
        <translation>Der eingegebene Name ist kein gültiger Ordnername.</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; already exists.</source>
        <translation>Der Ordner „%1“ existiert bereits.</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; already exists.</source>
        <translation>Die Datei „%1“ existiert bereits.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>New Folder Name:</source>
        <translation>Name des neuen Ordners:</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>Neuen Ordner erstellen</translation>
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
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>Camera Firmware Update</source>
        <translation>Kamera-Firmware-Aktualisierung</translation>
    </message>
    <message>
        <source>Updating the firmware. Do not unplug the camera.</source>
        <translation>Die Firmware wird aktualisiert. Die Kamera nicht abziehen.</translation>
    </message>
    <message>
        <source>The firmware update succeeded.</source>
        <translation>Die Firmware-Aktualisierung ist gelungen.</translation>
    </message>
    <message>
        <source>The firmware update failed.</source>
        <translation>Die Firmware-Aktualisierung ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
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
    <name>Gallery</name>
    <message>
        <source>Warm Up/New scan</source>
        <translation>Aufwärmen/Neuer Scan</translation>
    </message>
    <message>
        <source>New scan</source>
        <translation>Neuer Scan</translation>
    </message>
    <message>
        <source>Please confirm %1 as new primary camera</source>
        <translation>Bitte bestätigen Sie %1 als neue primäre Kamera</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Bit empty here,
isn&apos;t it?</source>
        <translation>Ziemlich leer hier,
oder?</translation>
    </message>
    <message>
        <source>Click to download some sample data at</source>
        <translation>Klicken Sie hier, um Beispieldaten herunterzuladen:</translation>
    </message>
    <message>
        <source>Size: %1 MB</source>
        <translation>Größe: %1 MB</translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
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
        <source>%1 selected</source>
        <translation>%1 ausgewählt</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Loading Scene...</source>
        <translation>Szene wird geladen...</translation>
    </message>
    <message>
        <source>Archive files to ZIP</source>
        <translation>Dateien als ZIP archivieren</translation>
    </message>
    <message>
        <source>Open File / Folder</source>
        <translation>Datei / Ordner öffnen</translation>
    </message>
    <message>
        <source>Go home</source>
        <translation>Zum Ausgangsordner</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archivieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Optimieren</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Sortierreihenfolge</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Sortieren nach</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>Erstellungsdatum</translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation>Änderungsdatum</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Aufsteigend</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Absteigend</translation>
    </message>
    <message>
        <source>Click scans to add or remove them; the back arrow ends the selection.</source>
        <translation>Klicken Sie auf Scans, um sie hinzuzufügen oder zu entfernen; der Zurück-Pfeil beendet die Auswahl.</translation>
    </message>
    <message>
        <source>Press and hold a scan to select it.</source>
        <translation>Halten Sie einen Scan gedrückt, um ihn auszuwählen.</translation>
    </message>
    <message>
        <source>Open existing HV File</source>
        <translation>Vorhandene HV-Datei öffnen</translation>
    </message>
    <message>
        <source>Open existing HV File or Folder</source>
        <translation>Vorhandene HV-Datei oder vorhandenen Ordner öffnen</translation>
    </message>
    <message>
        <source>Open existing Folder</source>
        <translation>Vorhandenen Ordner öffnen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Archive finished</source>
        <translation>Archivierung abgeschlossen</translation>
    </message>
    <message>
        <source>The scans were archived to:</source>
        <translation>Die Scans wurden archiviert in:</translation>
    </message>
</context>
<context>
    <name>GnssSettingsPane</name>
    <message>
        <source>GNSS</source>
        <translation>GNSS</translation>
    </message>
    <message>
        <source>COM Port:   </source>
        <translation>COM-Anschluss:   </translation>
    </message>
    <message>
        <source>Baudrate:    </source>
        <translation>Baudrate:    </translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>Waiting for connection</source>
        <translation>Warten auf Verbindung</translation>
    </message>
    <message>
        <source>Successfully connected.</source>
        <translation>Erfolgreich verbunden.</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Verbindung fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>HVCoordEdit</name>
    <message>
        <source>Coordinate you wish to assign to the origin.</source>
        <translation>Koordinate, die dem Ursprung zugewiesen werden soll.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>N:</source>
        <translation>N:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>E:</source>
        <translation>E:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z:</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Einheit:</translation>
    </message>
    <message>
        <source>Northing</source>
        <translation>Hochwert</translation>
    </message>
    <message>
        <source>Enter X</source>
        <translation>X eingeben</translation>
    </message>
    <message>
        <source>Easting</source>
        <translation>Rechtswert</translation>
    </message>
    <message>
        <source>Enter Y</source>
        <translation>Y eingeben</translation>
    </message>
    <message>
        <source>Height/Z</source>
        <translation>Höhe/Z</translation>
    </message>
    <message>
        <source>Enter Z</source>
        <translation>Z eingeben</translation>
    </message>
</context>
<context>
    <name>HVLatLongEditDialog</name>
    <message>
        <source>Lat/Long you wish to assign to the origin.</source>
        <translation>Breite/Länge, die dem Ursprung zugewiesen werden soll.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Failed to load state plane resources.</source>
        <translation>State-Plane-Ressourcen konnten nicht geladen werden.</translation>
    </message>
    <message>
        <source>Failed to find a proper EPSG code from specified lat/long.</source>
        <translation>Zu der angegebenen Breite/Länge wurde kein passender EPSG-Code gefunden.</translation>
    </message>
    <message>
        <source>Internal error.</source>
        <translation>Interner Fehler.</translation>
    </message>
    <message>
        <source>The coordinate will be converted to US State Plane and assigned to the clicked point.</source>
        <translation>Die Koordinate wird in US State Plane umgerechnet und dem angeklickten Punkt zugewiesen.</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>South</source>
        <translation>Süd</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>West </source>
        <translation>West </translation>
    </message>
    <message>
        <source>Height (</source>
        <translation>Höhe (</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Breite: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Länge: </translation>
    </message>
    <message>
        <source>Reference System:</source>
        <translation>Bezugssystem:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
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
    <name>HvApiItem</name>
    <message>
        <source>Optimizing scenes...</source>
        <translation>Szenen werden optimiert...</translation>
    </message>
</context>
<context>
    <name>HvFrameGridView</name>
    <message>
        <source>Select a frame to measure in</source>
        <translation>Wählen Sie ein Bild zum Messen</translation>
    </message>
    <message>
        <source>Shot </source>
        <translation>Foto </translation>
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
    <name>HvGeneralResources</name>
    <message>
        <source>Batch Optimization</source>
        <translation>Stapeloptimierung</translation>
    </message>
    <message>
        <source>Exporting Annotations...</source>
        <translation>Anmerkungen werden exportiert...</translation>
    </message>
    <message>
        <source>Couldn&apos;t create scan file from autosave.</source>
        <translation>Aus der automatischen Sicherung konnte keine Scan-Datei erstellt werden.</translation>
    </message>
    <message>
        <source>Error occured during file I/O.</source>
        <translation>Fehler beim Lesen oder Schreiben der Datei.</translation>
    </message>
    <message>
        <source>Error creating sub directory.</source>
        <translation>Fehler beim Erstellen des Unterordners.</translation>
    </message>
    <message>
        <source>Error opening file for serialization.</source>
        <translation>Fehler beim Öffnen der Datei zum Speichern.</translation>
    </message>
    <message>
        <source>Detecting Checkerboard Targets...</source>
        <translation>Schachbrett-Zielmarken werden erkannt...</translation>
    </message>
    <message>
        <source>Detecting AprilTags...</source>
        <translation>AprilTags werden erkannt...</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>Ordner: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Grund: %1</translation>
    </message>
    <message>
        <source>Annotations are exported to JSON or CSV files only.</source>
        <translation>Anmerkungen werden nur in JSON- oder CSV-Dateien exportiert.</translation>
    </message>
    <message>
        <source>A CSV file holds one kind of annotation: choose a kind in the list&apos;s filter, or export to JSON.</source>
        <translation>Eine CSV-Datei enthält nur eine Art von Anmerkung: Wählen Sie im Filter der Liste eine Art aus oder exportieren Sie als JSON.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Die Datei konnte nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>HvKFrameGridView</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
    </message>
    <message>
        <source>Frame </source>
        <translation>Bild </translation>
    </message>
</context>
<context>
    <name>HvKFrameView</name>
    <message>
        <source>Sensor frame %1</source>
        <translation>Sensorbild %1</translation>
    </message>
</context>
<context>
    <name>HvSceneViewItem</name>
    <message>
        <source>Loading scene...</source>
        <translation>Szene wird geladen...</translation>
    </message>
    <message>
        <source>Autosaving appended scan...</source>
        <translation>Angehängter Scan wird automatisch gesichert...</translation>
    </message>
    <message>
        <source>Saving new scan...</source>
        <translation>Neuer Scan wird gespeichert...</translation>
    </message>
    <message>
        <source>Saving scene...</source>
        <translation>Szene wird gespeichert...</translation>
    </message>
    <message>
        <source>Exporting scene...</source>
        <translation>Szene wird exportiert...</translation>
    </message>
    <message>
        <source>Optimizing scene...</source>
        <translation>Szene wird optimiert...</translation>
    </message>
    <message>
        <source>Analyzing scene...</source>
        <translation>Szene wird analysiert...</translation>
    </message>
    <message>
        <source>Invalid State</source>
        <translation>Ungültiger Zustand</translation>
    </message>
    <message>
        <source>Scene is ready for optimization.</source>
        <translation>Die Szene ist bereit zur Optimierung.</translation>
    </message>
    <message>
        <source>Scene is fullfills minimum requirement for optimization, though some walls are missing.</source>
        <translation>Die Szene erfüllt die Mindestanforderung für die Optimierung, es fehlen aber einige Wände.</translation>
    </message>
    <message>
        <source>Some landing planes are missing.</source>
        <translation>Einige Podestebenen fehlen.</translation>
    </message>
    <message>
        <source>Not enough wall planes captured.</source>
        <translation>Zu wenige Wandebenen erfasst.</translation>
    </message>
    <message>
        <source>Lost tracking too often.</source>
        <translation>Das Tracking ging zu oft verloren.</translation>
    </message>
    <message>
        <source>Some areas were too close during scan.</source>
        <translation>Einige Bereiche waren beim Scannen zu nah.</translation>
    </message>
    <message>
        <source>Scene is optimized.</source>
        <translation>Die Szene ist optimiert.</translation>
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
    <name>KFrameMagnifier</name>
    <message>
        <source>Missing Value</source>
        <translation>Fehlender Wert</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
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
    <name>LaserScannerUploadDialog</name>
    <message>
        <source>Connecting to Server...</source>
        <translation>Verbindung zum Server wird hergestellt...</translation>
    </message>
    <message>
        <source>A scan of this name is already in the device&apos;s project. Replace it?</source>
        <translation>Im Projekt des Geräts gibt es bereits einen Scan dieses Namens. Ersetzen?</translation>
    </message>
    <message>
        <source>Uploading: %1 %</source>
        <translation>Hochladen: %1 %</translation>
    </message>
    <message>
        <source>The scan was sent to the laser scanner.</source>
        <translation>Der Scan wurde an den Laserscanner gesendet.</translation>
    </message>
    <message>
        <source>Send to laser scanner</source>
        <translation>An Laserscanner senden</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Geräteadresse</translation>
    </message>
    <message>
        <source>Device port / FTP port</source>
        <translation>Geräte-Port / FTP-Port</translation>
    </message>
    <message>
        <source>User name / password</source>
        <translation>Benutzername / Passwort</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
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
    <name>LiveScanPage</name>
    <message>
        <source>You now may begin scanning.</source>
        <translation>Sie können jetzt mit dem Scannen beginnen.</translation>
    </message>
    <message>
        <source>Please set a valid number of staircase landings.</source>
        <translation>Bitte geben Sie eine gültige Anzahl von Treppenpodesten an.</translation>
    </message>
    <message>
        <source>Tracking Lost. Return to a previous position with distinctive geometry.</source>
        <translation>Tracking verloren. Kehren Sie zu einer früheren Position mit markanter Geometrie zurück.</translation>
    </message>
    <message>
        <source>Move view to align frames.</source>
        <translation>Ansicht bewegen, um die Bilder auszurichten.</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>Erfolgreich!</translation>
    </message>
    <message>
        <source>Move back</source>
        <translation>Zurücktreten</translation>
    </message>
    <message>
        <source>Move closer</source>
        <translation>Näher herangehen</translation>
    </message>
    <message>
        <source>Can&apos;t start here</source>
        <translation>Start hier nicht möglich</translation>
    </message>
    <message>
        <source>WARNING: Not seeing enough depth!</source>
        <translation>WARNUNG: Zu wenig Tiefe erkannt!</translation>
    </message>
    <message>
        <source>Mapping finished.</source>
        <translation>Aufnahme beendet.</translation>
    </message>
    <message>
        <source>Running out of space. Finish soon.</source>
        <translation>Der Speicher wird knapp. Bald beenden.</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Ebene gewählt</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Ebene nicht gewählt</translation>
    </message>
    <message>
        <source>Color Rolling-Shutter Correction INACTIVE!</source>
        <translation>Rolling-Shutter-Korrektur der Farbkamera INAKTIV!</translation>
    </message>
    <message>
        <source>NO HARDWARE TIMESTAMPS!</source>
        <translation>KEINE HARDWARE-ZEITSTEMPEL!</translation>
    </message>
    <message>
        <source>WARNING: Tracking Checks Suspended!</source>
        <translation>WARNUNG: Tracking-Prüfungen ausgesetzt!</translation>
    </message>
    <message>
        <source>Distinctive Geometry Threshold</source>
        <translation>Schwelle für markante Geometrie</translation>
    </message>
    <message>
        <source>Or Pick Re-localization Area...</source>
        <translation>Oder Bereich zur Relokalisierung wählen...</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Camera not connected to driver.</source>
        <translation>Kamera nicht mit dem Treiber verbunden.</translation>
    </message>
    <message>
        <source>Connecting to driver...</source>
        <translation>Verbindung zum Treiber wird hergestellt...</translation>
    </message>
    <message>
        <source>Configuring camera streams...</source>
        <translation>Kamera-Streams werden konfiguriert...</translation>
    </message>
    <message>
        <source>Obtaining camera info...</source>
        <translation>Kamerainformationen werden abgerufen...</translation>
    </message>
    <message>
        <source>Setting up calibration...</source>
        <translation>Kalibrierung wird eingerichtet...</translation>
    </message>
    <message>
        <source>Configuring backend...</source>
        <translation>Backend wird konfiguriert...</translation>
    </message>
    <message>
        <source>Waiting for camera to start streaming...</source>
        <translation>Warten auf den Stream der Kamera...</translation>
    </message>
    <message>
        <source>Camera is streaming frames.</source>
        <translation>Die Kamera sendet Bilder.</translation>
    </message>
    <message>
        <source>Cannot connect
to camera</source>
        <translation>Keine Verbindung
zur Kamera</translation>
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
    <name>ManageTargetsDialog</name>
    <message>
        <source>Manage Targets And Reference Distances</source>
        <translation>Zielmarken und Referenzstrecken verwalten</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Please load or add control points, scale targets or reference distances.</source>
        <translation>Bitte laden oder erstellen Sie Passpunkte, Maßstabszielmarken oder Referenzstrecken.</translation>
    </message>
    <message>
        <source>Load/Save...</source>
        <translation>Laden/Speichern...</translation>
    </message>
    <message>
        <source>Load/Save Survey
 Control Points File</source>
        <translation>Passpunktdatei
 laden/speichern</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>Laden...</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Speichern...</translation>
    </message>
    <message>
        <source>Clear...</source>
        <translation>Leeren...</translation>
    </message>
    <message>
        <source>Survey Control Points and Scale Targets</source>
        <translation>Passpunkte und Maßstabszielmarken</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z</source>
        <translation>Z</translation>
    </message>
    <message>
        <source>Surveyed</source>
        <translation>Vermessen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Reference Distances:</source>
        <translation>Referenzstrecken:</translation>
    </message>
    <message>
        <source>ID A</source>
        <translation>ID A</translation>
    </message>
    <message>
        <source>ID B</source>
        <translation>ID B</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Abstand</translation>
    </message>
    <message>
        <source>Display Units &amp; Coordinate System:</source>
        <translation>Anzeigeeinheit und Koordinatensystem:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (Standard)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodätisch)</translation>
    </message>
</context>
<context>
    <name>NotImplemented</name>
    <message>
        <source>This sensor is not supported by %1 yet.</source>
        <translation>Dieser Sensor wird von %1 noch nicht unterstützt.</translation>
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
    <name>PlaneClusterView</name>
    <message>
        <source>Landings: %1 / %2</source>
        <translation>Podeste: %1 / %2</translation>
    </message>
</context>
<context>
    <name>PopupChooseAnnotationClass</name>
    <message>
        <source>Point</source>
        <translation>Punkt</translation>
    </message>
    <message>
        <source>Plane</source>
        <translation>Ebene</translation>
    </message>
    <message>
        <source>Cylinder</source>
        <translation>Zylinder</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Loading...</source>
        <translation>Wird geladen...</translation>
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
    <name>RealSense</name>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>Tiefe</translation>
    </message>
    <message>
        <source>Config / FW</source>
        <translation>Konfig. / FW</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Kalibrierung</translation>
    </message>
</context>
<context>
    <name>RealSenseD435i_IMU</name>
    <message>
        <source>No settings are available for this sensor.</source>
        <translation>Für diesen Sensor sind keine Einstellungen verfügbar.</translation>
    </message>
</context>
<context>
    <name>RecentFilesDialog</name>
    <message>
        <source>Recently Opened Files</source>
        <translation>Zuletzt geöffnete Dateien</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>Die gewählte Datei oder der gewählte Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Not a valid path</source>
        <translation>Kein gültiger Pfad</translation>
    </message>
</context>
<context>
    <name>ScaleBarStatusQML</name>
    <message>
        <source>Not Accepted</source>
        <translation>Nicht akzeptiert</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>Akzeptiert</translation>
    </message>
    <message>
        <source>Set By User</source>
        <translation>Vom Benutzer festgelegt</translation>
    </message>
    <message>
        <source>Not detected</source>
        <translation>Nicht erkannt</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>Unvollständig</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Ungültig</translation>
    </message>
</context>
<context>
    <name>ScanInfoBoxes</name>
    <message>
        <source>WARNING:
Orbex was not able to pick the recommended camera resolution</source>
        <translation>WARNUNG:
Orbex konnte die empfohlene Kameraauflösung nicht wählen</translation>
    </message>
    <message>
        <source> for the color and depth channels.
</source>
        <translation> für den Farb- und den Tiefenkanal.
</translation>
    </message>
    <message>
        <source> for the color channel.
</source>
        <translation> für den Farbkanal.
</translation>
    </message>
    <message>
        <source> for the depth channel.
</source>
        <translation> für den Tiefenkanal.
</translation>
    </message>
    <message>
        <source>Please check the selected camera resolutions in the camera settings.</source>
        <translation>Bitte prüfen Sie die gewählten Kameraauflösungen in den Kameraeinstellungen.</translation>
    </message>
    <message>
        <source>As a result the precision and accuracy of your scene may be impaired.
For more information visit the Halvane Knowledge Base on the web.</source>
        <translation>Dadurch können Präzision und Genauigkeit Ihrer Szene beeinträchtigt sein.
Weitere Informationen finden Sie in der Halvane-Wissensdatenbank im Web.</translation>
    </message>
    <message>
        <source>ATTENTION:
Frame rate irregularities were detected.
Orbex may not operate optimally.
Go to Advanced Settings --&gt; Performance Settings
for options to increase mapping speed</source>
        <translation>ACHTUNG:
Unregelmäßige Bildraten wurden erkannt.
Orbex arbeitet möglicherweise nicht optimal.
Unter Erweiterte Einstellungen --&gt; Leistungseinstellungen
finden Sie Optionen für eine schnellere Aufnahme</translation>
    </message>
    <message>
        <source>ATTENTION:
You are capturing a data set that may contain large loops, but it appears you are not using AprilTags.

As a result your scene may not properly optimize and contain inaccurate data.</source>
        <translation>ACHTUNG:
Sie nehmen einen Datensatz auf, der große Schleifen enthalten kann, verwenden aber anscheinend keine AprilTags.

Dadurch wird Ihre Szene möglicherweise nicht richtig optimiert und enthält ungenaue Daten.</translation>
    </message>
</context>
<context>
    <name>ScanLayout2DCameraOverlay</name>
    <message>
        <source>Photo Cam: </source>
        <translation>Fotokamera: </translation>
    </message>
    <message>
        <source>Release to Annotate</source>
        <translation>Loslassen zum Anmerken</translation>
    </message>
    <message>
        <source>Keep holding while focusing...</source>
        <translation>Beim Fokussieren weiter halten...</translation>
    </message>
    <message>
        <source>Hold still...</source>
        <translation>Stillhalten...</translation>
    </message>
    <message>
        <source>Release to Capture Photo</source>
        <translation>Loslassen zum Fotografieren</translation>
    </message>
</context>
<context>
    <name>ScanLayoutPhotoButtons</name>
    <message>
        <source>Photo Capture Successful</source>
        <translation>Foto aufgenommen</translation>
    </message>
    <message>
        <source>Photo Capture Has Failed</source>
        <translation>Foto konnte nicht aufgenommen werden</translation>
    </message>
    <message>
        <source>Annotation Successful</source>
        <translation>Anmerkung gesetzt</translation>
    </message>
    <message>
        <source> Use camera button to add a picture to it (optional).</source>
        <translation> Mit der Kamerataste können Sie ein Bild hinzufügen (optional).</translation>
    </message>
    <message>
        <source>Annotation Pick Failed</source>
        <translation>Anmerkung konnte nicht gesetzt werden</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Ebene gewählt</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Ebene nicht gewählt</translation>
    </message>
    <message>
        <source>Successfully attached image to annotation.</source>
        <translation>Bild an die Anmerkung angehängt.</translation>
    </message>
    <message>
        <source>Annotation Attachment Failed</source>
        <translation>Anhängen an die Anmerkung fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>SceneAnnotationModel</name>
    <message>
        <source>PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.</source>
        <translation>PNG-, JPEG- und BMP-Bilder mit höchstens %1 × %1 Pixeln werden angenommen.</translation>
    </message>
    <message>
        <source>The photo is %1 × %2 pixels, too large to keep with the scan.</source>
        <translation>Das Foto hat %1 × %2 Pixel und ist zu groß, um mit dem Scan gespeichert zu werden.</translation>
    </message>
    <message>
        <source>The file is no picture the program can read, or it is damaged.</source>
        <translation>Die Datei ist kein Bild, das das Programm lesen kann, oder sie ist beschädigt.</translation>
    </message>
    <message>
        <source>The photo could not be opened: %1</source>
        <translation>Das Foto konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>The photo could not be opened.</source>
        <translation>Das Foto konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>SceneMeasurementModel</name>
    <message>
        <source>Measuring...</source>
        <translation>Messung läuft...</translation>
    </message>
    <message>
        <source>Measurement %1</source>
        <translation>Messung %1</translation>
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
    <name>SceneUploaderImpl</name>
    <message>
        <source>Host address not set!</source>
        <translation>Hostadresse nicht festgelegt!</translation>
    </message>
    <message>
        <source>Port not set!</source>
        <translation>Port nicht festgelegt!</translation>
    </message>
    <message>
        <source>Username not set!</source>
        <translation>Benutzername nicht festgelegt!</translation>
    </message>
    <message>
        <source>File path not set!</source>
        <translation>Dateipfad nicht festgelegt!</translation>
    </message>
    <message>
        <source>User name or password holds a line break or a double quote!</source>
        <translation>Benutzername oder Passwort enthält einen Zeilenumbruch oder ein doppeltes Anführungszeichen!</translation>
    </message>
    <message>
        <source>File name holds a line break or a double quote!</source>
        <translation>Dateiname enthält einen Zeilenumbruch oder ein doppeltes Anführungszeichen!</translation>
    </message>
    <message>
        <source>Project name not set!</source>
        <translation>Projektname nicht festgelegt!</translation>
    </message>
    <message>
        <source>Project path not set!</source>
        <translation>Projektpfad nicht festgelegt!</translation>
    </message>
    <message>
        <source>Project UUID not set!</source>
        <translation>Projekt-UUID nicht festgelegt!</translation>
    </message>
    <message>
        <source>Project name or path holds a line break or a double quote!</source>
        <translation>Projektname oder -pfad enthält einen Zeilenumbruch oder ein doppeltes Anführungszeichen!</translation>
    </message>
    <message>
        <source>Project UUID holds characters other than letters, digits, braces and hyphens!</source>
        <translation>Projekt-UUID enthält andere Zeichen als Buchstaben, Ziffern, geschweifte Klammern und Bindestriche!</translation>
    </message>
    <message>
        <source>Device not connected to network!</source>
        <translation>Gerät nicht mit dem Netzwerk verbunden!</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to socket within timeout!</source>
        <translation>Schreiben in den Socket innerhalb der Zeitgrenze fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Server failed to respond within timeout!</source>
        <translation>Der Server hat nicht innerhalb der Zeitgrenze geantwortet!</translation>
    </message>
    <message>
        <source>Connecting to Server...</source>
        <translation>Verbindung zum Server wird hergestellt...</translation>
    </message>
    <message>
        <source>Failed to parse server response!</source>
        <translation>Antwort des Servers konnte nicht ausgewertet werden!</translation>
    </message>
    <message>
        <source>Connected. Loading...</source>
        <translation>Verbunden. Wird geladen...</translation>
    </message>
    <message>
        <source>URL not valid!</source>
        <translation>URL ungültig!</translation>
    </message>
    <message>
        <source>Failed to open file: </source>
        <translation>Datei konnte nicht geöffnet werden: </translation>
    </message>
    <message>
        <source>Uploading Scene to Z+F Device</source>
        <translation>Szene wird auf Z+F-Gerät hochgeladen</translation>
    </message>
</context>
<context>
    <name>SensorSettingsDialog_v2</name>
    <message>
        <source>Sensor Settings</source>
        <translation>Sensoreinstellungen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Pick Device as Primary</source>
        <translation>Gerät als primär wählen</translation>
    </message>
    <message>
        <source>Re-scan Ports</source>
        <translation>Anschlüsse neu suchen</translation>
    </message>
    <message>
        <source>Scan Calib. Folder</source>
        <translation>Kalibrierordner durchsuchen</translation>
    </message>
    <message>
        <source>Updated sensors: </source>
        <translation>Aktualisierte Sensoren: </translation>
    </message>
    <message>
        <source>Import old settings</source>
        <translation>Alte Einstellungen importieren</translation>
    </message>
    <message>
        <source>No sensors connected.</source>
        <translation>Keine Sensoren angeschlossen.</translation>
    </message>
    <message>
        <source>Using sensor for high-res photos</source>
        <translation>Sensor wird für hochauflösende Fotos verwendet</translation>
    </message>
    <message>
        <source>Tap to use sensor for high-res photos</source>
        <translation>Tippen, um den Sensor für hochauflösende Fotos zu verwenden</translation>
    </message>
    <message>
        <source>Import Result</source>
        <translation>Ergebnis des Imports</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>SeparatorOptions</name>
    <message>
        <source>Commas</source>
        <translation>Kommas</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>Leerzeichen</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>Tabulatoren</translation>
    </message>
    <message>
        <source>Semicolons</source>
        <translation>Semikolons</translation>
    </message>
    <message>
        <source>Colons</source>
        <translation>Doppelpunkte</translation>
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
    <name>SetupAnnotationClassesDialog</name>
    <message>
        <source>Edit Annotation Class Fields </source>
        <translation>Felder der Anmerkungsklasse bearbeiten </translation>
    </message>
    <message>
        <source>Annotation Class Settings</source>
        <translation>Einstellungen der Anmerkungsklassen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please fill out all the required fields.</source>
        <translation>Bitte füllen Sie alle Pflichtfelder aus.</translation>
    </message>
    <message>
        <source>The annotation class file &quot;%1&quot; could not be read. Replace it with these classes? The old file is kept as &quot;%1.bak&quot;.</source>
        <translation>Die Anmerkungsklassendatei „%1“ konnte nicht gelesen werden. Durch diese Klassen ersetzen? Die alte Datei bleibt als „%1.bak“ erhalten.</translation>
    </message>
    <message>
        <source>The annotation classes could not be saved to &quot;%1&quot;.</source>
        <translation>Die Anmerkungsklassen konnten nicht in „%1“ gespeichert werden.</translation>
    </message>
    <message>
        <source>The annotation classes could not be read again from &quot;%1&quot;.</source>
        <translation>Die Anmerkungsklassen konnten nicht erneut aus „%1“ gelesen werden.</translation>
    </message>
    <message>
        <source>Replace the class file?</source>
        <translation>Klassendatei ersetzen?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>SetupAnnotationClassesView</name>
    <message>
        <source>You&apos;ve reached the maximum number of classes.</source>
        <translation>Sie haben die Höchstzahl an Klassen erreicht.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>Klassenname</translation>
    </message>
    <message>
        <source>(built-in)</source>
        <translation>(integriert)</translation>
    </message>
</context>
<context>
    <name>SharePane</name>
    <message>
        <source>1 Scan</source>
        <translation>1 Scan</translation>
    </message>
    <message>
        <source>%1 Scans</source>
        <translation>%1 Scans</translation>
    </message>
    <message>
        <source>%1 Screenshot</source>
        <translation>%1 Bildschirmfoto</translation>
    </message>
    <message>
        <source>%1 Screenshots</source>
        <translation>%1 Bildschirmfotos</translation>
    </message>
    <message>
        <source>E-mail draft</source>
        <translation>E-Mail-Entwurf</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was handed to your mail program.</source>
        <translation>Der E-Mail-Entwurf mit den angehängten Dateien wurde an Ihr E-Mail-Programm übergeben.</translation>
    </message>
    <message>
        <source>If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:</source>
        <translation>Falls sich kein E-Mail-Programm geöffnet hat, ist keines für E-Mail-Entwürfe (.eml-Dateien) eingerichtet. Der Entwurf liegt hier:</translation>
    </message>
    <message>
        <source>The e-mail draft could not be written; the log names the file that failed.</source>
        <translation>Der E-Mail-Entwurf konnte nicht geschrieben werden; das Protokoll nennt die fehlgeschlagene Datei.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>via e-mail</source>
        <translation>per E-Mail</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was written but could not be opened. The draft is kept here:</source>
        <translation>Der E-Mail-Entwurf mit den angehängten Dateien wurde geschrieben, konnte aber nicht geöffnet werden. Der Entwurf liegt hier:</translation>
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
    <name>TabletCamSettingsDialog</name>
    <message>
        <source>Not Set</source>
        <translation>Nicht festgelegt</translation>
    </message>
    <message>
        <source>Camera Settings</source>
        <translation>Kameraeinstellungen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>White Balance:</source>
        <translation>Weißabgleich:</translation>
    </message>
    <message>
        <source>Setting not supported.</source>
        <translation>Einstellung nicht unterstützt.</translation>
    </message>
    <message>
        <source>Capture Resolution:</source>
        <translation>Aufnahmeauflösung:</translation>
    </message>
    <message>
        <source>Camera Preview:</source>
        <translation>Kameravorschau:</translation>
    </message>
</context>
<context>
    <name>TabletCamera</name>
    <message>
        <source>Capture Resolution:</source>
        <translation>Aufnahmeauflösung:</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Nicht festgelegt</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Ändern...</translation>
    </message>
</context>
<context>
    <name>TargetFitReport</name>
    <message>
        <source># of Control Targets associated to detected points </source>
        <translation>Anzahl der Passpunkte, die erkannten Punkten zugeordnet sind </translation>
    </message>
    <message>
        <source># of associated Control Targets to be used in Global Opt. </source>
        <translation>Anzahl der zugeordneten Passpunkte für die globale Optimierung </translation>
    </message>
    <message>
        <source>Report invalid!
Control target fit failed or wasn&apos;t executed!</source>
        <translation>Bericht ungültig!
Die Passpunktanpassung ist fehlgeschlagen oder wurde nicht ausgeführt!</translation>
    </message>
</context>
<context>
    <name>TargetingDialogGroup</name>
    <message>
        <source>AprilTag</source>
        <translation>AprilTag</translation>
    </message>
    <message>
        <source>checkerboard</source>
        <translation>Schachbrett</translation>
    </message>
    <message>
        <source>The %1 target detection could not detect enough targets.</source>
        <translation>Die %1-Zielmarkenerkennung hat nicht genug Zielmarken gefunden.</translation>
    </message>
    <message>
        <source>2 unique targets in different frames are required for targeting.</source>
        <translation>Für die Zielmarkenauswertung sind 2 eindeutige Zielmarken in verschiedenen Bildern nötig.</translation>
    </message>
    <message>
        <source>Number of frames with detected %1 targets: </source>
        <translation>Anzahl der Bilder mit erkannten %1-Zielmarken: </translation>
    </message>
    <message>
        <source>Number of %1 targets overall: </source>
        <translation>Anzahl der %1-Zielmarken insgesamt: </translation>
    </message>
    <message>
        <source>You can add custom (non-checkerboard) targets.</source>
        <translation>Sie können eigene Zielmarken (keine Schachbretter) hinzufügen.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Failed to add control target. Make sure the target name/ID is unique!</source>
        <translation>Passpunkt konnte nicht hinzugefügt werden. Achten Sie darauf, dass Name/ID der Zielmarke eindeutig ist!</translation>
    </message>
    <message>
        <source>Failed to add or change normative distance between un-surveyed targets!</source>
        <translation>Die Sollstrecke zwischen nicht vermessenen Zielmarken konnte nicht hinzugefügt oder geändert werden!</translation>
    </message>
    <message>
        <source>Failed set AprilTag as control target. </source>
        <translation>AprilTag konnte nicht als Passpunkt festgelegt werden. </translation>
    </message>
    <message>
        <source>Make sure you have a control target with the ID:</source>
        <translation>Achten Sie darauf, dass es einen Passpunkt mit dieser ID gibt:</translation>
    </message>
    <message>
        <source>Please select a control file to open</source>
        <translation>Bitte wählen Sie eine Passpunktdatei zum Öffnen</translation>
    </message>
    <message>
        <source>Save control file as..</source>
        <translation>Passpunktdatei speichern unter...</translation>
    </message>
    <message>
        <source>No Control Targets Loaded!</source>
        <translation>Keine Passpunkte geladen!</translation>
    </message>
    <message>
        <source>No control targets were loaded. The file may have a wrong format or be corrupted in another way.</source>
        <translation>Es wurden keine Passpunkte geladen. Die Datei hat möglicherweise ein falsches Format oder ist auf andere Weise beschädigt.</translation>
    </message>
    <message>
        <source>File </source>
        <translation>Die Datei </translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> existiert bereits.</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Zielmarken-Assistent</translation>
    </message>
    <message>
        <source>Please choose the type of target to use.</source>
        <translation>Bitte wählen Sie die Art der Zielmarken.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Use AprilTag targets</source>
        <translation>AprilTag-Zielmarken verwenden</translation>
    </message>
    <message>
        <source>Use Checkerboard targets or other custom targets</source>
        <translation>Schachbrett-Zielmarken oder andere eigene Zielmarken verwenden</translation>
    </message>
    <message>
        <source>Could not detect enough targets</source>
        <translation>Nicht genug Zielmarken erkannt</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add custom targets</source>
        <translation>Eigene Zielmarken hinzufügen</translation>
    </message>
    <message>
        <source>Targeting Wizard - Warning</source>
        <translation>Zielmarken-Assistent – Warnung</translation>
    </message>
    <message>
        <source>It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?</source>
        <translation>Es gibt anscheinend bereits ein gültiges Zielmarkenergebnis. Wenn Sie fortfahren, werden die bisherigen Ergebnisse zurückgesetzt. Trotzdem fortfahren?</translation>
    </message>
    <message>
        <source>Continue Anyway</source>
        <translation>Trotzdem fortfahren</translation>
    </message>
    <message>
        <source>Remove All Targets</source>
        <translation>Alle Zielmarken entfernen</translation>
    </message>
    <message>
        <source>Warning:
This will remove all control targets, target associations and any reference distances.
Continue?</source>
        <translation>Warnung:
Dadurch werden alle Passpunkte, Zielmarkenzuordnungen und Referenzstrecken entfernt.
Fortfahren?</translation>
    </message>
    <message>
        <source>Survey Control File Options</source>
        <translation>Optionen der Passpunktdatei</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to import:</source>
        <translation>Bitte wählen Sie die Einheit und die Art des Koordinatensystems der zu importierenden Datei:</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to export:</source>
        <translation>Bitte wählen Sie die Einheit und die Art des Koordinatensystems der zu exportierenden Datei:</translation>
    </message>
    <message>
        <source>X Y Z (default/right handed)</source>
        <translation>X Y Z (Standard/rechtshändig)</translation>
    </message>
    <message>
        <source>N E Z (geodetic/left handed)</source>
        <translation>N E Z (geodätisch/linkshändig)</translation>
    </message>
    <message>
        <source>Overwrite Control Target File?</source>
        <translation>Passpunktdatei überschreiben?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Please choose if you want to associate surveyed targets or use only distances.</source>
        <translation>Bitte wählen Sie, ob Sie vermessene Zielmarken zuordnen oder nur Strecken verwenden möchten.</translation>
    </message>
    <message>
        <source>Surveyed targets only</source>
        <translation>Nur vermessene Zielmarken</translation>
    </message>
    <message>
        <source>Distances only</source>
        <translation>Nur Strecken</translation>
    </message>
    <message>
        <source>Targeting finished. </source>
        <translation>Zielmarkenauswertung abgeschlossen. </translation>
    </message>
    <message>
        <source>You can now use the distances in the optimization. </source>
        <translation>Sie können die Strecken jetzt in der Optimierung verwenden. </translation>
    </message>
    <message>
        <source>The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.</source>
        <translation>Das Passpunkt-Koordinatensystem ist jetzt als Exporttransformation oder als Anzeige-Koordinatensystem für Messungen und Anmerkungen verfügbar.</translation>
    </message>
    <message>
        <source>You can now use targeting in the optimization.</source>
        <translation>Sie können die Zielmarken jetzt in der Optimierung verwenden.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close and Optimize</source>
        <translation>Schließen und optimieren</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Zielmarkendaten entfernen</translation>
    </message>
    <message>
        <source>Warning:
This will remove all of the results of the target fit, the control targets and any associations.
Continue?</source>
        <translation>Warnung:
Dadurch werden alle Ergebnisse der Zielmarkenanpassung, die Passpunkte und alle Zuordnungen entfernt.
Fortfahren?</translation>
    </message>
</context>
<context>
    <name>TargetsEditBar</name>
    <message>
        <source>You have %1 surveyed targets assigned</source>
        <translation>Sie haben %1 vermessene Zielmarken zugeordnet</translation>
    </message>
    <message>
        <source>Still %1 to go.</source>
        <translation>Noch %1 offen.</translation>
    </message>
    <message>
        <source>You have %1 distances assigned.</source>
        <translation>Sie haben %1 Strecken zugeordnet.</translation>
    </message>
    <message>
        <source>Still %1 to go</source>
        <translation>Noch %1 offen</translation>
    </message>
    <message>
        <source>Propagate Assignment</source>
        <translation>Zuordnung übertragen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Zielmarkendaten entfernen</translation>
    </message>
</context>
<context>
    <name>TargetsInstructionDialog</name>
    <message>
        <source>View / Change Associations</source>
        <translation>Zuordnungen ansehen / ändern</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Zielmarken-Assistent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Restart Wizard</source>
        <translation>Assistent neu starten</translation>
    </message>
    <message>
        <source>All control targets were associated to detected points.</source>
        <translation>Alle Passpunkte wurden erkannten Punkten zugeordnet.</translation>
    </message>
    <message>
        <source>Control targets were associated to detected points.</source>
        <translation>Passpunkte wurden erkannten Punkten zugeordnet.</translation>
    </message>
    <message>
        <source>You need at least 3 associated targets to use targeting.</source>
        <translation>Für die Zielmarkenauswertung brauchen Sie mindestens 3 zugeordnete Zielmarken.</translation>
    </message>
    <message>
        <source>Please associate more targets.</source>
        <translation>Bitte ordnen Sie weitere Zielmarken zu.</translation>
    </message>
    <message>
        <source>Failed to fit targets.</source>
        <translation>Zielmarkenanpassung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated.</source>
        <translation>Die Zielmarkenanpassung konnte nicht berechnet werden.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates and target associations.</source>
        <translation>Bitte prüfen Sie die Passpunktkoordinaten und die Zuordnungen der Zielmarken.</translation>
    </message>
    <message>
        <source>The control targets were fitted to the detected April Tags but the fit error was high.</source>
        <translation>Die Passpunkte wurden an die erkannten AprilTags angepasst, aber der Anpassungsfehler war hoch.</translation>
    </message>
    <message>
        <source>Please double-check the units setting for the control file as well as its coordinate handedness.</source>
        <translation>Bitte prüfen Sie die Einheit der Passpunktdatei sowie die Händigkeit ihrer Koordinaten.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit but may not be satisfied with the results.</source>
        <translation>Sie können diese Zielmarkenanpassung auch weiter verwenden, sind mit dem Ergebnis aber möglicherweise nicht zufrieden.</translation>
    </message>
    <message>
        <source>The mean error of the target fit is </source>
        <translation>Der mittlere Fehler der Zielmarkenanpassung beträgt </translation>
    </message>
    <message>
        <source> which is higher than the threshold of </source>
        <translation> und liegt damit über der Schwelle von </translation>
    </message>
    <message>
        <source>Please check that there are no wrong target associations.</source>
        <translation>Bitte prüfen Sie, dass keine falschen Zielmarkenzuordnungen vorliegen.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit.</source>
        <translation>Sie können diese Zielmarkenanpassung auch weiter verwenden.</translation>
    </message>
    <message>
        <source>Target fit successful.</source>
        <translation>Zielmarkenanpassung erfolgreich.</translation>
    </message>
    <message>
        <source>Click </source>
        <translation>Klicken Sie auf </translation>
    </message>
    <message>
        <source> to see the key frames; open one and </source>
        <translation> zum Ansehen der Schlüsselbilder; öffnen Sie eines und </translation>
    </message>
    <message>
        <source>Please associate the distances.</source>
        <translation>Bitte ordnen Sie die Strecken zu.</translation>
    </message>
    <message>
        <source>You need to associate both targets that form a distance to associate the distance.</source>
        <translation>Um eine Strecke zuzuordnen, müssen Sie beide Zielmarken zuordnen, die sie bilden.</translation>
    </message>
    <message>
        <source>Follow the instructions at the bottom of the screen.</source>
        <translation>Folgen Sie den Anweisungen unten auf dem Bildschirm.</translation>
    </message>
    <message>
        <source>click each of the two targets of a distance and choose its control target there.</source>
        <translation>klicken Sie auf jede der beiden Zielmarken einer Strecke und wählen Sie dort ihren Passpunkt.</translation>
    </message>
    <message>
        <source>You have not assigned any distances yet.</source>
        <translation>Sie haben noch keine Strecken zugeordnet.</translation>
    </message>
    <message>
        <source>You have not assigned all distances yet.</source>
        <translation>Sie haben noch nicht alle Strecken zugeordnet.</translation>
    </message>
    <message>
        <source> to assign the remaining distances.</source>
        <translation> zum Zuordnen der übrigen Strecken.</translation>
    </message>
    <message>
        <source>You can also click </source>
        <translation>Sie können auch auf </translation>
    </message>
    <message>
        <source> to continue with the distances you have associated.</source>
        <translation> klicken, um mit den zugeordneten Strecken fortzufahren.</translation>
    </message>
    <message>
        <source>You have associated all distances. Please click </source>
        <translation>Sie haben alle Strecken zugeordnet. Bitte klicken Sie auf </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation> zum Fortfahren.</translation>
    </message>
    <message>
        <source>Please associate checkerboard targets with the correct survey control points.</source>
        <translation>Bitte ordnen Sie die Schachbrett-Zielmarken den richtigen Passpunkten zu.</translation>
    </message>
    <message>
        <source>You can also add custom targets.</source>
        <translation>Sie können auch eigene Zielmarken hinzufügen.</translation>
    </message>
    <message>
        <source>You need at least 3 unique target associations.</source>
        <translation>Sie brauchen mindestens 3 eindeutige Zielmarkenzuordnungen.</translation>
    </message>
    <message>
        <source>click a detected target and choose its survey control point there.</source>
        <translation>klicken Sie auf eine erkannte Zielmarke und wählen Sie dort ihren Passpunkt.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.</source>
        <translation>Die Zielmarkenanpassung konnte nicht berechnet werden: Die zugeordneten Zielmarken liegen auf einer Linie, daher lässt sich nicht bestimmen, wie der Scan um diese Linie gedreht ist.</translation>
    </message>
    <message>
        <source>Please associate at least 3 different targets that do not lie on one line.</source>
        <translation>Bitte ordnen Sie mindestens 3 verschiedene Zielmarken zu, die nicht auf einer Linie liegen.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be checked: the scan has only one key frame.</source>
        <translation>Die Zielmarkenanpassung konnte nicht geprüft werden: Der Scan hat nur ein Schlüsselbild.</translation>
    </message>
    <message>
        <source>Please use a scan with at least two key frames.</source>
        <translation>Bitte verwenden Sie einen Scan mit mindestens zwei Schlüsselbildern.</translation>
    </message>
    <message>
        <source>The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.</source>
        <translation>Die Passpunkte passen nicht zum Scan: Sie liegen %1 (RMS, höchstens %2) von der Stelle entfernt, an der der Scan sie sieht, mehr als die %3 (RMS, je %4), die Zielmarkenmessungen zulassen. Die Anpassung wurde nicht verwendet.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates, their units and handedness, and the target associations.</source>
        <translation>Bitte überprüfen Sie die Vermessungs-Passpunktkoordinaten, ihre Einheiten und Händigkeit sowie die Zielmarkenzuordnungen.</translation>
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
    <name>View3DAnnotationsOverlay</name>
    <message>
        <source>Open Image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Bilddateien (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Save Annotations As...</source>
        <translation>Anmerkungen speichern unter...</translation>
    </message>
    <message>
        <source>Caption field is a minimum requirement for the completion.</source>
        <translation>Für den Abschluss ist mindestens das Beschriftungsfeld nötig.</translation>
    </message>
    <message>
        <source>Add/Detect</source>
        <translation>Hinzufügen/Erkennen</translation>
    </message>
    <message>
        <source>Complete
Unfinished</source>
        <translation>Unvollständige
abschließen</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Verwalten</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Sichtbarkeit</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Press and hold on the scan to add an annotation there.</source>
        <translation>Halten Sie auf dem Scan gedrückt, um dort eine Anmerkung zu setzen.</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Anmerkungen</translation>
    </message>
    <message>
        <source>Unfinished Annotations </source>
        <translation>Unvollständige Anmerkungen </translation>
    </message>
    <message>
        <source>List All</source>
        <translation>Alle auflisten</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Planes</source>
        <translation>Ebenen</translation>
    </message>
    <message>
        <source>Cylinders</source>
        <translation>Zylinder</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Pick an annotation class:</source>
        <translation>Anmerkungsklasse wählen:</translation>
    </message>
    <message>
        <source>Point type: The image during capture will be discarded.</source>
        <translation>Typ Punkt: Das Bild der Aufnahme wird verworfen.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Abschließen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>View3DCoordinatesOverlay</name>
    <message>
        <source>No plane was found where you held, and nothing was changed. Press and hold on the middle of a flat surface, away from its edges.</source>
        <translation>Wo Sie gedrückt gehalten haben, wurde keine Ebene gefunden; es wurde nichts geändert. Halten Sie mitten auf einer ebenen Fläche gedrückt, nicht an ihren Kanten.</translation>
    </message>
</context>
<context>
    <name>View3DDCDOverlay</name>
    <message>
        <source>Rotation</source>
        <translation>Drehung</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>Überblenden</translation>
    </message>
    <message>
        <source>Deviation map</source>
        <translation>Abweichungskarte</translation>
    </message>
    <message>
        <source>Color threshold</source>
        <translation>Farbschwelle</translation>
    </message>
    <message>
        <source>Waiting for authentication</source>
        <translation>Warten auf Authentifizierung</translation>
    </message>
    <message>
        <source>Waiting for authentication...</source>
        <translation>Warten auf Authentifizierung...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Choose Model</source>
        <translation>Modell wählen</translation>
    </message>
    <message>
        <source>Choose project</source>
        <translation>Projekt wählen</translation>
    </message>
    <message>
        <source>Choose Alignment Method</source>
        <translation>Ausrichtungsmethode wählen</translation>
    </message>
    <message>
        <source>3 planes</source>
        <translation>3 Ebenen</translation>
    </message>
    <message>
        <source>Flanged pipe</source>
        <translation>Flanschrohr</translation>
    </message>
    <message>
        <source>2 cylinders</source>
        <translation>2 Zylinder</translation>
    </message>
    <message>
        <source>Units required</source>
        <translation>Einheit erforderlich</translation>
    </message>
    <message>
        <source>Please select the right units for the file:</source>
        <translation>Bitte wählen Sie die richtige Einheit für die Datei:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Reset Design Compare data</source>
        <translation>Daten des Konstruktionsvergleichs zurücksetzen</translation>
    </message>
    <message>
        <source>Publishing to Assemble...</source>
        <translation>Wird in Assemble veröffentlicht...</translation>
    </message>
    <message>
        <source>Design file of the scan</source>
        <translation>Konstruktionsdatei des Scans</translation>
    </message>
    <message>
        <source>This scan names a design file on this computer that was not chosen here:
%1
Read it as the scan&apos;s design?</source>
        <translation>Dieser Scan nennt eine Konstruktionsdatei auf diesem Computer, die hier nicht gewählt wurde:
%1
Als Konstruktion des Scans lesen?</translation>
    </message>
    <message>
        <source>Read it</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Do not read it</source>
        <translation>Nicht lesen</translation>
    </message>
</context>
<context>
    <name>View3DDesignCompareEntry</name>
    <message>
        <source>Please select a design file to open</source>
        <translation>Bitte wählen Sie eine Konstruktionsdatei zum Öffnen</translation>
    </message>
    <message>
        <source>Design comparison</source>
        <translation>Konstruktionsvergleich</translation>
    </message>
    <message>
        <source>Open local design file</source>
        <translation>Lokale Konstruktionsdatei öffnen</translation>
    </message>
    <message>
        <source>From Assemble</source>
        <translation>Aus Assemble</translation>
    </message>
</context>
<context>
    <name>View3DDimensioningOverlay</name>
    <message>
        <source>Press and hold on the floor next to the object to pick the floor.</source>
        <translation>Halten Sie neben dem Objekt auf dem Boden gedrückt, um den Boden zu wählen.</translation>
    </message>
    <message>
        <source>No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Kein Quader passt zu diesem Rechteck: Zu wenige Punkte eines Objekts liegen darin. Ziehen Sie das Rechteck um das ganze Objekt und drücken Sie dann „Quader einpassen“.</translation>
    </message>
    <message>
        <source>Draw a rectangle around the object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Ziehen Sie ein Rechteck um das Objekt und drücken Sie dann „Quader einpassen“.</translation>
    </message>
    <message>
        <source>Fit Bounding Box</source>
        <translation>Quader einpassen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Volume: %1</source>
        <translation>Volumen: %1</translation>
    </message>
</context>
<context>
    <name>View3DFillVolumeOverlay</name>
    <message>
        <source>Press and hold on the floor next to the region to pick the floor.</source>
        <translation>Halten Sie neben dem Bereich auf dem Boden gedrückt, um den Boden zu wählen.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points; click the start point to close the outline.</source>
        <translation>Gedrückt halten, um Umrisspunkte zu setzen; klicken Sie auf den Startpunkt, um den Umriss zu schließen.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points around the region.</source>
        <translation>Gedrückt halten, um Umrisspunkte um den Bereich zu setzen.</translation>
    </message>
    <message>
        <source>Fill Volume: %1</source>
        <translation>Füllvolumen: %1</translation>
    </message>
    <message>
        <source>Area: %1</source>
        <translation>Fläche: %1</translation>
    </message>
    <message>
        <source>Plane height: %1</source>
        <translation>Höhe der Ebene: %1</translation>
    </message>
    <message>
        <source>Edit Outline</source>
        <translation>Umriss bearbeiten</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Tilt X: %1</source>
        <translation>Neigung X: %1</translation>
    </message>
    <message>
        <source>Tilt Y: %1</source>
        <translation>Neigung Y: %1</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapMode</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapOverlay</name>
    <message>
        <source>No map tile server is set.</source>
        <translation>Es ist kein Kachelserver für die Karte festgelegt.</translation>
    </message>
    <message>
        <source>Name a server of z/x/y.png map tiles as &quot;tileHost&quot; in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.</source>
        <translation>Tragen Sie einen Server für z/x/y.png-Kartenkacheln als &quot;tileHost&quot; im Abschnitt [gnssMap] der Einstellungsdatei (~/.config/Halvane/Orbex.conf) ein und öffnen Sie die Karte dann erneut.</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Bitte prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>Trajectory</source>
        <translation>Trajektorie</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Anmerkungen</translation>
    </message>
    <message>
        <source>No trajectory is available.</source>
        <translation>Keine Trajektorie verfügbar.</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Breite: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Länge: </translation>
    </message>
    <message>
        <source>Altitude: </source>
        <translation>Höhe: </translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Used satellites</source>
        <translation>Genutzte Satelliten</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>GNSS data position</source>
        <translation>Position der GNSS-Daten</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>View3DHiResOverlay</name>
    <message>
        <source>Shot %1</source>
        <translation>Foto %1</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>Der Scan hat keine hochauflösenden Fotos.</translation>
    </message>
</context>
<context>
    <name>View3DImageExport</name>
    <message>
        <source>The images cannot be exported in this window.</source>
        <translation>Die Bilder können in diesem Fenster nicht exportiert werden.</translation>
    </message>
    <message>
        <source>The scan has no key frames.</source>
        <translation>Der Scan hat keine Schlüsselbilder.</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>Der Scan hat keine hochauflösenden Fotos.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be made.</source>
        <translation>Der Ordner „%1“ kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>One of the %1 files exists already in the folder &quot;%2&quot;.
Do you want to overwrite it?</source>
        <translation>Eine der %1 Dateien ist im Ordner „%2“ bereits vorhanden.
Möchten Sie sie überschreiben?</translation>
    </message>
    <message>
        <source>%1 of the %2 files exist already in the folder &quot;%3&quot;.
Do you want to overwrite them?</source>
        <translation>%1 der %2 Dateien sind im Ordner „%3“ bereits vorhanden.
Möchten Sie sie überschreiben?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Keep Existing</source>
        <translation>Vorhandene behalten</translation>
    </message>
    <message>
        <source>The pose list cannot be saved to the folder &quot;%1&quot;.</source>
        <translation>Die Posenliste kann nicht im Ordner „%1“ gespeichert werden.</translation>
    </message>
    <message>
        <source>Exporting sensor frames...</source>
        <translation>Sensorbilder werden exportiert...</translation>
    </message>
    <message>
        <source>Exporting hi-res shots...</source>
        <translation>Hochauflösende Fotos werden exportiert...</translation>
    </message>
    <message>
        <source>The image %1 cannot be saved to the folder &quot;%2&quot;.</source>
        <translation>Das Bild %1 kann nicht im Ordner „%2“ gespeichert werden.</translation>
    </message>
    <message>
        <source>The folder cannot be made here.</source>
        <translation>Der Ordner kann hier nicht angelegt werden.</translation>
    </message>
    <message>
        <source>You may not write to this folder.</source>
        <translation>Sie dürfen in diesen Ordner nicht schreiben.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Der Datenträger ist voll.</translation>
    </message>
    <message>
        <source>The file could not be written; the log names the reason.</source>
        <translation>Die Datei konnte nicht geschrieben werden; das Protokoll nennt den Grund.</translation>
    </message>
</context>
<context>
    <name>View3DKFViewGroup</name>
    <message>
        <source>Picking measurement point at this location failed!</source>
        <translation>Der Messpunkt konnte an dieser Stelle nicht gewählt werden!</translation>
    </message>
    <message>
        <source>Picking annotation coordinate at this location failed!</source>
        <translation>Die Anmerkungskoordinate konnte an dieser Stelle nicht gewählt werden!</translation>
    </message>
    <message>
        <source>Picking point at this location failed!</source>
        <translation>Der Punkt konnte an dieser Stelle nicht gewählt werden!</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place a measurement point.</source>
        <translation>Halten Sie im Bild gedrückt, um einen Messpunkt zu setzen.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place the annotation.</source>
        <translation>Halten Sie im Bild gedrückt, um die Anmerkung zu setzen.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to add a target there.</source>
        <translation>Halten Sie im Bild gedrückt, um dort eine Zielmarke hinzuzufügen.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to pick the point.</source>
        <translation>Halten Sie im Bild gedrückt, um den Punkt zu wählen.</translation>
    </message>
</context>
<context>
    <name>View3DMeasurementOverlay</name>
    <message>
        <source>Press and hold on the scan to place the start point.</source>
        <translation>Halten Sie auf dem Scan gedrückt, um den Startpunkt zu setzen.</translation>
    </message>
    <message>
        <source>Press and hold on the scan to place the end point.</source>
        <translation>Halten Sie auf dem Scan gedrückt, um den Endpunkt zu setzen.</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>Alle exportieren</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Messungen</translation>
    </message>
    <message>
        <source>New Measurement</source>
        <translation>Neue Messung</translation>
    </message>
    <message>
        <source>Annotation: %1</source>
        <translation>Anmerkung: %1</translation>
    </message>
    <message>
        <source>Photo: %1</source>
        <translation>Foto: %1</translation>
    </message>
    <message>
        <source>Plane: %1</source>
        <translation>Ebene: %1</translation>
    </message>
    <message>
        <source>Cylinder: %1</source>
        <translation>Zylinder: %1</translation>
    </message>
    <message>
        <source>Control Target</source>
        <translation>Passpunkt</translation>
    </message>
    <message>
        <source>Checkerboard Target</source>
        <translation>Schachbrett-Zielmarke</translation>
    </message>
    <message>
        <source>April Tag %1</source>
        <translation>AprilTag %1</translation>
    </message>
    <message>
        <source>Free Point</source>
        <translation>Freier Punkt</translation>
    </message>
    <message>
        <source>Snap to target:</source>
        <translation>An Zielmarke einrasten:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>Beschriftung:</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>There is no surface where you held. Press and hold on the scan itself.</source>
        <translation>Wo Sie gedrückt haben, ist keine Oberfläche. Halten Sie auf dem Scan selbst gedrückt.</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Export abgeschlossen</translation>
    </message>
    <message>
        <source>The measurements were exported to:</source>
        <translation>Die Messungen wurden exportiert nach:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>Der Export ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>The measurements could not be written to the file (the log names the reason):</source>
        <translation>Die Messungen konnten nicht in die Datei geschrieben werden (das Protokoll nennt den Grund):</translation>
    </message>
</context>
<context>
    <name>View3DOptimiseDialog</name>
    <message>
        <source>Optimization</source>
        <translation>Optimierung</translation>
    </message>
    <message>
        <source>Optimizing may take several minutes.</source>
        <translation>Die Optimierung kann einige Minuten dauern.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Targeting</source>
        <translation>Zielmarken</translation>
    </message>
    <message>
        <source>Scale bars found in the scan: %1</source>
        <translation>Im Scan gefundene Maßstäbe: %1</translation>
    </message>
    <message>
        <source>Use scale bars</source>
        <translation>Maßstäbe verwenden</translation>
    </message>
</context>
<context>
    <name>View3DStairCaseSummary</name>
    <message>
        <source>Floors: </source>
        <translation>Böden: </translation>
    </message>
    <message>
        <source>Walls Side A: </source>
        <translation>Wände Seite A: </translation>
    </message>
    <message>
        <source>Walls Side B: </source>
        <translation>Wände Seite B: </translation>
    </message>
    <message>
        <source>Walls Side C: </source>
        <translation>Wände Seite C: </translation>
    </message>
    <message>
        <source>Walls Side D: </source>
        <translation>Wände Seite D: </translation>
    </message>
    <message>
        <source>Staircase</source>
        <translation>Treppe</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Optimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Landings to capture: %1</source>
        <translation>Zu erfassende Podeste: %1</translation>
    </message>
</context>
<context>
    <name>View3DTargetingOverlay</name>
    <message>
        <source>Touch the square/circle around an April Tag to set/unset as active or add control coordinates.</source>
        <translation>Tippen Sie auf das Quadrat/den Kreis um einen AprilTag, um ihn zu aktivieren/deaktivieren oder Passpunktkoordinaten hinzuzufügen.</translation>
    </message>
    <message>
        <source>Select a frame to set April Tag as active/inactive or to remove it.</source>
        <translation>Wählen Sie ein Bild, um einen AprilTag zu aktivieren/deaktivieren oder zu entfernen.</translation>
    </message>
    <message>
        <source>Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.</source>
        <translation>Tippen Sie auf das Quadrat/den Kreis um eine erkannte Schachbrett-Zielmarke, um sie einem Passpunkt zuzuordnen oder die Zuordnung aufzuheben.</translation>
    </message>
    <message>
        <source>Select a frame to add or edit checkerboard target to control point associations.</source>
        <translation>Wählen Sie ein Bild, um Zuordnungen von Schachbrett-Zielmarken zu Passpunkten hinzuzufügen oder zu bearbeiten.</translation>
    </message>
    <message>
        <source>You may want to add more associations for a more robust target fit</source>
        <translation>Für eine robustere Zielmarkenanpassung sollten Sie weitere Zuordnungen hinzufügen</translation>
    </message>
    <message>
        <source>Select a frame to associate a checkerboard target with a control point, or to add a target manually.</source>
        <translation>Wählen Sie ein Bild, um eine Schachbrett-Zielmarke einem Passpunkt zuzuordnen oder eine Zielmarke manuell hinzuzufügen.</translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation>3D-Ansicht</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>The scan could not be opened:</source>
        <translation>Der Scan konnte nicht geöffnet werden:</translation>
    </message>
    <message>
        <source>The scan has not been saved.</source>
        <translation>Der Scan wurde nicht gespeichert.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>The scan could not be saved</source>
        <translation>Der Scan konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>The scan is kept, unsaved, until you close this page. Choose &quot;Save As&quot; to save it in another folder.</source>
        <translation>Der Scan bleibt ungespeichert erhalten, bis Sie diese Seite schließen. Wählen Sie „Speichern unter“, um ihn in einem anderen Ordner zu speichern.</translation>
    </message>
    <message>
        <source>The scan could not be opened</source>
        <translation>Der Scan konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>PLY, one file per key frame (*.ply)</source>
        <translation>PLY, eine Datei pro Schlüsselbild (*.ply)</translation>
    </message>
    <message>
        <source>PTX, one file per key frame (*.ptx)</source>
        <translation>PTX, eine Datei pro Schlüsselbild (*.ptx)</translation>
    </message>
    <message>
        <source>Sensor frame images and poses (*)</source>
        <translation>Sensorbilder und Posen (*)</translation>
    </message>
    <message>
        <source>Hi-res shot images and poses (*)</source>
        <translation>Hochauflösende Fotos und Posen (*)</translation>
    </message>
    <message>
        <source>Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.</source>
        <translation>Längen in %1 (%2), der unter Einstellungen, Einheiten / Mehr gewählten Einheit. E57-Dateien sind immer in Metern.</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>Millimeter</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; already exists. Write the files into it?</source>
        <translation>Der Ordner „%1“ existiert bereits. Die Dateien hineinschreiben?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Export abgeschlossen</translation>
    </message>
    <message>
        <source>The files are in the folder:</source>
        <translation>Die Dateien liegen im Ordner:</translation>
    </message>
    <message>
        <source>The scan was exported to:</source>
        <translation>Der Scan wurde exportiert nach:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>Der Export ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>The scan itself is unchanged.</source>
        <translation>Der Scan selbst ist unverändert.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Startansicht</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Oben</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Seite</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Vorne</translation>
    </message>
    <message>
        <source>Orthographic</source>
        <translation>Orthografisch</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Optimise</source>
        <translation>Optimieren</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>To Scanner</source>
        <translation>An Scanner</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Messen</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Abmessungen</translation>
    </message>
    <message>
        <source>Fill Volume</source>
        <translation>Füllvolumen</translation>
    </message>
    <message>
        <source>Annotate</source>
        <translation>Anmerken</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>Zielmarken</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>Fotos</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>Koordinaten</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Konstruktion</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>3D Scan</source>
        <translation>3D-Scan</translation>
    </message>
    <message>
        <source>Sensor Frames</source>
        <translation>Sensorbilder</translation>
    </message>
    <message>
        <source>The scan has not been saved</source>
        <translation>Der Scan wurde nicht gespeichert</translation>
    </message>
    <message>
        <source>The scan could not be saved and will be lost.
Do you want to leave it unsaved?</source>
        <translation>Der Scan konnte nicht gespeichert werden und geht verloren.
Möchten Sie ihn ungespeichert verlassen?</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Verlassen</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <source>The scan has changes that have not been saved.
Do you want to save them before leaving?</source>
        <translation>Der Scan hat Änderungen, die nicht gespeichert wurden.
Möchten Sie sie vor dem Verlassen speichern?</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>Ohne Speichern verlassen</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>Bildschirmfoto gespeichert: %1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved.</source>
        <translation>Das Bildschirmfoto konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The annotations were exported to:</source>
        <translation>Die Anmerkungen wurden exportiert nach:</translation>
    </message>
    <message>
        <source>The annotations could not be written to the file:</source>
        <translation>Die Anmerkungen konnten nicht in die Datei geschrieben werden:</translation>
    </message>
</context>
<context>
    <name>WarmUpVisualizer</name>
    <message>
        <source>Warm up complete.</source>
        <translation>Aufwärmen abgeschlossen.</translation>
    </message>
    <message>
        <source>Warming up...</source>
        <translation>Wird aufgewärmt...</translation>
    </message>
    <message>
        <source>Time remaining: </source>
        <translation>Verbleibende Zeit: </translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Warning: Skipping the warm up process may lead to inaccuracies in the scan data.
Keep holding down the Skip button to skip the warm up.</source>
        <translation>Warnung: Das Überspringen des Aufwärmens kann zu Ungenauigkeiten in den Scandaten führen.
Halten Sie die Taste „Überspringen“ weiter gedrückt, um das Aufwärmen zu überspringen.</translation>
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
