import QtQuick 2.9

FieldValueEditor {}
