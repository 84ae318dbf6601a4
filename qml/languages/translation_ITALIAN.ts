<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Versione </translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation>© Gli sviluppatori di Orbex. Tutti i diritti riservati.</translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation>Orbex è un marchio dei suoi produttori.</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Cerca aggiornamenti</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>EULA</translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation>Licenze open source</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Informativa sulla privacy</translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation>API dei sensori supportate:</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Contratto di licenza con l&apos;utente finale</translation>
    </message>
</context>
<context>
    <name>AddChangeDistanceDialog</name>
    <message>
        <source>Target to target distance</source>
        <translation>Distanza tra target</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Crea</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>AddChangeTargetDialog</name>
    <message>
        <source>Modify a Survey Conrol Target</source>
        <translation>Modifica un target di controllo</translation>
    </message>
    <message>
        <source>Create a New Survey Control Target</source>
        <translation>Crea un nuovo target di controllo</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Crea</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Target name:</source>
        <translation>Nome del target:</translation>
    </message>
    <message>
        <source>Select...</source>
        <translation>Seleziona...</translation>
    </message>
    <message>
        <source>Surveyed Target</source>
        <translation>Target rilevato</translation>
    </message>
    <message>
        <source>Scale Target</source>
        <translation>Target di scala</translation>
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
        <translation>X Y Z (predefinito)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodetico)</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation>Impostazioni
avanzate</translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation>Dimensione della scena</translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation>Impostazioni CPU/GPU</translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation>Applicazioni speciali</translation>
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
        <translation>È stato raggiunto il numero massimo di campi.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N.</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>Nome campo</translation>
    </message>
    <message>
        <source>Field Type</source>
        <translation>Tipo campo</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>Obbligatorio</translation>
    </message>
</context>
<context>
    <name>AnnotationListView</name>
    <message>
        <source>(Unfinished)</source>
        <translation>(Incompleta)</translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation>Foto e
annotazioni</translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation>Durante l&apos;acquisizione:</translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation>Dopo l&apos;acquisizione:</translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation>Annotazioni sempre opache nella vista 3D</translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation>Mostra mirino sul punto di annotazione</translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation>Configura classi di annotazione</translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation>Unità / Altro</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Unità:</translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation>Attiva statistiche di utilizzo</translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation>Inverti zoom della rotellina</translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation>Panoramica con il tasto destro</translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation>Usa la finestra dei file del sistema</translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation>Mostra FPS</translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation>Filigrana sugli screenshot</translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation>Screenshot con sfondo trasparente</translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation>Conserva i fotogrammi del sensore ad alta risoluzione (aumenta l&apos;uso di RAM).</translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation>Riattiva i suggerimenti</translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation>Nascondi auto</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation>File HV</translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation>File HVX</translation>
    </message>
</context>
<context>
    <name>BrunsonBarDialog</name>
    <message>
        <source>undefined</source>
        <translation>non definito</translation>
    </message>
    <message>
        <source>Optimization - Brunson Scale Bars</source>
        <translation>Ottimizzazione – Barre di scala Brunson</translation>
    </message>
    <message>
        <source>One or more scale bar objects have been detected in the scan:</source>
        <translation>Nella scansione sono state rilevate una o più barre di scala:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Lunghezza</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stato</translation>
    </message>
    <message>
        <source>Undetermined</source>
        <translation>Indeterminato</translation>
    </message>
    <message>
        <source>Red-end Bar</source>
        <translation>Barra con estremità rossa</translation>
    </message>
    <message>
        <source>Green-end Bar</source>
        <translation>Barra con estremità verde</translation>
    </message>
    <message>
        <source>Blue-end Bar</source>
        <translation>Barra con estremità blu</translation>
    </message>
    <message>
        <source>Environment Temperature:</source>
        <translation>Temperatura ambiente:</translation>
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
        <translation>File di calibrazione:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Cambia...</translation>
    </message>
    <message>
        <source>Find Calibration File</source>
        <translation>Trova file di calibrazione</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
</context>
<context>
    <name>CameraConnections</name>
    <message>
        <source>The playback camera&apos;s sequence cannot be read:</source>
        <translation>Impossibile leggere la sequenza della telecamera di riproduzione:</translation>
    </message>
    <message>
        <source>Please connect a supported 3D sensor to enable scanning.</source>
        <translation>Collegare un sensore 3D supportato per abilitare la scansione.</translation>
    </message>
    <message>
        <source>The selected primary 3D sensor is not available. Please choose another one.</source>
        <translation>Il sensore 3D principale selezionato non è disponibile. Sceglierne un altro.</translation>
    </message>
    <message>
        <source>At least one calibration file does not match a connected camera or camera type.</source>
        <translation>Almeno un file di calibrazione non corrisponde a una camera collegata o a un tipo di camera.</translation>
    </message>
    <message>
        <source>A selected camera configuration cannot be used.</source>
        <translation>Una configurazione della camera selezionata non può essere usata.</translation>
    </message>
    <message>
        <source>Please check your camera connection(s).</source>
        <translation>Controllare i collegamenti della camera.</translation>
    </message>
    <message>
        <source>Your camera is not operating in USB-3 mode.</source>
        <translation>La camera non funziona in modalità USB 3.</translation>
    </message>
    <message>
        <source>A connected sensor cannot be used.</source>
        <translation>Un sensore collegato non può essere usato.</translation>
    </message>
    <message>
        <source>No default calibration has been set for the connected camera.</source>
        <translation>Nessuna calibrazione predefinita impostata per la camera collegata.</translation>
    </message>
    <message>
        <source>The sensor is operating in USB-2 mode.</source>
        <translation>Il sensore funziona in modalità USB 2.</translation>
    </message>
    <message>
        <source>No Fallback Calibration</source>
        <translation>Nessuna calibrazione di riserva</translation>
    </message>
    <message>
        <source>China Fallback Calibration</source>
        <translation>Calibrazione di riserva Cina</translation>
    </message>
    <message>
        <source>Thailand Fallback Calibration</source>
        <translation>Calibrazione di riserva Thailandia</translation>
    </message>
    <message>
        <source>Unknown Calibration Status</source>
        <translation>Stato di calibrazione sconosciuto</translation>
    </message>
</context>
<context>
    <name>ColorPage</name>
    <message>
        <source>Use LiDAR IR as &quot;Color&quot; Stream</source>
        <translation>Usa l&apos;IR del LiDAR come flusso &quot;colore&quot;</translation>
    </message>
    <message>
        <source>Color Sensor Resolution: </source>
        <translation>Risoluzione del sensore colore: </translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>Config. File:</source>
        <translation>File di config.:</translation>
    </message>
    <message>
        <source>Using Built-In Configuration</source>
        <translation>Configurazione integrata in uso</translation>
    </message>
    <message>
        <source>-- No Configuration --</source>
        <translation>-- Nessuna configurazione --</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Cambia...</translation>
    </message>
    <message>
        <source>Find Configuration File</source>
        <translation>Trova file di configurazione</translation>
    </message>
    <message>
        <source>Use built-in</source>
        <translation>Usa integrata</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Cancella</translation>
    </message>
    <message>
        <source>Current FW Version: </source>
        <translation>Versione FW attuale: </translation>
    </message>
    <message>
        <source>Change Firmware...</source>
        <translation>Cambia firmware...</translation>
    </message>
    <message>
        <source>Find Firmware File</source>
        <translation>Trova file firmware</translation>
    </message>
    <message>
        <source>Firmware Update Recommended!</source>
        <translation>Aggiornamento del firmware consigliato!</translation>
    </message>
    <message>
        <source>Recommended Version: </source>
        <translation>Versione consigliata: </translation>
    </message>
    <message>
        <source>Install Recommended Firmware</source>
        <translation>Installa il firmware consigliato</translation>
    </message>
</context>
<context>
    <name>CoordAndUnitSettingsWidget</name>
    <message>
        <source>Raw</source>
        <translation>Grezzo</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>User Defined</source>
        <translation>Definito dall&apos;utente</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Progetto</translation>
    </message>
    <message>
        <source>Active System</source>
        <translation>Sistema attivo</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Rileva</translation>
    </message>
    <message>
        <source>Set...</source>
        <translation>Imposta...</translation>
    </message>
</context>
<context>
    <name>CoordEditBar</name>
    <message>
        <source>Coordinates Lat/Long</source>
        <translation>Coordinate lat/long</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>Sistema di coordinate</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (predefinito)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodetico)</translation>
    </message>
    <message>
        <source>Reset Origin</source>
        <translation>Reimposta origine</translation>
    </message>
    <message>
        <source>Pick Origin</source>
        <translation>Scegli origine</translation>
    </message>
    <message>
        <source>Assign
Coordinate</source>
        <translation>Assegna
coordinata</translation>
    </message>
    <message>
        <source>Assign
Lat/Long</source>
        <translation>Assegna
lat/long</translation>
    </message>
    <message>
        <source>Origin control point:</source>
        <translation>Punto di controllo dell&apos;origine:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>Coord. State Plane:</translation>
    </message>
    <message>
        <source>Lat/Long:</source>
        <translation>Lat/long:</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Orientamento</translation>
    </message>
    <message>
        <source>Align coord. axes to planes:</source>
        <translation>Allinea gli assi ai piani:</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>Primario</translation>
    </message>
    <message>
        <source>Secondary</source>
        <translation>Secondario</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reimposta</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
</context>
<context>
    <name>CropAndFilterBar</name>
    <message>
        <source>Keep</source>
        <translation>Mantieni</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Rimuovi</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Inverti</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fine</translation>
    </message>
</context>
<context>
    <name>D415DefaultCalibDialog</name>
    <message>
        <source>No %1 calibration set</source>
        <translation>Nessuna calibrazione %1 impostata</translation>
    </message>
    <message>
        <source>A calibration file is recommended for the sensor you are using (RealSense D415).</source>
        <translation>Per il sensore in uso (RealSense D415) si consiglia un file di calibrazione.</translation>
    </message>
    <message>
        <source>If you don&apos;t have a calibration file, you may select from a fallback calibration below</source>
        <translation>Se non si dispone di un file di calibrazione, è possibile scegliere sotto una calibrazione di riserva</translation>
    </message>
    <message>
        <source>(please check on the bottom of your sensor to see where it was made).</source>
        <translation>(controllare sul fondo del sensore dove è stato prodotto).</translation>
    </message>
    <message>
        <source>The fallback calibration may or may not improve your individual sensor accuracy.</source>
        <translation>La calibrazione di riserva può migliorare o meno la precisione del singolo sensore.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompi</translation>
    </message>
    <message>
        <source>Please pick a fallback calibration:</source>
        <translation>Scegliere una calibrazione di riserva:</translation>
    </message>
</context>
<context>
    <name>DepthPage</name>
    <message>
        <source>Laser Power</source>
        <translation>Potenza laser</translation>
    </message>
    <message>
        <source>WARNING: Changing the input depth resolution is offered for increased compatibility.</source>
        <translation>ATTENZIONE: la modifica della risoluzione di profondità in ingresso è offerta per una maggiore compatibilità.</translation>
    </message>
    <message>
        <source>A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.</source>
        <translation>Allontanarsi dal valore predefinito ridurrà probabilmente la portata del LiDAR e NON aumenterà la qualità della ricostruzione 3D.</translation>
    </message>
    <message>
        <source>Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction.</source>
        <translation>Qualsiasi modifica rispetto al valore predefinito può ridurre la precisione e l&apos;accuratezza della ricostruzione 3D.</translation>
    </message>
    <message>
        <source>OK, understood.</source>
        <translation>OK, ho capito.</translation>
    </message>
    <message>
        <source>Specific to L500 series: Prefer a lower resolution for increased range. </source>
        <translation>Solo serie L500: preferire una risoluzione più bassa per una portata maggiore. </translation>
    </message>
    <message>
        <source>Higher input resolutions do NOT increase reconstruction quality in Orbex.
