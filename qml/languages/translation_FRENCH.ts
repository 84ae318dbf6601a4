<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation>© Les développeurs d&apos;Orbex. Tous droits réservés.</translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation>Orbex est une marque de ses créateurs.</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>CLUF</translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation>Licences open source</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation>API de capteurs prises en charge&#xa0;:</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Contrat de licence utilisateur final</translation>
    </message>
</context>
<context>
    <name>AddChangeDistanceDialog</name>
    <message>
        <source>Target to target distance</source>
        <translation>Distance entre cibles</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>AddChangeTargetDialog</name>
    <message>
        <source>Modify a Survey Conrol Target</source>
        <translation>Modifier une cible de contrôle</translation>
    </message>
    <message>
        <source>Create a New Survey Control Target</source>
        <translation>Créer une nouvelle cible de contrôle</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Target name:</source>
        <translation>Nom de la cible&#xa0;:</translation>
    </message>
    <message>
        <source>Select...</source>
        <translation>Sélectionner...</translation>
    </message>
    <message>
        <source>Surveyed Target</source>
        <translation>Cible levée</translation>
    </message>
    <message>
        <source>Scale Target</source>
        <translation>Cible d&apos;échelle</translation>
    </message>
    <message>
        <source>N:</source>
        <translation>N&#xa0;:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X&#xa0;:</translation>
    </message>
    <message>
        <source>E:</source>
        <translation>E&#xa0;:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y&#xa0;:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z&#xa0;:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (par défaut)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (géodésique)</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation>Paramètres
avancés</translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation>Taille de la scène</translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation>Paramètres CPU/GPU</translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation>Applications spéciales</translation>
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
        <translation>Vous avez atteint le nombre maximal de champs.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N°</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>Nom du champ</translation>
    </message>
    <message>
        <source>Field Type</source>
        <translation>Type du champ</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>Obligatoire</translation>
    </message>
</context>
<context>
    <name>AnnotationListView</name>
    <message>
        <source>(Unfinished)</source>
        <translation>(Inachevée)</translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation>Photos et
annotations</translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation>Pendant l&apos;acquisition&#xa0;:</translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation>Après l&apos;acquisition&#xa0;:</translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation>Annotations toujours opaques dans la vue 3D</translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation>Afficher un réticule au point d&apos;annotation</translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation>Configurer les classes d&apos;annotation</translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation>Unités / Plus</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Unité&#xa0;:</translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation>Activer les statistiques d&apos;utilisation</translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation>Inverser le zoom de la molette</translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation>Panoramique avec le bouton droit</translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation>Utiliser la boîte de dialogue de fichiers du système</translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation>Afficher les images par seconde</translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation>Filigrane sur les captures d&apos;écran</translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation>Captures d&apos;écran sur fond transparent</translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation>Conserver les images capteur haute résolution (augmente la consommation de RAM).</translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation>Réactiver les conseils</translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation>Masquage auto</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation>Fichiers HV</translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation>Fichiers HVX</translation>
    </message>
</context>
<context>
    <name>BrunsonBarDialog</name>
    <message>
        <source>undefined</source>
        <translation>non défini</translation>
    </message>
    <message>
        <source>Optimization - Brunson Scale Bars</source>
        <translation>Optimisation – Barres d&apos;échelle Brunson</translation>
    </message>
    <message>
        <source>One or more scale bar objects have been detected in the scan:</source>
        <translation>Une ou plusieurs barres d&apos;échelle ont été détectées dans le scan&#xa0;:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Longueur</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Undetermined</source>
        <translation>Indéterminé</translation>
    </message>
    <message>
        <source>Red-end Bar</source>
        <translation>Barre à extrémité rouge</translation>
    </message>
    <message>
        <source>Green-end Bar</source>
        <translation>Barre à extrémité verte</translation>
    </message>
    <message>
        <source>Blue-end Bar</source>
        <translation>Barre à extrémité bleue</translation>
    </message>
    <message>
        <source>Environment Temperature:</source>
        <translation>Température ambiante&#xa0;:</translation>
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
        <translation>Fichier de calibrage&#xa0;:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Modifier...</translation>
    </message>
    <message>
        <source>Find Calibration File</source>
        <translation>Rechercher un fichier de calibrage</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
</context>
<context>
    <name>CameraConnections</name>
    <message>
        <source>The playback camera&apos;s sequence cannot be read:</source>
        <translation>La séquence de la caméra de lecture ne peut pas être lue&#xa0;:</translation>
    </message>
    <message>
        <source>Please connect a supported 3D sensor to enable scanning.</source>
        <translation>Veuillez connecter un capteur 3D pris en charge pour pouvoir scanner.</translation>
    </message>
    <message>
        <source>The selected primary 3D sensor is not available. Please choose another one.</source>
        <translation>Le capteur 3D principal sélectionné n&apos;est pas disponible. Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <source>At least one calibration file does not match a connected camera or camera type.</source>
        <translation>Au moins un fichier de calibration ne correspond à aucune caméra connectée ni à aucun type de caméra.</translation>
    </message>
    <message>
        <source>A selected camera configuration cannot be used.</source>
        <translation>Une configuration de caméra sélectionnée ne peut pas être utilisée.</translation>
    </message>
    <message>
        <source>Please check your camera connection(s).</source>
        <translation>Veuillez vérifier la connexion de votre ou vos caméras.</translation>
    </message>
    <message>
        <source>Your camera is not operating in USB-3 mode.</source>
        <translation>Votre caméra ne fonctionne pas en mode USB 3.</translation>
    </message>
    <message>
        <source>A connected sensor cannot be used.</source>
        <translation>Un capteur connecté ne peut pas être utilisé.</translation>
    </message>
    <message>
        <source>No default calibration has been set for the connected camera.</source>
        <translation>Aucune calibration par défaut n&apos;est définie pour la caméra connectée.</translation>
    </message>
    <message>
        <source>The sensor is operating in USB-2 mode.</source>
        <translation>Le capteur fonctionne en mode USB 2.</translation>
    </message>
    <message>
        <source>No Fallback Calibration</source>
        <translation>Aucune calibration de secours</translation>
    </message>
    <message>
        <source>China Fallback Calibration</source>
        <translation>Calibration de secours Chine</translation>
    </message>
    <message>
        <source>Thailand Fallback Calibration</source>
        <translation>Calibration de secours Thaïlande</translation>
    </message>
    <message>
        <source>Unknown Calibration Status</source>
        <translation>État de calibration inconnu</translation>
    </message>
</context>
<context>
    <name>ColorPage</name>
    <message>
        <source>Use LiDAR IR as &quot;Color&quot; Stream</source>
        <translation>Utiliser l&apos;IR du LiDAR comme flux «&#xa0;couleur&#xa0;»</translation>
    </message>
    <message>
        <source>Color Sensor Resolution: </source>
        <translation>Résolution du capteur couleur&#xa0;: </translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>Config. File:</source>
        <translation>Fichier de config.&#xa0;:</translation>
    </message>
    <message>
        <source>Using Built-In Configuration</source>
        <translation>Configuration intégrée utilisée</translation>
    </message>
    <message>
        <source>-- No Configuration --</source>
        <translation>-- Aucune configuration --</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Modifier...</translation>
    </message>
    <message>
        <source>Find Configuration File</source>
        <translation>Rechercher un fichier de configuration</translation>
    </message>
    <message>
        <source>Use built-in</source>
        <translation>Utiliser l&apos;intégrée</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Current FW Version: </source>
        <translation>Version FW actuelle&#xa0;: </translation>
    </message>
    <message>
        <source>Change Firmware...</source>
        <translation>Changer de firmware...</translation>
    </message>
    <message>
        <source>Find Firmware File</source>
        <translation>Rechercher un fichier de firmware</translation>
    </message>
    <message>
        <source>Firmware Update Recommended!</source>
        <translation>Mise à jour du firmware recommandée&#xa0;!</translation>
    </message>
    <message>
        <source>Recommended Version: </source>
        <translation>Version recommandée&#xa0;: </translation>
    </message>
    <message>
        <source>Install Recommended Firmware</source>
        <translation>Installer le firmware recommandé</translation>
    </message>
</context>
<context>
    <name>CoordAndUnitSettingsWidget</name>
    <message>
        <source>Raw</source>
        <translation>Brut</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>User Defined</source>
        <translation>Défini par l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Cibles</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Conception</translation>
    </message>
    <message>
        <source>Active System</source>
        <translation>Système actif</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Détecter</translation>
    </message>
    <message>
        <source>Set...</source>
        <translation>Définir...</translation>
    </message>
</context>
<context>
    <name>CoordEditBar</name>
    <message>
        <source>Coordinates Lat/Long</source>
        <translation>Coordonnées lat./long.</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>Système de coordonnées</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (par défaut)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (géodésique)</translation>
    </message>
    <message>
        <source>Reset Origin</source>
        <translation>Réinitialiser l&apos;origine</translation>
    </message>
    <message>
        <source>Pick Origin</source>
        <translation>Choisir l&apos;origine</translation>
    </message>
    <message>
        <source>Assign
Coordinate</source>
        <translation>Attribuer une
coordonnée</translation>
    </message>
    <message>
        <source>Assign
Lat/Long</source>
        <translation>Attribuer
lat./long.</translation>
    </message>
    <message>
        <source>Origin control point:</source>
        <translation>Point de contrôle d&apos;origine&#xa0;:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>Coord. State Plane&#xa0;:</translation>
    </message>
    <message>
        <source>Lat/Long:</source>
        <translation>Lat./long.&#xa0;:</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Orientation</translation>
    </message>
    <message>
        <source>Align coord. axes to planes:</source>
        <translation>Aligner les axes sur des plans&#xa0;:</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>Primaire</translation>
    </message>
    <message>
        <source>Secondary</source>
        <translation>Secondaire</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
</context>
<context>
    <name>CropAndFilterBar</name>
    <message>
        <source>Keep</source>
        <translation>Conserver</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Inverser</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
</context>
<context>
    <name>D415DefaultCalibDialog</name>
    <message>
        <source>No %1 calibration set</source>
        <translation>Aucun calibrage %1 défini</translation>
    </message>
    <message>
        <source>A calibration file is recommended for the sensor you are using (RealSense D415).</source>
        <translation>Un fichier de calibrage est recommandé pour le capteur utilisé (RealSense D415).</translation>
    </message>
    <message>
        <source>If you don&apos;t have a calibration file, you may select from a fallback calibration below</source>
        <translation>Si vous n&apos;avez pas de fichier de calibrage, vous pouvez choisir ci-dessous un calibrage de secours</translation>
    </message>
    <message>
        <source>(please check on the bottom of your sensor to see where it was made).</source>
        <translation>(regardez sous votre capteur où il a été fabriqué).</translation>
    </message>
    <message>
        <source>The fallback calibration may or may not improve your individual sensor accuracy.</source>
        <translation>Le calibrage de secours peut améliorer ou non la précision de votre capteur.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompre</translation>
    </message>
    <message>
        <source>Please pick a fallback calibration:</source>
        <translation>Veuillez choisir un calibrage de secours&#xa0;:</translation>
    </message>
</context>
<context>
    <name>DepthPage</name>
    <message>
        <source>Laser Power</source>
        <translation>Puissance laser</translation>
    </message>
    <message>
        <source>WARNING: Changing the input depth resolution is offered for increased compatibility.</source>
        <translation>AVERTISSEMENT&#xa0;: la modification de la résolution de profondeur d&apos;entrée est proposée pour une meilleure compatibilité.</translation>
    </message>
    <message>
        <source>A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.</source>
        <translation>S&apos;écarter de la valeur par défaut réduira probablement la portée du LiDAR et n&apos;améliorera PAS la qualité de la reconstruction 3D.</translation>
    </message>
    <message>
        <source>Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction.</source>
        <translation>Tout écart par rapport à la valeur par défaut peut nuire à la précision et à l&apos;exactitude de la reconstruction 3D.</translation>
    </message>
    <message>
        <source>OK, understood.</source>
        <translation>OK, compris.</translation>
    </message>
    <message>
        <source>Specific to L500 series: Prefer a lower resolution for increased range. </source>
        <translation>Série L500 uniquement&#xa0;: préférez une résolution plus basse pour une portée accrue. </translation>
    </message>
    <message>
        <source>Higher input resolutions do NOT increase reconstruction quality in Orbex.
