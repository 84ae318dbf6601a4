<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EULA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The set-up of annotation classes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The choice of units is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogHandlerMain</name>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No calibration file is loaded for the selected sensor!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera firmware update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of running programs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FullPageText</name>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The gallery of scans is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A new version of %1 is available.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HvFrameView</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The choice of language is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LicenceAgreement</name>
    <message>
        <source>en_US</source>
        <extracomment>Code of the licence agreement file of this translation (eula_&lt;code&gt;.html); en_US where there is none.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LicenseList</name>
    <message>
        <source>%1™ uses the following third party components. Follow the links to see detailed license information:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of components is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainData</name>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading has been completed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Opening scan files is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QQC2Dialog</name>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanLayout</name>
    <message>
        <source>Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> m Points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensors / Cameras: not available yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnitOptions</name>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>metres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ft</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>feet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The 3D view is not available in this build yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
