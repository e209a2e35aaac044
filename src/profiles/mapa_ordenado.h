#pragma once

#include <QHash>
#include <QList>

#include <utility>

namespace vexto {

// A map that remembers insertion order; replacing the value of a key keeps
// the key's place. Stored maps are written in this order.
template <typename K, typename V>
class MapaOrdenado
{
public:
    bool contains(const K &clave) const { return m_valores.contains(clave); }
    const V *find(const K &clave) const
    {
        const auto it = m_valores.constFind(clave);
        return it == m_valores.cend() ? nullptr : &*it;
    }
    // The value of a key that is present.
    const V &at(const K &clave) const { return *m_valores.constFind(clave); }

    void insert(const K &clave, V valor)
    {
        const auto it = m_valores.find(clave);
        if (it != m_valores.end()) {
            *it = std::move(valor);
            return;
        }
        m_orden.append(clave);
        m_valores.insert(clave, std::move(valor));
    }
    bool remove(const K &clave)
    {
        if (!m_valores.remove(clave))
            return false;
        m_orden.removeOne(clave);
        return true;
    }
    void clear()
    {
        m_orden.clear();
        m_valores.clear();
    }

    // Keys in insertion order.
    const QList<K> &keys() const { return m_orden; }
    qsizetype size() const { return m_orden.size(); }
    bool isEmpty() const { return m_orden.isEmpty(); }

    bool operator==(const MapaOrdenado &o) const { return m_orden == o.m_orden && m_valores == o.m_valores; }

private:
    QList<K> m_orden;
    QHash<K, V> m_valores;
};

} // namespace vexto
