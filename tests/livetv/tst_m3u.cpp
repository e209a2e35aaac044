// Playlist reading and channel merging, as tables: a playlist text (or
// several) in, the channels out as compact JSON.
#include "canales_tv.h"
#include "json.h"
#include "m3u.h"
#include "source_service.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

using namespace vexto;

namespace {

// Builds the same shape that canal() builds for the expected side, so results can be compared as
// whole JSON values. The order of channels and of their addresses is kept, and both count in the
// comparison.
Json aJson(const std::vector<CanalTv> &canales)
{
    Json out = Json::array();
    for (const CanalTv &c : canales) {
        Json fuentes = Json::array();
        for (const FuenteTv &f : c.fuentes) {
            Json h = Json::object();
            for (const auto &[k, v] : f.headers)
                h[k] = v;
            fuentes.push_back(Json{{"url", f.url}, {"headers", h}});
        }
        Json canal{{"tvgId", c.tvgId}, {"nombre", c.nombre}, {"logo", c.logo}, {"fuentes", fuentes}};
        // The key is left out when there is no group, as canal() does. A row that names no group
        // therefore fails if its channel comes out with one.
        if (!c.grupo.empty())
            canal["grupo"] = c.grupo;
        out.push_back(std::move(canal));
    }
    return out;
}

std::string utf8(const QString &s) { return s.toStdString(); }

// One address in the tables: url and headers.
struct F
{
    std::string url;
    // Starts as an empty object, not null, so that a row giving only a url equals what aJson()
    // writes for a source without headers.
    Json headers = Json::object();
};

// A channel in the short form the tables use.
Json canal(const char *nombre, const char *id, const char *logo, std::vector<F> fuentes, const char *grupo = "")
{
    Json fs = Json::array();
    for (const F &f : fuentes)
        fs.push_back(Json{{"url", f.url}, {"headers", f.headers}});
    Json c{{"tvgId", id}, {"nombre", nombre}, {"logo", logo}, {"fuentes", fs}};
    // Looks at the first character, so grupo must point to a string; the default "" means no
    // group.
    if (*grupo)
        c["grupo"] = grupo;
    return c;
}

// A file that cannot be opened gives an empty array, just like an empty file. Callers have to
// notice that through their own checks.
QByteArray leerFixture(const QString &nombre)
{
    QFile f(QStringLiteral(VEXTO_FIXTURES_DIR "/m3u/") + nombre);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The merge rules of canales_tv.cpp done the plain way: every channel under a
// name key is looked at again for each entry. `conGrupo` gets the channels in
// the order they took their group.
std::vector<CanalTv> fusionarALaLetra(const std::vector<std::vector<CanalTv>> &listas,
                                      std::vector<size_t> *conGrupo = nullptr)
{
    // Channels are only ever appended here, so the indices kept in the three maps stay valid when
    // the vector grows.
    std::vector<CanalTv> out;
    // Each address belongs to the first channel that took it, across all the lists.
    std::map<std::string, size_t> porDireccion;
    std::map<std::string, size_t> porId;
    // Several channels can share a name key, and one channel can be listed under several name
    // keys.
    std::map<std::string, std::vector<size_t>> porNombre;
    for (const auto &lista : listas) {
        for (const CanalTv &c : lista) {
            const std::string id = canales::claveId(c.tvgId);
            const std::string nombre = canales::claveNombre(c.nombre);
            std::optional<size_t> e;
            // The address is tried first and beats both id and name. When an entry has several
            // addresses, the first one already known decides.
            for (const FuenteTv &f : c.fuentes) {
                if (const auto it = porDireccion.find(f.url); it != porDireccion.end()) {
                    e = it->second;
                    break;
                }
            }
            // The id counts only when no address matched. Its key can be empty, and then it
            // identifies nothing.
            if (!e && !id.empty() && porId.count(id))
                e = porId[id];
            if (!e && !nombre.empty() && porNombre.count(nombre)) {
                std::vector<size_t> candidatos;
                // A name may join an entry to a channel only if at least one side lacks an id. Two
                // "Dos" with ids x and y therefore stay apart.
                for (const size_t n : porNombre[nombre])
                    if (id.empty() || out[n].tvgId.empty())
                        candidatos.push_back(n);
                // Two or more candidates are ambiguous, and the entry then starts a channel of its
                // own. With "Dos" under x and "Dos" under y, a "Dos" without an id becomes a third
                // channel.
                if (candidatos.size() == 1)
                    e = candidatos.front();
            }
            // Files channel i under the name of the current entry, which may differ from the
            // channel's own name after a match by address or id. Listing a channel twice would
            // make it count as two candidates and block later merges by name.
            const auto anotar = [&](size_t i) {
                if (nombre.empty())
                    return;
                auto &bajoNombre = porNombre[nombre];
                if (std::find(bajoNombre.begin(), bajoNombre.end(), i) == bajoNombre.end())
                    bajoNombre.push_back(i);
            };
            if (!e) {
                CanalTv nuevo{c.tvgId, c.nombre, c.logo, c.grupo, {}};
                // out.size() is the index the new channel is about to get. emplace fails for an
                // address repeated within the entry, so each address is stored once.
                for (const FuenteTv &f : c.fuentes)
                    if (porDireccion.emplace(f.url, out.size()).second)
                        nuevo.fuentes.push_back(f);
                // With no source taken, nothing was written to porDireccion either, so skipping
                // the entry leaves no index pointing at a channel that was never added.
                if (nuevo.fuentes.empty())
                    continue;
                // Must come before the push_back, while out.size() is still the index of the new
                // channel.
                if (conGrupo && !c.grupo.empty())
                    conGrupo->push_back(out.size());
                out.push_back(std::move(nuevo));
                if (!id.empty())
                    porId[id] = out.size() - 1;
                anotar(out.size() - 1);
                continue;
            }
            // The reference holds because nothing is appended to out on this path.
            CanalTv &existente = out[*e];
            if (existente.tvgId.empty())
                existente.tvgId = c.tvgId;
            // Overwrites on purpose: the id key follows the channel that last received it. If an
            // entry with id a matches channel 1 by address, later entries with id a go to channel
            // 1, even though channel 0 had that id first.
            if (!id.empty())
                porId[id] = *e;
            anotar(*e);
            if (existente.logo.empty())
                existente.logo = c.logo;
            // The first group that is not empty stays. A channel that began without one takes its
            // place in conGrupo now, when it gets the group, and not when it was created.
            if (existente.grupo.empty() && !c.grupo.empty()) {
                existente.grupo = c.grupo;
                if (conGrupo)
                    conGrupo->push_back(*e);
            }
            // An address already owned by some channel is skipped together with its headers, so
            // the headers seen first remain.
            for (const FuenteTv &f : c.fuentes)
                if (porDireccion.emplace(f.url, *e).second)
                    existente.fuentes.push_back(f);
        }
    }
    return out;
}

// Playlists drawn from a few names, ids and addresses, so that entries keep
// meeting under every key.
QStringList listasAlAzar(QRandomGenerator &azar)
{
    // Several of these differ only in case, accents or a resolution tag, so they meet under one
    // name key. The empty one ends up with the default channel name.
    const char *const nombres[] = {"Dos", "DOS", "dos (720p)", "Uno", "", "Canal en vivo", "Ñandú", "nandu"};
    const char *const ids[] = {"", "", "x", "X@SD", "x@HD", "y", "@z", " ", "Ñ.mx"};
    const char *const logos[] = {"", "", "L1", "L2"};
    const char *const grupos[] = {"", "", "", "Noticias", "NOTICIAS", "  Cine   de  autor ", "Música", "musica"};
    QStringList listas;
    // Gives one to three playlists, each with 0 to 39 entries.
    const int cuantas = 1 + int(azar.bounded(3));
    for (int l = 0; l < cuantas; ++l) {
        QString texto = QStringLiteral("#EXTM3U\n");
        const int entradas = int(azar.bounded(40));
        for (int i = 0; i < entradas; ++i) {
            // The call with four strings fills %1 to %4 at once, and the second arg() fills the
            // remaining %5. With only 24 possible addresses for up to 117 entries, repeated
            // addresses are common.
            texto += QStringLiteral("#EXTINF:-1 tvg-id=\"%1\" tvg-logo=\"%2\" group-title=\"%3\",%4\nhttp://a/%5\n")
                         .arg(QString::fromUtf8(ids[azar.bounded(int(std::size(ids)))]),
                              QString::fromUtf8(logos[azar.bounded(int(std::size(logos)))]),
                              QString::fromUtf8(grupos[azar.bounded(int(std::size(grupos)))]),
                              QString::fromUtf8(nombres[azar.bounded(int(std::size(nombres)))]))
                         .arg(azar.bounded(24));
        }
        listas << texto;
    }
    return listas;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class TstM3u : public QObject
{
    Q_OBJECT

private slots:
    void parsea_data();
    void parsea();
    void limpiaNombre_data();
    void limpiaNombre();
    void normaliza_data();
    void normaliza();
    void leeAtributo_data();
    void leeAtributo();
    void leeVariosAtributosComoUnoAUno();
    void fusiona_data();
    void fusiona();
    void fusionaComoLasReglas();
    void muchosConUnNombre();
    void construirSePara();
    void gruposDelCatalogo();
    void filtra();
    void mezclaUniforme();
    void fixturesReales();
    void cacheSeVaciaConLasFuentes();
};

void TstM3u::parsea_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");

    // The expected JSON travels through the table as text, because the column is a QString;
    // parsea() parses it again.
    const auto fila = [](const char *nombre, const QString &texto, const Json &esperado) {
        QTest::newRow(nombre) << texto << QString::fromStdString(esperado.dump());
    };
    const Json sinHeaders = Json::object();

    // Spaces around an attribute value are trimmed.
    fila("basico", "#EXTM3U\n#EXTINF:-1 tvg-id=\" abc.us \" tvg-logo=\"http://l/x.png\",ABC\nhttp://a/1.m3u8\n",
         Json::array({canal("ABC", "abc.us", "http://l/x.png", {{"http://a/1.m3u8"}})}));
    // A lone carriage return ends a line just as CRLF and LF do.
    fila("crlf_y_cr_solo", "#EXTM3U\r\n#EXTINF:-1,Uno\r\nhttp://a/1\r#EXTINF:-1,Dos\rhttps://a/2\r\n",
         Json::array({canal("Uno", "", "", {{"http://a/1"}}), canal("Dos", "", "", {{"https://a/2"}})}));
    // Blank lines between an entry and its address do not drop the entry, and trimming the address
    // also removes a non-breaking space.
    fila("lineas_en_blanco_y_espacios", QString::fromUtf8("#EXTINF:-1,Uno\n   \n\t http://a/1\xC2\xA0\t\n"),
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    fila("bom_antes_de_extinf", QString::fromUtf8("\xEF\xBB\xBF#EXTINF:-1,Uno\nhttp://a/1\n"),
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    // The directive itself is matched in upper case only, unlike attribute names, so here the
    // address has no entry to belong to.
    fila("extinf_solo_mayusculas", "#extinf:-1,Uno\nhttp://a/1\n", Json::array());
    // A comma inside quotes does not start the name. The name begins after the first comma outside
    // them and may contain more commas.
    fila("coma_entre_comillas",
         "#EXTINF:-1 tvg-name=\"A, B\" group-title=\"x,y\",Nombre, con coma\nhttp://a/1\n",
         Json::array({canal("Nombre, con coma", "", "", {{"http://a/1"}}, "x,y")}));
    // Runs of white space in a group shrink to one space, and a blank group counts as none.
    fila("grupo_con_espacios_y_vacio",
         "#EXTINF:-1 GROUP-TITLE=\" Cine \t de  autor \",Uno\nhttp://a/1\n#EXTINF:-1 group-title=\"  \",Dos\nhttp://a/2\n",
         Json::array({canal("Uno", "", "", {{"http://a/1"}}, "Cine de autor"), canal("Dos", "", "", {{"http://a/2"}})}));
    fila("sin_coma", "#EXTINF:-1 tvg-id=\"x\"\nhttp://a/1\n",
         Json::array({canal("Canal en vivo", "x", "", {{"http://a/1"}})}));
    fila("nada_tras_la_coma", "#EXTINF:-1,   \nhttp://a/1\n",
         Json::array({canal("Canal en vivo", "", "", {{"http://a/1"}})}));
    // The default name is applied after cleaning: "(720p)" is not empty in the playlist, but
    // nothing is left of it once the tag is removed.
    fila("nombre_que_se_limpia_del_todo", "#EXTINF:-1,(720p)\nhttp://a/1\n",
         Json::array({canal("Canal en vivo", "", "", {{"http://a/1"}})}));
    fila("barra_con_headers", "#EXTINF:-1,Uno\nhttp://a/1|User-Agent=Agent%201&Referer=x\n",
         Json::array({canal("Uno", "", "", {{"http://a/1", {{"User-Agent", "Agent 1"}, {"Referer", "x"}}}})}));
    // Header names match without regard to case and come out in one spelling, the last value wins,
    // and "+" decodes to a space. The pieces "", "=z" and "sin" have no key or no "=", and are
    // skipped.
    fila("barra_mas_es_espacio_y_repetida_gana",
         "#EXTINF:-1,Uno\nhttp://a/1 |referer=a&user-agent=A+B&&=z&sin&referer=b\n",
         Json::array({canal("Uno", "", "", {{"http://a/1", {{"Referer", "b"}, {"User-Agent", "A B"}}}})}));
    // One bad escape drops every header after the bar, even the valid User-Agent before it, while
    // the address is kept.
    fila("barra_con_escape_roto_pierde_todos",
         "#EXTINF:-1,Uno\nhttp://a/1|User-Agent=ok&Referer=%zz\n",
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    fila("barra_con_utf8_crudo_pierde_todos",
         QString::fromUtf8("#EXTINF:-1,Uno\nhttp://a/1|User-Agent=\xC3\xB1\n"),
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    // A bar in the first position is not a separator, so the whole line is taken as the address,
    // and it is not an http one.
    fila("barra_al_principio_no_separa", "#EXTINF:-1,Uno\n|http://a/1\n", Json::array());
    // Only the user agent and the referer are kept. Other options, and lines without a key or
    // without "=", are ignored.
    fila("extvlcopt",
         "#EXTINF:-1,Uno\n#EXTVLCOPT:http-user-agent=VLC/3\n#EXTVLCOPT:http-referrer= https://r/ \n"
         "#EXTVLCOPT:http-origin=x\n#EXTVLCOPT:=sin-clave\n#EXTVLCOPT:sin-igual\nhttp://a/1\n",
         Json::array({canal("Uno", "", "", {{"http://a/1", {{"User-Agent", "VLC/3"}, {"Referer", "https://r/"}}}})}));
    // Cookie is not among the accepted headers. The two unreadable lines that follow leave the
    // headers already collected untouched.
    fila("exthttp",
         "#EXTINF:-1,Uno\n#EXTHTTP:{\"User-Agent\":\"UA\",\"Cookie\":\"c\",\"referer\":\"R\"}\n"
         "#EXTHTTP:no es json\n#EXTHTTP:[1]\nhttp://a/1\n",
         Json::array({canal("Uno", "", "", {{"http://a/1", {{"User-Agent", "UA"}, {"Referer", "R"}}}})}));
    // A header object nested past the JSON limit is ignored like any other
    // unreadable one, instead of being walked until the stack runs out.
    fila("exthttp_anidado_sin_fin",
         "#EXTINF:-1,Uno\n#EXTHTTP:{\"User-Agent\":" + QString(100000, u'[') + QString(100000, u']') +
             "}\n#EXTHTTP:{\"Referer\":\"R\"}\nhttp://a/1\n",
         Json::array({canal("Uno", "", "", {{"http://a/1", {{"Referer", "R"}}}})}));
    // A header after the bar replaces the same one from an option line. "Dos" shows that options
    // do not carry over to the next entry.
    fila("barra_sobrescribe_opcion",
         "#EXTINF:-1,Uno\n#EXTVLCOPT:http-user-agent=VLC\nhttp://a/1|User-Agent=Pipe\n#EXTINF:-1,Dos\nhttp://a/2\n",
         Json::array({canal("Uno", "", "", {{"http://a/1", {{"User-Agent", "Pipe"}}}}),
                      canal("Dos", "", "", {{"http://a/2"}})}));
    // An #EXTINF line begins with no options, so those written above it are lost.
    fila("opciones_antes_del_extinf_se_pierden",
         "#EXTVLCOPT:http-user-agent=VLC\n#EXTINF:-1,Uno\nhttp://a/1\n",
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    fila("rtmp_y_udp_descartados_sin_reusar_extinf",
         "#EXTINF:-1,Uno\nrtmp://a/1\nhttp://a/2\n#EXTINF:-1,Dos\nudp://@239.0.0.1:1234\n#EXTINF:-1,Tres\nHTTPS://a/3\n",
         Json::array({canal("Tres", "", "", {{"HTTPS://a/3"}})}));
    fila("puerto_no_numerico", "#EXTINF:-1,Uno\nhttp://a:x/1\n#EXTINF:-1,Dos\nhttp://a:8080/2\n",
         Json::array({canal("Dos", "", "", {{"http://a:8080/2"}})}));
    // Each entry takes one address. Those before the first entry, or after an entry already used,
    // are dropped.
    fila("direccion_sin_extinf", "#EXTM3U\nhttp://a/0\n#EXTINF:-1,Uno\nhttp://a/1\nhttp://a/2\n",
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    // #EXTGRP sets no group, and lines like these between an entry and its address do not break
    // the pair.
    fila("otras_directivas", "#EXTINF:-1,Uno\n#EXTGRP:Noticias\n# comentario\nhttp://a/1\n",
         Json::array({canal("Uno", "", "", {{"http://a/1"}})}));
    fila("vacio", "", Json::array());
}

void TstM3u::parsea()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    const Json obtenido = aJson(m3u::parsearM3u(utf8(texto)));
    // Compares parsed values instead of text, so formatting cannot matter; the text is used only
    // for the failure message.
    if (obtenido != Json::parse(esperado.toStdString()))
        QFAIL(qPrintable(QString::fromStdString(obtenido.dump()) + "\n   !=\n" + esperado));
}

void TstM3u::limpiaNombre_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("letras_resolucion_geo") << QString::fromUtf8("\xE2\x92\xBC News 24 (720p) [Geo-blocked]") << "News 24";
    QTest::newRow("no_24_7_y_espacios") << "Sports  HD [not 24/7]" << "Sports HD";
    QTest::newRow("cuatro_digitos_P") << "Cine (1080P)(2160p)" << "Cine";
    // A resolution tag has three or four digits, so 720 and 1080 are removed, while this row and
    // the next keep five and two.
    QTest::newRow("cinco_digitos_quedan") << "Cine (10800p)" << "Cine (10800p)";
    QTest::newRow("dos_digitos_quedan") << "Cine (72p)" << "Cine (72p)";
    // Only capital circled letters are removed; the small one at the end stays.
    QTest::newRow("letras_en_circulo") << QString::fromUtf8("\xE2\x93\x88\xE2\x93\x89Uno\xE2\x93\x8E \xE2\x93\x90") << QString::fromUtf8("Uno \xE2\x93\x90");
    // Removing the inner tag leaves a new "(720p)", which is not searched again.
    QTest::newRow("una_pasada_por_patron") << "((720p)720p)" << "(720p)";
    // The literal is split before B because B is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    QTest::newRow("espacio_no_separable") << QString::fromUtf8("A\xC2\xA0\xC2\xA0" "B\t(480p)") << "A B";
}

void TstM3u::limpiaNombre()
{
    QFETCH(QString, nombre);
    QFETCH(QString, esperado);
    QCOMPARE(QString::fromStdString(m3u::limpiarNombreCanal(utf8(nombre))), esperado);
}

void TstM3u::normaliza_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("enie_y_acentos") << QString::fromUtf8("Canal Ñandú") << "canal nandu";
    QTest::newRow("mayusculas_acentuadas") << QString::fromUtf8("ÁÉÍÓÚÜ") << "aeiouu";
    // Only the accents of the two rows above are folded; grave, cedilla and tilde on a vowel stay.
    // Lower case applies to other alphabets too, as the next row shows.
    QTest::newRow("otros_acentos_quedan") << QString::fromUtf8("àçã") << QString::fromUtf8("àçã");
    QTest::newRow("griego") << QString::fromUtf8("ΑΒΓ") << QString::fromUtf8("αβγ");
}

void TstM3u::normaliza()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(QString::fromStdString(m3u::normalizarTexto(utf8(texto))), esperado);
}

void TstM3u::leeAtributo_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("sin_mayusculas") << "#EXTINF:-1 TVG-ID=\" x \",A" << "tvg-id" << "x";
    QTest::newRow("primera_coincidencia") << "#EXTINF:-1 tvg-id=\"a\" tvg-id=\"b\",A" << "tvg-id" << "a";
    // The name is searched for as text, so it also matches at the end of a longer attribute name.
    QTest::newRow("fin_de_nombre_mas_largo") << "#EXTINF:-1 xtvg-id=\"a\",A" << "tvg-id" << "a";
    // A value without a closing quote reads as empty, the same result as a missing attribute.
    QTest::newRow("sin_cierre") << "#EXTINF:-1 tvg-id=\"a,A" << "tvg-id" << "";
    QTest::newRow("ausente") << "#EXTINF:-1,A" << "tvg-logo" << "";
}

void TstM3u::leeAtributo()
{
    QFETCH(QString, linea);
    QFETCH(QString, nombre);
    QFETCH(QString, esperado);
    QCOMPARE(QString::fromStdString(m3u::leerAtributo(utf8(linea), utf8(nombre))), esperado);
    // Kept in a named variable because the string_view below points into it; a temporary would be
    // gone before leerAtributos() runs.
    const std::string n = utf8(nombre);
    // The name under test sits between two others, to check that each value lands at the position
    // of its own name.
    const std::string_view nombres[] = {"tvg-logo", n, "group-title"};
    std::string valores[3];
    m3u::leerAtributos(utf8(linea), nombres, valores);
    QCOMPARE(QString::fromStdString(valores[1]), esperado);
}

void TstM3u::leeVariosAtributosComoUnoAUno()
{
    // Lines made of attribute pieces that overlap, repeat, lack quotes or
    // hide inside other values: reading three at once gives what reading
    // each alone gives.
    const char *const piezas[] = {"tvg-id=\"", "TVG-ID=\"", "xtvg-id=\"", "tvg-logo=\"", "group-title=\"",
                                  "\"", "=", " ", ",", "a", "b\"", "group-title=", "tvg-", "id=\"\""};
    const std::string_view nombres[] = {"tvg-id", "tvg-logo", "group-title"};
    // A fixed seed gives the same sequence of draws on every run, so a failing line comes up
    // again.
    QRandomGenerator azar(4242);
    for (int caso = 0; caso < 20000; ++caso) {
        std::string linea = "#EXTINF:-1 ";
        const int n = int(azar.bounded(12));
        for (int i = 0; i < n; ++i)
            linea += piezas[azar.bounded(int(std::size(piezas)))];
        std::string valores[3];
        m3u::leerAtributos(linea, nombres, valores);
        for (size_t k = 0; k < 3; ++k)
            if (valores[k] != m3u::leerAtributo(linea, nombres[k]))
                QFAIL(qPrintable(QString::fromStdString(linea + " / " + std::string(nombres[k]))));
    }
}

void TstM3u::fusiona_data()
{
    QTest::addColumn<QStringList>("listas");
    QTest::addColumn<QString>("esperado");
    const auto fila = [](const char *nombre, const QStringList &listas, const Json &esperado) {
        QTest::newRow(nombre) << listas << QString::fromStdString(esperado.dump());
    };

    // The shared address joins them despite the different names. The first name stays, and the
    // missing id and logo are filled in from the second entry.
    fila("misma_direccion_gana_el_primer_nombre",
         {"#EXTINF:-1,Uno\nhttp://a/1\n", "#EXTINF:-1 tvg-id=\"u\" tvg-logo=\"L\",Otro\nhttp://a/1\n"},
         Json::array({canal("Uno", "u", "L", {{"http://a/1"}})}));
    // The id key ignores case and the part from "@" on, while the channel keeps the id as first
    // written.
    fila("mismo_id_con_sufijo",
         {"#EXTINF:-1 tvg-id=\"abc.us@SD\",ABC SD\nhttp://a/1\n", "#EXTINF:-1 tvg-id=\"ABC.US\",ABC\nhttp://b/1\n"},
         Json::array({canal("ABC SD", "abc.us@SD", "", {{"http://a/1"}, {"http://b/1"}})}));
    fila("mismo_nombre_sin_id",
         {QString::fromUtf8("#EXTINF:-1,Canal Ñandú (720p)\nhttp://a/1\n#EXTINF:-1,canal  nandu\nhttp://a/2\n"),
          "#EXTINF:-1,CANAL NANDU\nhttp://a/3\n"},
         Json::array({canal("Canal Ñandú", "", "", {{"http://a/1"}, {"http://a/2"}, {"http://a/3"}})}));
    fila("con_id_se_une_al_unico_sin_id",
         {"#EXTINF:-1,Dos\nhttp://a/1\n#EXTINF:-1 tvg-id=\"x\" tvg-logo=\"L\",DOS\nhttp://a/2\n"},
         Json::array({canal("Dos", "x", "L", {{"http://a/1"}, {"http://a/2"}})}));
    // The third entry joins "Otro" by address, which files "Otro" under "Dos" as well. The entry
    // with id z then finds two channels without an id and starts another. The last one finds three
    // candidates and does the same.
    fila("con_id_y_dos_sin_id_empieza_otro",
         {"#EXTINF:-1,Dos\nhttp://a/1\n#EXTINF:-1,Otro\nhttp://a/2\n#EXTINF:-1,Dos\nhttp://a/2\n"
          "#EXTINF:-1 tvg-id=\"z\",Dos\nhttp://a/4\n#EXTINF:-1,Dos\nhttp://a/5\n"},
         Json::array({canal("Dos", "", "", {{"http://a/1"}}), canal("Otro", "", "", {{"http://a/2"}}),
                      canal("Dos", "z", "", {{"http://a/4"}}), canal("Dos", "", "", {{"http://a/5"}})}));
    // The entry without an id has one candidate, x, and joins it. The entry with id y cannot,
    // since x already has a different id.
    fila("sin_id_se_une_al_unico_con_ese_nombre",
         {"#EXTINF:-1 tvg-id=\"x\",Dos\nhttp://a/1\n#EXTINF:-1,Dos\nhttp://a/2\n#EXTINF:-1 tvg-id=\"y\",Dos\nhttp://a/3\n"},
         Json::array({canal("Dos", "x", "", {{"http://a/1"}, {"http://a/2"}}),
                      canal("Dos", "y", "", {{"http://a/3"}})}));
    fila("nombre_ambiguo_sin_id_empieza_otro",
         {"#EXTINF:-1 tvg-id=\"x\",Dos\nhttp://a/1\n#EXTINF:-1 tvg-id=\"y\",Dos\nhttp://a/2\n#EXTINF:-1,Dos\nhttp://a/3\n"},
         Json::array({canal("Dos", "x", "", {{"http://a/1"}}), canal("Dos", "y", "", {{"http://a/2"}}),
                      canal("Dos", "", "", {{"http://a/3"}})}));
    fila("duplicado_sin_direcciones_nuevas_no_agrega",
         {"#EXTINF:-1 tvg-id=\"x\",Uno\nhttp://a/1|User-Agent=A\n",
          "#EXTINF:-1 tvg-id=\"x\",Uno\nhttp://a/1|User-Agent=B\n"},
         Json::array({canal("Uno", "x", "", {{"http://a/1", {{"User-Agent", "A"}}}})}));
    // "Uno" has no group until the second list gives it "Noticias", so "Deportes" comes too late.
    // "Dos" already has "Cine" and keeps it.
    fila("el_grupo_es_el_primero_no_vacio",
         {"#EXTINF:-1 tvg-id=\"x\",Uno\nhttp://a/1\n#EXTINF:-1 group-title=\"Cine\",Dos\nhttp://a/2\n",
          "#EXTINF:-1 tvg-id=\"x\" group-title=\"Noticias\",Uno\nhttp://b/1\n"
          "#EXTINF:-1 tvg-id=\"x\" group-title=\"Deportes\",Uno\nhttp://c/1\n"
          "#EXTINF:-1 group-title=\"Otro\",Dos\nhttp://a/2\n"},
         Json::array({canal("Uno", "x", "", {{"http://a/1"}, {"http://b/1"}, {"http://c/1"}}, "Noticias"),
                      canal("Dos", "", "", {{"http://a/2"}}, "Cine")}));
    // X carries id a but matches B by its address, which moves key a to B. Y, again with id a,
    // therefore lands in B and not in A.
    fila("la_clave_de_id_pasa_al_ultimo",
         {"#EXTINF:-1 tvg-id=\"a\",A\nhttp://a/1\n#EXTINF:-1 tvg-id=\"b\",B\nhttp://a/2\n"
          "#EXTINF:-1 tvg-id=\"a\",X\nhttp://a/2\n#EXTINF:-1 tvg-id=\"a\",Y\nhttp://a/3\n"},
         Json::array({canal("A", "a", "", {{"http://a/1"}}), canal("B", "b", "", {{"http://a/2"}, {"http://a/3"}})}));
}

void TstM3u::fusiona()
{
    QFETCH(QStringList, listas);
    QFETCH(QString, esperado);
    std::vector<std::vector<CanalTv>> parseadas;
    for (const QString &l : listas)
        parseadas.push_back(m3u::parsearM3u(utf8(l)));
    const Json obtenido = aJson(canales::fusionarCanales(std::move(parseadas)));
    if (obtenido != Json::parse(esperado.toStdString()))
        QFAIL(qPrintable(QString::fromStdString(obtenido.dump()) + "\n   !=\n" + esperado));
}

void TstM3u::fusionaComoLasReglas()
{
    // Both merge paths against the rules done the plain way, on playlists
    // where names, ids and addresses keep colliding.
    QRandomGenerator azar(20261215);
    for (int caso = 0; caso < 3000; ++caso) {
        const QStringList textos = listasAlAzar(azar);
        std::vector<std::vector<CanalTv>> parseadas;
        for (const QString &t : textos)
            parseadas.push_back(m3u::parsearM3u(utf8(t)));
        std::vector<size_t> conGrupo;
        const std::vector<CanalTv> porReglas = fusionarALaLetra(parseadas, &conGrupo);
        const Json esperado = aJson(porReglas);
        // Passes the lists without moving them, unlike fusiona().
        const Json obtenido = aJson(canales::fusionarCanales(parseadas));
        if (obtenido != esperado)
            QFAIL(qPrintable(textos.join(u'\n') + "\n" + QString::fromStdString(obtenido.dump()) + "\n   !=\n"
                             + QString::fromStdString(esperado.dump())));

        // The catalogue keeps one group per folded name, spelled and ordered
        // as channels first took them.
        std::map<std::string, std::string> primeraGrafia;
        QStringList gruposEsperados;
        // conGrupo follows the order in which channels took their groups, so the first spelling
        // seen for each folded name also fixes the position of that group.
        for (const size_t i : conGrupo)
            if (primeraGrafia.emplace(m3u::normalizarTexto(porReglas[i].grupo), porReglas[i].grupo).second)
                gruposEsperados << QString::fromStdString(porReglas[i].grupo);
        // The catalogue gives every channel the first spelling of its group, while the plain merge
        // keeps each channel's own, so the expected copy is rewritten before comparing.
        std::vector<CanalTv> conGrafia = porReglas;
        // at() finds every key here, because each channel that has a group was recorded in
        // conGrupo when it took it.
        for (CanalTv &c : conGrafia)
            if (!c.grupo.empty())
                c.grupo = primeraGrafia.at(m3u::normalizarTexto(c.grupo));
        const CatalogoCanalesTvPtr catalogo = canales::construirCatalogo(textos);
        std::vector<CanalTv> delCatalogo;
        for (size_t i = 0; i < catalogo->size(); ++i)
            delCatalogo.push_back(catalogo->canal(i));
        QVERIFY(aJson(delCatalogo) == aJson(conGrafia));
        QStringList grupos;
        for (size_t g = 0; g < catalogo->totalGrupos(); ++g)
            grupos << QString::fromStdString(std::string(catalogo->grupo(g)));
        QCOMPARE(grupos, gruposEsperados);
    }
}

void TstM3u::muchosConUnNombre()
{
    // Entries without a name all fall under "Canal en vivo". Those with an id
    // stay channels of their own while no channel under the name lacks one;
    // one without an id, among many, starts another, which the next entry
    // with an id then joins (the only one without an id).
    QString texto = QStringLiteral("#EXTM3U\n");
    // Of every ten entries, the last has no id. Entry 9 finds nine channels under the name and
    // starts channel 9; entry 10 joins it as the only one without an id; entry 11 starts channel
    // 10.
    for (int i = 0; i < 30000; ++i) {
        if (i % 10 == 9)
            texto += QStringLiteral("#EXTINF:-1,\nhttp://a/%1\n").arg(i);
        else
            texto += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\",\nhttp://a/%1\n").arg(i);
    }
    const std::vector<std::vector<CanalTv>> parseadas{m3u::parsearM3u(utf8(texto))};
    const auto fusionados = canales::fusionarCanales(parseadas);
    // Entries 10, 20 and so on up to 29990 each join the channel before them, which makes 2999
    // joins, and 30000 - 2999 = 27001. Entry 29999 has nobody after it to join.
    QCOMPARE(fusionados.size(), size_t(27001));
    QCOMPARE(fusionados[9].fuentes.size(), size_t(2));
    QCOMPARE(fusionados[9].tvgId, std::string("c10"));
    QCOMPARE(fusionados[10].tvgId, std::string("c11"));
    QVERIFY(aJson(fusionados) == aJson(fusionarALaLetra(parseadas)));
}

void TstM3u::construirSePara()
{
    // A load whose result is no longer wanted stops soon after it is told,
    // in the reading or in the merge, and yields nothing.
    QString texto = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < 50000; ++i)
        texto += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\",\nhttp://a/%1\n").arg(i);
    const QStringList textos{texto, texto};
    // The callback answers yes from question number tras onwards, so the three values stop the
    // load at different depths.
    for (const int tras : {1, 10, 40}) {
        int preguntas = 0;
        const auto catalogo = canales::construirCatalogo(textos, [&] { return ++preguntas >= tras; });
        QVERIFY(!catalogo);
        // Allows at most one more question after the first yes.
        QVERIFY2(preguntas <= tras + 1, qPrintable(QString::number(preguntas)));
    }
    int preguntas = 0;
    // The count never goes below zero, so this callback never stops the load and only counts the
    // questions.
    const auto completo = canales::construirCatalogo(textos, [&] { return ++preguntas < 0; });
    QVERIFY(completo);
    // The second playlist repeats the first and adds no channels.
    QCOMPARE(completo->size(), size_t(50000));
    // Shows that a full load asks more than 40 times, so the largest value above really did stop
    // it partway.
    QVERIFY(preguntas > 40);
}

