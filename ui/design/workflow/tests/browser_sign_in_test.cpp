// The browser sign-in against the loopback design service, with the test
// in the browser's place: what the authorization address carries, what the
// redirect listener takes and refuses, and the proof key of the token
// request.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include "testsupport/LogReader.h"
#include "ui/design/workflow/AssembleApiHandler.h"
#include "ui/design/workflow/LoopbackRedirectListener.h"

#include "design_compare_handler_test.h"
#include "LoopbackDesignService.h"

namespace {

// Stands in for the system browser: keeps the address it was asked to open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // The handler is registered for the whole process under the https scheme, and the slot is
    // found by its name as text, so renaming open() compiles but stops the calls. The destructor
    // takes the entry out again, as it would otherwise point at a destroyed object in the next
    // test.
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QUrl opened;
    int opens = 0;

public slots:
    void open(const QUrl& url)
    {
        // The address is stored before the count goes up, so a test that has seen the new count
        // reads the address that belongs to it.
        opened = url;
        ++opens;
    }
};

// One request to the listener as a local process would send it; the status
// line of the answer, or empty when the connection is refused or closed
// without one.
QByteArray ask(quint16 port, const QByteArray& request)
{
    // The predicate itself reads, so an answer arriving in pieces is gathered until its first line
    // end. A closed connection also ends the wait, which is how a drop without an answer comes
    // back quickly.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write(request);
    QByteArray answer;
    designtest::waitFor([&] {
        answer += socket.readAll();
        return answer.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    // Without a line end indexOf gives -1, and left(-1) of a QByteArray is empty, so half a status
    // line counts as no answer.
    return answer.left(answer.indexOf("\r\n"));
}

QByteArray redirect(const QByteArray& pathAndQuery)
{
    // The blank line ends the request head. The argument goes in unescaped, so a caller must pass
    // text that is already fit for a URL, as a base64url state is.
    return "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class BrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the service and the sockets, which need Qt's
        // event handling.
        designtest::application();
        service_.start([](const std::function<bool()>& done) { return designtest::waitFor(done); });
        // A fatal assertion inside start() only returns from start(), so it is checked for here;
        // failing in SetUp keeps the test body from running against a dead service.
        ASSERT_FALSE(HasFatalFailure()) << "the loopback service did not start";
    }

    // Each call builds a fresh client, pointed at the loopback service for sign-in as well. Tests
    // that keep port 0 ask the listener for the real port once the grant has begun.
    std::unique_ptr<AssembleApiHandler> browserClient(quint16 port = 0) const
    {
        auto api = service_.client(QStringLiteral("%"));
        api->setSignInServer(service_.base());
        api->setRedirectPort(port);
        return api;
    }

    designtest::LoopbackDesignService service_;
    BrowserStandIn browser_;
};

// The order matters: the refused requests run while the grant is open, since the one good redirect
// closes the listener and leaves nothing to send them to.
TEST_F(BrowserSignIn, OneRedirectOnTheCallbackPathWithTheStateGrantsAndProvesItsKey)
{
    const auto api = browserClient();
    ASSERT_NE(api->redirectListener(), nullptr);
    EXPECT_FALSE(api->redirectListener()->isListening()) << "nothing listens before a grant";
    api->authenticate();
    ASSERT_TRUE(designtest::waitFor([&] { return browser_.opens == 1; }));
    const QUrlQuery authorization(browser_.opened);
    const QString state = authorization.queryItemValue("state");
    const QString challenge = authorization.queryItemValue("code_challenge");
    // 16 bytes take 22 base64url characters without padding; the size is measured after decoding,
    // because the text is longer than the randomness it holds.
    EXPECT_GE(QByteArray::fromBase64(state.toLatin1(), QByteArray::Base64UrlEncoding).size(), 16) << "128 bits";
    EXPECT_EQ(authorization.queryItemValue("code_challenge_method"), "S256");
    const quint16 port = api->redirectListener()->port();
    ASSERT_TRUE(api->redirectListener()->isListening());
    // The redirect address travels percent-encoded inside the query, and full decoding lets it be
    // compared with plain text.
    EXPECT_EQ(authorization.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/").arg(port));

    // Only the loopback address listens.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // Only the machine's other IPv4 addresses are tried; on a host that has none the loop
        // checks nothing.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket outside;
        outside.connectToHost(address, port);
        EXPECT_FALSE(outside.waitForConnected(2000)) << address.toString().toStdString();
    }
    // Requests that are not the redirect are answered and dropped.
    const QByteArray withState = "code=forged&state=" + state.toLatin1();
    // Each row breaks one thing. The wrong paths and the POST carry the right state, so their
    // refusal cannot come from the state. The last row sends 1,048,576 letters with no line end,
    // so the limit has to act before the head is complete.
    const struct {
        const char* name;
        QByteArray request;
        QByteArray status;
    } refused[] = {
        {"another path", redirect("/favicon.ico?" + withState), "HTTP/1.1 404 Not Found"},
        {"a longer path", redirect("/x/?" + withState), "HTTP/1.1 404 Not Found"},
        {"another state", redirect("/?code=forged&state=guess"), "HTTP/1.1 400 Bad Request"},
        {"no state", redirect("/?code=forged"), "HTTP/1.1 400 Bad Request"},
        {"not a GET", "POST /?" + withState + " HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"a head past the size limit", "GET /?" + QByteArray(1 << 20, 'a'),
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(port, c.request), c.status);
        // A refusal must leave the listener open, or any stray local request could use up the
        // user's grant.
        EXPECT_TRUE(api->redirectListener()->isListening());
    }
    EXPECT_FALSE(api->isAuthenticated());

    // The 200 only acknowledges the redirect. The token request may still be under way, so the
    // sign-in itself is waited for further down.
    EXPECT_EQ(ask(port, redirect("/?code=the-code&state=" + state.toLatin1())), "HTTP/1.1 200 OK");
    EXPECT_FALSE(api->redirectListener()->isListening()) << "one answer only";
    EXPECT_TRUE(ask(port, redirect("/?code=second&state=" + state.toLatin1())).isEmpty());
    ASSERT_TRUE(designtest::waitFor([&] { return api->isAuthenticated(); }))
        << "the token request trusts the client's extra authorities";

    // The token request carries the code and the verifier of the challenge.
    QUrlQuery token;
    // The last token request wins; if there was none, the query stays empty and the checks below
    // fail.
    for (const QJsonObject& request : service_.requests())
        if (request.value("path").toString() == "/connect/token")
            token = QUrlQuery(request.value("body").toString());
    EXPECT_EQ(token.queryItemValue("code"), "the-code");
    const QByteArray verifier = token.queryItemValue("code_verifier").toLatin1();
    // 43 characters is the shortest verifier PKCE allows, and what 32 bytes give in unpadded
    // base64url.
    EXPECT_GE(verifier.size(), 43);
    EXPECT_EQ(AssembleApiHandler::pkceChallenge(verifier), challenge.toLatin1());
    // The published S256 form: BASE64URL(SHA256(verifier)), without padding.
    EXPECT_EQ(AssembleApiHandler::pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST_F(BrowserSignIn, ATakenPortOrNoAnswerEndsTheWaitAndTellsWhy)
{
    // The squatter holds a port chosen by the system for the whole test, so the client given the
    // same number cannot bind it.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const auto taken = browserClient(squatter.serverPort());
    testsupport::ProcessLogCapture log;
    EXPECT_FALSE(taken->authenticateAndWait());
    EXPECT_EQ(browser_.opens, 0) << "no grant starts without its listener";
    EXPECT_TRUE(taken->signInProblem().contains(QString::number(squatter.serverPort())));
    EXPECT_TRUE(log.contains("could not listen"));

    const auto unanswered = browserClient();
    unanswered->setGrantTimeout(300);
    EXPECT_FALSE(unanswered->authenticateAndWait());
    // Still one in total: the first client opened nothing, and this one opened the browser and
    // then got no redirect.
    EXPECT_EQ(browser_.opens, 1);
    EXPECT_FALSE(unanswered->redirectListener()->isListening()) << "the listener closes with the grant";
    EXPECT_TRUE(log.contains("not answered in time"));
}

// A worker waits for the browser's answer instead of reading the state the
// moment the grant starts.
TEST_F(BrowserSignIn, AWorkerWaitsForTheAnswer)
{
    const auto api = browserClient();
    // -1 means still waiting, 0 refused and 1 granted. It is atomic because the worker writes it
    // while the test thread polls it.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = api->authenticateAndWait() ? 1 : 0; });
    ASSERT_TRUE(designtest::waitFor([&] { return browser_.opens == 1; }));
    // The browser is open but no redirect was sent, so a result here would mean the worker had not
    // waited.
    EXPECT_EQ(result.load(), -1);
    const QString state = QUrlQuery(browser_.opened).queryItemValue("state");
    EXPECT_EQ(ask(api->redirectListener()->port(), redirect("/?code=c&state=" + state.toLatin1())), "HTTP/1.1 200 OK");
    EXPECT_TRUE(designtest::waitFor([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 1);
}

// A token reply of HTTP 200 without a token, empty or naming an error, is a
// refused grant: the wait ends with it.
TEST_F(BrowserSignIn, ATokenReplyWithoutATokenEndsTheWait)
{
    for (const char* server : {"/empty", "/refusing"}) {
        SCOPED_TRACE(server);
        auto api = browserClient();
        api->setSignInServer(service_.base() + server);
        const int opensBefore = browser_.opens;
        testsupport::ProcessLogCapture log;
        std::atomic<int> result{-1};
        std::thread worker([&] { result = api->authenticateAndWait() ? 1 : 0; });
        ASSERT_TRUE(designtest::waitFor([&] { return browser_.opens == opensBefore + 1; }));
        const QString state = QUrlQuery(browser_.opened).queryItemValue("state");
        EXPECT_EQ(ask(api->redirectListener()->port(), redirect("/?code=c&state=" + state.toLatin1())),
                  "HTTP/1.1 200 OK");
        const bool ended = designtest::waitFor([&] { return result.load() != -1; });
        EXPECT_TRUE(ended) << "the grant still waits";
        // If the grant hangs, join() would block for good. The failure is already recorded, so the
        // wait is ended by hand through the method's name.
        if (!ended)  // let the worker go, so that the test ends
            QMetaObject::invokeMethod(api.get(), "browserSignInFinished", Q_ARG(bool, false));
        worker.join();
        EXPECT_EQ(result.load(), 0);
        EXPECT_FALSE(api->isAuthenticated());
        EXPECT_TRUE(log.contains("answered without a token"));
    }
}

} // namespace

#include "browser_sign_in_test.moc"
