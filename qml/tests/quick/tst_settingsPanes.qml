import QtQuick 2.9
import QtTest 1.2
import Qt.labs.settings 1.0

TestCase {
    id: testCase
    name: "SettingsPanes"
    when: windowShown

    AppHarness { id: harness }
    Settings { id: plainSettings }
    readonly property var mainData: harness.mainData

    function initTestCase() {
        plainSettings.setValue("InterfaceLanguage", "en_US");
        harness.start(true);
        tryVerify(function() { return harness.page !== null && harness.page.objectName === "galleryPage"; }, 15000);
    }

    function cleanup() {
        testTranslations.remove();
        mainData.dialogHandler.unload();
    }

    function findByName(item, name) {
        if (item.objectName === name)
            return item;
        var children = item.children !== undefined ? item.children : [];
        for (var i = 0; i < children.length; ++i) {
            var found = findByName(children[i], name);
            if (found !== null)
                return found;
        }
        return null;
    }

    function openSettings() {
        var pane = mainData.dialogHandler.showSettings();
        verify(pane !== null && pane.visible);
        return pane;
    }

    function test_noSensorEntryWithoutCameraDrivers() {
        var pane = openSettings();
        compare(pane.sensorSettingsOffered, false);
        compare(findByName(pane, "sensorsButton").visible, false);
    }

    function test_choosingTheSavedLanguageDoesNothing() {
        var pane = openSettings();
        var chooser = findByName(pane, "languageComboBox");
        tlog.clear();
        chooser.select(0);
        compare(plainSettings.value("InterfaceLanguage"), "en_US");
        compare(findByName(pane, "restartDialog").visible, false);
    }

    // The language switch end to end: the choice is saved for the next start,
    // the user is asked to restart, and the German translation installed at
    // that start turns the interface German.
    function test_languageSwitchReachesTheInterface() {
        var pane = openSettings();
        findByName(pane, "languageComboBox").select(1);
        compare(plainSettings.value("InterfaceLanguage"), "de_DE");
        var restart = findByName(pane, "restartDialog");
        verify(restart.visible);
        compare(restart.title, "Change Language?");
        restart.clickPosButton();

        verify(testTranslations.install(":/languages/translation_GERMAN.qm"));
        compare(findByName(pane, "settingsSidePane").headerText, "Einstellungen");
        compare(findByName(pane, "aboutButton").text, "Info");
        var galleryIcon = findByName(harness.page, "fileMenuIcon");
        compare(galleryIcon.text, "Datei");
        // The licence agreement follows the language, with its labels.
        var about = pane.openPane("qrc:/components/AboutPage.qml");
        findByName(about, "aboutButton_eula").click();
        var eulaText = findByName(about, "eulaText").textView.text;
        verify(eulaText.indexOf("Endbenutzer-Lizenzvereinbarung") >= 0, eulaText.substring(0, 80));
        verify(eulaText.indexOf("Einheiten / Mehr") >= 0);
        testTranslations.remove();
        compare(galleryIcon.text, "File");
        plainSettings.setValue("InterfaceLanguage", "en_US");
    }

    function test_sceneSizeOverride() {
        var pane = openSettings();
        var advanced = pane.openPane("qrc:/components/AdvancedSettingsPane.qml");
        var sceneSize = advanced.openPane("qrc:/components/SceneSizeSettingsPane.qml");
        var text = findByName(sceneSize, "sceneSizeText");
        // A host limit of 100 key frames: 100 x 640 x 480 x 0.82 points.
        compare(text.text, "Scene Size Limit:\nAuto (up to 25 m points)");
        var box = findByName(sceneSize, "overrideCheckBox");
        mouseClick(box, 5, box.height / 2);
        compare(mainData.globalSettings.userSceneSizeLimit, 20);
        compare(text.text, "Scene Size Limit:\nUp to 20 m points");
        verify(findByName(sceneSize, "sceneSizeWarning").visible);
        findByName(sceneSize, "sceneSizeWarning").clickPosButton();
        var spin = findByName(sceneSize, "sceneSizeSpinBox");
        spin.increase();
        compare(mainData.globalSettings.userSceneSizeLimit, 40);
        wait(600); // a second click at once would be a double click
        mouseClick(box, 5, box.height / 2);
        compare(mainData.globalSettings.userSceneSizeLimit, -1);
        verify(!spin.visible);
    }

    // The photos pane's button opens the class dialog over the program's
    // own class list.
    function test_setupAnnotationClassesOpensTheClassDialog() {
        var photos = openSettings().openPane("qrc:/components/AnnotationsAndPhotoSettingsPane.qml");
        findByName(photos, "setupAnnotationClassesButton").click();
        var dialog = photos.openedPane;
        verify(dialog !== null);
        tryVerify(function() { return dialog.popup.opened; });
        compare(dialog.title, "Annotation Class Settings");
        compare(dialog.classList, mainData.annotationClassListModel);
        verify(dialog.classList !== null);
        dialog.close();
    }

    // The one stored setting, shown in two panes: both agree after a change
    // made in either, and both are greyed while there is no tablet camera.
    function test_bothPhotoSourceBoxesShowTheSameSetting() {
        var pane = openSettings();
        var photos = pane.openPane("qrc:/components/AnnotationsAndPhotoSettingsPane.qml");
        var photoBox = findByName(photos, "photoSourceCheckBox");
        var settings = mainData.globalSettings;
        // The processor pane, opened over the photos pane as the user does.
        function performanceBox() {
            var advanced = photos.openPane("qrc:/components/AdvancedSettingsPane.qml");
            return findByName(advanced.openPane("qrc:/components/PerformanceSettingsPane.qml"), "photoSourceCheckBox");
        }

        mainData.tabletCameraAvailable = false;
        settings.useTabletCamAsPhotoSourceIfPossible = false;
        compare([photoBox.enabled, photoBox.checked], [false, true]);
        var other = performanceBox();
        compare([other.enabled, other.checked], [false, true]);

        mainData.tabletCameraAvailable = true;
        verify(photoBox.enabled && other.enabled);
        var clickedInPhotos = [false, true, false, true];
        var expected = true;
        for (var i = 0; i < clickedInPhotos.length; ++i) {
            var box = photoBox;
            if (clickedInPhotos[i])
                photos.openedPane.closePane();
            else
                box = other = performanceBox();
            wait(600); // a second click at once would be a double click
            mouseClick(box, 5, box.height / 2);
            expected = !expected;
            compare(settings.useTabletCamAsPhotoSourceIfPossible, !expected, "change " + i);
            compare(photoBox.checked, expected, "photos pane after change " + i);
            compare(performanceBox().checked, expected, "processor pane after change " + i);
        }
        settings.useTabletCamAsPhotoSourceIfPossible = true;
        compare([photoBox.checked, performanceBox().checked], [false, false], "both follow the stored value");
        mainData.tabletCameraAvailable = Qt.binding(function() { return false; });
    }

    function test_sceneSizeWithoutAKnownLimitShowsNoNumber() {
        var pane = openSettings();
        var advanced = pane.openPane("qrc:/components/AdvancedSettingsPane.qml");
        var sceneSize = advanced.openPane("qrc:/components/SceneSizeSettingsPane.qml");
        mainData.globalSettings.userSceneSizeLimit = -1;
        sceneSize.automaticLimitMillions = 0;
        compare(findByName(sceneSize, "sceneSizeText").text, "Scene Size Limit:\nAuto (limit not determined yet)");
    }

    // Without a browser the user is shown the address to copy; with one,
    // nothing is shown.
    function test_linkWithoutBrowserShowsTheAddress() {
        var opened = [];
        var result = false;
        mainData.externalUrlOpener = function(address) { opened.push(address); return result; };
        var pane = openSettings();
        var dialog = findByName(mainData, "addressDialog");
        // The button, and the pane it sits in (none: the settings pane).
        var links = [["feedbackButton", ""], ["onlineHelpButton", "qrc:/components/HelpPane.qml"],
                     ["aboutButton_updates", "qrc:/components/AboutPage.qml"],
                     ["aboutButton_privacy", "qrc:/components/AboutPage.qml"]];
        for (var i = 0; i < links.length; ++i) {
            var owner = links[i][1] === "" ? pane : pane.openPane(links[i][1]);
            findByName(owner, links[i][0]).click();
            compare(opened.length, i + 1, links[i][0]);
            verify(dialog.visible, links[i][0]);
            compare(findByName(dialog, "addressText").text, opened[i]);
            verify(/^https?:\/\//.test(opened[i]), opened[i]);
            dialog.clickPosButton();
            verify(!dialog.visible);
        }
        verify(pane.visible, "the settings pane stays open under the notice");
        result = true;
        findByName(pane, "feedbackButton").click();
        verify(!dialog.visible);
        mainData.externalUrlOpener = function(address) { return Qt.openUrlExternally(address); };
    }

    function test_reenableTipsOncePerOpening() {
        var pane = openSettings();
        var appearance = pane.openPane("qrc:/components/AppearanceSettingsPane.qml");
        mainData.infoBoxSettings.showView3dBasicControlsInfo = false;
        mainData.globalSettings.showWinProcessWarning = false;
        var button = findByName(appearance, "reenableTipsButton");
        mouseClick(button);
        compare(mainData.infoBoxSettings.showView3dBasicControlsInfo, true);
        compare(mainData.globalSettings.showWinProcessWarning, true);
        compare(button.active, false);
        mainData.globalSettings.showWinProcessWarning = false;
        mouseClick(button);
        compare(mainData.globalSettings.showWinProcessWarning, false, "inactive for the rest of the pane's life");

        // Hiding the pane unloads it; the next opening is a fresh one.
        appearance.closePane();
        compare(pane.openedPane, null);
        appearance = pane.openPane("qrc:/components/AppearanceSettingsPane.qml");
        compare(findByName(appearance, "reenableTipsButton").active, true);
    }

    function test_unitsGiveTheirDecimals() {
        mainData.globalSettings.unitChoiceIndex = 0;
        compare(mainData.selectedUnitShortName, "mm");
        compare(mainData.selectedUnitNumberOfDecimals, 0);
        mainData.globalSettings.unitChoiceIndex = 2;
        compare(mainData.selectedUnitShortName, "m");
        compare(mainData.selectedUnitNumberOfDecimals, 3);
        mainData.globalSettings.unitChoiceIndex = 0;
    }

    function test_specialApplicationsAreExclusive() {
        var pane = openSettings();
        var advanced = pane.openPane("qrc:/components/AdvancedSettingsPane.qml");
        var apps = advanced.openPane("qrc:/components/SpecialAppsPane.qml");
        mainData.globalSettings.specialAppID = 0;
        mouseClick(findByName(apps, "specialAppButton2"));
        compare(mainData.globalSettings.specialAppID, 2);
        verify(mainData.usingLogPilesSpecialApp);
        compare(findByName(apps, "specialAppButton0").checked, false);
        mouseClick(findByName(apps, "specialAppButton0"));
        compare(mainData.globalSettings.specialAppID, 0);
    }

    function test_aboutPaneShowsVersionAndNotices() {
        var pane = openSettings();
        var about = pane.openPane("qrc:/components/AboutPage.qml");
        compare(findByName(about, "versionText").text, "Version 2.3.10 (test)");
        findByName(about, "aboutButton_licenses").click();
        var summary = findByName(about, "licenseSummary");
        tryCompare(summary, "visible", true);
        findByName(about, "aboutButton_eula").click();
        var eula = findByName(about, "eulaText");
        tryCompare(eula, "visible", true);
        verify(eula.textView.text.indexOf("End User License Agreement") >= 0);
    }

    // Made smaller than its minimum, the window grows back to it, and there
    // every pane lies wholly inside the window.
    function test_everyPaneFitsTheMinimumWindow() {
        var window = harness.window;
        var size = [window.width, window.height];
        window.setGeometry(window.x, window.y, 300, 200);
        tryCompare(window, "width", window.minimumWidth, 5000);
        tryCompare(window, "height", window.minimumHeight, 5000);
        verify(window.minimumWidth >= 640 && window.minimumHeight >= 480);

        var pane = openSettings();
        var panes = ["qrc:/components/AnnotationsAndPhotoSettingsPane.qml", "qrc:/components/AdvancedSettingsPane.qml",
                     "qrc:/components/AppearanceSettingsPane.qml", "qrc:/components/HelpPane.qml",
                     "qrc:/components/AboutPage.qml"];
        var sides = [findByName(pane, "settingsSidePane")];
        for (var i = 0; i < panes.length; ++i)
            sides.push(pane.openPane(panes[i]).sidePane);
        for (var j = 0; j < sides.length; ++j) {
            var corner = sides[j].mapToItem(window.contentItem, 0, 0);
            verify(corner.x >= 0 && corner.x + sides[j].width <= window.width + 1, "pane " + j + " inside horizontally");
            verify(sides[j].height <= window.height + 1, "pane " + j + " inside vertically");
        }
        window.setGeometry(window.x, window.y, size[0], size[1]);
    }

    function test_closingThePaneUnloadsIt() {
        var pane = openSettings();
        pane.closePane();
        tryCompare(mainData.dialogHandler, "hasSource", false);
    }
}
