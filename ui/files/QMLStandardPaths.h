#pragma once

// The standard folders of the user and of the program, for the QML user
// interface (context object "StandardPaths"). Holds no state.

#include <QObject>
#include <QString>

class QMLStandardPaths : public QObject {
    Q_OBJECT
public:
    explicit QMLStandardPaths(QObject* parent = nullptr) : QObject(parent) {}

    // The first existing folder Qt lists for the location, ending in "/";
    // empty when none of them exists.
    Q_INVOKABLE QString home() const;
    Q_INVOKABLE QString documents() const;
    Q_INVOKABLE QString desktop() const;
    Q_INVOKABLE QString data() const;
    Q_INVOKABLE QString download() const;
    Q_INVOKABLE QString temp() const;
    // The program's data and crash folders, created when missing.
    Q_INVOKABLE QString orbex_Default() const;
    Q_INVOKABLE QString orbex_Crashes() const;
};
