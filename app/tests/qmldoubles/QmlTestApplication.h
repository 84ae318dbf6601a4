#pragma once

#include <QGuiApplication>
#include <QStringList>

#include <memory>

class QQmlEngine;

namespace qmltest {

// The process's application object, made once with the test settings folder
// and the interface's resources. GUI tests call requireDisplay() first.
QGuiApplication& application();

// Collects the engine's QML warnings as text.
class WarningCollector {
public:
    explicit WarningCollector(QQmlEngine& engine);
    QStringList texts() const { return *texts_; }
    // Warnings other than those of native types this build lacks.
    QStringList unexpected() const;
private:
    std::shared_ptr<QStringList> texts_;
};

} // namespace qmltest
