/*
 * Holds the current language code twice, in the notifier object for bindings and in a plain string
 * for C++ callers. establecer writes both, and the translation functions read one or the other.
 */
#include "language.h"

#include "translation.h"

#include <QQmlEngine>

namespace vexto {

namespace {
QString g_idiomaActual = QStringLiteral("en");
}

IdiomaVexto::IdiomaVexto(QObject *parent) : QObject(parent) {}

IdiomaVexto *IdiomaVexto::idiomaAplicacionVextoNotifier()
{
    static IdiomaVexto *instance = new IdiomaVexto();
    return instance;
}

IdiomaVexto *IdiomaVexto::create(QQmlEngine *, QJSEngine *)
{
    auto *i = idiomaAplicacionVextoNotifier();
    // The static pointer must stay valid, so the QML engine may not delete the object.
    QQmlEngine::setObjectOwnership(i, QQmlEngine::CppOwnership);
    return i;
}

void IdiomaVexto::establecer(const QString &codigo)
{
    // Written before the signal, so a slot that calls idiomaActualVexto already gets the new code.
    g_idiomaActual = codigo;
    auto *i = idiomaAplicacionVextoNotifier();
    if (i->m_codigo == codigo)
        return;
    i->m_codigo = codigo;
    Q_EMIT i->codigoChanged();
}

QString IdiomaVexto::traducir(const QString &texto, const QString &codigo) const
{
    return vexto::traducirTextoVexto(texto, codigo.isEmpty() ? m_codigo : codigo);
}

QString IdiomaVexto::nombreIdioma(const QString &codigo) const { return nombreIdiomaAplicacion(codigo); }

QString idiomaActualVexto() { return g_idiomaActual; }

QString traducirTextoVexto(const QString &texto) { return traducirTextoVexto(texto, g_idiomaActual); }

} // namespace vexto
