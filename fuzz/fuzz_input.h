#pragma once

// Small helpers shared by the fuzz targets: the raw input as the types the
// decoders take, and cutting one input into several parts.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexto::fuzz {

inline std::string_view comoTexto(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

inline QByteArray comoBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString comoQString(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at every NUL byte, at most maximo parts (the last one keeps
// the rest): lets one input carry several texts.
inline std::vector<std::string_view> partes(std::string_view todo, size_t maximo)
{
    std::vector<std::string_view> out;
    while (out.size() + 1 < maximo) {
        const size_t corte = todo.find('\0');
        if (corte == std::string_view::npos)
            break;
        out.push_back(todo.substr(0, corte));
        todo.remove_prefix(corte + 1);
    }
    out.push_back(todo);
    return out;
}

} // namespace vexto::fuzz
