#pragma once

#include "json.h"

#include <QVariant>

namespace vexto {

// JSON values to and from what QML hands over (maps, lists, numbers, texts).
QVariant jsonAVariant(const Json &valor);
Json variantAJson(const QVariant &valor);

} // namespace vexto
