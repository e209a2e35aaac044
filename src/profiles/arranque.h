#pragma once

namespace vexto {

// Hands the active profile's loaders to the secondary initialisation: the
// profile first, then progress, My List and both preferences together.
void instalarCargadoresPerfil();

} // namespace vexto
