#pragma once

// Every screen that talks to an outside service, opened at once in one window
// while the service double answers badly: errors, garbage bodies, closed or
// stalled connections. Used by the walk test (each screen must end on its
// error view or empty state) and by the frame-time benchmark (the interface
// thread must keep drawing meanwhile).

#include "alert.h"
#include "auth_service.h"
#include "demo_server.h"
#include "fake_media_engine.h"
#include "media_engine.h"
#include "service_sources.h"
#include "settings.h"
#include "source_service.h"
#include "tareas.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace vexto::pruebas {

// One way for every outside service to fail. Modes whose bodies are still the
// real data (only grown) are `datosValidos`: screens may fill then, but stay
// within their limits.
struct ModoCaido
{
    const char *nombre;
    std::function<void(demo::Knobs &)> aplicar;
    bool datosValidos = false;
    bool cortado = false;
};

inline const std::vector<ModoCaido> &modosCaidos()
{
    static const std::vector<ModoCaido> modos{
        {"status-500", [](demo::Knobs &k) { k.setError("/", 500); }},
        {"status-404", [](demo::Knobs &k) { k.setError("/", 404); }},
        {"html-page", [](demo::Knobs &k) { k.setGarbage("/", demo::Garbage::Html); }},
        {"truncated-json", [](demo::Knobs &k) { k.setGarbage("/", demo::Garbage::Truncated); }, false, true},
        {"wrong-types", [](demo::Knobs &k) { k.setGarbage("/", demo::Garbage::WrongTypes); }},
        {"huge-arrays", [](demo::Knobs &k) { k.setGarbage("/", demo::Garbage::HugeArrays); }, true},
        {"connection-closed", [](demo::Knobs &k) { k.setDrop("/"); }},
        {"stalled", [](demo::Knobs &k) { k.setStall("/"); }},
    };
    return modos;
}

// Every service of the program pointed at the double (which may be running
// in another process).
inline void apuntarAlDoble(const demo::DemoServer &doble)
{
    Settings &s = Settings::current();
    s.webOrigin = QString::fromStdString(doble.webOrigin());
    s.webHostWww = QStringLiteral("www.127.0.0.1");
    s.streamHost = QString::fromStdString(doble.streamHost());
    s.tmdbApiBase = QString::fromStdString(doble.tmdbApiBase());
    s.tmdbImageBase = QString::fromStdString(doble.tmdbImageBase());
    s.justWatchGraphqlUrl = QString::fromStdString(doble.chartsGraphqlUrl());
    s.justWatchOrigin = QString::fromStdString(doble.chartsOrigin());
    s.justWatchImageBase = QString::fromStdString(doble.chartsImageBase());
    s.openSubtitlesBase = QString::fromStdString(doble.subtitlesBase());
    MediaEngine::setFactory([](QObject *padre) { return new FakeMediaEngine(padre); });
}

// The double started, every service of the program pointed at it.
inline bool prepararDobleCaido(demo::DemoServer &doble, QString *error)
{
    if (!doble.start()) {
        *error = QString::fromStdString(doble.errorString());
        return false;
    }
    apuntarAlDoble(doble);
    return true;
}

inline bool iniciarSesionEnDoble(const demo::DemoServer &doble)
{
    const QVariantMap sesion = resultado(VextoAuthService::iniciarSesion(QString::fromLatin1(demo::kDemoEmail),
                                                                         QString::fromLatin1(demo::kDemoPassword)));
    if (!sesion.value(QStringLiteral("autenticado")).toBool())
        return false;
    const demo::SourceAddresses d = demo::sourceAddresses(doble);
    const VextoUserSource fuente =
        resultado(VextoSourceService::validateSource({}, {}, QString::fromStdString(d.addon), true));
    esperar(VextoSourceService::saveSource(fuente));
    return !resultado(VextoSourceService::listSources()).isEmpty();
}

class RecorridoCaido
{
public:
    struct Pantalla
    {
        QString nombre;
        QQuickItem *item = nullptr;
        QObject *estado = nullptr;
    };

    explicit RecorridoCaido(QQuickView &vista) : m_vista(vista) {}
    ~RecorridoCaido() { cerrar(); }

