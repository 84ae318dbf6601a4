#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "qml/ServicePasswordStore.h"
#include "app/tests/qmldoubles/FakeVault.h"
#include "app/tests/qmldoubles/QmlTestApplication.h"
#include "testsupport/Display.h"
#include "testsupport/LogReader.h"

namespace {

const QString kKey = QStringLiteral("password");

class ServicePasswordStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
        qmltest::application();
        QSettings().clear();
        vault_ = qmltest::installFakeVault();
    }
    void TearDown() override { ServicePasswordStore::setVaultFactory({}); }

    static bool plainStoreHoldsPassword() { return QSettings().contains(kKey); }

    static void waitUntilLoaded(ServicePasswordStore& store)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.loaded(); }, 5000));
    }

    std::shared_ptr<qmltest::FakeVault::Contents> vault_;
};

} // namespace

TEST_F(ServicePasswordStoreTest, MovesAPlainPasswordOfAnEarlierVersionIntoTheProtectedStore)
{
    QSettings().setValue(kKey, QStringLiteral("s3cret"));
    vault_->delayMs = 50;
    ServicePasswordStore store;
    store.load();
    EXPECT_TRUE(plainStoreHoldsPassword()) << "kept until the protected store confirmed the write";
    waitUntilLoaded(store);
    EXPECT_EQ(store.password().toStdString(), "s3cret");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.persistent(); }, 5000));
    EXPECT_EQ(vault_->secrets.value(kKey).toStdString(), "s3cret");
    EXPECT_FALSE(plainStoreHoldsPassword()) << "removed once the protected store holds it";
}

TEST_F(ServicePasswordStoreTest, ReadsTheProtectedStoreAtStartAndWritesChangesThere)
{
    vault_->secrets.insert(kKey, QStringLiteral("kept"));
    ServicePasswordStore store;
    QSignalSpy changed(&store, &ServicePasswordStore::passwordChanged);
    store.load();
    waitUntilLoaded(store);
    EXPECT_EQ(store.password().toStdString(), "kept");
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(changed.count(), 1);

    store.setPassword(QStringLiteral("changed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vault_->secrets.value(kKey) == QStringLiteral("changed"); }, 5000));
    EXPECT_FALSE(plainStoreHoldsPassword());

    store.setPassword(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vault_->secrets.contains(kKey) && !store.persistent(); }, 5000));
}

// Without a protected store a new password is not stored at all: it serves
// this run only and never falls back to plain text. A plain value left by an
// earlier version is not lost either: it stays where it was and serves every
// run until a protected store takes it.
TEST_F(ServicePasswordStoreTest, WithoutAProtectedStoreThePasswordServesThisRunOnly)
{
    vault_->available = false;
    QSettings().setValue(kKey, QStringLiteral("legacy"));
    {
        ServicePasswordStore store;
        store.load();
        waitUntilLoaded(store);
        EXPECT_EQ(store.password().toStdString(), "legacy");
        QTest::qWait(50);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(QSettings().value(kKey).toString().toStdString(), "legacy");

        store.setPassword(QStringLiteral("typed by the user"));
        QTest::qWait(50);
        EXPECT_EQ(store.password().toStdString(), "typed by the user");
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(QSettings().value(kKey).toString().toStdString(), "legacy") << "never written as plain text";
    }
    ServicePasswordStore nextStart;
    nextStart.load();
    waitUntilLoaded(nextStart);
    EXPECT_EQ(nextStart.password().toStdString(), "legacy");
}

// A protected store that answers but refuses the write (a locked keyring)
// keeps the plain value and the in-memory password; once a later write is
// confirmed, the stale plain value goes.
TEST_F(ServicePasswordStoreTest, AFailingWriteKeepsThePlainValueUntilAWriteSucceeds)
{
    vault_->failWrites = true;
    QSettings().setValue(kKey, QStringLiteral("legacy"));
    ServicePasswordStore store;
    testsupport::ProcessLogCapture log;
    store.load();
    waitUntilLoaded(store);
    QTest::qWait(50);
    EXPECT_EQ(store.password().toStdString(), "legacy");
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(plainStoreHoldsPassword());
    EXPECT_FALSE(vault_->secrets.contains(kKey));
    EXPECT_TRUE(log.contains("it is kept for this run only"));

    vault_->failWrites = false;
    store.setPassword(QStringLiteral("renewed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.persistent(); }, 5000));
    EXPECT_EQ(vault_->secrets.value(kKey).toStdString(), "renewed");
    EXPECT_FALSE(plainStoreHoldsPassword());
}

TEST_F(ServicePasswordStoreTest, APasswordTypedWhileTheStoreIsReadWins)
{
    vault_->secrets.insert(kKey, QStringLiteral("old"));
    vault_->delayMs = 100;
    ServicePasswordStore store;
    store.load();
    store.setPassword(QStringLiteral("new"));
    waitUntilLoaded(store);
    QTest::qWait(250);
    EXPECT_EQ(store.password().toStdString(), "new");
    EXPECT_EQ(vault_->secrets.value(kKey).toStdString(), "new");
}

// The desktop's store as this machine has it (the tests run without a
// Secret Service): writing fails instead of falling back to a plain file.
TEST_F(ServicePasswordStoreTest, TheDesktopStoreNeverFallsBackToPlainText)
{
    ServicePasswordStore::setVaultFactory({});
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orbex-test-bus");
    const QString secret = QStringLiteral("plain-text-canary-7f3a");
    testsupport::ProcessLogCapture capture;
    ServicePasswordStore store;
    store.load();
    waitUntilLoaded(store);
    store.setPassword(secret);
    QTest::qWait(1000);
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.password(), secret);
    EXPECT_TRUE(capture.contains("it is kept for this run only")) << ::testing::PrintToString(capture.texts());
    QSettings().sync();

    // No file of the test's settings folder holds the password.
    QDirIterator files(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }
}
