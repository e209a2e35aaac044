#pragma once

// The player's failure card: the stream search ended without a stream that
// plays (every stream failed, the host is down or answered with an error,
// or there was no stream at all), or the stream that played was lost
// after the search. The card says so, with a short reason where one is
// known, and offers to try again or to go back.
//
// The reason is the last thing that went wrong: a search whose first stream
// timed out and whose second was refused reads "would not open".

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

class FalloReproduccion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player state.")

    Q_PROPERTY(bool visible READ visible NOTIFY cambiado)
    // Spanish source texts, translated where they are shown.
    Q_PROPERTY(QString titulo READ titulo CONSTANT)
    Q_PROPERTY(QString motivo READ textoMotivo NOTIFY cambiado)

public:
    enum class Motivo {
        Desconocido,
        SinFuentes,   // the title came without any stream
        SinRespuesta, // no stream answered (or started) in time
        NoAbren,      // the streams were refused or would not load
        Conexion,     // the stream was lost while it played
    };
    Q_ENUM(Motivo)

    explicit FalloReproduccion(QObject *parent = nullptr) : QObject(parent) {}

    bool visible() const { return m_visible; }
    Motivo motivo() const { return m_motivo; }
    QString titulo() const { return QStringLiteral("No pudimos reproducir este título"); }
    QString textoMotivo() const { return texto(m_motivo); }
    static QString texto(Motivo motivo);

    // What went wrong with the stream just given up; kept for the card.
    void anotar(Motivo motivo) { m_motivo = motivo; }
    // Shows the card with the last reason noted.
    void mostrar();
    // Hides the card and forgets the reason (a new search).
    void reiniciar();

Q_SIGNALS:
    void cambiado();

private:
    bool m_visible = false;
    Motivo m_motivo = Motivo::Desconocido;
};

} // namespace vexto
