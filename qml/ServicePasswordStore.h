#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QQmlParserStatus>
#include <QString>

class CredentialVault;

// The password of the outside point-cloud service. It never lives in the
// plain settings store: it is kept in the desktop's protected store when one
// answers, otherwise only in memory for this run (the user is asked again at
// the next start). A value that an earlier version left in the plain store is
// moved to the protected store and removed from the plain store only once the
// protected store has confirmed the write; until then it stays where it is, so
// that no run without a working protected store loses it.
//
// QML: ServicePasswordStore { id: store }  // loads when complete
//      store.password = "..."             // stores it
class ServicePasswordStore : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // The settings key, which is also the key in the protected store.
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    // True once the stored value has been looked up.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // True while the current password is held by the protected store and so
    // survives a restart; false when it is kept for this run only.
    Q_PROPERTY(bool persistent READ persistent NOTIFY persistentChanged)

public:
    using VaultFactory = std::function<std::unique_ptr<CredentialVault>()>;

    explicit ServicePasswordStore(QObject* parent = nullptr);
    ~ServicePasswordStore() override;

    // Tests replace the desktop's store; an empty factory restores it.
    static void setVaultFactory(VaultFactory factory);

    QString password() const { return password_; }
    void setPassword(const QString& password);
    QString key() const { return key_; }
    void setKey(const QString& key);
    bool loaded() const { return loaded_; }
    bool persistent() const { return persistent_; }

    // Takes a plain-store value of an earlier version (moving it to the
    // protected store), else reads the protected store. Called by QML when
    // the object is complete.
    Q_INVOKABLE void load();

    void classBegin() override {}
    void componentComplete() override { load(); }

signals:
    void passwordChanged();
    void keyChanged();
    void loadedChanged();
    void persistentChanged();

private:
    QString legacyPlainValue() const;
    void dropLegacyPlainValue();
    void store(const QString& password);
    void setLoaded(bool loaded);
    void setPersistent(bool persistent);

    std::unique_ptr<CredentialVault> vault_;
    QString key_ = QStringLiteral("password");
    QString password_;
    bool loaded_ = false;
    bool persistent_ = false;
    bool loadStarted_ = false;
    // A password set by the user while the read is under way wins over the
    // read's late answer.
    bool changedSinceLoad_ = false;
};