</source>
        <translation>Des résolutions d&apos;entrée plus élevées n&apos;améliorent PAS la qualité de reconstruction dans Orbex.
</translation>
    </message>
    <message>
        <source>XGA (1024 x 768) is not recommended.</source>
        <translation>XGA (1024 x 768) n&apos;est pas recommandé.</translation>
    </message>
    <message>
        <source>Depth Resolution: </source>
        <translation>Résolution de profondeur&#xa0;: </translation>
    </message>
</context>
<context>
    <name>DesignCompare</name>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to other planes.</source>
        <translation>Le plan choisi %1 n&apos;est pas suffisamment orthogonal aux autres plans.</translation>
    </message>
    <message>
        <source>The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.</source>
        <translation>Le cylindre choisi %1 n&apos;est pas suffisamment orthogonal à l&apos;autre cylindre.</translation>
    </message>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.</source>
        <translation>Le plan choisi %1 n&apos;est pas suffisamment orthogonal au cylindre.</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>dans le scan</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>dans la conception</translation>
    </message>
    <message>
        <source>Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.</source>
        <translation>Sélection %1&#xa0;: maintenez appuyé sur une surface du scan (à gauche), puis sur la même surface de la conception (à droite). Appuyez sur Suivant quand les deux sont choisies.</translation>
    </message>
    <message>
        <source>The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.</source>
        <translation>La conception est affichée à droite&#xa0;: tournez-la et zoomez pour trouver des surfaces que le scan montre aussi, puis appuyez sur Suivant.</translation>
    </message>
    <message>
        <source>Aligning the design with the scan...</source>
        <translation>Alignement de la conception sur le scan...</translation>
    </message>
    <message>
        <source>Turn the design with the slider until it matches the scan, then press Next.</source>
        <translation>Tournez la conception avec le curseur jusqu&apos;à ce qu&apos;elle corresponde au scan, puis appuyez sur Suivant.</translation>
    </message>
    <message>
        <source>Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.</source>
        <translation>Le curseur fond le scan et la conception&#xa0;; la carte des écarts colore le scan selon sa distance à la conception.</translation>
    </message>
</context>
<context>
    <name>DialogHandlerGallery</name>
    <message>
        <source>Delete scenes</source>
        <translation>Supprimer des scènes</translation>
    </message>
    <message>
        <source>Please select the scenes you want to delete and press Delete again.</source>
        <translation>Sélectionnez les scènes à supprimer, puis appuyez à nouveau sur Supprimer.</translation>
    </message>
    <message>
        <source>Optimize Scenes</source>
        <translation>Optimiser des scènes</translation>
    </message>
    <message>
        <source>Please select the scenes you want to optimize and press Optimize again.</source>
        <translation>Sélectionnez les scènes à optimiser, puis appuyez à nouveau sur Optimiser.</translation>
    </message>
    <message>
        <source>Share scenes</source>
        <translation>Partager des scènes</translation>
    </message>
    <message>
        <source>Please select the scenes you want to share and press Share again.</source>
        <translation>Sélectionnez les scènes à partager, puis appuyez à nouveau sur Partager.</translation>
    </message>
    <message>
        <source>Archive scenes</source>
        <translation>Archiver des scènes</translation>
    </message>
    <message>
        <source>Please select the scenes you want to archive and press Archive again.</source>
        <translation>Sélectionnez les scènes à archiver, puis appuyez à nouveau sur Archiver.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected scenes?</source>
        <translation>Voulez-vous vraiment supprimer les scènes sélectionnées&#xa0;?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.&lt;br&gt;</source>
        <translation>Votre caméra (%1) fonctionne en mode USB %2 au lieu de 3.0 ou plus.&lt;br&gt;</translation>
    </message>
    <message>
        <source>This may be caused by the physical connection (cable, port or hub), by the computer&apos;s hardware or by its camera driver. Scanning and reconstruction performance may suffer.&lt;br&gt;&lt;br&gt;</source>
        <translation>La cause peut être la connexion physique (câble, port ou hub), le matériel de l&apos;ordinateur ou son pilote de caméra. Les performances de scan et de reconstruction peuvent en souffrir.&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>See &lt;a href=&quot;%1&quot;&gt;our knowledge base&lt;/a&gt; for help.</source>
        <translation>Consultez &lt;a href=&quot;%1&quot;&gt;notre base de connaissances&lt;/a&gt; pour obtenir de l&apos;aide.</translation>
    </message>
    <message>
        <source>Optimize scenes</source>
        <translation>Optimiser les scènes</translation>
    </message>
    <message>
        <source>We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.

Would you like to continue?</source>
        <translation>Nous recommandons d&apos;optimiser les scènes avant de les partager ou de les mesurer. L&apos;optimisation peut prendre plusieurs minutes.

Voulez-vous continuer&#xa0;?</translation>
    </message>
    <message>
        <source>I&apos;ll do it later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>Use April Tags for loop closure (where possible)</source>
        <translation>Utiliser les AprilTags pour la fermeture de boucle (si possible)</translation>
    </message>
    <message>
        <source>Use Plane Parallelism Constraints (where possible)</source>
        <translation>Utiliser des contraintes de parallélisme des plans (si possible)</translation>
    </message>
    <message>
        <source>Apply Color Leveling</source>
        <translation>Appliquer l&apos;égalisation des couleurs</translation>
    </message>
    <message>
        <source>Export Full Package After Opt.</source>
        <translation>Exporter le paquet complet après optim.</translation>
    </message>
    <message>
        <source>Camera USB mode is not optimal</source>
        <translation>Le mode USB de la caméra n&apos;est pas optimal</translation>
    </message>
    <message>
        <source>Restore scan</source>
        <translation>Restaurer le scan</translation>
    </message>
    <message>
        <source>The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?</source>
        <translation>Le scan %1 a été enregistré automatiquement, mais le programme s&apos;est arrêté avant qu&apos;il n&apos;arrive dans la galerie. Le restaurer dans la galerie ?</translation>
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
        <translation>Aucun fichier de calibrage n&apos;est chargé pour le capteur sélectionné&#xa0;!</translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation>Il faut au moins 1 Go de mémoire vive (RAM) libre pour commencer un scan</translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation>%1™ nécessite OpenGL version 3 ou plus récente. La version détectée sur votre système est %2.

L&apos;application ne fonctionnera probablement pas correctement&#xa0;; des plantages ou des défauts d&apos;affichage peuvent survenir.

Mettre à jour votre pilote graphique vers la dernière version peut résoudre ce problème.</translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation>Version de Windows insuffisante</translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation>Votre version de Windows est insuffisante.
Le scan dans Orbex™ nécessite Windows 10 ou plus récent. Vous pouvez continuer, mais vous ne pourrez peut-être pas scanner.</translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation>Version d&apos;OpenGL trop ancienne</translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation>OK, continuer quand même</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation>Information sur le pilote graphique</translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation>Un ancien pilote graphique a été détecté sur votre système. Ce pilote est connu pour causer dans certains cas divers défauts d&apos;affichage (p. ex. rendu de scène inopérant ou glyphes manquants). Nous vous recommandons vivement de mettre à jour votre pilote graphique vers la dernière version.

Voulez-vous le faire maintenant&#xa0;?</translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation>Oui, installer de nouveaux pilotes graphiques</translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation>Non, ne pas mettre à jour les pilotes maintenant</translation>
    </message>
</context>
<context>
    <name>DialogHandlerScan</name>
    <message>
        <source>Stair Capture Settings</source>
        <translation>Paramètres de capture d&apos;escalier</translation>
    </message>
    <message>
        <source>Number of Landings:</source>
        <translation>Nombre de paliers&#xa0;:</translation>
    </message>
    <message>
        <source>(Including floor and final top landing)</source>
        <translation>(sol et palier supérieur final compris)</translation>
    </message>
    <message>
        <source>Set Min Range</source>
        <translation>Définir la portée min.</translation>
    </message>
    <message>
        <source>During scanning please ensure:</source>
        <translation>Pendant le scan, veillez à ce que&#xa0;:</translation>
    </message>
    <message>
        <source>- The distance of scanner to stairs is &gt; </source>
        <translation>- La distance entre le scanner et l&apos;escalier soit &gt; </translation>
    </message>
    <message>
        <source> at all times.</source>
        <translation> en permanence.</translation>
    </message>
    <message>
        <source>- No people or objects are moving through scene</source>
        <translation>- Aucune personne ni aucun objet ne traverse la scène</translation>
    </message>
    <message>
        <source>- No duplicate tags are used</source>
        <translation>- Aucun marqueur ne soit utilisé en double</translation>
    </message>
    <message>
        <source>Setting Min Range</source>
        <translation>Définition de la portée min.</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Définir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>The &quot;Min Range&quot; setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).
You may override the standard setting temporarily by setting a different min-range using this slider</source>
        <translation>Le paramètre «&#xa0;Portée min.&#xa0;» permet d&apos;avertir l&apos;utilisateur lorsqu&apos;il s&apos;approche trop de la scène scannée (ce qui peut nuire à la qualité du résultat 3D).
Vous pouvez remplacer temporairement le réglage standard en définissant une autre portée minimale avec ce curseur</translation>
    </message>
    <message>
        <source>Back Button Pressed</source>
        <translation>Bouton Retour appuyé</translation>
    </message>
    <message>
        <source>You have pressed the Back button.
Would you like to abort the scan and go back to the Gallery?</source>
        <translation>Vous avez appuyé sur le bouton Retour.
Voulez-vous abandonner le scan et revenir à la galerie&#xa0;?</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>Fermer %1</translation>
    </message>
    <message>
        <source>A scan is in progress.
Would you like to abort the scan and close %1?</source>
        <translation>Un scan est en cours.
Voulez-vous abandonner le scan et fermer %1&#xa0;?</translation>
    </message>
    <message>
        <source>Serial port error</source>
        <translation>Erreur du port série</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capturing was interrupted</source>
        <translation>La capture a été interrompue</translation>
    </message>
    <message>
        <source>Capturing was interrupted by a system event
On pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.</source>
        <translation>La capture a été interrompue par un événement système.
En appuyant sur OK, vous reviendrez à la galerie, d&apos;où vous pourrez lancer un nouveau scan.</translation>
    </message>
    <message>
        <source>3D Camera Disconnected</source>
        <translation>Caméra 3D déconnectée</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;Save&apos; to review the scene you have captured so far.
Press &apos;Discard&apos; to be taken back to the Gallery.</source>
        <translation>La caméra 3D a été déconnectée du système.
Appuyez sur «&#xa0;Enregistrer&#xa0;» pour revoir la scène capturée jusqu&apos;ici.
Appuyez sur «&#xa0;Abandonner&#xa0;» pour revenir à la galerie.</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;OK&apos; to be taken back to the Gallery.</source>
        <translation>La caméra 3D a été déconnectée du système.
Appuyez sur «&#xa0;OK&#xa0;» pour revenir à la galerie.</translation>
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
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Area: </source>
        <translation>Surface&#xa0;: </translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>Diamètre&#xa0;: </translation>
    </message>
    <message>
        <source>Length: </source>
        <translation>Longueur&#xa0;: </translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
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
        <translation>Désactiver</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>Set As Main</source>
        <translation>Définir comme principal</translation>
    </message>
    <message>
        <source>New Control Point</source>
        <translation>Nouveau point de contrôle</translation>
    </message>
</context>
<context>
    <name>EditCaptionField</name>
    <message>
        <source>Enter caption here...</source>
        <translation>Saisissez la légende ici...</translation>
    </message>
