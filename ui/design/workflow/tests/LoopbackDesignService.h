/*
 * Runs a small HTTPS server in a python3 child process and gives tests a client for it. The test
 * process and the server share one temporary folder: start() puts the script, certificate, key and
 * geometry there, the server answers with its port number and then a log of what it receives.
 * start() has to succeed before client(), port(), base() or certificates() give anything usable.
 * After that a test sends requests through a client and reads back with requests() what arrived on
 * the wire.
 */
#pragma once

// The design service on the loopback interface for tests: python3's
// http.server under ssl, with a certificate made by openssl for this run.
// Every request is written as one JSON line (method, path, headers, body
// size, body text) to requests.log; the answers are canned by path.

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>

#include "testsupport/TempDir.h"
#include "ui/design/workflow/AssembleApiHandler.h"

namespace designtest {

// A request is logged before it is answered, so a client that has its reply finds the request in
// the log. Logged bodies are cut to 4096 bytes and the logged size is taken after the cut. Uploads
// to project 8 are neither read nor logged. For project 9 the first half is read in 64 KiB chunks
// with a 0.04 s pause: of 16 MiB that is about 128 chunks, some 5 s. The port is written under
// another name and renamed, so a file called port is already complete.
inline const char* kLoopbackDesignServer = R"PY(
import http.server, json, ssl, sys, time
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def record(self, body):
        with open(folder + '/requests.log', 'a') as log:
            log.write(json.dumps({'method': self.command, 'path': self.path,
                                  'headers': dict(self.headers.items()),
                                  'size': len(body), 'body': body.decode('latin-1')}) + '\n')
    def answer(self, code, data, kind='application/json'):
        self.send_response(code)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_GET(self):
        self.record(b'')
        if self.path == '/api/v1/projects/':
            self.answer(200, json.dumps([{'name': 'Site', 'id': 2.5}, {'name': 'B', 'id': -2.5},
                                         {'name': 'C', 'id': '7'}]).encode())
        elif self.path == '/api/v1/projects/7/models':
            self.answer(200, json.dumps([{'name': 'Pipes', 'id': 3, 'activeVersion': {'id': 12}}]).encode())
        elif self.path.startswith('/api/v1/versions/12/'):
            with open(folder + '/geometry.bin', 'rb') as f:
                self.answer(200, f.read(), 'application/octet-stream')
        elif self.path == '/stall':
            time.sleep(4)
            self.answer(200, b'[]')
        else:
            self.answer(404, b'{}')
    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        if '/projects/8/' in self.path:
            time.sleep(8)  # reads nothing: the upload stalls
            return
        # Grown in place: joining bytes copied the whole body for every
        # chunk, seconds for 16 MiB on a busy machine, and the client's stall
        # limit counts them once the last bytes are in the sockets' buffers.
        body = bytearray()
        slow = '/projects/9/' in self.path
        while len(body) < length:
            chunk = self.rfile.read(min(65536, length - len(body)))
            if not chunk: break
            body += chunk
            # The first half is read slowly, the rest at once: the upload
            # outlasts the stall limit while always moving, and the bytes the
            # sockets' buffers hold at the end drain quickly even on a busy
            # machine.
            if slow and len(body) < length // 2: time.sleep(0.04)
        self.record(body if len(body) < 4096 else body[:4096])
        if self.path == '/swapped/api/v1/auth':
            self.answer(200, json.dumps({'BearerToken': 't'}).encode())
        elif self.path == '/api/v1/auth':
            self.answer(200, json.dumps({'bearerToken': 't'}).encode())
        elif self.path == '/connect/token':
            self.answer(200, json.dumps({'access_token': 'browser-token', 'token_type': 'Bearer',
                                         'expires_in': 3600}).encode())
        elif self.path == '/refusing/connect/token':
            self.answer(200, json.dumps({'error': 'invalid_grant'}).encode())
        elif self.path.startswith('/accounts/basicauthentication'):
            self.answer(200, json.dumps({'BearerToken': 't'}).encode())
        else:
            self.answer(200, b'{}')
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(folder + '/cert.pem', folder + '/key.pem')
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(folder + '/port.tmp', 'w') as f: f.write(str(server.server_address[1]))
import os; os.rename(folder + '/port.tmp', folder + '/port')
server.serve_forever()
)PY";

