/*
 * Gets the programme guide from the cheapest place that has it: memory, then the stored file, then
 * a download of each address into a temporary file that a worker thread parses and stores. Each
 * load that gets past memory raises the previous load's cancel flag and installs its own in
 * m_cancelar. After each wait the load checks that the object still exists and its flag is still
 * down before it touches a member. The guide in memory changes only in adoptar and vaciar, which
 * announce it with guiaCambiada.
 */
#include "almacen_guias.h"

#include "async.h"
#include "clock.h"
#include "http.h"
#include "lector_xmltv.h"
#include "log.h"
#include "private_files.h"
#include "source_service.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace vexto {

namespace {

constexpr QFileDevice::Permissions kSoloUsuario = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const char *textoFin(FinLectura f)
{
    switch (f) {
    case FinLectura::Completa: return "complete";
    case FinLectura::Rota: return "broken";
    case FinLectura::Cortada: return "cut at a limit";
    case FinLectura::Cancelada: return "cancelled";
    }
    return "";
}

// Passes bytes on to a device until a limit, then refuses them, which ends
// the transfer.
class SumideroLimitado : public QIODevice
{
public:
    SumideroLimitado(QIODevice *destino, qint64 limite) : m_destino(destino), m_limite(limite)
    {
        // QIODevice refuses writes while closed, so the sink opens itself and is ready to be
        // handed to the download.
        open(QIODevice::WriteOnly);
    }
    bool excedido() const { return m_excedido; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *datos, qint64 n) override
    {
        // Checked before writing, so a chunk that would cross the limit is refused whole. With a
        // limit of 100 and 90 bytes written, a chunk of 10 passes and one of 11 fails.
        if (m_escritos + n > m_limite) {
            m_excedido = true;
            setErrorString(QStringLiteral("The guide is larger than %1 bytes").arg(m_limite));
            return -1;
        }
        const qint64 w = m_destino->write(datos, n);
        if (w > 0)
            m_escritos += w;
        return w;
    }

private:
    QIODevice *m_destino;
    qint64 m_limite;
    qint64 m_escritos = 0;
    bool m_excedido = false;
};

struct Leida
{
    GuiaProgramasPtr guia;
    GuiaProgramas::Cabecera cabecera;
    FinLectura fin = FinLectura::Completa;
    // Carried back from the worker so that cargar can log it after the wait.
    QString codificacionIlegible;
};

// The stored guide when it is of that key (and fresh, unless cualquierEdad).
Leida leerGuardada(const QString &ruta, const QString &clave, qint64 ahoraMs, bool cualquierEdad)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The header alone decides whether the file serves, so a guide of another key or a stale one
    // is turned down without reading its body.
    const auto cab = GuiaProgramas::leerCabecera(f);
    if (!cab || cab->clave != clave || (!cualquierEdad && !AlmacenGuias::vigente(cab->creadaMs, ahoraMs)))
        return {};
    // Back to the start, because leer takes in the header again and fills out.cabecera from it.
    f.seek(0);
    Leida out;
    out.guia = GuiaProgramas::leer(f, &out.cabecera);
    return out;
}

} // namespace

AlmacenGuias::AlmacenGuias(QString carpeta, QObject *parent) : QObject(parent), m_carpeta(std::move(carpeta))
{
    if (m_carpeta.isEmpty())
        m_carpeta = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/guias");
}

AlmacenGuias::~AlmacenGuias()
{
    // A worker may outlive this object; it shares ownership of the flag, so it can still see the
    // request to stop.
    if (m_cancelar)
        m_cancelar->store(true);
}

QString AlmacenGuias::rutaArchivo() const { return m_carpeta + QStringLiteral("/guia.bin"); }

QString AlmacenGuias::claveFuentes(const QStringList &direcciones, const QString &idioma)
{
    // Order counts: the same addresses in another order make another key. " ES" with addresses a
    // and b gives "es", a and b on three lines.
    return idioma.trimmed().toLower() + QLatin1Char('\n') + direcciones.join(QLatin1Char('\n'));
}