void TstM3u::gruposDelCatalogo()
{
    // Groups in the order channels take them: channel 1 takes "Deportes"
    // only when the second playlist merges into it, after "Noticias" and
    // before "Cine"; "NOTICIAS" is the same group.
    const CatalogoCanalesTvPtr catalogo = canales::construirCatalogo(
        {"#EXTINF:-1 tvg-id=\"c1\",Uno\nhttp://a/1\n#EXTINF:-1 group-title=\"Noticias\",Dos\nhttp://a/2\n",
         "#EXTINF:-1 tvg-id=\"c1\" group-title=\"Deportes\",Uno\nhttp://b/1\n"
         "#EXTINF:-1 group-title=\"NOTICIAS\",Tres\nhttp://b/3\n#EXTINF:-1 group-title=\"Cine\",Cuatro\nhttp://b/4\n"
         "#EXTINF:-1,Cinco\nhttp://b/5\n"});
    QCOMPARE(catalogo->size(), size_t(5));
    QCOMPARE(catalogo->totalGrupos(), size_t(3));
    QCOMPARE(catalogo->grupo(0), std::string_view("Noticias"));
    QCOMPARE(catalogo->grupo(1), std::string_view("Deportes"));
    QCOMPARE(catalogo->grupo(2), std::string_view("Cine"));
    QCOMPARE(catalogo->grupoDe(0), 1u);
    QCOMPARE(catalogo->grupoDe(1), 0u);
    QCOMPARE(catalogo->grupoDe(2), 0u);
    QCOMPARE(catalogo->grupoDe(3), 2u);
    QCOMPARE(catalogo->grupoDe(4), CatalogoCanalesTv::kSinGrupo);
    // This channel's own entry says "NOTICIAS"; the catalogue returns the first spelling of the
    // group.
    QCOMPARE(catalogo->canal(2).grupo, std::string("Noticias"));
    QCOMPARE(catalogo->canal(4).grupo, std::string());

    // A record added whole joins the group of its folded name.
    CatalogoCanalesTv propio;
    propio.agregar(CanalTv{"", "A", "", "Cine", {FuenteTv{"http://a/1", {}}}});
    propio.agregar(CanalTv{"", "B", "", "CINE", {FuenteTv{"http://a/2", {}}}});
    propio.agregar(CanalTv{"", "C", "", "", {FuenteTv{"http://a/3", {}}}});
    QCOMPARE(propio.totalGrupos(), size_t(1));
    QCOMPARE(propio.grupoDe(1), 0u);
    QCOMPARE(propio.grupoDe(2), CatalogoCanalesTv::kSinGrupo);
}

