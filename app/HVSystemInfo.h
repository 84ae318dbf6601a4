#pragma once

#include <QObject>
#include <QString>

// What the interface may ask about the machine it runs on: the host-device
// record that start-up and the engine context set up (device id, operating
// system, program version) and the number of key frames a scene may hold on
// this device, which the scene-size settings turn into points.
class HVSystemInfo : public QObject {
    Q_OBJECT
public:
    explicit HVSystemInfo(QObject* parent = nullptr);

    Q_INVOKABLE int hostDeviceID() const;
    Q_INVOKABLE QString platformInfo() const;
    Q_INVOKABLE QString frontEndInfo() const;
    Q_INVOKABLE int hostDeviceLimitNumFrames() const;
};