bool AlmacenGuias::vigente(qint64 creadaMs, qint64 ahoraMs)
{
    // A creation time ahead of the clock counts as stale, so a clock set back cannot keep a guide
    // fresh for longer. At an age of exactly kVigenciaMs it is stale too.
    return creadaMs <= ahoraMs && ahoraMs - creadaMs < kVigenciaMs;
}

bool AlmacenGuias::prepararCarpeta() const { return makePrivateDir(m_carpeta); }

void AlmacenGuias::adoptar(GuiaProgramasPtr guia, const QString &clave, qint64 creadaMs)
{
    m_guia = std::move(guia);
    m_clave = clave;
    m_creadaMs = creadaMs;
    // Emitted last, so that a directly connected slot already finds guide, key and time in
    // agreement.
    Q_EMIT guiaCambiada();
}

void AlmacenGuias::vaciar()
{
    // Raised first, so a load still waiting gives null when it resumes instead of adopting a guide
    // after the clearing.
    if (m_cancelar)
        m_cancelar->store(true);
    m_cancelar.reset();
    QFile::remove(rutaArchivo());
    const bool habia = m_guia != nullptr;
    m_guia.reset();
    m_clave.clear();
    m_creadaMs = 0;
    if (habia)
        Q_EMIT guiaCambiada();
}

QCoro::Task<bool> AlmacenGuias::descargar(QUrl direccion, QIODevice *destino, qint64 limite)
{
    const QString esquema = direccion.scheme().toLower();
    if ((esquema != QLatin1String("http") && esquema != QLatin1String("https")) || direccion.host().isEmpty())
        co_return false;
    HttpHeaders headers;
    try {
        auto pedir = VextoSourceService::headersFor(direccion, QStringLiteral("application/xml, text/xml, */*"));
        headers = co_await std::move(pedir);
    } catch (...) {
        co_return false; // the service's own guide without a session
    }
    SumideroLimitado sumidero(destino, limite);
    auto descarga = Http::download(direccion, &sumidero, {}, headers, kEsperaDescargaMs);
    const HttpResponse r = co_await std::move(descarga);
    // Passing the limit counts as failure by itself, whatever status the answer carried.
    co_return r.ok() && !sumidero.excedido();
}

