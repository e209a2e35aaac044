#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// Facts about the running program for the interface.
class AppInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString channel READ channel CONSTANT)
    Q_PROPERTY(bool updateGate READ updateGate CONSTANT)

public:
    static AppInfo *create(QQmlEngine *, QJSEngine *);

    QString version() const;
    QString channel() const;
    bool updateGate() const;

    // Path of one of the program's assets, next to the executable.
    Q_INVOKABLE static QString assetPath(const QString &nombre);
    // The same as a file: address for the interface. Built from the path, not
    // by prefixing it: a drive letter, a '#' or a '%' in the folder (the
    // user's name) then survives.
    Q_INVOKABLE static QUrl assetUrl(const QString &nombre);
    // Directory of the assets; tests point it at the source tree.
    static QString &assetsDir();

    // Says once per process that the first page after the splash is on
    // screen and taking input; start-up is measured on this line.
    Q_INVOKABLE void pantallaUtilizable(const QString &pagina);
    // Says once per process that the splash's logo is on screen (the first
    // frame itself is the window's black).
    Q_INVOKABLE void logoEnPantalla();

private:
    using QObject::QObject;
};

} // namespace vexto
