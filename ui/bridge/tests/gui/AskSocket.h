#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>

namespace bridgetest {

// Sends one request line over the automation socket and returns the raw
// reply (up to its line end), or "no connection".
inline QByteArray askSocket(const QString& path, const QByteArray& request, int connectMs = 3000, int readMs = 3000)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectMs))
        return "no connection";
    socket.write(request);
    socket.flush();
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(readMs))
        reply += socket.readAll();
    return reply;
}

} // namespace bridgetest
