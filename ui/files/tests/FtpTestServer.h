#pragma once

// A real FTP server for the upload tests: pyftpdlib (Debian's
// python3-pyftpdlib) on 127.0.0.1, one user with full rights over a folder.
// It reports each session's start and end on its output, so that a test can
// see which sessions a client left open.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>

namespace filestest {

class FtpTestServer {
public:
    FtpTestServer(const QString& root, const QString& user, const QString& password)
    {
        // Debian's interpreter, which the package serves (a python3 found
        // first on the path may be another installation).
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        process_.start(python, {"-c",
                                "import sys, logging\n"
                                "from pyftpdlib.authorizers import DummyAuthorizer\n"
                                "from pyftpdlib.handlers import FTPHandler\n"
                                "from pyftpdlib.servers import FTPServer\n"
                                "logging.disable(logging.CRITICAL)\n"
                                "a = DummyAuthorizer()\n"
                                "a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elradfmw')\n"
                                "class Handler(FTPHandler):\n"
                                "    def on_connect(self): print('open', flush=True)\n"
                                "    def on_disconnect(self): print('closed', flush=True)\n"
                                "Handler.authorizer = a\n"
                                "s = FTPServer(('127.0.0.1', 0), Handler)\n"
                                "print(s.address[1], flush=True)\n"
                                "s.serve_forever()\n",
                                root, user, password});
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~FtpTestServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    // 0 when the server did not start (python3-pyftpdlib missing).
    int port() const { return port_; }

    // The sessions still open once every one has ended or `waitMs` passed.
    int sessionsStillOpen(int waitMs)
    {
        const QDeadlineTimer deadline(waitMs);
        for (;;) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                openSessions_ += line == "open" ? 1 : line == "closed" ? -1 : 0;
            }
            if (openSessions_ == 0 || deadline.hasExpired())
                return openSessions_;
            process_.waitForReadyRead(50);
        }
    }

private:
    QProcess process_;
    int port_ = 0;
    int openSessions_ = 0;
};

} // namespace filestest
