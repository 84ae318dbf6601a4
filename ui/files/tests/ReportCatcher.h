#pragma once

#include <QObject>
#include <QStringList>

// Stands in for the application object: while it lives it is the exception
// receiver and keeps every reported message.
class ReportCatcher : public QObject {
    Q_OBJECT
public:
    ReportCatcher();
    ~ReportCatcher() override;
    QStringList messages;
public slots:
    void exception(QString message) { messages << message; }
};
