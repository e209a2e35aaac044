/*
 * Converts between the JSON type and QVariant, so that records can travel to QML and back. Both
 * directions walk lists and maps recursively and build a new value. The trip back is wider than
 * the trip out: it also accepts script values, hashes, string lists and other convertible types,
 * and turns what it cannot map into text.
 */
#include "variante.h"

#include <QJSValue>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace vexto {

QVariant jsonAVariant(const Json &valor)
{
    // Signed and unsigned integers keep separate 64-bit types; passing them through double would
    // round ids above 2^53.
    switch (valor.type()) {
    case Json::value_t::string:
        return json::fromStd(valor.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QVariant::fromValue(qint64(valor.get<std::int64_t>()));
    case Json::value_t::number_unsigned:
        return QVariant::fromValue(quint64(valor.get<std::uint64_t>()));
    case Json::value_t::number_float:
        return valor.get<double>();
    case Json::value_t::boolean:
        return valor.get<bool>();
    case Json::value_t::array: {
        QVariantList lista;
        lista.reserve(qsizetype(valor.size()));
        for (const Json &e : valor)
            lista.append(jsonAVariant(e));
        return lista;
    }
    case Json::value_t::object: {
        QVariantMap mapa;
        for (auto it = valor.begin(); it != valor.end(); ++it)
            mapa.insert(json::fromStd(it.key()), jsonAVariant(it.value()));
        return mapa;
    }
    // Null ends here and becomes an invalid QVariant. Inside an object its key survives, and
    // variantAJson turns it into null again.
    default:
        return {};
    }
}

Json variantAJson(const QVariant &entrada)
{
    QVariant valor = entrada;
    // A script value has its own meta type, which no case below matches, so it is unwrapped before
    // the switch.
    if (valor.metaType() == QMetaType::fromType<QJSValue>())
        valor = valor.value<QJSValue>().toVariant();
    switch (valor.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return valor.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return std::int64_t(valor.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return std::uint64_t(valor.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        // JSON has no form for NaN or infinity, so both become null.
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json lista = Json::array();
        for (const QVariant &e : valor.toList())
            lista.push_back(variantAJson(e));
        return lista;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        Json objeto = Json::object();
        // toMap() serves both cases, so a hash is walked in key order too.
        const QVariantMap mapa = valor.toMap();
        for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
            objeto[json::toStd(it.key())] = variantAJson(it.value());
        return objeto;
    }
    default:
        // Types that convert to a map but not to text are read as maps; the second call meets a
        // real QVariantMap, so this recurses only once before reaching that case. Everything else,
        // QString included, becomes its text, which is empty when no conversion exists.
        if (valor.canConvert<QVariantMap>() && !valor.canConvert<QString>())
            return variantAJson(valor.toMap());
        return json::toStd(valor.toString());
    }
}

} // namespace vexto
