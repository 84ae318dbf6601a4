<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>版本 </translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation>© Orbex 开发者。保留所有权利。</translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation>Orbex 是其开发者的商标。</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>最终用户许可协议</translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation>开源许可证</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>隐私政策</translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation>支持的传感器 API：</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>最终用户许可协议</translation>
    </message>
</context>
<context>
    <name>AddChangeDistanceDialog</name>
    <message>
        <source>Target to target distance</source>
        <translation>标靶间距离</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>创建</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>AddChangeTargetDialog</name>
    <message>
        <source>Modify a Survey Conrol Target</source>
        <translation>修改测量控制标靶</translation>
    </message>
    <message>
        <source>Create a New Survey Control Target</source>
        <translation>新建测量控制标靶</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>创建</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Target name:</source>
        <translation>标靶名称：</translation>
    </message>
    <message>
        <source>Select...</source>
        <translation>选择...</translation>
    </message>
    <message>
        <source>Surveyed Target</source>
        <translation>已测量标靶</translation>
    </message>
    <message>
        <source>Scale Target</source>
        <translation>比例标靶</translation>
    </message>
    <message>
        <source>N:</source>
        <translation>N：</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X：</translation>
    </message>
    <message>
        <source>E:</source>
        <translation>E：</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y：</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z：</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z（默认）</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z（大地）</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation>高级
设置</translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation>场景大小设置</translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation>CPU/GPU 设置</translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation>特殊应用</translation>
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
        <translation>字段数量已达上限。</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>字段名称</translation>
    </message>
    <message>
        <source>Field Type</source>
        <translation>字段类型</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>必填</translation>
    </message>
</context>
<context>
    <name>AnnotationListView</name>
    <message>
        <source>(Unfinished)</source>
        <translation>（未完成）</translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation>照片和
标注</translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation>建图期间：</translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation>建图之后：</translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation>在 3D 视图中标注始终不透明</translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation>在标注点显示十字准线</translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation>设置标注类别</translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation>单位 / 更多</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>单位：</translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation>启用使用情况统计</translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation>反转鼠标滚轮缩放</translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation>鼠标右键平移</translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation>使用系统文件对话框</translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation>显示 FPS</translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation>屏幕截图添加水印</translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation>屏幕截图使用透明背景</translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation>保存高分辨率传感器帧（会增加内存占用）。</translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation>重新启用界面提示</translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation>自动隐藏</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation>HV 文件</translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation>HVX 文件</translation>
    </message>
</context>
<context>
    <name>BrunsonBarDialog</name>
    <message>
        <source>undefined</source>
        <translation>未定义</translation>
    </message>
    <message>
        <source>Optimization - Brunson Scale Bars</source>
        <translation>优化 - Brunson 比例尺</translation>
    </message>
    <message>
        <source>One or more scale bar objects have been detected in the scan:</source>
        <translation>在扫描中检测到一个或多个比例尺对象：</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>长度</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Undetermined</source>
        <translation>未确定</translation>
    </message>
    <message>
        <source>Red-end Bar</source>
        <translation>红端比例尺</translation>
    </message>
    <message>
        <source>Green-end Bar</source>
        <translation>绿端比例尺</translation>
    </message>
    <message>
        <source>Blue-end Bar</source>
        <translation>蓝端比例尺</translation>
    </message>
    <message>
        <source>Environment Temperature:</source>
        <translation>环境温度：</translation>
    </message>
    <message>
        <source>Celsius</source>
        <translation>摄氏度</translation>
    </message>
    <message>
        <source>Fahrenheit</source>
        <translation>华氏度</translation>
    </message>
</context>
<context>
    <name>CalibrationFileSection</name>
    <message>
        <source>Calibration File:</source>
        <translation>标定文件：</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>更改...</translation>
    </message>
    <message>
        <source>Find Calibration File</source>
        <translation>查找标定文件</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
</context>
<context>
    <name>CameraConnections</name>
    <message>
        <source>The playback camera&apos;s sequence cannot be read:</source>
        <translation>无法读取回放相机的序列：</translation>
    </message>
    <message>
        <source>Please connect a supported 3D sensor to enable scanning.</source>
        <translation>请连接受支持的 3D 传感器以启用扫描。</translation>
    </message>
    <message>
        <source>The selected primary 3D sensor is not available. Please choose another one.</source>
        <translation>所选的主 3D 传感器不可用。请选择其他传感器。</translation>
    </message>
    <message>
        <source>At least one calibration file does not match a connected camera or camera type.</source>
        <translation>至少有一个校准文件与已连接的相机或相机类型不匹配。</translation>
    </message>
    <message>
        <source>A selected camera configuration cannot be used.</source>
        <translation>无法使用所选的相机配置。</translation>
    </message>
    <message>
        <source>Please check your camera connection(s).</source>
        <translation>请检查相机连接。</translation>
    </message>
    <message>
        <source>Your camera is not operating in USB-3 mode.</source>
        <translation>您的相机未在 USB 3 模式下运行。</translation>
    </message>
    <message>
        <source>A connected sensor cannot be used.</source>
        <translation>无法使用已连接的传感器。</translation>
    </message>
    <message>
        <source>No default calibration has been set for the connected camera.</source>
        <translation>尚未为已连接的相机设置默认校准。</translation>
    </message>
    <message>
        <source>The sensor is operating in USB-2 mode.</source>
        <translation>传感器正在 USB 2 模式下运行。</translation>
    </message>
    <message>
        <source>No Fallback Calibration</source>
        <translation>无备用校准</translation>
    </message>
    <message>
        <source>China Fallback Calibration</source>
        <translation>备用校准（中国）</translation>
    </message>
    <message>
        <source>Thailand Fallback Calibration</source>
        <translation>备用校准（泰国）</translation>
    </message>
    <message>
        <source>Unknown Calibration Status</source>
        <translation>校准状态未知</translation>
    </message>
</context>
<context>
    <name>ColorPage</name>
    <message>
        <source>Use LiDAR IR as &quot;Color&quot; Stream</source>
        <translation>使用 LiDAR 红外作为“彩色”流</translation>
    </message>
    <message>
        <source>Color Sensor Resolution: </source>
        <translation>彩色传感器分辨率： </translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>Config. File:</source>
        <translation>配置文件：</translation>
    </message>
    <message>
        <source>Using Built-In Configuration</source>
        <translation>正在使用内置配置</translation>
    </message>
    <message>
        <source>-- No Configuration --</source>
        <translation>-- 无配置 --</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>更改...</translation>
    </message>
    <message>
        <source>Find Configuration File</source>
        <translation>查找配置文件</translation>
    </message>
    <message>
        <source>Use built-in</source>
        <translation>使用内置</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Current FW Version: </source>
        <translation>当前固件版本： </translation>
    </message>
    <message>
        <source>Change Firmware...</source>
        <translation>更改固件...</translation>
    </message>
    <message>
        <source>Find Firmware File</source>
        <translation>查找固件文件</translation>
    </message>
    <message>
        <source>Firmware Update Recommended!</source>
        <translation>建议更新固件！</translation>
    </message>
    <message>
        <source>Recommended Version: </source>
        <translation>推荐版本： </translation>
    </message>
    <message>
        <source>Install Recommended Firmware</source>
        <translation>安装推荐固件</translation>
    </message>
</context>
<context>
    <name>CoordAndUnitSettingsWidget</name>
    <message>
        <source>Raw</source>
        <translation>原始</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>User Defined</source>
        <translation>用户定义</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>标靶</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>设计</translation>
    </message>
    <message>
        <source>Active System</source>
        <translation>当前坐标系</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>检测</translation>
    </message>
    <message>
        <source>Set...</source>
        <translation>设置...</translation>
    </message>
</context>
<context>
    <name>CoordEditBar</name>
    <message>
        <source>Coordinates Lat/Long</source>
        <translation>经纬度坐标</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>坐标系</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z（默认）</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z（大地）</translation>
    </message>
    <message>
        <source>Reset Origin</source>
        <translation>重置原点</translation>
    </message>
    <message>
        <source>Pick Origin</source>
        <translation>选取原点</translation>
    </message>
    <message>
        <source>Assign
Coordinate</source>
        <translation>指定
坐标</translation>
    </message>
    <message>
        <source>Assign
Lat/Long</source>
        <translation>指定
经纬度</translation>
    </message>
    <message>
        <source>Origin control point:</source>
        <translation>原点控制点：</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>州平面坐标：</translation>
    </message>
    <message>
        <source>Lat/Long:</source>
        <translation>经纬度：</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Align coord. axes to planes:</source>
        <translation>将坐标轴对齐到平面：</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>主</translation>
    </message>
    <message>
        <source>Secondary</source>
        <translation>次</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>CropAndFilterBar</name>
    <message>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪除</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反选</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
</context>
<context>
    <name>D415DefaultCalibDialog</name>
    <message>
        <source>No %1 calibration set</source>
        <translation>未设置 %1 标定</translation>
    </message>
    <message>
        <source>A calibration file is recommended for the sensor you are using (RealSense D415).</source>
        <translation>建议为您使用的传感器（RealSense D415）提供标定文件。</translation>
    </message>
    <message>
        <source>If you don&apos;t have a calibration file, you may select from a fallback calibration below</source>
        <translation>如果您没有标定文件，可以从下方选择一个备用标定</translation>
    </message>
    <message>
        <source>(please check on the bottom of your sensor to see where it was made).</source>
        <translation>（请查看传感器底部以确认其产地）。</translation>
    </message>
    <message>
        <source>The fallback calibration may or may not improve your individual sensor accuracy.</source>
        <translation>备用标定不一定能提高您这台传感器的精度。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Please pick a fallback calibration:</source>
        <translation>请选择备用标定：</translation>
    </message>
</context>
<context>
    <name>DepthPage</name>
    <message>
        <source>Laser Power</source>
        <translation>激光功率</translation>
    </message>
    <message>
        <source>WARNING: Changing the input depth resolution is offered for increased compatibility.</source>
        <translation>警告：提供更改输入深度分辨率的选项是为了提高兼容性。</translation>
    </message>
    <message>
        <source>A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.</source>
        <translation>更改默认值很可能会缩短 LiDAR 的测距范围，并且不会提高 3D 重建质量。</translation>
    </message>
    <message>
        <source>Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction.</source>
        <translation>任何对默认值的更改都可能降低 3D 重建的精度和准确度。</translation>
    </message>
    <message>
        <source>OK, understood.</source>
        <translation>确定，我已了解。</translation>
    </message>
    <message>
        <source>Specific to L500 series: Prefer a lower resolution for increased range. </source>
        <translation>仅限 L500 系列：如需更远的测距范围，请选择较低的分辨率。 </translation>
    </message>
    <message>
        <source>Higher input resolutions do NOT increase reconstruction quality in Orbex.