</context>
<context>
    <name>EditChessCornerTargetMenu</name>
    <message>
        <source>Checkerboard Target</source>
        <translation>Cible damier</translation>
    </message>
    <message>
        <source>Set Target Association</source>
        <translation>Associer la cible</translation>
    </message>
    <message>
        <source>Remove Target Association</source>
        <translation>Supprimer l&apos;association de la cible</translation>
    </message>
    <message>
        <source>Remove Manual Target</source>
        <translation>Supprimer la cible manuelle</translation>
    </message>
    <message>
        <source>New...</source>
        <translation>Nouveau...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>EditFileField</name>
    <message>
        <source>Not Set</source>
        <translation>Non défini</translation>
    </message>
    <message>
        <source>Select a file to attach.</source>
        <translation>Sélectionnez un fichier à joindre.</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
</context>
<context>
    <name>EditLatLongField</name>
    <message>
        <source>Not Set</source>
        <translation>Non défini</translation>
    </message>
    <message>
        <source>Lat/Long/Height:</source>
        <translation>Lat./long./hauteur&#xa0;:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>Coord. State Plane&#xa0;:</translation>
    </message>
</context>
<context>
    <name>EditPhotoField</name>
    <message>
        <source>Open Image</source>
        <translation>Ouvrir une image</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Fichiers image (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>Non défini</translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation>Contrat de licence</translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation>J&apos;accepte les conditions du CLUF</translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation>Une exception non gérée s&apos;est produite&#xa0;:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>FieldValueEditor</name>
    <message>
        <source>Not Set</source>
        <translation>Non défini</translation>
    </message>
</context>
<context>
    <name>FileDialogHV_V2</name>
    <message>
        <source>Not a valid path</source>
        <translation>Chemin non valide</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>Le fichier ou dossier sélectionné n&apos;existe pas.</translation>
    </message>
    <message>
        <source>Name Error</source>
        <translation>Erreur de nom</translation>
    </message>
    <message>
        <source>The entered name is not a valid folder name.</source>
        <translation>Le nom saisi n&apos;est pas un nom de dossier valide.</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; already exists.</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» existe déjà.</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; already exists.</source>
        <translation>Le fichier «&#xa0;%1&#xa0;» existe déjà.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Remonter</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Nouveau dossier</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>New Folder Name:</source>
        <translation>Nom du nouveau dossier&#xa0;:</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>Créer un dossier</translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>Fichiers Zip (*.zip)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Fichiers texte (*.txt)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Texte (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation>Fichier Obj (*.obj)</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>Camera Firmware Update</source>
        <translation>Mise à jour du micrologiciel de la caméra</translation>
    </message>
    <message>
        <source>Updating the firmware. Do not unplug the camera.</source>
        <translation>Mise à jour du micrologiciel en cours. Ne débranchez pas la caméra.</translation>
    </message>
    <message>
        <source>The firmware update succeeded.</source>
        <translation>La mise à jour du micrologiciel a réussi.</translation>
    </message>
    <message>
        <source>The firmware update failed.</source>
        <translation>La mise à jour du micrologiciel a échoué.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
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
        <translation>Préchauffage/Nouveau scan</translation>
    </message>
    <message>
        <source>New scan</source>
        <translation>Nouveau scan</translation>
    </message>
    <message>
        <source>Please confirm %1 as new primary camera</source>
        <translation>Veuillez confirmer %1 comme nouvelle caméra principale</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Bit empty here,
isn&apos;t it?</source>
        <translation>C&apos;est un peu vide ici,
non&#xa0;?</translation>
    </message>
    <message>
        <source>Click to download some sample data at</source>
        <translation>Cliquez pour télécharger des données d&apos;exemple sur</translation>
    </message>
    <message>
        <source>Size: %1 MB</source>
        <translation>Taille : %1 Mo</translation>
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
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 sélectionné(s)</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Fichiers récents</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Loading Scene...</source>
        <translation>Chargement de la scène...</translation>
    </message>
    <message>
        <source>Archive files to ZIP</source>
        <translation>Archiver les fichiers en ZIP</translation>
    </message>
    <message>
        <source>Open File / Folder</source>
        <translation>Ouvrir un fichier / dossier</translation>
    </message>
    <message>
        <source>Go home</source>
        <translation>Revenir au dossier de départ</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Partager</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiver</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Optimiser</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Ordre de tri</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Trier par</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>Date de création</translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation>Date de modification</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Croissant</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Décroissant</translation>
    </message>
    <message>
        <source>Click scans to add or remove them; the back arrow ends the selection.</source>
        <translation>Cliquez sur des scans pour les ajouter ou les retirer&#xa0;; la flèche Retour termine la sélection.</translation>
    </message>
    <message>
        <source>Press and hold a scan to select it.</source>
        <translation>Maintenez appuyé sur un scan pour le sélectionner.</translation>
    </message>
    <message>
        <source>Open existing HV File</source>
        <translation>Ouvrir un fichier HV existant</translation>
    </message>
    <message>
        <source>Open existing HV File or Folder</source>
        <translation>Ouvrir un fichier HV ou un dossier existant</translation>
    </message>
    <message>
        <source>Open existing Folder</source>
        <translation>Ouvrir un dossier existant</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir un dossier</translation>
    </message>
    <message>
        <source>Archive finished</source>
        <translation>Archivage terminé</translation>
    </message>
    <message>
        <source>The scans were archived to:</source>
        <translation>Les scans ont été archivés dans :</translation>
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
        <translation>Port COM&#xa0;:   </translation>
    </message>
    <message>
        <source>Baudrate:    </source>
        <translation>Débit (bauds)&#xa0;:    </translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Tester la connexion</translation>
    </message>
    <message>
        <source>Waiting for connection</source>
        <translation>En attente de connexion</translation>
    </message>
    <message>
        <source>Successfully connected.</source>
        <translation>Connexion réussie.</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Échec de la connexion.</translation>
    </message>
</context>
<context>
    <name>HVCoordEdit</name>
    <message>
        <source>Coordinate you wish to assign to the origin.</source>
        <translation>Coordonnée à attribuer à l&apos;origine.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>N:</source>
        <translation>N&#xa0;:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X&#xa0;:</translation>
    </message>
    <message>
        <source>E:</source>
        <translation>E&#xa0;:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y&#xa0;:</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z&#xa0;:</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Unité&#xa0;:</translation>
    </message>
    <message>
        <source>Northing</source>
        <translation>Nord</translation>
    </message>
    <message>
        <source>Enter X</source>
        <translation>Saisir X</translation>
    </message>
    <message>
        <source>Easting</source>
        <translation>Est</translation>
    </message>
    <message>
        <source>Enter Y</source>
        <translation>Saisir Y</translation>
    </message>
    <message>
        <source>Height/Z</source>
        <translation>Hauteur/Z</translation>
    </message>
    <message>
        <source>Enter Z</source>
        <translation>Saisir Z</translation>
    </message>
</context>
<context>
    <name>HVLatLongEditDialog</name>
    <message>
        <source>Lat/Long you wish to assign to the origin.</source>
        <translation>Lat./long. à attribuer à l&apos;origine.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Failed to load state plane resources.</source>
        <translation>Impossible de charger les ressources State Plane.</translation>
    </message>
    <message>
        <source>Failed to find a proper EPSG code from specified lat/long.</source>
        <translation>Aucun code EPSG adapté n&apos;a été trouvé pour la lat./long. indiquée.</translation>
    </message>
    <message>
        <source>Internal error.</source>
        <translation>Erreur interne.</translation>
    </message>
    <message>
        <source>The coordinate will be converted to US State Plane and assigned to the clicked point.</source>
        <translation>La coordonnée sera convertie en US State Plane et attribuée au point cliqué.</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>South</source>
        <translation>Sud</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>West </source>
        <translation>Ouest </translation>
    </message>
    <message>
        <source>Height (</source>
        <translation>Hauteur (</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Latitude&#xa0;: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Longitude&#xa0;: </translation>
    </message>
    <message>
        <source>Reference System:</source>
        <translation>Système de référence&#xa0;:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation>réalisé par</translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Aide en ligne</translation>
    </message>
</context>
<context>
    <name>HvApiItem</name>
    <message>
        <source>Optimizing scenes...</source>
        <translation>Optimisation des scènes...</translation>
    </message>
</context>
<context>
    <name>HvFrameGridView</name>
    <message>
        <source>Select a frame to measure in</source>
        <translation>Sélectionnez une image dans laquelle mesurer</translation>
    </message>
    <message>
        <source>Shot </source>
        <translation>Photo </translation>
    </message>
</context>
<context>
    <name>HvFrameView</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
</context>
<context>
    <name>HvGeneralResources</name>
    <message>
        <source>Batch Optimization</source>
        <translation>Optimisation par lot</translation>
    </message>
    <message>
        <source>Exporting Annotations...</source>
        <translation>Export des annotations...</translation>
    </message>
    <message>
        <source>Couldn&apos;t create scan file from autosave.</source>
        <translation>Impossible de créer un fichier de scan à partir de la sauvegarde automatique.</translation>
    </message>
    <message>
        <source>Error occured during file I/O.</source>
        <translation>Erreur lors de la lecture ou de l&apos;écriture du fichier.</translation>
    </message>
    <message>
        <source>Error creating sub directory.</source>
        <translation>Erreur lors de la création du sous-dossier.</translation>
    </message>
    <message>
        <source>Error opening file for serialization.</source>
        <translation>Erreur lors de l&apos;ouverture du fichier pour l&apos;enregistrement.</translation>
    </message>
    <message>
        <source>Detecting Checkerboard Targets...</source>
        <translation>Détection des cibles damier...</translation>
    </message>
    <message>
        <source>Detecting AprilTags...</source>
        <translation>Détection des AprilTags...</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>Dossier&#xa0;: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Raison&#xa0;: %1</translation>
    </message>
    <message>
        <source>Annotations are exported to JSON or CSV files only.</source>
        <translation>Les annotations ne s&apos;exportent qu&apos;en fichiers JSON ou CSV.</translation>
    </message>
    <message>
        <source>A CSV file holds one kind of annotation: choose a kind in the list&apos;s filter, or export to JSON.</source>
        <translation>Un fichier CSV ne contient qu&apos;un type d&apos;annotation&#xa0;: choisissez un type dans le filtre de la liste, ou exportez en JSON.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>Le fichier n&apos;a pas pu être écrit.</translation>
    </message>
</context>
<context>
    <name>HvKFrameGridView</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
    </message>
    <message>
        <source>Frame </source>
        <translation>Image </translation>
    </message>
</context>
<context>
    <name>HvKFrameView</name>
    <message>
        <source>Sensor frame %1</source>
        <translation>Image capteur %1</translation>
    </message>
</context>
<context>
    <name>HvSceneViewItem</name>
    <message>
        <source>Loading scene...</source>
        <translation>Chargement de la scène...</translation>
    </message>
    <message>
        <source>Autosaving appended scan...</source>
        <translation>Sauvegarde automatique du scan ajouté...</translation>
    </message>
    <message>
        <source>Saving new scan...</source>
        <translation>Enregistrement du nouveau scan...</translation>
    </message>
    <message>
        <source>Saving scene...</source>
        <translation>Enregistrement de la scène...</translation>
    </message>
    <message>
        <source>Exporting scene...</source>
        <translation>Export de la scène...</translation>
    </message>
    <message>
        <source>Optimizing scene...</source>
        <translation>Optimisation de la scène...</translation>
    </message>
    <message>
        <source>Analyzing scene...</source>
        <translation>Analyse de la scène...</translation>
    </message>
    <message>
        <source>Invalid State</source>
        <translation>État non valide</translation>
    </message>
    <message>
        <source>Scene is ready for optimization.</source>
        <translation>La scène est prête pour l&apos;optimisation.</translation>
    </message>
    <message>
        <source>Scene is fullfills minimum requirement for optimization, though some walls are missing.</source>
        <translation>La scène remplit les conditions minimales pour l&apos;optimisation, mais il manque quelques murs.</translation>
    </message>
    <message>
        <source>Some landing planes are missing.</source>
        <translation>Il manque quelques plans de palier.</translation>
    </message>
    <message>
        <source>Not enough wall planes captured.</source>
        <translation>Pas assez de plans de mur capturés.</translation>
    </message>
    <message>
        <source>Lost tracking too often.</source>
        <translation>Suivi perdu trop souvent.</translation>
    </message>
    <message>
        <source>Some areas were too close during scan.</source>
        <translation>Certaines zones étaient trop proches pendant le scan.</translation>
    </message>
    <message>
        <source>Scene is optimized.</source>
        <translation>La scène est optimisée.</translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation>Titre ici.</translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation>Texte d&apos;aide ici.</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>Ne plus afficher</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Masquer</translation>
    </message>
</context>
<context>
    <name>KFrameMagnifier</name>
    <message>
        <source>Missing Value</source>
        <translation>Valeur manquante</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>Langue&#xa0;:</translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation>Anglais</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation>Mandarin</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonais</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Espagnol</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Français</translation>
    </message>
</context>
<context>
    <name>LaserScannerUploadDialog</name>
    <message>
        <source>Connecting to Server...</source>
        <translation>Connexion au serveur...</translation>
    </message>
    <message>
        <source>A scan of this name is already in the device&apos;s project. Replace it?</source>
        <translation>Un scan de ce nom existe déjà dans le projet de l&apos;appareil. Le remplacer&#xa0;?</translation>
    </message>
    <message>
        <source>Uploading: %1 %</source>
        <translation>Envoi&#xa0;: %1 %</translation>
    </message>
    <message>
        <source>The scan was sent to the laser scanner.</source>
        <translation>Le scan a été envoyé au scanner laser.</translation>
    </message>
    <message>
        <source>Send to laser scanner</source>
        <translation>Envoyer au scanner laser</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Adresse de l&apos;appareil</translation>
    </message>
    <message>
        <source>Device port / FTP port</source>
        <translation>Port de l&apos;appareil / port FTP</translation>
    </message>
    <message>
        <source>User name / password</source>
        <translation>Nom d&apos;utilisateur / mot de passe</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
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
        <translation>%1™ utilise les composants tiers suivants. Suivez les liens pour consulter les informations de licence détaillées&#xa0;:</translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation>Sous licence %1</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>Informations complémentaires</translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation>Licences open source</translation>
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
        <translation>Vous pouvez maintenant commencer le scan.</translation>
    </message>
    <message>
        <source>Please set a valid number of staircase landings.</source>
        <translation>Veuillez indiquer un nombre valide de paliers d&apos;escalier.</translation>
    </message>
    <message>
        <source>Tracking Lost. Return to a previous position with distinctive geometry.</source>
        <translation>Suivi perdu. Revenez à une position précédente avec une géométrie distinctive.</translation>
    </message>
    <message>
        <source>Move view to align frames.</source>
        <translation>Déplacez la vue pour aligner les images.</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>Réussi&#xa0;!</translation>
    </message>
    <message>
        <source>Move back</source>
        <translation>Reculez</translation>
    </message>
    <message>
        <source>Move closer</source>
        <translation>Approchez-vous</translation>
    </message>
    <message>
        <source>Can&apos;t start here</source>
        <translation>Impossible de commencer ici</translation>
    </message>
    <message>
        <source>WARNING: Not seeing enough depth!</source>
        <translation>AVERTISSEMENT&#xa0;: profondeur insuffisante&#xa0;!</translation>
    </message>
    <message>
        <source>Mapping finished.</source>
        <translation>Acquisition terminée.</translation>
    </message>
    <message>
        <source>Running out of space. Finish soon.</source>
        <translation>Espace presque épuisé. Terminez bientôt.</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Plan sélectionné</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Échec de la sélection du plan</translation>
    </message>
    <message>
        <source>Color Rolling-Shutter Correction INACTIVE!</source>
        <translation>Correction du rolling shutter couleur INACTIVE&#xa0;!</translation>
    </message>
    <message>
        <source>NO HARDWARE TIMESTAMPS!</source>
        <translation>PAS D&apos;HORODATAGE MATÉRIEL&#xa0;!</translation>
    </message>
    <message>
        <source>WARNING: Tracking Checks Suspended!</source>
        <translation>AVERTISSEMENT&#xa0;: contrôles du suivi suspendus&#xa0;!</translation>
    </message>
    <message>
        <source>Distinctive Geometry Threshold</source>
        <translation>Seuil de géométrie distinctive</translation>
    </message>
    <message>
        <source>Or Pick Re-localization Area...</source>
        <translation>Ou choisir une zone de relocalisation...</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Camera not connected to driver.</source>
        <translation>Caméra non connectée au pilote.</translation>
    </message>
    <message>
        <source>Connecting to driver...</source>
        <translation>Connexion au pilote...</translation>
    </message>
    <message>
        <source>Configuring camera streams...</source>
        <translation>Configuration des flux de la caméra...</translation>
    </message>
    <message>
        <source>Obtaining camera info...</source>
        <translation>Obtention des informations de la caméra...</translation>
    </message>
    <message>
        <source>Setting up calibration...</source>
        <translation>Configuration du calibrage...</translation>
    </message>
    <message>
        <source>Configuring backend...</source>
        <translation>Configuration du moteur...</translation>
    </message>
    <message>
        <source>Waiting for camera to start streaming...</source>
        <translation>En attente du flux de la caméra...</translation>
    </message>
    <message>
        <source>Camera is streaming frames.</source>
        <translation>La caméra transmet des images.</translation>
    </message>
    <message>
        <source>Cannot connect
to camera</source>
        <translation>Connexion à la
caméra impossible</translation>
    </message>
</context>
<context>
    <name>MainData</name>
    <message>
        <source>Success</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Uploading has been completed.</source>
        <translation>Le téléversement est terminé.</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>Erreur réseau</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Veuillez vérifier votre connexion Internet.</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation>%1 a été invité à ouvrir
%2
Veuillez l&apos;ouvrir depuis la galerie une fois le travail en cours terminé.</translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation>Impossible d&apos;ouvrir le scan pour l&apos;instant</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation>Impossible d&apos;ouvrir le navigateur web</translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation>Aucun navigateur web n&apos;a pu être lancé. Veuillez ouvrir vous-même cette adresse&#xa0;:</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Copier l&apos;adresse</translation>
    </message>
</context>
<context>
    <name>ManageTargetsDialog</name>
    <message>
        <source>Manage Targets And Reference Distances</source>
        <translation>Gérer les cibles et les distances de référence</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Please load or add control points, scale targets or reference distances.</source>
        <translation>Veuillez charger ou ajouter des points de contrôle, des cibles d&apos;échelle ou des distances de référence.</translation>
    </message>
    <message>
        <source>Load/Save...</source>
        <translation>Charger/Enregistrer...</translation>
    </message>
    <message>
        <source>Load/Save Survey
 Control Points File</source>
        <translation>Charger/Enregistrer le fichier
 de points de contrôle</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>Charger...</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Enregistrer...</translation>
    </message>
    <message>
        <source>Clear...</source>
        <translation>Effacer...</translation>
    </message>
    <message>
        <source>Survey Control Points and Scale Targets</source>
        <translation>Points de contrôle et cibles d&apos;échelle</translation>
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
        <translation>Levé</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Reference Distances:</source>
        <translation>Distances de référence&#xa0;:</translation>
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
        <translation>Distance</translation>
    </message>
    <message>
        <source>Display Units &amp; Coordinate System:</source>
        <translation>Unités d&apos;affichage et système de coordonnées&#xa0;:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (par défaut)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (géodésique)</translation>
    </message>
</context>
<context>
    <name>NotImplemented</name>
    <message>
        <source>This sensor is not supported by %1 yet.</source>
        <translation>Ce capteur n&apos;est pas encore pris en charge par %1.</translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation>Paramètres
CPU/GPU</translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation>Les options suivantes peuvent accélérer le scan en réduisant la charge du processeur, surtout sur du matériel peu puissant.</translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation>Ignorer l&apos;étape de prédiction de pose (6 DDL)</translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation>Détection des AprilTags en basse résolution</translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation>Précalculer les données auxiliaires
dans le thread d&apos;acquisition</translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation>Résolution RVB&#xa0;: </translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation>Pour une vitesse optimale, choisissez une basse résolution dans les paramètres du capteur.</translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation>Utiliser la caméra RVB du capteur 3D
pour les photos haute résolution</translation>
    </message>
</context>
<context>
    <name>PlaneClusterView</name>
    <message>
        <source>Landings: %1 / %2</source>
        <translation>Paliers&#xa0;: %1 / %2</translation>
    </message>
</context>
<context>
    <name>PopupChooseAnnotationClass</name>
    <message>
        <source>Point</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>Plane</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>Cylinder</source>
        <translation>Cylindre</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Masquer</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Plus</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Loading...</source>
        <translation>Chargement...</translation>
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
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>Profondeur</translation>
    </message>
    <message>
        <source>Config / FW</source>
        <translation>Config. / FW</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Calibrage</translation>
    </message>
</context>
<context>
    <name>RealSenseD435i_IMU</name>
    <message>
        <source>No settings are available for this sensor.</source>
        <translation>Aucun paramètre n&apos;est disponible pour ce capteur.</translation>
    </message>
</context>
<context>
    <name>RecentFilesDialog</name>
    <message>
        <source>Recently Opened Files</source>
        <translation>Fichiers ouverts récemment</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>Le fichier ou dossier sélectionné n&apos;existe pas.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Not a valid path</source>
        <translation>Chemin non valide</translation>
    </message>
</context>
<context>
    <name>ScaleBarStatusQML</name>
    <message>
        <source>Not Accepted</source>
        <translation>Non accepté</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>Accepté</translation>
    </message>
    <message>
        <source>Set By User</source>
        <translation>Défini par l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Not detected</source>
        <translation>Non détecté</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>Incomplet</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Non valide</translation>
    </message>
</context>
<context>
    <name>ScanInfoBoxes</name>
    <message>
        <source>WARNING:
Orbex was not able to pick the recommended camera resolution</source>
        <translation>AVERTISSEMENT&#xa0;:
Orbex n&apos;a pas pu choisir la résolution de caméra recommandée</translation>
    </message>
    <message>
        <source> for the color and depth channels.
</source>
        <translation> pour les canaux couleur et profondeur.
</translation>
    </message>
    <message>
        <source> for the color channel.
</source>
        <translation> pour le canal couleur.
</translation>
    </message>
    <message>
        <source> for the depth channel.
</source>
        <translation> pour le canal profondeur.
</translation>
    </message>
    <message>
        <source>Please check the selected camera resolutions in the camera settings.</source>
        <translation>Veuillez vérifier les résolutions de caméra choisies dans les paramètres de la caméra.</translation>
    </message>
    <message>
        <source>As a result the precision and accuracy of your scene may be impaired.
For more information visit the Halvane Knowledge Base on the web.</source>
        <translation>La précision et l&apos;exactitude de votre scène peuvent donc être réduites.
Pour plus d&apos;informations, consultez la base de connaissances Halvane sur le web.</translation>
    </message>
    <message>
        <source>ATTENTION:
Frame rate irregularities were detected.
Orbex may not operate optimally.
Go to Advanced Settings --&gt; Performance Settings
for options to increase mapping speed</source>
        <translation>ATTENTION&#xa0;:
Des irrégularités de fréquence d&apos;images ont été détectées.
Orbex risque de ne pas fonctionner de manière optimale.
Allez dans Paramètres avancés --&gt; Paramètres de performance
pour des options qui accélèrent l&apos;acquisition</translation>
    </message>
    <message>
        <source>ATTENTION:
You are capturing a data set that may contain large loops, but it appears you are not using AprilTags.

As a result your scene may not properly optimize and contain inaccurate data.</source>
        <translation>ATTENTION&#xa0;:
Vous capturez un jeu de données qui peut contenir de grandes boucles, mais vous ne semblez pas utiliser d&apos;AprilTags.

Votre scène risque donc de ne pas s&apos;optimiser correctement et de contenir des données inexactes.</translation>
    </message>
</context>
<context>
    <name>ScanLayout2DCameraOverlay</name>
    <message>
        <source>Photo Cam: </source>
        <translation>Appareil photo&#xa0;: </translation>
    </message>
    <message>
        <source>Release to Annotate</source>
        <translation>Relâchez pour annoter</translation>
    </message>
    <message>
        <source>Keep holding while focusing...</source>
        <translation>Maintenez pendant la mise au point...</translation>
    </message>
    <message>
        <source>Hold still...</source>
        <translation>Ne bougez plus...</translation>
    </message>
    <message>
        <source>Release to Capture Photo</source>
        <translation>Relâchez pour prendre la photo</translation>
    </message>
</context>
<context>
    <name>ScanLayoutPhotoButtons</name>
    <message>
        <source>Photo Capture Successful</source>
        <translation>Photo prise</translation>
    </message>
    <message>
        <source>Photo Capture Has Failed</source>
        <translation>Échec de la prise de photo</translation>
    </message>
    <message>
        <source>Annotation Successful</source>
        <translation>Annotation réussie</translation>
    </message>
    <message>
        <source> Use camera button to add a picture to it (optional).</source>
        <translation> Utilisez le bouton de l&apos;appareil photo pour y ajouter une image (facultatif).</translation>
    </message>
    <message>
        <source>Annotation Pick Failed</source>
        <translation>Échec de la sélection de l&apos;annotation</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Plan sélectionné</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Échec de la sélection du plan</translation>
    </message>
    <message>
        <source>Successfully attached image to annotation.</source>
        <translation>Image jointe à l&apos;annotation.</translation>
    </message>
    <message>
        <source>Annotation Attachment Failed</source>
        <translation>Échec de la pièce jointe à l&apos;annotation</translation>
    </message>
</context>
<context>
    <name>SceneAnnotationModel</name>
    <message>
        <source>PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.</source>
        <translation>Les images PNG, JPEG et BMP d&apos;au plus %1 × %1 pixels sont acceptées.</translation>
    </message>
    <message>
        <source>The photo is %1 × %2 pixels, too large to keep with the scan.</source>
        <translation>La photo fait %1 × %2 pixels, elle est trop grande pour être conservée avec le scan.</translation>
    </message>
    <message>
        <source>The file is no picture the program can read, or it is damaged.</source>
        <translation>Le fichier n&apos;est pas une image que le programme peut lire, ou il est endommagé.</translation>
    </message>
    <message>
        <source>The photo could not be opened: %1</source>
        <translation>La photo n&apos;a pas pu être ouverte : %1</translation>
    </message>
    <message>
        <source>The photo could not be opened.</source>
        <translation>La photo n&apos;a pas pu être ouverte.</translation>
    </message>
</context>
<context>
    <name>SceneMeasurementModel</name>
    <message>
        <source>Measuring...</source>
        <translation>Mesure en cours...</translation>
    </message>
    <message>
        <source>Measurement %1</source>
        <translation>Mesure %1</translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation>Taille de la scène</translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation>Limite de taille de la scène&#xa0;:
</translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation>Jusqu&apos;à %1 M de points</translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation>Auto (jusqu&apos;à %1 M de points)</translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation>Remplacer la limite de taille de la scène</translation>
    </message>
    <message>
        <source> m Points</source>
        <translation> M de points</translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation>Remplacement des limites de taille de la scène</translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation>OK, compris</translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation>Le système a déterminé automatiquement une limite sûre pour la taille de la scène.

Vous pouvez remplacer cette limite, mais vous risquez alors des plantages de l&apos;application pendant le scan ou l&apos;optimisation de scènes trop grandes, car le système peut manquer de mémoire vive. L&apos;utilisation de cette fonction est donc à vos risques et périls.

Sachez aussi que les scans de grandes scènes peuvent présenter une forte dérive géométrique que l&apos;optimisation globale ne pourra peut-être pas corriger.
Il est donc vivement recommandé de fermer les boucles et d&apos;utiliser des AprilTags pour faciliter la fermeture de boucle&#xa0;!</translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation>Auto (limite pas encore déterminée)</translation>
    </message>
</context>
<context>
    <name>SceneUploaderImpl</name>
    <message>
        <source>Host address not set!</source>
        <translation>Adresse de l&apos;hôte non définie&#xa0;!</translation>
    </message>
    <message>
        <source>Port not set!</source>
        <translation>Port non défini&#xa0;!</translation>
    </message>
    <message>
        <source>Username not set!</source>
        <translation>Nom d&apos;utilisateur non défini&#xa0;!</translation>
    </message>
    <message>
        <source>File path not set!</source>
        <translation>Chemin du fichier non défini&#xa0;!</translation>
    </message>
    <message>
        <source>User name or password holds a line break or a double quote!</source>
        <translation>Le nom d&apos;utilisateur ou le mot de passe contient un saut de ligne ou un guillemet double&#xa0;!</translation>
    </message>
    <message>
        <source>File name holds a line break or a double quote!</source>
        <translation>Le nom du fichier contient un saut de ligne ou un guillemet double&#xa0;!</translation>
    </message>
    <message>
        <source>Project name not set!</source>
        <translation>Nom du projet non défini&#xa0;!</translation>
    </message>
    <message>
        <source>Project path not set!</source>
        <translation>Chemin du projet non défini&#xa0;!</translation>
    </message>
    <message>
        <source>Project UUID not set!</source>
        <translation>UUID du projet non défini&#xa0;!</translation>
    </message>
    <message>
        <source>Project name or path holds a line break or a double quote!</source>
        <translation>Le nom ou le chemin du projet contient un saut de ligne ou un guillemet double&#xa0;!</translation>
    </message>
    <message>
        <source>Project UUID holds characters other than letters, digits, braces and hyphens!</source>
        <translation>L&apos;UUID du projet contient d&apos;autres caractères que des lettres, des chiffres, des accolades et des traits d&apos;union&#xa0;!</translation>
    </message>
    <message>
        <source>Device not connected to network!</source>
        <translation>Appareil non connecté au réseau&#xa0;!</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to socket within timeout!</source>
        <translation>Impossible d&apos;écrire sur le socket dans le délai imparti&#xa0;!</translation>
    </message>
    <message>
        <source>Server failed to respond within timeout!</source>
        <translation>Le serveur n&apos;a pas répondu dans le délai imparti&#xa0;!</translation>
    </message>
    <message>
        <source>Connecting to Server...</source>
        <translation>Connexion au serveur...</translation>
    </message>
    <message>
        <source>Failed to parse server response!</source>
        <translation>Impossible d&apos;analyser la réponse du serveur&#xa0;!</translation>
    </message>
    <message>
        <source>Connected. Loading...</source>
        <translation>Connecté. Chargement...</translation>
    </message>
    <message>
        <source>URL not valid!</source>
        <translation>URL non valide&#xa0;!</translation>
    </message>
    <message>
        <source>Failed to open file: </source>
        <translation>Impossible d&apos;ouvrir le fichier&#xa0;: </translation>
    </message>
    <message>
        <source>Uploading Scene to Z+F Device</source>
        <translation>Envoi de la scène vers l&apos;appareil Z+F</translation>
    </message>
</context>
<context>
    <name>SensorSettingsDialog_v2</name>
    <message>
        <source>Sensor Settings</source>
        <translation>Paramètres du capteur</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Pick Device as Primary</source>
        <translation>Choisir l&apos;appareil comme principal</translation>
    </message>
    <message>
        <source>Re-scan Ports</source>
        <translation>Réanalyser les ports</translation>
    </message>
    <message>
        <source>Scan Calib. Folder</source>
        <translation>Parcourir le dossier de calibrage</translation>
    </message>
    <message>
        <source>Updated sensors: </source>
        <translation>Capteurs mis à jour&#xa0;: </translation>
    </message>
    <message>
        <source>Import old settings</source>
        <translation>Importer les anciens paramètres</translation>
    </message>
    <message>
        <source>No sensors connected.</source>
        <translation>Aucun capteur connecté.</translation>
    </message>
    <message>
        <source>Using sensor for high-res photos</source>
        <translation>Capteur utilisé pour les photos haute résolution</translation>
    </message>
    <message>
        <source>Tap to use sensor for high-res photos</source>
        <translation>Touchez pour utiliser le capteur pour les photos haute résolution</translation>
    </message>
    <message>
        <source>Import Result</source>
        <translation>Résultat de l&apos;import</translation>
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
        <translation>Virgules</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>Espaces</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>Tabulations</translation>
    </message>
    <message>
        <source>Semicolons</source>
        <translation>Points-virgules</translation>
    </message>
    <message>
        <source>Colons</source>
        <translation>Deux-points</translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation>Capteurs / Caméras</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>chargement...</translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation>Photos et annotations</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Paramètres avancés</translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation>Unités / Plus</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Commentaires</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>Changer de langue&#xa0;?</translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation>Veuillez redémarrer Orbex pour que le changement de langue prenne effet.</translation>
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
        <translation>Modifier les champs de la classe d&apos;annotation </translation>
    </message>
    <message>
        <source>Annotation Class Settings</source>
        <translation>Paramètres des classes d&apos;annotation</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Please fill out all the required fields.</source>
        <translation>Veuillez remplir tous les champs obligatoires.</translation>
    </message>
    <message>
        <source>The annotation class file &quot;%1&quot; could not be read. Replace it with these classes? The old file is kept as &quot;%1.bak&quot;.</source>
        <translation>Le fichier de classes d&apos;annotation «&#xa0;%1&#xa0;» n&apos;a pas pu être lu. Le remplacer par ces classes&#xa0;? L&apos;ancien fichier est conservé sous «&#xa0;%1.bak&#xa0;».</translation>
    </message>
    <message>
        <source>The annotation classes could not be saved to &quot;%1&quot;.</source>
        <translation>Les classes d&apos;annotation n&apos;ont pas pu être enregistrées dans «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>The annotation classes could not be read again from &quot;%1&quot;.</source>
        <translation>Les classes d&apos;annotation n&apos;ont pas pu être relues depuis «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>Replace the class file?</source>
        <translation>Remplacer le fichier de classes&#xa0;?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Remplacer</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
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
        <translation>Vous avez atteint le nombre maximal de classes.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N°</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>Nom de la classe</translation>
    </message>
    <message>
        <source>(built-in)</source>
        <translation>(intégrée)</translation>
    </message>
</context>
<context>
    <name>SharePane</name>
    <message>
        <source>1 Scan</source>
        <translation>1 scan</translation>
    </message>
    <message>
        <source>%1 Scans</source>
        <translation>%1 scans</translation>
    </message>
    <message>
        <source>%1 Screenshot</source>
        <translation>%1 capture d&apos;écran</translation>
    </message>
    <message>
        <source>%1 Screenshots</source>
        <translation>%1 captures d&apos;écran</translation>
    </message>
    <message>
        <source>E-mail draft</source>
        <translation>Brouillon d&apos;e-mail</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was handed to your mail program.</source>
        <translation>Le brouillon d&apos;e-mail avec les fichiers joints a été transmis à votre logiciel de messagerie.</translation>
    </message>
    <message>
        <source>If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:</source>
        <translation>Si aucun logiciel de messagerie ne s&apos;est ouvert, aucun n&apos;est configuré pour les brouillons d&apos;e-mail (fichiers .eml). Le brouillon est conservé ici&#xa0;:</translation>
    </message>
    <message>
        <source>The e-mail draft could not be written; the log names the file that failed.</source>
        <translation>Le brouillon d&apos;e-mail n&apos;a pas pu être écrit&#xa0;; le journal indique le fichier en cause.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Partager</translation>
    </message>
    <message>
        <source>via e-mail</source>
        <translation>par e-mail</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was written but could not be opened. The draft is kept here:</source>
        <translation>Le brouillon d&apos;e-mail avec les fichiers joints a été écrit, mais n&apos;a pas pu être ouvert. Le brouillon est conservé ici&#xa0;:</translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation>Applications
spéciales</translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation>Aucune / Standard</translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation>Escaliers</translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation>Piles de grumes</translation>
    </message>
</context>
<context>
    <name>TabletCamSettingsDialog</name>
    <message>
        <source>Not Set</source>
        <translation>Non défini</translation>
    </message>
    <message>
        <source>Camera Settings</source>
        <translation>Paramètres de l&apos;appareil photo</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>White Balance:</source>
        <translation>Balance des blancs&#xa0;:</translation>
    </message>
    <message>
        <source>Setting not supported.</source>
        <translation>Paramètre non pris en charge.</translation>
    </message>
    <message>
        <source>Capture Resolution:</source>
        <translation>Résolution de capture&#xa0;:</translation>
    </message>
    <message>
        <source>Camera Preview:</source>
        <translation>Aperçu de l&apos;appareil photo&#xa0;:</translation>
    </message>
</context>
<context>
    <name>TabletCamera</name>
    <message>
        <source>Capture Resolution:</source>
        <translation>Résolution de capture&#xa0;:</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Non défini</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Modifier...</translation>
    </message>
</context>
<context>
    <name>TargetFitReport</name>
    <message>
        <source># of Control Targets associated to detected points </source>
        <translation>Nombre de cibles de contrôle associées à des points détectés </translation>
    </message>
    <message>
        <source># of associated Control Targets to be used in Global Opt. </source>
        <translation>Nombre de cibles de contrôle associées utilisées dans l&apos;optim. globale </translation>
    </message>
    <message>
        <source>Report invalid!
Control target fit failed or wasn&apos;t executed!</source>
        <translation>Rapport non valide&#xa0;!
L&apos;ajustement des cibles de contrôle a échoué ou n&apos;a pas été exécuté&#xa0;!</translation>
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
        <translation>damier</translation>
    </message>
    <message>
        <source>The %1 target detection could not detect enough targets.</source>
        <translation>La détection des cibles %1 n&apos;a pas trouvé assez de cibles.</translation>
    </message>
    <message>
        <source>2 unique targets in different frames are required for targeting.</source>
        <translation>Le ciblage nécessite 2 cibles uniques dans des images différentes.</translation>
    </message>
    <message>
        <source>Number of frames with detected %1 targets: </source>
        <translation>Nombre d&apos;images avec des cibles %1 détectées&#xa0;: </translation>
    </message>
    <message>
        <source>Number of %1 targets overall: </source>
        <translation>Nombre total de cibles %1&#xa0;: </translation>
    </message>
    <message>
        <source>You can add custom (non-checkerboard) targets.</source>
        <translation>Vous pouvez ajouter des cibles personnalisées (autres que des damiers).</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Failed to add control target. Make sure the target name/ID is unique!</source>
        <translation>Impossible d&apos;ajouter la cible de contrôle. Vérifiez que le nom/l&apos;ID de la cible est unique&#xa0;!</translation>
    </message>
    <message>
        <source>Failed to add or change normative distance between un-surveyed targets!</source>
        <translation>Impossible d&apos;ajouter ou de modifier la distance normative entre cibles non levées&#xa0;!</translation>
    </message>
    <message>
        <source>Failed set AprilTag as control target. </source>
        <translation>Impossible de définir l&apos;AprilTag comme cible de contrôle. </translation>
    </message>
    <message>
        <source>Make sure you have a control target with the ID:</source>
        <translation>Vérifiez qu&apos;il existe une cible de contrôle avec l&apos;ID&#xa0;:</translation>
    </message>
    <message>
        <source>Please select a control file to open</source>
        <translation>Veuillez choisir un fichier de contrôle à ouvrir</translation>
    </message>
    <message>
        <source>Save control file as..</source>
        <translation>Enregistrer le fichier de contrôle sous...</translation>
    </message>
    <message>
        <source>No Control Targets Loaded!</source>
        <translation>Aucune cible de contrôle chargée&#xa0;!</translation>
    </message>
    <message>
        <source>No control targets were loaded. The file may have a wrong format or be corrupted in another way.</source>
        <translation>Aucune cible de contrôle n&apos;a été chargée. Le fichier a peut-être un format incorrect ou est endommagé d&apos;une autre manière.</translation>
    </message>
    <message>
        <source>File </source>
        <translation>Le fichier </translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> existe déjà.</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Assistant de ciblage</translation>
    </message>
    <message>
        <source>Please choose the type of target to use.</source>
        <translation>Veuillez choisir le type de cible à utiliser.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Use AprilTag targets</source>
        <translation>Utiliser des cibles AprilTag</translation>
    </message>
    <message>
        <source>Use Checkerboard targets or other custom targets</source>
        <translation>Utiliser des cibles damier ou d&apos;autres cibles personnalisées</translation>
    </message>
    <message>
        <source>Could not detect enough targets</source>
        <translation>Impossible de détecter assez de cibles</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add custom targets</source>
        <translation>Ajouter des cibles personnalisées</translation>
    </message>
    <message>
        <source>Targeting Wizard - Warning</source>
        <translation>Assistant de ciblage – Avertissement</translation>
    </message>
    <message>
        <source>It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?</source>
        <translation>Il semble qu&apos;il existe déjà un résultat de ciblage valide. Continuer réinitialisera les résultats précédents. Continuer quand même&#xa0;?</translation>
    </message>
    <message>
        <source>Continue Anyway</source>
        <translation>Continuer quand même</translation>
    </message>
    <message>
        <source>Remove All Targets</source>
        <translation>Supprimer toutes les cibles</translation>
    </message>
    <message>
        <source>Warning:
This will remove all control targets, target associations and any reference distances.
Continue?</source>
        <translation>Avertissement&#xa0;:
Cela supprimera toutes les cibles de contrôle, les associations de cibles et les distances de référence.
Continuer&#xa0;?</translation>
    </message>
    <message>
        <source>Survey Control File Options</source>
        <translation>Options du fichier de points de contrôle</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to import:</source>
        <translation>Veuillez choisir l&apos;unité et le type de système de coordonnées du fichier à importer&#xa0;:</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to export:</source>
        <translation>Veuillez choisir l&apos;unité et le type de système de coordonnées du fichier à exporter&#xa0;:</translation>
    </message>
    <message>
        <source>X Y Z (default/right handed)</source>
        <translation>X Y Z (par défaut/direct)</translation>
    </message>
    <message>
        <source>N E Z (geodetic/left handed)</source>
        <translation>N E Z (géodésique/indirect)</translation>
    </message>
    <message>
        <source>Overwrite Control Target File?</source>
        <translation>Écraser le fichier de cibles de contrôle&#xa0;?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Please choose if you want to associate surveyed targets or use only distances.</source>
        <translation>Veuillez choisir d&apos;associer des cibles levées ou d&apos;utiliser uniquement des distances.</translation>
    </message>
    <message>
        <source>Surveyed targets only</source>
        <translation>Cibles levées uniquement</translation>
    </message>
    <message>
        <source>Distances only</source>
        <translation>Distances uniquement</translation>
    </message>
    <message>
        <source>Targeting finished. </source>
        <translation>Ciblage terminé. </translation>
    </message>
    <message>
        <source>You can now use the distances in the optimization. </source>
        <translation>Vous pouvez maintenant utiliser les distances dans l&apos;optimisation. </translation>
    </message>
    <message>
        <source>The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.</source>
        <translation>Le système de coordonnées des cibles de contrôle est maintenant disponible comme transformation d&apos;export ou comme système de coordonnées d&apos;affichage des mesures et annotations.</translation>
    </message>
    <message>
        <source>You can now use targeting in the optimization.</source>
        <translation>Vous pouvez maintenant utiliser le ciblage dans l&apos;optimisation.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Close and Optimize</source>
        <translation>Fermer et optimiser</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Supprimer les données de ciblage</translation>
    </message>
    <message>
        <source>Warning:
This will remove all of the results of the target fit, the control targets and any associations.
Continue?</source>
        <translation>Avertissement&#xa0;:
Cela supprimera tous les résultats de l&apos;ajustement des cibles, les cibles de contrôle et toutes les associations.
Continuer&#xa0;?</translation>
    </message>
</context>
<context>
    <name>TargetsEditBar</name>
    <message>
        <source>You have %1 surveyed targets assigned</source>
        <translation>Vous avez %1 cibles levées attribuées</translation>
    </message>
    <message>
        <source>Still %1 to go.</source>
        <translation>Encore %1 à faire.</translation>
    </message>
    <message>
        <source>You have %1 distances assigned.</source>
        <translation>Vous avez %1 distances attribuées.</translation>
    </message>
    <message>
        <source>Still %1 to go</source>
        <translation>Encore %1 à faire</translation>
    </message>
    <message>
        <source>Propagate Assignment</source>
        <translation>Propager l&apos;attribution</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Supprimer les données de ciblage</translation>
    </message>
</context>
<context>
    <name>TargetsInstructionDialog</name>
    <message>
        <source>View / Change Associations</source>
        <translation>Voir / modifier les associations</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Assistant de ciblage</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Restart Wizard</source>
        <translation>Relancer l&apos;assistant</translation>
    </message>
    <message>
        <source>All control targets were associated to detected points.</source>
        <translation>Toutes les cibles de contrôle ont été associées à des points détectés.</translation>
    </message>
    <message>
        <source>Control targets were associated to detected points.</source>
        <translation>Des cibles de contrôle ont été associées à des points détectés.</translation>
    </message>
    <message>
        <source>You need at least 3 associated targets to use targeting.</source>
        <translation>Il faut au moins 3 cibles associées pour utiliser le ciblage.</translation>
    </message>
    <message>
        <source>Please associate more targets.</source>
        <translation>Veuillez associer davantage de cibles.</translation>
    </message>
    <message>
        <source>Failed to fit targets.</source>
        <translation>Échec de l&apos;ajustement des cibles.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated.</source>
        <translation>L&apos;ajustement des cibles n&apos;a pas pu être calculé.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates and target associations.</source>
        <translation>Veuillez vérifier les coordonnées des points de contrôle et les associations de cibles.</translation>
    </message>
    <message>
        <source>The control targets were fitted to the detected April Tags but the fit error was high.</source>
        <translation>Les cibles de contrôle ont été ajustées aux AprilTags détectés, mais l&apos;erreur d&apos;ajustement est élevée.</translation>
    </message>
    <message>
        <source>Please double-check the units setting for the control file as well as its coordinate handedness.</source>
        <translation>Veuillez vérifier l&apos;unité du fichier de contrôle ainsi que l&apos;orientation (directe/indirecte) de ses coordonnées.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit but may not be satisfied with the results.</source>
        <translation>Vous pouvez aussi continuer avec cet ajustement des cibles, mais le résultat risque de ne pas vous satisfaire.</translation>
    </message>
    <message>
        <source>The mean error of the target fit is </source>
        <translation>L&apos;erreur moyenne de l&apos;ajustement des cibles est de </translation>
    </message>
    <message>
        <source> which is higher than the threshold of </source>
        <translation> et dépasse le seuil de </translation>
    </message>
    <message>
        <source>Please check that there are no wrong target associations.</source>
        <translation>Veuillez vérifier qu&apos;il n&apos;y a pas d&apos;associations de cibles erronées.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit.</source>
        <translation>Vous pouvez aussi continuer avec cet ajustement des cibles.</translation>
    </message>
    <message>
        <source>Target fit successful.</source>
        <translation>Ajustement des cibles réussi.</translation>
    </message>
    <message>
        <source>Click </source>
        <translation>Cliquez sur </translation>
    </message>
    <message>
        <source> to see the key frames; open one and </source>
        <translation> pour voir les images clés&#xa0;; ouvrez-en une et </translation>
    </message>
    <message>
        <source>Please associate the distances.</source>
        <translation>Veuillez associer les distances.</translation>
    </message>
    <message>
        <source>You need to associate both targets that form a distance to associate the distance.</source>
        <translation>Pour associer une distance, vous devez associer les deux cibles qui la forment.</translation>
    </message>
    <message>
        <source>Follow the instructions at the bottom of the screen.</source>
        <translation>Suivez les instructions en bas de l&apos;écran.</translation>
    </message>
    <message>
        <source>click each of the two targets of a distance and choose its control target there.</source>
        <translation>cliquez sur chacune des deux cibles d&apos;une distance et choisissez-y sa cible de contrôle.</translation>
    </message>
    <message>
        <source>You have not assigned any distances yet.</source>
        <translation>Vous n&apos;avez encore attribué aucune distance.</translation>
    </message>
    <message>
        <source>You have not assigned all distances yet.</source>
        <translation>Vous n&apos;avez pas encore attribué toutes les distances.</translation>
    </message>
    <message>
        <source> to assign the remaining distances.</source>
        <translation> pour attribuer les distances restantes.</translation>
    </message>
    <message>
        <source>You can also click </source>
        <translation>Vous pouvez aussi cliquer sur </translation>
    </message>
    <message>
        <source> to continue with the distances you have associated.</source>
        <translation> pour continuer avec les distances associées.</translation>
    </message>
    <message>
        <source>You have associated all distances. Please click </source>
        <translation>Vous avez associé toutes les distances. Veuillez cliquer sur </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation> pour continuer.</translation>
    </message>
    <message>
        <source>Please associate checkerboard targets with the correct survey control points.</source>
        <translation>Veuillez associer les cibles damier aux bons points de contrôle.</translation>
    </message>
    <message>
        <source>You can also add custom targets.</source>
        <translation>Vous pouvez aussi ajouter des cibles personnalisées.</translation>
    </message>
    <message>
        <source>You need at least 3 unique target associations.</source>
        <translation>Il faut au moins 3 associations de cibles uniques.</translation>
    </message>
    <message>
        <source>click a detected target and choose its survey control point there.</source>
        <translation>cliquez sur une cible détectée et choisissez-y son point de contrôle.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.</source>
        <translation>L&apos;ajustement des cibles n&apos;a pas pu être calculé&#xa0;: les cibles associées sont alignées, l&apos;ajustement ne peut donc pas déterminer la rotation du scan autour de cette ligne.</translation>
    </message>
    <message>
        <source>Please associate at least 3 different targets that do not lie on one line.</source>
        <translation>Veuillez associer au moins 3 cibles différentes qui ne sont pas alignées.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be checked: the scan has only one key frame.</source>
        <translation>L&apos;ajustement des cibles n&apos;a pas pu être vérifié : le scan n&apos;a qu&apos;une seule image clé.</translation>
    </message>
    <message>
        <source>Please use a scan with at least two key frames.</source>
        <translation>Veuillez utiliser un scan comportant au moins deux images clés.</translation>
    </message>
    <message>
        <source>The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.</source>
        <translation>Les cibles de contrôle ne correspondent pas au scan : elles se trouvent à %1 (RMS, au plus %2) de l&apos;endroit où le scan les voit, plus que les %3 (RMS, %4 chacune) que permettent les mesures des cibles. L&apos;ajustement n&apos;a pas été utilisé.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates, their units and handedness, and the target associations.</source>
        <translation>Veuillez vérifier les coordonnées des points de contrôle, leurs unités et leur orientation, ainsi que les associations des cibles.</translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation>Tenez le capteur à environ un mètre des surfaces à scanner.</translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation>Déplacez-vous lentement et gardez une partie de la zone scannée dans le champ.</translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation>Fermez la boucle&#xa0;: revenez à votre point de départ.</translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation>Changer de point de vue</translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation>Faites glisser avec un doigt ou le bouton gauche de la souris pour tourner la scène.</translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation>Pincez ou tournez la molette de la souris pour zoomer.</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>Mesurer</translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation>Touchez deux points de la scène pour mesurer la distance qui les sépare.</translation>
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
        <translation>millimètres</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation>centimètres</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>metres</source>
        <translation>mètres</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pouces</translation>
    </message>
    <message>
        <source>ft</source>
        <translation>ft</translation>
    </message>
    <message>
        <source>feet</source>
        <translation>pieds</translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation>pieds d&apos;arpentage US</translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation>Action 1</translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation>Action 2</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>View3DAnnotationsOverlay</name>
    <message>
        <source>Open Image</source>
        <translation>Ouvrir une image</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Fichiers image (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Save Annotations As...</source>
        <translation>Enregistrer les annotations sous...</translation>
    </message>
    <message>
        <source>Caption field is a minimum requirement for the completion.</source>
        <translation>Le champ légende est le minimum requis pour terminer.</translation>
    </message>
    <message>
        <source>Add/Detect</source>
        <translation>Ajouter/Détecter</translation>
    </message>
    <message>
        <source>Complete
Unfinished</source>
        <translation>Terminer les
inachevées</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Gérer</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Visibilité</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Détails</translation>
    </message>
    <message>
        <source>Press and hold on the scan to add an annotation there.</source>
        <translation>Maintenez appuyé sur le scan pour y ajouter une annotation.</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>Unfinished Annotations </source>
        <translation>Annotations inachevées </translation>
    </message>
    <message>
        <source>List All</source>
        <translation>Tout lister</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtrer</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Planes</source>
        <translation>Plans</translation>
    </message>
    <message>
        <source>Cylinders</source>
        <translation>Cylindres</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Toutes</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Pick an annotation class:</source>
        <translation>Choisissez une classe d&apos;annotation&#xa0;:</translation>
    </message>
    <message>
        <source>Point type: The image during capture will be discarded.</source>
        <translation>Type point&#xa0;: l&apos;image de la capture sera supprimée.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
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
        <translation>Aucun plan n&apos;a été trouvé à l&apos;endroit maintenu ; rien n&apos;a été modifié. Maintenez appuyé au milieu d&apos;une surface plane, loin de ses bords.</translation>
    </message>
</context>
<context>
    <name>View3DDCDOverlay</name>
    <message>
        <source>Rotation</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>Fondu</translation>
    </message>
    <message>
        <source>Deviation map</source>
        <translation>Carte des écarts</translation>
    </message>
    <message>
        <source>Color threshold</source>
        <translation>Seuil de couleur</translation>
    </message>
    <message>
        <source>Waiting for authentication</source>
        <translation>En attente d&apos;authentification</translation>
    </message>
    <message>
        <source>Waiting for authentication...</source>
        <translation>En attente d&apos;authentification...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Choose Model</source>
        <translation>Choisir le modèle</translation>
    </message>
    <message>
        <source>Choose project</source>
        <translation>Choisir le projet</translation>
    </message>
    <message>
        <source>Choose Alignment Method</source>
        <translation>Choisir la méthode d&apos;alignement</translation>
    </message>
    <message>
        <source>3 planes</source>
        <translation>3 plans</translation>
    </message>
    <message>
        <source>Flanged pipe</source>
        <translation>Tuyau à brides</translation>
    </message>
    <message>
        <source>2 cylinders</source>
        <translation>2 cylindres</translation>
    </message>
    <message>
        <source>Units required</source>
        <translation>Unités requises</translation>
    </message>
    <message>
        <source>Please select the right units for the file:</source>
        <translation>Veuillez choisir les bonnes unités pour le fichier&#xa0;:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Reset Design Compare data</source>
        <translation>Réinitialiser la comparaison avec la conception</translation>
    </message>
    <message>
        <source>Publishing to Assemble...</source>
        <translation>Publication vers Assemble...</translation>
    </message>
    <message>
        <source>Design file of the scan</source>
        <translation>Fichier de conception du scan</translation>
    </message>
    <message>
        <source>This scan names a design file on this computer that was not chosen here:
%1
Read it as the scan&apos;s design?</source>
        <translation>Ce scan désigne un fichier de conception sur cet ordinateur qui n&apos;a pas été choisi ici :
%1
Le lire comme conception du scan ?</translation>
    </message>
    <message>
        <source>Read it</source>
        <translation>Le lire</translation>
    </message>
    <message>
        <source>Do not read it</source>
        <translation>Ne pas le lire</translation>
    </message>
</context>
<context>
    <name>View3DDesignCompareEntry</name>
    <message>
        <source>Please select a design file to open</source>
        <translation>Veuillez choisir un fichier de conception à ouvrir</translation>
    </message>
    <message>
        <source>Design comparison</source>
        <translation>Comparaison avec la conception</translation>
    </message>
    <message>
        <source>Open local design file</source>
        <translation>Ouvrir un fichier de conception local</translation>
    </message>
    <message>
        <source>From Assemble</source>
        <translation>Depuis Assemble</translation>
    </message>
</context>
<context>
    <name>View3DDimensioningOverlay</name>
    <message>
        <source>Press and hold on the floor next to the object to pick the floor.</source>
        <translation>Maintenez appuyé sur le sol à côté de l&apos;objet pour choisir le sol.</translation>
    </message>
    <message>
        <source>No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Aucune boîte ne correspond à ce rectangle&#xa0;: trop peu de points d&apos;un objet s&apos;y trouvent. Tracez le rectangle autour de l&apos;objet entier, puis appuyez sur «&#xa0;Ajuster la boîte&#xa0;».</translation>
    </message>
    <message>
        <source>Draw a rectangle around the object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Tracez un rectangle autour de l&apos;objet, puis appuyez sur «&#xa0;Ajuster la boîte&#xa0;».</translation>
    </message>
    <message>
        <source>Fit Bounding Box</source>
        <translation>Ajuster la boîte</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Volume: %1</source>
        <translation>Volume&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>View3DFillVolumeOverlay</name>
    <message>
        <source>Press and hold on the floor next to the region to pick the floor.</source>
        <translation>Maintenez appuyé sur le sol à côté de la zone pour choisir le sol.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points; click the start point to close the outline.</source>
        <translation>Maintenez appuyé pour ajouter des points de contour&#xa0;; cliquez sur le point de départ pour fermer le contour.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points around the region.</source>
        <translation>Maintenez appuyé pour ajouter des points de contour autour de la zone.</translation>
    </message>
    <message>
        <source>Fill Volume: %1</source>
        <translation>Volume de remplissage&#xa0;: %1</translation>
    </message>
    <message>
        <source>Area: %1</source>
        <translation>Surface&#xa0;: %1</translation>
    </message>
    <message>
        <source>Plane height: %1</source>
        <translation>Hauteur du plan&#xa0;: %1</translation>
    </message>
    <message>
        <source>Edit Outline</source>
        <translation>Modifier le contour</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Tilt X: %1</source>
        <translation>Inclinaison X&#xa0;: %1</translation>
    </message>
    <message>
        <source>Tilt Y: %1</source>
        <translation>Inclinaison Y&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapMode</name>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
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
        <translation>Aucun serveur de tuiles cartographiques n&apos;est défini.</translation>
    </message>
    <message>
        <source>Name a server of z/x/y.png map tiles as &quot;tileHost&quot; in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.</source>
        <translation>Indiquez un serveur de tuiles cartographiques z/x/y.png comme &quot;tileHost&quot; dans la section [gnssMap] du fichier de paramètres (~/.config/Halvane/Orbex.conf), puis rouvrez la carte.</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Veuillez vérifier votre connexion Internet.</translation>
    </message>
    <message>
        <source>Trajectory</source>
        <translation>Trajectoire</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>No trajectory is available.</source>
        <translation>Aucune trajectoire disponible.</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Latitude&#xa0;: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Longitude&#xa0;: </translation>
    </message>
    <message>
        <source>Altitude: </source>
        <translation>Altitude&#xa0;: </translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Used satellites</source>
        <translation>Satellites utilisés</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>GNSS data position</source>
        <translation>Position des données GNSS</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Interrompre</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Déplacer</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>View3DHiResOverlay</name>
    <message>
        <source>Shot %1</source>
        <translation>Photo %1</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>Le scan n&apos;a aucune photo haute résolution.</translation>
    </message>
</context>
<context>
    <name>View3DImageExport</name>
    <message>
        <source>The images cannot be exported in this window.</source>
        <translation>Les images ne peuvent pas être exportées dans cette fenêtre.</translation>
    </message>
    <message>
        <source>The scan has no key frames.</source>
        <translation>Le scan n&apos;a aucune image clé.</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>Le scan n&apos;a aucune photo haute résolution.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be made.</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» ne peut pas être créé.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>One of the %1 files exists already in the folder &quot;%2&quot;.
Do you want to overwrite it?</source>
        <translation>L&apos;un des %1 fichiers existe déjà dans le dossier «&#xa0;%2&#xa0;».
Voulez-vous l&apos;écraser&#xa0;?</translation>
    </message>
    <message>
        <source>%1 of the %2 files exist already in the folder &quot;%3&quot;.
Do you want to overwrite them?</source>
        <translation>%1 des %2 fichiers existent déjà dans le dossier «&#xa0;%3&#xa0;».
Voulez-vous les écraser&#xa0;?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Keep Existing</source>
        <translation>Conserver l&apos;existant</translation>
    </message>
    <message>
        <source>The pose list cannot be saved to the folder &quot;%1&quot;.</source>
        <translation>La liste des poses ne peut pas être enregistrée dans le dossier «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>Exporting sensor frames...</source>
        <translation>Export des images capteur...</translation>
    </message>
    <message>
        <source>Exporting hi-res shots...</source>
        <translation>Export des photos haute résolution...</translation>
    </message>
    <message>
        <source>The image %1 cannot be saved to the folder &quot;%2&quot;.</source>
        <translation>L&apos;image %1 ne peut pas être enregistrée dans le dossier «&#xa0;%2&#xa0;».</translation>
    </message>
    <message>
        <source>The folder cannot be made here.</source>
        <translation>Le dossier ne peut pas être créé ici.</translation>
    </message>
    <message>
        <source>You may not write to this folder.</source>
        <translation>Vous n&apos;avez pas le droit d&apos;écrire dans ce dossier.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Le disque est plein.</translation>
    </message>
    <message>
        <source>The file could not be written; the log names the reason.</source>
        <translation>Le fichier n&apos;a pas pu être écrit ; le journal en indique la raison.</translation>
    </message>
</context>
<context>
    <name>View3DKFViewGroup</name>
    <message>
        <source>Picking measurement point at this location failed!</source>
        <translation>Impossible de choisir un point de mesure à cet endroit&#xa0;!</translation>
    </message>
    <message>
        <source>Picking annotation coordinate at this location failed!</source>
        <translation>Impossible de choisir une coordonnée d&apos;annotation à cet endroit&#xa0;!</translation>
    </message>
    <message>
        <source>Picking point at this location failed!</source>
        <translation>Impossible de choisir un point à cet endroit&#xa0;!</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place a measurement point.</source>
        <translation>Maintenez appuyé dans l&apos;image pour placer un point de mesure.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place the annotation.</source>
        <translation>Maintenez appuyé dans l&apos;image pour placer l&apos;annotation.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to add a target there.</source>
        <translation>Maintenez appuyé dans l&apos;image pour y ajouter une cible.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to pick the point.</source>
        <translation>Maintenez appuyé dans l&apos;image pour choisir le point.</translation>
    </message>
</context>
<context>
    <name>View3DMeasurementOverlay</name>
    <message>
        <source>Press and hold on the scan to place the start point.</source>
        <translation>Maintenez appuyé sur le scan pour placer le point de départ.</translation>
    </message>
    <message>
        <source>Press and hold on the scan to place the end point.</source>
        <translation>Maintenez appuyé sur le scan pour placer le point d&apos;arrivée.</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>Tout exporter</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Mesures</translation>
    </message>
    <message>
        <source>New Measurement</source>
        <translation>Nouvelle mesure</translation>
    </message>
    <message>
        <source>Annotation: %1</source>
        <translation>Annotation&#xa0;: %1</translation>
    </message>
    <message>
        <source>Photo: %1</source>
        <translation>Photo&#xa0;: %1</translation>
    </message>
    <message>
        <source>Plane: %1</source>
        <translation>Plan&#xa0;: %1</translation>
    </message>
    <message>
        <source>Cylinder: %1</source>
        <translation>Cylindre&#xa0;: %1</translation>
    </message>
    <message>
        <source>Control Target</source>
        <translation>Cible de contrôle</translation>
    </message>
    <message>
        <source>Checkerboard Target</source>
        <translation>Cible damier</translation>
    </message>
    <message>
        <source>April Tag %1</source>
        <translation>AprilTag %1</translation>
    </message>
    <message>
        <source>Free Point</source>
        <translation>Point libre</translation>
    </message>
    <message>
        <source>Snap to target:</source>
        <translation>Aimanter à la cible&#xa0;:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>Légende&#xa0;:</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <source>There is no surface where you held. Press and hold on the scan itself.</source>
        <translation>Il n&apos;y a aucune surface à l&apos;endroit maintenu. Maintenez appuyé sur le scan lui-même.</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Export terminé</translation>
    </message>
    <message>
        <source>The measurements were exported to:</source>
        <translation>Les mesures ont été exportées vers&#xa0;:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>L&apos;export a échoué</translation>
    </message>
    <message>
        <source>The measurements could not be written to the file (the log names the reason):</source>
        <translation>Les mesures n&apos;ont pas pu être écrites dans le fichier (le journal en indique la raison)&#xa0;:</translation>
    </message>
</context>
<context>
    <name>View3DOptimiseDialog</name>
    <message>
        <source>Optimization</source>
        <translation>Optimisation</translation>
    </message>
    <message>
        <source>Optimizing may take several minutes.</source>
        <translation>L&apos;optimisation peut prendre plusieurs minutes.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Targeting</source>
        <translation>Ciblage</translation>
    </message>
    <message>
        <source>Scale bars found in the scan: %1</source>
        <translation>Barres d&apos;échelle trouvées dans le scan&#xa0;: %1</translation>
    </message>
    <message>
        <source>Use scale bars</source>
        <translation>Utiliser les barres d&apos;échelle</translation>
    </message>
</context>
<context>
    <name>View3DStairCaseSummary</name>
    <message>
        <source>Floors: </source>
        <translation>Sols&#xa0;: </translation>
    </message>
    <message>
        <source>Walls Side A: </source>
        <translation>Murs côté A&#xa0;: </translation>
    </message>
    <message>
        <source>Walls Side B: </source>
        <translation>Murs côté B&#xa0;: </translation>
    </message>
    <message>
        <source>Walls Side C: </source>
        <translation>Murs côté C&#xa0;: </translation>
    </message>
    <message>
        <source>Walls Side D: </source>
        <translation>Murs côté D&#xa0;: </translation>
    </message>
    <message>
        <source>Staircase</source>
        <translation>Escalier</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Optimiser</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Landings to capture: %1</source>
        <translation>Paliers à acquérir&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>View3DTargetingOverlay</name>
    <message>
        <source>Touch the square/circle around an April Tag to set/unset as active or add control coordinates.</source>
        <translation>Touchez le carré/cercle autour d&apos;un AprilTag pour l&apos;activer/le désactiver ou ajouter des coordonnées de contrôle.</translation>
    </message>
    <message>
        <source>Select a frame to set April Tag as active/inactive or to remove it.</source>
        <translation>Sélectionnez une image pour activer/désactiver un AprilTag ou le supprimer.</translation>
    </message>
    <message>
        <source>Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.</source>
        <translation>Touchez le carré/cercle autour d&apos;une cible damier détectée pour l&apos;associer à un point de contrôle ou la dissocier.</translation>
    </message>
    <message>
        <source>Select a frame to add or edit checkerboard target to control point associations.</source>
        <translation>Sélectionnez une image pour ajouter ou modifier des associations de cibles damier à des points de contrôle.</translation>
    </message>
    <message>
        <source>You may want to add more associations for a more robust target fit</source>
        <translation>Vous pouvez ajouter des associations pour un ajustement des cibles plus robuste</translation>
    </message>
    <message>
        <source>Select a frame to associate a checkerboard target with a control point, or to add a target manually.</source>
        <translation>Sélectionnez une image pour associer une cible damier à un point de contrôle ou pour ajouter une cible manuellement.</translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation>Vue 3D</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>The scan could not be opened:</source>
        <translation>Le scan n&apos;a pas pu être ouvert&#xa0;:</translation>
    </message>
    <message>
        <source>The scan has not been saved.</source>
        <translation>Le scan n&apos;a pas été enregistré.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>The scan could not be saved</source>
        <translation>Le scan n&apos;a pas pu être enregistré</translation>
    </message>
    <message>
        <source>The scan is kept, unsaved, until you close this page. Choose &quot;Save As&quot; to save it in another folder.</source>
        <translation>Le scan est conservé, non enregistré, jusqu&apos;à la fermeture de cette page. Choisissez «&#xa0;Enregistrer sous&#xa0;» pour l&apos;enregistrer dans un autre dossier.</translation>
    </message>
    <message>
        <source>The scan could not be opened</source>
        <translation>Le scan n&apos;a pas pu être ouvert</translation>
    </message>
    <message>
        <source>PLY, one file per key frame (*.ply)</source>
        <translation>PLY, un fichier par image clé (*.ply)</translation>
    </message>
    <message>
        <source>PTX, one file per key frame (*.ptx)</source>
        <translation>PTX, un fichier par image clé (*.ptx)</translation>
    </message>
    <message>
        <source>Sensor frame images and poses (*)</source>
        <translation>Images capteur et poses (*)</translation>
    </message>
    <message>
        <source>Hi-res shot images and poses (*)</source>
        <translation>Photos haute résolution et poses (*)</translation>
    </message>
    <message>
        <source>Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.</source>
        <translation>Longueurs en %1 (%2), l&apos;unité choisie dans Paramètres, Unités / Plus. Les fichiers E57 sont toujours en mètres.</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>millimètres</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; already exists. Write the files into it?</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» existe déjà. Y écrire les fichiers&#xa0;?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Écraser</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Export terminé</translation>
    </message>
    <message>
        <source>The files are in the folder:</source>
        <translation>Les fichiers se trouvent dans le dossier&#xa0;:</translation>
    </message>
    <message>
        <source>The scan was exported to:</source>
        <translation>Le scan a été exporté vers&#xa0;:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>L&apos;export a échoué</translation>
    </message>
    <message>
        <source>The scan itself is unchanged.</source>
        <translation>Le scan lui-même n&apos;a pas été modifié.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Vue initiale</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Dessus</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Côté</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Face</translation>
    </message>
    <message>
        <source>Orthographic</source>
        <translation>Orthographique</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Optimise</source>
        <translation>Optimiser</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Rogner</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtrer</translation>
    </message>
    <message>
        <source>To Scanner</source>
        <translation>Vers scanner</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Mesurer</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Dimensions</translation>
    </message>
    <message>
        <source>Fill Volume</source>
        <translation>Vol. remplissage</translation>
    </message>
    <message>
        <source>Annotate</source>
        <translation>Annoter</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>Cibles</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>Photos</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>Coordonnées</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Conception</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Carte</translation>
    </message>
    <message>
        <source>3D Scan</source>
        <translation>Scan 3D</translation>
    </message>
    <message>
        <source>Sensor Frames</source>
        <translation>Images capteur</translation>
    </message>
    <message>
        <source>The scan has not been saved</source>
        <translation>Le scan n&apos;a pas été enregistré</translation>
    </message>
    <message>
        <source>The scan could not be saved and will be lost.
Do you want to leave it unsaved?</source>
        <translation>Le scan n&apos;a pas pu être enregistré et sera perdu.
Voulez-vous le laisser non enregistré&#xa0;?</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Modifications non enregistrées</translation>
    </message>
    <message>
        <source>The scan has changes that have not been saved.
Do you want to save them before leaving?</source>
        <translation>Le scan contient des modifications non enregistrées.
Voulez-vous les enregistrer avant de quitter&#xa0;?</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>Quitter sans enregistrer</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>Capture d&apos;écran enregistrée&#xa0;: %1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved.</source>
        <translation>La capture d&apos;écran n&apos;a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>The annotations were exported to:</source>
        <translation>Les annotations ont été exportées vers&#xa0;:</translation>
    </message>
    <message>
        <source>The annotations could not be written to the file:</source>
        <translation>Les annotations n&apos;ont pas pu être écrites dans le fichier&#xa0;:</translation>
    </message>
</context>
<context>
    <name>WarmUpVisualizer</name>
    <message>
        <source>Warm up complete.</source>
        <translation>Préchauffage terminé.</translation>
    </message>
    <message>
        <source>Warming up...</source>
        <translation>Préchauffage...</translation>
    </message>
    <message>
        <source>Time remaining: </source>
        <translation>Temps restant&#xa0;: </translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Passer</translation>
    </message>
    <message>
        <source>Warning: Skipping the warm up process may lead to inaccuracies in the scan data.
Keep holding down the Skip button to skip the warm up.</source>
        <translation>Avertissement&#xa0;: passer le préchauffage peut entraîner des imprécisions dans les données du scan.
Maintenez le bouton Passer enfoncé pour passer le préchauffage.</translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation>Envisagez de fermer certains des processus ci-dessous avant de continuer.</translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation>Exécuter d&apos;autres applications gourmandes en mémoire pendant le scan ou l&apos;optimisation avec %1 peut réduire la vitesse et les capacités de capture et d&apos;optimisation.</translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation>Ne plus afficher</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
</context>
</TS>
