import QtQuick 2.9

// Accepts floating-point numbers only.
FieldValueEditor {
    validator: RegExpValidator { regExp: /[-+]?[0-9]*\.?[0-9]*([eE][-+]?[0-9]+)?/ }
}
