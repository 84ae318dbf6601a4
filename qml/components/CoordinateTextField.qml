import QtQuick 2.9
import "../styles"

// A number field: an optional minus sign, digits and one decimal point.
StyledTextField {
    width: styles.fontSizeMedium * 6
    validator: RegExpValidator { regExp: /-?[0-9]*\.?[0-9]*/ }
    inputMethodHints: Qt.ImhFormattedNumbersOnly
}
