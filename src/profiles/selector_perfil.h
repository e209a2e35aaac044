#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexto {

// Whether the signed-in shell starts by asking who is watching: once the
// active profile's data has loaded, with two or more profiles and the
// question not turned off. Decided once per shell; `preguntar` then stays
// as it was until the question has been shown (hecho()).
class PreguntaPerfilInicioState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool preguntar READ preguntar NOTIFY preguntarChanged)

public:
    explicit PreguntaPerfilInicioState(QObject *parent = nullptr);

    bool preguntar() const { return m_preguntar; }
    static bool debePreguntar(int perfiles, bool activada) { return activada && perfiles >= 2; }

    Q_INVOKABLE void hecho();

Q_SIGNALS:
    void preguntarChanged();

private:
    void decidir();

    bool m_decidido = false;
    bool m_preguntar = false;
};

// The "who is watching" page: choosing a profile makes it active (its data
// swapped in), then the page may close (listo). The active profile is only
// closed on. One choice at a time.
class SelectorPerfilState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ocupado READ ocupado NOTIFY ocupadoChanged)

public:
    explicit SelectorPerfilState(QObject *parent = nullptr) : QObject(parent) {}

    bool ocupado() const { return m_ocupado; }
    Q_INVOKABLE void elegir(const QString &id);
    QCoro::Task<> elegirTarea(QString id);

Q_SIGNALS:
    void ocupadoChanged();
    void listo();

private:
    bool m_ocupado = false;
};

} // namespace vexto
