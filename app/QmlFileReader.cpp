#include "app/QmlFileReader.h"

#include <QDebug>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include "shell/ExceptionReporting.h"

void QmlFileReader::setSource(const QString& source)
{
    if (source == source_)
        return;
    source_ = source;
    emit sourceChanged(source_);
}

QString QmlFileReader::read()
{
    return guardSlot("QmlFileReader::read", [this] {
        QFile file(source_);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "Unable to open the file";
            emit error(QStringLiteral("Unable to open the file"));
            return QString();
        }
        QTextStream in(&file);
        if (!codec_.isEmpty()) {
            if (QTextCodec* textCodec = QTextCodec::codecForName(codec_.toUtf8()))
                in.setCodec(textCodec);
        }
        QString text;
        for (QString line = in.readLine(); !line.isNull(); line = in.readLine())
            text += line;
        file.close();
        return text;
    });
}
