import QtQuick 2.9

// The export of the scan's images: the colour images of its key frames (the
// sensor frames) or its hi-res shots, one JPEG file each, and their pose
// list, written into a folder. The files are named after the scan
// ("site_SensorFrame_00007.jpg", "site_SensorFrames.txt"); files of those
// names that exist already are replaced only when the user says so, else
// only the missing ones are written. One image is written per turn of the
// event loop, with the progress shown; the first image that cannot be
// written ends the export, takes back the files and folders this export
// made (never what was there before) and says why.
Item {
    id: root
    objectName: "imageExport"

    // The hi-res shot provider that names, tests and writes the files.
    property var provider: typeof hiResShotImageProvider !== "undefined" ? hiResShotImageProvider : null
    readonly property bool running: writer.running

    // The export under way.
    property string folder: ""
    property bool sensorFrames: true
    property bool overwrite: false
    property int count: 0
    property int next: 0
    // What this export made: the outermost folder it created (empty when
    // the folder was there) and the files that were not there before.
    property string createdFolder: ""
    property var createdFiles: []

    // The folder the files went to, or why the export stopped.
    signal finished(string folder)
    signal failed(string message)
    signal cancelled()

    // Writes the images and the pose list in the coordinate system of
    // `outputTransformCode`, lengths divided by `unitScale`.
    function start(path, isSensorFrames, outputTransformCode, unitScale) {
        if (running)
            return;
        folder = path.replace(/^file:\/\//, "").replace(/[\/\\]+$/, "");
        sensorFrames = isSensorFrames;
        if (provider === null) {
            failed(qsTr("The images cannot be exported in this window."));
            return;
        }
        count = sensorFrames ? provider.getNumSensorFrames() : provider.getNumHiResShots();
        if (count < 1) {
            failed(sensorFrames ? qsTr("The scan has no key frames.") : qsTr("The scan has no hi-res shots."));
            return;
        }
        createdFiles = [];
        createdFolder = fileUtils.outermostMissingFolder(folder);
        if (!fileUtils.makeFolder(folder)) {
            fail(qsTr("The folder \"%1\" cannot be made.").arg(folder));
            return;
        }
        var existing = existingFiles();
        if (existing === 0) {
            write(false, outputTransformCode, unitScale);
            return;
        }
        tlog.log1("The image export waits for the user: " + existing + " files exist in " + folder + ".");
        var dialog = mainData.dialogHandler.showSimpleDialog(qsTr("Export"),
            (existing === 1 ? qsTr("One of the %1 files exists already in the folder \"%2\".\nDo you want to overwrite it?")
                                  .arg(count + 1).arg(folder)
                            : qsTr("%1 of the %2 files exist already in the folder \"%3\".\nDo you want to overwrite them?")
                                  .arg(existing).arg(count + 1).arg(folder)));
        dialog.posButtonLabel = qsTr("Overwrite");
        dialog.negButtonLabel = qsTr("Cancel");
        dialog.extraLeftButtonLabels = [qsTr("Keep Existing")];
        dialog.extraLeftButtonCloseOnClick = [true];
        dialog.posButtonPressed.connect(function() { root.write(true, outputTransformCode, unitScale); });
        dialog.extraLeftButtonPressed.connect(function() { root.write(false, outputTransformCode, unitScale); });
        dialog.negButtonPressed.connect(function() { root.cancelled(); });
    }

    // The images and the pose list of this export that are there already.
    function existingFiles() {
        var existing = provider.testPoseFilePathExists(folder, sensorFrames) ? 1 : 0;
        for (var i = 0; i < count; ++i)
            if (provider.testImageExistsInPath(i, folder, sensorFrames))
                ++existing;
        return existing;
    }

    // The pose list first (kept when it exists and may not be replaced),
    // then the images turn by turn.
    function write(replace, outputTransformCode, unitScale) {
        overwrite = replace;
        var listThere = provider.testPoseFilePathExists(folder, sensorFrames);
        var keptList = !replace && listThere;
        if (!keptList && !provider.saveImagePoseTextTo(folder, replace, outputTransformCode, unitScale, sensorFrames)) {
            fail(qsTr("The pose list cannot be saved to the folder \"%1\".").arg(folder));
            return;
        }
        if (!listThere)
            createdFiles.push(provider.getSavePoseToFileName(folder, sensorFrames));
        next = 0;
        mainData.apiProgress.show(sensorFrames ? qsTr("Exporting sensor frames...") : qsTr("Exporting hi-res shots..."),
                                  false);
        writer.start();
    }

    function writeNext() {
        if (next >= count) {
            stop();
            finished(folder);
            return;
        }
        var there = provider.testImageExistsInPath(next, folder, sensorFrames);
        if ((overwrite || !there) && !provider.saveImageTo(next, folder, true, sensorFrames)) {
            stop();
            fail(qsTr("The image %1 cannot be saved to the folder \"%2\".")
                 .arg(provider.getSaveToFileName(next, folder, sensorFrames)).arg(folder));
            return;
        }
        if (!there)
            createdFiles.push(provider.getSaveToFileName(next, folder, sensorFrames));
        ++next;
        mainData.apiProgress.value = next / count;
    }

    // Takes back what this export made and tells what failed and why.
    function fail(message) {
        var reason = failureReason();
        for (var i = 0; i < createdFiles.length; ++i)
            fileUtils.removeFile(createdFiles[i]);
        createdFiles = [];
        if (createdFolder !== "")
            fileUtils.removeEmptyFoldersUpTo(folder, createdFolder);
        tlog.log1("The image export failed, its files taken back: " + message + " " + reason);
        failed(message + "\n" + reason);
    }

    // Why a write into the folder fails, as far as the folder tells.
    function failureReason() {
        if (!fileUtils.checkIfDirExists(folder))
            return qsTr("The folder cannot be made here.");
        if (!fileUtils.checkIfDirWriteAccess(folder))
            return qsTr("You may not write to this folder.");
        var free = fileUtils.bytesAvailable(folder);
        if (free >= 0 && free < 1024 * 1024)
            return qsTr("The disk is full.");
        return qsTr("The file could not be written; the log names the reason.");
    }

    function stop() {
        writer.stop();
        mainData.apiProgress.visible = false;
        mainData.apiProgress.indeterminate = true;
    }

    // A short interval: a Timer of 0 ms does not repeat.
    Timer {
        id: writer
        interval: 1
        repeat: true
        onTriggered: root.writeNext()
    }
}
