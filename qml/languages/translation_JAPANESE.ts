<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AboutPage</name>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>バージョン </translation>
    </message>
    <message>
        <source>© The Orbex developers. All rights reserved.</source>
        <translation>© Orbex の開発者。無断複写・転載を禁じます。</translation>
    </message>
    <message>
        <source>Orbex is a trademark of its makers.</source>
        <translation>Orbex は開発元の商標です。</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message>
        <source>EULA</source>
        <translation>使用許諾契約</translation>
    </message>
    <message>
        <source>OS Licenses</source>
        <translation>OSS ライセンス</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message>
        <source>Supported Sensor APIs:</source>
        <translation>対応センサー API:</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>エンドユーザー使用許諾契約</translation>
    </message>
</context>
<context>
    <name>AddChangeDistanceDialog</name>
    <message>
        <source>Target to target distance</source>
        <translation>ターゲット間距離</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>作成</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>AddChangeTargetDialog</name>
    <message>
        <source>Modify a Survey Conrol Target</source>
        <translation>測量基準ターゲットの変更</translation>
    </message>
    <message>
        <source>Create a New Survey Control Target</source>
        <translation>測量基準ターゲットの新規作成</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>作成</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Target name:</source>
        <translation>ターゲット名:</translation>
    </message>
    <message>
        <source>Select...</source>
        <translation>選択...</translation>
    </message>
    <message>
        <source>Surveyed Target</source>
        <translation>測量済みターゲット</translation>
    </message>
    <message>
        <source>Scale Target</source>
        <translation>スケールターゲット</translation>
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
        <translation>X Y Z (既定)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (測地)</translation>
    </message>
</context>
<context>
    <name>AdvancedSettingsPane</name>
    <message>
        <source>Advanced
Settings</source>
        <translation>詳細
設定</translation>
    </message>
    <message>
        <source>Scene Size Settings</source>
        <translation>シーンサイズ設定</translation>
    </message>
    <message>
        <source>CPU/GPU Settings</source>
        <translation>CPU/GPU 設定</translation>
    </message>
    <message>
        <source>Special Applications</source>
        <translation>特殊用途</translation>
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
        <translation>フィールド数が上限に達しました。</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>フィールド名</translation>
    </message>
    <message>
        <source>Field Type</source>
        <translation>フィールドの種類</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>必須</translation>
    </message>
</context>
<context>
    <name>AnnotationListView</name>
    <message>
        <source>(Unfinished)</source>
        <translation>(未完了)</translation>
    </message>
</context>
<context>
    <name>AnnotationsAndPhotoSettingsPane</name>
    <message>
        <source>Photos &amp;
Annotations</source>
        <translation>写真と
注釈</translation>
    </message>
    <message>
        <source>During Mapping:</source>
        <translation>マッピング中:</translation>
    </message>
    <message>
        <source>After Mapping:</source>
        <translation>マッピング後:</translation>
    </message>
    <message>
        <source>Annotations are always opaque in 3D View</source>
        <translation>3D ビューで注釈を常に不透明にする</translation>
    </message>
    <message>
        <source>Show Crosshair at Annotation Point</source>
        <translation>注釈点に十字線を表示</translation>
    </message>
    <message>
        <source>Setup Annotation Classes</source>
        <translation>注釈クラスの設定</translation>
    </message>
</context>
<context>
    <name>AppearanceSettingsPane</name>
    <message>
        <source>Units / More</source>
        <translation>単位 / その他</translation>
    </message>
    <message>
        <source>Unit:</source>
        <translation>単位:</translation>
    </message>
    <message>
        <source>Enable App Analytics</source>
        <translation>利用統計を有効にする</translation>
    </message>
    <message>
        <source>Invert mouse wheel zoom</source>
        <translation>マウスホイールのズーム方向を反転</translation>
    </message>
    <message>
        <source>Right mouse panning</source>
        <translation>右ボタンでパン</translation>
    </message>
    <message>
        <source>Enable native file dialog</source>
        <translation>OS のファイルダイアログを使用</translation>
    </message>
    <message>
        <source>Show FPS</source>
        <translation>FPS を表示</translation>
    </message>
    <message>
        <source>Watermark Screenshots</source>
        <translation>スクリーンショットに透かしを入れる</translation>
    </message>
    <message>
        <source>Screenshots have transparent background</source>
        <translation>スクリーンショットの背景を透明にする</translation>
    </message>
    <message>
        <source>Store high-res sensor frames (increases RAM consumption).</source>
        <translation>高解像度のセンサーフレームを保存する (RAM の使用量が増えます)。</translation>
    </message>
    <message>
        <source>Re-enable UI Tips</source>
        <translation>ヒントを再表示</translation>
    </message>
</context>
<context>
    <name>AutoHideTextBox</name>
    <message>
        <source>AutoHide</source>
        <translation>自動的に隠す</translation>
    </message>
</context>
<context>
    <name>BrandingProvider</name>
    <message>
        <source>HV Files</source>
        <translation>HV ファイル</translation>
    </message>
    <message>
        <source>HVX Files</source>
        <translation>HVX ファイル</translation>
    </message>
</context>
<context>
    <name>BrunsonBarDialog</name>
    <message>
        <source>undefined</source>
        <translation>未定義</translation>
    </message>
    <message>
        <source>Optimization - Brunson Scale Bars</source>
        <translation>最適化 - Brunson スケールバー</translation>
    </message>
    <message>
        <source>One or more scale bar objects have been detected in the scan:</source>
        <translation>スキャン内で 1 つ以上のスケールバーが検出されました:</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>長さ</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Undetermined</source>
        <translation>未確定</translation>
    </message>
    <message>
        <source>Red-end Bar</source>
        <translation>赤端バー</translation>
    </message>
    <message>
        <source>Green-end Bar</source>
        <translation>緑端バー</translation>
    </message>
    <message>
        <source>Blue-end Bar</source>
        <translation>青端バー</translation>
    </message>
    <message>
        <source>Environment Temperature:</source>
        <translation>周囲温度:</translation>
    </message>
    <message>
        <source>Celsius</source>
        <translation>摂氏</translation>
    </message>
    <message>
        <source>Fahrenheit</source>
        <translation>華氏</translation>
    </message>
</context>
<context>
    <name>CalibrationFileSection</name>
    <message>
        <source>Calibration File:</source>
        <translation>キャリブレーションファイル:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>変更...</translation>
    </message>
    <message>
        <source>Find Calibration File</source>
        <translation>キャリブレーションファイルを検索</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
</context>
<context>
    <name>CameraConnections</name>
    <message>
        <source>The playback camera&apos;s sequence cannot be read:</source>
        <translation>再生カメラのシーケンスを読み込めません:</translation>
    </message>
    <message>
        <source>Please connect a supported 3D sensor to enable scanning.</source>
        <translation>スキャンするには、対応する3Dセンサーを接続してください。</translation>
    </message>
    <message>
        <source>The selected primary 3D sensor is not available. Please choose another one.</source>
        <translation>選択したメインの3Dセンサーは使用できません。別のセンサーを選択してください。</translation>
    </message>
    <message>
        <source>At least one calibration file does not match a connected camera or camera type.</source>
        <translation>少なくとも1つのキャリブレーションファイルが、接続されたカメラまたはカメラの種類と一致しません。</translation>
    </message>
    <message>
        <source>A selected camera configuration cannot be used.</source>
        <translation>選択したカメラ構成は使用できません。</translation>
    </message>
    <message>
        <source>Please check your camera connection(s).</source>
        <translation>カメラの接続を確認してください。</translation>
    </message>
    <message>
        <source>Your camera is not operating in USB-3 mode.</source>
        <translation>カメラがUSB 3モードで動作していません。</translation>
    </message>
    <message>
        <source>A connected sensor cannot be used.</source>
        <translation>接続されたセンサーは使用できません。</translation>
    </message>
    <message>
        <source>No default calibration has been set for the connected camera.</source>
        <translation>接続されたカメラに既定のキャリブレーションが設定されていません。</translation>
    </message>
    <message>
        <source>The sensor is operating in USB-2 mode.</source>
        <translation>センサーはUSB 2モードで動作しています。</translation>
    </message>
    <message>
        <source>No Fallback Calibration</source>
        <translation>代替キャリブレーションなし</translation>
    </message>
    <message>
        <source>China Fallback Calibration</source>
        <translation>代替キャリブレーション (中国)</translation>
    </message>
    <message>
        <source>Thailand Fallback Calibration</source>
        <translation>代替キャリブレーション (タイ)</translation>
    </message>
    <message>
        <source>Unknown Calibration Status</source>
        <translation>キャリブレーション状態不明</translation>
    </message>
</context>
<context>
    <name>ColorPage</name>
    <message>
        <source>Use LiDAR IR as &quot;Color&quot; Stream</source>
        <translation>LiDAR の IR を「カラー」ストリームとして使用</translation>
    </message>
    <message>
        <source>Color Sensor Resolution: </source>
        <translation>カラーセンサー解像度: </translation>
    </message>
</context>
<context>
    <name>ConfigPage</name>
    <message>
        <source>Config. File:</source>
        <translation>設定ファイル:</translation>
    </message>
    <message>
        <source>Using Built-In Configuration</source>
        <translation>内蔵の設定を使用中</translation>
    </message>
    <message>
        <source>-- No Configuration --</source>
        <translation>-- 設定なし --</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>変更...</translation>
    </message>
    <message>
        <source>Find Configuration File</source>
        <translation>設定ファイルを検索</translation>
    </message>
    <message>
        <source>Use built-in</source>
        <translation>内蔵を使用</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Current FW Version: </source>
        <translation>現在のファームウェア バージョン: </translation>
    </message>
    <message>
        <source>Change Firmware...</source>
        <translation>ファームウェアを変更...</translation>
    </message>
    <message>
        <source>Find Firmware File</source>
        <translation>ファームウェア ファイルを検索</translation>
    </message>
    <message>
        <source>Firmware Update Recommended!</source>
        <translation>ファームウェアの更新を推奨します!</translation>
    </message>
    <message>
        <source>Recommended Version: </source>
        <translation>推奨バージョン: </translation>
    </message>
    <message>
        <source>Install Recommended Firmware</source>
        <translation>推奨ファームウェアをインストール</translation>
    </message>
</context>
<context>
    <name>CoordAndUnitSettingsWidget</name>
    <message>
        <source>Raw</source>
        <translation>元の座標</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>User Defined</source>
        <translation>ユーザー定義</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>ターゲット</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>設計</translation>
    </message>
    <message>
        <source>Active System</source>
        <translation>使用中の座標系</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>検出</translation>
    </message>
    <message>
        <source>Set...</source>
        <translation>設定...</translation>
    </message>
</context>
<context>
    <name>CoordEditBar</name>
    <message>
        <source>Coordinates Lat/Long</source>
        <translation>緯度/経度座標</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>座標系</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (既定)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (測地)</translation>
    </message>
    <message>
        <source>Reset Origin</source>
        <translation>原点をリセット</translation>
    </message>
    <message>
        <source>Pick Origin</source>
        <translation>原点を選択</translation>
    </message>
    <message>
        <source>Assign
Coordinate</source>
        <translation>座標を
割り当て</translation>
    </message>
    <message>
        <source>Assign
Lat/Long</source>
        <translation>緯度/経度を
割り当て</translation>
    </message>
    <message>
        <source>Origin control point:</source>
        <translation>原点の基準点:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>State Plane 座標:</translation>
    </message>
    <message>
        <source>Lat/Long:</source>
        <translation>緯度/経度:</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Align coord. axes to planes:</source>
        <translation>座標軸を平面に合わせる:</translation>
    </message>
    <message>
        <source>Primary</source>
        <translation>第 1</translation>
    </message>
    <message>
        <source>Secondary</source>
        <translation>第 2</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>CropAndFilterBar</name>
    <message>
        <source>Keep</source>
        <translation>保持</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>除去</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反転</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
</context>
<context>
    <name>D415DefaultCalibDialog</name>
    <message>
        <source>No %1 calibration set</source>
        <translation>%1 のキャリブレーションが設定されていません</translation>
    </message>
    <message>
        <source>A calibration file is recommended for the sensor you are using (RealSense D415).</source>
        <translation>ご使用のセンサー (RealSense D415) にはキャリブレーションファイルの使用を推奨します。</translation>
    </message>
    <message>
        <source>If you don&apos;t have a calibration file, you may select from a fallback calibration below</source>
        <translation>キャリブレーションファイルがない場合は、以下の代替キャリブレーションから選択できます</translation>
    </message>
    <message>
        <source>(please check on the bottom of your sensor to see where it was made).</source>
        <translation>(センサーの底面で製造国を確認してください)。</translation>
    </message>
    <message>
        <source>The fallback calibration may or may not improve your individual sensor accuracy.</source>
        <translation>代替キャリブレーションによって個々のセンサーの精度が向上するとは限りません。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Please pick a fallback calibration:</source>
        <translation>代替キャリブレーションを選択してください:</translation>
    </message>