// Starts the server in a folder of its own and stops it when it goes.
// Waiting needs the application's event loop (see waitUntil).
class LoopbackDesignService {
public:
    // Gtest assertions fail the calling test; started() says whether it runs.
    void start(const std::function<bool(const std::function<bool()>&)>& waitUntil)
    {
        // The temporary stream closes at the end of the statement, so the whole script is on disk
        // before python3 opens it.
        std::ofstream(dir_.file("server.py")) << kLoopbackDesignServer;
        // An empty geometry file lets a version 12 request be answered even when the test has
        // written no design.
        writeGeometry({});
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        // The address must stand in subjectAltName, because clients match the host they connect to
        // against it. With -nodes the key has no passphrase, which the server could not be asked
        // for.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString(dir_.file("key.pem")),
                        "-out", QString::fromStdString(dir_.file("cert.pem"))});
        // A failed assertion here only returns from start(), so the caller has to check
        // HasFatalFailure() before going on.
        ASSERT_TRUE(openssl.waitForFinished(60000));
        ASSERT_EQ(openssl.exitCode(), 0) << "openssl could not make the test certificate";
        // Python's error output goes to the test's own, where a traceback from the server can be
        // read.
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start("python3", {QString::fromStdString(dir_.file("server.py")), QString::fromStdString(dir_.path())});
        ASSERT_TRUE(server_.waitForStarted());
        // A started process is not yet a listening one. The port file appears only after the
        // socket is bound and wrapped in TLS.
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(QString::fromStdString(dir_.file("port"))); }));
        std::ifstream(dir_.file("port")) >> port_;
        base_ = QStringLiteral("https://127.0.0.1:%1").arg(port_);
        QFile cert(QString::fromStdString(dir_.file("cert.pem")));
        ASSERT_TRUE(cert.open(QIODevice::ReadOnly));
        cas_ = QSslCertificate::fromData(cert.readAll());
        // Data that holds no readable certificate gives an empty list, which would otherwise show
        // up later as refused connections.
        ASSERT_EQ(cas_.size(), 1);
    }
    // The server loops forever and has to be killed. Waiting for its end keeps it from using the
    // folder while that is being removed.
    ~LoopbackDesignService()
    {
        server_.kill();
        server_.waitForFinished();
    }

    // A client of the service that trusts its certificate.
    std::unique_ptr<AssembleApiHandler> client(const QString& prefix = QString()) const
    {
        // The prefix goes in front of the address and selects the sign-in mode: "#" gives 0, "%"
        // gives 2 and none gives 1. The client is not signed in yet; tests call authenticate()
        // themselves.
        auto c = std::make_unique<AssembleApiHandler>(prefix + base_, "a");
        c->setExtraCaCertificates(cas_);
        c->setUsernameAndPassword("u", "p");
        return c;
    }

    // The requests logged since the server started, read afresh on each call; the log is not
    // emptied in between. Without a log file, before the first request, the result is empty.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> out;
        std::ifstream in(dir_.file("requests.log"));
        for (std::string line; std::getline(in, line);)
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return out;
    }

    // Replaces what version 12 serves. The server opens the file for each request, so the next
    // download already gets the new bytes.
    void writeGeometry(const std::string& bytes) const
    {
        std::ofstream(dir_.file("geometry.bin"), std::ios::binary) << bytes;
    }

    const testsupport::TempDir& folder() const { return dir_; }
    int port() const { return port_; }
    const QString& base() const { return base_; }
    const QList<QSslCertificate>& certificates() const { return cas_; }

private:
    // Declared before server_ and so destroyed after it: the folder outlives the process that
    // works in it.
    testsupport::TempDir dir_;
    QProcess server_;
    int port_ = 0;
    QString base_;
    // The self-signed certificate, which serves as its own authority when handed to a client.
    QList<QSslCertificate> cas_;
};

} // namespace designtest
