import QtQuick 2.9
import QtTest 1.2
import "qrc:/components"
import "qrc:/styles"

TestCase {
    id: testCase
    name: "Widgets"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Styles { id: styles }
    property var mainData: null

    SignalSpy { id: spy }

    function spyOn(target, signalName) {
        spy.target = null;
        spy.signalName = signalName;
        spy.target = target;
        spy.clear();
    }

    Component {
        id: comboComponent
        ComboBoxHV { width: 300; height: 40 }
    }

    function test_comboWithOneEntryCannotOpen() {
        var combo = createTemporaryObject(comboComponent, testCase, { model: ["Only"], controlValue: 0 });
        mouseClick(combo);
        compare(combo.isOpened, false);
        compare(combo.shownText, "Only");
    }

    function test_comboWithoutSelectionShowsNothingAndEmitsNothing() {
        var combo = createTemporaryObject(comboComponent, testCase, { model: ["A", "B"], controlValue: -1 });
        spyOn(combo, "selected");
        combo.controlValue = -1;
        compare(combo.shownText, "");
        compare(spy.count, 0);
        compare(combo.getSelectedValue(), null);
    }

    function test_comboSelectsByNameOrFallsBackToTheFirst() {
        var combo = createTemporaryObject(comboComponent, testCase, { model: ["A", "B", "C"] });
        spyOn(combo, "selected");
        combo.selectByName("C");
        compare(combo.selectedIndex, 2);
        combo.selectByName("missing");
        compare(combo.selectedIndex, 0);
        compare(spy.count, 2);
        compare(spy.signalArguments[1][0], "A");
    }

    function test_comboEntryClickSelectsAndLogs() {
        var combo = createTemporaryObject(comboComponent, testCase, { model: ["A", "B"], controlValue: 0, modelEnableList: [true, false] });
        mouseClick(combo);
        verify(combo.isOpened);
        // The second entry is disabled: the click changes nothing.
        mouseClick(combo, combo.width / 2, combo.height * 2.5);
        compare(combo.selectedIndex, 0);
        verify(combo.isOpened);
        mouseClick(combo, combo.width / 2, combo.height * 1.5);
        compare(combo.isOpened, false);
        verify(tlog.contains("> Combo \"A\" clicked."));
    }

    Component {
        id: spinComponent
        HVSpinBox { width: 300; minimumValue: 20; maximumValue: 160; stepSize: 20 }
    }

    function test_spinBoxStopsAtItsLimits() {
        var spin = createTemporaryObject(spinComponent, testCase, { value: 140 });
        spyOn(spin, "clickedPlusChangedValue");
        spin.increase();
        compare(spin.value, 160);
        compare(spy.count, 1);
        spin.increase();
        compare(spin.value, 160);
        compare(spy.count, 1, "at its maximum the plus icon does nothing");
        spyOn(spin, "clickedMinusChangedValue");
        spin.value = 30;
        spin.decrease();
        compare(spin.value, 20, "never below the minimum");
        compare(spy.count, 1);
    }

    Component {
        id: buttonComponent
        StyledButton { text: "Press" }
    }

    function test_inactiveButtonIgnoresClicks() {
        var button = createTemporaryObject(buttonComponent, testCase, { active: false });
        spyOn(button, "clicked");
        button.click();
        mouseClick(button);
        compare(spy.count, 0);
        button.active = true;
        tlog.clear();
        mouseClick(button);
        compare(spy.count, 1);
        verify(tlog.contains("> Button \"Press\" clicked."));
        button.click();
        compare(spy.count, 2);
        compare(spy.signalArguments[1][0], null);
    }

    Component {
        id: rowWithIcons
        Row {
            StyledIcon { id: first; objectName: "first"; text: "One"; hidden: true }
            StyledIcon { objectName: "second"; text: "Two" }
        }
    }

    function test_hiddenIconTakesNoRoom() {
        var row = createTemporaryObject(rowWithIcons, testCase);
        compare(row.children[0].width, 0);
        compare(row.children[0].visible, false);
        compare(row.children[1].x, 0);
        compare(row.width, styles.toolBarButtonWidth);
    }

    Component {
        id: groupComponent
        HVButtonGroup {
            availableWidth: 300
            Repeater { model: 6; StyledIcon { text: "Icon " + index } }
        }
    }

    function test_buttonGroupNarrowsIconsUntilTheyFit() {
        var group = createTemporaryObject(groupComponent, testCase);
        tryVerify(function() { return group.overlap <= 0 || group.widthRule <= 10; }, 5000);
        verify(group.overlap <= 0);
        compare((styles.toolBarButtonWidth - group.widthRule) % 5, 0, "narrowed in steps of 5 pixels");
        verify(group.widthRule <= 50);
        // Widening restores the full width.
        group.availableWidth = 2000;
        tryCompare(group, "widthRule", styles.toolBarButtonWidth);
    }

    Component {
        id: twoRowGroupComponent
        HVButtonGroup {
            maxRows: 2
            // Room for the icons at their full width in one row.
            availableWidth: 8 * styles.toolBarButtonWidth + 7 * spacing
            Repeater { model: 8; StyledIcon { text: "A" } }
        }
    }

    // The rows follow what the labels need now, not what they once needed: a
    // label too long for one row takes the bar to a second, and once it is
    // short again the bar is back in one row at the full label size, as it
    // is laid out when first shown.
    function test_buttonGroupRowsFollowTheLabels() {
        var group = createTemporaryObject(twoRowGroupComponent, testCase);
        tryCompare(group, "rows", 1, 5000);
        compare(group.fontPixelSizeRule, styles.fontSizeIcon);
        var icon = group.children[3];
        icon.text = "Orthographicprojection";
        tryCompare(group, "rows", 2, 5000);
        verify(group.fontPixelSizeRule < styles.fontSizeIcon, "the long label is drawn smaller");
        icon.text = "B";
        tryCompare(group, "rows", 1, 5000);
        tryCompare(group, "fontPixelSizeRule", styles.fontSizeIcon, 5000);
        compare(group.widthRule, styles.toolBarButtonWidth);
        verify(!group.anyLabelTooBig());
    }

    Component {
        id: timerComponent
        TimerWidget { width: 100; height: 100 }
    }

    function test_timerRingRatio() {
        var timer = createTemporaryObject(timerComponent, testCase, { maxTime: 0 });
        compare(timer.completeRatio, -1, "draws nothing");
        timer.maxTime = 800;
        timer.remainingTime = 200;
        compare(timer.completeRatio, 0.75);
    }

    Component {
        id: ellipticComponent
        Item {
            width: 100; height: 100
            property int behindClicks: 0
            property int areaClicks: 0
            MouseArea { anchors.fill: parent; onClicked: parent.behindClicks++ }
            EllipticMouseArea { anchors.fill: parent; onClicked: parent.areaClicks++ }
        }
    }

    function test_ellipticAreaPassesCornerPressesThrough() {
        var item = createTemporaryObject(ellipticComponent, testCase);
        mouseClick(item, 50, 50);
        compare(item.areaClicks, 1);
        mouseClick(item, 3, 3);
        compare(item.areaClicks, 1);
        compare(item.behindClicks, 1);
    }

    Component {
        id: holdComponent
        MouseAreaCustom { width: 100; height: 100 }
    }

    function test_pressAndHoldIsNotAClick() {
        var area = createTemporaryObject(holdComponent, testCase);
        var clicks = 0, holds = 0;
        area.clicked.connect(function() { clicks++; });
        area.pressAndHold.connect(function() { holds++; });
        mouseClick(area);
        compare(clicks, 1);
        mousePress(area);
        wait(900);
        mouseRelease(area);
        compare(holds, 1);
        compare(clicks, 1);
    }

    Component {
        id: boxComponent
        Item {
            width: 600; height: 400
            property alias box: box
            AutoHideTextBox { id: box; caption: "Saved."; autoHideTimeMS: 300 }
        }
    }

    function test_autoHideBoxHidesUnlessTheBoxIsUnchecked() {
        var holder = createTemporaryObject(boxComponent, testCase);
        var box = holder.box;
        box.appear();
        verify(box.visible);
        tryCompare(box, "visible", false, 3000);

        box.appear();
        verify(box.hideTimer.running);
        mouseClick(box, 12, 12); // the "AutoHide" check box
        compare(box.autoHideChecked, false);
        verify(!box.hideTimer.running);
        wait(500);
        verify(box.visible, "stays until closed");
        mouseClick(box, 12, 12);
        verify(box.hideTimer.running, "checking again starts the timer anew");
    }

    Component {
        id: menuComponent
        Item {
            width: 400; height: 300
            property alias menu: menu
            VerticalButtonContextMenu { id: menu; buttonList: ["One", "Two"] }
        }
    }

    function test_contextMenuStaysInsideItsParent() {
        var holder = createTemporaryObject(menuComponent, testCase);
        var menu = holder.menu;
        menu.showAt(390, 290);
        verify(menu.visible);
        compare(menu.x + menu.width, 400);
        compare(menu.y + menu.height, 300);
        spyOn(menu, "closed");
        menu.close();
        compare(spy.count, 1);
        verify(!menu.visible);
    }

    // A title longer than the buttons widens the menu to hold it; one wider
    // than the parent wraps inside the menu rather than running past it.
    function test_contextMenuHoldsItsTitle_data() {
        return [ { tag: "wider than the buttons", title: "A title wider than either of the buttons", parentWidth: 400 },
                 { tag: "wider than the parent", title: "A title far wider than the whole parent of the menu is", parentWidth: 160 } ];
    }
    function test_contextMenuHoldsItsTitle(data) {
        var holder = createTemporaryObject(menuComponent, testCase, { width: data.parentWidth });
        var menu = holder.menu;
        menu.title = data.title;
        menu.showAt(0, 0);
        var title = findChild(menu, "contextMenuTitle");
        verify(title !== null);
        waitForRendering(menu);
        verify(menu.width <= data.parentWidth, "menu " + menu.width + " in " + data.parentWidth);
        // The column lays the title out on its own turn: wait for it.
        var shown = null;
        tryVerify(function() {
            shown = title.mapToItem(menu, 0, 0);
            return shown.x >= 0 && shown.x + title.paintedWidth <= menu.width + 0.5;
        }, 10000, "the title runs from " + title.mapToItem(menu, 0, 0).x + " over " + title.paintedWidth + " ("
                  + title.width + ") in " + menu.width + ", buttons " + menu.buttonWidth);
    }

    Component {
        id: slidingComponent
        Item {
            width: 400; height: 300
            property alias sliding: sliding
            // A long slide, so that a loaded machine still sees it under way.
            SlidingItem { id: sliding; width: 100; height: 300; visible: false; duration: 1000 }
        }
    }

    function test_slidingItemSlidesInAndHidesAtOnceWhileSliding() {
        var holder = createTemporaryObject(slidingComponent, testCase);
        var sliding = holder.sliding;
        compare(sliding.x, 400);
        sliding.visible = true;
        tryVerify(function() { return sliding.x < 400; }, 1000, "starts sliding in from the right edge");
        verify(sliding.x > 300, "still under way");
        sliding.visible = false;
        compare(sliding.visible, false);
        compare(sliding.x, 400);
        sliding.visible = true;
        tryCompare(sliding, "x", 300, 5000);
        sliding.visible = false;
        verify(sliding.visible, "stays visible while sliding out");
        tryCompare(sliding, "visible", false, 5000);
    }

    Component {
        id: textViewComponent
        ScrollingTextView { width: 300; height: 200 }
    }

    function test_unreadableFileGivesAnEmptyText() {
        var view = createTemporaryObject(textViewComponent, testCase);
        spyOn(view, "haveLoadedText");
        view.fileSource = ":/no/such/file.html";
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], "");
        view.fileSource = ":/eula.html";
        compare(spy.count, 2);
        verify(spy.signalArguments[1][0].indexOf("End User License Agreement") >= 0);
    }

    Component {
        id: infoBoxComponent
        Item {
            width: 600; height: 300
            InfoOverlayTextBox { width: 600 }
        }
    }

    function test_hideStripDestroysTheGuidanceBox() {
        var holder = createTemporaryObject(infoBoxComponent, testCase);
        var box = holder.children[0];
        var readNoMoreShow = null;
        box.closedManually.connect(function() { readNoMoreShow = box.noMoreShow; });
        mouseClick(box, box.width * 0.9, box.height / 2);
        compare(readNoMoreShow, false);
        tryVerify(function() { return holder.children.length === 0; });
    }
}
