import QtQuick
import Vexto.Shell

// Tab 0 until the home catalogue lands: shows the section that was asked for.
VextoBackdrop {
    id: root
    objectName: "tabCatalogo"
    property string seccion: "INICIO"

    function mostrarInicio() { seccion = "INICIO" }
    function mostrarSeccion(nombre) { seccion = nombre }

    VextoEmptyState {
        anchors.fill: parent
        icon: root.seccion === "MI LISTA" ? "bookmark" : (root.seccion === "SERIES" ? "collection" : (root.seccion === "PELÍCULAS" ? "film" : "house"))
        titulo: root.seccion
    }
}
