#pragma once

// Pieces shared by the movie and series detail pages.

#include "json.h"
#include "ranking.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace vexto {

class Completion;

// "minutes:seconds" of a saved position for the resume question; minutes are
// not capped (1 h 15 min 3 s reads "75:03", 9 s reads "0:09").
QString formatearMinutos(qint64 ms);

// The cast row: the first 10 objects of a TMDB cast list, in its order, as
// {nombre (trimmed, "Sin nombre" when empty), personaje (trimmed, may be ""),
//  foto (w185 image address, "" without a picture)}.
QVariantList construirRepartoPrincipal(const Json &reparto);

// The sign-in, device and ownership codes whose own message the detail pages
// show when asking the sources fails.
bool codigoConMensajeParaUsuario(const QString &codigo);

// The resume question of a detail page: one open at a time. Its answer is
// true (from the beginning), false (continue watching) or nothing (dismissed,
// or the page closed). `cambiado` is called whenever `texto` changes.
class PreguntaReanudar
{
public:
    explicit PreguntaReanudar(std::function<void()> cambiado);
    ~PreguntaReanudar(); // an open question ends unanswered, from the event loop

    QString texto() const { return m_texto; }
    bool abierta() const { return m_abierta != nullptr; }

    // Shows the question and waits for its answer. The owner checks that its
    // page still exists afterwards.
    QCoro::Task<std::optional<bool>> preguntar(QString texto);
    void responder(bool desdeInicio);
    void descartar();

private:
    struct Abierta {
        std::optional<bool> respuesta;
        std::shared_ptr<Completion> hecha;
    };
    std::function<void()> m_cambiado;
    QString m_texto;
    std::shared_ptr<Abierta> m_abierta;
    std::shared_ptr<int> m_vida = std::make_shared<int>(0); // tells a waiter whether this object still exists
};

} // namespace vexto