</source>
        <translation>Risoluzioni di ingresso più alte NON aumentano la qualità della ricostruzione in Orbex.
</translation>
    </message>
    <message>
        <source>XGA (1024 x 768) is not recommended.</source>
        <translation>XGA (1024 x 768) non è consigliata.</translation>
    </message>
    <message>
        <source>Depth Resolution: </source>
        <translation>Risoluzione di profondità: </translation>
    </message>
</context>
<context>
    <name>DesignCompare</name>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to other planes.</source>
        <translation>Il piano scelto %1 non è sufficientemente ortogonale agli altri piani.</translation>
    </message>
    <message>
        <source>The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.</source>
        <translation>Il cilindro scelto %1 non è sufficientemente ortogonale all&apos;altro cilindro.</translation>
    </message>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.</source>
        <translation>Il piano scelto %1 non è sufficientemente ortogonale al cilindro.</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>nella scansione</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>nel progetto</translation>
    </message>
    <message>
        <source>Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.</source>
        <translation>Selezione %1: tenere premuto su una superficie della scansione (a sinistra), poi sulla stessa superficie del progetto (a destra). Premere Avanti quando entrambe sono scelte.</translation>
    </message>
    <message>
        <source>The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.</source>
        <translation>Il progetto è mostrato a destra: ruotarlo e ingrandirlo per trovare superfici visibili anche nella scansione, poi premere Avanti.</translation>
    </message>
    <message>
        <source>Aligning the design with the scan...</source>
        <translation>Allineamento del progetto con la scansione...</translation>
    </message>
    <message>
        <source>Turn the design with the slider until it matches the scan, then press Next.</source>
        <translation>Ruotare il progetto con il cursore finché non corrisponde alla scansione, poi premere Avanti.</translation>
    </message>
    <message>
        <source>Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.</source>
        <translation>Il cursore sfuma tra scansione e progetto; la mappa degli scostamenti colora la scansione in base alla distanza dal progetto.</translation>
    </message>
</context>
<context>
    <name>DialogHandlerGallery</name>
    <message>
        <source>Delete scenes</source>
        <translation>Elimina scene</translation>
    </message>
    <message>
        <source>Please select the scenes you want to delete and press Delete again.</source>
        <translation>Selezionare le scene da eliminare e premere di nuovo Elimina.</translation>
    </message>
    <message>
        <source>Optimize Scenes</source>
        <translation>Ottimizza scene</translation>
    </message>
    <message>
        <source>Please select the scenes you want to optimize and press Optimize again.</source>
        <translation>Selezionare le scene da ottimizzare e premere di nuovo Ottimizza.</translation>
    </message>
    <message>
        <source>Share scenes</source>
        <translation>Condividi scene</translation>
    </message>
    <message>
        <source>Please select the scenes you want to share and press Share again.</source>
        <translation>Selezionare le scene da condividere e premere di nuovo Condividi.</translation>
    </message>
    <message>
        <source>Archive scenes</source>
        <translation>Archivia scene</translation>
    </message>
    <message>
        <source>Please select the scenes you want to archive and press Archive again.</source>
        <translation>Selezionare le scene da archiviare e premere di nuovo Archivia.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected scenes?</source>
        <translation>Eliminare davvero le scene selezionate?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.&lt;br&gt;</source>
        <translation>La telecamera (%1) funziona in modalità USB %2 invece di 3.0 o superiore.&lt;br&gt;</translation>
    </message>
    <message>
        <source>This may be caused by the physical connection (cable, port or hub), by the computer&apos;s hardware or by its camera driver. Scanning and reconstruction performance may suffer.&lt;br&gt;&lt;br&gt;</source>
        <translation>La causa può essere il collegamento fisico (cavo, porta o hub), l&apos;hardware del computer o il driver della telecamera. Le prestazioni di scansione e ricostruzione possono risentirne.&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>See &lt;a href=&quot;%1&quot;&gt;our knowledge base&lt;/a&gt; for help.</source>
        <translation>Per assistenza consultare &lt;a href=&quot;%1&quot;&gt;la nostra knowledge base&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>Optimize scenes</source>
        <translation>Ottimizza scene</translation>
    </message>
    <message>
        <source>We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.

Would you like to continue?</source>
        <translation>Si consiglia di ottimizzare le scene prima di condividerle o misurarle. L&apos;ottimizzazione può richiedere alcuni minuti.

Continuare?</translation>
    </message>
    <message>
        <source>I&apos;ll do it later</source>
        <translation>Più tardi</translation>
    </message>
    <message>
        <source>Use April Tags for loop closure (where possible)</source>
        <translation>Usa gli AprilTag per la chiusura dell&apos;anello (ove possibile)</translation>
    </message>
    <message>
        <source>Use Plane Parallelism Constraints (where possible)</source>
        <translation>Usa vincoli di parallelismo dei piani (ove possibile)</translation>
    </message>
    <message>
        <source>Apply Color Leveling</source>
        <translation>Applica livellamento del colore</translation>
    </message>
    <message>
        <source>Export Full Package After Opt.</source>
        <translation>Esporta pacchetto completo dopo ottim.</translation>
    </message>
    <message>
        <source>Camera USB mode is not optimal</source>
        <translation>La modalità USB della telecamera non è ottimale</translation>
    </message>
    <message>
        <source>Restore scan</source>
        <translation>Ripristina scansione</translation>
    </message>
    <message>
        <source>The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?</source>
        <translation>La scansione %1 è stata salvata automaticamente, ma il programma si è chiuso prima che arrivasse nella galleria. Ripristinarla nella galleria?</translation>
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
        <translation>Nessun file di calibrazione caricato per il sensore selezionato!</translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation>Per iniziare la scansione servono almeno 1 GB di memoria (RAM) libera</translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation>%1™ richiede OpenGL versione 3 o successiva. La versione rilevata nel sistema è %2.

È probabile che l&apos;applicazione non funzioni correttamente e che si verifichino arresti anomali o difetti grafici.

Aggiornare il driver grafico all&apos;ultima versione può risolvere il problema.</translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation>Versione di Windows insufficiente</translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation>La versione di Windows in uso è insufficiente.
La scansione in Orbex™ richiede Windows 10 o successivo. È possibile continuare, ma la scansione potrebbe non funzionare.</translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation>Versione di OpenGL troppo vecchia</translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation>OK, continua comunque</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation>Informazioni sul driver grafico</translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation>Nel sistema è stato rilevato un driver grafico vecchio. Questo driver è noto per causare in alcuni casi vari errori grafici (ad es. scena non visualizzata o caratteri mancanti). Si consiglia vivamente di aggiornare il driver grafico all&apos;ultima versione.

Aggiornarlo ora?</translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation>Sì, installa nuovi driver grafici</translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation>No, non aggiornare ora i driver grafici</translation>
    </message>
</context>
<context>
    <name>DialogHandlerScan</name>
    <message>
        <source>Stair Capture Settings</source>
        <translation>Impostazioni di acquisizione scale</translation>
    </message>
    <message>
        <source>Number of Landings:</source>
        <translation>Numero di pianerottoli:</translation>
    </message>
    <message>
        <source>(Including floor and final top landing)</source>
        <translation>(inclusi pavimento e pianerottolo superiore finale)</translation>
    </message>
    <message>
        <source>Set Min Range</source>
        <translation>Imposta distanza min.</translation>
    </message>
    <message>
        <source>During scanning please ensure:</source>
        <translation>Durante la scansione assicurarsi che:</translation>
    </message>
    <message>
        <source>- The distance of scanner to stairs is &gt; </source>
        <translation>- La distanza tra scanner e scala sia &gt; </translation>
    </message>
    <message>
        <source> at all times.</source>
        <translation> in ogni momento.</translation>
    </message>
    <message>
        <source>- No people or objects are moving through scene</source>
        <translation>- Nessuna persona od oggetto si muova nella scena</translation>
    </message>
    <message>
        <source>- No duplicate tags are used</source>
        <translation>- Non siano usati marker duplicati</translation>
    </message>
    <message>
        <source>Setting Min Range</source>
        <translation>Impostazione della distanza min.</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Imposta</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>The &quot;Min Range&quot; setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).
You may override the standard setting temporarily by setting a different min-range using this slider</source>
        <translation>L&apos;impostazione &quot;Distanza min.&quot; avvisa l&apos;utente quando si avvicina troppo alla scena scansionata (il che può ridurre la qualità del risultato 3D).
È possibile sostituire temporaneamente l&apos;impostazione standard impostando con questo cursore una diversa distanza minima</translation>
    </message>
    <message>
        <source>Back Button Pressed</source>
        <translation>Tasto Indietro premuto</translation>
    </message>
    <message>
        <source>You have pressed the Back button.
Would you like to abort the scan and go back to the Gallery?</source>
        <translation>È stato premuto il tasto Indietro.
Interrompere la scansione e tornare alla galleria?</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>Chiudi %1</translation>
    </message>
    <message>
        <source>A scan is in progress.
Would you like to abort the scan and close %1?</source>
        <translation>È in corso una scansione.
Interrompere la scansione e chiudere %1?</translation>
    </message>
    <message>
        <source>Serial port error</source>
        <translation>Errore della porta seriale</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capturing was interrupted</source>
        <translation>L&apos;acquisizione è stata interrotta</translation>
    </message>
    <message>
        <source>Capturing was interrupted by a system event
On pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.</source>
        <translation>L&apos;acquisizione è stata interrotta da un evento di sistema.
Premendo OK si torna alla galleria, da cui è possibile avviare una nuova scansione.</translation>
    </message>
    <message>
        <source>3D Camera Disconnected</source>
        <translation>Telecamera 3D scollegata</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Scarta</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;Save&apos; to review the scene you have captured so far.
Press &apos;Discard&apos; to be taken back to the Gallery.</source>
        <translation>La telecamera 3D è stata scollegata dal sistema.
Premere &quot;Salva&quot; per rivedere la scena acquisita finora.
Premere &quot;Scarta&quot; per tornare alla galleria.</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;OK&apos; to be taken back to the Gallery.</source>
        <translation>La telecamera 3D è stata scollegata dal sistema.
Premere &quot;OK&quot; per tornare alla galleria.</translation>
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
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Area: </source>
        <translation>Area: </translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>Diametro: </translation>
    </message>
    <message>
        <source>Length: </source>
        <translation>Lunghezza: </translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Precedente</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Successivo</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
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
        <translation>Disattiva</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>Set As Main</source>
        <translation>Imposta come principale</translation>
    </message>
    <message>
        <source>New Control Point</source>
        <translation>Nuovo punto di controllo</translation>
    </message>
</context>
<context>
    <name>EditCaptionField</name>
    <message>
        <source>Enter caption here...</source>
        <translation>Inserire qui la didascalia...</translation>
    </message>
</context>
<context>
    <name>EditChessCornerTargetMenu</name>
    <message>
        <source>Checkerboard Target</source>
        <translation>Target a scacchiera</translation>
    </message>
    <message>
        <source>Set Target Association</source>
        <translation>Imposta associazione del target</translation>
    </message>
    <message>
        <source>Remove Target Association</source>
        <translation>Rimuovi associazione del target</translation>
    </message>
    <message>
        <source>Remove Manual Target</source>
        <translation>Rimuovi target manuale</translation>
    </message>
    <message>
        <source>New...</source>
        <translation>Nuovo...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>EditFileField</name>
    <message>
        <source>Not Set</source>
        <translation>Non impostato</translation>
    </message>
    <message>
        <source>Select a file to attach.</source>
        <translation>Selezionare un file da allegare.</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tutti i file (*.*)</translation>
    </message>
