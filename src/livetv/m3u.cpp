/*
 * Turns playlist text into channel records and provides the byte-level text tools this needs.
 * parsearM3u walks the lines once, holding the latest #EXTINF line as a view and gathering the
 * headers announced after it; the next line that does not start with "#" closes the entry and,
 * when it is a web address, becomes a channel. Name and attributes are worked out only at that
 * point, so a rejected entry costs little. Many helpers return views into the caller's bytes,
 * which must outlive them, while finished channels hold their own copies.
 */
#include "m3u.h"

#include "json.h"

#include <QChar>

#include <cstdint>
#include <cstring>

namespace vexto::m3u {

namespace {

// Stands in for the display name when an #EXTINF line has no separating comma, or when cleaning
// leaves the name empty.
constexpr std::string_view kCanalEnVivo = "Canal en vivo";

// Length of the UTF-8 white space character starting at s[i], 0 when there is
// none. The set of the regular-expression class \s: ASCII blanks, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
// With conSiguienteLinea, also U+0085 (trimming counts it as white space).
inline int espacioEn(std::string_view s, size_t i, bool conSiguienteLinea)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
    // Bytes left from i on. The checks on it come before each read of s[i + 1] or s[i + 2], so a
    // character cut off at the end of the text counts as no white space.
    const size_t resto = s.size() - i;
    if (c == 0xC2 && resto >= 2) {
        const auto d = static_cast<unsigned char>(s[i + 1]);
        return (d == 0xA0 || (conSiguienteLinea && d == 0x85)) ? 2 : 0;
    }
    if (resto < 3)
        return 0;
    const auto d = static_cast<unsigned char>(s[i + 1]);
    const auto e = static_cast<unsigned char>(s[i + 2]);
    switch (c) {
    case 0xE1: return (d == 0x9A && e == 0x80) ? 3 : 0;                       // U+1680
    case 0xE2:
        if (d == 0x80)
            return (e <= 0x8A || e == 0xA8 || e == 0xA9 || e == 0xAF) ? 3 : 0; // U+2000..200A, 2028, 2029, 202F
        return (d == 0x81 && e == 0x9F) ? 3 : 0;                              // U+205F
    case 0xE3: return (d == 0x80 && e == 0x80) ? 3 : 0;                       // U+3000
    case 0xEF: return (d == 0xBB && e == 0xBF) ? 3 : 0;                       // U+FEFF
    default: return 0;
    }
}

// Length of the white space character that ends s, 0 when there is none.
inline int espacioAlFinal(std::string_view s, bool conSiguienteLinea)
{
    const size_t n = s.size();
    if (n == 0)
        return 0;
    const auto c = static_cast<unsigned char>(s[n - 1]);
    // A byte below 0x80 is a whole character in UTF-8, so there is no need to look further back.
    if (c < 0x80)
        return espacioEn(s, n - 1, conSiguienteLinea);
    // The length must match exactly, so that the character found also ends s. From n - 3, for
    // instance, C2 A0 followed by a stray byte gives 2, which would leave that byte behind it; the
    // comparison with 3 rejects it.
    if (n >= 2 && espacioEn(s, n - 2, conSiguienteLinea) == 2)
        return 2;
    if (n >= 3 && espacioEn(s, n - 3, conSiguienteLinea) == 3)
        return 3;
    return 0;
}

// Returns a narrower view of the same bytes and copies nothing. Text made only of white space
// gives an empty view, on which espacioAlFinal answers 0 and so ends the second loop.
std::string_view recortarCon(std::string_view s, bool conSiguienteLinea)
{
    size_t inicio = 0;
    while (inicio < s.size()) {
        const int k = espacioEn(s, inicio, conSiguienteLinea);
        if (!k)
            break;
        inicio += size_t(k);
    }
    s.remove_prefix(inicio);
    while (const int k = espacioAlFinal(s, conSiguienteLinea))
        s.remove_suffix(size_t(k));
    return s;
}

inline char minusculaAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Compares at position i only. patronMinusculas must already be lower case, since just the bytes
// of s are folded, and i must not exceed s.size(), or the subtraction would wrap round to a huge
// length.
bool empiezaSinMayusculas(std::string_view s, size_t i, std::string_view patronMinusculas)
{
    if (s.size() - i < patronMinusculas.size())
        return false;
    for (size_t k = 0; k < patronMinusculas.size(); ++k)
        if (minusculaAscii(s[i + k]) != patronMinusculas[k])
            return false;
    return true;
}

// Position of the first occurrence of patron (lower-case ASCII) in s,
// ignoring ASCII case; npos when there is none.
size_t buscarSinMayusculas(std::string_view s, std::string_view patron)
{
    // Also keeps patron[0] below from reading an empty view.
    if (patron.empty())
        return 0;
    // Needed before the subtraction that gives ultimo: with a pattern longer than the text, the
    // unsigned result would wrap and the loop would run past the end.
    if (s.size() < patron.size())
        return std::string_view::npos;
    // The first byte is tested in both cases as a cheap filter, and the full comparison runs only
    // where it matches. For a byte that is not a letter both values are equal.
    const char p0 = patron[0];
    const char p0Mayuscula = (p0 >= 'a' && p0 <= 'z') ? char(p0 - 32) : p0;
    const size_t ultimo = s.size() - patron.size();
    for (size_t i = 0; i <= ultimo; ++i) {
        if ((s[i] == p0 || s[i] == p0Mayuscula) && empiezaSinMayusculas(s, i + 1, patron.substr(1)))
            return i;
    }
    return std::string_view::npos;
}

// Appends c as UTF-8, with the length chosen by its range. U+0307, for example, takes two bytes:
// 0xC0 | 12 gives CC and 0x80 | 7 gives 87.
inline void agregarCodigo(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Decodes the character at s[i]; *largo is its length. Malformed bytes are
// returned one by one as they are (largo 1, value >= 0x80 marked invalid).
inline char32_t leerCodigo(std::string_view s, size_t i, int *largo, bool *valido)
{
    const auto c = static_cast<unsigned char>(s[i]);
    *valido = true;
    // The lead byte announces the length. A continuation byte (80..BF) cannot start a character,
    // so it gets 0 and is reported as invalid just below.
    int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c >= 0x80 && c < 0xC0)
        n = 0;
    // F8 and above lead nothing in UTF-8, and a sequence cut short by the end of s must not be
    // read. Reporting a length of 1 lets callers step over the bad byte and carry on with the
    // next.
    if (c >= 0xF8 || n == 0 || s.size() - i < size_t(n)) {
        *largo = 1;
        *valido = false;
        return c;
    }
    // Strips the length bits from the lead byte; each continuation byte then adds six bits. C3 A9
    // gives 3, then (3 << 6) | 0x29 = 0xE9. Overlong forms and surrogates still pass here:
    // utf8Valido is what rejects them.
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((d & 0xC0) != 0x80) {
            *largo = 1;
            *valido = false;
            return c;
        }
        v = (v << 6) | (d & 0x3F);
    }
    *largo = n;
    return v;
}