</context>
<context>
    <name>DepthPage</name>
    <message>
        <source>Laser Power</source>
        <translation>レーザー出力</translation>
    </message>
    <message>
        <source>WARNING: Changing the input depth resolution is offered for increased compatibility.</source>
        <translation>警告: 入力深度解像度の変更は互換性を高めるために用意されています。</translation>
    </message>
    <message>
        <source>A change away from the default will likely lead to a decreased LiDAR range and will NOT increase the 3D reconstruction quality.</source>
        <translation>既定値から変更すると LiDAR の測距範囲が狭くなる可能性が高く、3D 再構成の品質は向上しません。</translation>
    </message>
    <message>
        <source>Any change from the default may negatively impact the precision and accuracy of the 3D reconstruction.</source>
        <translation>既定値から変更すると、3D 再構成の精度と正確度が低下するおそれがあります。</translation>
    </message>
    <message>
        <source>OK, understood.</source>
        <translation>OK、了解しました。</translation>
    </message>
    <message>
        <source>Specific to L500 series: Prefer a lower resolution for increased range. </source>
        <translation>L500 シリーズ固有: 測距範囲を広げるには低い解像度を選択してください。 </translation>
    </message>
    <message>
        <source>Higher input resolutions do NOT increase reconstruction quality in Orbex.
</source>
        <translation>入力解像度を上げても、Orbex の再構成品質は向上しません。
</translation>
    </message>
    <message>
        <source>XGA (1024 x 768) is not recommended.</source>
        <translation>XGA (1024 x 768) は推奨されません。</translation>
    </message>
    <message>
        <source>Depth Resolution: </source>
        <translation>深度解像度: </translation>
    </message>
</context>
<context>
    <name>DesignCompare</name>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to other planes.</source>
        <translation>%1で選択した平面が、他の平面と十分に直交していません。</translation>
    </message>
    <message>
        <source>The cylinder you picked in the %1 is not sufficiently orthogonal to the other cylinder.</source>
        <translation>%1で選択した円柱が、もう一方の円柱と十分に直交していません。</translation>
    </message>
    <message>
        <source>The plane you picked in the %1 is not sufficiently orthogonal to the cylinder.</source>
        <translation>%1で選択した平面が、円柱と十分に直交していません。</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>スキャン</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>設計</translation>
    </message>
    <message>
        <source>Pick %1: press and hold on a surface in the scan (left), then on the same surface in the design (right). Press Next when both are picked.</source>
        <translation>選択 %1: スキャン (左) の面を長押しし、次に設計 (右) の同じ面を長押ししてください。両方を選択したら [次へ] を押します。</translation>
    </message>
    <message>
        <source>The design is shown on the right: turn and zoom it to find surfaces that the scan shows too, then press Next.</source>
        <translation>右側に設計が表示されています。回転やズームで、スキャンにも写っている面を見つけてから [次へ] を押してください。</translation>
    </message>
    <message>
        <source>Aligning the design with the scan...</source>
        <translation>設計をスキャンに位置合わせしています...</translation>
    </message>
    <message>
        <source>Turn the design with the slider until it matches the scan, then press Next.</source>
        <translation>スライダーで設計を回転させてスキャンに合わせ、[次へ] を押してください。</translation>
    </message>
    <message>
        <source>Blend between scan and design with the slider; Deviation map colours the scan by its distance from the design.</source>
        <translation>スライダーでスキャンと設計をブレンドします。偏差マップでは、設計からの距離に応じてスキャンが色分けされます。</translation>
    </message>
</context>
<context>
    <name>DialogHandlerGallery</name>
    <message>
        <source>Delete scenes</source>
        <translation>シーンの削除</translation>
    </message>
    <message>
        <source>Please select the scenes you want to delete and press Delete again.</source>
        <translation>削除するシーンを選択し、もう一度 [削除] を押してください。</translation>
    </message>
    <message>
        <source>Optimize Scenes</source>
        <translation>シーンの最適化</translation>
    </message>
    <message>
        <source>Please select the scenes you want to optimize and press Optimize again.</source>
        <translation>最適化するシーンを選択し、もう一度 [最適化] を押してください。</translation>
    </message>
    <message>
        <source>Share scenes</source>
        <translation>シーンの共有</translation>
    </message>
    <message>
        <source>Please select the scenes you want to share and press Share again.</source>
        <translation>共有するシーンを選択し、もう一度 [共有] を押してください。</translation>
    </message>
    <message>
        <source>Archive scenes</source>
        <translation>シーンのアーカイブ</translation>
    </message>
    <message>
        <source>Please select the scenes you want to archive and press Archive again.</source>
        <translation>アーカイブするシーンを選択し、もう一度 [アーカイブ] を押してください。</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected scenes?</source>
        <translation>選択したシーンを削除してもよろしいですか?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Your camera (%1) is operating in USB mode %2 instead of 3.0 or later.&lt;br&gt;</source>
        <translation>カメラ (%1) が USB 3.0 以降ではなく USB モード %2 で動作しています。&lt;br&gt;</translation>
    </message>
    <message>
        <source>This may be caused by the physical connection (cable, port or hub), by the computer&apos;s hardware or by its camera driver. Scanning and reconstruction performance may suffer.&lt;br&gt;&lt;br&gt;</source>
        <translation>物理的な接続 (ケーブル、ポート、ハブ)、コンピューターのハードウェア、またはカメラドライバーが原因の可能性があります。スキャンと再構成の性能が低下するおそれがあります。&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>See &lt;a href=&quot;%1&quot;&gt;our knowledge base&lt;/a&gt; for help.</source>
        <translation>ヘルプは&lt;a href=&quot;%1&quot;&gt;ナレッジベース&lt;/a&gt;をご覧ください。</translation>
    </message>
    <message>
        <source>Optimize scenes</source>
        <translation>シーンの最適化</translation>
    </message>
    <message>
        <source>We recommend optimizing scenes before sharing or measuring them. Optimizing may take several minutes.

Would you like to continue?</source>
        <translation>共有や計測の前にシーンを最適化することをお勧めします。最適化には数分かかることがあります。

続行しますか?</translation>
    </message>
    <message>
        <source>I&apos;ll do it later</source>
        <translation>後で行う</translation>
    </message>
    <message>
        <source>Use April Tags for loop closure (where possible)</source>
        <translation>ループクロージャに AprilTag を使用 (可能な場合)</translation>
    </message>
    <message>
        <source>Use Plane Parallelism Constraints (where possible)</source>
        <translation>平面の平行拘束を使用 (可能な場合)</translation>
    </message>
    <message>
        <source>Apply Color Leveling</source>
        <translation>色補正を適用</translation>
    </message>
    <message>
        <source>Export Full Package After Opt.</source>
        <translation>最適化後に完全パッケージをエクスポート</translation>
    </message>
    <message>
        <source>Camera USB mode is not optimal</source>
        <translation>カメラの USB モードが最適ではありません</translation>
    </message>
    <message>
        <source>Restore scan</source>
        <translation>スキャンを復元</translation>
    </message>
    <message>
        <source>The scan %1 was saved automatically, but the program ended before it reached the gallery. Restore it into the gallery?</source>
        <translation>スキャン %1 は自動保存されましたが、ギャラリーに入る前にプログラムが終了しました。ギャラリーに復元しますか?</translation>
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
        <translation>選択したセンサーのキャリブレーションファイルが読み込まれていません!</translation>
    </message>
    <message>
        <source>You need at least 1 GB of free main memory (RAM) to begin scanning</source>
        <translation>スキャンを開始するには、1 GB 以上の空きメインメモリ (RAM) が必要です</translation>
    </message>
    <message>
        <source>%1™ requires OpenGL version 3 or newer. The version detected on your system is %2.

It is likely that the application will not function correctly and that you may be experiencing crashes or visual artifacts.

Updating your graphics driver to the most recent version may solve this issue.</source>
        <translation>%1™ には OpenGL バージョン 3 以降が必要です。お使いのシステムで検出されたバージョンは %2 です。

アプリケーションが正しく動作せず、クラッシュや表示の乱れが発生する可能性があります。

グラフィックスドライバーを最新バージョンに更新すると、この問題が解決する場合があります。</translation>
    </message>
    <message>
        <source>Insufficient Windows Version</source>
        <translation>Windows のバージョンが不十分です</translation>
    </message>
    <message>
        <source>We detected that you are running an insufficient Windows version.
Scanning in Orbex™ requires Windows 10 or later. You can continue, but you may not be able to scan.</source>
        <translation>お使いの Windows のバージョンが要件を満たしていません。
Orbex™ でスキャンするには Windows 10 以降が必要です。続行できますが、スキャンできない可能性があります。</translation>
    </message>
    <message>
        <source>OpenGL Version Too Low</source>
        <translation>OpenGL のバージョンが古すぎます</translation>
    </message>
    <message>
        <source>Okay, continue anyway</source>
        <translation>OK、このまま続行</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Graphics Driver Info</source>
        <translation>グラフィックスドライバー情報</translation>
    </message>
    <message>
        <source>An old Graphics driver was detected on your system. The detected driver is known to cause various visual errors (e.g. inoperative scene rendering or missing glyphs) in some cases. We strongly recommend that you update your Graphics driver to the latest version.

Would you like to do this now?</source>
        <translation>お使いのシステムで古いグラフィックスドライバーが検出されました。このドライバーは、場合によってさまざまな表示エラー (シーンが描画されない、文字が欠けるなど) を引き起こすことが知られています。グラフィックスドライバーを最新バージョンに更新することを強くお勧めします。

今すぐ更新しますか?</translation>
    </message>
    <message>
        <source>Yes, install New Graphics Drivers</source>
        <translation>はい、新しいグラフィックスドライバーをインストールします</translation>
    </message>
    <message>
        <source>No, don&apos;t update Graphics Drivers now</source>
        <translation>いいえ、今はグラフィックスドライバーを更新しません</translation>
    </message>
</context>
<context>
    <name>DialogHandlerScan</name>
    <message>
        <source>Stair Capture Settings</source>
        <translation>階段キャプチャ設定</translation>
    </message>
    <message>
        <source>Number of Landings:</source>
        <translation>踊り場の数:</translation>
    </message>
    <message>
        <source>(Including floor and final top landing)</source>
        <translation>(床と最上階の踊り場を含む)</translation>
    </message>
    <message>
        <source>Set Min Range</source>
        <translation>最小距離を設定</translation>
    </message>
    <message>
        <source>During scanning please ensure:</source>
        <translation>スキャン中は次の点を確認してください:</translation>
    </message>
    <message>
        <source>- The distance of scanner to stairs is &gt; </source>
        <translation>- スキャナーから階段までの距離を常に &gt; </translation>
    </message>
    <message>
        <source> at all times.</source>
        <translation> に保つこと。</translation>
    </message>
    <message>
        <source>- No people or objects are moving through scene</source>
        <translation>- シーン内を人や物が移動していないこと</translation>
    </message>
    <message>
        <source>- No duplicate tags are used</source>
        <translation>- 重複したタグを使用していないこと</translation>
    </message>
    <message>
        <source>Setting Min Range</source>
        <translation>最小距離の設定</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>The &quot;Min Range&quot; setting allows you to warn the user when getting too close to the scanned scene (which could impair the 3D result quality).
You may override the standard setting temporarily by setting a different min-range using this slider</source>
        <translation>「最小距離」設定では、スキャン対象のシーンに近づきすぎたとき (3D 結果の品質が低下するおそれがあります) にユーザーへ警告できます。
このスライダーで別の最小距離を設定すると、標準設定を一時的に変更できます</translation>
    </message>
    <message>
        <source>Back Button Pressed</source>
        <translation>[戻る] ボタンが押されました</translation>
    </message>
    <message>
        <source>You have pressed the Back button.
Would you like to abort the scan and go back to the Gallery?</source>
        <translation>[戻る] ボタンが押されました。
スキャンを中止してギャラリーに戻りますか?</translation>
    </message>
    <message>
        <source>Close %1</source>
        <translation>%1 を閉じる</translation>
    </message>
    <message>
        <source>A scan is in progress.
Would you like to abort the scan and close %1?</source>
        <translation>スキャン中です。
スキャンを中止して %1 を閉じますか?</translation>
    </message>
    <message>
        <source>Serial port error</source>
        <translation>シリアルポートのエラー</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capturing was interrupted</source>
        <translation>キャプチャが中断されました</translation>
    </message>
    <message>
        <source>Capturing was interrupted by a system event
On pressing OK you will be taken back to the Gallery view from which you will be able to start a new scan.</source>
        <translation>システムイベントによりキャプチャが中断されました
[OK] を押すとギャラリービューに戻り、新しいスキャンを開始できます。</translation>
    </message>
    <message>
        <source>3D Camera Disconnected</source>
        <translation>3D カメラが切断されました</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>破棄</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;Save&apos; to review the scene you have captured so far.
Press &apos;Discard&apos; to be taken back to the Gallery.</source>
        <translation>3D カメラがシステムから切断されました。
ここまでにキャプチャしたシーンを確認するには [保存] を押してください。
ギャラリーに戻るには [破棄] を押してください。</translation>
    </message>
    <message>
        <source>The 3D camera was disconnected from the system.
Press &apos;OK&apos; to be taken back to the Gallery.</source>
        <translation>3D カメラがシステムから切断されました。
