/*
 * Presents the rows of the channel model as a programme guide: each row adds the programmes that
 * fall in a movable time window. A guide and a channel catalogue are matched on another thread,
 * and the result is accepted only if neither has changed meanwhile. The page state is a window
 * start plus a focus made of a row and a moment; every movement goes through ponerFoco, which
 * limits both and shifts the window if the focus leaves it. A minute timer renews the current
 * time, on which limits, progress and the on-air marks depend.
 */
#include "modelo_guia.h"

#include "async.h"
#include "clock.h"
#include "language.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace vexto {

namespace {

QString texto(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

QString hora(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm")); }

// The start of the half hour holding ms, in local time (zones a quarter off
// the hour keep their own half hours).
qint64 mediaHoraDe(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QTime h = t.time();
    // Rebuilt from the local clock reading: 10:47 gives 10:30.
    const QDateTime inicio(t.date(), QTime(h.hour(), h.minute() < 30 ? 0 : 30));
    // Around a clock change this may land after ms or more than half an hour before it, which the
    // check below detects. The double remainder there is never negative, so moments before 1970
    // are rounded down as well.
    const qint64 out = inicio.toMSecsSinceEpoch();
    // A gap in local time (a clock change) leaves nothing sensible: UTC's.
    return out <= ms && ms - out < ModeloGuia::kMediaHoraMs
               ? out
               : ms - ((ms % ModeloGuia::kMediaHoraMs) + ModeloGuia::kMediaHoraMs) % ModeloGuia::kMediaHoraMs;
}

} // namespace

namespace guia {

QString textoRestante(qint64 restanteMs)
{
    // Rounds up to whole minutes and shows at least one: 61 000 ms gives 2, and 0 gives 1. From an
    // hour on, 90 minutes reads "Quedan 1 h 30 min".
    const qint64 minutos = std::max<qint64>(1, (restanteMs + 59'999) / 60'000);
    if (minutos == 1)
        return QStringLiteral("Queda 1 min");
    if (minutos < 60)
        return QStringLiteral("Quedan %1 min").arg(minutos);
    if (minutos % 60 == 0)
        return QStringLiteral("Quedan %1 h").arg(minutos / 60);
    return QStringLiteral("Quedan %1 h %2 min").arg(minutos / 60).arg(minutos % 60);
}

QVariantMap programaAVariant(const ProgramaTv &p, qint64 ahoraMs)
{
    QVariantMap m{{QStringLiteral("titulo"), texto(p.titulo)},
                  {QStringLiteral("subtitulo"), texto(p.subtitulo)},
                  {QStringLiteral("descripcion"), texto(p.descripcion)},
                  {QStringLiteral("categoria"), texto(p.categoria)},
                  {QStringLiteral("episodio"), texto(p.episodio)},
                  {QStringLiteral("icono"), texto(p.icono)},
                  {QStringLiteral("inicioMs"), double(p.inicioMs)},
                  {QStringLiteral("finMs"), double(p.finMs)},
                  {QStringLiteral("inicio"), hora(p.inicioMs)},
                  {QStringLiteral("fin"), hora(p.finMs)}};
    // The end is exclusive, so of two programmes that meet, only the later is on air at the
    // boundary. The condition also implies finMs > inicioMs, which keeps the division from having
    // a zero divisor. A quarter of an hour into a one-hour programme gives 0.25.
    if (p.inicioMs <= ahoraMs && ahoraMs < p.finMs) {
        m.insert(QStringLiteral("progreso"), double(ahoraMs - p.inicioMs) / double(p.finMs - p.inicioMs));
        m.insert(QStringLiteral("restante"), textoRestante(p.finMs - ahoraMs));
    }
    return m;
}

} // namespace guia

ModeloGuia::ModeloGuia(CanalesTvModel *canales, QObject *parent)
    : QAbstractListModel(parent), m_canales(canales), m_minuto(new Timer(this))
{
    m_ahoraMs = Clock::instance().epochMs();
    m_foco = m_ahoraMs;
    // Starts one half hour before the current one, leaving some of the past in view: at 10:47 the
    // window opens at 10:00.
    m_inicioVentana = mediaHoraDe(m_ahoraMs) - kMediaHoraMs;
    connect(m_minuto, &Timer::timeout, this, &ModeloGuia::alMinuto);

    // The rows are the grid's: any change of its rows is a change of ours.
    connect(canales, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The reset is closed before alCambiarCanales runs, because that reads the new row count and
    // emits signals whose receivers may query the model.
    connect(canales, &QAbstractItemModel::modelReset, this, [this] {
        endResetModel();
        alCambiarCanales();
    });
    connect(canales, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
    connect(canales, &QAbstractItemModel::layoutChanged, this, [this] {
        endResetModel();
        alCambiarCanales();
    });
    // Insertions and removals are passed on as full resets. Every begin needs its matching end, so
    // the two lists of signals must stay paired.
    for (auto antes : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
        connect(canales, antes, this, [this] { beginResetModel(); });
    for (auto despues : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(canales, despues, this, [this] {
            endResetModel();
            alCambiarCanales();
        });
    // The date of the page is written in the interface language.
    connect(IdiomaVexto::idiomaAplicacionVextoNotifier(), &IdiomaVexto::codigoChanged, this,
            &ModeloGuia::ventanaCambiada);
}

ModeloGuia::~ModeloGuia() { ++m_secuencia; }

int ModeloGuia::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_canales ? 0 : m_canales->rowCount();
}

const CatalogoCanalesTv *ModeloGuia::catalogoMostrado() const
{
    return m_canales ? m_canales->lista().catalogo.get() : nullptr;
}

// Goes from the visible row to the catalogue index, which takes filtering into account, and from
// there to the guide's channel. Each step that fails gives kSinCanal, so callers have one value to
// test before using m_guia.
int ModeloGuia::canalDeGuia(int fila) const
{
    if (!disponible() || !m_canales)
        return GuiaProgramas::kSinCanal;
    const long i = m_canales->indice(fila);
    return i < 0 || size_t(i) >= m_emparejados.size() ? GuiaProgramas::kSinCanal : m_emparejados[size_t(i)];
}

QVariant ModeloGuia::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_canales)
        return {};
    const long i = m_canales->indice(index.row());
    // Tested before the index is converted to size_t, where a negative value would become a huge
    // one.
    if (i < 0)
        return {};
    const CatalogoCanalesTv &catalogo = *m_canales->lista().catalogo;
    switch (role) {
    case Qt::DisplayRole:
    case NombreRol: return texto(catalogo.nombre(size_t(i)));
    case LogoRol: return texto(catalogo.logo(size_t(i)));
    case ConGuiaRol: return canalDeGuia(index.row()) != GuiaProgramas::kSinCanal;
    case ProgramasRol: {
        QVariantList out;
        const int c = canalDeGuia(index.row());
        if (c == GuiaProgramas::kSinCanal)
            return out;
        // A half-open range of programme positions within the channel, read by the loop below.
        const auto [primero, ultimo] = m_guia->programasEntre(c, inicioVentanaMs(), finVentanaMs());
        for (size_t k = primero; k < ultimo; ++k) {
            const ProgramaTv p = m_guia->programa(size_t(c), k);
            out.append(QVariantMap{{QStringLiteral("titulo"), texto(p.titulo)},
                                   {QStringLiteral("inicioMs"), double(p.inicioMs)},
                                   {QStringLiteral("finMs"), double(p.finMs)},
                                   {QStringLiteral("enEmision"), p.inicioMs <= m_ahoraMs && m_ahoraMs < p.finMs}});
        }
        return out;
    }
    default: return {};
    }
}

QHash<int, QByteArray> ModeloGuia::roleNames() const
{
    return {{NombreRol, "nombre"}, {LogoRol, "logo"}, {ConGuiaRol, "conGuia"}, {ProgramasRol, "programas"}};
}

// ---- the guide and the matching --------------------------------------------------

void ModeloGuia::ponerGuia(GuiaProgramasPtr guia)
{
    if (guia == m_guia)
        return;
    m_guia = std::move(guia);
    // The matching holds positions within the old guide, so it is dropped at once instead of being
    // shown against the new one.
    m_catalogo.reset();
    m_emparejados.clear();
    // Must precede emparejar, which copies the number when it starts; a matching still under way
    // then sees a different one and discards its result.
    ++m_secuencia;
    if (m_guia && catalogoMostrado())
        startDetached(emparejar());
    alMinuto(); // what is drawn now has no programmes, or soon other ones
    Q_EMIT guiaCambiada();
}

void ModeloGuia::alCambiarCanales()
{
    // Keeps the focused row inside the new list, or at 0 when that is empty.
    if (m_fila >= rowCount())
        m_fila = std::max(0, rowCount() - 1);
    Q_EMIT focoCambiado();
    // A filter keeps the catalogue, and so the matching; a new list does not.
    if (!m_catalogo || m_catalogo.get() != catalogoMostrado()) {
        // Read before the matching is cleared. The signal below is needed only if there was
        // something to lose; the new matching announces itself when it ends.
        const bool estaba = disponible();
        m_catalogo.reset();
        m_emparejados.clear();
        ++m_secuencia;
        if (m_guia && catalogoMostrado())
            startDetached(emparejar());
        if (estaba)
            Q_EMIT guiaCambiada();
    }
}

QCoro::Task<> ModeloGuia::emparejar()
{
    const quint64 secuencia = m_secuencia;
    // Local copies of both pointers go to the worker, so guide and catalogue stay alive even if
    // the model lets go of them while it runs.
    GuiaProgramasPtr guia = m_guia;
    CatalogoCanalesTvPtr catalogo = m_canales->lista().catalogo;
    QPointer<ModeloGuia> yo(this);
    auto trabajo = runOffThread([guia, catalogo] { return guia::emparejarCatalogo(*guia, *catalogo); });
    std::vector<std::int32_t> emparejados = co_await std::move(trabajo);
    // The model may have been destroyed during the wait, so yo is tested before any member is
    // read. After two quick changes only the last matching still has the current number.
    if (!yo || m_secuencia != secuencia)
        co_return;
    m_catalogo = std::move(catalogo);
    m_emparejados = std::move(emparejados);
    Q_EMIT guiaCambiada();
    alMinuto();
}

// ---- time ---------------------------------------------------------------------------

void ModeloGuia::programarMinuto()
{
    const qint64 ahora = Clock::instance().epochMs();
    // Waits until the next full minute: 45 seconds into a minute gives 15 000 ms, and exactly on
    // the minute gives 60 000. Recomputing it each time keeps the ticks aligned with the clock.
    m_minuto->start(int(60'000 - ((ahora % 60'000) + 60'000) % 60'000));
}

void ModeloGuia::alMinuto()
{
    m_ahoraMs = Clock::instance().epochMs();
    ++m_revision;
    if (m_guia)
        programarMinuto();
    else
        m_minuto->stop();
    avisarFilas();
    Q_EMIT revisionCambiada();
    Q_EMIT focoCambiado();
}

void ModeloGuia::avisarFilas()
{
    // With no rows there is no valid index to announce. Only the roles that depend on the guide
    // are named, so views can keep names and logos.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ProgramasRol, ConGuiaRol});
}

QVariantMap ModeloGuia::ahoraYSiguiente(int fila) const
{
    const int c = canalDeGuia(fila);
    if (c == GuiaProgramas::kSinCanal)
        return {};
    const AhoraYSiguiente a = m_guia->ahoraYSiguiente(c, m_ahoraMs);
    // A key is present only when there is such a programme; without a matched channel the map is
    // empty.
    QVariantMap out;
    if (a.ahora)
        out.insert(QStringLiteral("ahora"), guia::programaAVariant(*a.ahora, m_ahoraMs));
    if (a.siguiente)
        out.insert(QStringLiteral("siguiente"), guia::programaAVariant(*a.siguiente, m_ahoraMs));
    return out;
}

// ---- the page: window and focus -------------------------------------------------------

qint64 ModeloGuia::limiteInferior() const { return mediaHoraDe(m_ahoraMs - kAntesMs); }

qint64 ModeloGuia::limiteSuperior() const { return m_ahoraMs + kDespuesMs; }

ModeloGuia::Celda ModeloGuia::celda(int fila, qint64 momento) const
{
    Celda out;
    out.inicio = mediaHoraDe(momento);
    out.fin = out.inicio + kMediaHoraMs;
    const int c = canalDeGuia(fila);
    if (c == GuiaProgramas::kSinCanal)
        return out;
    // Asks for the single millisecond at momento. When nothing is there, primero serves as the
    // position of the next programme, and the one before it as the previous.
    const auto [primero, ultimo] = m_guia->programasEntre(c, momento, momento + 1);
    if (ultimo > primero) {
        const ProgramaTv p = m_guia->programa(size_t(c), primero);
        // The cell takes the programme's own times, so it may be longer or shorter than the half
        // hour set above.
        out.inicio = p.inicioMs;
        out.fin = p.finMs;
        out.programa = p;
        return out;
    }
    // An empty half hour, cut where the programmes around it begin and end.
    if (primero > 0)
        out.inicio = std::max(out.inicio, m_guia->programa(size_t(c), primero - 1).finMs);
    // With the half hour 10:00 to 10:30, a programme ending at 10:10 and another starting at
    // 10:25, the empty cell is 10:10 to 10:25.
    if (primero < m_guia->totalProgramas(size_t(c)))
        out.fin = std::min(out.fin, m_guia->programa(size_t(c), primero).inicioMs);
    return out;
}

void ModeloGuia::setMediasHoras(int n)
{
    n = std::clamp(n, 1, 48);
    if (n == m_mediasHoras)
        return;
    m_mediasHoras = n;
    // Passes the same start again because its upper limit depends on the number of half hours; the
    // focus may then fall outside a narrower window, hence verFoco.
    ponerVentana(m_inicioVentana);
    verFoco();
}

void ModeloGuia::setFilasPorPagina(int n)
{
    n = std::max(1, n);
    if (n == m_filasPorPagina)
        return;
    m_filasPorPagina = n;
    Q_EMIT ventanaCambiada();
}

void ModeloGuia::ponerVentana(qint64 inicio)
{
    // The latest start at which the last half hour shown is the one holding the upper limit.
    // Taking the maximum keeps the bounds in order, as std::clamp requires.
    const qint64 maximo = std::max(limiteInferior(), mediaHoraDe(limiteSuperior()) - (m_mediasHoras - 1) * kMediaHoraMs);
    inicio = std::clamp(mediaHoraDe(inicio), limiteInferior(), maximo);
    const bool cambia = inicio != m_inicioVentana;
    m_inicioVentana = inicio;
    if (cambia)
        avisarFilas();
    Q_EMIT ventanaCambiada();
}

// A focus out of view brings the window to it, with half an hour before.
void ModeloGuia::verFoco()
{
    if (m_foco < m_inicioVentana || m_foco >= finVentanaMs())
        ponerVentana(mediaHoraDe(m_foco) - kMediaHoraMs);
}

void ModeloGuia::ponerFoco(int fila, qint64 momento)
{
    // The inner maximum gives row 0 for an empty list, where rowCount() - 1 would be below the
    // lower bound.
    m_fila = std::clamp(fila, 0, std::max(0, rowCount() - 1));
    // The upper limit is exclusive, so the last moment allowed is one millisecond before it.
    m_foco = std::clamp(momento, limiteInferior(), limiteSuperior() - 1);
    verFoco();
    Q_EMIT focoCambiado();
}

void ModeloGuia::abrir(int fila)
{
    m_ahoraMs = Clock::instance().epochMs();
    // Stored without a check: irAhora ends in ponerFoco, which limits it. The time is renewed
    // first because the limits are derived from it.
    m_fila = fila;
    irAhora();
}

void ModeloGuia::irAhora()
{
    m_foco = m_ahoraMs;
    // Moves the window even if the present is already in view, which verFoco alone would not do.
    ponerVentana(mediaHoraDe(m_ahoraMs) - kMediaHoraMs);
    ponerFoco(m_fila, m_ahoraMs);
}

void ModeloGuia::moverFila(int delta) { ponerFoco(m_fila + delta, m_foco); }

void ModeloGuia::moverPrograma(int delta)
{
    // A programme of 10:00 to 11:00 with the focus at 10:20 goes right to 11:00, its exclusive end
    // and so the start of the next cell. To the left, 1 ms before 10:00 finds the previous cell,
    // and the focus goes to that one's start.
    const Celda actual = celda(m_fila, m_foco);
    if (delta > 0 && actual.fin < limiteSuperior()) {
        ponerFoco(m_fila, actual.fin);
    } else if (delta < 0 && actual.inicio > limiteInferior()) {
        const Celda anterior = celda(m_fila, actual.inicio - 1);
        ponerFoco(m_fila, std::max(anterior.inicio, limiteInferior()));
    }
}

void ModeloGuia::moverDia(int delta)
{
    const qint64 destino = std::clamp(m_foco + delta * kDiaMs, limiteInferior(), limiteSuperior() - 1);
    // Shifts the window by the distance the focus will really move, which may be less than a day
    // at the limits, so the focus keeps its place on the page. It must run before ponerFoco
    // changes m_foco.
    ponerVentana(m_inicioVentana + (destino - m_foco));
    ponerFoco(m_fila, destino);
}

void ModeloGuia::pulsar(int fila, double momentoMs)
{
    ponerFoco(fila, qint64(momentoMs));
    // Uses m_fila, the row after limiting, instead of the one received.
    if (focoEnEmision())
        Q_EMIT reproducir(m_fila);
}

bool ModeloGuia::focoEnEmision() const
{
    if (rowCount() == 0)
        return false;
    const Celda c = celda(m_fila, m_foco);
    // The cell need not hold a programme: an empty half hour containing the present counts as
    // well, so a channel without a guide can still be played.
    return c.inicio <= m_ahoraMs && m_ahoraMs < c.fin;
}

QVariantMap ModeloGuia::programaEnfocado() const
{
    const Celda c = celda(m_fila, m_foco);
    return c.programa ? guia::programaAVariant(*c.programa, m_ahoraMs) : QVariantMap{};
}

QString ModeloGuia::dia() const
{
    const QDate d = QDateTime::fromMSecsSinceEpoch(std::max(m_foco, m_inicioVentana)).date();
    const QDate hoy = QDateTime::fromMSecsSinceEpoch(m_ahoraMs).date();
    // Counts calendar days, not spans of 24 hours: from 23:50 to 00:10 is already one day.
    const qint64 dias = hoy.daysTo(d);
    if (dias == 0)
        return QStringLiteral("Hoy");
    if (dias == 1)
        return QStringLiteral("Mañana");
    if (dias == -1)
        return QStringLiteral("Ayer");
    QString fecha = QLocale(idiomaActualVexto()).toString(d, QStringLiteral("dddd d MMMM"));
    if (!fecha.isEmpty())
        fecha[0] = fecha[0].toUpper();
    return fecha;
}

// True means the key belongs to the guide, even when the focus is at a limit and does not move, or
// when Enter finds nothing on air; other keys give false.
bool ModeloGuia::manejarTecla(int tecla, int modificadores)
{
    const bool control = modificadores & Qt::ControlModifier;
    switch (tecla) {
    case Qt::Key_Up: moverFila(-1); return true;
    case Qt::Key_Down: moverFila(1); return true;
    case Qt::Key_PageUp: moverFila(-m_filasPorPagina); return true;
    case Qt::Key_PageDown: moverFila(m_filasPorPagina); return true;
    case Qt::Key_Left: control ? moverDia(-1) : moverPrograma(-1); return true;
    case Qt::Key_Right: control ? moverDia(1) : moverPrograma(1); return true;
    case Qt::Key_Home: irAhora(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focoEnEmision())
            Q_EMIT reproducir(m_fila);
        return true;
    default: return false;
    }
}

} // namespace vexto
