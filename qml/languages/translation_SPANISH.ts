<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Versión </translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation>© Los desarrolladores de Orbex. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation>Orbex es una marca comercial de sus creadores.</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>CLUF</translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation>Licencias de código abierto</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Política de privacidad</translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation>API de sensores compatibles:</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Contrato de licencia para el usuario final</translation>
    </message>
</context>
<context>
    <name>AddChangeDistanceDialog</name>
    <message>
        <source>Target to target distance</source>
        <translation>Distancia entre dianas</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Crear</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>AddChangeTargetDialog</name>
    <message>
        <source>Modify a Survey Conrol Target</source>
        <translation>Modificar una diana de control topográfico</translation>
    </message>
    <message>
        <source>Create a New Survey Control Target</source>
        <translation>Crear una nueva diana de control topográfico</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Crear</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Target name:</source>
        <translation>Nombre de la diana:</translation>
    </message>
    <message>
        <source>Select...</source>
        <translation>Seleccionar...</translation>
    </message>
    <message>
        <source>Surveyed Target</source>
        <translation>Diana topografiada</translation>
    </message>
    <message>
        <source>Scale Target</source>
        <translation>Diana de escala</translation>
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
        <translation>X Y Z (predeterminado)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodésico)</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation>Configuración
avanzada</translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation>Tamaño de escena</translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation>Configuración de CPU/GPU</translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation>Aplicaciones especiales</translation>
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
        <translation>Ha alcanzado el número máximo de campos.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N.º</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>Nombre del campo</translation>
    </message>
    <message>
        <source>Field Type</source>
        <translation>Tipo de campo</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>Obligatorio</translation>
    </message>
</context>
<context>
    <name>AnnotationListView</name>
    <message>
        <source>(Unfinished)</source>
        <translation>(Sin terminar)</translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation>Fotos y
anotaciones</translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation>Durante el mapeo:</translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation>Después del mapeo:</translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation>Anotaciones siempre opacas en la vista 3D</translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation>Mostrar retícula en el punto de anotación</translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation>Configurar clases de anotación</translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation>Unidades / Más</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>Unidad:</translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation>Activar estadísticas de uso</translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation>Invertir zoom con la rueda del ratón</translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation>Desplazar con el botón derecho del ratón</translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation>Usar el cuadro de diálogo de archivos del sistema</translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation>Mostrar FPS</translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation>Marca de agua en capturas de pantalla</translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation>Capturas de pantalla con fondo transparente</translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation>Guardar fotogramas del sensor en alta resolución (aumenta el uso de RAM).</translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation>Volver a activar los consejos</translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation>Ocultar automáticamente</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation>Archivos HV</translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation>Archivos HVX</translation>
    </message>
</context>
<context>
    <name>BrunsonBarDialog</name>
    <message>
        <source>undefined</source>
        <translation>sin definir</translation>
    </message>
    <message>
        <source>Optimization - Brunson Scale Bars</source>
        <translation>Optimización - Barras de escala Brunson</translation>
    </message>
    <message>
        <source>One or more scale bar objects have been detected in the scan:</source>
        <translation>Se han detectado uno o varios objetos de barra de escala en el escaneo:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Longitud</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Undetermined</source>
        <translation>Sin determinar</translation>
    </message>
    <message>
        <source>Red-end Bar</source>
        <translation>Barra de extremo rojo</translation>
    </message>
    <message>
        <source>Green-end Bar</source>
        <translation>Barra de extremo verde</translation>
    </message>
    <message>
        <source>Blue-end Bar</source>
        <translation>Barra de extremo azul</translation>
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
        <translation>Archivo de calibración:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Cambiar...</translation>
    </message>
    <message>
        <source>Find Calibration File</source>
        <translation>Buscar archivo de calibración</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
</context>
<context>
    <name>CameraConnections</name>
    <message>
        <source>The playback camera&apos;s sequence cannot be read:</source>
        <translation>No se puede leer la secuencia de la cámara de reproducción:</translation>
    </message>
    <message>
        <source>Please connect a supported 3D sensor to enable scanning.</source>
        <translation>Conecte un sensor 3D compatible para poder escanear.</translation>
    </message>
    <message>
        <source>The selected primary 3D sensor is not available. Please choose another one.</source>
        <translation>El sensor 3D principal seleccionado no está disponible. Elija otro.</translation>
    </message>
    <message>
        <source>At least one calibration file does not match a connected camera or camera type.</source>
        <translation>Al menos un archivo de calibración no coincide con una cámara conectada o un tipo de cámara.</translation>
    </message>
    <message>
        <source>A selected camera configuration cannot be used.</source>
        <translation>No se puede usar una configuración de cámara seleccionada.</translation>
    </message>
    <message>
        <source>Please check your camera connection(s).</source>
        <translation>Compruebe la conexión de su(s) cámara(s).</translation>
    </message>
    <message>
        <source>Your camera is not operating in USB-3 mode.</source>
        <translation>Su cámara no funciona en modo USB 3.</translation>
    </message>
    <message>
        <source>A connected sensor cannot be used.</source>
        <translation>No se puede usar un sensor conectado.</translation>
    </message>
    <message>
        <source>No default calibration has been set for the connected camera.</source>
        <translation>No se ha establecido ninguna calibración predeterminada para la cámara conectada.</translation>
    </message>
    <message>
        <source>The sensor is operating in USB-2 mode.</source>
        <translation>El sensor funciona en modo USB 2.</translation>
    </message>
    <message>
        <source>No Fallback Calibration</source>
        <translation>Sin calibración de reserva</translation>
    </message>
    <message>
        <source>China Fallback Calibration</source>
        <translation>Calibración de reserva China</translation>
    </message>
    <message>
        <source>Thailand Fallback Calibration</source>
        <translation>Calibración de reserva Tailandia</translation>
    </message>
    <message>
        <source>Unknown Calibration Status</source>
        <translation>Estado de calibración desconocido</translation>
    </message>
</context>
<context>
    <name>ColorPage</name>
    <message>
        <source>Use LiDAR IR as &quot;Color&quot; Stream</source>
        <translation>Usar el IR del LiDAR como flujo de &quot;color&quot;</translation>
    </message>
    <message>
        <source>Color Sensor Resolution: </source>
        <translation>Resolución del sensor de color: </translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>Config. File:</source>
        <translation>Archivo de config.:</translation>
    </message>
    <message>
        <source>Using Built-In Configuration</source>
        <translation>Usando la configuración integrada</translation>
    </message>
    <message>
        <source>-- No Configuration --</source>
        <translation>-- Sin configuración --</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Cambiar...</translation>
    </message>
    <message>
        <source>Find Configuration File</source>
        <translation>Buscar archivo de configuración</translation>
    </message>
    <message>
        <source>Use built-in</source>
        <translation>Usar integrada</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Current FW Version: </source>
        <translation>Versión de firmware actual: </translation>
    </message>
    <message>
        <source>Change Firmware...</source>
        <translation>Cambiar firmware...</translation>
    </message>
    <message>
        <source>Find Firmware File</source>
        <translation>Buscar archivo de firmware</translation>
    </message>
    <message>
        <source>Firmware Update Recommended!</source>
        <translation>¡Se recomienda actualizar el firmware!</translation>
    </message>
    <message>
        <source>Recommended Version: </source>
        <translation>Versión recomendada: </translation>
    </message>
    <message>
        <source>Install Recommended Firmware</source>
        <translation>Instalar el firmware recomendado</translation>
    </message>
</context>
<context>
    <name>CoordAndUnitSettingsWidget</name>
    <message>
        <source>Raw</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>User Defined</source>
        <translation>Definido por el usuario</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>Dianas</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Diseño</translation>
    </message>
    <message>
        <source>Active System</source>
        <translation>Sistema activo</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Detectar</translation>
    </message>
    <message>
        <source>Set...</source>
        <translation>Definir...</translation>
    </message>
</context>
<context>
    <name>CoordEditBar</name>
    <message>
        <source>Coordinates Lat/Long</source>
        <translation>Coordenadas lat./long.</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>Sistema de coordenadas</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (predeterminado)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodésico)</translation>
    </message>
    <message>
        <source>Reset Origin</source>
        <translation>Restablecer origen</translation>
    </message>
    <message>
        <source>Pick Origin</source>
        <translation>Seleccionar origen</translation>
    </message>
    <message>
        <source>Assign
Coordinate</source>
        <translation>Asignar
coordenada</translation>
    </message>
    <message>
        <source>Assign
Lat/Long</source>
        <translation>Asignar
lat./long.</translation>
    </message>
    <message>
        <source>Origin control point:</source>
        <translation>Punto de control de origen:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>Coord. State Plane:</translation>
    </message>
    <message>
        <source>Lat/Long:</source>
        <translation>Lat./long.:</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Orientación</translation>
    </message>
    <message>
        <source>Align coord. axes to planes:</source>
        <translation>Alinear ejes con planos:</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>Primario</translation>
    </message>
    <message>
        <source>Secondary</source>
        <translation>Secundario</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
</context>
<context>
    <name>CropAndFilterBar</name>
    <message>
        <source>Keep</source>
        <translation>Conservar</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>Invertir</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
</context>
<context>
    <name>D415DefaultCalibDialog</name>
    <message>
        <source>No %1 calibration set</source>
        <translation>No hay calibración de %1 definida</translation>
    </message>
    <message>
        <source>A calibration file is recommended for the sensor you are using (RealSense D415).</source>
        <translation>Se recomienda un archivo de calibración para el sensor que está usando (RealSense D415).</translation>
    </message>
    <message>
        <source>If you don&apos;t have a calibration file, you may select from a fallback calibration below</source>
        <translation>Si no tiene un archivo de calibración, puede elegir una calibración de reserva a continuación</translation>
    </message>
    <message>
        <source>(please check on the bottom of your sensor to see where it was made).</source>
        <translation>(consulte la parte inferior del sensor para ver dónde se fabricó).</translation>
    </message>
    <message>
        <source>The fallback calibration may or may not improve your individual sensor accuracy.</source>
        <translation>La calibración de reserva puede mejorar o no la precisión de su sensor concreto.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abortar</translation>
    </message>
    <message>
        <source>Please pick a fallback calibration:</source>
        <translation>Elija una calibración de reserva:</translation>
    </message>
</context>
<context>
    <name>DepthPage</name>
    <message>
        <source>Laser Power</source>
        <translation>Potencia del láser</translation>
    </message>
    <message>
        <source>WARNING: Changing the input depth resolution is offered for increased compatibility.</source>
        <translation>ADVERTENCIA: La posibilidad de cambiar la resolución de profundidad de entrada se ofrece para mejorar la compatibilidad.</translation>
    </message>
    <message>
        <source>A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.</source>
        <translation>Un cambio respecto al valor predeterminado probablemente reducirá el alcance del LiDAR y NO aumentará la calidad de la reconstrucción 3D.</translation>
    </message>
    <message>
        <source>Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction.</source>
        <translation>Cualquier cambio respecto al valor predeterminado puede afectar negativamente a la precisión y exactitud de la reconstrucción 3D.</translation>
    </message>
    <message>
        <source>OK, understood.</source>
        <translation>Aceptar, entendido.</translation>
    </message>
    <message>
        <source>Specific to L500 series: Prefer a lower resolution for increased range. </source>
        <translation>Específico de la serie L500: elija una resolución menor para aumentar el alcance. </translation>
    </message>
    <message>
        <source>Higher input resolutions do NOT increase reconstruction quality in Orbex.
</source>
        <translation>Las resoluciones de entrada más altas NO aumentan la calidad de la reconstrucción en Orbex.
