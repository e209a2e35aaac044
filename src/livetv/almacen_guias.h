#pragma once

// Where the programme guide of live TV comes from: the guides named by the
// playlists and the sources, downloaded (http(s) only, the session's headers
// only to the service's own hosts), read off the interface thread, and kept
// on disk in the compact form of GuiaProgramas, reused for kVigenciaMs or
// until the addresses (or the interface language, which picks the texts)
// change. Expiry follows the program's clock, so tests run it in virtual time.

#include "guia_programas.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

class QIODevice;

namespace vexto {

class AlmacenGuias : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kVigenciaMs = 12 * 3600'000;
    // Bytes of one guide as it arrives: it goes to a file, not to memory, so
    // the limit guards the disk; inflated XML has its own, larger limit.
    static constexpr qint64 kLimiteDescarga = qint64(256) << 20;
    // For the answer to start, then for each gap between chunks.
    static constexpr int kEsperaDescargaMs = 60'000;

    // carpeta: where the guide is kept (made user-only); empty means
    // <CacheLocation>/guias.
    explicit AlmacenGuias(QString carpeta = QString(), QObject *parent = nullptr);
    ~AlmacenGuias() override;

    // The guide of these addresses, read for that interface language: the
    // one in memory or on disk while fresh and of the same addresses and
    // language, else downloaded and read anew (and stored). When nothing can
    // be downloaded, a stored guide of the same addresses serves however old.
    // Null when there is no guide at all. A later call cancels the reading of
    // an earlier one, which then gives null.
    QCoro::Task<GuiaProgramasPtr> cargar(QStringList direcciones, QString idioma);

    // The guide loaded last; null before any.
    GuiaProgramasPtr guia() const { return m_guia; }
    // Forgets the guide, in memory and on disk.
    void vaciar();

    QString carpeta() const { return m_carpeta; }
    QString rutaArchivo() const;

    // What a stored guide is checked against: the addresses in order and the
    // language.
    static QString claveFuentes(const QStringList &direcciones, const QString &idioma);
    // Fresh: made no more than kVigenciaMs before ahora (and not after it).
    static bool vigente(qint64 creadaMs, qint64 ahoraMs);

    // Streams one guide into destino (open for writing), at most `limite`
    // bytes. False for an address that is not http(s), a failed transfer, a
    // non-2xx answer or one past the limit.
    static QCoro::Task<bool> descargar(QUrl direccion, QIODevice *destino, qint64 limite = kLimiteDescarga);

Q_SIGNALS:
    // The guide in memory changed (loaded, replaced or forgotten).
    void guiaCambiada();

private:
    void adoptar(GuiaProgramasPtr guia, const QString &clave, qint64 creadaMs);
    bool prepararCarpeta() const;

    QString m_carpeta;
    GuiaProgramasPtr m_guia;
    QString m_clave;
    qint64 m_creadaMs = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelar;
};

} // namespace vexto
