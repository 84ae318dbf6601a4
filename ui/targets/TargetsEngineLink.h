#pragma once

// How the targeting item and the target models reach the engine-thread
// resources: through the program's root item, which QML hands over after it
// may already have made some of them. An object made before then logs it,
// stays without a scene and connects when the root item arrives, instead of
// throwing into QML's object creation.

#include <QObject>

#include <functional>

#include "ui/bridge/HvGeneralResources.h"

class TargetsEngineLink : public QObject {
    Q_OBJECT
public:
    using Provider = std::function<HvGeneralResources*()>;

    static TargetsEngineLink& instance();

    // The program's way to the resources (null while there is no root item);
    // tests install their own.
    void setProvider(Provider provider) { provider_ = std::move(provider); }
    HvGeneralResources* engine() const { return provider_ ? provider_() : nullptr; }

    // Runs `connect` with the resources now when there are any; otherwise
    // logs (naming `who`) and runs it once the root item has arrived and the
    // resources exist, unless `receiver` is gone by then.
    void whenEngineAvailable(QObject* receiver, const char* who, std::function<void(HvGeneralResources*)> connect);

public slots:
    // Called by the program when QML hands over the root item (and when its
    // engine thread is initialised).
    void announceRootItem() { emit rootItemArrived(); }

signals:
    void rootItemArrived();

private:
    Provider provider_;
};