void TstM3u::filtra()
{
    ListaCanalesTv lista;
    lista.catalogo = canales::construirCatalogo(
        {QString::fromUtf8("#EXTINF:-1,Canal Ñandú\nhttp://a/1\n#EXTINF:-1,Otro\nhttp://a/2\n"
                           "#EXTINF:-1,Ñandú  TV\nhttp://a/3\n")});
    // Differs from catalogue order so that positions and channel indices can be told apart in the
    // results.
    lista.orden = {2, 0, 1};
    // The query is trimmed and folded. It matches channels 2 and 0, which are at positions 0 and 1
    // of orden, so the result holds positions and not channel indices.
    QCOMPARE(canales::filtrar(lista, QString::fromUtf8("  ÑANDÚ ")), (std::vector<std::uint32_t>{0, 1}));
    // A query that is blank after trimming selects everything.
    QCOMPARE(canales::filtrar(lista, QStringLiteral("   ")), (std::vector<std::uint32_t>{0, 1, 2}));
    // White space inside the query is not collapsed.
    QCOMPARE(canales::filtrar(lista, QStringLiteral("canal  nandu")), (std::vector<std::uint32_t>{}));
    QCOMPARE(canales::filtrar(lista, QStringLiteral("zzz")), (std::vector<std::uint32_t>{}));
}