ギャラリーに戻るには [OK] を押してください。</translation>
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
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Area: </source>
        <translation>面積: </translation>
    </message>
    <message>
        <source>Diameter: </source>
        <translation>直径: </translation>
    </message>
    <message>
        <source>Length: </source>
        <translation>長さ: </translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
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
        <translation>無効にする</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>有効にする</translation>
    </message>
    <message>
        <source>Set As Main</source>
        <translation>メインに設定</translation>
    </message>
    <message>
        <source>New Control Point</source>
        <translation>新しい基準点</translation>
    </message>
</context>
<context>
    <name>EditCaptionField</name>
    <message>
        <source>Enter caption here...</source>
        <translation>ここにキャプションを入力...</translation>
    </message>
</context>
<context>
    <name>EditChessCornerTargetMenu</name>
    <message>
        <source>Checkerboard Target</source>
        <translation>チェッカーボードターゲット</translation>
    </message>
    <message>
        <source>Set Target Association</source>
        <translation>ターゲットの関連付けを設定</translation>
    </message>
    <message>
        <source>Remove Target Association</source>
        <translation>ターゲットの関連付けを解除</translation>
    </message>
    <message>
        <source>Remove Manual Target</source>
        <translation>手動ターゲットを削除</translation>
    </message>
    <message>
        <source>New...</source>
        <translation>新規...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>EditFileField</name>
    <message>
        <source>Not Set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>Select a file to attach.</source>
        <translation>添付するファイルを選択してください。</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>すべてのファイル (*.*)</translation>
    </message>
</context>
<context>
    <name>EditLatLongField</name>
    <message>
        <source>Not Set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>Lat/Long/Height:</source>
        <translation>緯度/経度/高さ:</translation>
    </message>
    <message>
        <source>State Plane Coords:</source>
        <translation>State Plane 座標:</translation>
    </message>