</source>
        <translation>在 Orbex 中，更高的输入分辨率不会提高重建质量。
</translation>
    </message>
    <message>
        <source>XGA (1024 x 768) is not recommended.</source>
        <translation>不建议使用 XGA（1024 x 768）。</translation>
    </message>
    <message>
        <source>Depth Resolution: </source>
        <translation>深度分辨率： </translation>
    </message>
</context>
<context>
    <name>DesignCompare</name>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to other planes.</source>
        <translation>您在%1中选取的平面与其他平面不够正交。</translation>
    </message>
    <message>
        <source>The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.</source>
        <translation>您在%1中选取的圆柱与另一个圆柱不够正交。</translation>
    </message>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.</source>
        <translation>您在%1中选取的平面与圆柱不够正交。</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>设计</translation>
    </message>
    <message>
        <source>Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.</source>
        <translation>选取 %1：在扫描（左侧）中长按一个表面，然后在设计（右侧）中长按同一表面。两者都选取后按“下一步”。</translation>
    </message>
    <message>
        <source>The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.</source>
        <translation>设计显示在右侧：旋转和缩放设计，找到扫描中也有的表面，然后按“下一步”。</translation>
    </message>
    <message>
        <source>Aligning the design with the scan...</source>
        <translation>正在将设计与扫描对齐...</translation>
    </message>
    <message>
        <source>Turn the design with the slider until it matches the scan, then press Next.</source>
        <translation>使用滑块旋转设计，直到与扫描吻合，然后按“下一步”。</translation>
    </message>
    <message>
        <source>Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.</source>
        <translation>使用滑块在扫描与设计之间混合显示；偏差图按扫描与设计之间的距离为扫描着色。</translation>
    </message>
</context>
<context>
    <name>DialogHandlerGallery</name>
    <message>
        <source>Delete scenes</source>
        <translation>删除场景</translation>
    </message>
    <message>
        <source>Please select the scenes you want to delete and press Delete again.</source>
        <translation>请选择要删除的场景，然后再次按“删除”。</translation>
    </message>
    <message>
        <source>Optimize Scenes</source>
        <translation>优化场景</translation>
    </message>
    <message>
        <source>Please select the scenes you want to optimize and press Optimize again.</source>
        <translation>请选择要优化的场景，然后再次按“优化”。</translation>
    </message>
    <message>
        <source>Share scenes</source>
        <translation>共享场景</translation>
    </message>
    <message>
        <source>Please select the scenes you want to share and press Share again.</source>
        <translation>请选择要共享的场景，然后再次按“共享”。</translation>
    </message>
    <message>
        <source>Archive scenes</source>
        <translation>归档场景</translation>
    </message>
    <message>
        <source>Please select the scenes you want to archive and press Archive again.</source>
        <translation>请选择要归档的场景，然后再次按“归档”。</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected scenes?</source>
        <translation>确定要删除所选场景吗？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.&lt;br&gt;</source>
        <translation>您的相机（%1）正以 USB %2 模式运行，而不是 3.0 或更高版本。&lt;br&gt;</translation>
    </message>
    <message>
        <source>This may be caused by the physical connection (cable, port or hub), by the computer&apos;s hardware or by its camera driver. Scanning and reconstruction performance may suffer.&lt;br&gt;&lt;br&gt;</source>
        <translation>这可能是由物理连接（线缆、端口或集线器）、计算机硬件或相机驱动程序引起的。扫描和重建性能可能会受到影响。&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>See &lt;a href=&quot;%1&quot;&gt;our knowledge base&lt;/a&gt; for help.</source>
        <translation>如需帮助，请参阅&lt;a href=&quot;%1&quot;&gt;我们的知识库&lt;/a&gt;。</translation>
    </message>
    <message>
        <source>Optimize scenes</source>
        <translation>优化场景</translation>
    </message>
    <message>
        <source>We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.

Would you like to continue?</source>
        <translation>建议在共享或测量场景之前先进行优化。优化可能需要几分钟。

是否继续？</translation>
    </message>
    <message>
        <source>I&apos;ll do it later</source>
        <translation>稍后再说</translation>
    </message>
    <message>
        <source>Use April Tags for loop closure (where possible)</source>
        <translation>使用 AprilTag 进行闭环（如可能）</translation>
    </message>
    <message>
        <source>Use Plane Parallelism Constraints (where possible)</source>
        <translation>使用平面平行约束（如可能）</translation>
    </message>
    <message>
        <source>Apply Color Leveling</source>
        <translation>应用色彩均衡</translation>
    </message>
    <message>
        <source>Export Full Package After Opt.</source>
        <translation>优化后导出完整数据包</translation>
    </message>
    <message>
        <source>Camera USB mode is not optimal</source>
        <translation>相机 USB 模式不理想</translation>
    </message>
    <message>
        <source>Restore scan</source>
        <translation>恢复扫描</translation>
    </message>
    <message>
        <source>The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?</source>
        <translation>扫描 %1 已自动保存,但程序在其进入图库之前结束。要将其恢复到图库吗?</translation>
    </message>
</context>
<context>
    <name>DialogHandlerMain</name>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>No calibration file is loaded for the selected sensor!</source>
        <translation>所选传感器未加载标定文件！</translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation>至少需要 1 GB 可用内存（RAM）才能开始扫描</translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation>%1™ 需要 OpenGL 3 或更高版本。在您的系统上检测到的版本为 %2。

应用程序很可能无法正常运行，并可能出现崩溃或显示异常。

将显卡驱动程序更新到最新版本可能会解决此问题。</translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation>Windows 版本过低</translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation>检测到您正在使用的 Windows 版本过低。
在 Orbex™ 中扫描需要 Windows 10 或更高版本。您可以继续，但可能无法扫描。</translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation>OpenGL 版本过低</translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation>确定，仍然继续</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation>显卡驱动程序信息</translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation>在您的系统上检测到旧版显卡驱动程序。已知该驱动程序在某些情况下会导致各种显示错误（例如场景无法渲染或字符缺失）。强烈建议您将显卡驱动程序更新到最新版本。

是否现在更新？</translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation>是，安装新的显卡驱动程序</translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation>否，暂不更新显卡驱动程序</translation>
    </message>
</context>
<context>
    <name>DialogHandlerScan</name>
    <message>
        <source>Stair Capture Settings</source>
        <translation>楼梯采集设置</translation>
    </message>
    <message>
        <source>Number of Landings:</source>
        <translation>平台数量：</translation>
    </message>
    <message>
        <source>(Including floor and final top landing)</source>
        <translation>（包括地面和最顶层平台）</translation>
    </message>
    <message>
        <source>Set Min Range</source>
        <translation>设置最小距离</translation>
    </message>
    <message>
        <source>During scanning please ensure:</source>
        <translation>扫描期间请确保：</translation>
    </message>
    <message>
        <source>- The distance of scanner to stairs is &gt; </source>
        <translation>- 扫描仪与楼梯的距离始终 &gt; </translation>
    </message>
    <message>
        <source> at all times.</source>
        <translation> （全程保持）。</translation>
    </message>
    <message>
        <source>- No people or objects are moving through scene</source>
        <translation>- 场景中没有人或物体在移动</translation>
    </message>
    <message>
        <source>- No duplicate tags are used</source>
        <translation>- 没有使用重复的标签</translation>
    </message>
    <message>
        <source>Setting Min Range</source>
        <translation>设置最小距离</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The &quot;Min Range&quot; setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).
You may override the standard setting temporarily by setting a different min-range using this slider</source>
        <translation>“最小距离”设置可在距离被扫描场景过近时（可能影响 3D 结果质量）向用户发出警告。
您可以使用此滑块设置不同的最小距离，临时覆盖标准设置</translation>
    </message>
    <message>
        <source>Back Button Pressed</source>
        <translation>已按下返回按钮</translation>
    </message>
    <message>
        <source>You have pressed the Back button.
Would you like to abort the scan and go back to the Gallery?</source>
        <translation>您已按下返回按钮。
是否中止扫描并返回图库？</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>关闭 %1</translation>
    </message>
    <message>
        <source>A scan is in progress.
Would you like to abort the scan and close %1?</source>
        <translation>正在扫描。
是否中止扫描并关闭 %1？</translation>
    </message>
    <message>
        <source>Serial port error</source>
        <translation>串口错误</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Capturing was interrupted</source>
        <translation>采集已中断</translation>
    </message>
    <message>
        <source>Capturing was interrupted by a system event
On pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.</source>
        <translation>采集因系统事件而中断
按“确定”后将返回图库视图，您可以在那里开始新的扫描。</translation>
    </message>
    <message>
        <source>3D Camera Disconnected</source>
        <translation>3D 相机已断开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;Save&apos; to review the scene you have captured so far.
Press &apos;Discard&apos; to be taken back to the Gallery.</source>
        <translation>3D 相机已与系统断开连接。
按“保存”查看目前已采集的场景。
按“放弃”返回图库。</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;OK&apos; to be taken back to the Gallery.</source>
        <translation>3D 相机已与系统断开连接。
按“确定”返回图库。</translation>
    </message>
</context>
<context>
    <name>EditAnnotationDialog</name>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Area: </source>
        <translation>面积： </translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>直径： </translation>
    </message>
    <message>
        <source>Length: </source>
        <translation>长度： </translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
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
        <translation>禁用</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Set As Main</source>
        <translation>设为主标签</translation>
    </message>
    <message>
        <source>New Control Point</source>
        <translation>新建控制点</translation>
    </message>
</context>
<context>
    <name>EditCaptionField</name>
    <message>
        <source>Enter caption here...</source>
        <translation>在此输入标题...</translation>
    </message>
</context>
<context>
    <name>EditChessCornerTargetMenu</name>
    <message>
        <source>Checkerboard Target</source>
        <translation>棋盘格标靶</translation>
    </message>
    <message>
        <source>Set Target Association</source>
        <translation>设置标靶关联</translation>
    </message>
    <message>
        <source>Remove Target Association</source>
        <translation>移除标靶关联</translation>
    </message>
    <message>
        <source>Remove Manual Target</source>
        <translation>移除手动标靶</translation>
    </message>
    <message>
        <source>New...</source>
        <translation>新建...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>EditFileField</name>
    <message>
        <source>Not Set</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>Select a file to attach.</source>
        <translation>请选择要附加的文件。</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>所有文件 (*.*)</translation>
    </message>
