/*
 * Turns TMDB answers and playback positions into the texts and rows that detail pages show, and
 * runs the resume question asked before playing. The builders are free functions that keep no
 * state between calls. Each call of preguntar makes one record shared by the waiting coroutine and
 * the object: responder writes the answer there and wakes the waiter, descartar wakes it without
 * an answer. On waking, the coroutine clears the question only if its object still exists and no
 * newer question has taken its place.
 */
#include "detail_common.h"

#include "async.h"
#include "tmdb.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>

namespace vexto {

QString formatearMinutos(qint64 ms)
{
    // Whole seconds, cut and not rounded: 9999 ms reads "0:09", and a negative position reads
    // "0:00".
    const qint64 segundos = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(segundos / 60).arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

QString formatearDuracion(qint64 minutos)
{
    if (minutos <= 0)
        return {};
    const qint64 horas = minutos / 60;
    const qint64 resto = minutos % 60;
    if (horas == 0)
        return QStringLiteral("%1 min").arg(resto);
    if (resto == 0)
        return QStringLiteral("%1 h").arg(horas);
    return QStringLiteral("%1 h %2 min").arg(horas).arg(resto);
}

QString anioDeFecha(const Json &fecha)
{
    const QString texto = fecha.is_string() ? QString::fromStdString(fecha.get<std::string>()).trimmed() : QString();
    const QDate dia = QDate::fromString(texto, Qt::ISODate);
    return dia.isValid() ? QString::number(dia.year()) : QString();
}

QString generosDeDetalles(const Json &detalles)
{
    QStringList nombres;
    const Json *generos = json::find(detalles, "genres");
    if (!generos || !generos->is_array())
        return {};
    for (const Json &g : *generos) {
        const QString nombre = json::textOfPresent(g, "name").value_or(QString()).trimmed();
        // A repeated name is listed once, at its first place.
        if (!nombre.isEmpty() && !nombres.contains(nombre))
            nombres.append(nombre);
    }
    return nombres.join(QStringLiteral(", "));
}

void completarLuego(const std::shared_ptr<Completion> &c)
{
    // The queued call does not own the Completion: if the last owner lets go first, Qt drops the
    // call.
    if (c)
        QMetaObject::invokeMethod(c.get(), &Completion::complete, Qt::QueuedConnection);
}

QVariantList construirRepartoPrincipal(const Json &reparto)
{
    QVariantList filas;
    if (!reparto.is_array())
        return filas;
    for (const Json &actor : reparto) {
        if (!actor.is_object())
            continue;
        QString nombre = json::textOfPresent(actor, "name").value_or(QString()).trimmed();
        if (nombre.isEmpty())
            nombre = QStringLiteral("Sin nombre");
        const QString personaje = json::textOfPresent(actor, "character").value_or(QString()).trimmed();
        const Json *foto = json::find(actor, "profile_path");
        filas.append(QVariantMap{
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("personaje"), personaje},
            {QStringLiteral("foto"), foto ? imagenTmdb(*foto, QStringLiteral("w185")) : QString()},
        });
        // Counts the rows kept, so entries skipped above do not use up the ten places.
        if (filas.size() == 10)
            break;
    }
    return filas;
}

bool codigoConMensajeParaUsuario(const QString &codigo)
{
    static const QStringList codigos = {
        QStringLiteral("vexto_missing_token"),          QStringLiteral("vexto_invalid_token"),
        QStringLiteral("vexto_expired_token"),          QStringLiteral("vexto_device_id_missing"),
        QStringLiteral("vexto_source_device_mismatch"), QStringLiteral("vexto_source_owner_mismatch"),
        QStringLiteral("vexto_source_not_activated"),
    };
    return codigos.contains(codigo);
}

PreguntaReanudar::PreguntaReanudar(std::function<void()> cambiado) : m_cambiado(std::move(cambiado)) {}

PreguntaReanudar::~PreguntaReanudar()
{
    // A waiter resumed inside the page's destructor would still see the page
    // as alive: it resumes later and finds it gone.
    if (m_abierta)
        QMetaObject::invokeMethod(m_abierta->hecha.get(), &Completion::complete, Qt::QueuedConnection);
}

QCoro::Task<std::optional<bool>> PreguntaReanudar::preguntar(QString texto)
{
    auto abierta = std::make_shared<Abierta>();
    abierta->hecha = std::make_shared<Completion>();
    m_abierta = abierta;
    m_texto = texto;
    m_cambiado();
    // Taken before the wait, because afterwards no member may be read until this shows that the
    // object still exists. The answer itself comes from the local record, which outlives the
    // object.
    const std::weak_ptr<int> vida = m_vida;
    auto espera = abierta->hecha->wait();
    co_await std::move(espera);
    if (!vida.expired() && m_abierta == abierta) {
        m_abierta.reset();
        m_texto.clear();
        m_cambiado();
    }
    co_return abierta->respuesta;
}

void PreguntaReanudar::responder(bool desdeInicio)
{
    if (!m_abierta)
        return;
    // The answer goes in before complete, since the waiter reads it as soon as it wakes.
    m_abierta->respuesta = desdeInicio;
    m_abierta->hecha->complete();
}

void PreguntaReanudar::descartar()
{
    if (m_abierta)
        m_abierta->hecha->complete();
}

} // namespace vexto
