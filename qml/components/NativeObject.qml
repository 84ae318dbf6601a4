import QtQuick 2.9

// Creates one object of a native type of the module "Halvane" by name, so
// that the documents using it need not import every subsystem's types. A
// type that cannot be created leaves `object` null, sets `unavailable` and
// the log says why; the document that uses it still loads.
QtObject {
    id: root

    property string typeName: ""
    // Set on the object right after creation, in key order.
    property var initialProperties: ({})
    // Parent of the object: an item for visual types, else this loader.
    property Item visualParent: null
    // Create when complete; "deferred" waits for the event loop, so creation
    // does not delay the frame in which the owner appears.
    property bool createWhenComplete: true
    property bool deferred: false

    readonly property var object: priv.object
    readonly property bool ready: priv.object !== null
    readonly property bool unavailable: priv.failed

    signal created(var object)

    property QtObject priv: QtObject {
        property var object: null
        property bool failed: false
    }

    function create() {
        if (priv.object !== null || priv.failed || typeName === "")
            return priv.object;
        var made = null;
        var reason = "";
        try {
            made = Qt.createQmlObject("import Halvane 1.0\n" + typeName + " {}",
                                      visualParent !== null ? visualParent : root,
                                      "Halvane/" + typeName);
        } catch (error) {
            made = null;
            reason = ": " + error.message;
        }
        if (made === null) {
            priv.failed = true;
            tlog.log1("Cannot create " + typeName + reason);
            return null;
        }
        for (var key in initialProperties)
            made[key] = initialProperties[key];
        priv.object = made;
        created(made);
        return made;
    }

    Component.onCompleted: {
        if (!createWhenComplete)
            return;
        if (deferred)
            Qt.callLater(create);
        else
            create();
    }
}
