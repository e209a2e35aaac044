#pragma once

// The player's key map: every key the player answers and what it does,
// shown over the film by "?" (or its button in the top bar) and closed by
// "?" or Escape. While it shows it is modal: it has the keyboard and the
// controls stay up.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vexto {

class MapaTeclas : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(bool visible READ visible NOTIFY cambiado)
    // Rows {teclas, accion}: Spanish source texts, translated where they are
    // shown (the key names too: "Espacio", "Mayús").
    Q_PROPERTY(QVariantList filas READ filas CONSTANT)

public:
    explicit MapaTeclas(QObject *parent = nullptr) : QObject(parent) {}

    bool visible() const { return m_visible; }
    static QVariantList filas();

    Q_INVOKABLE void mostrar() { setVisible(true); }
    Q_INVOKABLE void cerrar() { setVisible(false); }
    Q_INVOKABLE void alternar() { setVisible(!m_visible); }

Q_SIGNALS:
    void cambiado();

private:
    void setVisible(bool visible);

    bool m_visible = false;
};

} // namespace vexto
