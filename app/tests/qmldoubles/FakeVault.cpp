/*
 * Answers vault requests from a map shared by all the vaults that the installed factory makes.
 * Each request reads or changes the map at once, while its outcome reaches the caller later
 * through the event loop. A test can therefore see a written secret in the contents before the
 * writer's callback has run.
 */
#include "app/tests/qmldoubles/FakeVault.h"

#include <QTimer>

#include "qml/ServicePasswordStore.h"

namespace qmltest {

void FakeVault::answer(Callback done, Outcome outcome, const QString& value)
{
    const QString error = outcome == Outcome::Failed ? QStringLiteral("no protected store") : QString();
    // Even a delay of 0 goes through the event loop, so done never runs inside the call that
    // asked. The lambda holds its own copies and not this, so the answer still comes after the
    // vault is gone.
    QTimer::singleShot(contents_->delayMs, [done = std::move(done), outcome, value, error] { done(outcome, value, error); });
}

void FakeVault::read(const QString& key, Callback done)
{
    if (!contents_->available) {
        answer(std::move(done), Outcome::Failed, QString());
    } else if (contents_->secrets.contains(key)) {
        answer(std::move(done), Outcome::Done, contents_->secrets.value(key));
    } else {
        answer(std::move(done), Outcome::NotFound, QString());
    }
}

void FakeVault::write(const QString& key, const QString& value, Callback done)
{
    // failWrites blocks only this method; read and remove look at available alone. A refused write
    // leaves the old value in place.
    if (!contents_->available || contents_->failWrites) {
        answer(std::move(done), Outcome::Failed, QString());
        return;
    }
    contents_->secrets.insert(key, value);
    answer(std::move(done), Outcome::Done, QString());
}

void FakeVault::remove(const QString& key, Callback done)
{
    if (!contents_->available) {
        answer(std::move(done), Outcome::Failed, QString());
        return;
    }
    // QMap::remove returns the number of entries removed, so 0 means the key was not there and is
    // answered as NotFound.
    const bool existed = contents_->secrets.remove(key) > 0;
    answer(std::move(done), existed ? Outcome::Done : Outcome::NotFound, QString());
}

std::shared_ptr<FakeVault::Contents> installFakeVault()
{
    auto contents = std::make_shared<FakeVault::Contents>();
    // The factory's lambda shares ownership of contents, so secrets outlast each single vault and
    // the caller's returned pointer.
    ServicePasswordStore::setVaultFactory([contents] { return std::make_unique<FakeVault>(contents); });
    return contents;
}

} // namespace qmltest