</context>
<context>
    <name>EditPhotoField</name>
    <message>
        <source>Open Image</source>
        <translation>画像を開く</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>画像ファイル (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Not Set</source>
        <translation>未設定</translation>
    </message>
</context>
<context>
    <name>EulaClickThrough</name>
    <message>
        <source>License Agreement</source>
        <translation>使用許諾契約</translation>
    </message>
    <message>
        <source>I agree to the terms of the EULA</source>
        <translation>使用許諾契約の条件に同意します</translation>
    </message>
</context>
<context>
    <name>ExceptionOverlay</name>
    <message>
        <source>An unhandled exception has occurred:</source>
        <translation>ハンドルされない例外が発生しました:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>FieldValueEditor</name>
    <message>
        <source>Not Set</source>
        <translation>未設定</translation>
    </message>
</context>
<context>
    <name>FileDialogHV_V2</name>
    <message>
        <source>Not a valid path</source>
        <translation>無効なパスです</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>選択したファイルまたはフォルダーは存在しません。</translation>
    </message>
    <message>
        <source>Name Error</source>
        <translation>名前のエラー</translation>
    </message>
    <message>
        <source>The entered name is not a valid folder name.</source>
        <translation>入力した名前はフォルダー名として無効です。</translation>
    </message>
    <message>
        <source>Folder &quot;%1&quot; already exists.</source>
        <translation>フォルダー &quot;%1&quot; は既に存在します。</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; already exists.</source>
        <translation>ファイル &quot;%1&quot; は既に存在します。</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上へ</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新しいフォルダー</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>New Folder Name:</source>
        <translation>新しいフォルダー名:</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>新しいフォルダーの作成</translation>
    </message>
</context>
<context>
    <name>FileDialogService</name>
    <message>
        <source>All files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>ZIP ファイル (*.zip)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>テキストファイル (*.txt)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>テキスト (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>Obj file (*.obj)</source>
        <translation>OBJ ファイル (*.obj)</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateDialog</name>
    <message>
        <source>Camera Firmware Update</source>
        <translation>カメラのファームウェア更新</translation>
    </message>
    <message>
        <source>Updating the firmware. Do not unplug the camera.</source>
        <translation>ファームウェアを更新しています。カメラを取り外さないでください。</translation>
    </message>
    <message>
        <source>The firmware update succeeded.</source>
        <translation>ファームウェアの更新に成功しました。</translation>
    </message>
    <message>
        <source>The firmware update failed.</source>
        <translation>ファームウェアの更新に失敗しました。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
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
        <translation>ウォームアップ/新規スキャン</translation>
    </message>
    <message>
        <source>New scan</source>
        <translation>新規スキャン</translation>
    </message>
    <message>
        <source>Please confirm %1 as new primary camera</source>
        <translation>%1 を新しいメインカメラとして確定してください</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Bit empty here,
isn&apos;t it?</source>
        <translation>ここはまだ
空っぽです</translation>
    </message>
    <message>
        <source>Click to download some sample data at</source>
        <translation>クリックしてサンプルデータをダウンロード:</translation>
    </message>
    <message>
        <source>Size: %1 MB</source>
        <translation>サイズ: %1 MB</translation>
    </message>
</context>
<context>
    <name>GalleryLayout</name>
    <message>
        <source>Gallery</source>
        <translation>ギャラリー</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 件選択</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>最近使ったファイル</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>アップデート</translation>
    </message>
    <message>
        <source>Loading Scene...</source>
        <translation>シーンを読み込み中...</translation>
    </message>
    <message>
        <source>Archive files to ZIP</source>
        <translation>ファイルを ZIP にアーカイブ</translation>
    </message>
    <message>
        <source>Open File / Folder</source>
        <translation>ファイル / フォルダーを開く</translation>
    </message>
    <message>
        <source>Go home</source>
        <translation>ホームへ移動</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>アーカイブ</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>最適化</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>並べ替え順</translation>
    </message>
    <message>
        <source>Sort by</source>
        <translation>並べ替え</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Creation Date</source>
        <translation>作成日</translation>
    </message>
    <message>
        <source>Modification Date</source>
        <translation>更新日</translation>
    </message>
    <message>
        <source>Ascending</source>
        <translation>昇順</translation>
    </message>
    <message>
        <source>Descending</source>
        <translation>降順</translation>
    </message>
    <message>
        <source>Click scans to add or remove them; the back arrow ends the selection.</source>
        <translation>スキャンをクリックして追加または削除します。戻る矢印で選択を終了します。</translation>
    </message>
    <message>
        <source>Press and hold a scan to select it.</source>
        <translation>スキャンを長押しすると選択できます。</translation>
    </message>
    <message>
        <source>Open existing HV File</source>
        <translation>既存のHVファイルを開く</translation>
    </message>
    <message>
        <source>Open existing HV File or Folder</source>
        <translation>既存のHVファイルまたはフォルダーを開く</translation>
    </message>
    <message>
        <source>Open existing Folder</source>
        <translation>既存のフォルダーを開く</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>フォルダーを開く</translation>
    </message>
    <message>
        <source>Archive finished</source>
        <translation>アーカイブ完了</translation>
    </message>
    <message>
        <source>The scans were archived to:</source>
        <translation>スキャンのアーカイブ先:</translation>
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
        <translation>COM ポート:   </translation>
    </message>
    <message>
        <source>Baudrate:    </source>
        <translation>ボーレート:    </translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>接続をテスト</translation>
    </message>
    <message>
        <source>Waiting for connection</source>
        <translation>接続を待機中</translation>
    </message>
    <message>
        <source>Successfully connected.</source>
        <translation>接続に成功しました。</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>接続に失敗しました。</translation>
    </message>
</context>
<context>
    <name>HVCoordEdit</name>
    <message>
        <source>Coordinate you wish to assign to the origin.</source>
        <translation>原点に割り当てる座標。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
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
        <translation>単位:</translation>
    </message>
    <message>
        <source>Northing</source>
        <translation>北距</translation>
    </message>
    <message>
        <source>Enter X</source>
        <translation>X を入力</translation>
    </message>
    <message>
        <source>Easting</source>
        <translation>東距</translation>
    </message>
    <message>
        <source>Enter Y</source>
        <translation>Y を入力</translation>
    </message>
    <message>
        <source>Height/Z</source>
        <translation>高さ/Z</translation>
    </message>
    <message>
        <source>Enter Z</source>
        <translation>Z を入力</translation>
    </message>
</context>
<context>
    <name>HVLatLongEditDialog</name>
    <message>
        <source>Lat/Long you wish to assign to the origin.</source>
        <translation>原点に割り当てる緯度/経度。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Failed to load state plane resources.</source>
        <translation>State Plane のリソースを読み込めませんでした。</translation>
    </message>
    <message>
        <source>Failed to find a proper EPSG code from specified lat/long.</source>
        <translation>指定した緯度/経度に適した EPSG コードが見つかりませんでした。</translation>
    </message>
    <message>
        <source>Internal error.</source>
        <translation>内部エラーです。</translation>
    </message>
    <message>
        <source>The coordinate will be converted to US State Plane and assigned to the clicked point.</source>
        <translation>座標は US State Plane に変換され、クリックした点に割り当てられます。</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>緯度</translation>
    </message>
    <message>
        <source>South</source>
        <translation>南緯</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>経度</translation>
    </message>
    <message>
        <source>West </source>
        <translation>西経 </translation>
    </message>
    <message>
        <source>Height (</source>
        <translation>高さ (</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>緯度: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>経度: </translation>
    </message>
    <message>
        <source>Reference System:</source>
        <translation>参照系:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
</context>
<context>
    <name>HalvaneAd</name>
    <message>
        <source>made by</source>
        <translation>開発元</translation>
    </message>
</context>
<context>
    <name>HelpPane</name>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Online Help</source>
        <translation>オンラインヘルプ</translation>
    </message>
</context>
<context>
    <name>HvApiItem</name>
    <message>
        <source>Optimizing scenes...</source>
        <translation>シーンを最適化中...</translation>
    </message>
</context>
<context>
    <name>HvFrameGridView</name>
    <message>
        <source>Select a frame to measure in</source>
        <translation>計測するフレームを選択してください</translation>
    </message>
    <message>
        <source>Shot </source>
        <translation>ショット </translation>
    </message>
</context>
<context>
    <name>HvFrameView</name>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
</context>
<context>
    <name>HvGeneralResources</name>
    <message>
        <source>Batch Optimization</source>
        <translation>一括最適化</translation>
    </message>
    <message>
        <source>Exporting Annotations...</source>
        <translation>注釈をエクスポート中...</translation>
    </message>
    <message>
        <source>Couldn&apos;t create scan file from autosave.</source>
        <translation>自動保存からスキャンファイルを作成できませんでした。</translation>
    </message>
    <message>
        <source>Error occured during file I/O.</source>
        <translation>ファイル I/O 中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error creating sub directory.</source>
        <translation>サブディレクトリの作成中にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Error opening file for serialization.</source>
        <translation>シリアル化用のファイルを開く際にエラーが発生しました。</translation>
    </message>
    <message>
        <source>Detecting Checkerboard Targets...</source>
        <translation>チェッカーボードターゲットを検出中...</translation>
    </message>
    <message>
        <source>Detecting AprilTags...</source>
        <translation>AprilTag を検出中...</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>フォルダー: %1</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>理由: %1</translation>
    </message>
    <message>
        <source>Annotations are exported to JSON or CSV files only.</source>
        <translation>注釈は JSON または CSV ファイルにのみエクスポートできます。</translation>
    </message>
    <message>
        <source>A CSV file holds one kind of annotation: choose a kind in the list&apos;s filter, or export to JSON.</source>
        <translation>CSV ファイルには 1 種類の注釈しか入りません。リストのフィルターで種類を選ぶか、JSON でエクスポートしてください。</translation>
    </message>
    <message>
        <source>The file could not be written.</source>
        <translation>ファイルを書き込めませんでした。</translation>
    </message>
</context>
<context>
    <name>HvKFrameGridView</name>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Frame </source>
        <translation>フレーム </translation>
    </message>
</context>
<context>
    <name>HvKFrameView</name>
    <message>
        <source>Sensor frame %1</source>
        <translation>センサーフレーム %1</translation>
    </message>
</context>
<context>
    <name>HvSceneViewItem</name>
    <message>
        <source>Loading scene...</source>
        <translation>シーンを読み込み中...</translation>
    </message>
    <message>
        <source>Autosaving appended scan...</source>
        <translation>追加したスキャンを自動保存中...</translation>
    </message>
    <message>
        <source>Saving new scan...</source>
        <translation>新しいスキャンを保存中...</translation>
    </message>
    <message>
        <source>Saving scene...</source>
        <translation>シーンを保存中...</translation>
    </message>
    <message>
        <source>Exporting scene...</source>
        <translation>シーンをエクスポート中...</translation>
    </message>
    <message>
        <source>Optimizing scene...</source>
        <translation>シーンを最適化中...</translation>
    </message>
    <message>
        <source>Analyzing scene...</source>
        <translation>シーンを解析中...</translation>
    </message>
    <message>
        <source>Invalid State</source>
        <translation>無効な状態</translation>
    </message>
    <message>
        <source>Scene is ready for optimization.</source>
        <translation>シーンは最適化の準備ができています。</translation>
    </message>
    <message>
        <source>Scene is fullfills minimum requirement for optimization, though some walls are missing.</source>
        <translation>一部の壁が不足していますが、シーンは最適化の最低要件を満たしています。</translation>
    </message>
    <message>
        <source>Some landing planes are missing.</source>
        <translation>一部の踊り場の平面が不足しています。</translation>
    </message>
    <message>
        <source>Not enough wall planes captured.</source>
        <translation>キャプチャされた壁の平面が不足しています。</translation>
    </message>
    <message>
        <source>Lost tracking too often.</source>
        <translation>トラッキングを失った回数が多すぎます。</translation>
    </message>
    <message>
        <source>Some areas were too close during scan.</source>
        <translation>スキャン中に近すぎた領域があります。</translation>
    </message>
    <message>
        <source>Scene is optimized.</source>
        <translation>シーンは最適化済みです。</translation>
    </message>
</context>
<context>
    <name>InfoOverlayTextBox</name>
    <message>
        <source>Caption text here.</source>
        <translation>ここにキャプションのテキスト。</translation>
    </message>
    <message>
        <source>Guidance text here.</source>
        <translation>ここにガイドのテキスト。</translation>
    </message>
    <message>
        <source>Don&apos;t show again</source>
        <translation>今後表示しない</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隠す</translation>
    </message>
</context>
<context>
    <name>KFrameMagnifier</name>
    <message>
        <source>Missing Value</source>
        <translation>値がありません</translation>
    </message>
</context>
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Language:</source>
        <translation>言語:</translation>
    </message>
</context>
<context>
    <name>LanguageOptions</name>
    <message>
        <source>English</source>
        <translation>英語</translation>
    </message>
    <message>
        <source>German</source>
        <translation>ドイツ語</translation>
    </message>
    <message>
        <source>Mandarin</source>
        <translation>中国語 (普通話)</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>イタリア語</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>スペイン語</translation>
    </message>
    <message>
        <source>French</source>
        <translation>フランス語</translation>
    </message>
</context>
<context>
    <name>LaserScannerUploadDialog</name>
    <message>
        <source>Connecting to Server...</source>
        <translation>サーバーに接続中...</translation>
    </message>
    <message>
        <source>A scan of this name is already in the device&apos;s project. Replace it?</source>
        <translation>この名前のスキャンは既にデバイスのプロジェクト内にあります。置き換えますか?</translation>
    </message>
    <message>
        <source>Uploading: %1 %</source>
        <translation>アップロード中: %1 %</translation>
    </message>
    <message>
        <source>The scan was sent to the laser scanner.</source>
        <translation>スキャンをレーザースキャナーに送信しました。</translation>
    </message>
    <message>
        <source>Send to laser scanner</source>
        <translation>レーザースキャナーに送信</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>デバイスのアドレス</translation>
    </message>
    <message>
        <source>Device port / FTP port</source>
        <translation>デバイスポート / FTP ポート</translation>
    </message>
    <message>
        <source>User name / password</source>
        <translation>ユーザー名 / パスワード</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>送信</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換え</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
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
        <translation>%1™ では次のサードパーティ製コンポーネントを使用しています。リンク先で詳しいライセンス情報をご覧いただけます:</translation>
    </message>
    <message>
        <source>Licensed under %1</source>
        <translation>ライセンス: %1</translation>
    </message>
    <message>
        <source>Additional Information</source>
        <translation>追加情報</translation>
    </message>
</context>
<context>
    <name>LicenseSummary</name>
    <message>
        <source>Open Source Licenses</source>
        <translation>オープンソースライセンス</translation>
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
        <translation>スキャンを開始できます。</translation>
    </message>
    <message>
        <source>Please set a valid number of staircase landings.</source>
        <translation>階段の踊り場の数を正しく設定してください。</translation>
    </message>
    <message>
        <source>Tracking Lost. Return to a previous position with distinctive geometry.</source>
        <translation>トラッキングを失いました。特徴的な形状のある以前の位置に戻ってください。</translation>
    </message>
    <message>
        <source>Move view to align frames.</source>
        <translation>ビューを動かしてフレームを合わせてください。</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>成功しました!</translation>
    </message>
    <message>
        <source>Move back</source>
        <translation>離れてください</translation>
    </message>
    <message>
        <source>Move closer</source>
        <translation>近づいてください</translation>
    </message>
    <message>
        <source>Can&apos;t start here</source>
        <translation>ここからは開始できません</translation>
    </message>
    <message>
        <source>WARNING: Not seeing enough depth!</source>
        <translation>警告: 深度が十分に取得できていません!</translation>
    </message>
    <message>
        <source>Mapping finished.</source>
        <translation>マッピングが完了しました。</translation>
    </message>
    <message>
        <source>Running out of space. Finish soon.</source>
        <translation>容量が不足しつつあります。早めに終了してください。</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>平面の選択に成功しました</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>平面の選択に失敗しました</translation>
    </message>
    <message>
        <source>Color Rolling-Shutter Correction INACTIVE!</source>
        <translation>カラーのローリングシャッター補正が無効です!</translation>
    </message>
    <message>
        <source>NO HARDWARE TIMESTAMPS!</source>
        <translation>ハードウェアタイムスタンプがありません!</translation>
    </message>
    <message>
        <source>WARNING: Tracking Checks Suspended!</source>
        <translation>警告: トラッキングチェックが停止しています!</translation>
    </message>
    <message>
        <source>Distinctive Geometry Threshold</source>
        <translation>特徴的な形状のしきい値</translation>
    </message>
    <message>
        <source>Or Pick Re-localization Area...</source>
        <translation>または再ローカライズの領域を選択...</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Camera not connected to driver.</source>
        <translation>カメラがドライバーに接続されていません。</translation>
    </message>
    <message>
        <source>Connecting to driver...</source>
        <translation>ドライバーに接続中...</translation>
    </message>
    <message>
        <source>Configuring camera streams...</source>
        <translation>カメラストリームを構成中...</translation>
    </message>
    <message>
        <source>Obtaining camera info...</source>
        <translation>カメラ情報を取得中...</translation>
    </message>
    <message>
        <source>Setting up calibration...</source>
        <translation>キャリブレーションを設定中...</translation>
    </message>
    <message>
        <source>Configuring backend...</source>
        <translation>バックエンドを構成中...</translation>
    </message>
    <message>
        <source>Waiting for camera to start streaming...</source>
        <translation>カメラのストリーミング開始を待機中...</translation>
    </message>
    <message>
        <source>Camera is streaming frames.</source>
        <translation>カメラがフレームをストリーミングしています。</translation>
    </message>
    <message>
        <source>Cannot connect
to camera</source>
        <translation>カメラに
接続できません</translation>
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
        <translation>アップロードが完了しました。</translation>
    </message>
    <message>
        <source>Network Error</source>
        <translation>ネットワークエラー</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>インターネット接続を確認してください。</translation>
    </message>
    <message>
        <source>%1 was asked to open
%2
Please open it from the gallery once the current work is done.</source>
        <translation>%1 に次のファイルを開く要求がありました:
%2
現在の作業が終わったら、ギャラリーから開いてください。</translation>
    </message>
    <message>
        <source>Cannot open the scan yet</source>
        <translation>まだスキャンを開けません</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Could not open the web browser</source>
        <translation>Web ブラウザーを開けませんでした</translation>
    </message>
    <message>
        <source>No web browser could be started. Please open this address yourself:</source>
        <translation>Web ブラウザーを起動できませんでした。次のアドレスを手動で開いてください:</translation>
    </message>
    <message>
        <source>Copy Address</source>
        <translation>アドレスをコピー</translation>
    </message>
</context>
<context>
    <name>ManageTargetsDialog</name>
    <message>
        <source>Manage Targets And Reference Distances</source>
        <translation>ターゲットと基準距離の管理</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Please load or add control points, scale targets or reference distances.</source>
        <translation>基準点、スケールターゲット、または基準距離を読み込むか追加してください。</translation>
    </message>
    <message>
        <source>Load/Save...</source>
        <translation>読み込み/保存...</translation>
    </message>
    <message>
        <source>Load/Save Survey
 Control Points File</source>
        <translation>測量基準点ファイルの
 読み込み/保存</translation>
    </message>
    <message>
        <source>Load...</source>
        <translation>読み込み...</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>保存...</translation>
    </message>
    <message>
        <source>Clear...</source>
        <translation>クリア...</translation>
    </message>
    <message>
        <source>Survey Control Points and Scale Targets</source>
        <translation>測量基準点とスケールターゲット</translation>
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
        <translation>測量済み</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>はい</translation>
    </message>
    <message>
        <source>No</source>
        <translation>いいえ</translation>
    </message>
    <message>
        <source>Reference Distances:</source>
        <translation>基準距離:</translation>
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
        <translation>距離</translation>
    </message>
    <message>
        <source>Display Units &amp; Coordinate System:</source>
        <translation>表示単位と座標系:</translation>
    </message>
    <message>
        <source>X Y Z (default)</source>
        <translation>X Y Z (既定)</translation>
    </message>
    <message>
        <source>N E Z (geodetic)</source>
        <translation>N E Z (測地)</translation>
    </message>
</context>
<context>
    <name>NotImplemented</name>
    <message>
        <source>This sensor is not supported by %1 yet.</source>
        <translation>このセンサーは %1 ではまだサポートされていません。</translation>
    </message>
</context>
<context>
    <name>PerformanceSettingsPane</name>
    <message>
        <source>CPU/GPU
Settings</source>
        <translation>CPU/GPU
設定</translation>
    </message>
    <message>
        <source>The following options may improve speed during scanning by lowering processor usage, especially on less powerful hardware.</source>
        <translation>以下のオプションでプロセッサーの使用率を下げると、特に性能の低いハードウェアでスキャン中の速度が向上する場合があります。</translation>
    </message>
    <message>
        <source>Skip 6-dof pose prediction step</source>
        <translation>6 自由度の姿勢予測ステップを省略</translation>
    </message>
    <message>
        <source>AprilTag detection at low resolution</source>
        <translation>低解像度で AprilTag を検出</translation>
    </message>
    <message>
        <source>Use frame grabbing thread
to precompute helper data</source>
        <translation>フレーム取得スレッドで
補助データを事前計算</translation>
    </message>
    <message>
        <source>RGB Resolution: </source>
        <translation>RGB 解像度: </translation>
    </message>
    <message>
        <source>Pick a low resolution for best speed in the Sensor Settings.</source>
        <translation>速度を優先する場合は、センサー設定で低い解像度を選択してください。</translation>
    </message>
</context>
<context>
    <name>PhotoSourceCheckBox</name>
    <message>
        <source>Use 3D sensor&apos;s RGB camera
as source for hi-res photos</source>
        <translation>3D センサーの RGB カメラを
高解像度写真のソースに使用</translation>
    </message>
</context>
<context>
    <name>PlaneClusterView</name>
    <message>
        <source>Landings: %1 / %2</source>
        <translation>踊り場: %1 / %2</translation>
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
        <translation>円柱</translation>
    </message>
    <message>
        <source>Photo</source>
        <translation>写真</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隠す</translation>
    </message>
    <message>
        <source>More</source>
        <translation>その他</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Loading...</source>
        <translation>読み込み中...</translation>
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
        <translation>カラー</translation>
    </message>
    <message>
        <source>Depth</source>
        <translation>深度</translation>
    </message>
    <message>
        <source>Config / FW</source>
        <translation>設定 / FW</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>キャリブレーション</translation>
    </message>
</context>
<context>
    <name>RealSenseD435i_IMU</name>
    <message>
        <source>No settings are available for this sensor.</source>
        <translation>このセンサーには設定項目がありません。</translation>
    </message>
</context>
<context>
    <name>RecentFilesDialog</name>
    <message>
        <source>Recently Opened Files</source>
        <translation>最近開いたファイル</translation>
    </message>
    <message>
        <source>The file or folder selected does not exist.</source>
        <translation>選択したファイルまたはフォルダーは存在しません。</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Not a valid path</source>
        <translation>無効なパスです</translation>
    </message>
</context>
<context>
    <name>ScaleBarStatusQML</name>
    <message>
        <source>Not Accepted</source>
        <translation>未承認</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>承認済み</translation>
    </message>
    <message>
        <source>Set By User</source>
        <translation>ユーザー設定</translation>
    </message>
    <message>
        <source>Not detected</source>
        <translation>未検出</translation>
    </message>
    <message>
        <source>Incomplete</source>
        <translation>不完全</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>無効</translation>
    </message>
</context>
<context>
    <name>ScanInfoBoxes</name>
    <message>
        <source>WARNING:
Orbex was not able to pick the recommended camera resolution</source>
        <translation>警告:
Orbex は推奨されるカメラ解像度を選択できませんでした</translation>
    </message>
    <message>
        <source> for the color and depth channels.
</source>
        <translation> (カラーチャンネルと深度チャンネル)。
</translation>
    </message>
    <message>
        <source> for the color channel.
</source>
        <translation> (カラーチャンネル)。
</translation>
    </message>
    <message>
        <source> for the depth channel.
</source>
        <translation> (深度チャンネル)。
</translation>
    </message>
    <message>
        <source>Please check the selected camera resolutions in the camera settings.</source>
        <translation>カメラ設定で、選択したカメラ解像度を確認してください。</translation>
    </message>
    <message>
        <source>As a result the precision and accuracy of your scene may be impaired.
For more information visit the Halvane Knowledge Base on the web.</source>
        <translation>そのため、シーンの精度と正確度が低下するおそれがあります。
詳しくは、Web 上の Halvane ナレッジベースをご覧ください。</translation>
    </message>
    <message>
        <source>ATTENTION:
Frame rate irregularities were detected.
Orbex may not operate optimally.
Go to Advanced Settings --&gt; Performance Settings
for options to increase mapping speed</source>
        <translation>注意:
フレームレートの乱れが検出されました。
Orbex が最適に動作しない可能性があります。
マッピング速度を上げるオプションは
[詳細設定] --&gt; [パフォーマンス設定] にあります</translation>
    </message>
    <message>
        <source>ATTENTION:
You are capturing a data set that may contain large loops, but it appears you are not using AprilTags.

As a result your scene may not properly optimize and contain inaccurate data.</source>
        <translation>注意:
大きなループを含む可能性のあるデータセットをキャプチャしていますが、AprilTag を使用していないようです。

そのため、シーンが正しく最適化されず、不正確なデータが含まれる可能性があります。</translation>
    </message>
</context>
<context>
    <name>ScanLayout2DCameraOverlay</name>
    <message>
        <source>Photo Cam: </source>
        <translation>写真カメラ: </translation>
    </message>
    <message>
        <source>Release to Annotate</source>
        <translation>離すと注釈を追加</translation>
    </message>
    <message>
        <source>Keep holding while focusing...</source>
        <translation>フォーカス中は押し続けてください...</translation>
    </message>
    <message>
        <source>Hold still...</source>
        <translation>動かさないでください...</translation>
    </message>
    <message>
        <source>Release to Capture Photo</source>
        <translation>離すと写真を撮影</translation>
    </message>
</context>
<context>
    <name>ScanLayoutPhotoButtons</name>
    <message>
        <source>Photo Capture Successful</source>
        <translation>写真の撮影に成功しました</translation>
    </message>
    <message>
        <source>Photo Capture Has Failed</source>
        <translation>写真の撮影に失敗しました</translation>
    </message>
    <message>
        <source>Annotation Successful</source>
        <translation>注釈を追加しました</translation>
    </message>
    <message>
        <source> Use camera button to add a picture to it (optional).</source>
        <translation> カメラボタンで画像を追加できます (任意)。</translation>
    </message>
    <message>
        <source>Annotation Pick Failed</source>
        <translation>注釈の選択に失敗しました</translation>
    </message>
    <message>
        <source>Plane Pick Successful</source>
        <translation>平面の選択に成功しました</translation>
    </message>
    <message>
        <source>Plane Pick Failed</source>
        <translation>平面の選択に失敗しました</translation>
    </message>
    <message>
        <source>Successfully attached image to annotation.</source>
        <translation>画像を注釈に添付しました。</translation>
    </message>
    <message>
        <source>Annotation Attachment Failed</source>
        <translation>注釈への添付に失敗しました</translation>
    </message>
</context>
<context>
    <name>SceneAnnotationModel</name>
    <message>
        <source>PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.</source>
        <translation>%1 × %1 ピクセル以下の PNG、JPEG、BMP 画像を使用できます。</translation>
    </message>
    <message>
        <source>The photo is %1 × %2 pixels, too large to keep with the scan.</source>
        <translation>写真は %1 × %2 ピクセルで、スキャンと一緒に保存するには大きすぎます。</translation>
    </message>
    <message>
        <source>The file is no picture the program can read, or it is damaged.</source>
        <translation>このファイルはプログラムで読み取れる画像ではないか、破損しています。</translation>
    </message>
    <message>
        <source>The photo could not be opened: %1</source>
        <translation>写真を開けませんでした: %1</translation>
    </message>
    <message>
        <source>The photo could not be opened.</source>
        <translation>写真を開けませんでした。</translation>
    </message>
</context>
<context>
    <name>SceneMeasurementModel</name>
    <message>
        <source>Measuring...</source>
        <translation>計測中...</translation>
    </message>
    <message>
        <source>Measurement %1</source>
        <translation>計測 %1</translation>
    </message>
</context>
<context>
    <name>SceneSizeSettingsPane</name>
    <message>
        <source>Scene Size</source>
        <translation>シーンサイズ</translation>
    </message>
    <message>
        <source>Scene Size Limit:
</source>
        <translation>シーンサイズの上限:
</translation>
    </message>
    <message>
        <source>Up to %1 m points</source>
        <translation>最大 %1 百万点</translation>
    </message>
    <message>
        <source>Auto (up to %1 m points)</source>
        <translation>自動 (最大 %1 百万点)</translation>
    </message>
    <message>
        <source>Override Scene Size Limit</source>
        <translation>シーンサイズの上限を変更</translation>
    </message>
    <message>
        <source> m Points</source>
        <translation> 百万点</translation>
    </message>
    <message>
        <source>Overriding Scene Size Limits</source>
        <translation>シーンサイズ上限の変更</translation>
    </message>
    <message>
        <source>OK, understood</source>
        <translation>OK、了解しました</translation>
    </message>
    <message>
        <source>The system has automatically determined a safe limit for scene size.

You may override this limit but doing so you risk application crashes during scanning or optimizing overly large scenes, because the system may be running out of available main memory. Hence usage of this feature is at your own risk.

Also, please be aware that scans of large scenes may contain large amounts of geometric drift, which the global optimization may not be able to optimize out.
Thus, closing loops and using AprilTags to assist with loop closure is highly recommended!</source>
        <translation>システムはシーンサイズの安全な上限を自動的に決定しました。

この上限は変更できますが、システムのメインメモリが不足する可能性があるため、大きすぎるシーンのスキャン中や最適化中にアプリケーションがクラッシュするおそれがあります。この機能はご自身の責任でご使用ください。

また、大きなシーンのスキャンには大きな幾何学的ドリフトが含まれる場合があり、全体最適化で除去しきれないことがあります。
そのため、ループを閉じること、およびループクロージャの補助に AprilTag を使用することを強くお勧めします!</translation>
    </message>
    <message>
        <source>Auto (limit not determined yet)</source>
        <translation>自動 (上限は未決定)</translation>
    </message>
</context>
<context>
    <name>SceneUploaderImpl</name>
    <message>
        <source>Host address not set!</source>
        <translation>ホストアドレスが設定されていません!</translation>
    </message>
    <message>
        <source>Port not set!</source>
        <translation>ポートが設定されていません!</translation>
    </message>
    <message>
        <source>Username not set!</source>
        <translation>ユーザー名が設定されていません!</translation>
    </message>
    <message>
        <source>File path not set!</source>
        <translation>ファイルパスが設定されていません!</translation>
    </message>
    <message>
        <source>User name or password holds a line break or a double quote!</source>
        <translation>ユーザー名またはパスワードに改行または二重引用符が含まれています!</translation>
    </message>
    <message>
        <source>File name holds a line break or a double quote!</source>
        <translation>ファイル名に改行または二重引用符が含まれています!</translation>
    </message>
    <message>
        <source>Project name not set!</source>
        <translation>プロジェクト名が設定されていません!</translation>
    </message>
    <message>
        <source>Project path not set!</source>
        <translation>プロジェクトパスが設定されていません!</translation>
    </message>
    <message>
        <source>Project UUID not set!</source>
        <translation>プロジェクト UUID が設定されていません!</translation>
    </message>
    <message>
        <source>Project name or path holds a line break or a double quote!</source>
        <translation>プロジェクト名またはパスに改行または二重引用符が含まれています!</translation>
    </message>
    <message>
        <source>Project UUID holds characters other than letters, digits, braces and hyphens!</source>
        <translation>プロジェクト UUID に英字、数字、波かっこ、ハイフン以外の文字が含まれています!</translation>
    </message>
    <message>
        <source>Device not connected to network!</source>
        <translation>デバイスがネットワークに接続されていません!</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to socket within timeout!</source>
        <translation>タイムアウト内にソケットに書き込めませんでした!</translation>
    </message>
    <message>
        <source>Server failed to respond within timeout!</source>
        <translation>サーバーがタイムアウト内に応答しませんでした!</translation>
    </message>
    <message>
        <source>Connecting to Server...</source>
        <translation>サーバーに接続中...</translation>
    </message>
    <message>
        <source>Failed to parse server response!</source>
        <translation>サーバーの応答を解析できませんでした!</translation>
    </message>
    <message>
        <source>Connected. Loading...</source>
        <translation>接続しました。読み込み中...</translation>
    </message>
    <message>
        <source>URL not valid!</source>
        <translation>URL が無効です!</translation>
    </message>
    <message>
        <source>Failed to open file: </source>
        <translation>ファイルを開けませんでした: </translation>
    </message>
    <message>
        <source>Uploading Scene to Z+F Device</source>
        <translation>Z+F デバイスにシーンをアップロード中</translation>
    </message>
</context>
<context>
    <name>SensorSettingsDialog_v2</name>
    <message>
        <source>Sensor Settings</source>
        <translation>センサー設定</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Pick Device as Primary</source>
        <translation>デバイスをメインに設定</translation>
    </message>
    <message>
        <source>Re-scan Ports</source>
        <translation>ポートを再検索</translation>
    </message>
    <message>
        <source>Scan Calib. Folder</source>
        <translation>キャリブ. フォルダーを検索</translation>
    </message>
    <message>
        <source>Updated sensors: </source>
        <translation>更新されたセンサー: </translation>
    </message>
    <message>
        <source>Import old settings</source>
        <translation>以前の設定をインポート</translation>
    </message>
    <message>
        <source>No sensors connected.</source>
        <translation>センサーが接続されていません。</translation>
    </message>
    <message>
        <source>Using sensor for high-res photos</source>
        <translation>高解像度写真にこのセンサーを使用中</translation>
    </message>
    <message>
        <source>Tap to use sensor for high-res photos</source>
        <translation>タップして高解像度写真にこのセンサーを使用</translation>
    </message>
    <message>
        <source>Import Result</source>
        <translation>インポート結果</translation>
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
        <translation>カンマ</translation>
    </message>
    <message>
        <source>Spaces</source>
        <translation>スペース</translation>
    </message>
    <message>
        <source>Tabs</source>
        <translation>タブ</translation>
    </message>
    <message>
        <source>Semicolons</source>
        <translation>セミコロン</translation>
    </message>
    <message>
        <source>Colons</source>
        <translation>コロン</translation>
    </message>
</context>
<context>
    <name>SettingsPane</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Sensors / Cameras</source>
        <translation>センサー / カメラ</translation>
    </message>
    <message>
        <source>loading...</source>
        <translation>読み込み中...</translation>
    </message>
    <message>
        <source>Photos &amp; Annotations</source>
        <translation>写真と注釈</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>詳細設定</translation>
    </message>
    <message>
        <source>Units / More</source>
        <translation>単位 / その他</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>フィードバック</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Change Language?</source>
        <translation>言語を変更しますか?</translation>
    </message>
    <message>
        <source>Please restart Orbex so that your language changes can take effect.</source>
        <translation>言語の変更を有効にするには、Orbex を再起動してください。</translation>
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
        <translation>注釈クラスのフィールドを編集 </translation>
    </message>
    <message>
        <source>Annotation Class Settings</source>
        <translation>注釈クラスの設定</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Please fill out all the required fields.</source>
        <translation>必須フィールドをすべて入力してください。</translation>
    </message>
    <message>
        <source>The annotation class file &quot;%1&quot; could not be read. Replace it with these classes? The old file is kept as &quot;%1.bak&quot;.</source>
        <translation>注釈クラスファイル &quot;%1&quot; を読み込めませんでした。これらのクラスで置き換えますか? 古いファイルは &quot;%1.bak&quot; として保存されます。</translation>
    </message>
    <message>
        <source>The annotation classes could not be saved to &quot;%1&quot;.</source>
        <translation>注釈クラスを &quot;%1&quot; に保存できませんでした。</translation>
    </message>
    <message>
        <source>The annotation classes could not be read again from &quot;%1&quot;.</source>
        <translation>注釈クラスを &quot;%1&quot; から再度読み込めませんでした。</translation>
    </message>
    <message>
        <source>Replace the class file?</source>
        <translation>クラスファイルを置き換えますか?</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換え</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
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
        <translation>クラス数が上限に達しました。</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>Class Name</source>
        <translation>クラス名</translation>
    </message>
    <message>
        <source>(built-in)</source>
        <translation>(組み込み)</translation>
    </message>
</context>
<context>
    <name>SharePane</name>
    <message>
        <source>1 Scan</source>
        <translation>1 件のスキャン</translation>
    </message>
    <message>
        <source>%1 Scans</source>
        <translation>%1 件のスキャン</translation>
    </message>
    <message>
        <source>%1 Screenshot</source>
        <translation>%1 枚のスクリーンショット</translation>
    </message>
    <message>
        <source>%1 Screenshots</source>
        <translation>%1 枚のスクリーンショット</translation>
    </message>
    <message>
        <source>E-mail draft</source>
        <translation>メールの下書き</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was handed to your mail program.</source>
        <translation>ファイルを添付したメールの下書きをメールプログラムに渡しました。</translation>
    </message>
    <message>
        <source>If no mail program opened, none is set up for e-mail drafts (.eml files). The draft is kept here:</source>
        <translation>メールプログラムが開かない場合は、メールの下書き (.eml ファイル) 用のプログラムが設定されていません。下書きはここに保存されています:</translation>
    </message>
    <message>
        <source>The e-mail draft could not be written; the log names the file that failed.</source>
        <translation>メールの下書きを書き込めませんでした。失敗したファイルはログに記録されています。</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>via e-mail</source>
        <translation>メールで</translation>
    </message>
    <message>
        <source>The e-mail draft with the files attached was written but could not be opened. The draft is kept here:</source>
        <translation>ファイルを添付したメールの下書きは書き込まれましたが、開けませんでした。下書きはここに保存されています:</translation>
    </message>
</context>
<context>
    <name>SidePane</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
</context>
<context>
    <name>SpecialAppsPane</name>
    <message>
        <source>Special
Applications</source>
        <translation>特殊
用途</translation>
    </message>
    <message>
        <source>None / Standard</source>
        <translation>なし / 標準</translation>
    </message>
    <message>
        <source>Staircases</source>
        <translation>階段</translation>
    </message>
    <message>
        <source>Log piles</source>
        <translation>丸太の山</translation>
    </message>
</context>
<context>
    <name>TabletCamSettingsDialog</name>
    <message>
        <source>Not Set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>Camera Settings</source>
        <translation>カメラ設定</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>White Balance:</source>
        <translation>ホワイトバランス:</translation>
    </message>
    <message>
        <source>Setting not supported.</source>
        <translation>この設定はサポートされていません。</translation>
    </message>
    <message>
        <source>Capture Resolution:</source>
        <translation>撮影解像度:</translation>
    </message>
    <message>
        <source>Camera Preview:</source>
        <translation>カメラプレビュー:</translation>
    </message>
</context>
<context>
    <name>TabletCamera</name>
    <message>
        <source>Capture Resolution:</source>
        <translation>撮影解像度:</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>変更...</translation>
    </message>
</context>
<context>
    <name>TargetFitReport</name>
    <message>
        <source># of Control Targets associated to detected points </source>
        <translation>検出点に関連付けられた基準ターゲットの数 </translation>
    </message>
    <message>
        <source># of associated Control Targets to be used in Global Opt. </source>
        <translation>全体最適化で使用する関連付け済み基準ターゲットの数 </translation>
    </message>
    <message>
        <source>Report invalid!
Control target fit failed or wasn&apos;t executed!</source>
        <translation>レポートが無効です!
基準ターゲットのフィットが失敗したか、実行されていません!</translation>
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
        <translation>チェッカーボード</translation>
    </message>
    <message>
        <source>The %1 target detection could not detect enough targets.</source>
        <translation>%1 ターゲットの検出で、十分な数のターゲットを検出できませんでした。</translation>
    </message>
    <message>
        <source>2 unique targets in different frames are required for targeting.</source>
        <translation>ターゲットを使用するには、異なるフレーム内に 2 つの固有のターゲットが必要です。</translation>
    </message>
    <message>
        <source>Number of frames with detected %1 targets: </source>
        <translation>%1 ターゲットが検出されたフレームの数: </translation>
    </message>
    <message>
        <source>Number of %1 targets overall: </source>
        <translation>%1 ターゲットの総数: </translation>
    </message>
    <message>
        <source>You can add custom (non-checkerboard) targets.</source>
        <translation>カスタム (チェッカーボード以外) のターゲットを追加できます。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Failed to add control target. Make sure the target name/ID is unique!</source>
        <translation>基準ターゲットを追加できませんでした。ターゲット名/ID が一意であることを確認してください!</translation>
    </message>
    <message>
        <source>Failed to add or change normative distance between un-surveyed targets!</source>
        <translation>未測量ターゲット間の規定距離を追加または変更できませんでした!</translation>
    </message>
    <message>
        <source>Failed set AprilTag as control target. </source>
        <translation>AprilTag を基準ターゲットに設定できませんでした。 </translation>
    </message>
    <message>
        <source>Make sure you have a control target with the ID:</source>
        <translation>次の ID の基準ターゲットがあることを確認してください:</translation>
    </message>
    <message>
        <source>Please select a control file to open</source>
        <translation>開く基準ファイルを選択してください</translation>
    </message>
    <message>
        <source>Save control file as..</source>
        <translation>名前を付けて基準ファイルを保存...</translation>
    </message>
    <message>
        <source>No Control Targets Loaded!</source>
        <translation>基準ターゲットが読み込まれていません!</translation>
    </message>
    <message>
        <source>No control targets were loaded. The file may have a wrong format or be corrupted in another way.</source>
        <translation>基準ターゲットが読み込まれませんでした。ファイルの形式が正しくないか、破損している可能性があります。</translation>
    </message>
    <message>
        <source>File </source>
        <translation>ファイル </translation>
    </message>
    <message>
        <source> already exists.</source>
        <translation> は既に存在します。</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>ターゲット ウィザード</translation>
    </message>
    <message>
        <source>Please choose the type of target to use.</source>
        <translation>使用するターゲットの種類を選択してください。</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Use AprilTag targets</source>
        <translation>AprilTag ターゲットを使用</translation>
    </message>
    <message>
        <source>Use Checkerboard targets or other custom targets</source>
        <translation>チェッカーボードターゲットまたはその他のカスタムターゲットを使用</translation>
    </message>
    <message>
        <source>Could not detect enough targets</source>
        <translation>十分な数のターゲットを検出できませんでした</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Add custom targets</source>
        <translation>カスタムターゲットを追加</translation>
    </message>
    <message>
        <source>Targeting Wizard - Warning</source>
        <translation>ターゲット ウィザード - 警告</translation>
    </message>
    <message>
        <source>It seems you already have a valid targeting result. Continuing will reset the previous results. Continue anyway?</source>
        <translation>有効なターゲット処理の結果が既にあるようです。続行すると以前の結果はリセットされます。続行しますか?</translation>
    </message>
    <message>
        <source>Continue Anyway</source>
        <translation>このまま続行</translation>
    </message>
    <message>
        <source>Remove All Targets</source>
        <translation>すべてのターゲットを削除</translation>
    </message>
    <message>
        <source>Warning:
This will remove all control targets, target associations and any reference distances.
Continue?</source>
        <translation>警告:
すべての基準ターゲット、ターゲットの関連付け、基準距離が削除されます。
続行しますか?</translation>
    </message>
    <message>
        <source>Survey Control File Options</source>
        <translation>測量基準ファイルのオプション</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to import:</source>
        <translation>インポートするファイルの単位と座標系の種類を選択してください:</translation>
    </message>
    <message>
        <source>Please chooses the unit and coordinate system type of the file to export:</source>
        <translation>エクスポートするファイルの単位と座標系の種類を選択してください:</translation>
    </message>
    <message>
        <source>X Y Z (default/right handed)</source>
        <translation>X Y Z (既定/右手系)</translation>
    </message>
    <message>
        <source>N E Z (geodetic/left handed)</source>
        <translation>N E Z (測地/左手系)</translation>
    </message>
    <message>
        <source>Overwrite Control Target File?</source>
        <translation>基準ターゲットファイルを上書きしますか?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>Please choose if you want to associate surveyed targets or use only distances.</source>
        <translation>測量済みターゲットを関連付けるか、距離のみを使用するかを選択してください。</translation>
    </message>
    <message>
        <source>Surveyed targets only</source>
        <translation>測量済みターゲットのみ</translation>
    </message>
    <message>
        <source>Distances only</source>
        <translation>距離のみ</translation>
    </message>
    <message>
        <source>Targeting finished. </source>
        <translation>ターゲット処理が完了しました。 </translation>
    </message>
    <message>
        <source>You can now use the distances in the optimization. </source>
        <translation>最適化で距離を使用できるようになりました。 </translation>
    </message>
    <message>
        <source>The control target coordinate system is now available as export transformation or as display coordinate system for measurements and annotations.</source>
        <translation>基準ターゲットの座標系を、エクスポート時の変換として、または計測と注釈の表示座標系として使用できるようになりました。</translation>
    </message>
    <message>
        <source>You can now use targeting in the optimization.</source>
        <translation>最適化でターゲットを使用できるようになりました。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Close and Optimize</source>
        <translation>閉じて最適化</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>ターゲットデータを削除</translation>
    </message>
    <message>
        <source>Warning:
This will remove all of the results of the target fit, the control targets and any associations.
Continue?</source>
        <translation>警告:
ターゲットフィットの結果、基準ターゲット、すべての関連付けが削除されます。
続行しますか?</translation>
    </message>
</context>
<context>
    <name>TargetsEditBar</name>
    <message>
        <source>You have %1 surveyed targets assigned</source>
        <translation>測量済みターゲットを %1 個割り当てました</translation>
    </message>
    <message>
        <source>Still %1 to go.</source>
        <translation>残り %1 個です。</translation>
    </message>
    <message>
        <source>You have %1 distances assigned.</source>
        <translation>距離を %1 個割り当てました。</translation>
    </message>
    <message>
        <source>Still %1 to go</source>
        <translation>残り %1 個</translation>
    </message>
    <message>
        <source>Propagate Assignment</source>
        <translation>割り当てを伝播</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Remove Targeting Data</source>
        <translation>ターゲットデータを削除</translation>
    </message>
</context>
<context>
    <name>TargetsInstructionDialog</name>
    <message>
        <source>View / Change Associations</source>
        <translation>関連付けの表示 / 変更</translation>
    </message>
    <message>
        <source>Targeting Wizard</source>
        <translation>ターゲット ウィザード</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Restart Wizard</source>
        <translation>ウィザードを再開</translation>
    </message>
    <message>
        <source>All control targets were associated to detected points.</source>
        <translation>すべての基準ターゲットが検出点に関連付けられました。</translation>
    </message>
    <message>
        <source>Control targets were associated to detected points.</source>
        <translation>基準ターゲットが検出点に関連付けられました。</translation>
    </message>
    <message>
        <source>You need at least 3 associated targets to use targeting.</source>
        <translation>ターゲットを使用するには、関連付け済みのターゲットが 3 個以上必要です。</translation>
    </message>
    <message>
        <source>Please associate more targets.</source>
        <translation>さらにターゲットを関連付けてください。</translation>
    </message>
    <message>
        <source>Failed to fit targets.</source>
        <translation>ターゲットをフィットできませんでした。</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated.</source>
        <translation>ターゲットフィットを計算できませんでした。</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates and target associations.</source>
        <translation>測量基準座標とターゲットの関連付けを確認してください。</translation>
    </message>
    <message>
        <source>The control targets were fitted to the detected April Tags but the fit error was high.</source>
        <translation>基準ターゲットは検出された AprilTag にフィットされましたが、フィット誤差が大きくなっています。</translation>
    </message>
    <message>
        <source>Please double-check the units setting for the control file as well as its coordinate handedness.</source>
        <translation>基準ファイルの単位設定と、座標の右手系/左手系を再確認してください。</translation>
    </message>
    <message>
        <source>You can also continue using this target fit but may not be satisfied with the results.</source>
        <translation>このターゲットフィットを使い続けることもできますが、満足のいく結果にならない可能性があります。</translation>
    </message>
    <message>
        <source>The mean error of the target fit is </source>
        <translation>ターゲットフィットの平均誤差 </translation>
    </message>
    <message>
        <source> which is higher than the threshold of </source>
        <translation> は、次のしきい値を超えています: </translation>
    </message>
    <message>
        <source>Please check that there are no wrong target associations.</source>
        <translation>誤ったターゲットの関連付けがないか確認してください。</translation>
    </message>
    <message>
        <source>You can also continue using this target fit.</source>
        <translation>このターゲットフィットを使い続けることもできます。</translation>
    </message>
    <message>
        <source>Target fit successful.</source>
        <translation>ターゲットフィットに成功しました。</translation>
    </message>
    <message>
        <source>Click </source>
        <translation>ボタン </translation>
    </message>
    <message>
        <source> to see the key frames; open one and </source>
        <translation> をクリックするとキーフレームが表示されます。いずれかを開き、 </translation>
    </message>
    <message>
        <source>Please associate the distances.</source>
        <translation>距離を関連付けてください。</translation>
    </message>
    <message>
        <source>You need to associate both targets that form a distance to associate the distance.</source>
        <translation>距離を関連付けるには、その距離を構成する両方のターゲットを関連付ける必要があります。</translation>
    </message>
    <message>
        <source>Follow the instructions at the bottom of the screen.</source>
        <translation>画面下部の指示に従ってください。</translation>
    </message>
    <message>
        <source>click each of the two targets of a distance and choose its control target there.</source>
        <translation>距離を構成する 2 つのターゲットをそれぞれクリックして、そこで基準ターゲットを選択してください。</translation>
    </message>
    <message>
        <source>You have not assigned any distances yet.</source>
        <translation>まだ距離を割り当てていません。</translation>
    </message>
    <message>
        <source>You have not assigned all distances yet.</source>
        <translation>まだすべての距離を割り当てていません。</translation>
    </message>
    <message>
        <source> to assign the remaining distances.</source>
        <translation> をクリックして、残りの距離を割り当ててください。</translation>
    </message>
    <message>
        <source>You can also click </source>
        <translation>または、 </translation>
    </message>
    <message>
        <source> to continue with the distances you have associated.</source>
        <translation> をクリックすると、関連付けた距離で続行できます。</translation>
    </message>
    <message>
        <source>You have associated all distances. Please click </source>
        <translation>すべての距離を関連付けました。 </translation>
    </message>
    <message>
        <source> to continue.</source>
        <translation> をクリックして続行してください。</translation>
    </message>
    <message>
        <source>Please associate checkerboard targets with the correct survey control points.</source>
        <translation>チェッカーボードターゲットを正しい測量基準点に関連付けてください。</translation>
    </message>
    <message>
        <source>You can also add custom targets.</source>
        <translation>カスタムターゲットを追加することもできます。</translation>
    </message>
    <message>
        <source>You need at least 3 unique target associations.</source>
        <translation>固有のターゲットの関連付けが 3 個以上必要です。</translation>
    </message>
    <message>
        <source>click a detected target and choose its survey control point there.</source>
        <translation>検出されたターゲットをクリックして、そこで測量基準点を選択してください。</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be calculated: the associated targets lie on one line, so the fit cannot tell how the scan turns about it.</source>
        <translation>ターゲットフィットを計算できませんでした。関連付けたターゲットが一直線上にあるため、その線の周りでスキャンがどう回転しているかを判定できません。</translation>
    </message>
    <message>
        <source>Please associate at least 3 different targets that do not lie on one line.</source>
        <translation>一直線上にない異なるターゲットを 3 個以上関連付けてください。</translation>
    </message>
    <message>
        <source>The target fit couldn&apos;t be checked: the scan has only one key frame.</source>
        <translation>ターゲットのフィットを確認できませんでした: スキャンのキーフレームが1つしかありません。</translation>
    </message>
    <message>
        <source>Please use a scan with at least two key frames.</source>
        <translation>キーフレームが2つ以上あるスキャンを使用してください。</translation>
    </message>
    <message>
        <source>The control targets do not fit the scan: they lie %1 (RMS, largest %2) from where the scan sees them, more than the %3 (RMS, %4 each) that target measurements allow. The fit was not used.</source>
        <translation>コントロールターゲットがスキャンに合いません: スキャンで見える位置から %1 (RMS、最大 %2) 離れており、ターゲット測定で許される %3 (RMS、各 %4) を超えています。このフィットは使用されませんでした。</translation>
    </message>
    <message>
        <source>Please check the survey control coordinates, their units and handedness, and the target associations.</source>
        <translation>測量コントロール座標、その単位と座標系の向き、およびターゲットの関連付けを確認してください。</translation>
    </message>
</context>
<context>
    <name>TutorialResources</name>
    <message>
        <source>Scanning</source>
        <translation>スキャン</translation>
    </message>
    <message>
        <source>Hold the sensor about one metre from the surfaces you scan.</source>
        <translation>スキャンする面からセンサーを約 1 メートル離して持ってください。</translation>
    </message>
    <message>
        <source>Move slowly and keep part of the scanned area in view.</source>
        <translation>ゆっくり移動し、スキャン済みの領域の一部を常に視野に入れてください。</translation>
    </message>
    <message>
        <source>Close the loop: come back to where you started.</source>
        <translation>ループを閉じる: 開始地点に戻ってください。</translation>
    </message>
    <message>
        <source>Changing viewpoints</source>
        <translation>視点の変更</translation>
    </message>
    <message>
        <source>Drag with one finger or the left mouse button to turn the scene.</source>
        <translation>1 本の指またはマウスの左ボタンでドラッグすると、シーンを回転できます。</translation>
    </message>
    <message>
        <source>Pinch or turn the mouse wheel to zoom.</source>
        <translation>ピンチ操作またはマウスホイールでズームします。</translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation>計測</translation>
    </message>
    <message>
        <source>Tap two points of the scene to measure the distance between them.</source>
        <translation>シーン上の 2 点をタップすると、その間の距離を計測できます。</translation>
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
        <translation>ミリメートル</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>centimetres</source>
        <translation>センチメートル</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>metres</source>
        <translation>メートル</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>インチ</translation>
    </message>
    <message>
        <source>ft</source>
        <translation>ft</translation>
    </message>
    <message>
        <source>feet</source>
        <translation>フィート</translation>
    </message>
    <message>
        <source>US survey feet</source>
        <translation>US 測量フィート</translation>
    </message>
</context>
<context>
    <name>VerticalButtonContextMenu</name>
    <message>
        <source>Title</source>
        <translation>タイトル</translation>
    </message>
    <message>
        <source>Action 1</source>
        <translation>アクション 1</translation>
    </message>
    <message>
        <source>Action 2</source>
        <translation>アクション 2</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
<context>
    <name>View3DAnnotationsOverlay</name>
    <message>
        <source>Open Image</source>
        <translation>画像を開く</translation>
    </message>
    <message>
        <source>Image Files (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>画像ファイル (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Save Annotations As...</source>
        <translation>名前を付けて注釈を保存...</translation>
    </message>
    <message>
        <source>Caption field is a minimum requirement for the completion.</source>
        <translation>完了するには、少なくともキャプションフィールドが必要です。</translation>
    </message>
    <message>
        <source>Add/Detect</source>
        <translation>追加/検出</translation>
    </message>
    <message>
        <source>Complete
Unfinished</source>
        <translation>未完了を
完了</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>管理</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>表示</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>詳細</translation>
    </message>
    <message>
        <source>Press and hold on the scan to add an annotation there.</source>
        <translation>スキャン上を長押しすると、そこに注釈を追加できます。</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>注釈</translation>
    </message>
    <message>
        <source>Unfinished Annotations </source>
        <translation>未完了の注釈 </translation>
    </message>
    <message>
        <source>List All</source>
        <translation>すべて表示</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>フィルター</translation>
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
        <translation>円柱</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>写真</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>エクスポート</translation>
    </message>
    <message>
        <source>Pick an annotation class:</source>
        <translation>注釈クラスを選択:</translation>
    </message>
    <message>
        <source>Point type: The image during capture will be discarded.</source>
        <translation>点タイプ: キャプチャ時の画像は破棄されます。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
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
        <translation>長押しした位置に平面が見つからなかったため、何も変更されていません。平らな面の中央（縁から離れた所）を長押ししてください。</translation>
    </message>
</context>
<context>
    <name>View3DDCDOverlay</name>
    <message>
        <source>Rotation</source>
        <translation>回転</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Blend</source>
        <translation>ブレンド</translation>
    </message>
    <message>
        <source>Deviation map</source>
        <translation>偏差マップ</translation>
    </message>
    <message>
        <source>Color threshold</source>
        <translation>色のしきい値</translation>
    </message>
    <message>
        <source>Waiting for authentication</source>
        <translation>認証を待機中</translation>
    </message>
    <message>
        <source>Waiting for authentication...</source>
        <translation>認証を待機中...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Choose Model</source>
        <translation>モデルを選択</translation>
    </message>
    <message>
        <source>Choose project</source>
        <translation>プロジェクトを選択</translation>
    </message>
    <message>
        <source>Choose Alignment Method</source>
        <translation>位置合わせ方法を選択</translation>
    </message>
    <message>
        <source>3 planes</source>
        <translation>3 平面</translation>
    </message>
    <message>
        <source>Flanged pipe</source>
        <translation>フランジ付き配管</translation>
    </message>
    <message>
        <source>2 cylinders</source>
        <translation>2 円柱</translation>
    </message>
    <message>
        <source>Units required</source>
        <translation>単位が必要です</translation>
    </message>
    <message>
        <source>Please select the right units for the file:</source>
        <translation>ファイルの正しい単位を選択してください:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Reset Design Compare data</source>
        <translation>設計比較データをリセット</translation>
    </message>
    <message>
        <source>Publishing to Assemble...</source>
        <translation>Assemble に公開中...</translation>
    </message>
    <message>
        <source>Design file of the scan</source>
        <translation>スキャンの設計ファイル</translation>
    </message>
    <message>
        <source>This scan names a design file on this computer that was not chosen here:
%1
Read it as the scan&apos;s design?</source>
        <translation>このスキャンは、ここで選択されていないこのコンピューター上の設計ファイルを指定しています:
%1
スキャンの設計として読み込みますか?</translation>
    </message>
    <message>
        <source>Read it</source>
        <translation>読み込む</translation>
    </message>
    <message>
        <source>Do not read it</source>
        <translation>読み込まない</translation>
    </message>
</context>
<context>
    <name>View3DDesignCompareEntry</name>
    <message>
        <source>Please select a design file to open</source>
        <translation>開く設計ファイルを選択してください</translation>
    </message>
    <message>
        <source>Design comparison</source>
        <translation>設計比較</translation>
    </message>
    <message>
        <source>Open local design file</source>
        <translation>ローカルの設計ファイルを開く</translation>
    </message>
    <message>
        <source>From Assemble</source>
        <translation>Assemble から</translation>
    </message>
</context>
<context>
    <name>View3DDimensioningOverlay</name>
    <message>
        <source>Press and hold on the floor next to the object to pick the floor.</source>
        <translation>対象物の横の床を長押しして、床を選択してください。</translation>
    </message>
    <message>
        <source>No box fits that rectangle: too few points of an object lie in it. Draw the rectangle around the whole object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>その矩形に合うボックスがありません。矩形内にある対象物の点が少なすぎます。対象物全体を囲むように矩形を描いてから、[バウンディングボックスをフィット] を押してください。</translation>
    </message>
    <message>
        <source>Draw a rectangle around the object, then press &quot;Fit Bounding Box&quot;.</source>
        <translation>対象物を囲む矩形を描いてから、[バウンディングボックスをフィット] を押してください。</translation>
    </message>
    <message>
        <source>Fit Bounding Box</source>
        <translation>バウンディングボックスをフィット</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Volume: %1</source>
        <translation>体積: %1</translation>
    </message>
</context>
<context>
    <name>View3DFillVolumeOverlay</name>
    <message>
        <source>Press and hold on the floor next to the region to pick the floor.</source>
        <translation>領域の横の床を長押しして、床を選択してください。</translation>
    </message>
    <message>
        <source>Press and hold to add outline points; click the start point to close the outline.</source>
        <translation>長押しで輪郭点を追加します。開始点をクリックすると輪郭が閉じます。</translation>
    </message>
    <message>
        <source>Press and hold to add outline points around the region.</source>
        <translation>長押しで領域の周囲に輪郭点を追加します。</translation>
    </message>
    <message>
        <source>Fill Volume: %1</source>
        <translation>充填体積: %1</translation>
    </message>
    <message>
        <source>Area: %1</source>
        <translation>面積: %1</translation>
    </message>
    <message>
        <source>Plane height: %1</source>
        <translation>平面の高さ: %1</translation>
    </message>
    <message>
        <source>Edit Outline</source>
        <translation>輪郭を編集</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>Tilt X: %1</source>
        <translation>傾き X: %1</translation>
    </message>
    <message>
        <source>Tilt Y: %1</source>
        <translation>傾き Y: %1</translation>
    </message>
</context>
<context>
    <name>View3DGnssMapMode</name>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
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
        <translation>地図タイルサーバーが設定されていません。</translation>
    </message>
    <message>
        <source>Name a server of z/x/y.png map tiles as &quot;tileHost&quot; in the section [gnssMap] of the settings file (~/.config/Halvane/Orbex.conf), then open the map again.</source>
        <translation>設定ファイル (~/.config/Halvane/Orbex.conf) の [gnssMap] セクションに、z/x/y.png 形式の地図タイルを提供するサーバーを &quot;tileHost&quot; として指定してから、地図をもう一度開いてください。</translation>
    </message>
    <message>
        <source>Please check your internet connection.</source>
        <translation>インターネット接続を確認してください。</translation>
    </message>
    <message>
        <source>Trajectory</source>
        <translation>軌跡</translation>
    </message>
    <message>
        <source>Annotations</source>
        <translation>注釈</translation>
    </message>
    <message>
        <source>No trajectory is available.</source>
        <translation>利用できる軌跡がありません。</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Latitude: </source>
        <translation>緯度: </translation>
    </message>
    <message>
        <source>Longitude: </source>
        <translation>経度: </translation>
    </message>
    <message>
        <source>Altitude: </source>
        <translation>高度: </translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>品質</translation>
    </message>
    <message>
        <source>Used satellites</source>
        <translation>使用衛星数</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>GNSS data position</source>
        <translation>GNSS データの位置</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>View3DHiResOverlay</name>
    <message>
        <source>Shot %1</source>
        <translation>ショット %1</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>このスキャンには高解像度ショットがありません。</translation>
    </message>
</context>
<context>
    <name>View3DImageExport</name>
    <message>
        <source>The images cannot be exported in this window.</source>
        <translation>このウィンドウでは画像をエクスポートできません。</translation>
    </message>
    <message>
        <source>The scan has no key frames.</source>
        <translation>このスキャンにはキーフレームがありません。</translation>
    </message>
    <message>
        <source>The scan has no hi-res shots.</source>
        <translation>このスキャンには高解像度ショットがありません。</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be made.</source>
        <translation>フォルダー「%1」を作成できません。</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>エクスポート</translation>
    </message>
    <message>
        <source>One of the %1 files exists already in the folder &quot;%2&quot;.
Do you want to overwrite it?</source>
        <translation>%1 個のファイルのうち 1 個がフォルダー「%2」に既にあります。
上書きしますか?</translation>
    </message>
    <message>
        <source>%1 of the %2 files exist already in the folder &quot;%3&quot;.
Do you want to overwrite them?</source>
        <translation>%2 個のファイルのうち %1 個がフォルダー「%3」に既にあります。
上書きしますか?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Keep Existing</source>
        <translation>既存を保持</translation>
    </message>
    <message>
        <source>The pose list cannot be saved to the folder &quot;%1&quot;.</source>
        <translation>ポーズ一覧をフォルダー「%1」に保存できません。</translation>
    </message>
    <message>
        <source>Exporting sensor frames...</source>
        <translation>センサーフレームをエクスポート中...</translation>
    </message>
    <message>
        <source>Exporting hi-res shots...</source>
        <translation>高解像度ショットをエクスポート中...</translation>
    </message>
    <message>
        <source>The image %1 cannot be saved to the folder &quot;%2&quot;.</source>
        <translation>画像 %1 をフォルダー「%2」に保存できません。</translation>
    </message>
    <message>
        <source>The folder cannot be made here.</source>
        <translation>ここにはフォルダーを作成できません。</translation>
    </message>
    <message>
        <source>You may not write to this folder.</source>
        <translation>このフォルダーへの書き込み権限がありません。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>ディスクがいっぱいです。</translation>
    </message>
    <message>
        <source>The file could not be written; the log names the reason.</source>
        <translation>ファイルを書き込めませんでした。理由はログに記録されています。</translation>
    </message>
</context>
<context>
    <name>View3DKFViewGroup</name>
    <message>
        <source>Picking measurement point at this location failed!</source>
        <translation>この位置で計測点を選択できませんでした!</translation>
    </message>
    <message>
        <source>Picking annotation coordinate at this location failed!</source>
        <translation>この位置で注釈の座標を選択できませんでした!</translation>
    </message>
    <message>
        <source>Picking point at this location failed!</source>
        <translation>この位置で点を選択できませんでした!</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place a measurement point.</source>
        <translation>フレーム内を長押しして計測点を配置してください。</translation>
    </message>
    <message>
        <source>Press and hold in the frame to place the annotation.</source>
        <translation>フレーム内を長押しして注釈を配置してください。</translation>
    </message>
    <message>
        <source>Press and hold in the frame to add a target there.</source>
        <translation>フレーム内を長押しして、そこにターゲットを追加してください。</translation>
    </message>
    <message>
        <source>Press and hold in the frame to pick the point.</source>
        <translation>フレーム内を長押しして点を選択してください。</translation>
    </message>
</context>
<context>
    <name>View3DMeasurementOverlay</name>
    <message>
        <source>Press and hold on the scan to place the start point.</source>
        <translation>スキャン上を長押しして始点を配置してください。</translation>
    </message>
    <message>
        <source>Press and hold on the scan to place the end point.</source>
        <translation>スキャン上を長押しして終点を配置してください。</translation>
    </message>
    <message>
        <source>Export All</source>
        <translation>すべてエクスポート</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>計測</translation>
    </message>
    <message>
        <source>New Measurement</source>
        <translation>新しい計測</translation>
    </message>
    <message>
        <source>Annotation: %1</source>
        <translation>注釈: %1</translation>
    </message>
    <message>
        <source>Photo: %1</source>
        <translation>写真: %1</translation>
    </message>
    <message>
        <source>Plane: %1</source>
        <translation>平面: %1</translation>
    </message>
    <message>
        <source>Cylinder: %1</source>
        <translation>円柱: %1</translation>
    </message>
    <message>
        <source>Control Target</source>
        <translation>基準ターゲット</translation>
    </message>
    <message>
        <source>Checkerboard Target</source>
        <translation>チェッカーボードターゲット</translation>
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
        <translation>ターゲットにスナップ:</translation>
    </message>
    <message>
        <source>Caption:</source>
        <translation>キャプション:</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>There is no surface where you held. Press and hold on the scan itself.</source>
        <translation>長押しした位置には表面がありません。スキャン上で長押ししてください。</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>エクスポート完了</translation>
    </message>
    <message>
        <source>The measurements were exported to:</source>
        <translation>測定値のエクスポート先:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>エクスポートに失敗しました</translation>
    </message>
    <message>
        <source>The measurements could not be written to the file (the log names the reason):</source>
        <translation>測定値をファイルに書き込めませんでした (理由はログに記載されています):</translation>
    </message>
</context>
<context>
    <name>View3DOptimiseDialog</name>
    <message>
        <source>Optimization</source>
        <translation>最適化</translation>
    </message>
    <message>
        <source>Optimizing may take several minutes.</source>
        <translation>最適化には数分かかることがあります。</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Targeting</source>
        <translation>ターゲット</translation>
    </message>
    <message>
        <source>Scale bars found in the scan: %1</source>
        <translation>スキャン内で見つかったスケールバー: %1</translation>
    </message>
    <message>
        <source>Use scale bars</source>
        <translation>スケールバーを使用</translation>
    </message>
</context>
<context>
    <name>View3DStairCaseSummary</name>
    <message>
        <source>Floors: </source>
        <translation>床: </translation>
    </message>
    <message>
        <source>Walls Side A: </source>
        <translation>壁 (A 側): </translation>
    </message>
    <message>
        <source>Walls Side B: </source>
        <translation>壁 (B 側): </translation>
    </message>
    <message>
        <source>Walls Side C: </source>
        <translation>壁 (C 側): </translation>
    </message>
    <message>
        <source>Walls Side D: </source>
        <translation>壁 (D 側): </translation>
    </message>
    <message>
        <source>Staircase</source>
        <translation>階段</translation>
    </message>
    <message>
        <source>Optimize</source>
        <translation>最適化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Landings to capture: %1</source>
        <translation>取得する踊り場: %1</translation>
    </message>
</context>
<context>
    <name>View3DTargetingOverlay</name>
    <message>
        <source>Touch the square/circle around an April Tag to set/unset as active or add control coordinates.</source>
        <translation>AprilTag の周囲の四角形/円をタッチすると、有効/無効の切り替えや基準座標の追加ができます。</translation>
    </message>
    <message>
        <source>Select a frame to set April Tag as active/inactive or to remove it.</source>
        <translation>AprilTag の有効/無効を切り替える、または削除するフレームを選択してください。</translation>
    </message>
    <message>
        <source>Touch the square/circle around a detected checkerboard target to associate or de-associate it to a control point.</source>
        <translation>検出されたチェッカーボードターゲットの周囲の四角形/円をタッチすると、基準点との関連付けまたは解除ができます。</translation>
    </message>
    <message>
        <source>Select a frame to add or edit checkerboard target to control point associations.</source>
        <translation>チェッカーボードターゲットと基準点の関連付けを追加または編集するフレームを選択してください。</translation>
    </message>
    <message>
        <source>You may want to add more associations for a more robust target fit</source>
        <translation>より確実なターゲットフィットのために、関連付けを追加することをお勧めします</translation>
    </message>
    <message>
        <source>Select a frame to associate a checkerboard target with a control point, or to add a target manually.</source>
        <translation>チェッカーボードターゲットを基準点に関連付ける、またはターゲットを手動で追加するフレームを選択してください。</translation>
    </message>
</context>
<context>
    <name>View3dLayout</name>
    <message>
        <source>3D View</source>
        <translation>3D ビュー</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>一覧</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>The scan could not be opened:</source>
        <translation>スキャンを開けませんでした:</translation>
    </message>
    <message>
        <source>The scan has not been saved.</source>
        <translation>スキャンは保存されていません。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>The scan could not be saved</source>
        <translation>スキャンを保存できませんでした</translation>
    </message>
    <message>
        <source>The scan is kept, unsaved, until you close this page. Choose &quot;Save As&quot; to save it in another folder.</source>
        <translation>スキャンは、このページを閉じるまで未保存のまま保持されます。別のフォルダーに保存するには [名前を付けて保存] を選択してください。</translation>
    </message>
    <message>
        <source>The scan could not be opened</source>
        <translation>スキャンを開けませんでした</translation>
    </message>
    <message>
        <source>PLY, one file per key frame (*.ply)</source>
        <translation>PLY、キーフレームごとに 1 ファイル (*.ply)</translation>
    </message>
    <message>
        <source>PTX, one file per key frame (*.ptx)</source>
        <translation>PTX、キーフレームごとに 1 ファイル (*.ptx)</translation>
    </message>
    <message>
        <source>Sensor frame images and poses (*)</source>
        <translation>センサーフレームの画像と姿勢 (*)</translation>
    </message>
    <message>
        <source>Hi-res shot images and poses (*)</source>
        <translation>高解像度ショットの画像と姿勢 (*)</translation>
    </message>
    <message>
        <source>Lengths in %1 (%2), the unit chosen in Settings, Units / More. E57 files are always in metres.</source>
        <translation>長さの単位は %1 (%2) です ([設定] の [単位 / その他] で選択した単位)。E57 ファイルは常にメートル単位です。</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>ミリメートル</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>書き出し</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; already exists. Write the files into it?</source>
        <translation>フォルダー &quot;%1&quot; は既に存在します。このフォルダーにファイルを書き込みますか?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>上書き</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Export finished</source>
        <translation>エクスポート完了</translation>
    </message>
    <message>
        <source>The files are in the folder:</source>
        <translation>ファイルの保存先フォルダー:</translation>
    </message>
    <message>
        <source>The scan was exported to:</source>
        <translation>スキャンのエクスポート先:</translation>
    </message>
    <message>
        <source>The export failed</source>
        <translation>エクスポートに失敗しました</translation>
    </message>
    <message>
        <source>The scan itself is unchanged.</source>
        <translation>スキャン自体は変更されていません。</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>別名保存</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>ホーム</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上面</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>側面</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>正面</translation>
    </message>
    <message>
        <source>Orthographic</source>
        <translation>平行投影</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Optimise</source>
        <translation>最適化</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>トリム</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>フィルタ</translation>
    </message>
    <message>
        <source>To Scanner</source>
        <translation>スキャナ転送</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>計測</translation>
    </message>
    <message>
        <source>Dimensions</source>
        <translation>寸法</translation>
    </message>
    <message>
        <source>Fill Volume</source>
        <translation>充填体積</translation>
    </message>
    <message>
        <source>Annotate</source>
        <translation>注釈</translation>
    </message>
    <message>
        <source>Targets</source>
        <translation>マーカー</translation>
    </message>
    <message>
        <source>Shots</source>
        <translation>ショット</translation>
    </message>
    <message>
        <source>Coordinates</source>
        <translation>座標</translation>
    </message>
    <message>
        <source>Design</source>
        <translation>設計</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>地図</translation>
    </message>
    <message>
        <source>3D Scan</source>
        <translation>3D スキャン</translation>
    </message>
    <message>
        <source>Sensor Frames</source>
        <translation>センサー画像</translation>
    </message>
    <message>
        <source>The scan has not been saved</source>
        <translation>スキャンは保存されていません</translation>
    </message>
    <message>
        <source>The scan could not be saved and will be lost.
Do you want to leave it unsaved?</source>
        <translation>スキャンを保存できなかったため、失われます。
保存せずに移動しますか?</translation>
    </message>
    <message>
        <source>Leave</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存の変更</translation>
    </message>
    <message>
        <source>The scan has changes that have not been saved.
Do you want to save them before leaving?</source>
        <translation>スキャンに保存されていない変更があります。
移動する前に保存しますか?</translation>
    </message>
    <message>
        <source>Leave Without Saving</source>
        <translation>保存せずに移動</translation>
    </message>
    <message>
        <source>Screenshot saved: %1</source>
        <translation>スクリーンショットを保存しました: %1</translation>
    </message>
    <message>
        <source>The screenshot could not be saved.</source>
        <translation>スクリーンショットを保存できませんでした。</translation>
    </message>
    <message>
        <source>The annotations were exported to:</source>
        <translation>注釈のエクスポート先:</translation>
    </message>
    <message>
        <source>The annotations could not be written to the file:</source>
        <translation>注釈をファイルに書き込めませんでした:</translation>
    </message>
</context>
<context>
    <name>WarmUpVisualizer</name>
    <message>
        <source>Warm up complete.</source>
        <translation>ウォームアップが完了しました。</translation>
    </message>
    <message>
        <source>Warming up...</source>
        <translation>ウォームアップ中...</translation>
    </message>
    <message>
        <source>Time remaining: </source>
        <translation>残り時間: </translation>
    </message>
    <message>
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Warning: Skipping the warm up process may lead to inaccuracies in the scan data.
Keep holding down the Skip button to skip the warm up.</source>
        <translation>警告: ウォームアップ処理をスキップすると、スキャンデータが不正確になる可能性があります。
ウォームアップをスキップするには、[スキップ] ボタンを押し続けてください。</translation>
    </message>
</context>
<context>
    <name>WinProcessManagerDialog</name>
    <message>
        <source>Please consider closing some of the below processes before proceeding.</source>
        <translation>続行する前に、以下のプロセスのいくつかを終了することを検討してください。</translation>
    </message>
    <message>
        <source>Running other memory-intensive applications while live scanning/optimizing from %1 can interfere with capture/optimization speed and capabilities.</source>
        <translation>%1 でライブスキャンや最適化を行っている間に、メモリを大量に使用する他のアプリケーションを実行すると、キャプチャや最適化の速度と機能に影響する可能性があります。</translation>
    </message>
    <message>
        <source>Do not show again</source>
        <translation>今後表示しない</translation>
    </message>
    <message>
        <source>Terminate</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>続行</translation>
    </message>
</context>
</TS>
