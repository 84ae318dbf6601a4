import QtQuick 2.9
import QtQuick.Controls 2.2 as QQC
import "../styles"
import "ExternalLinks.js" as ExternalLinks

// A vertically flickable, word-wrapped text. A file source is read through
// the program's file reader (lines joined without line breaks, so file
// sources are HTML texts); a string source is shown as it is.
//
// Long plain texts (notices of several megabytes) are shown in pages: laying
// out such a text as one item blocks the window for many seconds, while a
// list of pages lays out only the pages in view, so the window stays
// responsive however long the text is.
Rectangle {
    id: root

    property string fileSource: ""
    property string stringSource: ""
    property string text: ""
    property int textFormat: Text.AutoText
    property int fontPixelSize: styles.fontSizeSmall
    // Plain texts longer than this are shown in pages of about this size.
    property int pageLength: 8000
    readonly property bool paged: textFormat === Text.PlainText && text.length > pageLength
    readonly property var activeView: paged ? pageList : flick
    readonly property alias pageCount: pageList.count
    readonly property real scrollBarSpace: 10 + styles.iconSpacing / 2

    signal haveLoadedText(string text)

    color: "black"
    clip: true

    onStringSourceChanged: text = stringSource
    onFileSourceChanged: readFileSource()
    onTextChanged: Qt.callLater(updatePages)
    onPagedChanged: Qt.callLater(updatePages)

    function updatePages() {
        pageList.model = paged ? splitIntoPages(text, pageLength) : [];
    }
    Component.onCompleted: {
        if (stringSource !== "")
            text = stringSource;
        readFileSource();
    }

    function resetFlick() {
        flick.contentY = 0;
        pageList.positionViewAtBeginning();
    }

    function scrollToEnd() {
        if (paged)
            pageList.positionViewAtEnd();
        else
            flick.contentY = Math.max(0, flick.contentHeight - flick.height);
    }

    // Cuts the text at line ends into pieces of about `length` characters;
    // a line longer than that is cut where it reaches the length.
    function splitIntoPages(whole, length) {
        var pages = [];
        var start = 0;
        while (start < whole.length) {
            var end = Math.min(whole.length, start + length);
            if (end < whole.length) {
                var lineEnd = whole.lastIndexOf("\n", end);
                if (lineEnd > start)
                    end = lineEnd + 1;
            }
            pages.push(whole.substring(start, end));
            start = end;
        }
        return pages;
    }

    function readFileSource() {
        if (fileSource === "")
            return;
        var reader = fileReader.create();
        var loaded = "";
        if (reader !== null) {
            reader.codec = "UTF-8";
            reader.source = fileSource;
            loaded = reader.read();
        }
        text = loaded;
        haveLoadedText(loaded);
    }

    NativeObject {
        id: fileReader
        typeName: "QmlFileReader"
        createWhenComplete: false
    }

    Flickable {
        id: flick
        objectName: "textFlick"
        anchors.fill: parent
        anchors.margins: styles.iconSpacing
        visible: !root.paged
        contentWidth: width
        contentHeight: textItem.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds

        Text {
            id: textItem
            // Kept clear of the scroll bar, which lies over the right edge.
            width: flick.width - (flickBar.visible ? root.scrollBarSpace : 0)
            wrapMode: Text.WordWrap
            color: styles.textColorGeneral
            linkColor: styles.accentColor
            font.pixelSize: root.fontPixelSize
            font.family: styles.fontName
            renderType: Text.QtRendering
            textFormat: root.textFormat
            text: root.paged ? "" : root.text
            onLinkActivated: ExternalLinks.open(link)
        }
        QQC.ScrollBar.vertical: StyledScrollBar { id: flickBar; control: flick }
    }

    ListView {
        id: pageList
        objectName: "textPages"
        anchors.fill: parent
        anchors.margins: styles.iconSpacing
        visible: root.paged
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Pages just outside the view are laid out ahead, so scrolling shows
        // no gaps.
        cacheBuffer: Math.max(0, height)
        // A plain text item: the styled one measures its whole text on one
        // line besides laying it out, which long texts cannot afford.
        delegate: Text {
            width: pageList.width - (pageBar.visible ? root.scrollBarSpace : 0)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: styles.textColorGeneral
            font.pixelSize: root.fontPixelSize
            font.family: styles.fontName
            renderType: Text.QtRendering
            textFormat: Text.PlainText
            text: modelData
        }
        QQC.ScrollBar.vertical: StyledScrollBar { id: pageBar; control: pageList }
    }

    // The bottom edge fades out until the text is scrolled to its end.
    Rectangle {
        anchors.fill: parent
        visible: !root.activeView.atYEnd
        gradient: Gradient {
            GradientStop { position: 0.8; color: "transparent" }
            GradientStop { position: 1.0; color: "black" }
        }
    }
}
