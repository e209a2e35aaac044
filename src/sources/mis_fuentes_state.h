#pragma once

#include "source_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// What the sources screen does: loads the account's source, validates and
// saves a new address, removes the source. The screen only lays it out. The
// address stays here: the screen's card never receives it, only the editor
// when the user asks to change the source.
class MisFuentesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cargando READ cargando NOTIFY cambiado)
    Q_PROPERTY(bool eliminando READ eliminando NOTIFY cambiado)
    Q_PROPERTY(bool editorAbierto READ editorAbierto NOTIFY cambiado)
    Q_PROPERTY(bool validando READ validando NOTIFY cambiado)
    Q_PROPERTY(bool ocultarDireccion READ ocultarDireccion WRITE setOcultarDireccion NOTIFY cambiado)
    Q_PROPERTY(QString direccion READ direccion WRITE setDireccion NOTIFY direccionCambiada)
    Q_PROPERTY(bool tieneFuente READ tieneFuente NOTIFY cambiado)
    Q_PROPERTY(bool ofrecePeliculasSeries READ ofrecePeliculasSeries NOTIFY cambiado)
    Q_PROPERTY(bool ofreceLiveTv READ ofreceLiveTv NOTIFY cambiado)

public:
    // The fixed text the card shows instead of the address.
    static inline const QString kDireccionEnmascarada =
        QStringLiteral("https://") + QString(28, QChar(0x2022));
    Q_PROPERTY(QString direccionEnmascarada READ direccionEnmascarada CONSTANT)

    explicit MisFuentesState(QObject *parent = nullptr);

    bool cargando() const { return m_cargando; }
    bool eliminando() const { return m_eliminando; }
    bool editorAbierto() const { return m_editorAbierto; }
    bool validando() const { return m_validando; }
    bool ocultarDireccion() const { return m_ocultarDireccion; }
    void setOcultarDireccion(bool v);
    QString direccion() const { return m_direccion; }
    void setDireccion(const QString &v);
    bool tieneFuente() const { return !m_fuentes.isEmpty(); }
    bool ofrecePeliculasSeries() const;
    bool ofreceLiveTv() const;
    QString direccionEnmascarada() const { return kDireccionEnmascarada; }
    const QList<VextoUserSource> &fuentes() const { return m_fuentes; }

    // sync: read the store again and ask the backend for the account's source.
    Q_INVOKABLE void recargar(bool sync = false);
    // Opens the editor, with the current address when conFuenteActual.
    Q_INVOKABLE void abrirEditor(bool conFuenteActual);
    // Closes the editor; the typed text stays.
    Q_INVOKABLE void cerrarEditor();
    // Validates, registers and stores the editor's address.
    Q_INVOKABLE void guardar();
    // Removes the current source (after the user confirmed).
    Q_INVOKABLE void eliminar();

    // Awaitable forms, for tests.
    QCoro::Task<> recargarTarea(bool sync);
    QCoro::Task<> guardarTarea();
    QCoro::Task<> eliminarTarea();

Q_SIGNALS:
    void cambiado();
    void direccionCambiada();
    // A save succeeded (the editor has closed).
    void guardada();

private:
    QList<VextoUserSource> m_fuentes;
    QString m_direccion;
    bool m_cargando = true;
    bool m_eliminando = false;
    bool m_editorAbierto = false;
    bool m_validando = false;
    bool m_ocultarDireccion = true;
};

} // namespace vexto