QCoro::Task<GuiaProgramasPtr> AlmacenGuias::cargar(QStringList direcciones, QString idioma)
{
    const QString clave = claveFuentes(direcciones, idioma);
    // Read once for the whole load: it judges freshness and also becomes the new guide's creation
    // time, so its age counts from the start of the load, not from the end of the downloads.
    const qint64 ahora = Clock::instance().epochMs();
    if (m_guia && m_clave == clave && vigente(m_creadaMs, ahora))
        co_return GuiaProgramasPtr(m_guia); // a copy: QCoro moves from what it is given

    if (m_cancelar)
        m_cancelar->store(true);
    // A new flag rather than the old one lowered: the earlier load holds the old one and must go
    // on seeing it raised.
    auto cancelar = std::make_shared<std::atomic<bool>>(false);
    m_cancelar = cancelar;
    QPointer<AlmacenGuias> yo(this);
    const QString ruta = rutaArchivo();

    // Captures copies and not this, so the worker needs nothing from an object that may be gone by
    // then.
    auto enDisco = runOffThread([ruta, clave, ahora] { return leerGuardada(ruta, clave, ahora, false); });
    Leida guardada = co_await std::move(enDisco);
    if (!yo || cancelar->load())
        co_return GuiaProgramasPtr();
    if (guardada.guia) {
        // Keeps the time from the file's header, so loading a guide from disk does not renew its
        // age.
        adoptar(guardada.guia, clave, guardada.cabecera.creadaMs);
        co_return GuiaProgramasPtr(m_guia); // a copy: QCoro moves from what it is given
    }

    // Downloaded one by one into files beside the cache, never into memory.
    std::vector<std::unique_ptr<QTemporaryFile>> archivos;
    if (prepararCarpeta()) {
        // Left by a run that ended mid-download.
        const QDir carpeta(m_carpeta);
        for (const QString &viejo : carpeta.entryList({QStringLiteral("descarga-*")}, QDir::Files))
            QFile::remove(carpeta.filePath(viejo));
        for (const QString &d : direcciones) {
            auto archivo = std::make_unique<QTemporaryFile>(m_carpeta + QStringLiteral("/descarga-XXXXXX"));
            if (!archivo->open())
                break;
            auto descarga = descargar(QUrl(d), archivo.get());
            const bool ok = co_await std::move(descarga);
            if (!yo || cancelar->load())
                co_return GuiaProgramasPtr();
            // The worker reopens the file by name, so buffered bytes must be written out first. A
            // failed download is skipped and the others still count.
            if (ok && archivo->flush())
                archivos.push_back(std::move(archivo));
            else
                log::line(QStringLiteral("[VEXTO EPG] A guide could not be downloaded"));
        }
    }

    QStringList rutas;
    for (const auto &a : archivos)
        rutas.append(a->fileName());
    OpcionesXmltv opciones;
    opciones.idioma = idioma;
    opciones.ahoraMs = ahora;
    auto lectura = runOffThread([rutas, opciones, cancelar, ruta, clave, ahora]() mutable {
        if (rutas.isEmpty()) // nothing new: a stored guide of these addresses, however old
            return leerGuardada(ruta, clave, ahora, true);
        // A raw pointer is enough here, since the lambda's own copy of the shared pointer keeps
        // the flag alive during the reading.
        opciones.cancelar = cancelar.get();
        std::vector<std::unique_ptr<QFile>> abiertos;
        std::vector<QIODevice *> fuentes;
        for (const QString &r : rutas) {
            auto f = std::make_unique<QFile>(r);
            if (f->open(QIODevice::ReadOnly)) {
                // The pointer stays valid after the move below: only ownership passes to abiertos,
                // the QFile itself stays where it is.
                fuentes.push_back(f.get());
                abiertos.push_back(std::move(f));
            }
        }
        const guia::LecturaGuia l = guia::leerXmltv(fuentes, opciones);
        const QString ilegible = QString::fromStdString(l.codificacionIlegible);
        Leida out;
        // A result without channels counts as no guide, and the stored one serves at any age. A
        // broken or cut reading that did yield channels is kept and stored.
        if (l.fin == FinLectura::Cancelada || !l.guia || l.guia->totalCanales() == 0) {
            if (l.fin != FinLectura::Cancelada)
                out = leerGuardada(ruta, clave, ahora, true);
            out.codificacionIlegible = ilegible;
            return out;
        }
        out.codificacionIlegible = ilegible;
        out.guia = l.guia;
        out.fin = l.fin;
        out.cabecera = {clave, ahora};
        // QSaveFile replaces the old guide only on commit, so a failed write leaves the previous
        // file intact. The new guide is returned even when it could not be stored.
        QSaveFile s(ruta);
        if (s.open(QIODevice::WriteOnly) && s.setPermissions(kSoloUsuario) && l.guia->escribir(s, out.cabecera))
            s.commit();
        else
            s.cancelWriting();
        return out;
    });
    Leida leida = co_await std::move(lectura);
    if (!yo || cancelar->load())
        co_return GuiaProgramasPtr();
    // Deletes the temporary files, which had to exist until the worker had finished reading them.
    archivos.clear();
    if (!leida.codificacionIlegible.isEmpty())
        log::line(QStringLiteral("[VEXTO EPG] A guide declares the encoding \"%1\", which this program cannot "
                                 "read: that guide was left out")
                      .arg(leida.codificacionIlegible));
    if (leida.fin != FinLectura::Completa)
        log::line(QStringLiteral("[VEXTO EPG] Guide reading %1").arg(QLatin1String(textoFin(leida.fin))));
    // An old stored guide keeps its own creation time: one made 20 hours ago is shown, but the
    // next cargar finds it stale and tries to download again.
    if (leida.guia)
        adoptar(leida.guia, clave, leida.cabecera.creadaMs);
    co_return leida.guia;
}

} // namespace vexto
