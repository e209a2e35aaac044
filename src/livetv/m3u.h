#pragma once

// Reading M3U playlists into channel records. Works on UTF-8 bytes in one
// pass over the lines, without regular expressions: a playlist of 100 000
// entries is read in a fraction of a second on one core.

#include "canal_tv.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexto::m3u {

// The channels of one playlist, one per playable entry, in the order of the
// text. Never fails: what cannot be read is skipped. `parar`, when set, is
// asked now and then; once it answers true the reading stops and what was
// read so far is returned.
std::vector<CanalTv> parsearM3u(std::string_view texto, const std::function<bool()> &parar = {});

// Value of the quoted attribute `nombre="..."` of an #EXTINF line (the name
// compared ignoring case, first match anywhere), trimmed; "" when absent.
std::string leerAtributo(std::string_view linea, std::string_view nombre);

// The values of several attributes (names in lower case), each exactly as
// leerAtributo reads it, in one pass over the line: an #EXTINF line is read
// once however many attributes are wanted.
void leerAtributos(std::string_view linea, std::span<const std::string_view> nombres, std::span<std::string> valores);

// Byte index of the comma that starts the display name (the first comma
// outside double quotes), -1 when there is none.
int indiceSeparadorNombre(std::string_view linea);

// Stores a recognised header (user agent or referrer) under its canonical
// name, replacing an earlier value; other keys are ignored.
void agregarHeader(HeadersTv &headers, std::string_view clave, std::string_view valor);

// Display name without circled letters, resolution tags and availability
// notes, white space collapsed.
std::string limpiarNombreCanal(std::string_view nombre);

// Lower-cased text with the Spanish accents folded (á é í ó ú ü ñ), for
// comparing names.
std::string normalizarTexto(std::string_view texto);

// Text without leading and trailing white space (Unicode white space and the
// byte-order mark).
std::string_view recortar(std::string_view texto);

// Runs of white space replaced by one space, trimmed.
std::string colapsarEspacios(std::string_view texto);

} // namespace vexto::m3u