void TstM3u::mezclaUniforme()
{
    // Every position of a 4-element list takes every value about equally
    // often, and two orders of a long list differ.
    int cuenta[4][4] = {};
    for (int i = 0; i < 8000; ++i) {
        const auto orden = canales::ordenAleatorio(4);
        for (int p = 0; p < 4; ++p)
            ++cuenta[p][orden[size_t(p)]];
    }
    // Each cell is expected to reach 8000 / 4 = 2000. Its standard deviation is about 39, so a
    // margin of 300 makes a chance failure very unlikely.
    for (auto &fila : cuenta)
        for (int c : fila)
            QVERIFY2(c > 1700 && c < 2300, qPrintable(QString::number(c)));
    // Two fair shuffles of 1000 elements being equal by chance can be ruled out in practice.
    QVERIFY(canales::ordenAleatorio(1000) != canales::ordenAleatorio(1000));
    const auto orden = canales::ordenAleatorio(1000);
    // The set drops repeats, so a size of 1000 means no index occurs twice.
    QCOMPARE(std::set<std::uint32_t>(orden.begin(), orden.end()).size(), size_t(1000));
}

void TstM3u::fixturesReales()
{
    // The largest real playlist: 15 329 entries, of which 7 are srt, mms,
    // rtsp or rtmp addresses.
    const QByteArray grande = leerFixture(QStringLiteral("iptv-org_streams_all_2026-05.m3u"));
    // leerFixture() returns empty for a file it cannot open; this stops the test here instead of
    // at a confusing count.
    QVERIFY(!grande.isEmpty());
    const auto canales = m3u::parsearM3u(std::string_view(grande.constData(), size_t(grande.size())));
    QCOMPARE(canales.size(), size_t(15329 - 7));
    for (const CanalTv &c : canales) {
        QVERIFY(!c.nombre.empty());
        // One address per parsed channel is what lets the loops below read fuentes[0] directly.
        QVERIFY(c.fuentes.size() == 1);
        QVERIFY(c.fuentes[0].url.starts_with("http"));
    }

    // Every playlist of the set, merged: no address twice, none lost.
    std::vector<std::vector<CanalTv>> listas;
    std::set<std::string> direcciones;
    for (const QString &nombre : QDir(QStringLiteral(VEXTO_FIXTURES_DIR "/m3u")).entryList({"*.m3u"})) {
        const QByteArray texto = leerFixture(nombre);
        listas.push_back(m3u::parsearM3u(std::string_view(texto.constData(), size_t(texto.size()))));
        // The addresses are copied now because the lists are moved into the merge afterwards.
        for (const CanalTv &c : listas.back())
            direcciones.insert(c.fuentes[0].url);
    }
    size_t fuentes = 0;
    std::set<std::string> vistas;
    // The local variable canales does not get in the way: a name before "::" is looked up only
    // among namespaces, types and templates.
    const auto fusionados = canales::fusionarCanales(std::move(listas));
    for (const CanalTv &c : fusionados) {
        for (const FuenteTv &f : c.fuentes) {
            // insert() reports false for an address already seen, in this channel or in another.
            QVERIFY(vistas.insert(f.url).second);
            ++fuentes;
        }
    }
    // The addresses counted are all different, so an equal total means that none went missing.
    QCOMPARE(fuentes, direcciones.size());
    // Fewer channels than addresses proves that the real lists did cause some merging.
    QVERIFY(fusionados.size() < fuentes);

    // Headers written after "|" in the real lists.
    const QByteArray conReferer = leerFixture(QStringLiteral("iptv-org_2020-04_hk_pipe-referer.m3u"));
    bool hayReferer = false;
    for (const CanalTv &c : m3u::parsearM3u(std::string_view(conReferer.constData(), size_t(conReferer.size()))))
        for (const auto &[k, v] : c.fuentes[0].headers)
            hayReferer |= k == "Referer" && !v.empty();
    // Also fails if the fixture could not be read, since an empty text yields no channels.
    QVERIFY(hayReferer);
}

void TstM3u::cacheSeVaciaConLasFuentes()
{
    CanalesTvEnMemoria::install();
    ListaCanalesTv lista;
    lista.catalogo = canales::construirCatalogo({QStringLiteral("#EXTINF:-1,Uno\nhttp://a/1\n")});
    lista.orden = {0};
    // The generation is read right when storing, so nothing comes between the two, and the list
    // has to be accepted.
    QVERIFY(CanalesTvEnMemoria::guardar(lista, CanalesTvEnMemoria::generacion()));
    // Without this check, the last one would also pass if nothing had ever been stored.
    QVERIFY(!CanalesTvEnMemoria::lista().vacia());
    VextoSourceService::clearPlaybackCaches();
    QVERIFY(CanalesTvEnMemoria::lista().vacia());
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstM3u)
#include "tst_m3u.moc"
