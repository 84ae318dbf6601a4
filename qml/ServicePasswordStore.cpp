#include "qml/ServicePasswordStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include "core/Tlog.h"
#include "qml/CredentialVault.h"

namespace {

ServicePasswordStore::VaultFactory& vaultFactory()
{
    static ServicePasswordStore::VaultFactory factory;
    return factory;
}

std::unique_ptr<CredentialVault> makeVault()
{
    if (vaultFactory()) {
        return vaultFactory()();
    }
    const QString service = QCoreApplication::organizationName() + QLatin1Char('/')
                            + QCoreApplication::applicationName() + QStringLiteral("/service");
    return makeSecretServiceVault(service);
}

} // namespace

ServicePasswordStore::ServicePasswordStore(QObject* parent) : QObject(parent), vault_(makeVault()) {}

ServicePasswordStore::~ServicePasswordStore() = default;

void ServicePasswordStore::setVaultFactory(VaultFactory factory)
{
    vaultFactory() = std::move(factory);
}

void ServicePasswordStore::setKey(const QString& key)
{
    if (key == key_) {
        return;
    }
    key_ = key;
    emit keyChanged();
}

void ServicePasswordStore::setPassword(const QString& password)
{
    if (password == password_) {
        return;
    }
    password_ = password;
    changedSinceLoad_ = true;
    emit passwordChanged();
    store(password_);
}

// Settings written by versions before the protected store kept the password
// as a plain top-level key. The value is only read here: it leaves the plain
// store once the protected store has confirmed that it holds the password
// (see store), so a desktop without a working store never loses it.
QString ServicePasswordStore::legacyPlainValue() const
{
    QSettings settings;
    return settings.contains(key_) ? settings.value(key_).toString() : QString();
}

void ServicePasswordStore::dropLegacyPlainValue()
{
    QSettings settings;
    if (!settings.contains(key_)) {
        return;
    }
    settings.remove(key_);
    settings.sync();
    Tlog::line() << "The service password was removed from the plain settings store." << std::endl;
}

void ServicePasswordStore::load()
{
    if (loadStarted_) {
        return;
    }
    loadStarted_ = true;

    const QString legacy = legacyPlainValue();
    if (!legacy.isEmpty()) {
        password_ = legacy;
        emit passwordChanged();
        store(password_);
        setLoaded(true);
        return;
    }

    QPointer<ServicePasswordStore> self(this);
    vault_->read(key_, [self](CredentialVault::Outcome outcome, const QString& value, const QString& error) {
        if (!self) {
            return;
        }
        if (outcome == CredentialVault::Outcome::Failed) {
            Tlog::line() << "No protected store for the service password (" << error.toStdString()
                         << "); it will be asked for and kept for this run only." << std::endl;
        }
        if (!self->changedSinceLoad_) {
            if (outcome == CredentialVault::Outcome::Done && value != self->password_) {
                self->password_ = value;
                emit self->passwordChanged();
            }
            self->setPersistent(outcome == CredentialVault::Outcome::Done);
        }
        self->setLoaded(true);
    });
}

void ServicePasswordStore::store(const QString& password)
{
    QPointer<ServicePasswordStore> self(this);
    auto answer = [self, password](CredentialVault::Outcome outcome, const QString&, const QString& error) {
        if (!self || self->password_ != password) {
            return; // a later change decides
        }
        // The protected store now holds the user's current choice (or holds
        // nothing when the password was cleared): a plain value of an earlier
        // version has become stale and goes. Without that confirmation it stays.
        const bool confirmed = outcome == CredentialVault::Outcome::Done ||
                               (password.isEmpty() && outcome == CredentialVault::Outcome::NotFound);
        if (confirmed) {
            self->dropLegacyPlainValue();
        }
        const bool held = !password.isEmpty() && outcome == CredentialVault::Outcome::Done;
        if (!password.isEmpty() && !held) {
            Tlog::line() << "The service password could not be kept in a protected store (" << error.toStdString()
                         << "); it is kept for this run only." << std::endl;
        }
        self->setPersistent(held);
    };
    if (password.isEmpty()) {
        vault_->remove(key_, std::move(answer));
    } else {
        vault_->write(key_, password, std::move(answer));
    }
}

void ServicePasswordStore::setLoaded(bool loaded)
{
    if (loaded != loaded_) {
        loaded_ = loaded;
        emit loadedChanged();
    }
}

void ServicePasswordStore::setPersistent(bool persistent)
{
    if (persistent != persistent_) {
        persistent_ = persistent;
        emit persistentChanged();
    }
}