</translation>
    </message>
    <message>
        <source>XGA (1024 x 768) is not recommended.</source>
        <translation>No se recomienda XGA (1024 x 768).</translation>
    </message>
    <message>
        <source>Depth Resolution: </source>
        <translation>Resolución de profundidad: </translation>
    </message>
</context>
<context>
    <name>DesignCompare</name>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to other planes.</source>
        <translation>El plano que ha seleccionado en el %1 no es suficientemente ortogonal a los demás planos.</translation>
    </message>
    <message>
        <source>The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.</source>
        <translation>El cilindro que ha seleccionado en el %1 no es suficientemente ortogonal al otro cilindro.</translation>
    </message>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.</source>
        <translation>El plano que ha seleccionado en el %1 no es suficientemente ortogonal al cilindro.</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>escaneo</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>diseño</translation>
    </message>
    <message>
        <source>Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.</source>
        <translation>Selección %1: mantenga pulsado sobre una superficie del escaneo (izquierda) y después sobre la misma superficie del diseño (derecha). Pulse Siguiente cuando haya seleccionado ambas.</translation>
    </message>
    <message>
        <source>The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.</source>
        <translation>El diseño se muestra a la derecha: gírelo y amplíelo para encontrar superficies que también aparezcan en el escaneo y pulse Siguiente.</translation>
    </message>
    <message>
        <source>Aligning the design with the scan...</source>
        <translation>Alineando el diseño con el escaneo...</translation>
    </message>
    <message>
        <source>Turn the design with the slider until it matches the scan, then press Next.</source>
        <translation>Gire el diseño con el control deslizante hasta que coincida con el escaneo y pulse Siguiente.</translation>
    </message>
    <message>
        <source>Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.</source>
        <translation>Mezcle el escaneo y el diseño con el control deslizante; el mapa de desviación colorea el escaneo según su distancia al diseño.</translation>
    </message>
</context>
<context>
    <name>DialogHandlerGallery</name>
    <message>
        <source>Delete scenes</source>
        <translation>Eliminar escenas</translation>
    </message>
    <message>
        <source>Please select the scenes you want to delete and press Delete again.</source>
        <translation>Seleccione las escenas que desea eliminar y vuelva a pulsar Eliminar.</translation>
    </message>
    <message>
        <source>Optimize Scenes</source>
        <translation>Optimizar escenas</translation>
    </message>
    <message>
        <source>Please select the scenes you want to optimize and press Optimize again.</source>
        <translation>Seleccione las escenas que desea optimizar y vuelva a pulsar Optimizar.</translation>
    </message>
    <message>
        <source>Share scenes</source>
        <translation>Compartir escenas</translation>
    </message>
    <message>
        <source>Please select the scenes you want to share and press Share again.</source>
        <translation>Seleccione las escenas que desea compartir y vuelva a pulsar Compartir.</translation>
    </message>
    <message>
        <source>Archive scenes</source>
        <translation>Archivar escenas</translation>
    </message>
    <message>
        <source>Please select the scenes you want to archive and press Archive again.</source>
        <translation>Seleccione las escenas que desea archivar y vuelva a pulsar Archivar.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected scenes?</source>
        <translation>¿Seguro que desea eliminar las escenas seleccionadas?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.&lt;br&gt;</source>
        <translation>Su cámara (%1) funciona en modo USB %2 en lugar de 3.0 o posterior.&lt;br&gt;</translation>
    </message>
    <message>
        <source>This may be caused by the physical connection (cable, port or hub), by the computer&apos;s hardware or by its camera driver. Scanning and reconstruction performance may suffer.&lt;br&gt;&lt;br&gt;</source>
        <translation>Esto puede deberse a la conexión física (cable, puerto o concentrador), al hardware del equipo o al controlador de la cámara. El rendimiento del escaneo y de la reconstrucción puede verse afectado.&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>See &lt;a href=&quot;%1&quot;&gt;our knowledge base&lt;/a&gt; for help.</source>
        <translation>Consulte &lt;a href=&quot;%1&quot;&gt;nuestra base de conocimientos&lt;/a&gt; para obtener ayuda.</translation>
    </message>
    <message>
        <source>Optimize scenes</source>
        <translation>Optimizar escenas</translation>
    </message>
    <message>
        <source>We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.

Would you like to continue?</source>
        <translation>Recomendamos optimizar las escenas antes de compartirlas o medirlas. La optimización puede tardar varios minutos.

¿Desea continuar?</translation>
    </message>
    <message>
        <source>I&apos;ll do it later</source>
        <translation>Lo haré más tarde</translation>
    </message>
    <message>
        <source>Use April Tags for loop closure (where possible)</source>
        <translation>Usar AprilTags para el cierre de bucle (cuando sea posible)</translation>
    </message>
    <message>
        <source>Use Plane Parallelism Constraints (where possible)</source>
        <translation>Usar restricciones de paralelismo de planos (cuando sea posible)</translation>
    </message>
    <message>
        <source>Apply Color Leveling</source>
        <translation>Aplicar nivelación de color</translation>
    </message>
    <message>
        <source>Export Full Package After Opt.</source>
        <translation>Exportar paquete completo tras optimizar</translation>
    </message>
    <message>
        <source>Camera USB mode is not optimal</source>
        <translation>El modo USB de la cámara no es óptimo</translation>
    </message>
    <message>
        <source>Restore scan</source>
        <translation>Restaurar escaneo</translation>
    </message>
    <message>
        <source>The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?</source>
        <translation>El escaneo %1 se guardó automáticamente, pero el programa terminó antes de que llegara a la galería. ¿Restaurarlo en la galería?</translation>
    </message>
</context>
<context>
    <name>DialogHandlerMain</name>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>No calibration file is loaded for the selected sensor!</source>
        <translation>¡No se ha cargado ningún archivo de calibración para el sensor seleccionado!</translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation>Necesita al menos 1 GB de memoria principal (RAM) libre para empezar a escanear</translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation>%1™ requiere OpenGL versión 3 o posterior. La versión detectada en su sistema es %2.

Es probable que la aplicación no funcione correctamente y que se produzcan bloqueos o defectos visuales.

Actualizar el controlador gráfico a la versión más reciente puede resolver este problema.</translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation>Versión de Windows insuficiente</translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation>Hemos detectado que está usando una versión de Windows insuficiente.
Escanear en Orbex™ requiere Windows 10 o posterior. Puede continuar, pero es posible que no pueda escanear.</translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation>Versión de OpenGL demasiado antigua</translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation>Aceptar, continuar de todos modos</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation>Información del controlador gráfico</translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation>Se ha detectado un controlador gráfico antiguo en su sistema. Se sabe que este controlador provoca en algunos casos diversos errores visuales (p. ej., la escena no se dibuja o faltan caracteres). Le recomendamos encarecidamente que actualice el controlador gráfico a la versión más reciente.

¿Desea hacerlo ahora?</translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation>Sí, instalar nuevos controladores gráficos</translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation>No, no actualizar ahora los controladores gráficos</translation>
    </message>
</context>
<context>
    <name>DialogHandlerScan</name>
    <message>
        <source>Stair Capture Settings</source>
        <translation>Configuración de captura de escaleras</translation>
    </message>
    <message>
        <source>Number of Landings:</source>
        <translation>Número de rellanos:</translation>
    </message>
    <message>
        <source>(Including floor and final top landing)</source>
        <translation>(Incluidos el suelo y el rellano superior final)</translation>
    </message>
    <message>
        <source>Set Min Range</source>
        <translation>Definir distancia mínima</translation>
    </message>
    <message>
        <source>During scanning please ensure:</source>
        <translation>Durante el escaneo, asegúrese de que:</translation>
    </message>
    <message>
        <source>- The distance of scanner to stairs is &gt; </source>
        <translation>- La distancia del escáner a las escaleras sea &gt; </translation>
    </message>
    <message>
        <source> at all times.</source>
        <translation> en todo momento.</translation>
    </message>
    <message>
        <source>- No people or objects are moving through scene</source>
        <translation>- No haya personas ni objetos moviéndose por la escena</translation>
    </message>
    <message>
        <source>- No duplicate tags are used</source>
        <translation>- No se usen marcadores duplicados</translation>
    </message>
    <message>
        <source>Setting Min Range</source>
        <translation>Definición de la distancia mínima</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Definir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>The &quot;Min Range&quot; setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).
You may override the standard setting temporarily by setting a different min-range using this slider</source>
        <translation>El ajuste &quot;Distancia mínima&quot; permite avisar al usuario cuando se acerca demasiado a la escena escaneada (lo que podría perjudicar la calidad del resultado 3D).
Puede anular temporalmente el ajuste estándar definiendo otra distancia mínima con este control deslizante</translation>
    </message>
    <message>
        <source>Back Button Pressed</source>
        <translation>Botón Atrás pulsado</translation>
    </message>
    <message>
        <source>You have pressed the Back button.
Would you like to abort the scan and go back to the Gallery?</source>
        <translation>Ha pulsado el botón Atrás.
¿Desea abortar el escaneo y volver a la galería?</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>Cerrar %1</translation>
    </message>
    <message>
        <source>A scan is in progress.
Would you like to abort the scan and close %1?</source>
        <translation>Hay un escaneo en curso.
¿Desea abortar el escaneo y cerrar %1?</translation>
    </message>
    <message>
        <source>Serial port error</source>
        <translation>Error del puerto serie</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Capturing was interrupted</source>
        <translation>Se ha interrumpido la captura</translation>
    </message>
    <message>
        <source>Capturing was interrupted by a system event
On pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.</source>
        <translation>Un evento del sistema ha interrumpido la captura
Al pulsar Aceptar volverá a la vista de la galería, desde la que podrá iniciar un nuevo escaneo.</translation>
    </message>
    <message>
        <source>3D Camera Disconnected</source>
        <translation>Cámara 3D desconectada</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Descartar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;Save&apos; to review the scene you have captured so far.
Press &apos;Discard&apos; to be taken back to the Gallery.</source>
        <translation>La cámara 3D se ha desconectado del sistema.
Pulse &apos;Guardar&apos; para revisar la escena capturada hasta ahora.
Pulse &apos;Descartar&apos; para volver a la galería.</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;OK&apos; to be taken back to the Gallery.</source>
        <translation>La cámara 3D se ha desconectado del sistema.
Pulse &apos;Aceptar&apos; para volver a la galería.</translation>
    </message>
</context>
<context>
    <name>EditAnnotationDialog</name>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Area: </source>
        <translation>Área: </translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>Diámetro: </translation>
    </message>
    <message>
        <source>Length: </source>
        <translation>Longitud: </translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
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
        <translation>Desactivar</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>Set As Main</source>
        <translation>Establecer como principal</translation>
    </message>
    <message>
        <source>New Control Point</source>
        <translation>Nuevo punto de control</translation>
    </message>
</context>
<context>
    <name>EditCaptionField</name>
    <message>
        <source>Enter caption here...</source>
        <translation>Introduzca aquí el título...</translation>
    </message>
</context>
<context>
    <name>EditChessCornerTargetMenu</name>
    <message>
        <source>Checkerboard Target</source>
        <translation>Diana de tablero de ajedrez</translation>
    </message>
    <message>
        <source>Set Target Association</source>
        <translation>Establecer asociación de diana</translation>
    </message>
    <message>
        <source>Remove Target Association</source>
        <translation>Quitar asociación de diana</translation>
    </message>
    <message>
        <source>Remove Manual Target</source>
        <translation>Quitar diana manual</translation>
    </message>
    <message>
        <source>New...</source>
        <translation>Nueva...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>EditFileField</name>
    <message>
        <source>Not Set</source>
        <translation>Sin definir</translation>
    </message>
    <message>
        <source>Select a file to attach.</source>
        <translation>Seleccione un archivo para adjuntar.</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Todos los archivos (*.*)</translation>
    </message>
