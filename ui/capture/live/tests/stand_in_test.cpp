#include "ui/capture/live/HvTrackingItem.h"

#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "testsupport/GuiApplication.h"

namespace {

std::set<std::string> methodNames(const QMetaObject& meta, int from)
{
    std::set<std::string> names;
    for (int i = from; i < meta.methodCount(); ++i)
        names.insert(meta.method(i).name().toStdString());
    return names;
}

// The scanning page's QML tests drive a stand-in of the live item. Every
// property, signal and call the stand-in offers must exist on the real item,
// or those tests would pass against an interface the program lacks.
TEST(LiveItemStandIn, OffersOnlyWhatTheRealItemHas)
{
    testsupport::guiApplication();
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(ORBEX_LIVE_ITEM_STAND_IN)));
    std::unique_ptr<QObject> standIn(component.create());
    ASSERT_TRUE(standIn) << component.errorString().toStdString();

    // What only the tests use: the call record and the session time behind
    // primaryCamCurrentSessionTimeUs().
    const std::set<std::string> testOnly{"calls", "sessionTimeUs", "record"};
    const QMetaObject& real = HvTrackingItem::staticMetaObject;
    const QMetaObject* fake = standIn->metaObject();
    std::set<std::string> fakeProperties;
    for (int i = fake->propertyOffset(); i < fake->propertyCount(); ++i) {
        const std::string name = fake->property(i).name();
        fakeProperties.insert(name);
        if (testOnly.count(name) == 0) {
            EXPECT_GE(real.indexOfProperty(name.c_str()), 0) << "property " << name;
        }
    }
    const std::set<std::string> realMethods = methodNames(real, 0);
    for (const std::string& name : methodNames(*fake, fake->methodOffset())) {
        // The change signals QML makes for every stand-in property.
        const bool propertySignal = name.size() > 7 && name.compare(name.size() - 7, 7, "Changed") == 0
                                    && fakeProperties.count(name.substr(0, name.size() - 7)) > 0;
        if (testOnly.count(name) == 0 && !propertySignal) {
            EXPECT_EQ(realMethods.count(name), 1u) << "signal or call " << name;
        }
    }
}

} // namespace
