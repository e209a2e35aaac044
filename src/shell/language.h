#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexto {

// The interface language: the observable code that every translating text
// follows (idiomaAplicacionVextoNotifier) and its plain copy for code that
// translates outside a text element (idiomaActualVexto). Both start as "en".
class IdiomaVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Idioma)
    QML_SINGLETON
    Q_PROPERTY(QString codigo READ codigo NOTIFY codigoChanged)

public:
    static IdiomaVexto *idiomaAplicacionVextoNotifier();
    static IdiomaVexto *create(QQmlEngine *, QJSEngine *);

    QString codigo() const { return m_codigo; }

    // Sets the notifier and the plain copy together.
    static void establecer(const QString &codigo);

    // Translates into the given language, or into the current one when code is empty.
    Q_INVOKABLE QString traducir(const QString &texto, const QString &codigo = QString()) const;
    Q_INVOKABLE QString nombreIdioma(const QString &codigo) const;
    Q_INVOKABLE void establecerCodigo(const QString &codigo) { establecer(codigo); }

Q_SIGNALS:
    void codigoChanged();

private:
    explicit IdiomaVexto(QObject *parent = nullptr);
    QString m_codigo = QStringLiteral("en");
};

// Plain copy of the current interface language code.
QString idiomaActualVexto();

// Translation into the current interface language.
QString traducirTextoVexto(const QString &texto);

} // namespace vexto