</context>
<context>
    <name>EditLatLongField</name>
    <message>
        <source>Not Set</source>
        <translation>Non impostato</translation>
    </message>
    <message>
        <source>Lat/Long/Height:</source>
        <translation>Lat/long/altezza:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>Coord. State Plane:</translation>
    </message>
</context>
<context>
    <name>EditPhotoField</name>
    <message>
        <source>Open Image</source>
        <translation>Apri immagine</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>File immagine (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>Non impostato</translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation>Contratto di licenza</translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation>Accetto i termini dell&apos;EULA</translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation>Si è verificata un&apos;eccezione non gestita:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>FieldValueEditor</name>
    <message>
        <source>Not Set</source>
        <translation>Non impostato</translation>
    </message>
</context>
<context>
    <name>FileDialogHV_V2</name>
    <message>
        <source>Not a valid path</source>
        <translation>Percorso non valido</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>Il file o la cartella selezionati non esistono.</translation>
    </message>
    <message>
        <source>Name Error</source>
        <translation>Errore nel nome</translation>
    </message>
    <message>
        <source>The entered name is not a valid folder name.</source>
        <translation>Il nome inserito non è un nome di cartella valido.</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; already exists.</source>
        <translation>La cartella &quot;%1&quot; esiste già.</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; already exists.</source>
        <translation>Il file &quot;%1&quot; esiste già.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sovrascrivi</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Su</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Nuova cartella</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>New Folder Name:</source>
        <translation>Nome della nuova cartella:</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>Crea nuova cartella</translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation>Tutti i file (*)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>File zip (*.zip)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>File di testo (*.txt)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Testo (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tutti i file (*.*)</translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation>File Obj (*.obj)</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>Camera Firmware Update</source>
        <translation>Aggiornamento firmware della fotocamera</translation>
    </message>
    <message>
        <source>Updating the firmware. Do not unplug the camera.</source>
        <translation>Aggiornamento del firmware in corso. Non scollegare la fotocamera.</translation>
    </message>
    <message>
        <source>The firmware update succeeded.</source>
        <translation>L&apos;aggiornamento del firmware è riuscito.</translation>
    </message>
    <message>
        <source>The firmware update failed.</source>
        <translation>L&apos;aggiornamento del firmware non è riuscito.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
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
        <translation>Riscaldamento/Nuova scansione</translation>
    </message>
    <message>
        <source>New scan</source>
        <translation>Nuova scansione</translation>
    </message>
    <message>
        <source>Please confirm %1 as new primary camera</source>
        <translation>Confermare %1 come nuova telecamera principale</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message>
        <source>Bit empty here,
isn&apos;t it?</source>
        <translation>Un po&apos; vuoto qui,
vero?</translation>
    </message>
    <message>
        <source>Click to download some sample data at</source>
        <translation>Fare clic per scaricare dati di esempio da</translation>
    </message>
    <message>
        <source>Size: %1 MB</source>
        <translation>Dimensione: %1 MB</translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation>Galleria</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 selezionati</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>File recenti</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aggiornamento</translation>
    </message>
    <message>
        <source>Loading Scene...</source>
        <translation>Caricamento della scena...</translation>
    </message>
    <message>
        <source>Archive files to ZIP</source>
        <translation>Archivia file in ZIP</translation>
    </message>
    <message>
        <source>Open File / Folder</source>
        <translation>Apri file / cartella</translation>
    </message>
    <message>
        <source>Go home</source>
        <translation>Torna alla cartella iniziale</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Condividi</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archivia</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Ottimizza</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Ordinamento</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Ordina per</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>Data di creazione</translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation>Data di modifica</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Crescente</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Decrescente</translation>
    </message>
    <message>
        <source>Click scans to add or remove them; the back arrow ends the selection.</source>
        <translation>Fare clic sulle scansioni per aggiungerle o rimuoverle; la freccia Indietro termina la selezione.</translation>
    </message>
    <message>
        <source>Press and hold a scan to select it.</source>
        <translation>Tenere premuta una scansione per selezionarla.</translation>
    </message>
    <message>
        <source>Open existing HV File</source>
        <translation>Apri un file HV esistente</translation>
    </message>
    <message>
        <source>Open existing HV File or Folder</source>
        <translation>Apri un file HV o una cartella esistente</translation>
    </message>
    <message>
        <source>Open existing Folder</source>
        <translation>Apri una cartella esistente</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Apri cartella</translation>
    </message>
    <message>
        <source>Archive finished</source>
        <translation>Archiviazione completata</translation>
    </message>
    <message>
        <source>The scans were archived to:</source>
        <translation>Le scansioni sono state archiviate in:</translation>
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
        <translation>Porta COM:   </translation>
    </message>
    <message>
        <source>Baudrate:    </source>
        <translation>Baudrate:    </translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verifica connessione</translation>
    </message>
    <message>
        <source>Waiting for connection</source>
        <translation>In attesa di connessione</translation>
    </message>
    <message>
        <source>Successfully connected.</source>
        <translation>Connessione riuscita.</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Connessione non riuscita.</translation>
    </message>
</context>
<context>
    <name>HVCoordEdit</name>
    <message>
        <source>Coordinate you wish to assign to the origin.</source>
        <translation>Coordinata da assegnare all&apos;origine.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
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
        <translation>Unità:</translation>
    </message>
    <message>
        <source>Northing</source>
        <translation>Nord</translation>
    </message>
    <message>
        <source>Enter X</source>
        <translation>Inserire X</translation>
    </message>
    <message>
        <source>Easting</source>
        <translation>Est</translation>
    </message>
    <message>
        <source>Enter Y</source>
        <translation>Inserire Y</translation>
    </message>
    <message>
        <source>Height/Z</source>
        <translation>Altezza/Z</translation>
    </message>
    <message>
        <source>Enter Z</source>
        <translation>Inserire Z</translation>
    </message>
</context>
<context>
    <name>HVLatLongEditDialog</name>
    <message>
        <source>Lat/Long you wish to assign to the origin.</source>
        <translation>Lat/long da assegnare all&apos;origine.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Failed to load state plane resources.</source>
        <translation>Impossibile caricare le risorse State Plane.</translation>
    </message>
    <message>
        <source>Failed to find a proper EPSG code from specified lat/long.</source>
        <translation>Impossibile trovare un codice EPSG adatto per la lat/long indicata.</translation>
    </message>
    <message>
        <source>Internal error.</source>
        <translation>Errore interno.</translation>
    </message>
    <message>
        <source>The coordinate will be converted to US State Plane and assigned to the clicked point.</source>
        <translation>La coordinata verrà convertita in US State Plane e assegnata al punto selezionato.</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitudine</translation>
    </message>
    <message>
        <source>South</source>
        <translation>Sud</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitudine</translation>
    </message>
    <message>
        <source>West </source>
        <translation>Ovest </translation>
    </message>
    <message>
        <source>Height (</source>
        <translation>Altezza (</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Latitudine: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Longitudine: </translation>
    </message>
    <message>
        <source>Reference System:</source>
        <translation>Sistema di riferimento:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation>realizzato da</translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation>Guida</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Guida online</translation>
    </message>
</context>
<context>
    <name>HvApiItem</name>
    <message>
        <source>Optimizing scenes...</source>
        <translation>Ottimizzazione delle scene...</translation>
    </message>
</context>
<context>
    <name>HvFrameGridView</name>
    <message>
        <source>Select a frame to measure in</source>
        <translation>Selezionare un&apos;immagine in cui misurare</translation>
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
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Precedente</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Successivo</translation>
    </message>
</context>
<context>
    <name>HvGeneralResources</name>
    <message>
        <source>Batch Optimization</source>
        <translation>Ottimizzazione in batch</translation>
    </message>
    <message>
        <source>Exporting Annotations...</source>
        <translation>Esportazione delle annotazioni...</translation>
    </message>
    <message>
        <source>Couldn&apos;t create scan file from autosave.</source>
        <translation>Impossibile creare il file di scansione dal salvataggio automatico.</translation>
    </message>
    <message>
        <source>Error occured during file I/O.</source>
        <translation>Errore durante la lettura o la scrittura del file.</translation>
    </message>
    <message>
        <source>Error creating sub directory.</source>
        <translation>Errore nella creazione della sottocartella.</translation>
    </message>
    <message>
        <source>Error opening file for serialization.</source>
        <translation>Errore nell&apos;apertura del file per il salvataggio.</translation>
    </message>
    <message>
        <source>Detecting Checkerboard Targets...</source>
        <translation>Rilevamento dei target a scacchiera...</translation>
    </message>
    <message>
        <source>Detecting AprilTags...</source>
        <translation>Rilevamento degli AprilTag...</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>Cartella: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Motivo: %1</translation>
    </message>
    <message>
        <source>Annotations are exported to JSON or CSV files only.</source>
        <translation>Le annotazioni si esportano solo in file JSON o CSV.</translation>
    </message>
    <message>
        <source>A CSV file holds one kind of annotation: choose a kind in the list&apos;s filter, or export to JSON.</source>
        <translation>Un file CSV contiene un solo tipo di annotazione: scegli un tipo nel filtro dell&apos;elenco oppure esporta in JSON.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Impossibile scrivere il file.</translation>
    </message>
</context>
<context>
    <name>HvKFrameGridView</name>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
    <message>
        <source>Frame </source>
        <translation>Fotogramma </translation>
    </message>
</context>
<context>
    <name>HvKFrameView</name>
    <message>
        <source>Sensor frame %1</source>
        <translation>Fotogramma del sensore %1</translation>
    </message>
</context>
<context>
    <name>HvSceneViewItem</name>
    <message>
        <source>Loading scene...</source>
        <translation>Caricamento della scena...</translation>
    </message>
    <message>
        <source>Autosaving appended scan...</source>
        <translation>Salvataggio automatico della scansione aggiunta...</translation>
    </message>
    <message>
        <source>Saving new scan...</source>
        <translation>Salvataggio della nuova scansione...</translation>
    </message>
    <message>
        <source>Saving scene...</source>
        <translation>Salvataggio della scena...</translation>
    </message>
    <message>
        <source>Exporting scene...</source>
        <translation>Esportazione della scena...</translation>
    </message>
    <message>
        <source>Optimizing scene...</source>
        <translation>Ottimizzazione della scena...</translation>
    </message>
    <message>
        <source>Analyzing scene...</source>
        <translation>Analisi della scena...</translation>
    </message>
    <message>
        <source>Invalid State</source>
        <translation>Stato non valido</translation>
    </message>
    <message>
        <source>Scene is ready for optimization.</source>
        <translation>La scena è pronta per l&apos;ottimizzazione.</translation>
    </message>
    <message>
        <source>Scene is fullfills minimum requirement for optimization, though some walls are missing.</source>
        <translation>La scena soddisfa i requisiti minimi per l&apos;ottimizzazione, ma mancano alcune pareti.</translation>
    </message>
    <message>
        <source>Some landing planes are missing.</source>
        <translation>Mancano alcuni piani dei pianerottoli.</translation>
    </message>
    <message>
        <source>Not enough wall planes captured.</source>
        <translation>Piani delle pareti acquisiti insufficienti.</translation>
    </message>
    <message>
        <source>Lost tracking too often.</source>
        <translation>Tracciamento perso troppo spesso.</translation>
    </message>
    <message>
        <source>Some areas were too close during scan.</source>
        <translation>Alcune aree erano troppo vicine durante la scansione.</translation>
    </message>
    <message>
        <source>Scene is optimized.</source>
        <translation>La scena è ottimizzata.</translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation>Titolo qui.</translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation>Testo di aiuto qui.</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>Non mostrare più</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Nascondi</translation>
    </message>
</context>
<context>
    <name>KFrameMagnifier</name>
    <message>
        <source>Missing Value</source>
        <translation>Valore mancante</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>Lingua:</translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation>Inglese</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Tedesco</translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation>Mandarino</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Giapponese</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spagnolo</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francese</translation>
    </message>
</context>
<context>
    <name>LaserScannerUploadDialog</name>
    <message>
        <source>Connecting to Server...</source>
        <translation>Connessione al server...</translation>
    </message>
    <message>
        <source>A scan of this name is already in the device&apos;s project. Replace it?</source>
        <translation>Nel progetto del dispositivo esiste già una scansione con questo nome. Sostituirla?</translation>
    </message>
    <message>
        <source>Uploading: %1 %</source>
        <translation>Caricamento: %1 %</translation>
    </message>
    <message>
        <source>The scan was sent to the laser scanner.</source>
        <translation>La scansione è stata inviata allo scanner laser.</translation>
    </message>
    <message>
        <source>Send to laser scanner</source>
        <translation>Invia allo scanner laser</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Indirizzo del dispositivo</translation>
    </message>
    <message>
        <source>Device port / FTP port</source>
        <translation>Porta del dispositivo / porta FTP</translation>
    </message>
    <message>
        <source>User name / password</source>
        <translation>Nome utente / password</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Invia</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Sostituisci</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>LicenceAgreement</name>
    <message>
        <source>en_US</source>
        <extracomment>Code of the licence agreement file of this translation (eula_&lt;code&gt;.html); en_US where there is none.</extracomment>
        <translation>en_US</translation>
    </message>
</context>
<context>
    <name>LicenseList</name>
    <message>
        <source>%1™ uses the following third party components. Follow the links to see detailed license information:</source>
        <translation>%1™ utilizza i seguenti componenti di terze parti. Seguire i link per le informazioni dettagliate sulle licenze:</translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation>Concesso in licenza con %1</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>Informazioni aggiuntive</translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation>Licenze open source</translation>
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
        <translation>Ora è possibile iniziare la scansione.</translation>
    </message>
    <message>
        <source>Please set a valid number of staircase landings.</source>
        <translation>Impostare un numero valido di pianerottoli.</translation>
    </message>
    <message>
        <source>Tracking Lost. Return to a previous position with distinctive geometry.</source>
        <translation>Tracciamento perso. Tornare a una posizione precedente con geometria distintiva.</translation>
    </message>
    <message>
        <source>Move view to align frames.</source>
        <translation>Spostare la vista per allineare i fotogrammi.</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>Riuscito!</translation>
    </message>
    <message>
        <source>Move back</source>
        <translation>Allontanarsi</translation>
    </message>
    <message>
        <source>Move closer</source>
        <translation>Avvicinarsi</translation>
    </message>
    <message>
        <source>Can&apos;t start here</source>
        <translation>Impossibile iniziare qui</translation>
    </message>
    <message>
        <source>WARNING: Not seeing enough depth!</source>
        <translation>ATTENZIONE: profondità insufficiente!</translation>
    </message>
    <message>
        <source>Mapping finished.</source>
        <translation>Acquisizione terminata.</translation>
    </message>
    <message>
        <source>Running out of space. Finish soon.</source>
        <translation>Spazio in esaurimento. Terminare presto.</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Piano selezionato</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Selezione del piano non riuscita</translation>
    </message>
    <message>
        <source>Color Rolling-Shutter Correction INACTIVE!</source>
        <translation>Correzione rolling shutter del colore NON ATTIVA!</translation>
    </message>
    <message>
        <source>NO HARDWARE TIMESTAMPS!</source>
        <translation>NESSUN TIMESTAMP HARDWARE!</translation>
    </message>
    <message>
        <source>WARNING: Tracking Checks Suspended!</source>
        <translation>ATTENZIONE: controlli del tracciamento sospesi!</translation>
    </message>
    <message>
        <source>Distinctive Geometry Threshold</source>
        <translation>Soglia di geometria distintiva</translation>
    </message>
    <message>
        <source>Or Pick Re-localization Area...</source>
        <translation>Oppure scegliere l&apos;area di rilocalizzazione...</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Camera not connected to driver.</source>
        <translation>Telecamera non collegata al driver.</translation>
    </message>
    <message>
        <source>Connecting to driver...</source>
        <translation>Connessione al driver...</translation>
    </message>
    <message>
        <source>Configuring camera streams...</source>
        <translation>Configurazione dei flussi della telecamera...</translation>
    </message>
    <message>
        <source>Obtaining camera info...</source>
        <translation>Lettura delle informazioni della telecamera...</translation>
    </message>
    <message>
        <source>Setting up calibration...</source>
        <translation>Impostazione della calibrazione...</translation>
    </message>
    <message>
        <source>Configuring backend...</source>
        <translation>Configurazione del backend...</translation>
    </message>
    <message>
        <source>Waiting for camera to start streaming...</source>
        <translation>In attesa che la telecamera avvii il flusso...</translation>
    </message>
    <message>
        <source>Camera is streaming frames.</source>
        <translation>La telecamera sta trasmettendo fotogrammi.</translation>
    </message>
    <message>
        <source>Cannot connect
to camera</source>
        <translation>Impossibile collegarsi
alla telecamera</translation>
    </message>
</context>
<context>
    <name>MainData</name>
    <message>
        <source>Success</source>
        <translation>Operazione riuscita</translation>
    </message>
    <message>
        <source>Uploading has been completed.</source>
        <translation>Il caricamento è stato completato.</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>Errore di rete</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Verificare la connessione a Internet.</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation>%1 ha ricevuto la richiesta di aprire
%2
Aprirlo dalla galleria al termine del lavoro in corso.</translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation>Impossibile aprire la scansione per ora</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation>Impossibile aprire il browser web</translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation>Non è stato possibile avviare alcun browser web. Aprire manualmente questo indirizzo:</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Copia indirizzo</translation>
    </message>
</context>
<context>
    <name>ManageTargetsDialog</name>
    <message>
        <source>Manage Targets And Reference Distances</source>
        <translation>Gestisci target e distanze di riferimento</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Please load or add control points, scale targets or reference distances.</source>
        <translation>Caricare o aggiungere punti di controllo, target di scala o distanze di riferimento.</translation>
    </message>
    <message>
        <source>Load/Save...</source>
        <translation>Carica/Salva...</translation>
    </message>
    <message>
        <source>Load/Save Survey
 Control Points File</source>
        <translation>Carica/Salva file
 dei punti di controllo</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>Carica...</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Salva...</translation>
    </message>
    <message>
        <source>Clear...</source>
        <translation>Cancella...</translation>
    </message>
    <message>
        <source>Survey Control Points and Scale Targets</source>
        <translation>Punti di controllo e target di scala</translation>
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
        <translation>Rilevato</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Reference Distances:</source>
        <translation>Distanze di riferimento:</translation>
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
        <translation>Distanza</translation>
    </message>
    <message>
        <source>Display Units &amp; Coordinate System:</source>
        <translation>Unità di visualizzazione e sistema di coordinate:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (predefinito)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodetico)</translation>
    </message>
</context>
<context>
    <name>NotImplemented</name>
    <message>
        <source>This sensor is not supported by %1 yet.</source>
        <translation>Questo sensore non è ancora supportato da %1.</translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation>Impostazioni
CPU/GPU</translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation>Le opzioni seguenti possono velocizzare la scansione riducendo il carico del processore, soprattutto su hardware meno potente.</translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation>Salta la fase di previsione della posa (6 GdL)</translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation>Rilevamento AprilTag a bassa risoluzione</translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation>Precalcola i dati ausiliari
nel thread di acquisizione</translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation>Risoluzione RGB: </translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation>Per la massima velocità scegliere una bassa risoluzione nelle impostazioni del sensore.</translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation>Usa la telecamera RGB del sensore 3D
come fonte per foto ad alta risoluzione</translation>
    </message>
</context>
<context>
    <name>PlaneClusterView</name>
    <message>
        <source>Landings: %1 / %2</source>
        <translation>Pianerottoli: %1 / %2</translation>
    </message>
</context>
<context>
    <name>PopupChooseAnnotationClass</name>
    <message>
        <source>Point</source>
        <translation>Punto</translation>
    </message>
    <message>
        <source>Plane</source>
        <translation>Piano</translation>
    </message>
    <message>
        <source>Cylinder</source>
        <translation>Cilindro</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Nascondi</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Altro</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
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
        <translation>Colore</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>Profondità</translation>
    </message>
    <message>
        <source>Config / FW</source>
        <translation>Config. / FW</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Calibrazione</translation>
    </message>
</context>
<context>
    <name>RealSenseD435i_IMU</name>
    <message>
        <source>No settings are available for this sensor.</source>
        <translation>Nessuna impostazione disponibile per questo sensore.</translation>
    </message>
</context>
<context>
    <name>RecentFilesDialog</name>
    <message>
        <source>Recently Opened Files</source>
        <translation>File aperti di recente</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>Il file o la cartella selezionati non esistono.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Not a valid path</source>
        <translation>Percorso non valido</translation>
    </message>
</context>
<context>
    <name>ScaleBarStatusQML</name>
    <message>
        <source>Not Accepted</source>
        <translation>Non accettato</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>Accettato</translation>
    </message>
    <message>
        <source>Set By User</source>
        <translation>Impostato dall&apos;utente</translation>
    </message>
    <message>
        <source>Not detected</source>
        <translation>Non rilevato</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>Incompleto</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Non valido</translation>
    </message>
</context>
<context>
    <name>ScanInfoBoxes</name>
    <message>
        <source>WARNING:
Orbex was not able to pick the recommended camera resolution</source>
        <translation>ATTENZIONE:
Orbex non è riuscito a scegliere la risoluzione consigliata della telecamera</translation>
    </message>
    <message>
        <source> for the color and depth channels.
</source>
        <translation> per i canali colore e profondità.
</translation>
    </message>
    <message>
        <source> for the color channel.
</source>
        <translation> per il canale colore.
</translation>
    </message>
    <message>
        <source> for the depth channel.
</source>
        <translation> per il canale profondità.
</translation>
    </message>
    <message>
        <source>Please check the selected camera resolutions in the camera settings.</source>
        <translation>Verificare le risoluzioni della telecamera scelte nelle impostazioni della telecamera.</translation>
    </message>
    <message>
        <source>As a result the precision and accuracy of your scene may be impaired.
For more information visit the Halvane Knowledge Base on the web.</source>
        <translation>Di conseguenza la precisione e l&apos;accuratezza della scena possono risultare ridotte.
Per ulteriori informazioni visitare la Knowledge Base Halvane sul web.</translation>
    </message>
    <message>
        <source>ATTENTION:
Frame rate irregularities were detected.
Orbex may not operate optimally.
Go to Advanced Settings --&gt; Performance Settings
for options to increase mapping speed</source>
        <translation>ATTENZIONE:
Sono state rilevate irregolarità nella frequenza dei fotogrammi.
Orbex potrebbe non funzionare in modo ottimale.
In Impostazioni avanzate --&gt; Impostazioni prestazioni
sono disponibili opzioni per velocizzare l&apos;acquisizione</translation>
    </message>
    <message>
        <source>ATTENTION:
You are capturing a data set that may contain large loops, but it appears you are not using AprilTags.

As a result your scene may not properly optimize and contain inaccurate data.</source>
        <translation>ATTENZIONE:
Si sta acquisendo un set di dati che può contenere grandi anelli, ma a quanto pare non si usano AprilTag.

Di conseguenza la scena potrebbe non ottimizzarsi correttamente e contenere dati imprecisi.</translation>
    </message>
</context>
<context>
    <name>ScanLayout2DCameraOverlay</name>
    <message>
        <source>Photo Cam: </source>
        <translation>Fotocamera: </translation>
    </message>
    <message>
        <source>Release to Annotate</source>
        <translation>Rilasciare per annotare</translation>
    </message>
    <message>
        <source>Keep holding while focusing...</source>
        <translation>Continuare a tenere premuto durante la messa a fuoco...</translation>
    </message>
    <message>
        <source>Hold still...</source>
        <translation>Restare fermi...</translation>
    </message>
    <message>
        <source>Release to Capture Photo</source>
        <translation>Rilasciare per scattare la foto</translation>
    </message>
</context>
<context>
    <name>ScanLayoutPhotoButtons</name>
    <message>
        <source>Photo Capture Successful</source>
        <translation>Foto acquisita</translation>
    </message>
    <message>
        <source>Photo Capture Has Failed</source>
        <translation>Acquisizione della foto non riuscita</translation>
    </message>
    <message>
        <source>Annotation Successful</source>
        <translation>Annotazione riuscita</translation>
    </message>
    <message>
        <source> Use camera button to add a picture to it (optional).</source>
        <translation> Usare il pulsante della fotocamera per aggiungervi un&apos;immagine (facoltativo).</translation>
    </message>
    <message>
        <source>Annotation Pick Failed</source>
        <translation>Selezione dell&apos;annotazione non riuscita</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Piano selezionato</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Selezione del piano non riuscita</translation>
    </message>
    <message>
        <source>Successfully attached image to annotation.</source>
        <translation>Immagine allegata all&apos;annotazione.</translation>
    </message>
    <message>
        <source>Annotation Attachment Failed</source>
        <translation>Allegato all&apos;annotazione non riuscito</translation>
    </message>
</context>
<context>
    <name>SceneAnnotationModel</name>
    <message>
        <source>PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.</source>
        <translation>Sono accettate immagini PNG, JPEG e BMP di al massimo %1 × %1 pixel.</translation>
    </message>
    <message>
        <source>The photo is %1 × %2 pixels, too large to keep with the scan.</source>
        <translation>La foto è di %1 × %2 pixel, troppo grande per essere conservata con la scansione.</translation>
    </message>
    <message>
        <source>The file is no picture the program can read, or it is damaged.</source>
        <translation>Il file non è un&apos;immagine che il programma può leggere, oppure è danneggiato.</translation>
    </message>
    <message>
        <source>The photo could not be opened: %1</source>
        <translation>Impossibile aprire la foto: %1</translation>
    </message>
    <message>
        <source>The photo could not be opened.</source>
        <translation>Impossibile aprire la foto.</translation>
    </message>
</context>
<context>
    <name>SceneMeasurementModel</name>
    <message>
        <source>Measuring...</source>
        <translation>Misura in corso...</translation>
    </message>
    <message>
        <source>Measurement %1</source>
        <translation>Misura %1</translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation>Dimensione della scena</translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation>Limite di dimensione della scena:
</translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation>Fino a %1 mln di punti</translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation>Auto (fino a %1 mln di punti)</translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation>Sostituisci il limite di dimensione della scena</translation>
    </message>
    <message>
        <source> m Points</source>
        <translation> mln di punti</translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation>Sostituzione dei limiti di dimensione della scena</translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation>OK, ho capito</translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation>Il sistema ha determinato automaticamente un limite sicuro per la dimensione della scena.

È possibile sostituire questo limite, ma si rischiano arresti anomali dell&apos;applicazione durante la scansione o l&apos;ottimizzazione di scene troppo grandi, perché il sistema potrebbe esaurire la memoria disponibile. L&apos;uso di questa funzione è quindi a proprio rischio.

Inoltre, le scansioni di scene grandi possono presentare una forte deriva geometrica che l&apos;ottimizzazione globale potrebbe non riuscire a eliminare.
Si consiglia quindi vivamente di chiudere gli anelli e di usare gli AprilTag per favorire la chiusura dell&apos;anello!</translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation>Auto (limite non ancora determinato)</translation>
    </message>
</context>
<context>
    <name>SceneUploaderImpl</name>
    <message>
        <source>Host address not set!</source>
        <translation>Indirizzo host non impostato!</translation>
    </message>
    <message>
        <source>Port not set!</source>
        <translation>Porta non impostata!</translation>
    </message>
    <message>
        <source>Username not set!</source>
        <translation>Nome utente non impostato!</translation>
    </message>
    <message>
        <source>File path not set!</source>
        <translation>Percorso del file non impostato!</translation>
    </message>
    <message>
        <source>User name or password holds a line break or a double quote!</source>
        <translation>Il nome utente o la password contiene un a capo o un doppio apice!</translation>
    </message>
    <message>
        <source>File name holds a line break or a double quote!</source>
        <translation>Il nome del file contiene un a capo o un doppio apice!</translation>
    </message>
    <message>
        <source>Project name not set!</source>
        <translation>Nome del progetto non impostato!</translation>
    </message>
    <message>
        <source>Project path not set!</source>
        <translation>Percorso del progetto non impostato!</translation>
    </message>
    <message>
        <source>Project UUID not set!</source>
        <translation>UUID del progetto non impostato!</translation>
    </message>
    <message>
        <source>Project name or path holds a line break or a double quote!</source>
        <translation>Il nome o il percorso del progetto contiene un a capo o un doppio apice!</translation>
    </message>
    <message>
        <source>Project UUID holds characters other than letters, digits, braces and hyphens!</source>
        <translation>L&apos;UUID del progetto contiene caratteri diversi da lettere, cifre, parentesi graffe e trattini!</translation>
    </message>
    <message>
        <source>Device not connected to network!</source>
        <translation>Dispositivo non connesso alla rete!</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to socket within timeout!</source>
        <translation>Impossibile scrivere sul socket entro il timeout!</translation>
    </message>
    <message>
        <source>Server failed to respond within timeout!</source>
        <translation>Il server non ha risposto entro il timeout!</translation>
    </message>
    <message>
        <source>Connecting to Server...</source>
        <translation>Connessione al server...</translation>
    </message>
    <message>
        <source>Failed to parse server response!</source>
        <translation>Impossibile interpretare la risposta del server!</translation>
    </message>
    <message>
        <source>Connected. Loading...</source>
        <translation>Connesso. Caricamento...</translation>
    </message>
    <message>
        <source>URL not valid!</source>
        <translation>URL non valido!</translation>
    </message>
    <message>
        <source>Failed to open file: </source>
        <translation>Impossibile aprire il file: </translation>
    </message>
    <message>
        <source>Uploading Scene to Z+F Device</source>
        <translation>Caricamento della scena sul dispositivo Z+F</translation>
    </message>
</context>
<context>
    <name>SensorSettingsDialog_v2</name>
    <message>
        <source>Sensor Settings</source>
        <translation>Impostazioni del sensore</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Pick Device as Primary</source>
        <translation>Scegli dispositivo come principale</translation>
    </message>
    <message>
        <source>Re-scan Ports</source>
        <translation>Ricerca porte</translation>
    </message>
    <message>
        <source>Scan Calib. Folder</source>
        <translation>Analizza cartella calibrazioni</translation>
    </message>
    <message>
        <source>Updated sensors: </source>
        <translation>Sensori aggiornati: </translation>
    </message>
    <message>
        <source>Import old settings</source>
        <translation>Importa impostazioni precedenti</translation>
    </message>
    <message>
        <source>No sensors connected.</source>
        <translation>Nessun sensore collegato.</translation>
    </message>
    <message>
        <source>Using sensor for high-res photos</source>
        <translation>Sensore in uso per foto ad alta risoluzione</translation>
    </message>
    <message>
        <source>Tap to use sensor for high-res photos</source>
        <translation>Toccare per usare il sensore per foto ad alta risoluzione</translation>
    </message>
    <message>
        <source>Import Result</source>
        <translation>Risultato dell&apos;importazione</translation>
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
        <translation>Virgole</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>Spazi</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>Tabulazioni</translation>
    </message>
    <message>
        <source>Semicolons</source>
        <translation>Punti e virgola</translation>
    </message>
    <message>
        <source>Colons</source>
        <translation>Due punti</translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation>Sensori / Telecamere</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>caricamento...</translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation>Foto e annotazioni</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Impostazioni avanzate</translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation>Unità / Altro</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Guida</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>Cambiare lingua?</translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation>Riavviare Orbex per rendere effettiva la modifica della lingua.</translation>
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
        <translation>Modifica campi della classe di annotazione </translation>
    </message>
    <message>
        <source>Annotation Class Settings</source>
        <translation>Impostazioni delle classi di annotazione</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Please fill out all the required fields.</source>
        <translation>Compilare tutti i campi obbligatori.</translation>
    </message>
    <message>
        <source>The annotation class file &quot;%1&quot; could not be read. Replace it with these classes? The old file is kept as &quot;%1.bak&quot;.</source>
        <translation>Impossibile leggere il file delle classi di annotazione &quot;%1&quot;. Sostituirlo con queste classi? Il vecchio file viene conservato come &quot;%1.bak&quot;.</translation>
    </message>
    <message>
        <source>The annotation classes could not be saved to &quot;%1&quot;.</source>
        <translation>Impossibile salvare le classi di annotazione in &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The annotation classes could not be read again from &quot;%1&quot;.</source>
        <translation>Impossibile rileggere le classi di annotazione da &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Replace the class file?</source>
        <translation>Sostituire il file delle classi?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Sostituisci</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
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
        <translation>È stato raggiunto il numero massimo di classi.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N.</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>Nome classe</translation>
    </message>
    <message>
        <source>(built-in)</source>
        <translation>(integrata)</translation>
    </message>
</context>
<context>
    <name>SharePane</name>
    <message>
        <source>1 Scan</source>
        <translation>1 scansione</translation>
    </message>
    <message>
        <source>%1 Scans</source>
        <translation>%1 scansioni</translation>
    </message>
    <message>
        <source>%1 Screenshot</source>
        <translation>%1 screenshot</translation>
    </message>
    <message>
        <source>%1 Screenshots</source>
        <translation>%1 screenshot</translation>
    </message>
    <message>
        <source>E-mail draft</source>
        <translation>Bozza e-mail</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was handed to your mail program.</source>
        <translation>La bozza e-mail con i file allegati è stata passata al programma di posta.</translation>
    </message>
    <message>
        <source>If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:</source>
        <translation>Se non si è aperto alcun programma di posta, nessuno è configurato per le bozze e-mail (file .eml). La bozza si trova qui:</translation>
    </message>
    <message>
        <source>The e-mail draft could not be written; the log names the file that failed.</source>
        <translation>Impossibile scrivere la bozza e-mail; il log indica il file non riuscito.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Condividi</translation>
    </message>
    <message>
        <source>via e-mail</source>
        <translation>via e-mail</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was written but could not be opened. The draft is kept here:</source>
        <translation>La bozza e-mail con i file allegati è stata scritta, ma non è stato possibile aprirla. La bozza si trova qui:</translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation>Applicazioni
speciali</translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation>Nessuna / Standard</translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation>Cataste di tronchi</translation>
    </message>
</context>
<context>
    <name>TabletCamSettingsDialog</name>
    <message>
        <source>Not Set</source>
        <translation>Non impostato</translation>
    </message>
    <message>
        <source>Camera Settings</source>
        <translation>Impostazioni della fotocamera</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>White Balance:</source>
        <translation>Bilanciamento del bianco:</translation>
    </message>
    <message>
        <source>Setting not supported.</source>
        <translation>Impostazione non supportata.</translation>
    </message>
    <message>
        <source>Capture Resolution:</source>
        <translation>Risoluzione di acquisizione:</translation>
    </message>
    <message>
        <source>Camera Preview:</source>
        <translation>Anteprima della fotocamera:</translation>
    </message>
</context>
<context>
    <name>TabletCamera</name>
    <message>
        <source>Capture Resolution:</source>
        <translation>Risoluzione di acquisizione:</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Non impostato</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Cambia...</translation>
    </message>
</context>
<context>
    <name>TargetFitReport</name>
    <message>
        <source># of Control Targets associated to detected points </source>
        <translation>N. di target di controllo associati a punti rilevati </translation>
    </message>
    <message>
        <source># of associated Control Targets to be used in Global Opt. </source>
        <translation>N. di target di controllo associati da usare nell&apos;ottim. globale </translation>
    </message>
    <message>
        <source>Report invalid!
Control target fit failed or wasn&apos;t executed!</source>
        <translation>Report non valido!
Adattamento dei target di controllo non riuscito o non eseguito!</translation>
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
        <translation>a scacchiera</translation>
    </message>
    <message>
        <source>The %1 target detection could not detect enough targets.</source>
        <translation>Il rilevamento dei target %1 non ha trovato abbastanza target.</translation>
    </message>
    <message>
        <source>2 unique targets in different frames are required for targeting.</source>
        <translation>Per l&apos;uso dei target servono 2 target univoci in fotogrammi diversi.</translation>
    </message>
    <message>
        <source>Number of frames with detected %1 targets: </source>
        <translation>Numero di fotogrammi con target %1 rilevati: </translation>
    </message>
    <message>
        <source>Number of %1 targets overall: </source>
        <translation>Numero complessivo di target %1: </translation>
    </message>
    <message>
        <source>You can add custom (non-checkerboard) targets.</source>
        <translation>È possibile aggiungere target personalizzati (non a scacchiera).</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>Failed to add control target. Make sure the target name/ID is unique!</source>
        <translation>Impossibile aggiungere il target di controllo. Verificare che nome/ID del target sia univoco!</translation>
    </message>
    <message>
        <source>Failed to add or change normative distance between un-surveyed targets!</source>
        <translation>Impossibile aggiungere o modificare la distanza normativa tra target non rilevati!</translation>
    </message>
    <message>
        <source>Failed set AprilTag as control target. </source>
        <translation>Impossibile impostare l&apos;AprilTag come target di controllo. </translation>
    </message>
    <message>
        <source>Make sure you have a control target with the ID:</source>
        <translation>Verificare che esista un target di controllo con l&apos;ID:</translation>
    </message>
    <message>
        <source>Please select a control file to open</source>
        <translation>Selezionare un file di controllo da aprire</translation>
    </message>
    <message>
        <source>Save control file as..</source>
        <translation>Salva file di controllo come...</translation>
    </message>
    <message>
        <source>No Control Targets Loaded!</source>
        <translation>Nessun target di controllo caricato!</translation>
    </message>
    <message>
        <source>No control targets were loaded. The file may have a wrong format or be corrupted in another way.</source>
        <translation>Non è stato caricato alcun target di controllo. Il file potrebbe avere un formato errato o essere danneggiato in altro modo.</translation>
    </message>
    <message>
        <source>File </source>
        <translation>Il file </translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> esiste già.</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Procedura guidata dei target</translation>
    </message>
    <message>
        <source>Please choose the type of target to use.</source>
        <translation>Scegliere il tipo di target da usare.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Use AprilTag targets</source>
        <translation>Usa target AprilTag</translation>
    </message>
    <message>
        <source>Use Checkerboard targets or other custom targets</source>
        <translation>Usa target a scacchiera o altri target personalizzati</translation>
    </message>
    <message>
        <source>Could not detect enough targets</source>
        <translation>Impossibile rilevare abbastanza target</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add custom targets</source>
        <translation>Aggiungi target personalizzati</translation>
    </message>
    <message>
        <source>Targeting Wizard - Warning</source>
        <translation>Procedura guidata dei target – Avviso</translation>
    </message>
    <message>
        <source>It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?</source>
        <translation>Sembra che esista già un risultato valido dei target. Continuando, i risultati precedenti verranno reimpostati. Continuare comunque?</translation>
    </message>
    <message>
        <source>Continue Anyway</source>
        <translation>Continua comunque</translation>
    </message>
    <message>
        <source>Remove All Targets</source>
        <translation>Rimuovi tutti i target</translation>
    </message>
    <message>
        <source>Warning:
This will remove all control targets, target associations and any reference distances.
Continue?</source>
        <translation>Avviso:
Verranno rimossi tutti i target di controllo, le associazioni dei target e le distanze di riferimento.
Continuare?</translation>
    </message>
    <message>
        <source>Survey Control File Options</source>
        <translation>Opzioni del file dei punti di controllo</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to import:</source>
        <translation>Scegliere l&apos;unità e il tipo di sistema di coordinate del file da importare:</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to export:</source>
        <translation>Scegliere l&apos;unità e il tipo di sistema di coordinate del file da esportare:</translation>
    </message>
    <message>
        <source>X Y Z (default/right handed)</source>
        <translation>X Y Z (predefinito/destrorso)</translation>
    </message>
    <message>
        <source>N E Z (geodetic/left handed)</source>
        <translation>N E Z (geodetico/sinistrorso)</translation>
    </message>
    <message>
        <source>Overwrite Control Target File?</source>
        <translation>Sovrascrivere il file dei target di controllo?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sovrascrivi</translation>
    </message>
    <message>
        <source>Please choose if you want to associate surveyed targets or use only distances.</source>
        <translation>Scegliere se associare target rilevati o usare solo distanze.</translation>
    </message>
    <message>
        <source>Surveyed targets only</source>
        <translation>Solo target rilevati</translation>
    </message>
    <message>
        <source>Distances only</source>
        <translation>Solo distanze</translation>
    </message>
    <message>
        <source>Targeting finished. </source>
        <translation>Procedura dei target terminata. </translation>
    </message>
    <message>
        <source>You can now use the distances in the optimization. </source>
        <translation>Ora è possibile usare le distanze nell&apos;ottimizzazione. </translation>
    </message>
    <message>
        <source>The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.</source>
        <translation>Il sistema di coordinate dei target di controllo è ora disponibile come trasformazione di esportazione o come sistema di coordinate di visualizzazione per misure e annotazioni.</translation>
    </message>
    <message>
        <source>You can now use targeting in the optimization.</source>
        <translation>Ora è possibile usare i target nell&apos;ottimizzazione.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Close and Optimize</source>
        <translation>Chiudi e ottimizza</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Rimuovi dati dei target</translation>
    </message>
    <message>
        <source>Warning:
This will remove all of the results of the target fit, the control targets and any associations.
Continue?</source>
        <translation>Avviso:
Verranno rimossi tutti i risultati dell&apos;adattamento dei target, i target di controllo e tutte le associazioni.
Continuare?</translation>
    </message>
</context>
<context>
    <name>TargetsEditBar</name>
    <message>
        <source>You have %1 surveyed targets assigned</source>
        <translation>Target rilevati assegnati: %1</translation>
    </message>
    <message>
        <source>Still %1 to go.</source>
        <translation>Ne mancano ancora %1.</translation>
    </message>
    <message>
        <source>You have %1 distances assigned.</source>
        <translation>Distanze assegnate: %1.</translation>
    </message>
    <message>
        <source>Still %1 to go</source>
        <translation>Ne mancano ancora %1</translation>
    </message>
    <message>
        <source>Propagate Assignment</source>
        <translation>Propaga assegnazione</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Rimuovi dati dei target</translation>
    </message>
</context>
<context>
    <name>TargetsInstructionDialog</name>
    <message>
        <source>View / Change Associations</source>
        <translation>Visualizza / modifica associazioni</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Procedura guidata dei target</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Restart Wizard</source>
        <translation>Riavvia procedura</translation>
    </message>
    <message>
        <source>All control targets were associated to detected points.</source>
        <translation>Tutti i target di controllo sono stati associati a punti rilevati.</translation>
    </message>
    <message>
        <source>Control targets were associated to detected points.</source>
        <translation>I target di controllo sono stati associati a punti rilevati.</translation>
    </message>
    <message>
        <source>You need at least 3 associated targets to use targeting.</source>
        <translation>Per usare i target servono almeno 3 target associati.</translation>
    </message>
    <message>
        <source>Please associate more targets.</source>
        <translation>Associare altri target.</translation>
    </message>
    <message>
        <source>Failed to fit targets.</source>
        <translation>Adattamento dei target non riuscito.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated.</source>
        <translation>Impossibile calcolare l&apos;adattamento dei target.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates and target associations.</source>
        <translation>Verificare le coordinate dei punti di controllo e le associazioni dei target.</translation>
    </message>
    <message>
        <source>The control targets were fitted to the detected April Tags but the fit error was high.</source>
        <translation>I target di controllo sono stati adattati agli AprilTag rilevati, ma l&apos;errore di adattamento è elevato.</translation>
    </message>
    <message>
        <source>Please double-check the units setting for the control file as well as its coordinate handedness.</source>
        <translation>Verificare l&apos;unità del file di controllo e l&apos;orientamento (destrorso/sinistrorso) delle sue coordinate.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit but may not be satisfied with the results.</source>
        <translation>È anche possibile continuare con questo adattamento dei target, ma il risultato potrebbe non essere soddisfacente.</translation>
    </message>
    <message>
        <source>The mean error of the target fit is </source>
        <translation>L&apos;errore medio dell&apos;adattamento dei target è </translation>
    </message>
    <message>
        <source> which is higher than the threshold of </source>
        <translation> che supera la soglia di </translation>
    </message>
    <message>
        <source>Please check that there are no wrong target associations.</source>
        <translation>Verificare che non ci siano associazioni di target errate.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit.</source>
        <translation>È anche possibile continuare con questo adattamento dei target.</translation>
    </message>
    <message>
        <source>Target fit successful.</source>
        <translation>Adattamento dei target riuscito.</translation>
    </message>
    <message>
        <source>Click </source>
        <translation>Fare clic su </translation>
    </message>
    <message>
        <source> to see the key frames; open one and </source>
        <translation> per vedere i fotogrammi chiave; aprirne uno e </translation>
    </message>
    <message>
        <source>Please associate the distances.</source>
        <translation>Associare le distanze.</translation>
    </message>
    <message>
        <source>You need to associate both targets that form a distance to associate the distance.</source>
        <translation>Per associare una distanza occorre associare entrambi i target che la formano.</translation>
    </message>
    <message>
        <source>Follow the instructions at the bottom of the screen.</source>
        <translation>Seguire le istruzioni nella parte inferiore dello schermo.</translation>
    </message>
    <message>
        <source>click each of the two targets of a distance and choose its control target there.</source>
        <translation>fare clic su ciascuno dei due target di una distanza e scegliere lì il relativo target di controllo.</translation>
    </message>
    <message>
        <source>You have not assigned any distances yet.</source>
        <translation>Non è stata ancora assegnata alcuna distanza.</translation>
    </message>
    <message>
        <source>You have not assigned all distances yet.</source>
        <translation>Non sono state ancora assegnate tutte le distanze.</translation>
    </message>
    <message>
        <source> to assign the remaining distances.</source>
        <translation> per assegnare le distanze rimanenti.</translation>
    </message>
    <message>
        <source>You can also click </source>
        <translation>È anche possibile fare clic su </translation>
    </message>
    <message>
        <source> to continue with the distances you have associated.</source>
        <translation> per continuare con le distanze associate.</translation>
    </message>
    <message>
        <source>You have associated all distances. Please click </source>
        <translation>Tutte le distanze sono associate. Fare clic su </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation> per continuare.</translation>
    </message>
    <message>
        <source>Please associate checkerboard targets with the correct survey control points.</source>
        <translation>Associare i target a scacchiera ai punti di controllo corretti.</translation>
    </message>
    <message>
        <source>You can also add custom targets.</source>
        <translation>È anche possibile aggiungere target personalizzati.</translation>
    </message>
    <message>
        <source>You need at least 3 unique target associations.</source>
        <translation>Servono almeno 3 associazioni di target univoche.</translation>
    </message>
    <message>
        <source>click a detected target and choose its survey control point there.</source>
        <translation>fare clic su un target rilevato e scegliere lì il relativo punto di controllo.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.</source>
        <translation>Impossibile calcolare l&apos;adattamento dei target: i target associati giacciono su una linea, quindi non è possibile stabilire come la scansione ruota attorno a essa.</translation>
    </message>
    <message>
        <source>Please associate at least 3 different targets that do not lie on one line.</source>
        <translation>Associare almeno 3 target diversi che non giacciano su una linea.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be checked: the scan has only one key frame.</source>
        <translation>Non è stato possibile verificare l&apos;adattamento dei target: la scansione ha un solo fotogramma chiave.</translation>
    </message>
    <message>
        <source>Please use a scan with at least two key frames.</source>
        <translation>Utilizzare una scansione con almeno due fotogrammi chiave.</translation>
    </message>
    <message>
        <source>The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.</source>
        <translation>I target di controllo non corrispondono alla scansione: si trovano a %1 (RMS, al massimo %2) dal punto in cui la scansione li vede, più dei %3 (RMS, %4 ciascuno) consentiti dalle misure dei target. L&apos;adattamento non è stato usato.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates, their units and handedness, and the target associations.</source>
        <translation>Controllare le coordinate dei punti di controllo, le loro unità e orientazione, e le associazioni dei target.</translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation>Scansione</translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation>Tenere il sensore a circa un metro dalle superfici da scansionare.</translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation>Muoversi lentamente e mantenere in vista parte dell&apos;area scansionata.</translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation>Chiudere l&apos;anello: tornare al punto di partenza.</translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation>Cambiare punto di vista</translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation>Trascinare con un dito o con il tasto sinistro del mouse per ruotare la scena.</translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation>Pizzicare o ruotare la rotellina del mouse per ingrandire.</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>Misurazione</translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation>Toccare due punti della scena per misurarne la distanza.</translation>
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
        <translation>millimetri</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation>centimetri</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>metres</source>
        <translation>metri</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pollici</translation>
    </message>
    <message>
        <source>ft</source>
        <translation>ft</translation>
    </message>
    <message>
        <source>feet</source>
        <translation>piedi</translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation>piedi topografici USA</translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation>Titolo</translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation>Azione 1</translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation>Azione 2</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>View3DAnnotationsOverlay</name>
    <message>
        <source>Open Image</source>
        <translation>Apri immagine</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>File immagine (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Save Annotations As...</source>
        <translation>Salva annotazioni come...</translation>
    </message>
    <message>
        <source>Caption field is a minimum requirement for the completion.</source>
        <translation>Il campo didascalia è il requisito minimo per il completamento.</translation>
    </message>
    <message>
        <source>Add/Detect</source>
        <translation>Aggiungi/Rileva</translation>
    </message>
    <message>
        <source>Complete
Unfinished</source>
        <translation>Completa
incomplete</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Gestisci</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Visibilità</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Dettagli</translation>
    </message>
    <message>
        <source>Press and hold on the scan to add an annotation there.</source>
        <translation>Tenere premuto sulla scansione per aggiungervi un&apos;annotazione.</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Annotazioni</translation>
    </message>
    <message>
        <source>Unfinished Annotations </source>
        <translation>Annotazioni incomplete </translation>
    </message>
    <message>
        <source>List All</source>
        <translation>Elenca tutte</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtra</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Punti</translation>
    </message>
    <message>
        <source>Planes</source>
        <translation>Piani</translation>
    </message>
    <message>
        <source>Cylinders</source>
        <translation>Cilindri</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tutte</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>Pick an annotation class:</source>
        <translation>Scegliere una classe di annotazione:</translation>
    </message>
    <message>
        <source>Point type: The image during capture will be discarded.</source>
        <translation>Tipo punto: l&apos;immagine dell&apos;acquisizione verrà scartata.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Conferma</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Completa</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Precedente</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Successivo</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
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
        <translation>Nessun piano trovato nel punto tenuto premuto; non è stato modificato nulla. Tenere premuto al centro di una superficie piana, lontano dai bordi.</translation>
    </message>
</context>
<context>
    <name>View3DDCDOverlay</name>
    <message>
        <source>Rotation</source>
        <translation>Rotazione</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>Sfumatura</translation>
    </message>
    <message>
        <source>Deviation map</source>
        <translation>Mappa degli scostamenti</translation>
    </message>
    <message>
        <source>Color threshold</source>
        <translation>Soglia colore</translation>
    </message>
    <message>
        <source>Waiting for authentication</source>
        <translation>In attesa di autenticazione</translation>
    </message>
    <message>
        <source>Waiting for authentication...</source>
        <translation>In attesa di autenticazione...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Choose Model</source>
        <translation>Scegli modello</translation>
    </message>
    <message>
        <source>Choose project</source>
        <translation>Scegli progetto</translation>
    </message>
    <message>
        <source>Choose Alignment Method</source>
        <translation>Scegli metodo di allineamento</translation>
    </message>
    <message>
        <source>3 planes</source>
        <translation>3 piani</translation>
    </message>
    <message>
        <source>Flanged pipe</source>
        <translation>Tubo flangiato</translation>
    </message>
    <message>
        <source>2 cylinders</source>
        <translation>2 cilindri</translation>
    </message>
    <message>
        <source>Units required</source>
        <translation>Unità richieste</translation>
    </message>
    <message>
        <source>Please select the right units for the file:</source>
        <translation>Selezionare le unità corrette per il file:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Reset Design Compare data</source>
        <translation>Reimposta i dati del confronto con il progetto</translation>
    </message>
    <message>
        <source>Publishing to Assemble...</source>
        <translation>Pubblicazione su Assemble...</translation>
    </message>
    <message>
        <source>Design file of the scan</source>
        <translation>File di progetto della scansione</translation>
    </message>
    <message>
        <source>This scan names a design file on this computer that was not chosen here:
%1
Read it as the scan&apos;s design?</source>
        <translation>Questa scansione indica un file di progetto su questo computer che non è stato scelto qui:
%1
Leggerlo come progetto della scansione?</translation>
    </message>
    <message>
        <source>Read it</source>
        <translation>Leggilo</translation>
    </message>
    <message>
        <source>Do not read it</source>
        <translation>Non leggerlo</translation>
    </message>
</context>
<context>
    <name>View3DDesignCompareEntry</name>
    <message>
        <source>Please select a design file to open</source>
        <translation>Selezionare un file di progetto da aprire</translation>
    </message>
    <message>
        <source>Design comparison</source>
        <translation>Confronto con il progetto</translation>
    </message>
    <message>
        <source>Open local design file</source>
        <translation>Apri file di progetto locale</translation>
    </message>
    <message>
        <source>From Assemble</source>
        <translation>Da Assemble</translation>
    </message>
</context>
<context>
    <name>View3DDimensioningOverlay</name>
    <message>
        <source>Press and hold on the floor next to the object to pick the floor.</source>
        <translation>Tenere premuto sul pavimento accanto all&apos;oggetto per selezionare il pavimento.</translation>
    </message>
    <message>
        <source>No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Nessun parallelepipedo corrisponde a questo rettangolo: contiene troppo pochi punti di un oggetto. Disegnare il rettangolo attorno all&apos;intero oggetto, poi premere &quot;Adatta parallelepipedo&quot;.</translation>
    </message>
    <message>
        <source>Draw a rectangle around the object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Disegnare un rettangolo attorno all&apos;oggetto, poi premere &quot;Adatta parallelepipedo&quot;.</translation>
    </message>
    <message>
        <source>Fit Bounding Box</source>
        <translation>Adatta parallelepipedo</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reimposta</translation>
    </message>
    <message>
        <source>Volume: %1</source>
        <translation>Volume: %1</translation>
    </message>
</context>
<context>
    <name>View3DFillVolumeOverlay</name>
    <message>
        <source>Press and hold on the floor next to the region to pick the floor.</source>
        <translation>Tenere premuto sul pavimento accanto alla zona per selezionare il pavimento.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points; click the start point to close the outline.</source>
        <translation>Tenere premuto per aggiungere punti del contorno; fare clic sul punto iniziale per chiudere il contorno.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points around the region.</source>
        <translation>Tenere premuto per aggiungere punti del contorno attorno alla zona.</translation>
    </message>
    <message>
        <source>Fill Volume: %1</source>
        <translation>Volume di riempimento: %1</translation>
    </message>
    <message>
        <source>Area: %1</source>
        <translation>Area: %1</translation>
    </message>
    <message>
        <source>Plane height: %1</source>
        <translation>Altezza del piano: %1</translation>
    </message>
    <message>
        <source>Edit Outline</source>
        <translation>Modifica contorno</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reimposta</translation>
    </message>
    <message>
        <source>Tilt X: %1</source>
        <translation>Inclinazione X: %1</translation>
    </message>
    <message>
        <source>Tilt Y: %1</source>
        <translation>Inclinazione Y: %1</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapMode</name>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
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
        <translation>Nessun server di tile della mappa impostato.</translation>
    </message>
    <message>
        <source>Name a server of z/x/y.png map tiles as &quot;tileHost&quot; in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.</source>
        <translation>Indicare un server di tile z/x/y.png come &quot;tileHost&quot; nella sezione [gnssMap] del file delle impostazioni (~/.config/Halvane/Orbex.conf), poi riaprire la mappa.</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Verificare la connessione a Internet.</translation>
    </message>
    <message>
        <source>Trajectory</source>
        <translation>Traiettoria</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Annotazioni</translation>
    </message>
    <message>
        <source>No trajectory is available.</source>
        <translation>Nessuna traiettoria disponibile.</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Posizione</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Latitudine: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Longitudine: </translation>
    </message>
    <message>
        <source>Altitude: </source>
        <translation>Altitudine: </translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualità</translation>
    </message>
    <message>
        <source>Used satellites</source>
        <translation>Satelliti usati</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>GNSS data position</source>
        <translation>Posizione dei dati GNSS</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompi</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Sposta</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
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
        <translation>La scansione non ha foto ad alta risoluzione.</translation>
    </message>
</context>
<context>
    <name>View3DImageExport</name>
    <message>
        <source>The images cannot be exported in this window.</source>
        <translation>Le immagini non possono essere esportate in questa finestra.</translation>
    </message>
    <message>
        <source>The scan has no key frames.</source>
        <translation>La scansione non ha fotogrammi chiave.</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>La scansione non ha foto ad alta risoluzione.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be made.</source>
        <translation>Impossibile creare la cartella &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>One of the %1 files exists already in the folder &quot;%2&quot;.
Do you want to overwrite it?</source>
        <translation>Uno dei %1 file esiste già nella cartella &quot;%2&quot;.
Sovrascriverlo?</translation>
    </message>
    <message>
        <source>%1 of the %2 files exist already in the folder &quot;%3&quot;.
Do you want to overwrite them?</source>
        <translation>%1 dei %2 file esistono già nella cartella &quot;%3&quot;.
Sovrascriverli?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sovrascrivi</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Keep Existing</source>
        <translation>Mantieni esistenti</translation>
    </message>
    <message>
        <source>The pose list cannot be saved to the folder &quot;%1&quot;.</source>
        <translation>Impossibile salvare l&apos;elenco delle pose nella cartella &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Exporting sensor frames...</source>
        <translation>Esportazione dei fotogrammi del sensore...</translation>
    </message>
    <message>
        <source>Exporting hi-res shots...</source>
        <translation>Esportazione delle foto ad alta risoluzione...</translation>
    </message>
    <message>
        <source>The image %1 cannot be saved to the folder &quot;%2&quot;.</source>
        <translation>Impossibile salvare l&apos;immagine %1 nella cartella &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>The folder cannot be made here.</source>
        <translation>La cartella non può essere creata qui.</translation>
    </message>
    <message>
        <source>You may not write to this folder.</source>
        <translation>Non è consentito scrivere in questa cartella.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Il disco è pieno.</translation>
    </message>
    <message>
        <source>The file could not be written; the log names the reason.</source>
        <translation>Non è stato possibile scrivere il file; il registro ne indica il motivo.</translation>
    </message>
</context>
<context>
    <name>View3DKFViewGroup</name>
    <message>
        <source>Picking measurement point at this location failed!</source>
        <translation>Impossibile selezionare il punto di misura in questa posizione!</translation>
    </message>
    <message>
        <source>Picking annotation coordinate at this location failed!</source>
        <translation>Impossibile selezionare la coordinata dell&apos;annotazione in questa posizione!</translation>
    </message>
    <message>
        <source>Picking point at this location failed!</source>
        <translation>Impossibile selezionare il punto in questa posizione!</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place a measurement point.</source>
        <translation>Tenere premuto nel fotogramma per posizionare un punto di misura.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place the annotation.</source>
        <translation>Tenere premuto nel fotogramma per posizionare l&apos;annotazione.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to add a target there.</source>
        <translation>Tenere premuto nel fotogramma per aggiungervi un target.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to pick the point.</source>
        <translation>Tenere premuto nel fotogramma per selezionare il punto.</translation>
    </message>
</context>
<context>
    <name>View3DMeasurementOverlay</name>
    <message>
        <source>Press and hold on the scan to place the start point.</source>
        <translation>Tenere premuto sulla scansione per posizionare il punto iniziale.</translation>
    </message>
    <message>
        <source>Press and hold on the scan to place the end point.</source>
        <translation>Tenere premuto sulla scansione per posizionare il punto finale.</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>Esporta tutto</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Misure</translation>
    </message>
    <message>
        <source>New Measurement</source>
        <translation>Nuova misura</translation>
    </message>
    <message>
        <source>Annotation: %1</source>
        <translation>Annotazione: %1</translation>
    </message>
    <message>
        <source>Photo: %1</source>
        <translation>Foto: %1</translation>
    </message>
    <message>
        <source>Plane: %1</source>
        <translation>Piano: %1</translation>
    </message>
    <message>
        <source>Cylinder: %1</source>
        <translation>Cilindro: %1</translation>
    </message>
    <message>
        <source>Control Target</source>
        <translation>Target di controllo</translation>
    </message>
    <message>
        <source>Checkerboard Target</source>
        <translation>Target a scacchiera</translation>
    </message>
    <message>
        <source>April Tag %1</source>
        <translation>AprilTag %1</translation>
    </message>
    <message>
        <source>Free Point</source>
        <translation>Punto libero</translation>
    </message>
    <message>
        <source>Snap to target:</source>
        <translation>Aggancia al target:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>Didascalia:</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplica</translation>
    </message>
    <message>
        <source>There is no surface where you held. Press and hold on the scan itself.</source>
        <translation>Nel punto premuto non c&apos;è alcuna superficie. Tenere premuto sulla scansione stessa.</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Esportazione completata</translation>
    </message>
    <message>
        <source>The measurements were exported to:</source>
        <translation>Le misure sono state esportate in:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>Esportazione non riuscita</translation>
    </message>
    <message>
        <source>The measurements could not be written to the file (the log names the reason):</source>
        <translation>Non è stato possibile scrivere le misure nel file (il registro ne indica il motivo):</translation>
    </message>
</context>
<context>
    <name>View3DOptimiseDialog</name>
    <message>
        <source>Optimization</source>
        <translation>Ottimizzazione</translation>
    </message>
    <message>
        <source>Optimizing may take several minutes.</source>
        <translation>L&apos;ottimizzazione può richiedere alcuni minuti.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Targeting</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Scale bars found in the scan: %1</source>
        <translation>Barre di scala trovate nella scansione: %1</translation>
    </message>
    <message>
        <source>Use scale bars</source>
        <translation>Usa barre di scala</translation>
    </message>
</context>
<context>
    <name>View3DStairCaseSummary</name>
    <message>
        <source>Floors: </source>
        <translation>Pavimenti: </translation>
    </message>
    <message>
        <source>Walls Side A: </source>
        <translation>Pareti lato A: </translation>
    </message>
    <message>
        <source>Walls Side B: </source>
        <translation>Pareti lato B: </translation>
    </message>
    <message>
        <source>Walls Side C: </source>
        <translation>Pareti lato C: </translation>
    </message>
    <message>
        <source>Walls Side D: </source>
        <translation>Pareti lato D: </translation>
    </message>
    <message>
        <source>Staircase</source>
        <translation>Scala</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Ottimizza</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Landings to capture: %1</source>
        <translation>Pianerottoli da acquisire: %1</translation>
    </message>
</context>
<context>
    <name>View3DTargetingOverlay</name>
    <message>
        <source>Touch the square/circle around an April Tag to set/unset as active or add control coordinates.</source>
        <translation>Toccare il quadrato/cerchio attorno a un AprilTag per attivarlo/disattivarlo o aggiungere coordinate di controllo.</translation>
    </message>
    <message>
        <source>Select a frame to set April Tag as active/inactive or to remove it.</source>
        <translation>Selezionare un fotogramma per attivare/disattivare un AprilTag o rimuoverlo.</translation>
    </message>
    <message>
        <source>Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.</source>
        <translation>Toccare il quadrato/cerchio attorno a un target a scacchiera rilevato per associarlo a un punto di controllo o dissociarlo.</translation>
    </message>
    <message>
        <source>Select a frame to add or edit checkerboard target to control point associations.</source>
        <translation>Selezionare un fotogramma per aggiungere o modificare le associazioni tra target a scacchiera e punti di controllo.</translation>
    </message>
    <message>
        <source>You may want to add more associations for a more robust target fit</source>
        <translation>Per un adattamento dei target più robusto può essere utile aggiungere altre associazioni</translation>
    </message>
    <message>
        <source>Select a frame to associate a checkerboard target with a control point, or to add a target manually.</source>
        <translation>Selezionare un fotogramma per associare un target a scacchiera a un punto di controllo o per aggiungere un target manualmente.</translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation>Vista 3D</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galleria</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>The scan could not be opened:</source>
        <translation>Impossibile aprire la scansione:</translation>
    </message>
    <message>
        <source>The scan has not been saved.</source>
        <translation>La scansione non è stata salvata.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>The scan could not be saved</source>
        <translation>Impossibile salvare la scansione</translation>
    </message>
    <message>
        <source>The scan is kept, unsaved, until you close this page. Choose &quot;Save As&quot; to save it in another folder.</source>
        <translation>La scansione resta disponibile, non salvata, fino alla chiusura di questa pagina. Scegliere &quot;Salva con nome&quot; per salvarla in un&apos;altra cartella.</translation>
    </message>
    <message>
        <source>The scan could not be opened</source>
        <translation>Impossibile aprire la scansione</translation>
    </message>
    <message>
        <source>PLY, one file per key frame (*.ply)</source>
        <translation>PLY, un file per fotogramma chiave (*.ply)</translation>
    </message>
    <message>
        <source>PTX, one file per key frame (*.ptx)</source>
        <translation>PTX, un file per fotogramma chiave (*.ptx)</translation>
    </message>
    <message>
        <source>Sensor frame images and poses (*)</source>
        <translation>Immagini e pose dei fotogrammi del sensore (*)</translation>
    </message>
    <message>
        <source>Hi-res shot images and poses (*)</source>
        <translation>Immagini e pose delle foto ad alta risoluzione (*)</translation>
    </message>
    <message>
        <source>Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.</source>
        <translation>Lunghezze in %1 (%2), l&apos;unità scelta in Impostazioni, Unità / Altro. I file E57 sono sempre in metri.</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>millimetri</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; already exists. Write the files into it?</source>
        <translation>La cartella &quot;%1&quot; esiste già. Scrivere i file al suo interno?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sovrascrivi</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Esportazione completata</translation>
    </message>
    <message>
        <source>The files are in the folder:</source>
        <translation>I file si trovano nella cartella:</translation>
    </message>
    <message>
        <source>The scan was exported to:</source>
        <translation>La scansione è stata esportata in:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>Esportazione non riuscita</translation>
    </message>
    <message>
        <source>The scan itself is unchanged.</source>
        <translation>La scansione non è stata modificata.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Salva con nome</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Vista iniziale</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Precedente</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Successivo</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Dall&apos;alto</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Laterale</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Frontale</translation>
    </message>
    <message>
        <source>Orthographic</source>
        <translation>Ortografica</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>Optimise</source>
        <translation>Ottimizza</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Ritaglia</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtra</translation>
    </message>
    <message>
        <source>To Scanner</source>
        <translation>A scanner</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Misura</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Dimensioni</translation>
    </message>
    <message>
        <source>Fill Volume</source>
        <translation>Vol. riempimento</translation>
    </message>
    <message>
        <source>Annotate</source>
        <translation>Annota</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>Coordinate</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Progetto</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Mappa</translation>
    </message>
    <message>
        <source>3D Scan</source>
        <translation>Scansione 3D</translation>
    </message>
    <message>
        <source>Sensor Frames</source>
        <translation>Fotogrammi sensore</translation>
    </message>
    <message>
        <source>The scan has not been saved</source>
        <translation>La scansione non è stata salvata</translation>
    </message>
    <message>
        <source>The scan could not be saved and will be lost.
Do you want to leave it unsaved?</source>
        <translation>Impossibile salvare la scansione, che andrà persa.
Uscire senza salvarla?</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Modifiche non salvate</translation>
    </message>
    <message>
        <source>The scan has changes that have not been saved.
Do you want to save them before leaving?</source>
        <translation>La scansione contiene modifiche non salvate.
Salvarle prima di uscire?</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>Esci senza salvare</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>Screenshot salvato: %1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved.</source>
        <translation>Impossibile salvare lo screenshot.</translation>
    </message>
    <message>
        <source>The annotations were exported to:</source>
        <translation>Le annotazioni sono state esportate in:</translation>
    </message>
    <message>
        <source>The annotations could not be written to the file:</source>
        <translation>Impossibile scrivere le annotazioni nel file:</translation>
    </message>
</context>
<context>
    <name>WarmUpVisualizer</name>
    <message>
        <source>Warm up complete.</source>
        <translation>Riscaldamento completato.</translation>
    </message>
    <message>
        <source>Warming up...</source>
        <translation>Riscaldamento...</translation>
    </message>
    <message>
        <source>Time remaining: </source>
        <translation>Tempo rimanente: </translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Indietro</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Salta</translation>
    </message>
    <message>
        <source>Warning: Skipping the warm up process may lead to inaccuracies in the scan data.
Keep holding down the Skip button to skip the warm up.</source>
        <translation>Avviso: saltare il riscaldamento può causare imprecisioni nei dati della scansione.
Tenere premuto il pulsante Salta per saltare il riscaldamento.</translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation>Valutare la chiusura di alcuni dei processi sottostanti prima di procedere.</translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation>L&apos;esecuzione di altre applicazioni che usano molta memoria durante la scansione o l&apos;ottimizzazione con %1 può ridurre la velocità e le capacità di acquisizione e ottimizzazione.</translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation>Non mostrare più</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>Termina</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continua</translation>
    </message>
</context>
</TS>
