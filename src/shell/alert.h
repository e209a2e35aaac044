#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vexto {

class Timer;

// The transient alert at the top of the window. At most one exists: a newer
// alert replaces the shown one at once and restarts its 3.2 s life.
class AlertaVexto : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Alerta)
    QML_SINGLETON
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString texto READ texto NOTIFY changed)
    Q_PROPERTY(QString tipo READ tipo NOTIFY changed)
    Q_PROPERTY(QString encabezado READ encabezado NOTIFY changed)
    Q_PROPERTY(int serie READ serie NOTIFY changed)

public:
    enum class Tipo { Error, Exito, Informacion };
    static constexpr int kDuracionMs = 3200;

    static AlertaVexto *instance();
    static AlertaVexto *create(QQmlEngine *, QJSEngine *);

    // Shows message (a Spanish source text, or a text from elsewhere) translated
    // into the current language; returns at once.
    static void mostrarAlertaVexto(const QString &mensaje);
    Q_INVOKABLE void mostrar(const QString &mensaje) { mostrarAlertaVexto(mensaje); }

    // Kind of an alert, from its untranslated text.
    static Tipo tipoDeMensaje(const QString &mensaje);
    static QString encabezadoDe(Tipo tipo);   // Spanish source heading

    bool visible() const { return m_visible; }
    QString texto() const { return m_texto; }
    QString tipo() const;
    QString encabezado() const { return encabezadoDe(m_tipo); }
    int serie() const { return m_serie; }

    // Removes the alert now (tests, sign-out).
    void ocultar();

Q_SIGNALS:
    void changed();

private:
    explicit AlertaVexto(QObject *parent = nullptr);
    void mostrarInterno(const QString &mensaje);
    void descartarTemporizador();

    QPointer<Timer> m_timer;
    bool m_visible = false;
    QString m_texto;
    Tipo m_tipo = Tipo::Informacion;
    int m_serie = 0;
};

} // namespace vexto