    // Opens every screen; false with the reason when one does not load.
    bool abrir(QString *error)
    {
        const QString media = QString::fromStdString(m_mediaBase);
        const QVariantMap pelicula{{QStringLiteral("id"), 102}, {QStringLiteral("title"), QStringLiteral("El Faro")}};
        const QVariantMap serie{{QStringLiteral("id"), 203}, {QStringLiteral("name"), QStringLiteral("Crónicas del Farol")}};
        const QVariantList fuentes{QVariantMap{{QStringLiteral("url"), media + QStringLiteral("movie.mp4")},
                                               {QStringLiteral("titulo"), QStringLiteral("1080p")}}};
        const QVariantMap canal{
            {QStringLiteral("nombre"), QStringLiteral("Vexto Noticias")},
            {QStringLiteral("fuentes"), QVariantList{QVariantMap{{QStringLiteral("url"), media + QStringLiteral("live.m3u8")}}}}};
        const struct
        {
            const char *nombre;
            const char *url;
            QVariantMap propiedades;
        } lista[] = {
            {"sign-in", "qrc:/qt/qml/Vexto/Account/LoginVipScreen.qml", {}},
            {"home", "qrc:/qt/qml/Vexto/Catalog/CatalogoGridScreenRD.qml", {}},
            {"movie page", "qrc:/qt/qml/Vexto/Catalog/DetallePeliculaScreen.qml", {{QStringLiteral("pelicula"), pelicula}}},
            {"series page", "qrc:/qt/qml/Vexto/Catalog/DetalleSerieScreen.qml", {{QStringLiteral("serie"), serie}}},
            {"player", "qrc:/qt/qml/Vexto/Playback/ReproductorProScreen.qml",
             {{QStringLiteral("fuentes"), fuentes},
              {QStringLiteral("titulo"), QStringLiteral("El Faro")},
              {QStringLiteral("contenidoId"), 102},
              {QStringLiteral("imdbId"), QStringLiteral("tt9900102")},
              {QStringLiteral("tipo"), QStringLiteral("movie")}}},
            {"search", "qrc:/qt/qml/Vexto/Search/SearchScreenTab.qml", {}},
            {"live TV", "qrc:/qt/qml/Vexto/LiveTv/TvScreen.qml", {}},
            {"TV player", "qrc:/qt/qml/Vexto/LiveTv/ReproductorTvScreen.qml", {{QStringLiteral("canal"), canal}}},
            {"profile tab", "qrc:/qt/qml/Vexto/Profiles/ProfileScreenTab.qml", {}},
            {"sources", "qrc:/qt/qml/Vexto/Sources/MisFuentesVextoScreen.qml", {}},
        };
        for (const auto &p : lista) {
            QQmlComponent componente(m_vista.engine(), QUrl(QString::fromLatin1(p.url)));
            QObject *objeto = componente.createWithInitialProperties(p.propiedades);
            auto *item = qobject_cast<QQuickItem *>(objeto);
            if (!item) {
                delete objeto;
                *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(p.nombre), componente.errorString());
                return false;
            }
            item->setParentItem(m_vista.contentItem());
            item->setSize(m_vista.size());
            if (m_mosaico) {
                // A fifth of its size, in five columns: every screen on view
                // at once, drawn once, laid out at the window's full size.
                constexpr double kEscala = 0.2;
                const qsizetype i = qsizetype(m_pantallas.size());
                item->setTransformOrigin(QQuickItem::TopLeft);
                item->setScale(kEscala);
                item->setClip(true);
                item->setPosition(QPointF(double(i % 5) * item->width() * kEscala,
                                          double(i / 5) * item->height() * kEscala));
            }
            m_pantallas.push_back({QString::fromLatin1(p.nombre), item, item->property("estado").value<QObject *>()});
        }
        // What a user does next on the screens that wait for one.
        m_reproducir = std::make_unique<QSignalSpy>(estado("movie page"), SIGNAL(abrirReproductor(QVariantMap)));
        m_sesion = std::make_unique<QSignalSpy>(estado("sign-in"), SIGNAL(sesionIniciada(QString)));
        QMetaObject::invokeMethod(estado("sign-in"), "iniciarSesionReal", Q_ARG(QString, QString::fromLatin1(demo::kDemoEmail)),
                                  Q_ARG(QString, QString::fromLatin1(demo::kDemoPassword)));
        QMetaObject::invokeMethod(estado("movie page"), "verificarYReproducir", Q_ARG(bool, false));
        QMetaObject::invokeMethod(estado("search"), "enviarBusqueda", Q_ARG(QString, QStringLiteral("faro")));
        QMetaObject::invokeMethod(item("home"), "mostrarSeccion", Q_ARG(QVariant, QStringLiteral("series")));
        return true;
    }

    void cerrar()
    {
        for (Pantalla &p : m_pantallas)
            delete p.item;
        m_pantallas.clear();
        m_reproducir.reset();
        m_sesion.reset();
    }

    void setMediaBase(std::string base) { m_mediaBase = std::move(base); }
    // Screens side by side at a fifth of their size instead of each over the
    // whole window, as a user sees one screen at a time: ten full screens
    // drawn over each other would measure a software rasterizer's overdraw.
    void setMosaico(bool on) { m_mosaico = on; }

    // The screens still waiting for an answer.
    QStringList ocupadas() const
    {
        QStringList out;
        const auto si = [&](const char *pantalla, std::initializer_list<const char *> propiedades) {
            for (const char *p : propiedades)
                if (estado(pantalla)->property(p).toBool()) {
                    out << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(pantalla), QString::fromLatin1(p));
                    return;
                }
        };
        // A grown but valid answer signs in, and the screen is done then.
        if (m_sesion->count() == 0)
            si("sign-in", {"iniciandoSesion", "solicitandoCodigo"});
        si("home", {"cargandoPeliculas", "cargandoSeries"});
        si("movie page", {"cargandoSimilares", "verificando", "cargandoFuentes"});
        si("series page", {"cargando", "cargandoEpisodios"});
        si("search", {"cargandoDescubrimiento", "buscando"});
        si("live TV", {"cargando"});
        si("profile tab", {"ocupado"});
        si("sources", {"cargando", "validando"});
        return out;
    }

    // What a screen shows that it should not, once nothing is waiting.
    QStringList problemas(bool datosValidos, bool listaCortada = false) const
    {
        QStringList out;
        const auto falla = [&](const char *pantalla, const QString &que) {
            out << QStringLiteral("%1: %2").arg(QString::fromLatin1(pantalla), que);
        };
        const auto visible = [&](const char *pantalla, const char *nombre) {
            auto *i = item(pantalla)->findChild<QQuickItem *>(QLatin1String(nombre));
            for (QQuickItem *p = i; p; p = p->parentItem())
                if (!p->isVisible())
                    return false;
            return i != nullptr;
        };
        const auto filas = [](QObject *o, const char *modelo) {
            auto *m = o->property(modelo).value<QAbstractItemModel *>();
            return m ? m->rowCount() : -1;
        };
        if (datosValidos) {
            // Grown lists stay within what a screen shows.
            for (const char *m : {"tendenciasHoy", "tendenciasSemana", "populares", "resultados"})
                if (filas(estado("search"), m) > 200)
                    falla("search", QStringLiteral("%1 holds %2 cards").arg(QString::fromLatin1(m)).arg(filas(estado("search"), m)));
            if (estado("series page")->property("episodios").toList().size() > 1000)
                falla("series page", QStringLiteral("%1 episodes").arg(estado("series page")->property("episodios").toList().size()));
            return out;
        }
        if (m_sesion->count() > 0)
            falla("sign-in", QStringLiteral("a broken answer signed in"));
        if (!estado("sign-in")->property("userCode").toString().isEmpty())
            falla("sign-in", QStringLiteral("a pairing code from a broken answer"));
        if (!estado("home")->property("errorPeliculas").toBool() || !visible("home", "errorConexion"))
            falla("home", QStringLiteral("no connection error"));
        if (!estado("home")->property("errorSeries").toBool())
            falla("home", QStringLiteral("no error on the series page"));
        if (m_reproducir->count() > 0)
            falla("movie page", QStringLiteral("the player opened without streams"));
        if (!estado("movie page")->property("similares").toList().isEmpty())
            falla("movie page", QStringLiteral("similar titles from a broken answer"));
        // Details of the wrong types still make a page, with no seasons.
        const bool errorSerie = estado("series page")->property("error").toBool() && visible("series page", "errorSerie");
        const bool serieVacia = estado("series page")->property("temporadas").toList().isEmpty()
                                && visible("series page", "sinEpisodios");
        if (!errorSerie && !serieVacia)
            falla("series page", QStringLiteral("neither the error view nor the empty seasons"));
        // The typed search covers the rows, so only their state is read: the
        // error, or rows left empty by answers with nothing usable in them.
        const bool filasVacias = filas(estado("search"), "tendenciasHoy") == 0
                                 && filas(estado("search"), "tendenciasSemana") == 0
                                 && filas(estado("search"), "populares") == 0;
        if (estado("search")->property("errorDescubrimiento").toString().isEmpty() && !filasVacias)
            falla("search", QStringLiteral("neither an error nor empty discovery rows (\"%1\", rows %2/%3/%4)")
                                .arg(estado("search")->property("errorDescubrimiento").toString())
                                .arg(filas(estado("search"), "tendenciasHoy"))
                                .arg(filas(estado("search"), "tendenciasSemana"))
                                .arg(filas(estado("search"), "populares")));
        if (estado("search")->property("mensajeResultados").toString().isEmpty())
            falla("search", QStringLiteral("no message for the failed search"));
        // The first half of a playlist is still a playlist.
        if (!estado("live TV")->property("error").toBool() && !estado("live TV")->property("sinFuente").toBool()
            && !(listaCortada && estado("live TV")->property("totalFiltrados").toInt() > 0))
            falla("live TV", QStringLiteral("neither an error nor the no-source view (%1 channels)")
                                 .arg(estado("live TV")->property("totalFiltrados").toInt()));
        return out;
    }

    QObject *estado(const char *nombre) const
    {
        for (const Pantalla &p : m_pantallas)
            if (p.nombre == QLatin1String(nombre))
                return p.estado;
        return nullptr;
    }
    QQuickItem *item(const char *nombre) const
    {
        for (const Pantalla &p : m_pantallas)
            if (p.nombre == QLatin1String(nombre))
                return p.item;
        return nullptr;
    }

private:
    QQuickView &m_vista;
    std::string m_mediaBase;
    bool m_mosaico = false;
    std::vector<Pantalla> m_pantallas;
    std::unique_ptr<QSignalSpy> m_reproducir;
    std::unique_ptr<QSignalSpy> m_sesion;
};

} // namespace vexto::pruebas
