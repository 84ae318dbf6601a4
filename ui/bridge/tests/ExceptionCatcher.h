#pragma once

#include <QObject>
#include <QString>

#include <vector>

// Stands in for the application object in tests: registered as the exception
// receiver while it lives, it keeps every reported message.
class ExceptionCatcher : public QObject {
    Q_OBJECT
public:
    ExceptionCatcher();
    ~ExceptionCatcher() override;

    std::vector<QString> messages;

public slots:
    void exception(QString message) { messages.push_back(message); }
};