</context>
<context>
    <name>EditLatLongField</name>
    <message>
        <source>Not Set</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>Lat/Long/Height:</source>
        <translation>纬度/经度/高度：</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>州平面坐标：</translation>
    </message>
</context>
<context>
    <name>EditPhotoField</name>
    <message>
        <source>Open Image</source>
        <translation>打开图像</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>图像文件 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>未设置</translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation>许可协议</translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation>我同意最终用户许可协议的条款</translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation>发生未处理的异常：</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>FieldValueEditor</name>
    <message>
        <source>Not Set</source>
        <translation>未设置</translation>
    </message>
</context>
<context>
    <name>FileDialogHV_V2</name>
    <message>
        <source>Not a valid path</source>
        <translation>路径无效</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>所选文件或文件夹不存在。</translation>
    </message>
    <message>
        <source>Name Error</source>
        <translation>名称错误</translation>
    </message>
    <message>
        <source>The entered name is not a valid folder name.</source>
        <translation>输入的名称不是有效的文件夹名称。</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; already exists.</source>
        <translation>文件夹“%1”已存在。</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; already exists.</source>
        <translation>文件“%1”已存在。</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>向上</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>New Folder Name:</source>
        <translation>新文件夹名称：</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>创建新文件夹</translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>ZIP 文件 (*.zip)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>文本文件 (*.txt)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>文本 (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation>OBJ 文件 (*.obj)</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>Camera Firmware Update</source>
        <translation>相机固件更新</translation>
    </message>
    <message>
        <source>Updating the firmware. Do not unplug the camera.</source>
        <translation>正在更新固件。请勿拔下相机。</translation>
    </message>
    <message>
        <source>The firmware update succeeded.</source>
        <translation>固件更新成功。</translation>
    </message>
    <message>
        <source>The firmware update failed.</source>
        <translation>固件更新失败。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>FullPageText</name>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>Gallery</name>
    <message>
        <source>Warm Up/New scan</source>
        <translation>预热/新建扫描</translation>
    </message>
    <message>
        <source>New scan</source>
        <translation>新建扫描</translation>
    </message>
    <message>
        <source>Please confirm %1 as new primary camera</source>
        <translation>请确认将 %1 设为新的主相机</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Bit empty here,
isn&apos;t it?</source>
        <translation>这里有点空，
不是吗？</translation>
    </message>
    <message>
        <source>Click to download some sample data at</source>
        <translation>点击下载示例数据：</translation>
    </message>
    <message>
        <source>Size: %1 MB</source>
        <translation>大小：%1 MB</translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation>图库</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>已选择 %1 项</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>最近的文件</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Loading Scene...</source>
        <translation>正在加载场景...</translation>
    </message>
    <message>
        <source>Archive files to ZIP</source>
        <translation>将文件归档为 ZIP</translation>
    </message>
    <message>
        <source>Open File / Folder</source>
        <translation>打开文件 / 文件夹</translation>
    </message>
    <message>
        <source>Go home</source>
        <translation>返回主目录</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共享</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>归档</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>优化</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>排序顺序</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>排序方式</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>创建日期</translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation>修改日期</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>升序</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>降序</translation>
    </message>
    <message>
        <source>Click scans to add or remove them; the back arrow ends the selection.</source>
        <translation>点击扫描以添加或移除；点击返回箭头结束选择。</translation>
    </message>
    <message>
        <source>Press and hold a scan to select it.</source>
        <translation>长按扫描即可选择。</translation>
    </message>
    <message>
        <source>Open existing HV File</source>
        <translation>打开现有 HV 文件</translation>
    </message>
    <message>
        <source>Open existing HV File or Folder</source>
        <translation>打开现有 HV 文件或文件夹</translation>
    </message>
    <message>
        <source>Open existing Folder</source>
        <translation>打开现有文件夹</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Archive finished</source>
        <translation>归档完成</translation>
    </message>
    <message>
        <source>The scans were archived to:</source>
        <translation>扫描已归档到：</translation>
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
        <translation>COM 端口：   </translation>
    </message>
    <message>
        <source>Baudrate:    </source>
        <translation>波特率：    </translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>测试连接</translation>
    </message>
    <message>
        <source>Waiting for connection</source>
        <translation>正在等待连接</translation>
    </message>
    <message>
        <source>Successfully connected.</source>
        <translation>连接成功。</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>连接失败。</translation>
    </message>
</context>
<context>
    <name>HVCoordEdit</name>
    <message>
        <source>Coordinate you wish to assign to the origin.</source>
        <translation>要指定给原点的坐标。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>N:</source>
        <translation>N：</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X：</translation>
    </message>
    <message>
        <source>E:</source>
        <translation>E：</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y：</translation>
    </message>
    <message>
        <source>Z:</source>
        <translation>Z：</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>单位：</translation>
    </message>
    <message>
        <source>Northing</source>
        <translation>北坐标</translation>
    </message>
    <message>
        <source>Enter X</source>
        <translation>输入 X</translation>
    </message>
    <message>
        <source>Easting</source>
        <translation>东坐标</translation>
    </message>
    <message>
        <source>Enter Y</source>
        <translation>输入 Y</translation>
    </message>
    <message>
        <source>Height/Z</source>
        <translation>高度/Z</translation>
    </message>
    <message>
        <source>Enter Z</source>
        <translation>输入 Z</translation>
    </message>
</context>
<context>
    <name>HVLatLongEditDialog</name>
    <message>
        <source>Lat/Long you wish to assign to the origin.</source>
        <translation>要指定给原点的经纬度。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Failed to load state plane resources.</source>
        <translation>无法加载州平面坐标资源。</translation>
    </message>
    <message>
        <source>Failed to find a proper EPSG code from specified lat/long.</source>
        <translation>无法根据指定的经纬度找到合适的 EPSG 代码。</translation>
    </message>
    <message>
        <source>Internal error.</source>
        <translation>内部错误。</translation>
    </message>
    <message>
        <source>The coordinate will be converted to US State Plane and assigned to the clicked point.</source>
        <translation>该坐标将转换为美国州平面坐标，并指定给所点击的点。</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>纬度</translation>
    </message>
    <message>
        <source>South</source>
        <translation>南纬</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>经度</translation>
    </message>
    <message>
        <source>West </source>
        <translation>西经 </translation>
    </message>
    <message>
        <source>Height (</source>
        <translation>高度（</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>纬度： </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>经度： </translation>
    </message>
    <message>
        <source>Reference System:</source>
        <translation>参考系：</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation>出品方</translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>在线帮助</translation>
    </message>
</context>
<context>
    <name>HvApiItem</name>
    <message>
        <source>Optimizing scenes...</source>
        <translation>正在优化场景...</translation>
    </message>
</context>
<context>
    <name>HvFrameGridView</name>
    <message>
        <source>Select a frame to measure in</source>
        <translation>选择要在其中测量的帧</translation>
    </message>
    <message>
        <source>Shot </source>
        <translation>高清照片 </translation>
    </message>
</context>
<context>
    <name>HvFrameView</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
</context>
<context>
    <name>HvGeneralResources</name>
    <message>
        <source>Batch Optimization</source>
        <translation>批量优化</translation>
    </message>
    <message>
        <source>Exporting Annotations...</source>
        <translation>正在导出标注...</translation>
    </message>
    <message>
        <source>Couldn&apos;t create scan file from autosave.</source>
        <translation>无法从自动保存创建扫描文件。</translation>
    </message>
    <message>
        <source>Error occured during file I/O.</source>
        <translation>文件读写时出错。</translation>
    </message>
    <message>
        <source>Error creating sub directory.</source>
        <translation>创建子目录时出错。</translation>
    </message>
    <message>
        <source>Error opening file for serialization.</source>
        <translation>打开用于序列化的文件时出错。</translation>
    </message>
    <message>
        <source>Detecting Checkerboard Targets...</source>
        <translation>正在检测棋盘格标靶...</translation>
    </message>
    <message>
        <source>Detecting AprilTags...</source>
        <translation>正在检测 AprilTag...</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>文件夹：%1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>原因：%1</translation>
    </message>
    <message>
        <source>Annotations are exported to JSON or CSV files only.</source>
        <translation>标注只能导出为 JSON 或 CSV 文件。</translation>
    </message>
    <message>
        <source>A CSV file holds one kind of annotation: choose a kind in the list&apos;s filter, or export to JSON.</source>
        <translation>CSV 文件只能包含一种标注：请在列表的筛选中选择一种类型，或导出为 JSON。</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>无法写入该文件。</translation>
    </message>
</context>
<context>
    <name>HvKFrameGridView</name>
    <message>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
    <message>
        <source>Frame </source>
        <translation>帧 </translation>
    </message>
</context>
<context>
    <name>HvKFrameView</name>
    <message>
        <source>Sensor frame %1</source>
        <translation>传感器帧 %1</translation>
    </message>
</context>
<context>
    <name>HvSceneViewItem</name>
    <message>
        <source>Loading scene...</source>
        <translation>正在加载场景...</translation>
    </message>
    <message>
        <source>Autosaving appended scan...</source>
        <translation>正在自动保存追加的扫描...</translation>
    </message>
    <message>
        <source>Saving new scan...</source>
        <translation>正在保存新扫描...</translation>
    </message>
    <message>
        <source>Saving scene...</source>
        <translation>正在保存场景...</translation>
    </message>
    <message>
        <source>Exporting scene...</source>
        <translation>正在导出场景...</translation>
    </message>
    <message>
        <source>Optimizing scene...</source>
        <translation>正在优化场景...</translation>
    </message>
    <message>
        <source>Analyzing scene...</source>
        <translation>正在分析场景...</translation>
    </message>
    <message>
        <source>Invalid State</source>
        <translation>无效状态</translation>
    </message>
    <message>
        <source>Scene is ready for optimization.</source>
        <translation>场景已可以优化。</translation>
    </message>
    <message>
        <source>Scene is fullfills minimum requirement for optimization, though some walls are missing.</source>
        <translation>场景满足优化的最低要求，但缺少部分墙面。</translation>
    </message>
    <message>
        <source>Some landing planes are missing.</source>
        <translation>缺少部分楼梯平台平面。</translation>
    </message>
    <message>
        <source>Not enough wall planes captured.</source>
        <translation>采集到的墙面平面不足。</translation>
    </message>
    <message>
        <source>Lost tracking too often.</source>
        <translation>跟踪丢失次数过多。</translation>
    </message>
    <message>
        <source>Some areas were too close during scan.</source>
        <translation>扫描时部分区域距离过近。</translation>
    </message>
    <message>
        <source>Scene is optimized.</source>
        <translation>场景已优化。</translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation>此处为标题文本。</translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation>此处为指导文本。</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>不再显示</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
</context>
<context>
    <name>KFrameMagnifier</name>
    <message>
        <source>Missing Value</source>
        <translation>缺少值</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>语言：</translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation>英语</translation>
    </message>
    <message>
        <source>German</source>
        <translation>德语</translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation>中文（普通话）</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日语</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>意大利语</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>西班牙语</translation>
    </message>
    <message>
        <source>French</source>
        <translation>法语</translation>
    </message>
</context>
<context>
    <name>LaserScannerUploadDialog</name>
    <message>
        <source>Connecting to Server...</source>
        <translation>正在连接服务器...</translation>
    </message>
    <message>
        <source>A scan of this name is already in the device&apos;s project. Replace it?</source>
        <translation>设备的项目中已有同名扫描。是否替换？</translation>
    </message>
    <message>
        <source>Uploading: %1 %</source>
        <translation>正在上传：%1 %</translation>
    </message>
    <message>
        <source>The scan was sent to the laser scanner.</source>
        <translation>扫描已发送到激光扫描仪。</translation>
    </message>
    <message>
        <source>Send to laser scanner</source>
        <translation>发送到激光扫描仪</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <source>Device port / FTP port</source>
        <translation>设备端口 / FTP 端口</translation>
    </message>
    <message>
        <source>User name / password</source>
        <translation>用户名 / 密码</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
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
        <translation>%1™ 使用了以下第三方组件。点击链接可查看详细的许可信息：</translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation>许可证：%1</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>其他信息</translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation>开源许可证</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>LiveScanPage</name>
    <message>
        <source>You now may begin scanning.</source>
        <translation>现在可以开始扫描了。</translation>
    </message>
    <message>
        <source>Please set a valid number of staircase landings.</source>
        <translation>请设置有效的楼梯平台数量。</translation>
    </message>
    <message>
        <source>Tracking Lost. Return to a previous position with distinctive geometry.</source>
        <translation>跟踪丢失。请回到之前具有明显几何特征的位置。</translation>
    </message>
    <message>
        <source>Move view to align frames.</source>
        <translation>移动视图以对齐帧。</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>成功！</translation>
    </message>
    <message>
        <source>Move back</source>
        <translation>请后退</translation>
    </message>
    <message>
        <source>Move closer</source>
        <translation>请靠近</translation>
    </message>
    <message>
        <source>Can&apos;t start here</source>
        <translation>无法从此处开始</translation>
    </message>
    <message>
        <source>WARNING: Not seeing enough depth!</source>
        <translation>警告：深度数据不足！</translation>
    </message>
    <message>
        <source>Mapping finished.</source>
        <translation>建图完成。</translation>
    </message>
    <message>
        <source>Running out of space. Finish soon.</source>
        <translation>空间即将用完。请尽快结束。</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>平面选取成功</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>平面选取失败</translation>
    </message>
    <message>
        <source>Color Rolling-Shutter Correction INACTIVE!</source>
        <translation>彩色卷帘快门校正未启用！</translation>
    </message>
    <message>
        <source>NO HARDWARE TIMESTAMPS!</source>
        <translation>没有硬件时间戳！</translation>
    </message>
    <message>
        <source>WARNING: Tracking Checks Suspended!</source>
        <translation>警告：跟踪检查已暂停！</translation>
    </message>
    <message>
        <source>Distinctive Geometry Threshold</source>
        <translation>明显几何特征阈值</translation>
    </message>
    <message>
        <source>Or Pick Re-localization Area...</source>
        <translation>或选取重定位区域...</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Camera not connected to driver.</source>
        <translation>相机未连接到驱动程序。</translation>
    </message>
    <message>
        <source>Connecting to driver...</source>
        <translation>正在连接驱动程序...</translation>
    </message>
    <message>
        <source>Configuring camera streams...</source>
        <translation>正在配置相机数据流...</translation>
    </message>
    <message>
        <source>Obtaining camera info...</source>
        <translation>正在获取相机信息...</translation>
    </message>
    <message>
        <source>Setting up calibration...</source>
        <translation>正在设置标定...</translation>
    </message>
    <message>
        <source>Configuring backend...</source>
        <translation>正在配置后端...</translation>
    </message>
    <message>
        <source>Waiting for camera to start streaming...</source>
        <translation>正在等待相机开始传输数据...</translation>
    </message>
    <message>
        <source>Camera is streaming frames.</source>
        <translation>相机正在传输帧。</translation>
    </message>
    <message>
        <source>Cannot connect
to camera</source>
        <translation>无法连接
到相机</translation>
    </message>
</context>
<context>
    <name>MainData</name>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Uploading has been completed.</source>
        <translation>上传已完成。</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>网络错误</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>请检查您的互联网连接。</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation>%1 收到打开以下文件的请求：
%2
请在当前工作完成后从图库中打开。</translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation>暂时无法打开扫描</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation>无法打开网页浏览器</translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation>无法启动网页浏览器。请手动打开此地址：</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>复制地址</translation>
    </message>
</context>
<context>
    <name>ManageTargetsDialog</name>
    <message>
        <source>Manage Targets And Reference Distances</source>
        <translation>管理标靶和参考距离</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Please load or add control points, scale targets or reference distances.</source>
        <translation>请加载或添加控制点、比例标靶或参考距离。</translation>
    </message>
    <message>
        <source>Load/Save...</source>
        <translation>加载/保存...</translation>
    </message>
    <message>
        <source>Load/Save Survey
 Control Points File</source>
        <translation>加载/保存测量
 控制点文件</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>加载...</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <source>Clear...</source>
        <translation>清除...</translation>
    </message>
    <message>
        <source>Survey Control Points and Scale Targets</source>
        <translation>测量控制点和比例标靶</translation>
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
        <translation>已测量</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Reference Distances:</source>
        <translation>参考距离：</translation>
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
        <translation>距离</translation>
    </message>
    <message>
        <source>Display Units &amp; Coordinate System:</source>
        <translation>显示单位和坐标系：</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z（默认）</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z（大地）</translation>
    </message>
</context>
<context>
    <name>NotImplemented</name>
    <message>
        <source>This sensor is not supported by %1 yet.</source>
        <translation>%1 暂不支持此传感器。</translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation>CPU/GPU
设置</translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation>以下选项可降低处理器占用，从而提高扫描速度，在性能较弱的硬件上尤为明显。</translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation>跳过六自由度位姿预测步骤</translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation>以低分辨率检测 AprilTag</translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation>使用帧采集线程
预计算辅助数据</translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation>RGB 分辨率： </translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation>如需最佳速度，请在传感器设置中选择较低的分辨率。</translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation>使用 3D 传感器的 RGB 相机
作为高分辨率照片的来源</translation>
    </message>
</context>
<context>
    <name>PlaneClusterView</name>
    <message>
        <source>Landings: %1 / %2</source>
        <translation>平台：%1 / %2</translation>
    </message>
</context>
<context>
    <name>PopupChooseAnnotationClass</name>
    <message>
        <source>Point</source>
        <translation>点</translation>
    </message>
    <message>
        <source>Plane</source>
        <translation>平面</translation>
    </message>
    <message>
        <source>Cylinder</source>
        <translation>圆柱</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>照片</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Loading...</source>
        <translation>正在加载...</translation>
    </message>
</context>
<context>
    <name>QQC2Dialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>RealSense</name>
    <message>
        <source>Color</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>深度</translation>
    </message>
    <message>
        <source>Config / FW</source>
        <translation>配置 / 固件</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>标定</translation>
    </message>
</context>
<context>
    <name>RealSenseD435i_IMU</name>
    <message>
        <source>No settings are available for this sensor.</source>
        <translation>此传感器没有可用的设置。</translation>
    </message>
</context>
<context>
    <name>RecentFilesDialog</name>
    <message>
        <source>Recently Opened Files</source>
        <translation>最近打开的文件</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>所选文件或文件夹不存在。</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Not a valid path</source>
        <translation>路径无效</translation>
    </message>
</context>
<context>
    <name>ScaleBarStatusQML</name>
    <message>
        <source>Not Accepted</source>
        <translation>未接受</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>已接受</translation>
    </message>
    <message>
        <source>Set By User</source>
        <translation>用户设置</translation>
    </message>
    <message>
        <source>Not detected</source>
        <translation>未检测到</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>不完整</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>无效</translation>
    </message>
</context>
<context>
    <name>ScanInfoBoxes</name>
    <message>
        <source>WARNING:
Orbex was not able to pick the recommended camera resolution</source>
        <translation>警告：
Orbex 无法选择推荐的相机分辨率</translation>
    </message>
    <message>
        <source> for the color and depth channels.
</source>
        <translation> （彩色和深度通道）。
</translation>
    </message>
    <message>
        <source> for the color channel.
</source>
        <translation> （彩色通道）。
</translation>
    </message>
    <message>
        <source> for the depth channel.
</source>
        <translation> （深度通道）。
</translation>
    </message>
    <message>
        <source>Please check the selected camera resolutions in the camera settings.</source>
        <translation>请在相机设置中检查所选的相机分辨率。</translation>
    </message>
    <message>
        <source>As a result the precision and accuracy of your scene may be impaired.
For more information visit the Halvane Knowledge Base on the web.</source>
        <translation>因此，场景的精度和准确度可能会受到影响。
有关详细信息，请访问 Halvane 在线知识库。</translation>
    </message>
    <message>
        <source>ATTENTION:
Frame rate irregularities were detected.
Orbex may not operate optimally.
Go to Advanced Settings --&gt; Performance Settings
for options to increase mapping speed</source>
        <translation>注意：
检测到帧率不稳定。
Orbex 可能无法以最佳状态运行。
请前往“高级设置 --&gt; 性能设置”
查看提高建图速度的选项</translation>
    </message>
    <message>
        <source>ATTENTION:
You are capturing a data set that may contain large loops, but it appears you are not using AprilTags.

As a result your scene may not properly optimize and contain inaccurate data.</source>
        <translation>注意：
您正在采集的数据集可能包含大型闭环，但您似乎没有使用 AprilTag。

因此，场景可能无法正确优化，并包含不准确的数据。</translation>
    </message>
</context>
<context>
    <name>ScanLayout2DCameraOverlay</name>
    <message>
        <source>Photo Cam: </source>
        <translation>拍照相机： </translation>
    </message>
    <message>
        <source>Release to Annotate</source>
        <translation>松开以添加标注</translation>
    </message>
    <message>
        <source>Keep holding while focusing...</source>
        <translation>对焦时请保持按住...</translation>
    </message>
    <message>
        <source>Hold still...</source>
        <translation>请保持不动...</translation>
    </message>
    <message>
        <source>Release to Capture Photo</source>
        <translation>松开以拍照</translation>
    </message>
</context>
<context>
    <name>ScanLayoutPhotoButtons</name>
    <message>
        <source>Photo Capture Successful</source>
        <translation>拍照成功</translation>
    </message>
    <message>
        <source>Photo Capture Has Failed</source>
        <translation>拍照失败</translation>
    </message>
    <message>
        <source>Annotation Successful</source>
        <translation>标注成功</translation>
    </message>
    <message>
        <source> Use camera button to add a picture to it (optional).</source>
        <translation> 使用相机按钮为其添加图片（可选）。</translation>
    </message>
    <message>
        <source>Annotation Pick Failed</source>
        <translation>标注选取失败</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>平面选取成功</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>平面选取失败</translation>
    </message>
    <message>
        <source>Successfully attached image to annotation.</source>
        <translation>已成功将图像附加到标注。</translation>
    </message>
    <message>
        <source>Annotation Attachment Failed</source>
        <translation>附加到标注失败</translation>
    </message>
</context>
<context>
    <name>SceneAnnotationModel</name>
    <message>
        <source>PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.</source>
        <translation>可接受最大 %1 × %1 像素的 PNG、JPEG 和 BMP 图片。</translation>
    </message>
    <message>
        <source>The photo is %1 × %2 pixels, too large to keep with the scan.</source>
        <translation>照片为 %1 × %2 像素，太大，无法与扫描一起保存。</translation>
    </message>
    <message>
        <source>The file is no picture the program can read, or it is damaged.</source>
        <translation>该文件不是程序可读取的图片，或已损坏。</translation>
    </message>
    <message>
        <source>The photo could not be opened: %1</source>
        <translation>无法打开照片：%1</translation>
    </message>
    <message>
        <source>The photo could not be opened.</source>
        <translation>无法打开照片。</translation>
    </message>
</context>
<context>
    <name>SceneMeasurementModel</name>
    <message>
        <source>Measuring...</source>
        <translation>正在测量...</translation>
    </message>
    <message>
        <source>Measurement %1</source>
        <translation>测量 %1</translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation>场景大小</translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation>场景大小上限：
</translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation>最多 %1 百万点</translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation>自动（最多 %1 百万点）</translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation>覆盖场景大小上限</translation>
    </message>
    <message>
        <source> m Points</source>
        <translation> 百万点</translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation>覆盖场景大小上限</translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation>确定，我已了解</translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation>系统已自动确定了场景大小的安全上限。

您可以覆盖此上限，但这样做可能会因系统可用内存耗尽而导致在扫描或优化过大的场景时应用程序崩溃。因此，使用此功能的风险由您自行承担。

另外请注意，大型场景的扫描可能包含大量几何漂移，全局优化可能无法将其消除。
因此，强烈建议进行闭环，并使用 AprilTag 辅助闭环！</translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation>自动（尚未确定上限）</translation>
    </message>
</context>
<context>
    <name>SceneUploaderImpl</name>
    <message>
        <source>Host address not set!</source>
        <translation>未设置主机地址！</translation>
    </message>
    <message>
        <source>Port not set!</source>
        <translation>未设置端口！</translation>
    </message>
    <message>
        <source>Username not set!</source>
        <translation>未设置用户名！</translation>
    </message>
    <message>
        <source>File path not set!</source>
        <translation>未设置文件路径！</translation>
    </message>
    <message>
        <source>User name or password holds a line break or a double quote!</source>
        <translation>用户名或密码中包含换行符或双引号！</translation>
    </message>
    <message>
        <source>File name holds a line break or a double quote!</source>
        <translation>文件名中包含换行符或双引号！</translation>
    </message>
    <message>
        <source>Project name not set!</source>
        <translation>未设置项目名称！</translation>
    </message>
    <message>
        <source>Project path not set!</source>
        <translation>未设置项目路径！</translation>
    </message>
    <message>
        <source>Project UUID not set!</source>
        <translation>未设置项目 UUID！</translation>
    </message>
    <message>
        <source>Project name or path holds a line break or a double quote!</source>
        <translation>项目名称或路径中包含换行符或双引号！</translation>
    </message>
    <message>
        <source>Project UUID holds characters other than letters, digits, braces and hyphens!</source>
        <translation>项目 UUID 中包含字母、数字、花括号和连字符以外的字符！</translation>
    </message>
    <message>
        <source>Device not connected to network!</source>
        <translation>设备未连接到网络！</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to socket within timeout!</source>
        <translation>无法在超时时间内写入套接字！</translation>
    </message>
    <message>
        <source>Server failed to respond within timeout!</source>
        <translation>服务器未在超时时间内响应！</translation>
    </message>
    <message>
        <source>Connecting to Server...</source>
        <translation>正在连接服务器...</translation>
    </message>
    <message>
        <source>Failed to parse server response!</source>
        <translation>无法解析服务器响应！</translation>
    </message>
    <message>
        <source>Connected. Loading...</source>
        <translation>已连接。正在加载...</translation>
    </message>
    <message>
        <source>URL not valid!</source>
        <translation>URL 无效！</translation>
    </message>
    <message>
        <source>Failed to open file: </source>
        <translation>无法打开文件： </translation>
    </message>
    <message>
        <source>Uploading Scene to Z+F Device</source>
        <translation>正在将场景上传到 Z+F 设备</translation>
    </message>
</context>
<context>
    <name>SensorSettingsDialog_v2</name>
    <message>
        <source>Sensor Settings</source>
        <translation>传感器设置</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Pick Device as Primary</source>
        <translation>将设备设为主设备</translation>
    </message>
    <message>
        <source>Re-scan Ports</source>
        <translation>重新扫描端口</translation>
    </message>
    <message>
        <source>Scan Calib. Folder</source>
        <translation>扫描标定文件夹</translation>
    </message>
    <message>
        <source>Updated sensors: </source>
        <translation>已更新的传感器： </translation>
    </message>
    <message>
        <source>Import old settings</source>
        <translation>导入旧设置</translation>
    </message>
    <message>
        <source>No sensors connected.</source>
        <translation>未连接传感器。</translation>
    </message>
    <message>
        <source>Using sensor for high-res photos</source>
        <translation>正在使用此传感器拍摄高分辨率照片</translation>
    </message>
    <message>
        <source>Tap to use sensor for high-res photos</source>
        <translation>点按以使用此传感器拍摄高分辨率照片</translation>
    </message>
    <message>
        <source>Import Result</source>
        <translation>导入结果</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>SeparatorOptions</name>
    <message>
        <source>Commas</source>
        <translation>逗号</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>空格</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>制表符</translation>
    </message>
    <message>
        <source>Semicolons</source>
        <translation>分号</translation>
    </message>
    <message>
        <source>Colons</source>
        <translation>冒号</translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation>传感器 / 相机</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>正在加载...</translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation>照片和标注</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>高级设置</translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation>单位 / 更多</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>反馈</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>更改语言？</translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation>请重新启动 Orbex 以使语言更改生效。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>SetupAnnotationClassesDialog</name>
    <message>
        <source>Edit Annotation Class Fields </source>
        <translation>编辑标注类别字段 </translation>
    </message>
    <message>
        <source>Annotation Class Settings</source>
        <translation>标注类别设置</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please fill out all the required fields.</source>
        <translation>请填写所有必填字段。</translation>
    </message>
    <message>
        <source>The annotation class file &quot;%1&quot; could not be read. Replace it with these classes? The old file is kept as &quot;%1.bak&quot;.</source>
        <translation>无法读取标注类别文件“%1”。是否用这些类别替换它？旧文件将保留为“%1.bak”。</translation>
    </message>
    <message>
        <source>The annotation classes could not be saved to &quot;%1&quot;.</source>
        <translation>无法将标注类别保存到“%1”。</translation>
    </message>
    <message>
        <source>The annotation classes could not be read again from &quot;%1&quot;.</source>
        <translation>无法从“%1”重新读取标注类别。</translation>
    </message>
    <message>
        <source>Replace the class file?</source>
        <translation>是否替换类别文件？</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>替换</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>SetupAnnotationClassesView</name>
    <message>
        <source>You&apos;ve reached the maximum number of classes.</source>
        <translation>类别数量已达上限。</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>类别名称</translation>
    </message>
    <message>
        <source>(built-in)</source>
        <translation>（内置）</translation>
    </message>
</context>
<context>
    <name>SharePane</name>
    <message>
        <source>1 Scan</source>
        <translation>1 个扫描</translation>
    </message>
    <message>
        <source>%1 Scans</source>
        <translation>%1 个扫描</translation>
    </message>
    <message>
        <source>%1 Screenshot</source>
        <translation>%1 张屏幕截图</translation>
    </message>
    <message>
        <source>%1 Screenshots</source>
        <translation>%1 张屏幕截图</translation>
    </message>
    <message>
        <source>E-mail draft</source>
        <translation>电子邮件草稿</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was handed to your mail program.</source>
        <translation>已将附带文件的电子邮件草稿交给您的邮件程序。</translation>
    </message>
    <message>
        <source>If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:</source>
        <translation>如果没有打开邮件程序，说明没有为电子邮件草稿（.eml 文件）设置程序。草稿保存在此处：</translation>
    </message>
    <message>
        <source>The e-mail draft could not be written; the log names the file that failed.</source>
        <translation>无法写入电子邮件草稿；日志中记录了失败的文件。</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共享</translation>
    </message>
    <message>
        <source>via e-mail</source>
        <translation>通过电子邮件</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was written but could not be opened. The draft is kept here:</source>
        <translation>附带文件的电子邮件草稿已写入，但无法打开。草稿保存在此处：</translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation>特殊
应用</translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation>无 / 标准</translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation>楼梯</translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation>原木堆</translation>
    </message>
</context>
<context>
    <name>TabletCamSettingsDialog</name>
    <message>
        <source>Not Set</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>Camera Settings</source>
        <translation>相机设置</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>White Balance:</source>
        <translation>白平衡：</translation>
    </message>
    <message>
        <source>Setting not supported.</source>
        <translation>不支持此设置。</translation>
    </message>
    <message>
        <source>Capture Resolution:</source>
        <translation>拍摄分辨率：</translation>
    </message>
    <message>
        <source>Camera Preview:</source>
        <translation>相机预览：</translation>
    </message>
</context>
<context>
    <name>TabletCamera</name>
    <message>
        <source>Capture Resolution:</source>
        <translation>拍摄分辨率：</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>更改...</translation>
    </message>
</context>
<context>
    <name>TargetFitReport</name>
    <message>
        <source># of Control Targets associated to detected points </source>
        <translation>与检测点关联的控制标靶数量 </translation>
    </message>
    <message>
        <source># of associated Control Targets to be used in Global Opt. </source>
        <translation>将用于全局优化的已关联控制标靶数量 </translation>
    </message>
    <message>
        <source>Report invalid!
Control target fit failed or wasn&apos;t executed!</source>
        <translation>报告无效！
控制标靶拟合失败或未执行！</translation>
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
        <translation>棋盘格</translation>
    </message>
    <message>
        <source>The %1 target detection could not detect enough targets.</source>
        <translation>%1 标靶检测未能检测到足够的标靶。</translation>
    </message>
    <message>
        <source>2 unique targets in different frames are required for targeting.</source>
        <translation>使用标靶需要在不同帧中有 2 个唯一的标靶。</translation>
    </message>
    <message>
        <source>Number of frames with detected %1 targets: </source>
        <translation>检测到 %1 标靶的帧数： </translation>
    </message>
    <message>
        <source>Number of %1 targets overall: </source>
        <translation>%1 标靶总数： </translation>
    </message>
    <message>
        <source>You can add custom (non-checkerboard) targets.</source>
        <translation>您可以添加自定义（非棋盘格）标靶。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to add control target. Make sure the target name/ID is unique!</source>
        <translation>无法添加控制标靶。请确保标靶名称/ID 唯一！</translation>
    </message>
    <message>
        <source>Failed to add or change normative distance between un-surveyed targets!</source>
        <translation>无法添加或更改未测量标靶之间的标准距离！</translation>
    </message>
    <message>
        <source>Failed set AprilTag as control target. </source>
        <translation>无法将 AprilTag 设为控制标靶。 </translation>
    </message>
    <message>
        <source>Make sure you have a control target with the ID:</source>
        <translation>请确保存在以下 ID 的控制标靶：</translation>
    </message>
    <message>
        <source>Please select a control file to open</source>
        <translation>请选择要打开的控制文件</translation>
    </message>
    <message>
        <source>Save control file as..</source>
        <translation>控制文件另存为...</translation>
    </message>
    <message>
        <source>No Control Targets Loaded!</source>
        <translation>未加载控制标靶！</translation>
    </message>
    <message>
        <source>No control targets were loaded. The file may have a wrong format or be corrupted in another way.</source>
        <translation>未加载任何控制标靶。文件格式可能有误，或已以其他方式损坏。</translation>
    </message>
    <message>
        <source>File </source>
        <translation>文件 </translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> 已存在。</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>标靶向导</translation>
    </message>
    <message>
        <source>Please choose the type of target to use.</source>
        <translation>请选择要使用的标靶类型。</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Use AprilTag targets</source>
        <translation>使用 AprilTag 标靶</translation>
    </message>
    <message>
        <source>Use Checkerboard targets or other custom targets</source>
        <translation>使用棋盘格标靶或其他自定义标靶</translation>
    </message>
    <message>
        <source>Could not detect enough targets</source>
        <translation>无法检测到足够的标靶</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Add custom targets</source>
        <translation>添加自定义标靶</translation>
    </message>
    <message>
        <source>Targeting Wizard - Warning</source>
        <translation>标靶向导 - 警告</translation>
    </message>
    <message>
        <source>It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?</source>
        <translation>您似乎已有有效的标靶结果。继续将重置之前的结果。是否仍然继续？</translation>
    </message>
    <message>
        <source>Continue Anyway</source>
        <translation>仍然继续</translation>
    </message>
    <message>
        <source>Remove All Targets</source>
        <translation>移除所有标靶</translation>
    </message>
    <message>
        <source>Warning:
This will remove all control targets, target associations and any reference distances.
Continue?</source>
        <translation>警告：
这将移除所有控制标靶、标靶关联和参考距离。
是否继续？</translation>
    </message>
    <message>
        <source>Survey Control File Options</source>
        <translation>测量控制文件选项</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to import:</source>
        <translation>请选择要导入的文件的单位和坐标系类型：</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to export:</source>
        <translation>请选择要导出的文件的单位和坐标系类型：</translation>
    </message>
    <message>
        <source>X Y Z (default/right handed)</source>
        <translation>X Y Z（默认/右手系）</translation>
    </message>
    <message>
        <source>N E Z (geodetic/left handed)</source>
        <translation>N E Z（大地/左手系）</translation>
    </message>
    <message>
        <source>Overwrite Control Target File?</source>
        <translation>是否覆盖控制标靶文件？</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Please choose if you want to associate surveyed targets or use only distances.</source>
        <translation>请选择是关联已测量标靶，还是仅使用距离。</translation>
    </message>
    <message>
        <source>Surveyed targets only</source>
        <translation>仅已测量标靶</translation>
    </message>
    <message>
        <source>Distances only</source>
        <translation>仅距离</translation>
    </message>
    <message>
        <source>Targeting finished. </source>
        <translation>标靶处理完成。 </translation>
    </message>
    <message>
        <source>You can now use the distances in the optimization. </source>
        <translation>现在可以在优化中使用这些距离。 </translation>
    </message>
    <message>
        <source>The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.</source>
        <translation>控制标靶坐标系现在可用作导出变换，或用作测量和标注的显示坐标系。</translation>
    </message>
    <message>
        <source>You can now use targeting in the optimization.</source>
        <translation>现在可以在优化中使用标靶。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Close and Optimize</source>
        <translation>关闭并优化</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>移除标靶数据</translation>
    </message>
    <message>
        <source>Warning:
This will remove all of the results of the target fit, the control targets and any associations.
Continue?</source>
        <translation>警告：
这将移除标靶拟合的所有结果、控制标靶及所有关联。
是否继续？</translation>
    </message>
</context>
<context>
    <name>TargetsEditBar</name>
    <message>
        <source>You have %1 surveyed targets assigned</source>
        <translation>您已指定 %1 个已测量标靶</translation>
    </message>
    <message>
        <source>Still %1 to go.</source>
        <translation>还需 %1 个。</translation>
    </message>
    <message>
        <source>You have %1 distances assigned.</source>
        <translation>您已指定 %1 个距离。</translation>
    </message>
    <message>
        <source>Still %1 to go</source>
        <translation>还需 %1 个</translation>
    </message>
    <message>
        <source>Propagate Assignment</source>
        <translation>传播指定</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>移除标靶数据</translation>
    </message>
</context>
<context>
    <name>TargetsInstructionDialog</name>
    <message>
        <source>View / Change Associations</source>
        <translation>查看 / 更改关联</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>标靶向导</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Restart Wizard</source>
        <translation>重新启动向导</translation>
    </message>
    <message>
        <source>All control targets were associated to detected points.</source>
        <translation>所有控制标靶均已关联到检测点。</translation>
    </message>
    <message>
        <source>Control targets were associated to detected points.</source>
        <translation>控制标靶已关联到检测点。</translation>
    </message>
    <message>
        <source>You need at least 3 associated targets to use targeting.</source>
        <translation>至少需要 3 个已关联的标靶才能使用标靶。</translation>
    </message>
    <message>
        <source>Please associate more targets.</source>
        <translation>请关联更多标靶。</translation>
    </message>
    <message>
        <source>Failed to fit targets.</source>
        <translation>标靶拟合失败。</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated.</source>
        <translation>无法计算标靶拟合。</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates and target associations.</source>
        <translation>请检查测量控制坐标和标靶关联。</translation>
    </message>
    <message>
        <source>The control targets were fitted to the detected April Tags but the fit error was high.</source>
        <translation>控制标靶已拟合到检测到的 AprilTag，但拟合误差较大。</translation>
    </message>
    <message>
        <source>Please double-check the units setting for the control file as well as its coordinate handedness.</source>
        <translation>请仔细检查控制文件的单位设置及其坐标系的左右手性。</translation>
    </message>
    <message>
        <source>You can also continue using this target fit but may not be satisfied with the results.</source>
        <translation>您也可以继续使用此标靶拟合，但结果可能不尽如人意。</translation>
    </message>
    <message>
        <source>The mean error of the target fit is </source>
        <translation>标靶拟合的平均误差 </translation>
    </message>
    <message>
        <source> which is higher than the threshold of </source>
        <translation> 高于阈值 </translation>
    </message>
    <message>
        <source>Please check that there are no wrong target associations.</source>
        <translation>请检查是否存在错误的标靶关联。</translation>
    </message>
    <message>
        <source>You can also continue using this target fit.</source>
        <translation>您也可以继续使用此标靶拟合。</translation>
    </message>
    <message>
        <source>Target fit successful.</source>
        <translation>标靶拟合成功。</translation>
    </message>
    <message>
        <source>Click </source>
        <translation>点击 </translation>
    </message>
    <message>
        <source> to see the key frames; open one and </source>
        <translation> 查看关键帧；打开其中一个，然后 </translation>
    </message>
    <message>
        <source>Please associate the distances.</source>
        <translation>请关联距离。</translation>
    </message>
    <message>
        <source>You need to associate both targets that form a distance to associate the distance.</source>
        <translation>要关联一个距离，需要关联构成该距离的两个标靶。</translation>
    </message>
    <message>
        <source>Follow the instructions at the bottom of the screen.</source>
        <translation>请按照屏幕底部的说明操作。</translation>
    </message>
    <message>
        <source>click each of the two targets of a distance and choose its control target there.</source>
        <translation>点击构成距离的两个标靶，并在那里分别选择其控制标靶。</translation>
    </message>
    <message>
        <source>You have not assigned any distances yet.</source>
        <translation>您尚未指定任何距离。</translation>
    </message>
    <message>
        <source>You have not assigned all distances yet.</source>
        <translation>您尚未指定所有距离。</translation>
    </message>
    <message>
        <source> to assign the remaining distances.</source>
        <translation> 指定其余距离。</translation>
    </message>
    <message>
        <source>You can also click </source>
        <translation>您也可以点击 </translation>
    </message>
    <message>
        <source> to continue with the distances you have associated.</source>
        <translation> 以使用已关联的距离继续。</translation>
    </message>
    <message>
        <source>You have associated all distances. Please click </source>
        <translation>您已关联所有距离。请点击 </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation> 继续。</translation>
    </message>
    <message>
        <source>Please associate checkerboard targets with the correct survey control points.</source>
        <translation>请将棋盘格标靶与正确的测量控制点关联。</translation>
    </message>
    <message>
        <source>You can also add custom targets.</source>
        <translation>您也可以添加自定义标靶。</translation>
    </message>
    <message>
        <source>You need at least 3 unique target associations.</source>
        <translation>至少需要 3 个唯一的标靶关联。</translation>
    </message>
    <message>
        <source>click a detected target and choose its survey control point there.</source>
        <translation>点击检测到的标靶，并在那里选择其测量控制点。</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.</source>
        <translation>无法计算标靶拟合：已关联的标靶位于同一直线上，因此无法确定扫描绕该直线的旋转。</translation>
    </message>
    <message>
        <source>Please associate at least 3 different targets that do not lie on one line.</source>
        <translation>请关联至少 3 个不在同一直线上的不同标靶。</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be checked: the scan has only one key frame.</source>
        <translation>无法检查目标拟合：扫描只有一个关键帧。</translation>
    </message>
    <message>
        <source>Please use a scan with at least two key frames.</source>
        <translation>请使用至少有两个关键帧的扫描。</translation>
    </message>
    <message>
        <source>The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.</source>
        <translation>控制目标与扫描不符：它们距扫描所见位置 %1（RMS，最大 %2），超过了目标测量所允许的 %3（RMS，每个 %4）。未使用该拟合。</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates, their units and handedness, and the target associations.</source>
        <translation>请检查测量控制点坐标、其单位和坐标系手性，以及目标关联。</translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation>将传感器保持在距被扫描表面约一米处。</translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation>缓慢移动，并使部分已扫描区域始终保持在视野中。</translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation>闭合回路：回到起点。</translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation>更改视角</translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation>用一根手指或鼠标左键拖动以旋转场景。</translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation>双指捏合或转动鼠标滚轮进行缩放。</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation>点按场景中的两个点以测量它们之间的距离。</translation>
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
        <translation>毫米</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation>厘米</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>metres</source>
        <translation>米</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>英寸</translation>
    </message>
    <message>
        <source>ft</source>
        <translation>ft</translation>
    </message>
    <message>
        <source>feet</source>
        <translation>英尺</translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation>美国测量英尺</translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation>标题</translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation>操作 1</translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation>操作 2</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>View3DAnnotationsOverlay</name>
    <message>
        <source>Open Image</source>
        <translation>打开图像</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>图像文件 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Save Annotations As...</source>
        <translation>标注另存为...</translation>
    </message>
    <message>
        <source>Caption field is a minimum requirement for the completion.</source>
        <translation>完成标注至少需要填写标题字段。</translation>
    </message>
    <message>
        <source>Add/Detect</source>
        <translation>添加/检测</translation>
    </message>
    <message>
        <source>Complete
Unfinished</source>
        <translation>完成
未完成项</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>管理</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>可见性</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>Press and hold on the scan to add an annotation there.</source>
        <translation>在扫描上长按即可在该处添加标注。</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>标注</translation>
    </message>
    <message>
        <source>Unfinished Annotations </source>
        <translation>未完成的标注 </translation>
    </message>
    <message>
        <source>List All</source>
        <translation>全部列出</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>点</translation>
    </message>
    <message>
        <source>Planes</source>
        <translation>平面</translation>
    </message>
    <message>
        <source>Cylinders</source>
        <translation>圆柱</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>照片</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Pick an annotation class:</source>
        <translation>选择标注类别：</translation>
    </message>
    <message>
        <source>Point type: The image during capture will be discarded.</source>
        <translation>点类型：采集时的图像将被丢弃。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>View3DCoordinatesOverlay</name>
    <message>
        <source>No plane was found where you held, and nothing was changed. Press and hold on the middle of a flat surface, away from its edges.</source>
        <translation>您长按的位置未找到平面，未做任何更改。请在平坦表面的中间（远离边缘）长按。</translation>
    </message>
</context>
<context>
    <name>View3DDCDOverlay</name>
    <message>
        <source>Rotation</source>
        <translation>旋转</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>混合</translation>
    </message>
    <message>
        <source>Deviation map</source>
        <translation>偏差图</translation>
    </message>
    <message>
        <source>Color threshold</source>
        <translation>颜色阈值</translation>
    </message>
    <message>
        <source>Waiting for authentication</source>
        <translation>正在等待身份验证</translation>
    </message>
    <message>
        <source>Waiting for authentication...</source>
        <translation>正在等待身份验证...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Choose Model</source>
        <translation>选择模型</translation>
    </message>
    <message>
        <source>Choose project</source>
        <translation>选择项目</translation>
    </message>
    <message>
        <source>Choose Alignment Method</source>
        <translation>选择对齐方法</translation>
    </message>
    <message>
        <source>3 planes</source>
        <translation>3 个平面</translation>
    </message>
    <message>
        <source>Flanged pipe</source>
        <translation>法兰管道</translation>
    </message>
    <message>
        <source>2 cylinders</source>
        <translation>2 个圆柱</translation>
    </message>
    <message>
        <source>Units required</source>
        <translation>需要单位</translation>
    </message>
    <message>
        <source>Please select the right units for the file:</source>
        <translation>请为该文件选择正确的单位：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Reset Design Compare data</source>
        <translation>重置设计比较数据</translation>
    </message>
    <message>
        <source>Publishing to Assemble...</source>
        <translation>正在发布到 Assemble...</translation>
    </message>
    <message>
        <source>Design file of the scan</source>
        <translation>扫描的设计文件</translation>
    </message>
    <message>
        <source>This scan names a design file on this computer that was not chosen here:
%1
Read it as the scan&apos;s design?</source>
        <translation>此扫描指定了本计算机上一个未在此处选择的设计文件：
%1
要将其作为扫描的设计读取吗？</translation>
    </message>
    <message>
        <source>Read it</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>Do not read it</source>
        <translation>不读取</translation>
    </message>
</context>
<context>
    <name>View3DDesignCompareEntry</name>
    <message>
        <source>Please select a design file to open</source>
        <translation>请选择要打开的设计文件</translation>
    </message>
    <message>
        <source>Design comparison</source>
        <translation>设计比较</translation>
    </message>
    <message>
        <source>Open local design file</source>
        <translation>打开本地设计文件</translation>
    </message>
    <message>
        <source>From Assemble</source>
        <translation>从 Assemble</translation>
    </message>
</context>
<context>
    <name>View3DDimensioningOverlay</name>
    <message>
        <source>Press and hold on the floor next to the object to pick the floor.</source>
        <translation>在物体旁边的地面上长按以选取地面。</translation>
    </message>
    <message>
        <source>No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>没有与该矩形匹配的包围盒：矩形内物体的点太少。请围绕整个物体绘制矩形，然后按“拟合包围盒”。</translation>
    </message>
    <message>
        <source>Draw a rectangle around the object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>围绕物体绘制一个矩形，然后按“拟合包围盒”。</translation>
    </message>
    <message>
        <source>Fit Bounding Box</source>
        <translation>拟合包围盒</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Volume: %1</source>
        <translation>体积：%1</translation>
    </message>
</context>
<context>
    <name>View3DFillVolumeOverlay</name>
    <message>
        <source>Press and hold on the floor next to the region to pick the floor.</source>
        <translation>在区域旁边的地面上长按以选取地面。</translation>
    </message>
    <message>
        <source>Press and hold to add outline points; click the start point to close the outline.</source>
        <translation>长按以添加轮廓点；点击起点以闭合轮廓。</translation>
    </message>
    <message>
        <source>Press and hold to add outline points around the region.</source>
        <translation>长按以在区域周围添加轮廓点。</translation>
    </message>
    <message>
        <source>Fill Volume: %1</source>
        <translation>填方体积：%1</translation>
    </message>
    <message>
        <source>Area: %1</source>
        <translation>面积：%1</translation>
    </message>
    <message>
        <source>Plane height: %1</source>
        <translation>平面高度：%1</translation>
    </message>
    <message>
        <source>Edit Outline</source>
        <translation>编辑轮廓</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Tilt X: %1</source>
        <translation>倾斜 X：%1</translation>
    </message>
    <message>
        <source>Tilt Y: %1</source>
        <translation>倾斜 Y：%1</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapMode</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapOverlay</name>
    <message>
        <source>No map tile server is set.</source>
        <translation>未设置地图瓦片服务器。</translation>
    </message>
    <message>
        <source>Name a server of z/x/y.png map tiles as &quot;tileHost&quot; in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.</source>
        <translation>请在设置文件（~/.config/Halvane/Orbex.conf）的 [gnssMap] 部分中，将提供 z/x/y.png 地图瓦片的服务器设置为 &quot;tileHost&quot;，然后重新打开地图。</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>请检查您的互联网连接。</translation>
    </message>
    <message>
        <source>Trajectory</source>
        <translation>轨迹</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>标注</translation>
    </message>
    <message>
        <source>No trajectory is available.</source>
        <translation>没有可用的轨迹。</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>纬度： </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>经度： </translation>
    </message>
    <message>
        <source>Altitude: </source>
        <translation>海拔： </translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>Used satellites</source>
        <translation>使用的卫星数</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>GNSS data position</source>
        <translation>GNSS 数据位置</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>View3DHiResOverlay</name>
    <message>
        <source>Shot %1</source>
        <translation>高清照片 %1</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>该扫描没有高清照片。</translation>
    </message>
</context>
<context>
    <name>View3DImageExport</name>
    <message>
        <source>The images cannot be exported in this window.</source>
        <translation>无法在此窗口中导出图像。</translation>
    </message>
    <message>
        <source>The scan has no key frames.</source>
        <translation>该扫描没有关键帧。</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>该扫描没有高清照片。</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be made.</source>
        <translation>无法创建文件夹“%1”。</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>One of the %1 files exists already in the folder &quot;%2&quot;.
Do you want to overwrite it?</source>
        <translation>%1 个文件中有一个已存在于文件夹“%2”中。
是否覆盖？</translation>
    </message>
    <message>
        <source>%1 of the %2 files exist already in the folder &quot;%3&quot;.
Do you want to overwrite them?</source>
        <translation>%2 个文件中有 %1 个已存在于文件夹“%3”中。
是否覆盖？</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Keep Existing</source>
        <translation>保留现有文件</translation>
    </message>
    <message>
        <source>The pose list cannot be saved to the folder &quot;%1&quot;.</source>
        <translation>无法将位姿列表保存到文件夹“%1”。</translation>
    </message>
    <message>
        <source>Exporting sensor frames...</source>
        <translation>正在导出传感器帧...</translation>
    </message>
    <message>
        <source>Exporting hi-res shots...</source>
        <translation>正在导出高清照片...</translation>
    </message>
    <message>
        <source>The image %1 cannot be saved to the folder &quot;%2&quot;.</source>
        <translation>无法将图像 %1 保存到文件夹“%2”。</translation>
    </message>
    <message>
        <source>The folder cannot be made here.</source>
        <translation>无法在此处创建文件夹。</translation>
    </message>
    <message>
        <source>You may not write to this folder.</source>
        <translation>您无权写入此文件夹。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>磁盘已满。</translation>
    </message>
    <message>
        <source>The file could not be written; the log names the reason.</source>
        <translation>无法写入文件；日志中记录了原因。</translation>
    </message>
</context>
<context>
    <name>View3DKFViewGroup</name>
    <message>
        <source>Picking measurement point at this location failed!</source>
        <translation>无法在此位置选取测量点！</translation>
    </message>
    <message>
        <source>Picking annotation coordinate at this location failed!</source>
        <translation>无法在此位置选取标注坐标！</translation>
    </message>
    <message>
        <source>Picking point at this location failed!</source>
        <translation>无法在此位置选取点！</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place a measurement point.</source>
        <translation>在帧中长按以放置测量点。</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place the annotation.</source>
        <translation>在帧中长按以放置标注。</translation>
    </message>
    <message>
        <source>Press and hold in the frame to add a target there.</source>
        <translation>在帧中长按以在该处添加标靶。</translation>
    </message>
    <message>
        <source>Press and hold in the frame to pick the point.</source>
        <translation>在帧中长按以选取点。</translation>
    </message>
</context>
<context>
    <name>View3DMeasurementOverlay</name>
    <message>
        <source>Press and hold on the scan to place the start point.</source>
        <translation>在扫描上长按以放置起点。</translation>
    </message>
    <message>
        <source>Press and hold on the scan to place the end point.</source>
        <translation>在扫描上长按以放置终点。</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>全部导出</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>New Measurement</source>
        <translation>新建测量</translation>
    </message>
    <message>
        <source>Annotation: %1</source>
        <translation>标注：%1</translation>
    </message>
    <message>
        <source>Photo: %1</source>
        <translation>照片：%1</translation>
    </message>
    <message>
        <source>Plane: %1</source>
        <translation>平面：%1</translation>
    </message>
    <message>
        <source>Cylinder: %1</source>
        <translation>圆柱：%1</translation>
    </message>
    <message>
        <source>Control Target</source>
        <translation>控制标靶</translation>
    </message>
    <message>
        <source>Checkerboard Target</source>
        <translation>棋盘格标靶</translation>
    </message>
    <message>
        <source>April Tag %1</source>
        <translation>AprilTag %1</translation>
    </message>
    <message>
        <source>Free Point</source>
        <translation>自由点</translation>
    </message>
    <message>
        <source>Snap to target:</source>
        <translation>吸附到标靶：</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>标题：</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>There is no surface where you held. Press and hold on the scan itself.</source>
        <translation>您长按的位置没有表面。请在扫描本身上长按。</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>导出完成</translation>
    </message>
    <message>
        <source>The measurements were exported to:</source>
        <translation>测量已导出到：</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>The measurements could not be written to the file (the log names the reason):</source>
        <translation>无法将测量写入文件（日志中记有原因）：</translation>
    </message>
</context>
<context>
    <name>View3DOptimiseDialog</name>
    <message>
        <source>Optimization</source>
        <translation>优化</translation>
    </message>
    <message>
        <source>Optimizing may take several minutes.</source>
        <translation>优化可能需要几分钟。</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Targeting</source>
        <translation>标靶</translation>
    </message>
    <message>
        <source>Scale bars found in the scan: %1</source>
        <translation>在扫描中找到的比例尺：%1</translation>
    </message>
    <message>
        <source>Use scale bars</source>
        <translation>使用比例尺</translation>
    </message>
</context>
<context>
    <name>View3DStairCaseSummary</name>
    <message>
        <source>Floors: </source>
        <translation>地面：</translation>
    </message>
    <message>
        <source>Walls Side A: </source>
        <translation>A 侧墙面：</translation>
    </message>
    <message>
        <source>Walls Side B: </source>
        <translation>B 侧墙面：</translation>
    </message>
    <message>
        <source>Walls Side C: </source>
        <translation>C 侧墙面：</translation>
    </message>
    <message>
        <source>Walls Side D: </source>
        <translation>D 侧墙面：</translation>
    </message>
    <message>
        <source>Staircase</source>
        <translation>楼梯</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>优化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Landings to capture: %1</source>
        <translation>待采集平台：%1</translation>
    </message>
</context>
<context>
    <name>View3DTargetingOverlay</name>
    <message>
        <source>Touch the square/circle around an April Tag to set/unset as active or add control coordinates.</source>
        <translation>触摸 AprilTag 周围的方框/圆圈，可将其设为活动/非活动，或添加控制坐标。</translation>
    </message>
    <message>
        <source>Select a frame to set April Tag as active/inactive or to remove it.</source>
        <translation>选择一帧，以将 AprilTag 设为活动/非活动或将其移除。</translation>
    </message>
    <message>
        <source>Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.</source>
        <translation>触摸检测到的棋盘格标靶周围的方框/圆圈，可将其与控制点关联或取消关联。</translation>
    </message>
    <message>
        <source>Select a frame to add or edit checkerboard target to control point associations.</source>
        <translation>选择一帧，以添加或编辑棋盘格标靶与控制点的关联。</translation>
    </message>
    <message>
        <source>You may want to add more associations for a more robust target fit</source>
        <translation>您可以添加更多关联，使标靶拟合更稳健</translation>
    </message>
    <message>
        <source>Select a frame to associate a checkerboard target with a control point, or to add a target manually.</source>
        <translation>选择一帧，以将棋盘格标靶与控制点关联，或手动添加标靶。</translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation>3D 视图</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>图库</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>The scan could not be opened:</source>
        <translation>无法打开扫描：</translation>
    </message>
    <message>
        <source>The scan has not been saved.</source>
        <translation>扫描尚未保存。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>The scan could not be saved</source>
        <translation>无法保存扫描</translation>
    </message>
    <message>
        <source>The scan is kept, unsaved, until you close this page. Choose &quot;Save As&quot; to save it in another folder.</source>
        <translation>在您关闭此页面之前，扫描将以未保存状态保留。选择“另存为”可将其保存到其他文件夹。</translation>
    </message>
    <message>
        <source>The scan could not be opened</source>
        <translation>无法打开扫描</translation>
    </message>
    <message>
        <source>PLY, one file per key frame (*.ply)</source>
        <translation>PLY，每个关键帧一个文件 (*.ply)</translation>
    </message>
    <message>
        <source>PTX, one file per key frame (*.ptx)</source>
        <translation>PTX，每个关键帧一个文件 (*.ptx)</translation>
    </message>
    <message>
        <source>Sensor frame images and poses (*)</source>
        <translation>传感器帧图像和位姿 (*)</translation>
    </message>
    <message>
        <source>Hi-res shot images and poses (*)</source>
        <translation>高清照片图像和位姿 (*)</translation>
    </message>
    <message>
        <source>Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.</source>
        <translation>长度单位为 %1（%2），即在“设置 &gt; 单位 / 更多”中选择的单位。E57 文件始终以米为单位。</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; already exists. Write the files into it?</source>
        <translation>文件夹“%1”已存在。是否将文件写入该文件夹？</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>导出完成</translation>
    </message>
    <message>
        <source>The files are in the folder:</source>
        <translation>文件位于以下文件夹：</translation>
    </message>
    <message>
        <source>The scan was exported to:</source>
        <translation>扫描已导出到：</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>The scan itself is unchanged.</source>
        <translation>扫描本身未更改。</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>主视图</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>顶视图</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>侧视图</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>前视图</translation>
    </message>
    <message>
        <source>Orthographic</source>
        <translation>正交</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Optimise</source>
        <translation>优化</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>过滤</translation>
    </message>
    <message>
        <source>To Scanner</source>
        <translation>发送至扫描仪</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Fill Volume</source>
        <translation>填方体积</translation>
    </message>
    <message>
        <source>Annotate</source>
        <translation>标注</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>标靶</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>高清照片</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>坐标</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>设计</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>地图</translation>
    </message>
    <message>
        <source>3D Scan</source>
        <translation>3D 扫描</translation>
    </message>
    <message>
        <source>Sensor Frames</source>
        <translation>传感器帧</translation>
    </message>
    <message>
        <source>The scan has not been saved</source>
        <translation>扫描尚未保存</translation>
    </message>
    <message>
        <source>The scan could not be saved and will be lost.
Do you want to leave it unsaved?</source>
        <translation>无法保存扫描，扫描将会丢失。
是否不保存直接离开？</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>离开</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>The scan has changes that have not been saved.
Do you want to save them before leaving?</source>
        <translation>扫描有尚未保存的更改。
是否在离开前保存？</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>不保存并离开</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>截图已保存：%1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved.</source>
        <translation>无法保存截图。</translation>
    </message>
    <message>
        <source>The annotations were exported to:</source>
        <translation>标注已导出到：</translation>
    </message>
    <message>
        <source>The annotations could not be written to the file:</source>
        <translation>无法将标注写入文件：</translation>
    </message>
</context>
<context>
    <name>WarmUpVisualizer</name>
    <message>
        <source>Warm up complete.</source>
        <translation>预热完成。</translation>
    </message>
    <message>
        <source>Warming up...</source>
        <translation>正在预热...</translation>
    </message>
    <message>
        <source>Time remaining: </source>
        <translation>剩余时间： </translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Warning: Skipping the warm up process may lead to inaccuracies in the scan data.
Keep holding down the Skip button to skip the warm up.</source>
        <translation>警告：跳过预热过程可能导致扫描数据不准确。
如需跳过预热，请按住“跳过”按钮。</translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation>继续之前，请考虑关闭下列部分进程。</translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation>在使用 %1 进行实时扫描或优化时运行其他占用大量内存的应用程序，可能会影响采集和优化的速度与能力。</translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation>不再显示</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>终止</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
</context>
</TS>