// Stricter than leerCodigo, which checks only the shape of the sequences.
bool utf8Valido(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        int largo = 0;
        bool valido = true;
        const char32_t c = leerCodigo(s, i, &largo, &valido);
        // Rejects what is well shaped but not allowed: values written with more bytes than they
        // need (C0 AF would be 0x2F in two bytes), values above U+10FFFF, and surrogates.
        if (!valido || (largo == 2 && c < 0x80) || (largo == 3 && c < 0x800) || (largo == 4 && c < 0x10000)
            || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += size_t(largo);
    }
    return true;
}

// The -1 for anything that is no hexadecimal digit lets the caller test both halves of an escape
// before combining them.
inline int valorHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One URL query component: percent escapes decoded, "+" as a space. False
// for a malformed escape, a raw character outside ASCII or bytes that are not
// UTF-8 once decoded.
bool decodificarComponente(std::string_view s, std::string &out)
{
    // The buffer is replaced, not appended to, so callers can reuse one string for many
    // components. After a false result it may hold a partial text and must not be used.
    out.clear();
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        if (c == '%') {
            // Both digits must exist: in "%4" at the end, i + 2 reaches the size and the component
            // is refused.
            if (i + 2 >= s.size())
                return false;
            const int alto = valorHex(s[i + 1]);
            const int bajo = valorHex(s[i + 2]);
            if (alto < 0 || bajo < 0)
                return false;
            out.push_back(char(alto * 16 + bajo));
            // Skips the two digits; the loop's own increment skips the last of the three
            // characters.
            i += 2;
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    // Can only be checked once everything is decoded, because one character may span several
    // escapes: %C3 alone is malformed, but %C3%A9 together is é.
    return utf8Valido(out);
}

// The header pairs written after "|" on an address line: "&"-separated
// key=value query components. A later duplicate key wins and keeps the place
// of the first. False (nothing added) when any piece is malformed.
bool leerParesDeCabecera(std::string_view texto, HeadersTv &destino)
{
    // Pairs are gathered here first and passed to destino after the last piece has been read,
    // which is what leaves destino untouched when a piece turns out malformed.
    std::vector<std::pair<std::string, std::string>> pares;
    std::string clave, valor;
    size_t inicio = 0;
    // The "<=" is harmless at the very end: find gives npos, the piece is empty, and inicio moves
    // to size + 1, which ends the loop.
    while (inicio <= texto.size()) {
        size_t fin = texto.find('&', inicio);
        if (fin == std::string_view::npos)
            fin = texto.size();
        const std::string_view pieza = texto.substr(inicio, fin - inicio);
        inicio = fin + 1;
        // Stray separators ("a=1&&b=2") and pieces without a key are skipped without making the
        // whole list malformed.
        if (pieza.empty() || pieza.front() == '=')
            continue;
        const size_t igual = pieza.find('=');
        // With no "=" in the piece, igual is npos and substr takes all of it as the key; the value
        // is then empty.
        if (!decodificarComponente(pieza.substr(0, igual), clave))
            return false;
        if (igual == std::string_view::npos)
            valor.clear();
        else if (!decodificarComponente(pieza.substr(igual + 1), valor))
            return false;
        bool repetida = false;
        for (auto &par : pares) {
            if (par.first == clave) {
                par.second = valor;
                repetida = true;
                break;
            }
        }
        if (!repetida)
            pares.emplace_back(clave, valor);
    }
    // agregarHeader keeps only user agent and referrer and overwrites what destino already had
    // under those names, so pairs on the address line win over headers from earlier lines.
    for (const auto &[k, v] : pares)
        agregarHeader(destino, k, v);
    return true;
}

// True when the address parses as a URL whose scheme is http or https.
bool esDireccionWeb(std::string_view dir)
{
    // Everything before the first colon is taken as the scheme. Its length is compared first, so
    // the prefix test that follows amounts to a full comparison: "httpx" has five letters but
    // fails against "https".
    const size_t dosPuntos = dir.find(':');
    if (dosPuntos == std::string_view::npos)
        return false;
    const std::string_view esquema = dir.substr(0, dosPuntos);
    if (esquema.size() == 4) {
        if (!empiezaSinMayusculas(esquema, 0, "http"))
            return false;
    } else if (esquema.size() == 5) {
        if (!empiezaSinMayusculas(esquema, 0, "https"))
            return false;
    } else {
        return false;
    }
    // An authority's port must be a number; an IPv6 host must be closed.
    std::string_view resto = dir.substr(dosPuntos + 1);
    // Without "//" there is no authority, hence no host or port to check.
    if (resto.substr(0, 2) != "//")
        return true;
    resto.remove_prefix(2);
    std::string_view autoridad = resto.substr(0, resto.find_first_of("/?#"));
    // User information may itself contain a colon, which would be taken for the start of the port.
    // In "user:pw@host:80" only "host:80" is left to examine.
    if (const size_t arroba = autoridad.rfind('@'); arroba != std::string_view::npos)
        autoridad.remove_prefix(arroba + 1);
    // The colons inside a bracketed IPv6 host are not port separators, so the host is cut away
    // before the port is looked for: "[::1]:8080" leaves ":8080". After the bracket only a port or
    // nothing may follow.
    if (!autoridad.empty() && autoridad.front() == '[') {
        const size_t cierre = autoridad.find(']');
        if (cierre == std::string_view::npos)
            return false;
        autoridad.remove_prefix(cierre + 1);
        if (!autoridad.empty() && autoridad.front() != ':')
            return false;
    }
    // An empty port, as in "host:", passes because the loop has nothing to reject.
    if (const size_t puerto = autoridad.rfind(':'); puerto != std::string_view::npos) {
        for (const char c : autoridad.substr(puerto + 1))
            if (c < '0' || c > '9')
                return false;
    }
    return true;
}

// Removes every match of \s*<patron> where patron is matched at a position
// by `coincide`, which returns the length of the match there (0: none).
template <typename Coincide>
std::string quitarConEspaciosPrevios(std::string_view s, char primero, Coincide coincide)
{
    // Builds the result by appending, and takes white space back off its end when a match turns
    // up, so blanks need no look-ahead. "Canal 5 (720p) HD" first yields "Canal 5 ", loses the
    // blank at the match, and ends as "Canal 5 HD".
    std::string out;
    out.reserve(s.size());
    size_t marca = 0; // white space before this output position belongs to an earlier match
    for (size_t i = 0; i < s.size();) {
        if (s[i] == primero) {
            // A length of 0 means that this opening character starts no match, and it is copied
            // like any other.
            if (const size_t largo = coincide(s, i)) {
                while (out.size() > marca) {
                    const int k = espacioAlFinal(out, false);
                    // Stops at the first character that is not white space, or at one that would
                    // begin before the mark.
                    if (!k || out.size() - size_t(k) < marca)
                        break;
                    out.resize(out.size() - size_t(k));
                }
                marca = out.size();
                i += largo;
                continue;
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

// Returns the length of the tag at i, or 0. The caller has already matched the "(". For "(1080p)"
// at i = 0, j stops at 5 after four digits and the result is 5 + 2 = 7.
size_t etiquetaResolucion(std::string_view s, size_t i)
{
    // "(" three or four digits "p" ")", p in either case.
    size_t j = i + 1;
    int digitos = 0;
    // Counting goes up to five so that a fifth digit is noticed and the tag refused, instead of
    // stopping after four as if the number ended there.
    while (j < s.size() && digitos < 5 && s[j] >= '0' && s[j] <= '9') {
        ++j;
        ++digitos;
    }
    if (digitos < 3 || digitos > 4)
        return 0;
    if (j + 1 >= s.size() || minusculaAscii(s[j]) != 'p' || s[j + 1] != ')')
        return 0;
    return j + 2 - i;
}

// The returned numbers are the byte lengths of the two literals and must change with them. The
// literals have to be lower case for empiezaSinMayusculas.
size_t notaDisponibilidad(std::string_view s, size_t i)
{
    if (empiezaSinMayusculas(s, i, "[not 24/7]"))
        return 10;
    if (empiezaSinMayusculas(s, i, "[geo-blocked]"))
        return 13;
    return 0;
}

// The circled letters some lists put in names: Ⓢ Ⓣ Ⓨ Ⓖ.
inline size_t letraEnCirculo(std::string_view s, size_t i)
{
    // The caller has checked that s[i] is E2, the first byte of all four letters; only the two
    // bytes after it are told apart here.
    if (s.size() - i < 3 || static_cast<unsigned char>(s[i + 1]) < 0x92)
        return 0;
    const auto d = static_cast<unsigned char>(s[i + 1]);
    const auto e = static_cast<unsigned char>(s[i + 2]);
    if ((d == 0x93 && (e == 0x88 || e == 0x89 || e == 0x8E)) || (d == 0x92 && e == 0xBC))
        return 3;
    return 0;
}

// Lower case as the text would be compared: full Unicode lower-casing.
void agregarMinusculas(std::string &out, std::string_view s)
{
    // Appends to out without clearing it. ASCII takes the short way, and malformed bytes are
    // copied unchanged, so the function accepts any input.
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(minusculaAscii(char(c)));
            ++i;
            continue;
        }
        int largo = 1;
        bool valido = true;
        const char32_t v = leerCodigo(s, i, &largo, &valido);
        if (!valido) {
            out.push_back(char(c));
        } else if (v == 0x130) {
            // İ lower-cases to i followed by a combining dot above.
            out.push_back('i');
            agregarCodigo(out, 0x307);
        } else {
            // QChar::toLower maps one code point to exactly one, which is why the character above
            // that becomes two is handled apart.
            agregarCodigo(out, QChar::toLower(v));
        }
        i += size_t(largo);
    }
}

} // namespace

std::string_view recortar(std::string_view texto) { return recortarCon(texto, true); }

std::string colapsarEspacios(std::string_view texto)
{
    std::string out;
    out.reserve(texto.size());
    bool enEspacio = false;
    for (size_t i = 0; i < texto.size();) {
        // U+0085 does not count as white space inside the text (false), but recortar removes it at
        // the ends.
        if (const int k = espacioEn(texto, i, false)) {
            if (!enEspacio)
                out.push_back(' ');
            enEspacio = true;
            i += size_t(k);
            continue;
        }
        enEspacio = false;
        out.push_back(texto[i]);
        ++i;
    }
    const std::string_view r = recortar(out);
    // A run at either end has become one space that is still in out, so "  A \t B " is " A B "
    // here. A new string is built only if trimming removed something.
    if (r.size() != out.size())
        return std::string(r);
    return out;
}

std::string leerAtributo(std::string_view linea, std::string_view nombre)
{
    // The search is for the name followed directly by `="`, so an attribute written with blanks
    // around the equals sign or without quotes is not found.
    std::string patron;
    patron.reserve(nombre.size() + 2);
    for (const char c : nombre)
        patron.push_back(minusculaAscii(c));
    patron += "=\"";
    const size_t inicio = buscarSinMayusculas(linea, patron);
    if (inicio == std::string_view::npos)
        return {};
    const size_t valor = inicio + patron.size();
    const size_t cierre = linea.find('"', valor);
    if (cierre == std::string_view::npos)
        return {}; // no later match can close either: its own quote would have closed this one
    return std::string(recortar(linea.substr(valor, cierre - valor)));
}

// valores needs at least as many elements as nombres, since both are indexed by the same k. The
// names must be lower case here, whereas leerAtributo folds them itself.
void leerAtributos(std::string_view linea, std::span<const std::string_view> nombres, std::span<std::string> valores)
{
    for (std::string &v : valores)
        v.clear();
    // Every match of `nombre="` ends in a quote after an "=": looking only at
    // those quotes, the first whose preceding text is the name is the first
    // match, as leerAtributo finds it.
    std::uint32_t leidos = 0;
    // One bit per name, 111 in binary for three of them. Shifting a 32-bit value by 32 is
    // undefined, hence the separate case; names after the 32nd keep an empty value.
    const std::uint32_t todos = nombres.size() >= 32 ? ~0u : (1u << nombres.size()) - 1;
    size_t i = 0;
    while (leidos != todos && i < linea.size()) {
        const auto *q = static_cast<const char *>(std::memchr(linea.data() + i, '"', linea.size() - i));
        if (!q)
            break;
        const size_t comilla = size_t(q - linea.data());
        i = comilla + 1;
        // The first test keeps comilla - 1 from wrapping when the line begins with a quote.
        if (comilla == 0 || linea[comilla - 1] != '=')
            continue;
        const size_t igual = comilla - 1;
        for (size_t k = 0; k < nombres.size() && k < 32; ++k) {
            // Skips names already found, and those too long to fit before the "=", for which the
            // subtraction would wrap. In `tvg-id="a"` the "=" is at 6 and the name has 6 letters,
            // so the comparison starts at 0.
            if ((leidos & (1u << k)) || igual < nombres[k].size()
                || !empiezaSinMayusculas(linea, igual - nombres[k].size(), nombres[k]))
                continue;
            // Marked before the closing quote is looked for: the first match decides even if it is
            // unclosed, and the value then stays empty as in leerAtributo.
            leidos |= 1u << k;
            const size_t cierre = linea.find('"', comilla + 1);
            if (cierre != std::string_view::npos)
                valores[k].assign(recortar(linea.substr(comilla + 1, cierre - comilla - 1)));
        }
    }
}

// Commas inside attribute values must not start the name: in `#EXTINF:-1 group-title="A,B",C` the
// comma at 25 is passed over and 28 is returned. An unclosed quote makes the rest of the line
// count as quoted.
int indiceSeparadorNombre(std::string_view linea)
{
    bool entreComillas = false;
    for (size_t i = 0; i < linea.size(); ++i) {
        if (linea[i] == '"')
            entreComillas = !entreComillas;
        else if (linea[i] == ',' && !entreComillas)
            return int(i);
    }
    return -1;
}

void agregarHeader(HeadersTv &headers, std::string_view clave, std::string_view valor)
{
    std::string k;
    // Lower-casing first makes the searches below ignore case. They look for a fragment, so longer
    // keys such as "http-user-agent" are recognised too.
    agregarMinusculas(k, recortar(clave));
    const char *nombre = nullptr;
    if (k.find("user-agent") != std::string::npos)
        nombre = "User-Agent";
    else if (k.find("referrer") != std::string::npos || k.find("referer") != std::string::npos)
        nombre = "Referer";
    else
        return;
    const std::string_view v = recortar(valor);
    // At most one entry per name is kept when the list is filled through here; a second value
    // replaces the first in place.
    for (auto &[n, actual] : headers) {
        if (n == nombre) {
            actual.assign(v);
            return;
        }
    }
    headers.emplace_back(nombre, std::string(v));
}

// Each pass runs only if its opening byte occurs. "Canal 5 (720p) [Not 24/7]" becomes "Canal 5
// [Not 24/7]", then "Canal 5". A name made up of tags alone comes out empty, which parsearM3u
// replaces with the default.
std::string limpiarNombreCanal(std::string_view nombre)
{
    std::string texto;
    // E2 also starts many other characters, such as dashes and typographic quotes; letraEnCirculo
    // decides which ones go.
    const bool conLetras = nombre.find('\xE2') != std::string_view::npos;
    if (conLetras) {
        texto.reserve(nombre.size());
        for (size_t i = 0; i < nombre.size();) {
            if (nombre[i] == '\xE2') {
                if (const size_t k = letraEnCirculo(nombre, i)) {
                    i += k;
                    continue;
                }
            }
            texto.push_back(nombre[i]);
            ++i;
        }
    } else {
        texto.assign(nombre);
    }
    if (texto.find('(') != std::string::npos)
        texto = quitarConEspaciosPrevios(texto, '(', etiquetaResolucion);
    if (texto.find('[') != std::string::npos)
        texto = quitarConEspaciosPrevios(texto, '[', notaDisponibilidad);
    return colapsarEspacios(texto);
}

std::string normalizarTexto(std::string_view texto)
{
    std::string minusculas;
    minusculas.reserve(texto.size());
    // Must come before the folding, whose table lists only lower-case letters: É (C3 89) first
    // becomes é (C3 A9) and then "e". "CAÑÓN" ends as "canon".
    agregarMinusculas(minusculas, texto);
    // á é í ó ú ü ñ are all two bytes starting with C3.
    if (minusculas.find('\xC3') == std::string::npos)
        return minusculas;
    std::string out;
    out.reserve(minusculas.size());
    for (size_t i = 0; i < minusculas.size(); ++i) {
        if (minusculas[i] == '\xC3' && i + 1 < minusculas.size()) {
            char plano = 0;
            switch (static_cast<unsigned char>(minusculas[i + 1])) {
            case 0xA1: plano = 'a'; break; // á
            case 0xA9: plano = 'e'; break; // é
            case 0xAD: plano = 'i'; break; // í
            case 0xB3: plano = 'o'; break; // ó
            case 0xBA: plano = 'u'; break; // ú
            case 0xBC: plano = 'u'; break; // ü
            case 0xB1: plano = 'n'; break; // ñ
            default: break;
            }
            // Other letters that start with C3, such as ç, are not in the table and are copied
            // with both bytes.
            if (plano) {
                out.push_back(plano);
                ++i;
                continue;
            }
        }
        out.push_back(minusculas[i]);
    }
    return out;
}

std::vector<CanalTv> parsearM3u(std::string_view texto, const std::function<bool()> &parar)
{
    std::vector<CanalTv> canales;
    // A view into texto, meaningful only while hayExtinf is true.
    std::string_view extinf;
    bool hayExtinf = false;
    HeadersTv headersPendientes;

    const char *p = texto.data();
    const char *const fin = p + texto.size();
    size_t lineas = 0;
    while (p < fin) {
        // Lines are counted only when parar is set, and it is asked at every 4096th line, so its
        // cost hardly weighs on the reading.
        if (parar && ++lineas % 4096 == 0 && parar())
            break;
        // The line ends at LF, CRLF or a lone CR.
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(fin - p)));
        const char *finLinea = lf ? lf : fin;
        if (const auto *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(finLinea - p))))
            finLinea = cr;
        std::string_view linea(p, size_t(finLinea - p));
        p = finLinea + 1;
        // Takes CR and LF together as one line end.
        if (finLinea < fin && *finLinea == '\r' && p < fin && *p == '\n')
            ++p;

        // Also drops a byte-order mark at the start of the text, which would otherwise hide the
        // "#" of the first line.
        linea = recortar(linea);
        if (linea.empty())
            continue;

        if (linea.front() == '#') {
            // A new #EXTINF replaces one still waiting for its address, and drops the headers
            // gathered so far, so options count only when they follow their own #EXTINF line.
            if (linea.starts_with("#EXTINF:")) {
                extinf = linea;
                hayExtinf = true;
                headersPendientes.clear();
            } else if (linea.starts_with("#EXTVLCOPT:")) {
                // 11 is the length of "#EXTVLCOPT:", as 9 is that of "#EXTHTTP:" further down.
                const std::string_view opcion = linea.substr(11);
                const size_t igual = opcion.find('=');
                if (igual != std::string_view::npos && igual > 0)
                    agregarHeader(headersPendientes, opcion.substr(0, igual), opcion.substr(igual + 1));
            } else if (linea.starts_with("#EXTHTTP:")) {
                const std::string_view cuerpo = linea.substr(9);
                // fromRawData does not copy the bytes; they belong to texto, which outlives this
                // call.
                const Json objeto =
                    json::decodeOrNull(QByteArray::fromRawData(cuerpo.data(), qsizetype(cuerpo.size())));
                if (objeto.is_object()) {
                    for (auto it = objeto.begin(); it != objeto.end(); ++it)
                        agregarHeader(headersPendientes, it.key(), json::textOf(it.value()).toStdString());
                }
            }
            // Lines starting with "#" leave the entry open, so unknown directives may stand
            // between #EXTINF and the address.
            continue;
        }

        if (!hayExtinf)
            continue;
        // Starts from the announced headers, so that pairs after "|" can override them. If those
        // pairs are malformed, the announced ones still apply.
        HeadersTv headers = headersPendientes;
        std::string_view direccion = linea;
        if (const size_t barra = linea.find('|'); barra != std::string_view::npos && barra > 0) {
            direccion = linea.substr(0, barra);
            leerParesDeCabecera(linea.substr(barra + 1), headers);
        }
        direccion = recortar(direccion);
        if (esDireccionWeb(direccion)) {
            CanalTv canal;
            const int separador = indiceSeparadorNombre(extinf);
            const std::string_view nombre =
                separador >= 0 ? recortar(extinf.substr(size_t(separador) + 1)) : kCanalEnVivo;
            canal.nombre = limpiarNombreCanal(nombre);
            if (canal.nombre.empty())
                canal.nombre.assign(kCanalEnVivo);
            // The order fixes the meaning of valores[0], [1] and [2] below.
            static constexpr std::string_view kAtributos[] = {"tvg-id", "tvg-logo", "group-title"};
            std::string valores[3];
            leerAtributos(extinf, kAtributos, valores);
            canal.tvgId = std::move(valores[0]);
            canal.logo = std::move(valores[1]);
            // Already trimmed; most need no collapsing either.
            if (valores[2].find_first_of("\t\n\v\f\r\xC2\xE1\xE2\xE3\xEF") == std::string::npos
                && valores[2].find("  ") == std::string::npos)
                canal.grupo = std::move(valores[2]);
            else
                canal.grupo = colapsarEspacios(valores[2]);
            canal.fuentes.push_back(FuenteTv{std::string(direccion), std::move(headers)});
            canales.push_back(std::move(canal));
        }
        // Runs for rejected addresses too: an #EXTINF serves one address line, and further ones
        // are skipped until the next #EXTINF.
        hayExtinf = false;
        headersPendientes.clear();
    }
    return canales;
}

} // namespace vexto::m3u
