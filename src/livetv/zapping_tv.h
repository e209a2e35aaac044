#pragma once

// The channels the TV player changes between: the grid's chip in its order,
// as the tab had it when the player opened, narrowed by the search box of
// the player's channel list. Next and previous wrap around at the ends;
// "back" returns to the channel played before the last change.
//
// Made by TvScreenState::zapping(); the TV player holds it.

#include "canales_tv_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vexto {

class ZappingTv : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TvScreenState for the TV player.")

    // The player's channel list. The programme guide's now/next reaches its
    // rows the way it reaches the grid's.
    Q_PROPERTY(vexto::CanalesTvModel *canales READ canales CONSTANT)
    Q_PROPERTY(QString busqueda READ busqueda WRITE filtrar NOTIFY cambiado)
    // Row of the channel playing in that list, -1 when the search hides it.
    Q_PROPERTY(int filaActual READ filaActual NOTIFY cambiado)
    Q_PROPERTY(int total READ total NOTIFY cambiado)

public:
    // lista: the chip's channels in display order; actual: the catalogue
    // index of the channel that opens first.
    ZappingTv(ListaCanalesTv lista, const QString &busqueda, long actual, QObject *parent = nullptr);

    // Each moves to the channel it returns; nothing (and no move) when there
    // is no other channel to go to.
    std::optional<CanalTv> siguiente();
    std::optional<CanalTv> anterior();
    std::optional<CanalTv> volver();
    std::optional<CanalTv> elegir(int fila);

    // Whether the chip holds a channel besides the one playing.
    bool hayOtros() const;
    // Catalogue index of the channel playing, -1 for none.
    long actual() const;

    Q_INVOKABLE void filtrar(const QString &texto);
    CanalesTvModel *canales() const { return m_modelo; }
    QString busqueda() const { return m_busqueda; }
    int filaActual() const;
    int total() const { return int(m_posiciones.size()); }

Q_SIGNALS:
    void cambiado();

private:
    static constexpr size_t kNinguno = size_t(-1);
    std::optional<CanalTv> irA(size_t posicion);

    ListaCanalesTv m_lista;
    CanalesTvModel *m_modelo;
    QString m_busqueda;
    std::vector<std::uint32_t> m_posiciones; // into m_lista.orden, ascending
    size_t m_actual = kNinguno;              // positions into m_lista.orden
    size_t m_anterior = kNinguno;
};

} // namespace vexto
