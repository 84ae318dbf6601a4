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

#include <QList>
#include <QUrl>

// Takes the URLs the program hands to the desktop (register it as the
// handler of a scheme); answers with `accept`.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    bool accept = true;
public slots:
    bool open(const QUrl& url)
    {
        urls << url;
        return accept;
    }
};
