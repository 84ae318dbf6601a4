#pragma once

// Everything the QML user interface can name from its side: the types of the
// module "Halvane" 1.0, the meta types, and the objects and image providers
// handed to the engine. The order of each table is part of the contract with
// the interface; new entries join at their place as their classes arrive.

class FileListSortProxyModel;
class HvFileListModel;
class QObject;
class QQmlApplicationEngine;
class QmlReadOnlyList;
class QMLGAInterface;
class QMLTLogInterface;
class SaveState;
class ScreenCapture;

// Registers the module's types, with the meta types between the creatable
// types and the two uncreatable helper objects at the end. Once per process,
// before the engine exists.
void registerQmlTypesAndMetaTypes();

// The objects start-up owns that become context properties. They must
// outlive the engine.
struct ShellContextObjects {
    QObject* application = nullptr;
    QmlReadOnlyList* registeredCamDriverList = nullptr;
    QMLTLogInterface* tlog = nullptr;
    // Published when given.
    QMLGAInterface* ga = nullptr;
    ScreenCapture* snapshotObject = nullptr;
    SaveState* saveState = nullptr;
    // The gallery's scan list and its sort proxy ("fileList", "fileListSorter").
    HvFileListModel* fileList = nullptr;
    FileListSortProxyModel* fileListSorter = nullptr;
};

// Adds the image providers (the engine owns them from then on) and sets the
// context properties, in their published order.
void publishEngineObjects(QQmlApplicationEngine& engine, const ShellContextObjects& objects);