</context>
<context>
    <name>EditLatLongField</name>
    <message>
        <source>Not Set</source>
        <translation>Sin definir</translation>
    </message>
    <message>
        <source>Lat/Long/Height:</source>
        <translation>Lat./long./altura:</translation>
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
        <translation>Abrir imagen</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Archivos de imagen (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>Sin definir</translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation>Contrato de licencia</translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation>Acepto los términos del CLUF</translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation>Se ha producido una excepción no controlada:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>FieldValueEditor</name>
    <message>
        <source>Not Set</source>
        <translation>Sin definir</translation>
    </message>
</context>
<context>
    <name>FileDialogHV_V2</name>
    <message>
        <source>Not a valid path</source>
        <translation>Ruta no válida</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>El archivo o la carpeta seleccionados no existen.</translation>
    </message>
    <message>
        <source>Name Error</source>
        <translation>Error de nombre</translation>
    </message>
    <message>
        <source>The entered name is not a valid folder name.</source>
        <translation>El nombre introducido no es un nombre de carpeta válido.</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; already exists.</source>
        <translation>La carpeta &quot;%1&quot; ya existe.</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; already exists.</source>
        <translation>El archivo &quot;%1&quot; ya existe.</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sobrescribir</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Subir</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Nueva carpeta</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>New Folder Name:</source>
        <translation>Nombre de la nueva carpeta:</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>Crear nueva carpeta</translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation>Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>Archivos ZIP (*.zip)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Archivos de texto (*.txt)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Texto (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>Todos los archivos (*.*)</translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation>Archivo OBJ (*.obj)</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>Camera Firmware Update</source>
        <translation>Actualización del firmware de la cámara</translation>
    </message>
    <message>
        <source>Updating the firmware. Do not unplug the camera.</source>
        <translation>Actualizando el firmware. No desconecte la cámara.</translation>
    </message>
    <message>
        <source>The firmware update succeeded.</source>
        <translation>La actualización del firmware se ha completado.</translation>
    </message>
    <message>
        <source>The firmware update failed.</source>
        <translation>La actualización del firmware ha fallado.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>FullPageText</name>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>Gallery</name>
    <message>
        <source>Warm Up/New scan</source>
        <translation>Calentamiento/Nuevo escaneo</translation>
    </message>
    <message>
        <source>New scan</source>
        <translation>Nuevo escaneo</translation>
    </message>
    <message>
        <source>Please confirm %1 as new primary camera</source>
        <translation>Confirme %1 como nueva cámara principal</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Bit empty here,
isn&apos;t it?</source>
        <translation>Esto está un poco vacío,
¿no?</translation>
    </message>
    <message>
        <source>Click to download some sample data at</source>
        <translation>Haga clic para descargar datos de ejemplo en</translation>
    </message>
    <message>
        <source>Size: %1 MB</source>
        <translation>Tamaño: %1 MB</translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation>Galería</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 seleccionados</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Archivos recientes</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Loading Scene...</source>
        <translation>Cargando escena...</translation>
    </message>
    <message>
        <source>Archive files to ZIP</source>
        <translation>Archivar archivos en ZIP</translation>
    </message>
    <message>
        <source>Open File / Folder</source>
        <translation>Abrir archivo / carpeta</translation>
    </message>
    <message>
        <source>Go home</source>
        <translation>Ir al inicio</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartir</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archivar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Optimizar</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Orden</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>Ordenar por</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>Fecha de creación</translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation>Fecha de modificación</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>Ascendente</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>Descendente</translation>
    </message>
    <message>
        <source>Click scans to add or remove them; the back arrow ends the selection.</source>
        <translation>Haga clic en los escaneos para añadirlos o quitarlos; la flecha Atrás termina la selección.</translation>
    </message>
    <message>
        <source>Press and hold a scan to select it.</source>
        <translation>Mantenga pulsado un escaneo para seleccionarlo.</translation>
    </message>
    <message>
        <source>Open existing HV File</source>
        <translation>Abrir un archivo HV existente</translation>
    </message>
    <message>
        <source>Open existing HV File or Folder</source>
        <translation>Abrir un archivo HV o una carpeta existente</translation>
    </message>
    <message>
        <source>Open existing Folder</source>
        <translation>Abrir una carpeta existente</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Archive finished</source>
        <translation>Archivado finalizado</translation>
    </message>
    <message>
        <source>The scans were archived to:</source>
        <translation>Los escaneos se archivaron en:</translation>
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
        <translation>Puerto COM:   </translation>
    </message>
    <message>
        <source>Baudrate:    </source>
        <translation>Velocidad (baudios):    </translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Probar conexión</translation>
    </message>
    <message>
        <source>Waiting for connection</source>
        <translation>Esperando conexión</translation>
    </message>
    <message>
        <source>Successfully connected.</source>
        <translation>Conectado correctamente.</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>Error de conexión.</translation>
    </message>
</context>
<context>
    <name>HVCoordEdit</name>
    <message>
        <source>Coordinate you wish to assign to the origin.</source>
        <translation>Coordenada que desea asignar al origen.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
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
        <translation>Unidad:</translation>
    </message>
    <message>
        <source>Northing</source>
        <translation>Coordenada norte</translation>
    </message>
    <message>
        <source>Enter X</source>
        <translation>Introducir X</translation>
    </message>
    <message>
        <source>Easting</source>
        <translation>Coordenada este</translation>
    </message>
    <message>
        <source>Enter Y</source>
        <translation>Introducir Y</translation>
    </message>
    <message>
        <source>Height/Z</source>
        <translation>Altura/Z</translation>
    </message>
    <message>
        <source>Enter Z</source>
        <translation>Introducir Z</translation>
    </message>
</context>
<context>
    <name>HVLatLongEditDialog</name>
    <message>
        <source>Lat/Long you wish to assign to the origin.</source>
        <translation>Lat./long. que desea asignar al origen.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Failed to load state plane resources.</source>
        <translation>No se han podido cargar los recursos de State Plane.</translation>
    </message>
    <message>
        <source>Failed to find a proper EPSG code from specified lat/long.</source>
        <translation>No se ha encontrado un código EPSG adecuado para la lat./long. indicada.</translation>
    </message>
    <message>
        <source>Internal error.</source>
        <translation>Error interno.</translation>
    </message>
    <message>
        <source>The coordinate will be converted to US State Plane and assigned to the clicked point.</source>
        <translation>La coordenada se convertirá a US State Plane y se asignará al punto en el que se ha hecho clic.</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Latitud</translation>
    </message>
    <message>
        <source>South</source>
        <translation>Sur</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Longitud</translation>
    </message>
    <message>
        <source>West </source>
        <translation>Oeste </translation>
    </message>
    <message>
        <source>Height (</source>
        <translation>Altura (</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Latitud: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Longitud: </translation>
    </message>
    <message>
        <source>Reference System:</source>
        <translation>Sistema de referencia:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation>creado por</translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>Ayuda en línea</translation>
    </message>
</context>
<context>
    <name>HvApiItem</name>
    <message>
        <source>Optimizing scenes...</source>
        <translation>Optimizando escenas...</translation>
    </message>
</context>
<context>
    <name>HvFrameGridView</name>
    <message>
        <source>Select a frame to measure in</source>
        <translation>Seleccione un fotograma en el que medir</translation>
    </message>
    <message>
        <source>Shot </source>
        <translation>Toma </translation>
    </message>
</context>
<context>
    <name>HvFrameView</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
</context>
<context>
    <name>HvGeneralResources</name>
    <message>
        <source>Batch Optimization</source>
        <translation>Optimización por lotes</translation>
    </message>
    <message>
        <source>Exporting Annotations...</source>
        <translation>Exportando anotaciones...</translation>
    </message>
    <message>
        <source>Couldn&apos;t create scan file from autosave.</source>
        <translation>No se ha podido crear el archivo de escaneo a partir del autoguardado.</translation>
    </message>
    <message>
        <source>Error occured during file I/O.</source>
        <translation>Se ha producido un error de E/S de archivos.</translation>
    </message>
    <message>
        <source>Error creating sub directory.</source>
        <translation>Error al crear el subdirectorio.</translation>
    </message>
    <message>
        <source>Error opening file for serialization.</source>
        <translation>Error al abrir el archivo para la serialización.</translation>
    </message>
    <message>
        <source>Detecting Checkerboard Targets...</source>
        <translation>Detectando dianas de tablero de ajedrez...</translation>
    </message>
    <message>
        <source>Detecting AprilTags...</source>
        <translation>Detectando AprilTags...</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>Carpeta: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Motivo: %1</translation>
    </message>
    <message>
        <source>Annotations are exported to JSON or CSV files only.</source>
        <translation>Las anotaciones solo se exportan a archivos JSON o CSV.</translation>
    </message>
    <message>
        <source>A CSV file holds one kind of annotation: choose a kind in the list&apos;s filter, or export to JSON.</source>
        <translation>Un archivo CSV contiene un solo tipo de anotación: elija un tipo en el filtro de la lista o exporte a JSON.</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>No se pudo escribir el archivo.</translation>
    </message>
</context>
<context>
    <name>HvKFrameGridView</name>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
    <message>
        <source>Frame </source>
        <translation>Fotograma </translation>
    </message>
</context>
<context>
    <name>HvKFrameView</name>
    <message>
        <source>Sensor frame %1</source>
        <translation>Fotograma del sensor %1</translation>
    </message>
</context>
<context>
    <name>HvSceneViewItem</name>
    <message>
        <source>Loading scene...</source>
        <translation>Cargando escena...</translation>
    </message>
    <message>
        <source>Autosaving appended scan...</source>
        <translation>Autoguardando el escaneo añadido...</translation>
    </message>
    <message>
        <source>Saving new scan...</source>
        <translation>Guardando el nuevo escaneo...</translation>
    </message>
    <message>
        <source>Saving scene...</source>
        <translation>Guardando escena...</translation>
    </message>
    <message>
        <source>Exporting scene...</source>
        <translation>Exportando escena...</translation>
    </message>
    <message>
        <source>Optimizing scene...</source>
        <translation>Optimizando escena...</translation>
    </message>
    <message>
        <source>Analyzing scene...</source>
        <translation>Analizando escena...</translation>
    </message>
    <message>
        <source>Invalid State</source>
        <translation>Estado no válido</translation>
    </message>
    <message>
        <source>Scene is ready for optimization.</source>
        <translation>La escena está lista para la optimización.</translation>
    </message>
    <message>
        <source>Scene is fullfills minimum requirement for optimization, though some walls are missing.</source>
        <translation>La escena cumple el requisito mínimo para la optimización, aunque faltan algunas paredes.</translation>
    </message>
    <message>
        <source>Some landing planes are missing.</source>
        <translation>Faltan algunos planos de rellano.</translation>
    </message>
    <message>
        <source>Not enough wall planes captured.</source>
        <translation>No se han capturado suficientes planos de pared.</translation>
    </message>
    <message>
        <source>Lost tracking too often.</source>
        <translation>Se ha perdido el seguimiento demasiadas veces.</translation>
    </message>
    <message>
        <source>Some areas were too close during scan.</source>
        <translation>Algunas zonas estaban demasiado cerca durante el escaneo.</translation>
    </message>
    <message>
        <source>Scene is optimized.</source>
        <translation>La escena está optimizada.</translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation>Texto del título aquí.</translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation>Texto de ayuda aquí.</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>No volver a mostrar</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ocultar</translation>
    </message>
</context>
<context>
    <name>KFrameMagnifier</name>
    <message>
        <source>Missing Value</source>
        <translation>Falta el valor</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>Idioma:</translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation>Inglés</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Alemán</translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation>Chino mandarín</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japonés</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francés</translation>
    </message>
</context>
<context>
    <name>LaserScannerUploadDialog</name>
    <message>
        <source>Connecting to Server...</source>
        <translation>Conectando con el servidor...</translation>
    </message>
    <message>
        <source>A scan of this name is already in the device&apos;s project. Replace it?</source>
        <translation>Ya hay un escaneo con este nombre en el proyecto del dispositivo. ¿Desea reemplazarlo?</translation>
    </message>
    <message>
        <source>Uploading: %1 %</source>
        <translation>Subiendo: %1 %</translation>
    </message>
    <message>
        <source>The scan was sent to the laser scanner.</source>
        <translation>El escaneo se ha enviado al escáner láser.</translation>
    </message>
    <message>
        <source>Send to laser scanner</source>
        <translation>Enviar al escáner láser</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Dirección del dispositivo</translation>
    </message>
    <message>
        <source>Device port / FTP port</source>
        <translation>Puerto del dispositivo / puerto FTP</translation>
    </message>
    <message>
        <source>User name / password</source>
        <translation>Nombre de usuario / contraseña</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Enviar</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Reemplazar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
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
        <translation>%1™ utiliza los siguientes componentes de terceros. Siga los enlaces para ver la información detallada de las licencias:</translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation>Con licencia %1</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>Información adicional</translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation>Licencias de código abierto</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>LiveScanPage</name>
    <message>
        <source>You now may begin scanning.</source>
        <translation>Ya puede empezar a escanear.</translation>
    </message>
    <message>
        <source>Please set a valid number of staircase landings.</source>
        <translation>Defina un número válido de rellanos de la escalera.</translation>
    </message>
    <message>
        <source>Tracking Lost. Return to a previous position with distinctive geometry.</source>
        <translation>Seguimiento perdido. Vuelva a una posición anterior con geometría característica.</translation>
    </message>
    <message>
        <source>Move view to align frames.</source>
        <translation>Mueva la vista para alinear los fotogramas.</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>¡Correcto!</translation>
    </message>
    <message>
        <source>Move back</source>
        <translation>Aléjese</translation>
    </message>
    <message>
        <source>Move closer</source>
        <translation>Acérquese</translation>
    </message>
    <message>
        <source>Can&apos;t start here</source>
        <translation>No se puede empezar aquí</translation>
    </message>
    <message>
        <source>WARNING: Not seeing enough depth!</source>
        <translation>ADVERTENCIA: ¡No se ve suficiente profundidad!</translation>
    </message>
    <message>
        <source>Mapping finished.</source>
        <translation>Mapeo terminado.</translation>
    </message>
    <message>
        <source>Running out of space. Finish soon.</source>
        <translation>Se está agotando el espacio. Termine pronto.</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Plano seleccionado correctamente</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Error al seleccionar el plano</translation>
    </message>
    <message>
        <source>Color Rolling-Shutter Correction INACTIVE!</source>
        <translation>¡Corrección de obturador rodante del color INACTIVA!</translation>
    </message>
    <message>
        <source>NO HARDWARE TIMESTAMPS!</source>
        <translation>¡SIN MARCAS DE TIEMPO DE HARDWARE!</translation>
    </message>
    <message>
        <source>WARNING: Tracking Checks Suspended!</source>
        <translation>ADVERTENCIA: ¡Comprobaciones de seguimiento suspendidas!</translation>
    </message>
    <message>
        <source>Distinctive Geometry Threshold</source>
        <translation>Umbral de geometría característica</translation>
    </message>
    <message>
        <source>Or Pick Re-localization Area...</source>
        <translation>O seleccione el área de relocalización...</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Volver</translation>
    </message>
    <message>
        <source>Camera not connected to driver.</source>
        <translation>La cámara no está conectada al controlador.</translation>
    </message>
    <message>
        <source>Connecting to driver...</source>
        <translation>Conectando con el controlador...</translation>
    </message>
    <message>
        <source>Configuring camera streams...</source>
        <translation>Configurando los flujos de la cámara...</translation>
    </message>
    <message>
        <source>Obtaining camera info...</source>
        <translation>Obteniendo información de la cámara...</translation>
    </message>
    <message>
        <source>Setting up calibration...</source>
        <translation>Configurando la calibración...</translation>
    </message>
    <message>
        <source>Configuring backend...</source>
        <translation>Configurando el backend...</translation>
    </message>
    <message>
        <source>Waiting for camera to start streaming...</source>
        <translation>Esperando a que la cámara empiece a transmitir...</translation>
    </message>
    <message>
        <source>Camera is streaming frames.</source>
        <translation>La cámara está transmitiendo fotogramas.</translation>
    </message>
    <message>
        <source>Cannot connect
to camera</source>
        <translation>No se puede conectar
con la cámara</translation>
    </message>
</context>
<context>
    <name>MainData</name>
    <message>
        <source>Success</source>
        <translation>Correcto</translation>
    </message>
    <message>
        <source>Uploading has been completed.</source>
        <translation>La subida ha finalizado.</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>Error de red</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Compruebe su conexión a Internet.</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation>Se ha pedido a %1 que abra
%2
Ábralo desde la galería cuando termine el trabajo en curso.</translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation>Aún no se puede abrir el escaneo</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation>No se ha podido abrir el navegador web</translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation>No se ha podido iniciar ningún navegador web. Abra usted mismo esta dirección:</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>Copiar dirección</translation>
    </message>
</context>
<context>
    <name>ManageTargetsDialog</name>
    <message>
        <source>Manage Targets And Reference Distances</source>
        <translation>Gestionar dianas y distancias de referencia</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Please load or add control points, scale targets or reference distances.</source>
        <translation>Cargue o añada puntos de control, dianas de escala o distancias de referencia.</translation>
    </message>
    <message>
        <source>Load/Save...</source>
        <translation>Cargar/Guardar...</translation>
    </message>
    <message>
        <source>Load/Save Survey
 Control Points File</source>
        <translation>Cargar/Guardar archivo de
 puntos de control topográfico</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>Cargar...</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Guardar...</translation>
    </message>
    <message>
        <source>Clear...</source>
        <translation>Borrar...</translation>
    </message>
    <message>
        <source>Survey Control Points and Scale Targets</source>
        <translation>Puntos de control topográfico y dianas de escala</translation>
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
        <translation>Topografiada</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Reference Distances:</source>
        <translation>Distancias de referencia:</translation>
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
        <translation>Distancia</translation>
    </message>
    <message>
        <source>Display Units &amp; Coordinate System:</source>
        <translation>Unidades de visualización y sistema de coordenadas:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (predeterminado)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (geodésico)</translation>
    </message>
</context>
<context>
    <name>NotImplemented</name>
    <message>
        <source>This sensor is not supported by %1 yet.</source>
        <translation>%1 aún no admite este sensor.</translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation>Configuración
de CPU/GPU</translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation>Las siguientes opciones pueden aumentar la velocidad durante el escaneo al reducir el uso del procesador, sobre todo en hardware menos potente.</translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation>Omitir el paso de predicción de la pose de 6 GDL</translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation>Detección de AprilTag en baja resolución</translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation>Usar el hilo de captura de fotogramas
para precalcular datos auxiliares</translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation>Resolución RGB: </translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation>Elija una resolución baja en la configuración del sensor para obtener la mejor velocidad.</translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation>Usar la cámara RGB del sensor 3D
como fuente de fotos de alta resolución</translation>
    </message>
</context>
<context>
    <name>PlaneClusterView</name>
    <message>
        <source>Landings: %1 / %2</source>
        <translation>Rellanos: %1 / %2</translation>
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
        <translation>Plano</translation>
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
        <translation>Ocultar</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Más</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Loading...</source>
        <translation>Cargando...</translation>
    </message>
</context>
<context>
    <name>QQC2Dialog</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>RealSense</name>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>Profundidad</translation>
    </message>
    <message>
        <source>Config / FW</source>
        <translation>Config. / FW</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>Calibración</translation>
    </message>
</context>
<context>
    <name>RealSenseD435i_IMU</name>
    <message>
        <source>No settings are available for this sensor.</source>
        <translation>No hay ajustes disponibles para este sensor.</translation>
    </message>
</context>
<context>
    <name>RecentFilesDialog</name>
    <message>
        <source>Recently Opened Files</source>
        <translation>Archivos abiertos recientemente</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>El archivo o la carpeta seleccionados no existen.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Not a valid path</source>
        <translation>Ruta no válida</translation>
    </message>
</context>
<context>
    <name>ScaleBarStatusQML</name>
    <message>
        <source>Not Accepted</source>
        <translation>No aceptada</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>Aceptada</translation>
    </message>
    <message>
        <source>Set By User</source>
        <translation>Definida por el usuario</translation>
    </message>
    <message>
        <source>Not detected</source>
        <translation>No detectada</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>Incompleta</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>No válida</translation>
    </message>
</context>
<context>
    <name>ScanInfoBoxes</name>
    <message>
        <source>WARNING:
Orbex was not able to pick the recommended camera resolution</source>
        <translation>ADVERTENCIA:
Orbex no ha podido elegir la resolución de cámara recomendada</translation>
    </message>
    <message>
        <source> for the color and depth channels.
</source>
        <translation> para los canales de color y profundidad.
</translation>
    </message>
    <message>
        <source> for the color channel.
</source>
        <translation> para el canal de color.
</translation>
    </message>
    <message>
        <source> for the depth channel.
</source>
        <translation> para el canal de profundidad.
</translation>
    </message>
    <message>
        <source>Please check the selected camera resolutions in the camera settings.</source>
        <translation>Compruebe las resoluciones de cámara seleccionadas en la configuración de la cámara.</translation>
    </message>
    <message>
        <source>As a result the precision and accuracy of your scene may be impaired.
For more information visit the Halvane Knowledge Base on the web.</source>
        <translation>Como consecuencia, la precisión y la exactitud de su escena pueden verse afectadas.
Para obtener más información, visite la base de conocimientos de Halvane en la web.</translation>
    </message>
    <message>
        <source>ATTENTION:
Frame rate irregularities were detected.
Orbex may not operate optimally.
Go to Advanced Settings --&gt; Performance Settings
for options to increase mapping speed</source>
        <translation>ATENCIÓN:
Se han detectado irregularidades en la velocidad de fotogramas.
Es posible que Orbex no funcione de forma óptima.
Vaya a Configuración avanzada --&gt; Configuración de rendimiento
para ver opciones que aumentan la velocidad de mapeo</translation>
    </message>
    <message>
        <source>ATTENTION:
You are capturing a data set that may contain large loops, but it appears you are not using AprilTags.

As a result your scene may not properly optimize and contain inaccurate data.</source>
        <translation>ATENCIÓN:
Está capturando un conjunto de datos que puede contener bucles grandes, pero parece que no está usando AprilTags.

Como consecuencia, es posible que su escena no se optimice correctamente y contenga datos inexactos.</translation>
    </message>
</context>
<context>
    <name>ScanLayout2DCameraOverlay</name>
    <message>
        <source>Photo Cam: </source>
        <translation>Cámara de fotos: </translation>
    </message>
    <message>
        <source>Release to Annotate</source>
        <translation>Suelte para anotar</translation>
    </message>
    <message>
        <source>Keep holding while focusing...</source>
        <translation>Siga pulsando mientras se enfoca...</translation>
    </message>
    <message>
        <source>Hold still...</source>
        <translation>No se mueva...</translation>
    </message>
    <message>
        <source>Release to Capture Photo</source>
        <translation>Suelte para tomar la foto</translation>
    </message>
</context>
<context>
    <name>ScanLayoutPhotoButtons</name>
    <message>
        <source>Photo Capture Successful</source>
        <translation>Foto tomada correctamente</translation>
    </message>
    <message>
        <source>Photo Capture Has Failed</source>
        <translation>Error al tomar la foto</translation>
    </message>
    <message>
        <source>Annotation Successful</source>
        <translation>Anotación correcta</translation>
    </message>
    <message>
        <source> Use camera button to add a picture to it (optional).</source>
        <translation> Use el botón de la cámara para añadirle una imagen (opcional).</translation>
    </message>
    <message>
        <source>Annotation Pick Failed</source>
        <translation>Error al seleccionar la anotación</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>Plano seleccionado correctamente</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>Error al seleccionar el plano</translation>
    </message>
    <message>
        <source>Successfully attached image to annotation.</source>
        <translation>La imagen se ha adjuntado a la anotación.</translation>
    </message>
    <message>
        <source>Annotation Attachment Failed</source>
        <translation>Error al adjuntar a la anotación</translation>
    </message>
</context>
<context>
    <name>SceneAnnotationModel</name>
    <message>
        <source>PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.</source>
        <translation>Se aceptan imágenes PNG, JPEG y BMP de como máximo %1 × %1 píxeles.</translation>
    </message>
    <message>
        <source>The photo is %1 × %2 pixels, too large to keep with the scan.</source>
        <translation>La foto mide %1 × %2 píxeles, demasiado grande para guardarla con el escaneo.</translation>
    </message>
    <message>
        <source>The file is no picture the program can read, or it is damaged.</source>
        <translation>El archivo no es una imagen que el programa pueda leer, o está dañado.</translation>
    </message>
    <message>
        <source>The photo could not be opened: %1</source>
        <translation>No se pudo abrir la foto: %1</translation>
    </message>
    <message>
        <source>The photo could not be opened.</source>
        <translation>No se pudo abrir la foto.</translation>
    </message>
</context>
<context>
    <name>SceneMeasurementModel</name>
    <message>
        <source>Measuring...</source>
        <translation>Midiendo...</translation>
    </message>
    <message>
        <source>Measurement %1</source>
        <translation>Medición %1</translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation>Tamaño de escena</translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation>Límite de tamaño de escena:
</translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation>Hasta %1 millones de puntos</translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation>Automático (hasta %1 millones de puntos)</translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation>Anular el límite de tamaño de escena</translation>
    </message>
    <message>
        <source> m Points</source>
        <translation> millones de puntos</translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation>Anulación de los límites de tamaño de escena</translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation>Aceptar, entendido</translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation>El sistema ha determinado automáticamente un límite seguro para el tamaño de la escena.

Puede anular este límite, pero al hacerlo se arriesga a que la aplicación se bloquee al escanear u optimizar escenas demasiado grandes, porque el sistema puede quedarse sin memoria principal disponible. Por tanto, el uso de esta función es bajo su propia responsabilidad.

Tenga en cuenta también que los escaneos de escenas grandes pueden contener una gran deriva geométrica que la optimización global quizá no pueda eliminar.
Por ello, ¡se recomienda encarecidamente cerrar bucles y usar AprilTags para facilitar el cierre de bucle!</translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation>Automático (límite aún no determinado)</translation>
    </message>
</context>
<context>
    <name>SceneUploaderImpl</name>
    <message>
        <source>Host address not set!</source>
        <translation>¡No se ha definido la dirección del host!</translation>
    </message>
    <message>
        <source>Port not set!</source>
        <translation>¡No se ha definido el puerto!</translation>
    </message>
    <message>
        <source>Username not set!</source>
        <translation>¡No se ha definido el nombre de usuario!</translation>
    </message>
    <message>
        <source>File path not set!</source>
        <translation>¡No se ha definido la ruta del archivo!</translation>
    </message>
    <message>
        <source>User name or password holds a line break or a double quote!</source>
        <translation>¡El nombre de usuario o la contraseña contienen un salto de línea o unas comillas dobles!</translation>
    </message>
    <message>
        <source>File name holds a line break or a double quote!</source>
        <translation>¡El nombre del archivo contiene un salto de línea o unas comillas dobles!</translation>
    </message>
    <message>
        <source>Project name not set!</source>
        <translation>¡No se ha definido el nombre del proyecto!</translation>
    </message>
    <message>
        <source>Project path not set!</source>
        <translation>¡No se ha definido la ruta del proyecto!</translation>
    </message>
    <message>
        <source>Project UUID not set!</source>
        <translation>¡No se ha definido el UUID del proyecto!</translation>
    </message>
    <message>
        <source>Project name or path holds a line break or a double quote!</source>
        <translation>¡El nombre o la ruta del proyecto contienen un salto de línea o unas comillas dobles!</translation>
    </message>
    <message>
        <source>Project UUID holds characters other than letters, digits, braces and hyphens!</source>
        <translation>¡El UUID del proyecto contiene caracteres distintos de letras, dígitos, llaves y guiones!</translation>
    </message>
    <message>
        <source>Device not connected to network!</source>
        <translation>¡El dispositivo no está conectado a la red!</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to socket within timeout!</source>
        <translation>¡No se ha podido escribir en el socket dentro del tiempo límite!</translation>
    </message>
    <message>
        <source>Server failed to respond within timeout!</source>
        <translation>¡El servidor no ha respondido dentro del tiempo límite!</translation>
    </message>
    <message>
        <source>Connecting to Server...</source>
        <translation>Conectando con el servidor...</translation>
    </message>
    <message>
        <source>Failed to parse server response!</source>
        <translation>¡No se ha podido analizar la respuesta del servidor!</translation>
    </message>
    <message>
        <source>Connected. Loading...</source>
        <translation>Conectado. Cargando...</translation>
    </message>
    <message>
        <source>URL not valid!</source>
        <translation>¡La URL no es válida!</translation>
    </message>
    <message>
        <source>Failed to open file: </source>
        <translation>No se ha podido abrir el archivo: </translation>
    </message>
    <message>
        <source>Uploading Scene to Z+F Device</source>
        <translation>Subiendo la escena al dispositivo Z+F</translation>
    </message>
</context>
<context>
    <name>SensorSettingsDialog_v2</name>
    <message>
        <source>Sensor Settings</source>
        <translation>Configuración del sensor</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Pick Device as Primary</source>
        <translation>Elegir dispositivo como principal</translation>
    </message>
    <message>
        <source>Re-scan Ports</source>
        <translation>Volver a buscar puertos</translation>
    </message>
    <message>
        <source>Scan Calib. Folder</source>
        <translation>Explorar carpeta de calib.</translation>
    </message>
    <message>
        <source>Updated sensors: </source>
        <translation>Sensores actualizados: </translation>
    </message>
    <message>
        <source>Import old settings</source>
        <translation>Importar configuración antigua</translation>
    </message>
    <message>
        <source>No sensors connected.</source>
        <translation>No hay sensores conectados.</translation>
    </message>
    <message>
        <source>Using sensor for high-res photos</source>
        <translation>Sensor usado para fotos de alta resolución</translation>
    </message>
    <message>
        <source>Tap to use sensor for high-res photos</source>
        <translation>Toque para usar el sensor para fotos de alta resolución</translation>
    </message>
    <message>
        <source>Import Result</source>
        <translation>Resultado de la importación</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>SeparatorOptions</name>
    <message>
        <source>Commas</source>
        <translation>Comas</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>Espacios</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>Tabulaciones</translation>
    </message>
    <message>
        <source>Semicolons</source>
        <translation>Puntos y coma</translation>
    </message>
    <message>
        <source>Colons</source>
        <translation>Dos puntos</translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation>Sensores / Cámaras</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>cargando...</translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation>Fotos y anotaciones</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>Configuración avanzada</translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation>Unidades / Más</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Comentarios</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>¿Cambiar el idioma?</translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation>Reinicie Orbex para que el cambio de idioma surta efecto.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>SetupAnnotationClassesDialog</name>
    <message>
        <source>Edit Annotation Class Fields </source>
        <translation>Editar campos de la clase de anotación </translation>
    </message>
    <message>
        <source>Annotation Class Settings</source>
        <translation>Configuración de clases de anotación</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Please fill out all the required fields.</source>
        <translation>Rellene todos los campos obligatorios.</translation>
    </message>
    <message>
        <source>The annotation class file &quot;%1&quot; could not be read. Replace it with these classes? The old file is kept as &quot;%1.bak&quot;.</source>
        <translation>No se ha podido leer el archivo de clases de anotación &quot;%1&quot;. ¿Desea reemplazarlo por estas clases? El archivo antiguo se conserva como &quot;%1.bak&quot;.</translation>
    </message>
    <message>
        <source>The annotation classes could not be saved to &quot;%1&quot;.</source>
        <translation>No se han podido guardar las clases de anotación en &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>The annotation classes could not be read again from &quot;%1&quot;.</source>
        <translation>No se han podido volver a leer las clases de anotación de &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Replace the class file?</source>
        <translation>¿Reemplazar el archivo de clases?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Reemplazar</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>SetupAnnotationClassesView</name>
    <message>
        <source>You&apos;ve reached the maximum number of classes.</source>
        <translation>Ha alcanzado el número máximo de clases.</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>N.º</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>Nombre de la clase</translation>
    </message>
    <message>
        <source>(built-in)</source>
        <translation>(integrada)</translation>
    </message>
</context>
<context>
    <name>SharePane</name>
    <message>
        <source>1 Scan</source>
        <translation>1 escaneo</translation>
    </message>
    <message>
        <source>%1 Scans</source>
        <translation>%1 escaneos</translation>
    </message>
    <message>
        <source>%1 Screenshot</source>
        <translation>%1 captura de pantalla</translation>
    </message>
    <message>
        <source>%1 Screenshots</source>
        <translation>%1 capturas de pantalla</translation>
    </message>
    <message>
        <source>E-mail draft</source>
        <translation>Borrador de correo electrónico</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was handed to your mail program.</source>
        <translation>El borrador de correo electrónico con los archivos adjuntos se ha entregado a su programa de correo.</translation>
    </message>
    <message>
        <source>If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:</source>
        <translation>Si no se ha abierto ningún programa de correo, no hay ninguno configurado para borradores de correo (archivos .eml). El borrador se guarda aquí:</translation>
    </message>
    <message>
        <source>The e-mail draft could not be written; the log names the file that failed.</source>
        <translation>No se ha podido escribir el borrador de correo electrónico; el registro indica el archivo que ha fallado.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartir</translation>
    </message>
    <message>
        <source>via e-mail</source>
        <translation>por correo electrónico</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was written but could not be opened. The draft is kept here:</source>
        <translation>El borrador de correo con los archivos adjuntos se ha escrito, pero no se ha podido abrir. El borrador se guarda aquí:</translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation>Aplicaciones
especiales</translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation>Ninguna / Estándar</translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation>Escaleras</translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation>Pilas de troncos</translation>
    </message>
</context>
<context>
    <name>TabletCamSettingsDialog</name>
    <message>
        <source>Not Set</source>
        <translation>Sin definir</translation>
    </message>
    <message>
        <source>Camera Settings</source>
        <translation>Configuración de la cámara</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>White Balance:</source>
        <translation>Balance de blancos:</translation>
    </message>
    <message>
        <source>Setting not supported.</source>
        <translation>Ajuste no admitido.</translation>
    </message>
    <message>
        <source>Capture Resolution:</source>
        <translation>Resolución de captura:</translation>
    </message>
    <message>
        <source>Camera Preview:</source>
        <translation>Vista previa de la cámara:</translation>
    </message>
</context>
<context>
    <name>TabletCamera</name>
    <message>
        <source>Capture Resolution:</source>
        <translation>Resolución de captura:</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>Sin definir</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Cambiar...</translation>
    </message>
</context>
<context>
    <name>TargetFitReport</name>
    <message>
        <source># of Control Targets associated to detected points </source>
        <translation>N.º de dianas de control asociadas a puntos detectados </translation>
    </message>
    <message>
        <source># of associated Control Targets to be used in Global Opt. </source>
        <translation>N.º de dianas de control asociadas que se usarán en la opt. global </translation>
    </message>
    <message>
        <source>Report invalid!
Control target fit failed or wasn&apos;t executed!</source>
        <translation>¡Informe no válido!
¡El ajuste de dianas de control ha fallado o no se ha ejecutado!</translation>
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
        <translation>tablero de ajedrez</translation>
    </message>
    <message>
        <source>The %1 target detection could not detect enough targets.</source>
        <translation>La detección de dianas %1 no ha podido detectar suficientes dianas.</translation>
    </message>
    <message>
        <source>2 unique targets in different frames are required for targeting.</source>
        <translation>Se necesitan 2 dianas únicas en fotogramas distintos para el uso de dianas.</translation>
    </message>
    <message>
        <source>Number of frames with detected %1 targets: </source>
        <translation>Número de fotogramas con dianas %1 detectadas: </translation>
    </message>
    <message>
        <source>Number of %1 targets overall: </source>
        <translation>Número total de dianas %1: </translation>
    </message>
    <message>
        <source>You can add custom (non-checkerboard) targets.</source>
        <translation>Puede añadir dianas personalizadas (que no sean de tablero de ajedrez).</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Failed to add control target. Make sure the target name/ID is unique!</source>
        <translation>No se ha podido añadir la diana de control. ¡Asegúrese de que el nombre/ID de la diana sea único!</translation>
    </message>
    <message>
        <source>Failed to add or change normative distance between un-surveyed targets!</source>
        <translation>¡No se ha podido añadir o cambiar la distancia normativa entre dianas no topografiadas!</translation>
    </message>
    <message>
        <source>Failed set AprilTag as control target. </source>
        <translation>No se ha podido definir el AprilTag como diana de control. </translation>
    </message>
    <message>
        <source>Make sure you have a control target with the ID:</source>
        <translation>Asegúrese de tener una diana de control con el ID:</translation>
    </message>
    <message>
        <source>Please select a control file to open</source>
        <translation>Seleccione un archivo de control para abrir</translation>
    </message>
    <message>
        <source>Save control file as..</source>
        <translation>Guardar archivo de control como...</translation>
    </message>
    <message>
        <source>No Control Targets Loaded!</source>
        <translation>¡No se han cargado dianas de control!</translation>
    </message>
    <message>
        <source>No control targets were loaded. The file may have a wrong format or be corrupted in another way.</source>
        <translation>No se han cargado dianas de control. Es posible que el archivo tenga un formato incorrecto o esté dañado de otra forma.</translation>
    </message>
    <message>
        <source>File </source>
        <translation>El archivo </translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> ya existe.</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Asistente de dianas</translation>
    </message>
    <message>
        <source>Please choose the type of target to use.</source>
        <translation>Elija el tipo de diana que desea usar.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Use AprilTag targets</source>
        <translation>Usar dianas AprilTag</translation>
    </message>
    <message>
        <source>Use Checkerboard targets or other custom targets</source>
        <translation>Usar dianas de tablero de ajedrez u otras dianas personalizadas</translation>
    </message>
    <message>
        <source>Could not detect enough targets</source>
        <translation>No se han podido detectar suficientes dianas</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Add custom targets</source>
        <translation>Añadir dianas personalizadas</translation>
    </message>
    <message>
        <source>Targeting Wizard - Warning</source>
        <translation>Asistente de dianas - Advertencia</translation>
    </message>
    <message>
        <source>It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?</source>
        <translation>Parece que ya tiene un resultado de dianas válido. Si continúa, se restablecerán los resultados anteriores. ¿Desea continuar de todos modos?</translation>
    </message>
    <message>
        <source>Continue Anyway</source>
        <translation>Continuar de todos modos</translation>
    </message>
    <message>
        <source>Remove All Targets</source>
        <translation>Quitar todas las dianas</translation>
    </message>
    <message>
        <source>Warning:
This will remove all control targets, target associations and any reference distances.
Continue?</source>
        <translation>Advertencia:
Se quitarán todas las dianas de control, las asociaciones de dianas y las distancias de referencia.
¿Desea continuar?</translation>
    </message>
    <message>
        <source>Survey Control File Options</source>
        <translation>Opciones del archivo de control topográfico</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to import:</source>
        <translation>Elija la unidad y el tipo de sistema de coordenadas del archivo que desea importar:</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to export:</source>
        <translation>Elija la unidad y el tipo de sistema de coordenadas del archivo que desea exportar:</translation>
    </message>
    <message>
        <source>X Y Z (default/right handed)</source>
        <translation>X Y Z (predeterminado/dextrógiro)</translation>
    </message>
    <message>
        <source>N E Z (geodetic/left handed)</source>
        <translation>N E Z (geodésico/levógiro)</translation>
    </message>
    <message>
        <source>Overwrite Control Target File?</source>
        <translation>¿Sobrescribir el archivo de dianas de control?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sobrescribir</translation>
    </message>
    <message>
        <source>Please choose if you want to associate surveyed targets or use only distances.</source>
        <translation>Elija si desea asociar dianas topografiadas o usar solo distancias.</translation>
    </message>
    <message>
        <source>Surveyed targets only</source>
        <translation>Solo dianas topografiadas</translation>
    </message>
    <message>
        <source>Distances only</source>
        <translation>Solo distancias</translation>
    </message>
    <message>
        <source>Targeting finished. </source>
        <translation>Uso de dianas terminado. </translation>
    </message>
    <message>
        <source>You can now use the distances in the optimization. </source>
        <translation>Ya puede usar las distancias en la optimización. </translation>
    </message>
    <message>
        <source>The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.</source>
        <translation>El sistema de coordenadas de las dianas de control ya está disponible como transformación de exportación o como sistema de coordenadas de visualización para mediciones y anotaciones.</translation>
    </message>
    <message>
        <source>You can now use targeting in the optimization.</source>
        <translation>Ya puede usar las dianas en la optimización.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Close and Optimize</source>
        <translation>Cerrar y optimizar</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Quitar datos de dianas</translation>
    </message>
    <message>
        <source>Warning:
This will remove all of the results of the target fit, the control targets and any associations.
Continue?</source>
        <translation>Advertencia:
Se quitarán todos los resultados del ajuste de dianas, las dianas de control y todas las asociaciones.
¿Desea continuar?</translation>
    </message>
</context>
<context>
    <name>TargetsEditBar</name>
    <message>
        <source>You have %1 surveyed targets assigned</source>
        <translation>Tiene %1 dianas topografiadas asignadas</translation>
    </message>
    <message>
        <source>Still %1 to go.</source>
        <translation>Faltan %1.</translation>
    </message>
    <message>
        <source>You have %1 distances assigned.</source>
        <translation>Tiene %1 distancias asignadas.</translation>
    </message>
    <message>
        <source>Still %1 to go</source>
        <translation>Faltan %1</translation>
    </message>
    <message>
        <source>Propagate Assignment</source>
        <translation>Propagar asignación</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>Quitar datos de dianas</translation>
    </message>
</context>
<context>
    <name>TargetsInstructionDialog</name>
    <message>
        <source>View / Change Associations</source>
        <translation>Ver / Cambiar asociaciones</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>Asistente de dianas</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Restart Wizard</source>
        <translation>Reiniciar asistente</translation>
    </message>
    <message>
        <source>All control targets were associated to detected points.</source>
        <translation>Todas las dianas de control se han asociado a puntos detectados.</translation>
    </message>
    <message>
        <source>Control targets were associated to detected points.</source>
        <translation>Se han asociado dianas de control a puntos detectados.</translation>
    </message>
    <message>
        <source>You need at least 3 associated targets to use targeting.</source>
        <translation>Necesita al menos 3 dianas asociadas para usar dianas.</translation>
    </message>
    <message>
        <source>Please associate more targets.</source>
        <translation>Asocie más dianas.</translation>
    </message>
    <message>
        <source>Failed to fit targets.</source>
        <translation>No se han podido ajustar las dianas.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated.</source>
        <translation>No se ha podido calcular el ajuste de dianas.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates and target associations.</source>
        <translation>Compruebe las coordenadas de control topográfico y las asociaciones de dianas.</translation>
    </message>
    <message>
        <source>The control targets were fitted to the detected April Tags but the fit error was high.</source>
        <translation>Las dianas de control se han ajustado a los AprilTags detectados, pero el error de ajuste es alto.</translation>
    </message>
    <message>
        <source>Please double-check the units setting for the control file as well as its coordinate handedness.</source>
        <translation>Compruebe la configuración de unidades del archivo de control y la orientación (dextrógira o levógira) de sus coordenadas.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit but may not be satisfied with the results.</source>
        <translation>También puede seguir usando este ajuste de dianas, pero es posible que los resultados no le satisfagan.</translation>
    </message>
    <message>
        <source>The mean error of the target fit is </source>
        <translation>El error medio del ajuste de dianas es </translation>
    </message>
    <message>
        <source> which is higher than the threshold of </source>
        <translation> y supera el umbral de </translation>
    </message>
    <message>
        <source>Please check that there are no wrong target associations.</source>
        <translation>Compruebe que no haya asociaciones de dianas incorrectas.</translation>
    </message>
    <message>
        <source>You can also continue using this target fit.</source>
        <translation>También puede seguir usando este ajuste de dianas.</translation>
    </message>
    <message>
        <source>Target fit successful.</source>
        <translation>Ajuste de dianas correcto.</translation>
    </message>
    <message>
        <source>Click </source>
        <translation>Haga clic en </translation>
    </message>
    <message>
        <source> to see the key frames; open one and </source>
        <translation> para ver los fotogramas clave; abra uno y </translation>
    </message>
    <message>
        <source>Please associate the distances.</source>
        <translation>Asocie las distancias.</translation>
    </message>
    <message>
        <source>You need to associate both targets that form a distance to associate the distance.</source>
        <translation>Para asociar una distancia, debe asociar las dos dianas que la forman.</translation>
    </message>
    <message>
        <source>Follow the instructions at the bottom of the screen.</source>
        <translation>Siga las instrucciones de la parte inferior de la pantalla.</translation>
    </message>
    <message>
        <source>click each of the two targets of a distance and choose its control target there.</source>
        <translation>haga clic en cada una de las dos dianas de una distancia y elija allí su diana de control.</translation>
    </message>
    <message>
        <source>You have not assigned any distances yet.</source>
        <translation>Aún no ha asignado ninguna distancia.</translation>
    </message>
    <message>
        <source>You have not assigned all distances yet.</source>
        <translation>Aún no ha asignado todas las distancias.</translation>
    </message>
    <message>
        <source> to assign the remaining distances.</source>
        <translation> para asignar las distancias restantes.</translation>
    </message>
    <message>
        <source>You can also click </source>
        <translation>También puede hacer clic en </translation>
    </message>
    <message>
        <source> to continue with the distances you have associated.</source>
        <translation> para continuar con las distancias que ha asociado.</translation>
    </message>
    <message>
        <source>You have associated all distances. Please click </source>
        <translation>Ha asociado todas las distancias. Haga clic en </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation> para continuar.</translation>
    </message>
    <message>
        <source>Please associate checkerboard targets with the correct survey control points.</source>
        <translation>Asocie las dianas de tablero de ajedrez con los puntos de control topográfico correctos.</translation>
    </message>
    <message>
        <source>You can also add custom targets.</source>
        <translation>También puede añadir dianas personalizadas.</translation>
    </message>
    <message>
        <source>You need at least 3 unique target associations.</source>
        <translation>Necesita al menos 3 asociaciones de dianas únicas.</translation>
    </message>
    <message>
        <source>click a detected target and choose its survey control point there.</source>
        <translation>haga clic en una diana detectada y elija allí su punto de control topográfico.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.</source>
        <translation>No se ha podido calcular el ajuste de dianas: las dianas asociadas están en una misma línea, por lo que el ajuste no puede determinar cómo gira el escaneo alrededor de ella.</translation>
    </message>
    <message>
        <source>Please associate at least 3 different targets that do not lie on one line.</source>
        <translation>Asocie al menos 3 dianas distintas que no estén en una misma línea.</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be checked: the scan has only one key frame.</source>
        <translation>No se pudo comprobar el ajuste de los objetivos: el escaneo tiene un solo fotograma clave.</translation>
    </message>
    <message>
        <source>Please use a scan with at least two key frames.</source>
        <translation>Utilice un escaneo con al menos dos fotogramas clave.</translation>
    </message>
    <message>
        <source>The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.</source>
        <translation>Los objetivos de control no se ajustan al escaneo: están a %1 (RMS, como máximo %2) de donde el escaneo los ve, más de los %3 (RMS, %4 cada uno) que permiten las mediciones de objetivos. No se usó el ajuste.</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates, their units and handedness, and the target associations.</source>
        <translation>Compruebe las coordenadas de los puntos de control, sus unidades y su orientación, y las asociaciones de los objetivos.</translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation>Escaneo</translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation>Sostenga el sensor a aproximadamente un metro de las superficies que escanea.</translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation>Muévase despacio y mantenga a la vista parte de la zona escaneada.</translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation>Cierre el bucle: vuelva al punto de partida.</translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation>Cambio de punto de vista</translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation>Arrastre con un dedo o con el botón izquierdo del ratón para girar la escena.</translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation>Pellizque o gire la rueda del ratón para hacer zoom.</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>Medición</translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation>Toque dos puntos de la escena para medir la distancia entre ellos.</translation>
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
        <translation>milímetros</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation>centímetros</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>metres</source>
        <translation>metros</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pulgadas</translation>
    </message>
    <message>
        <source>ft</source>
        <translation>ft</translation>
    </message>
    <message>
        <source>feet</source>
        <translation>pies</translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation>pies topográficos de EE. UU.</translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation>Acción 1</translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation>Acción 2</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>View3DAnnotationsOverlay</name>
    <message>
        <source>Open Image</source>
        <translation>Abrir imagen</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Archivos de imagen (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Save Annotations As...</source>
        <translation>Guardar anotaciones como...</translation>
    </message>
    <message>
        <source>Caption field is a minimum requirement for the completion.</source>
        <translation>El campo de título es el requisito mínimo para completarla.</translation>
    </message>
    <message>
        <source>Add/Detect</source>
        <translation>Añadir/Detectar</translation>
    </message>
    <message>
        <source>Complete
Unfinished</source>
        <translation>Completar
sin terminar</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>Gestionar</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Visibilidad</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Detalles</translation>
    </message>
    <message>
        <source>Press and hold on the scan to add an annotation there.</source>
        <translation>Mantenga pulsado sobre el escaneo para añadir allí una anotación.</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Anotaciones</translation>
    </message>
    <message>
        <source>Unfinished Annotations </source>
        <translation>Anotaciones sin terminar </translation>
    </message>
    <message>
        <source>List All</source>
        <translation>Mostrar todas</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtrar</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>Puntos</translation>
    </message>
    <message>
        <source>Planes</source>
        <translation>Planos</translation>
    </message>
    <message>
        <source>Cylinders</source>
        <translation>Cilindros</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Pick an annotation class:</source>
        <translation>Elija una clase de anotación:</translation>
    </message>
    <message>
        <source>Point type: The image during capture will be discarded.</source>
        <translation>Tipo punto: la imagen de la captura se descartará.</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Completar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>View3DCoordinatesOverlay</name>
    <message>
        <source>No plane was found where you held, and nothing was changed. Press and hold on the middle of a flat surface, away from its edges.</source>
        <translation>No se encontró ningún plano donde mantuvo pulsado; no se ha cambiado nada. Mantenga pulsado en el centro de una superficie plana, lejos de sus bordes.</translation>
    </message>
</context>
<context>
    <name>View3DDCDOverlay</name>
    <message>
        <source>Rotation</source>
        <translation>Rotación</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>Mezcla</translation>
    </message>
    <message>
        <source>Deviation map</source>
        <translation>Mapa de desviación</translation>
    </message>
    <message>
        <source>Color threshold</source>
        <translation>Umbral de color</translation>
    </message>
    <message>
        <source>Waiting for authentication</source>
        <translation>Esperando la autenticación</translation>
    </message>
    <message>
        <source>Waiting for authentication...</source>
        <translation>Esperando la autenticación...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Choose Model</source>
        <translation>Elegir modelo</translation>
    </message>
    <message>
        <source>Choose project</source>
        <translation>Elegir proyecto</translation>
    </message>
    <message>
        <source>Choose Alignment Method</source>
        <translation>Elegir método de alineación</translation>
    </message>
    <message>
        <source>3 planes</source>
        <translation>3 planos</translation>
    </message>
    <message>
        <source>Flanged pipe</source>
        <translation>Tubería con brida</translation>
    </message>
    <message>
        <source>2 cylinders</source>
        <translation>2 cilindros</translation>
    </message>
    <message>
        <source>Units required</source>
        <translation>Unidades obligatorias</translation>
    </message>
    <message>
        <source>Please select the right units for the file:</source>
        <translation>Seleccione las unidades correctas para el archivo:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Reset Design Compare data</source>
        <translation>Restablecer datos de comparación con el diseño</translation>
    </message>
    <message>
        <source>Publishing to Assemble...</source>
        <translation>Publicando en Assemble...</translation>
    </message>
    <message>
        <source>Design file of the scan</source>
        <translation>Archivo de diseño del escaneo</translation>
    </message>
    <message>
        <source>This scan names a design file on this computer that was not chosen here:
%1
Read it as the scan&apos;s design?</source>
        <translation>Este escaneo indica un archivo de diseño en este equipo que no se eligió aquí:
%1
¿Leerlo como diseño del escaneo?</translation>
    </message>
    <message>
        <source>Read it</source>
        <translation>Leerlo</translation>
    </message>
    <message>
        <source>Do not read it</source>
        <translation>No leerlo</translation>
    </message>
</context>
<context>
    <name>View3DDesignCompareEntry</name>
    <message>
        <source>Please select a design file to open</source>
        <translation>Seleccione un archivo de diseño para abrir</translation>
    </message>
    <message>
        <source>Design comparison</source>
        <translation>Comparación con el diseño</translation>
    </message>
    <message>
        <source>Open local design file</source>
        <translation>Abrir archivo de diseño local</translation>
    </message>
    <message>
        <source>From Assemble</source>
        <translation>Desde Assemble</translation>
    </message>
</context>
<context>
    <name>View3DDimensioningOverlay</name>
    <message>
        <source>Press and hold on the floor next to the object to pick the floor.</source>
        <translation>Mantenga pulsado sobre el suelo junto al objeto para seleccionar el suelo.</translation>
    </message>
    <message>
        <source>No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Ninguna caja se ajusta a ese rectángulo: contiene muy pocos puntos de un objeto. Dibuje el rectángulo alrededor de todo el objeto y pulse &quot;Ajustar caja envolvente&quot;.</translation>
    </message>
    <message>
        <source>Draw a rectangle around the object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>Dibuje un rectángulo alrededor del objeto y pulse &quot;Ajustar caja envolvente&quot;.</translation>
    </message>
    <message>
        <source>Fit Bounding Box</source>
        <translation>Ajustar caja envolvente</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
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
        <translation>Mantenga pulsado sobre el suelo junto a la región para seleccionar el suelo.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points; click the start point to close the outline.</source>
        <translation>Mantenga pulsado para añadir puntos del contorno; haga clic en el punto inicial para cerrar el contorno.</translation>
    </message>
    <message>
        <source>Press and hold to add outline points around the region.</source>
        <translation>Mantenga pulsado para añadir puntos del contorno alrededor de la región.</translation>
    </message>
    <message>
        <source>Fill Volume: %1</source>
        <translation>Volumen de relleno: %1</translation>
    </message>
    <message>
        <source>Area: %1</source>
        <translation>Área: %1</translation>
    </message>
    <message>
        <source>Plane height: %1</source>
        <translation>Altura del plano: %1</translation>
    </message>
    <message>
        <source>Edit Outline</source>
        <translation>Editar contorno</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
    <message>
        <source>Tilt X: %1</source>
        <translation>Inclinación X: %1</translation>
    </message>
    <message>
        <source>Tilt Y: %1</source>
        <translation>Inclinación Y: %1</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapMode</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapOverlay</name>
    <message>
        <source>No map tile server is set.</source>
        <translation>No hay ningún servidor de teselas de mapa definido.</translation>
    </message>
    <message>
        <source>Name a server of z/x/y.png map tiles as &quot;tileHost&quot; in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.</source>
        <translation>Indique un servidor de teselas de mapa z/x/y.png como &quot;tileHost&quot; en la sección [gnssMap] del archivo de configuración (~/.config/Halvane/Orbex.conf) y vuelva a abrir el mapa.</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>Compruebe su conexión a Internet.</translation>
    </message>
    <message>
        <source>Trajectory</source>
        <translation>Trayectoria</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>Anotaciones</translation>
    </message>
    <message>
        <source>No trajectory is available.</source>
        <translation>No hay ninguna trayectoria disponible.</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ubicación</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>Latitud: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>Longitud: </translation>
    </message>
    <message>
        <source>Altitude: </source>
        <translation>Altitud: </translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Calidad</translation>
    </message>
    <message>
        <source>Used satellites</source>
        <translation>Satélites usados</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>GNSS data position</source>
        <translation>Posición de los datos GNSS</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abortar</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Mover</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>View3DHiResOverlay</name>
    <message>
        <source>Shot %1</source>
        <translation>Toma %1</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>El escaneo no tiene tomas de alta resolución.</translation>
    </message>
</context>
<context>
    <name>View3DImageExport</name>
    <message>
        <source>The images cannot be exported in this window.</source>
        <translation>Las imágenes no se pueden exportar en esta ventana.</translation>
    </message>
    <message>
        <source>The scan has no key frames.</source>
        <translation>El escaneo no tiene fotogramas clave.</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>El escaneo no tiene tomas de alta resolución.</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be made.</source>
        <translation>No se puede crear la carpeta «%1».</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>One of the %1 files exists already in the folder &quot;%2&quot;.
Do you want to overwrite it?</source>
        <translation>Uno de los %1 archivos ya existe en la carpeta «%2».
¿Desea sobrescribirlo?</translation>
    </message>
    <message>
        <source>%1 of the %2 files exist already in the folder &quot;%3&quot;.
Do you want to overwrite them?</source>
        <translation>%1 de los %2 archivos ya existen en la carpeta «%3».
¿Desea sobrescribirlos?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sobrescribir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Keep Existing</source>
        <translation>Conservar existentes</translation>
    </message>
    <message>
        <source>The pose list cannot be saved to the folder &quot;%1&quot;.</source>
        <translation>No se puede guardar la lista de poses en la carpeta «%1».</translation>
    </message>
    <message>
        <source>Exporting sensor frames...</source>
        <translation>Exportando fotogramas del sensor...</translation>
    </message>
    <message>
        <source>Exporting hi-res shots...</source>
        <translation>Exportando tomas de alta resolución...</translation>
    </message>
    <message>
        <source>The image %1 cannot be saved to the folder &quot;%2&quot;.</source>
        <translation>No se puede guardar la imagen %1 en la carpeta «%2».</translation>
    </message>
    <message>
        <source>The folder cannot be made here.</source>
        <translation>La carpeta no se puede crear aquí.</translation>
    </message>
    <message>
        <source>You may not write to this folder.</source>
        <translation>No tiene permiso para escribir en esta carpeta.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>El disco está lleno.</translation>
    </message>
    <message>
        <source>The file could not be written; the log names the reason.</source>
        <translation>No se pudo escribir el archivo; el registro indica el motivo.</translation>
    </message>
</context>
<context>
    <name>View3DKFViewGroup</name>
    <message>
        <source>Picking measurement point at this location failed!</source>
        <translation>¡No se ha podido seleccionar el punto de medición en esta ubicación!</translation>
    </message>
    <message>
        <source>Picking annotation coordinate at this location failed!</source>
        <translation>¡No se ha podido seleccionar la coordenada de la anotación en esta ubicación!</translation>
    </message>
    <message>
        <source>Picking point at this location failed!</source>
        <translation>¡No se ha podido seleccionar el punto en esta ubicación!</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place a measurement point.</source>
        <translation>Mantenga pulsado en el fotograma para colocar un punto de medición.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place the annotation.</source>
        <translation>Mantenga pulsado en el fotograma para colocar la anotación.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to add a target there.</source>
        <translation>Mantenga pulsado en el fotograma para añadir allí una diana.</translation>
    </message>
    <message>
        <source>Press and hold in the frame to pick the point.</source>
        <translation>Mantenga pulsado en el fotograma para seleccionar el punto.</translation>
    </message>
</context>
<context>
    <name>View3DMeasurementOverlay</name>
    <message>
        <source>Press and hold on the scan to place the start point.</source>
        <translation>Mantenga pulsado sobre el escaneo para colocar el punto inicial.</translation>
    </message>
    <message>
        <source>Press and hold on the scan to place the end point.</source>
        <translation>Mantenga pulsado sobre el escaneo para colocar el punto final.</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>Exportar todo</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Mediciones</translation>
    </message>
    <message>
        <source>New Measurement</source>
        <translation>Nueva medición</translation>
    </message>
    <message>
        <source>Annotation: %1</source>
        <translation>Anotación: %1</translation>
    </message>
    <message>
        <source>Photo: %1</source>
        <translation>Foto: %1</translation>
    </message>
    <message>
        <source>Plane: %1</source>
        <translation>Plano: %1</translation>
    </message>
    <message>
        <source>Cylinder: %1</source>
        <translation>Cilindro: %1</translation>
    </message>
    <message>
        <source>Control Target</source>
        <translation>Diana de control</translation>
    </message>
    <message>
        <source>Checkerboard Target</source>
        <translation>Diana de tablero de ajedrez</translation>
    </message>
    <message>
        <source>April Tag %1</source>
        <translation>AprilTag %1</translation>
    </message>
    <message>
        <source>Free Point</source>
        <translation>Punto libre</translation>
    </message>
    <message>
        <source>Snap to target:</source>
        <translation>Ajustar a diana:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>Título:</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicar</translation>
    </message>
    <message>
        <source>There is no surface where you held. Press and hold on the scan itself.</source>
        <translation>No hay ninguna superficie donde ha mantenido pulsado. Mantenga pulsado sobre el propio escaneo.</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Exportación finalizada</translation>
    </message>
    <message>
        <source>The measurements were exported to:</source>
        <translation>Las mediciones se exportaron a:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>Error en la exportación</translation>
    </message>
    <message>
        <source>The measurements could not be written to the file (the log names the reason):</source>
        <translation>No se pudieron escribir las mediciones en el archivo (el registro indica el motivo):</translation>
    </message>
</context>
<context>
    <name>View3DOptimiseDialog</name>
    <message>
        <source>Optimization</source>
        <translation>Optimización</translation>
    </message>
    <message>
        <source>Optimizing may take several minutes.</source>
        <translation>La optimización puede tardar varios minutos.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Targeting</source>
        <translation>Dianas</translation>
    </message>
    <message>
        <source>Scale bars found in the scan: %1</source>
        <translation>Barras de escala encontradas en el escaneo: %1</translation>
    </message>
    <message>
        <source>Use scale bars</source>
        <translation>Usar barras de escala</translation>
    </message>
</context>
<context>
    <name>View3DStairCaseSummary</name>
    <message>
        <source>Floors: </source>
        <translation>Suelos: </translation>
    </message>
    <message>
        <source>Walls Side A: </source>
        <translation>Paredes lado A: </translation>
    </message>
    <message>
        <source>Walls Side B: </source>
        <translation>Paredes lado B: </translation>
    </message>
    <message>
        <source>Walls Side C: </source>
        <translation>Paredes lado C: </translation>
    </message>
    <message>
        <source>Walls Side D: </source>
        <translation>Paredes lado D: </translation>
    </message>
    <message>
        <source>Staircase</source>
        <translation>Escalera</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>Optimizar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Landings to capture: %1</source>
        <translation>Rellanos por capturar: %1</translation>
    </message>
</context>
<context>
    <name>View3DTargetingOverlay</name>
    <message>
        <source>Touch the square/circle around an April Tag to set/unset as active or add control coordinates.</source>
        <translation>Toque el cuadrado/círculo alrededor de un AprilTag para activarlo/desactivarlo o añadir coordenadas de control.</translation>
    </message>
    <message>
        <source>Select a frame to set April Tag as active/inactive or to remove it.</source>
        <translation>Seleccione un fotograma para activar/desactivar un AprilTag o quitarlo.</translation>
    </message>
    <message>
        <source>Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.</source>
        <translation>Toque el cuadrado/círculo alrededor de una diana de tablero de ajedrez detectada para asociarla a un punto de control o quitar la asociación.</translation>
    </message>
    <message>
        <source>Select a frame to add or edit checkerboard target to control point associations.</source>
        <translation>Seleccione un fotograma para añadir o editar asociaciones de dianas de tablero de ajedrez con puntos de control.</translation>
    </message>
    <message>
        <source>You may want to add more associations for a more robust target fit</source>
        <translation>Puede añadir más asociaciones para obtener un ajuste de dianas más robusto</translation>
    </message>
    <message>
        <source>Select a frame to associate a checkerboard target with a control point, or to add a target manually.</source>
        <translation>Seleccione un fotograma para asociar una diana de tablero de ajedrez con un punto de control o para añadir una diana manualmente.</translation>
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
        <translation>Galería</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Configuración</translation>
    </message>
    <message>
        <source>The scan could not be opened:</source>
        <translation>No se ha podido abrir el escaneo:</translation>
    </message>
    <message>
        <source>The scan has not been saved.</source>
        <translation>El escaneo no se ha guardado.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>The scan could not be saved</source>
        <translation>No se ha podido guardar el escaneo</translation>
    </message>
    <message>
        <source>The scan is kept, unsaved, until you close this page. Choose &quot;Save As&quot; to save it in another folder.</source>
        <translation>El escaneo se conserva, sin guardar, hasta que cierre esta página. Elija &quot;Guardar como&quot; para guardarlo en otra carpeta.</translation>
    </message>
    <message>
        <source>The scan could not be opened</source>
        <translation>No se ha podido abrir el escaneo</translation>
    </message>
    <message>
        <source>PLY, one file per key frame (*.ply)</source>
        <translation>PLY, un archivo por fotograma clave (*.ply)</translation>
    </message>
    <message>
        <source>PTX, one file per key frame (*.ptx)</source>
        <translation>PTX, un archivo por fotograma clave (*.ptx)</translation>
    </message>
    <message>
        <source>Sensor frame images and poses (*)</source>
        <translation>Imágenes y poses de los fotogramas del sensor (*)</translation>
    </message>
    <message>
        <source>Hi-res shot images and poses (*)</source>
        <translation>Imágenes y poses de las tomas de alta resolución (*)</translation>
    </message>
    <message>
        <source>Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.</source>
        <translation>Longitudes en %1 (%2), la unidad elegida en Configuración, Unidades / Más. Los archivos E57 siempre están en metros.</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>milímetros</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; already exists. Write the files into it?</source>
        <translation>La carpeta &quot;%1&quot; ya existe. ¿Desea escribir los archivos en ella?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Sobrescribir</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>Exportación finalizada</translation>
    </message>
    <message>
        <source>The files are in the folder:</source>
        <translation>Los archivos están en la carpeta:</translation>
    </message>
    <message>
        <source>The scan was exported to:</source>
        <translation>El escaneo se ha exportado a:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>Error en la exportación</translation>
    </message>
    <message>
        <source>The scan itself is unchanged.</source>
        <translation>El escaneo en sí no ha cambiado.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Guardar como</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Inicio</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Superior</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Lateral</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Frontal</translation>
    </message>
    <message>
        <source>Orthographic</source>
        <translation>Ortográfica</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Optimise</source>
        <translation>Optimizar</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtrar</translation>
    </message>
    <message>
        <source>To Scanner</source>
        <translation>Al escáner</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Medir</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>Dimensiones</translation>
    </message>
    <message>
        <source>Fill Volume</source>
        <translation>Volumen de relleno</translation>
    </message>
    <message>
        <source>Annotate</source>
        <translation>Anotar</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>Dianas</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>Tomas</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>Coordenadas</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>Diseño</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Mapa</translation>
    </message>
    <message>
        <source>3D Scan</source>
        <translation>Escaneo 3D</translation>
    </message>
    <message>
        <source>Sensor Frames</source>
        <translation>Fotogramas del sensor</translation>
    </message>
    <message>
        <source>The scan has not been saved</source>
        <translation>El escaneo no se ha guardado</translation>
    </message>
    <message>
        <source>The scan could not be saved and will be lost.
Do you want to leave it unsaved?</source>
        <translation>No se ha podido guardar el escaneo y se perderá.
¿Desea salir sin guardarlo?</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Cambios sin guardar</translation>
    </message>
    <message>
        <source>The scan has changes that have not been saved.
Do you want to save them before leaving?</source>
        <translation>El escaneo tiene cambios que no se han guardado.
¿Desea guardarlos antes de salir?</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>Salir sin guardar</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>Captura de pantalla guardada: %1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved.</source>
        <translation>No se ha podido guardar la captura de pantalla.</translation>
    </message>
    <message>
        <source>The annotations were exported to:</source>
        <translation>Las anotaciones se exportaron a:</translation>
    </message>
    <message>
        <source>The annotations could not be written to the file:</source>
        <translation>No se pudieron escribir las anotaciones en el archivo:</translation>
    </message>
</context>
<context>
    <name>WarmUpVisualizer</name>
    <message>
        <source>Warm up complete.</source>
        <translation>Calentamiento completado.</translation>
    </message>
    <message>
        <source>Warming up...</source>
        <translation>Calentando...</translation>
    </message>
    <message>
        <source>Time remaining: </source>
        <translation>Tiempo restante: </translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>Warning: Skipping the warm up process may lead to inaccuracies in the scan data.
Keep holding down the Skip button to skip the warm up.</source>
        <translation>Advertencia: Omitir el proceso de calentamiento puede producir imprecisiones en los datos del escaneo.
Mantenga pulsado el botón Omitir para omitir el calentamiento.</translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation>Considere cerrar algunos de los procesos siguientes antes de continuar.</translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation>Ejecutar otras aplicaciones que consumen mucha memoria durante el escaneo en directo o la optimización desde %1 puede afectar a la velocidad y las capacidades de captura y optimización.</translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation>No volver a mostrar</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>Finalizar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
</context>
</TS>
