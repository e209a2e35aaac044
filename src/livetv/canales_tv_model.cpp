#include "canales_tv_model.h"

namespace vexto {

int CanalesTvModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_posiciones.size());
}

const CanalTv *CanalesTvModel::canal(int fila) const
{
    if (fila < 0 || size_t(fila) >= m_posiciones.size())
        return nullptr;
    return &m_lista.canal(m_posiciones[size_t(fila)]);
}

QVariant CanalesTvModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CanalTv *c = canal(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NombreRol: return QString::fromStdString(c->nombre);
    case LogoRol: return QString::fromStdString(c->logo);
    case SenalesRol: return int(c->fuentes.size());
    default: return {};
    }
}

QHash<int, QByteArray> CanalesTvModel::roleNames() const
{
    return {{NombreRol, "nombre"}, {LogoRol, "logo"}, {SenalesRol, "senales"}};
}

void CanalesTvModel::reiniciar(ListaCanalesTv lista, std::vector<std::uint32_t> posiciones)
{
    beginResetModel();
    m_lista = std::move(lista);
    m_posiciones = std::move(posiciones);
    endResetModel();
}

void CanalesTvModel::filtrar(std::vector<std::uint32_t> posiciones)
{
    if (posiciones == m_posiciones)
        return;
    beginResetModel();
    m_posiciones = std::move(posiciones);
    endResetModel();
}

} // namespace vexto
