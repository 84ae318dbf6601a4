import QtQuick 2.9

// A link opens in the system browser only when it is a web address.
FieldValueEditor {
    isLink: true
}
