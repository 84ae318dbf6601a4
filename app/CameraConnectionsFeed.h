#pragma once

class CameraConnections;

// Until the engine bridge's root item forwards device events to the sensor
// connection model, the program hands it the devices itself: the USB devices
// and the playback cameras when the model is handed over and again after every
// clear ("Re-scan Ports"), and later arrivals and departures as the USB device
// monitor reports them.
void feedCameraConnections(CameraConnections* model);
