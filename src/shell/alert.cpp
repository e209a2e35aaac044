/*
 * Keeps the single alert that the interface displays and decides how it is presented. A call to
 * mostrarAlertaVexto lands in the one instance, which translates the text, derives the kind from
 * the untranslated words, raises a serial number and arms a timer. When the timer fires, ocultar
 * clears the visible flag. Bindings refresh through the one changed signal.
 */
#include "alert.h"

#include "clock.h"
#include "language.h"

#include <QQmlEngine>

namespace vexto {

AlertaVexto::AlertaVexto(QObject *parent) : QObject(parent) {}

AlertaVexto *AlertaVexto::instance()
{
    static AlertaVexto *a = new AlertaVexto();
    return a;
}

AlertaVexto *AlertaVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *a = instance();
    QQmlEngine::setObjectOwnership(a, QQmlEngine::CppOwnership);
    return a;
}

void AlertaVexto::mostrarAlertaVexto(const QString &mensaje) { instance()->mostrarInterno(mensaje); }

AlertaVexto::Tipo AlertaVexto::tipoDeMensaje(const QString &mensaje)
{
    const QString m = mensaje.toLower();
    auto contieneAlguna = [&m](std::initializer_list<const char *> palabras) {
        for (const char *p : palabras)
            if (m.contains(QString::fromUtf8(p)))
                return true;
        return false;
    };
    // Failure words are tested first, so a text with both kinds, such as "Error: lista no
    // guardada", counts as an error and not as a success.
    if (contieneAlguna({"no se pudo", "error", "denegado", "incorrect", "vencido"}))
        return Tipo::Error;
    // "añadid" rather than "añadido", so that "Fuente añadida" reads as a success too.
    if (contieneAlguna({"añadid", "eliminad", "guardad", "actualizad", "correctamente"}))
        return Tipo::Exito;
    return Tipo::Informacion;
}

QString AlertaVexto::encabezadoDe(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Error:
        return QStringLiteral("Atención");
    case Tipo::Exito:
        return QStringLiteral("Listo");
    case Tipo::Informacion:
        break;
    }
    return QStringLiteral("Información");
}

QString AlertaVexto::tipo() const
{
    switch (m_tipo) {
    case Tipo::Error:
        return QStringLiteral("error");
    case Tipo::Exito:
        return QStringLiteral("exito");
    case Tipo::Informacion:
        break;
    }
    return QStringLiteral("informacion");
}

void AlertaVexto::mostrarInterno(const QString &mensaje)
{
    // The previous alert's timer dies with it, so it can never remove this one.
    descartarTemporizador();
    m_texto = traducirTextoVexto(mensaje);
    m_tipo = tipoDeMensaje(mensaje);
    m_visible = true;
    // Changes even when text and kind repeat, so the interface can tell a second identical alert
    // from the first.
    ++m_serie;
    m_timer = new Timer(this);
    connect(m_timer, &Timer::timeout, this, &AlertaVexto::ocultar);
    m_timer->start(kDuracionMs);
    Q_EMIT changed();
}

void AlertaVexto::descartarTemporizador()
{
    if (m_timer) {
        m_timer->stop();
        // ocultar may be running from this timer's own timeout signal, so the deletion waits for
        // the event loop.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void AlertaVexto::ocultar()
{
    descartarTemporizador();
    if (!m_visible)
        return;
    m_visible = false;
    Q_EMIT changed();
}

} // namespace vexto
