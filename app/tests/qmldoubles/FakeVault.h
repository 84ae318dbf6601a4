#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

#include "qml/CredentialVault.h"

namespace qmltest {

// A protected store for tests: a shared map that answers from the event
// loop, like the desktop's store; `available` false makes every operation
// fail as on a desktop without one.
class FakeVault final : public CredentialVault {
public:
    struct Contents {
        QMap<QString, QString> secrets;
        bool available = true;
        bool failWrites = false; // reads answer, writes fail (a locked keyring)
        int delayMs = 0;
    };

    explicit FakeVault(std::shared_ptr<Contents> contents) : contents_(std::move(contents)) {}

    void read(const QString& key, Callback done) override;
    void write(const QString& key, const QString& value, Callback done) override;
    void remove(const QString& key, Callback done) override;

private:
    void answer(Callback done, Outcome outcome, const QString& value);
    std::shared_ptr<Contents> contents_;
};

// "fakeVault" for QML tests: looks into the fake store.
class VaultInspector : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available WRITE setAvailable)
public:
    VaultInspector(std::shared_ptr<FakeVault::Contents> contents, QObject* parent)
        : QObject(parent), contents_(std::move(contents)) {}
    bool available() const { return contents_->available; }
    void setAvailable(bool available) { contents_->available = available; }
    Q_INVOKABLE bool contains(const QString& key) const { return contents_->secrets.contains(key); }
    Q_INVOKABLE QString secret(const QString& key) const { return contents_->secrets.value(key); }
    Q_INVOKABLE void clear() { contents_->secrets.clear(); }
private:
    std::shared_ptr<FakeVault::Contents> contents_;
};

// Makes every ServicePasswordStore of the process use one shared fake store
// and returns its contents.
std::shared_ptr<FakeVault::Contents> installFakeVault();

} // namespace qmltest
