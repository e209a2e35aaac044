#pragma once

// Pieces shared by the movie and series detail pages.

#include "async.h"
#include "json.h"
#include "ranking.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vexto {

// "minutes:seconds" of a saved position for the resume question; minutes are
// not capped (1 h 15 min 3 s reads "75:03", 9 s reads "0:09").
QString formatearMinutos(qint64 ms);

// A running time in whole minutes as the page shows it: "2 h 19 min",
// "45 min", "2 h"; "" for none (zero, negative).
QString formatearDuracion(qint64 minutos);

// The year of a TMDB date ("1999-10-15" -> "1999"); "" when the text is not
// a date.
QString anioDeFecha(const Json &fecha);

// The names of a TMDB details answer's `genres`, in its order, joined with
// ", "; TMDB writes them in the language asked for. "" when there are none.
QString generosDeDetalles(const Json &detalles);

// The cast row: the first 10 objects of a TMDB cast list, in its order, as
// {nombre (trimmed, "Sin nombre" when empty), personaje (trimmed, may be ""),
//  foto (w185 image address, "" without a picture)}.
QVariantList construirRepartoPrincipal(const Json &reparto);

// The sign-in, device and ownership codes whose own message the detail pages
// show when asking the sources fails.
bool codigoConMensajeParaUsuario(const QString &codigo);

// One play launch's wait for its streams, which the user may drop with the
// back action on the loading overlay. Dropping ends only the wait: the
// request goes on, and whoever shares it (prefetch, page cache) keeps its
// result for the next attempt.
template <typename T>
struct LanzamientoCancelable
{
    std::optional<T> valor;
    std::exception_ptr error;
    bool cancelado = false;
    // Completed by the outcome, by cancelar, or by the page going away.
    std::shared_ptr<Completion> listo = std::make_shared<Completion>();

    // A launch that tarea's value or error ends.
    static std::shared_ptr<LanzamientoCancelable> iniciar(QCoro::Task<T> tarea)
    {
        auto lanzamiento = std::make_shared<LanzamientoCancelable>();
        startDetached(alimentar(std::move(tarea), lanzamiento));
        return lanzamiento;
    }

    void cancelar()
    {
        cancelado = true;
        listo->complete();
    }

private:
    static QCoro::Task<> alimentar(QCoro::Task<T> tarea, std::shared_ptr<LanzamientoCancelable> lanzamiento)
    {
        try {
            lanzamiento->valor = co_await std::move(tarea);
        } catch (...) {
            lanzamiento->error = std::current_exception();
        }
        lanzamiento->listo->complete();
    }
};

// Completes c later, from the event loop: a waiter resumed inside a page's
// destructor would still see the page as alive.
void completarLuego(const std::shared_ptr<Completion> &c);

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
